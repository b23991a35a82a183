// The main, convert, option wizard and PSP windows laid out on a 1024x768
// screen under each of the skins: every button and label shows its whole
// text (measured with the font of the rendered control, inside its padding
// and beside its icon or indicator), lies inside its window, and every
// window fits the screen. The screen is the offscreen platform's, given
// that size through its configuration file before the application starts.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHelpEvent>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include "convert/korvo_dvd2vcd_form.h"
#include "convert/output_profiles.h"
#include "platform/file_copier.h"
#include "platform/qt_long_text.h"
#include "tests/support/fake_title_decoder.h"
#include "tests/support/fake_volume_provider.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/long_names.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_home.h"
#include "tests/ui/windows/skinned_main_window.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/korvo_iso_output_option_form.h"
#include "ui/psp_video_form.h"
#include "ui/psp_video_list_model.h"
#include "ui/skin_loader.h"
#include "ui/skin_table.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// What a control needs for its text and what it has for it.
struct TextFit {
    QString text;
    QSize needs;
    QSize has;
};

std::string size_text(const QSize& size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

QStyleOptionButton button_option(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (button->isDown())
        option.state |= QStyle::State_Sunken;
    if (button->isChecked())
        option.state |= QStyle::State_On;
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
    }
    return option;
}

// The text with its icon beside it, as a button lays them out.
QSize button_content(const QAbstractButton* button)
{
    QSize content = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (!button->icon().isNull())
        content = QSize(content.width() + button->iconSize().width() + 4,
                        std::max(content.height(), button->iconSize().height()));
    return content;
}

// Push buttons, check boxes and radio boxes: the style's contents rectangle
// (inside the border and padding, beside the indicator).
TextFit fit_of_button(const QAbstractButton* button)
{
    const QStyleOptionButton option = button_option(button);
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    const QRect has = button->style()->subElementRect(contents, &option, button);
    return {button->text(), button_content(button), has.size()};
}

// Tool buttons with a text: the size the style asks for that text, against
// the button's size.
TextFit fit_of_tool_button(const QToolButton* button)
{
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.text = button->text();
    option.toolButtonStyle = button->toolButtonStyle();
    option.subControls = QStyle::SC_ToolButton;
    const QSize content = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    option.rect.setSize(content);
    const QSize needs = button->style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, button);
    return {button->text(), needs, button->size()};
}

// Labels: the contents rectangle less the margin and indent, against the
// text as the label draws it (wrapped to that width when it wraps).
TextFit fit_of_label(const QLabel* label)
{
    const QFontMetrics metrics = label->fontMetrics();
    QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = metrics.horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0)
        area.setWidth(area.width() - indent);
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        if (label->wordWrap())
            document.setTextWidth(area.width());
        return {label->text(), QSize(int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height()))),
                area.size()};
    }
    const int mnemonic = label->buddy() ? Qt::TextShowMnemonic : 0;
    if (label->wordWrap()) {
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, area.width(), 1 << 20),
                                                   Qt::TextWordWrap | mnemonic, label->text());
        return {label->text(), wrapped.size(), area.size()};
    }
    return {label->text(), metrics.size(mnemonic, label->text()), area.size()};
}

std::string name_of(const QWidget* widget)
{
    const QString name = widget->objectName();
    return name.isEmpty() ? widget->metaObject()->className() : name.toStdString();
}

// Every visible button or label of the window whose text does not fit, or
// that reaches out of the window, as one line each; `measured` collects the
// names of the controls looked at.
void add_cut_texts(std::vector<std::string>& out, std::set<std::string>& measured, const std::string& window_name,
                   QWidget* window)
{
    const QRect inside = window->rect();
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisible() || control->window() != window)
            continue;
        TextFit fit;
        if (auto* tool = qobject_cast<QToolButton*>(control)) {
            // A tool button shows its text when it has no icon to show.
            if (tool->text().isEmpty() ||
                (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()))
                continue;
            fit = fit_of_tool_button(tool);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            fit = fit_of_button(button);
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            if (label->text().isEmpty())
                continue;
            fit = fit_of_label(label);
        } else {
            continue;
        }
        measured.insert(name_of(control));
        const std::string what = window_name + " " + name_of(control) + " \"" + fit.text.toStdString() + "\"";
        if (fit.needs.width() > fit.has.width() || fit.needs.height() > fit.has.height())
            out.push_back(what + " needs " + size_text(fit.needs) + ", has " + size_text(fit.has));
        const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
        if (!inside.contains(at))
            out.push_back(what + " reaches out of the window");
    }
    // A tab bar that cannot show every tab at once scrolls or elides them.
    for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
        if (!tabs->isVisible())
            continue;
        measured.insert(name_of(tabs->parentWidget()) + " tabs");
        if (tabs->sizeHint().width() > tabs->width())
            out.push_back(window_name + " " + name_of(tabs->parentWidget()) + " tabs need " +
                          std::to_string(tabs->sizeHint().width()) + ", have " + std::to_string(tabs->width()));
    }
}

void add_window_fit(std::vector<std::string>& out, const std::string& window_name, const QWidget* window)
{
    const QSize frame = window->frameGeometry().size();
    const QSize screen = window->screen()->availableGeometry().size();
    if (frame.width() > screen.width() || frame.height() > screen.height())
        out.push_back(window_name + " is " + size_text(frame) + " on a " + size_text(screen) + " screen");
}

// Shows the window at the size the program gives it (a window shown for
// the first time takes its layout's size, capped by the screen) and
// measures it.
void measure(std::vector<std::string>& out, std::set<std::string>& measured, const std::string& window_name,
             QWidget* window)
{
    window->show();
    QCoreApplication::processEvents();
    add_window_fit(out, window_name, window);
    add_cut_texts(out, measured, window_name, window);
}

// The first profile of each family, so every set of wizard pages is seen.
std::vector<const _OUTPUT_PROFILE*> one_profile_per_family()
{
    std::vector<const _OUTPUT_PROFILE*> rows;
    std::set<PageFillRoutine> seen;
    for (int row = 0; row < kOutputProfileCount; ++row) {
        if (seen.insert(OutputProfileTable[row].fill_pages).second)
            rows.push_back(&OutputProfileTable[row]);
    }
    return rows;
}

struct SkinResult {
    std::vector<std::string> cut;
    std::set<std::string> measured;
};

SkinResult measure_skin(const char* sheet)
{
    SkinResult result;
    SkinnedMainWindow skinned(sheet);
    TKorvoDVDMainForm& main_window = skinned.window;
    FakeWindowServices& fakes = skinned.fakes;
    measure(result.cut, result.measured, "main", &main_window);

    FakeTitleDecoder decoder;
    _VOB_INFO source;
    InitLooseSource(source, "clip.mpg");
    TKorvoDVD2VCDForm convert(&main_window, false, &source, fakes.services, decoder);
    QCoreApplication::processEvents();
    measure(result.cut, result.measured, "convert", &convert);
    convert.hide();

    for (const _OUTPUT_PROFILE* profile : one_profile_per_family()) {
        _VOB_INFO wizard_source;
        wizard_source.job.source_path = "/videos/film/VTS_01_0.IFO";
        ApplyOutputProfile(profile, &wizard_source.job);
        TKorvoISOOutputOptionForm wizard(&main_window, &wizard_source, fakes.services);
        measure(result.cut, result.measured, "wizard reading", &wizard);
        wizard.NextBtnClick();
        for (int tab = 0; tab < wizard.OutputPageControl->count(); ++tab) {
            wizard.OutputPageControl->setCurrentIndex(tab);
            measure(result.cut, result.measured,
                    std::string("wizard ") + profile->name + " tab " + std::to_string(tab), &wizard);
        }
        wizard.hide();
    }

    FakeVolumeProvider volumes;
    PosixFileCopier copier;
    TPSPVideoForm psp(&main_window, fakes.services, volumes, copier, "/nonexistent");
    measure(result.cut, result.measured, "psp", &psp);
    psp.hide();
    main_window.hide();
    return result;
}

TEST(WindowLayout, TheScreenIs1024x768)
{
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, kScreenWidth, kScreenHeight));
}

TEST(WindowLayout, EveryTextIsWholeAt1024x768InEverySkin)
{
    // The controls whose texts are most at risk must be among those
    // measured, or the test would pass on an empty window.
    const std::vector<std::string> expected_measured = {
        "CreateClipBtn", "DelClipBtn",   "SaveClipsBtn",    "ConvertBtn", "JumpToBtn",     "MainHideCheckBox",
        "TotalTimeLabel", "bsSkinStdLabel1", "BackBtn",     "NextBtn",    "FinishBtn",     "CopyToBtn",
        "GenThumCheckBox", "bsSkinButton1", "PadEditButton", "OutputPageControl tabs",
    };
    const SkinTableRows table = FilledSkinTable();
    for (int row = 0; row < kSkinCount; ++row) {
        ASSERT_TRUE(LoadSkinSheet(table[row].skin)) << table[row].name;
        const SkinResult result = measure_skin(table[row].skin);
        std::string cut;
        for (const std::string& line : result.cut)
            cut += "\n  " + line;
        EXPECT_EQ(cut, "") << table[row].name;
        for (const std::string& name : expected_measured)
            EXPECT_EQ(result.measured.count(name), 1u) << table[row].name << ": " << name << " was not measured";
    }
}

// The real copier, with a look at the window while each copy runs.
class LookingCopier final : public FileCopier {
public:
    CopyOutcome copy_beside(const std::string& source, const std::string& target, const Progress& progress) override
    {
        bool looked = false;
        return real_.copy_beside(source, target, [&](uint64_t done, uint64_t total) {
            if (!looked && look)
                look();
            looked = true;
            return progress(done, total);
        });
    }
    std::function<void()> look;

private:
    PosixFileCopier real_;
};

// Where a control of the window is on the screen, and whether all of it is.
std::string off_screen(const QWidget* control)
{
    const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QRect screen = control->screen()->availableGeometry();
    return screen.contains(at) ? std::string() : name_of(control) + " reaches off the screen; ";
}

// The tool tip shown, as the mouse resting on `widget` asks for it, and
// hidden again; empty when none shows.
QString shown_tool_tip(QWidget& widget)
{
    const QPoint at(widget.width() / 2, widget.height() / 2);
    QHelpEvent asked(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QCoreApplication::sendEvent(&widget, &asked);
    QCoreApplication::processEvents();
    QString text;
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (shown->inherits("QTipLabel") && shown->isVisible())
            text = qobject_cast<QLabel*>(shown)->text();
    QToolTip::hideText();
    QCoreApplication::processEvents();
    return text;
}

// The PSP window with names of 255 bytes everywhere it shows one: the
// computer's videos, the player's, the player's root (a folder chosen by
// hand may have such a name) and the line that names the video being
// copied, both ways. Under every skin the window keeps the width it opened
// with, within the 1024-pixel screen, every control stays on it, and each
// long name shows its end: its middle is what goes.
TEST(WindowLayout, ThePspWindowKeepsItsWidthWithLongestNamesInEverySkin)
{
    const std::string video = longest_name(".mp4");
    const SkinTableRows table = FilledSkinTable();
    for (int row = 0; row < kSkinCount; ++row) {
        SCOPED_TRACE(table[row].name);
        ASSERT_TRUE(LoadSkinSheet(table[row].skin));
        const ScratchFolder scratch("psp-longest-names");
        const fs::path computer = scratch / "computer";
        const std::string root = (scratch / longest_name("")).string() + "/";
        const fs::path player = fs::path(root) / "MP_ROOT" / "100MNV01";
        fs::create_directories(computer);
        fs::create_directories(player);
        touch(computer / video, "the computer's video");
        touch(player / video, "the player's video");
        touch(computer / "short.mp4", "a short name");
        FakeWindowServices fakes;
        fakes.prompts.answers = {IDYES};  // replace the computer's video of that name
        FakeVolumeProvider volumes;
        volumes.list = {{root, true, "SONY    ", "PSP             "}};
        LookingCopier copier;
        TPSPVideoForm psp(nullptr, fakes.services, volumes, copier, computer.string());
        psp.show();
        QCoreApplication::processEvents();
        const int width = psp.frameGeometry().width();
        EXPECT_LE(width, kScreenWidth);
        EXPECT_EQ(psp.psp_root(), root);
        auto* combo = dynamic_cast<ElidedComboBox*>(psp.PSPDriveComboBox);
        ASSERT_NE(combo, nullptr);
        // The root's start and end show; its middle goes.
        const QString root_shown = combo->shown_text();
        EXPECT_TRUE(root_shown.startsWith(QString::fromStdString(root.substr(0, 5))) &&
                    root_shown.contains(QChar(0x2026)) &&
                    root_shown.endsWith(QString::fromStdString(root.substr(root.size() - 6))))
            << root_shown.toStdString();
        EXPECT_EQ(shown_tool_tip(*combo).remove('\n'), QString::fromStdString(root));
        auto* line = dynamic_cast<ElidedLabel*>(psp.TextStatusStdLabel);
        ASSERT_NE(line, nullptr);

        std::vector<std::string> seen;
        copier.look = [&] {
            QCoreApplication::processEvents();
            std::string faults;
            if (psp.frameGeometry().width() != width)
                faults += "the window is " + std::to_string(psp.frameGeometry().width()) + " wide; ";
            for (const QWidget* control : std::initializer_list<const QWidget*>{
                     psp.PSPVideoListBox, psp.OnPSPListBox, psp.CopyToBtn, psp.CopyFromBtn, psp.CancelBtn,
                     psp.bsSkinButton1, psp.PSPDriveComboBox, psp.CopyGauge, line})
                faults += off_screen(control);
            const QString shown = line->shown_text();
            if (!shown.startsWith("Copy Holiday_in") || !shown.contains(QChar(0x2026)) ||
                !shown.endsWith(QString::fromStdString(video.substr(video.size() - 12))))
                faults += "the line shows \"" + shown.toStdString() + "\"; ";
            if (line->fontMetrics().horizontalAdvance(shown) > line->contentsRect().width())
                faults += "the line's text is wider than the line; ";
            if (line->toolTip().remove('\n') != QString::fromStdString("Copy " + video))
                faults += "the line's tool tip is \"" + line->toolTip().toStdString() + "\"; ";
            seen.push_back(faults);
        };
        // "->": the computer's long-named video to the player.
        psp.PSPVideoListBox->selectionModel()->select(psp.PSPImageList->index(0), QItemSelectionModel::Select);
        ASSERT_EQ(psp.PSPImageList->data(psp.PSPImageList->index(0), Qt::DisplayRole).toString().toStdString(), video);
        psp.CopyToBtn->click();
        // "<-": the player's long-named video onto the computer's.
        ASSERT_EQ(psp.OnPSPImageList->rowCount(), 2);
        const int long_row =
            psp.OnPSPImageList->data(psp.OnPSPImageList->index(0), Qt::DisplayRole).toString().toStdString() == video
                ? 0
                : 1;
        psp.OnPSPListBox->selectionModel()->select(psp.OnPSPImageList->index(long_row), QItemSelectionModel::Select);
        psp.CopyFromBtn->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, (std::vector<std::string>{"", ""}));
        EXPECT_EQ(psp.frameGeometry().width(), width);
        EXPECT_EQ(read_file(computer / video), "the player's video");
        ASSERT_EQ(fakes.prompts.asked.size(), 1u);
        EXPECT_EQ(fakes.prompts.asked[0].caption, "Query");
        psp.hide();
    }
}

// A tool tip with a path of any length fits the 1024-pixel screen: it is
// broken into lines (at separators and spaces where it can), each
// character kept in order. Rows: the longest names, and paths drawn from a
// fixed seed.
TEST(WindowLayout, ToolTipsOfLongPathsFitTheScreen)
{
    std::vector<QString> texts = {
        QString::fromStdString("/home/user/Videos/" + longest_name("") + "/VIDEO_TS/VTS_01_0.IFO"),
        QString::fromStdString("/home/user/Videos/" + longest_name(" (2).mp4")),
        QString::fromStdString("Copy " + longest_name(".mp4")),
        QString::fromStdString("/media/user/PSP/MP_ROOT/100MNV01/M4V00001.MP4"),
    };
    std::mt19937 draw(60);
    const char* const pieces[] = {"a", "Q", "z", "7", "_", "-", ".", " ", "/", "\xc3\xa9", "\xe6\x97\xa5"};
    for (int row = 0; row < 20; ++row) {
        std::string text;
        for (size_t bytes = 1 + draw() % 600; text.size() < bytes;)
            text += pieces[draw() % std::size(pieces)];
        texts.push_back(QString::fromStdString(text));
    }
    QWidget owner;
    owner.setGeometry(900, 700, 100, 50);
    owner.show();
    // A window's activation hides a tool tip: it comes first.
    QCoreApplication::processEvents();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString wrapped = WrappedToolTip(text);
        EXPECT_EQ(QString(wrapped).remove('\n'), text);
        QToolTip::showText(QPoint(950, 720), wrapped, &owner);
        QCoreApplication::processEvents();
        QWidget* tip = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible())
                tip = widget;
        ASSERT_NE(tip, nullptr);
        const QRect at = tip->frameGeometry();
        EXPECT_TRUE(QRect(0, 0, kScreenWidth, kScreenHeight).contains(at))
            << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
        // Nothing is broken that fits on one line.
        if (QFontMetrics(QToolTip::font()).horizontalAdvance(text) <= 600) {
            EXPECT_EQ(wrapped, text);
        }
        QToolTip::hideText();
        QCoreApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The offscreen platform takes its screens from a configuration file.
    QTemporaryDir folder;
    const QString config = folder.filePath("screen.json");
    QFile file(config);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QString(R"({"screens": [{"name": "Small", "x": 0, "y": 0, "width": %1, "height": %2,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(kScreenWidth)
                   .arg(kScreenHeight)
                   .toUtf8());
    file.close();
    const QByteArray platform = "offscreen:configfile=" + QFile::encodeName(config);
    setenv("QT_QPA_PLATFORM", platform.constData(), 1);
    const ScratchHome home;  // the window makes its default output folder there
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

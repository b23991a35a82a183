// The main window offscreen: its menus, tool bar, profile lists and list,
// what it stores, what it releases when it goes, and its skins.
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include "convert/output_profiles.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_home.h"
#include "ui/about_form.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/lumadra_application.h"
#include "ui/skin_loader.h"
#include "ui/skin_table.h"
#include "ui/vexa_sel_skin_form.h"
#include "ui/vexa_video_log_form.h"
#include "ui/vob_list_model.h"

namespace {

// The captions of a menu's entries in order; separators as "-", hidden
// entries left out.
std::vector<std::string> captions(const QMenu* menu)
{
    // Hidden entries are dropped entirely, while separators are kept as "-" so that menu grouping
    // is compared as well.
    std::vector<std::string> out;
    for (const QAction* action : menu->actions()) {
        if (!action->isVisible())
            continue;
        out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    return out;
}

// Unlike captions, separators are left out here, along with hidden and disabled entries.
std::vector<std::string> enabled_captions(const QMenu* menu)
{
    std::vector<std::string> out;
    for (const QAction* action : menu->actions()) {
        if (action->isVisible() && !action->isSeparator() && action->isEnabled())
            out.push_back(action->text().toStdString());
    }
    return out;
}

// Matches the raw action text exactly and returns null when no top-level menu has that title.
QMenu* menu_named(QMenuBar* bar, const char* title)
{
    for (QAction* action : bar->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Constructing the window also sets the global KorvoDVDMainForm to it. Captions are compared as
// QAction::text() returns them, spelling included; "&&" there stands for a single displayed
// ampersand.
TEST(MainWindow, MenusToolBarAndListAreThoseOfTheDesign)
{
    FakeWindowServices fakes;
    TKorvoDVDMainForm window(fakes.services);
    EXPECT_EQ(window.windowTitle(), "Lumadra");
    EXPECT_EQ(KorvoDVDMainForm, &window);

    std::vector<std::string> bar;
    for (QAction* action : window.menuBar()->actions())
        bar.push_back(action->text().toStdString());
    EXPECT_EQ(bar, (std::vector<std::string>{"File", "Option", "Tools", "Help"}));

    EXPECT_EQ(captions(menu_named(window.menuBar(), "File")),
              (std::vector<std::string>{"Open ...", "Open DVD Root", "Exit"}));
    EXPECT_EQ(captions(menu_named(window.menuBar(), "Option")),
              (std::vector<std::string>{"Change Skin ...", "-", "Choose output filename", "Choose output profile",
                                        "Choose Audio Language", "Choose Subtitle", "Set output frame size ...",
                                        "Set output frame rate ...", "Set output audiso smaples rate ...", "-",
                                        "Properties", "Choose default output directory ..."}));
    EXPECT_EQ(captions(menu_named(window.menuBar(), "Tools")),
              (std::vector<std::string>{"View Codec Logs ...", "-", "PSP Video Transfer"}));
    EXPECT_EQ(captions(menu_named(window.menuBar(), "Help")),
              (std::vector<std::string>{"Help", "-", "Support", "Home", "-", "About"}));
    EXPECT_EQ(captions(window.VobPopupMenu),
              (std::vector<std::string>{"Add File ...", "Delete selected item", "-", "Go to output folder ...", "-",
                                        "Choose output filename", "Choose output profile", "Choose Audio Language",
                                        "Choose Subtitle", "Set output frame size ...", "Set output frame rate ...",
                                        "Set output audiso smaples rate ...", "-", "Properties", "-",
                                        "Clip && Convert Video ...", "Convert All Checked Video Item"}));
    // Without a selected source only the entries that need none are on.
    EXPECT_EQ(enabled_captions(menu_named(window.menuBar(), "Option")),
              (std::vector<std::string>{"Change Skin ...", "Choose default output directory ..."}));
    EXPECT_EQ(enabled_captions(menu_named(window.menuBar(), "File")),
              (std::vector<std::string>{"Open ...", "Open DVD Root", "Exit"}));
    EXPECT_EQ(enabled_captions(menu_named(window.menuBar(), "Help")),
              (std::vector<std::string>{"Help", "Support", "Home", "About"}));
    EXPECT_EQ(enabled_captions(window.VobPopupMenu),
              (std::vector<std::string>{"Add File ...", "Convert All Checked Video Item"}));

    // Tool tips are checked by object name, and an empty string means the button must have no tip.
    // The ASSERT stops a missing button from being dereferenced.
    const std::map<std::string, std::string> hints = {{"bsSkinButton1", "Open DVD Video Files ..."},
                                                      {"bsSkinButton2", "Open DVD Disc ..."},
                                                      {"DeleteBtn", ""},
                                                      {"PropertyBtn", ""},
                                                      {"BurnVCDBtn", ""},
                                                      {"ClipBtn", "Clip && Convert"},
                                                      {"ConvertWizBtn", "Convert All Checked  DVD Video"}};
    for (const auto& [name, hint] : hints) {
        auto* button = window.findChild<QToolButton*>(QString::fromStdString(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->toolTip().toStdString(), hint) << name;
    }
    // isVisible is false for any widget that has not been shown, so the window is shown first;
    // BurnVCDBtn must stay hidden even then.
    window.show();
    EXPECT_FALSE(window.BurnVCDBtn->isVisible());
    EXPECT_FALSE(window.DeleteBtn->isEnabled());
    EXPECT_FALSE(window.PropertyBtn->isEnabled());

    EXPECT_EQ(window.bsSkinStdLabel1->text(), "Output Profiles:");
    std::vector<std::string> columns;
    // The header captions come from the list's model, while the widths of the first three columns
    // come from the view.
    for (int c = 0; c < window.VobListView->model()->columnCount(); ++c)
        columns.push_back(window.VobListView->model()->headerData(c, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(columns, (std::vector<std::string>{"DVD File name", "Target", "Duration", "Destination File name"}));
    EXPECT_EQ(window.VobListView->columnWidth(0), 150);
    EXPECT_EQ(window.VobListView->columnWidth(1), 110);
    EXPECT_EQ(window.VobListView->columnWidth(2), 100);
    EXPECT_EQ(window.VobListView->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(window.MainGauge->value(), 0);
    EXPECT_EQ(window.MainGauge->format(), "Scan... %p%");
    EXPECT_EQ(window.CapacityText->alignment(), Qt::AlignCenter);
}

// The combo box and both menus hold one entry per OutputProfileTable row, in table order. Each
// entry reads "name (*.extension)" and stores its row index as data; row 0, for example, is "PSP
// Video Format (*.mp4)". Menu entries are checkable but start unchecked.
TEST(MainWindow, ProfileListsHoldEveryProfileInTableOrder)
{
    FakeWindowServices fakes;
    TKorvoDVDMainForm window(fakes.services);
    ASSERT_EQ(window.OutputProfileComboBox->count(), kOutputProfileCount);
    EXPECT_EQ(window.OutputProfileComboBox->currentIndex(), 0);
    EXPECT_EQ(window.OutputProfileComboBox->maxVisibleItems(), 16);
    EXPECT_EQ(window.OutputProfileComboBox->itemText(0), "PSP Video Format (*.mp4)");
    EXPECT_EQ(window.OutputProfileComboBox->itemText(kOutputProfileCount - 1), "WAV Format (*.wav)");
    for (QMenu* menu : {window.Chooseoutputtype1, window.OutputTypeMenuItem}) {
        const QList<QAction*> entries = menu->actions();
        ASSERT_EQ(entries.size(), kOutputProfileCount);
        for (int row = 0; row < kOutputProfileCount; ++row) {
            const _OUTPUT_PROFILE& profile = OutputProfileTable[row];
            const QString text = QString("%1 (*.%2)").arg(profile.name, profile.extension);
            EXPECT_EQ(window.OutputProfileComboBox->itemText(row), text);
            EXPECT_EQ(window.OutputProfileComboBox->itemData(row).toInt(), row);
            EXPECT_EQ(entries[row]->text(), text);
            EXPECT_EQ(entries[row]->statusTip(), profile.name);
            EXPECT_EQ(entries[row]->data().toInt(), row);
            EXPECT_TRUE(entries[row]->isCheckable());
            EXPECT_FALSE(entries[row]->isChecked());
        }
    }
}

// Tick 1 is set, yet the stored "x factor" wins. It is matched regardless of case and written back
// as "X Factor", with no output folder value written, and the application's style sheet equals the
// X Factor resource byte for byte.
TEST(MainWindow, StartWritesTheSkinNameBackAndLoadsItsSheet)
{
    FakeWindowServices fakes;
    fakes.settings.values["SkinName"] = "x factor";
    fakes.ticks.value = 1;
    TKorvoDVDMainForm window(fakes.services);
    EXPECT_EQ(fakes.settings.values["SkinName"], "X Factor");
    EXPECT_EQ(fakes.settings.values.count("outputing_path"), 0u);
    QFile sheet(":/skins/XFactor2.qss");
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(sheet.readAll()));
}

// /proc/version is a file, so the stored folder cannot be made. The warning must be raised exactly
// once, caption "WARNING". rfind with position 0 checks only that the text starts with the given
// prefix. The global g_outputing_path must match the fallback the window chose.
TEST(MainWindow, StoredFolderThatCannotBeMadeIsReportedOnce)
{
    FakeWindowServices fakes;
    fakes.settings.values["outputing_path"] = "/proc/version/videos";
    TKorvoDVDMainForm window(fakes.services);
    ASSERT_EQ(fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(fakes.prompts.asked[0].caption, "WARNING");
    EXPECT_EQ(fakes.prompts.asked[0].text.rfind("The output folder \"/proc/version/videos\" does not exist", 0), 0u);
    EXPECT_EQ(g_outputing_path, window.output_folder);
    EXPECT_NE(window.output_folder, "/proc/version/videos");
}

// A record that owns a title list, a job with named options and saved clips.
std::unique_ptr<_VOB_INFO> owning_record()
{
    // Fills every owned part with heap memory (calloc'd titles and cells, a named option block, a
    // saved clip). Each record counts in _VOB_INFO::live_count until it is released.
    auto record = std::make_unique<_VOB_INFO>();
    record->titles.count = 2;
    record->titles.titles = static_cast<_TITLE_INFO*>(std::calloc(2, sizeof(_TITLE_INFO)));
    record->titles.titles[0].description = ifo_copy_text("[01] Length:00:00:04");
    record->titles.titles[0].cell_count = 1;
    record->titles.titles[0].cells = static_cast<_CELL_INFO*>(std::calloc(1, sizeof(_CELL_INFO)));
    record->job.named_options.Append(_OPT_BLOCK{});
    record->saved_clips.emplace(1);
    return record;
}

// Three owning rows and one row with no record, so live_count rises by exactly 3. When the inner
// scope ends, the window's destruction must bring the count back to `before`, delete the log
// window (the QPointer then reads null) and clear the global window pointer.
TEST(MainWindow, ClosingReleasesEveryRecordAndTheLogWindow)
{
    const int before = _VOB_INFO::live_count();
    QPointer<QWidget> log;
    {
        FakeWindowServices fakes;
        TKorvoDVDMainForm window(fakes.services);
        for (int i = 0; i < 3; ++i)
            window.vob_list()->add_row(owning_record(), {"a", "b", "c", "d"});
        window.vob_list()->add_row(nullptr, {"no record", "", "", ""});
        EXPECT_EQ(_VOB_INFO::live_count(), before + 3);
        window.log_window = new QWidget;
        log = window.log_window;
    }
    EXPECT_EQ(_VOB_INFO::live_count(), before);
    EXPECT_TRUE(log.isNull());
    EXPECT_EQ(KorvoDVDMainForm, nullptr);
}

// codec_log is read by the log window under codec_log_lock, so every write here takes that lock
// too. The memo shows the entries without their trailing newlines, and Timer1 polls every 500 ms.
TEST(MainWindow, CodecLogWindowFollowsTheLogAndIsKeptWhenClosed)
{
    FakeWindowServices fakes;
    TKorvoDVDMainForm window(fakes.services);
    {
        std::lock_guard guard(window.codec_log_lock);
        window.codec_log = {"[mpeg4 @ 0x1] first\n", "second\n", "third\n"};
    }
    window.ViewCodecLogs1->trigger();
    auto* log = qobject_cast<TVexaVideoLogForm*>(window.log_window.data());
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(log->windowTitle(), "Codec Logs");
    EXPECT_EQ(log->VideoCodecMemo->toPlainText(), "[mpeg4 @ 0x1] first\nsecond\nthird");
    EXPECT_EQ(log->Timer1->interval(), 500);
    EXPECT_TRUE(log->Timer1->isActive());
    {
        std::lock_guard guard(window.codec_log_lock);
        window.codec_log.push_back("fourth\n");
    }
    // Timer1Timer appends only the entries past shown(). The cursor ends on the last block, which
    // is block 3, the fourth line.
    log->Timer1Timer();
    EXPECT_EQ(log->shown(), 4u);
    EXPECT_EQ(log->VideoCodecMemo->toPlainText(), "[mpeg4 @ 0x1] first\nsecond\nthird\nfourth");
    EXPECT_EQ(log->VideoCodecMemo->textCursor().blockNumber(), 3);
    log->Timer1Timer();  // nothing new: nothing changes
    EXPECT_EQ(log->VideoCodecMemo->blockCount(), 4);
    {
        // A log shorter than what is shown replaces the memo's lines.
        std::lock_guard guard(window.codec_log_lock);
        // When the log holds fewer entries than shown(), the memo is rebuilt from the log and
        // shown() drops to its size (1 here).
        window.codec_log = {"only\n"};
    }
    log->Timer1Timer();
    EXPECT_EQ(log->VideoCodecMemo->toPlainText(), "only");
    EXPECT_EQ(log->shown(), 1u);
    // Closing only hides the window; triggering the menu again shows the same object rather than a
    // new one.
    log->close();
    EXPECT_FALSE(log->isVisible());
    window.ViewCodecLogs1->trigger();
    EXPECT_EQ(window.log_window.data(), log);
    EXPECT_TRUE(log->isVisible());
}

// Esc closes the codec-log window, as it closes every other window, from
// the memo that has the focus; the window is kept to be shown again.
TEST(MainWindow, EscClosesTheCodecLogWindow)
{
    FakeWindowServices fakes;
    TKorvoDVDMainForm window(fakes.services);
    window.ViewCodecLogs1->trigger();
    auto* log = qobject_cast<TVexaVideoLogForm*>(window.log_window.data());
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->isVisible());
    // A plain key sent to the memo first; the window must stay open until Esc arrives.
    QTest::keyClick(log->VideoCodecMemo, Qt::Key_A);
    // Esc with Shift held must not close the window; only unmodified Esc does.
    QTest::keyClick(log->VideoCodecMemo, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(log->isVisible());
    QTest::keyClick(log->VideoCodecMemo, Qt::Key_Escape);
    EXPECT_FALSE(log->isVisible());
    EXPECT_EQ(window.log_window.data(), log);
}

// Removing row 0 releases its record only, leaving one live record, and the remaining row moves up
// to index 0. An index past the end changes nothing.
TEST(MainWindow, RemovingARowReleasesItsRecord)
{
    const int before = _VOB_INFO::live_count();
    VobListModel model;
    model.add_row(owning_record(), {"a", "", "", ""});
    model.add_row(owning_record(), {"b", "", "", ""});
    model.remove_row(0);
    EXPECT_EQ(_VOB_INFO::live_count(), before + 1);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "b");
    model.remove_row(5);  // no such row: nothing
    EXPECT_EQ(model.rowCount(), 1);
}

// Style-sheet warnings fail the skin test.
std::vector<std::string> sheet_warnings;
// The handler that was installed before, kept so that catch_sheet_warnings can pass every message
// on to it.
QtMessageHandler previous_handler = nullptr;

// Records any message mentioning a style sheet, in either spelling and in any case, then forwards
// every message, so normal logging is kept.
void catch_sheet_warnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains("stylesheet", Qt::CaseInsensitive) || text.contains("style sheet", Qt::CaseInsensitive))
        sheet_warnings.push_back(text.toStdString());
    if (previous_handler)
        previous_handler(type, context, text);
}

// The mean colour of a region of a picture.
QColor mean_colour(const QImage& image, const QRect& area)
{
    // Bounds are inclusive on all sides. An area with no pixels returns an invalid QColor instead
    // of dividing by zero.
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// Each skin is applied to the shown window, and two colours are sampled: the menu bar and a 60x40
// patch inside the list. The list's geometry is relative to the central widget, so it is shifted
// into window coordinates. The skin chooser and About window are shown and grabbed under each
// sheet, so that their widgets are styled too and any sheet warnings are caught.
TEST(Skins, EverySkinParsesAndEachLooksItsOwn)
{
    FakeWindowServices fakes;
    TKorvoDVDMainForm window(fakes.services);
    window.show();
    sheet_warnings.clear();
    previous_handler = qInstallMessageHandler(catch_sheet_warnings);
    const SkinTableRows table = FilledSkinTable();
    std::vector<std::pair<QColor, QColor>> looks;
    for (int row = 0; row < kSkinCount; ++row) {
        ASSERT_TRUE(LoadSkinSheet(table[row].skin)) << table[row].name;
        const QImage shot = window.grab().toImage();
        const QRect bar = window.menuBar()->geometry();
        const QRect list = window.VobListView->geometry().translated(window.centralWidget()->pos());
        looks.emplace_back(mean_colour(shot, bar), mean_colour(shot, QRect(list.left() + 4, list.top() + 30, 60, 40)));
        // The other windows under the same skin.
        TVexaSelSkinForm chooser(&window, table.data(), fakes.settings);
        chooser.show();
        chooser.grab();
        TAboutForm about(&window);
        about.show();
        about.grab();
    }
    // The earlier handler is restored before checking, so later tests log as before.
    qInstallMessageHandler(previous_handler);
    EXPECT_EQ(sheet_warnings, std::vector<std::string>{});
    // Every pair of skins must differ by at least 12, summing the absolute channel differences of
    // both samples. For example, bars (200,200,200) and (205,203,200) differ by 8, and identical
    // lists add 0, giving 8 and a failure.
    for (int a = 0; a < kSkinCount; ++a) {
        for (int b = a + 1; b < kSkinCount; ++b) {
            const auto distance = [](QColor x, QColor y) {
                return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green()) + std::abs(x.blue() - y.blue());
            };
            const int apart = distance(looks[a].first, looks[b].first) + distance(looks[a].second, looks[b].second);
            EXPECT_GE(apart, 12) << table[a].name << " and " << table[b].name << " look alike";
        }
    }
}

// A missing resource or a null path returns false and leaves the sheet that was already loaded in
// place.
TEST(Skins, MissingSheetChangesNothing)
{
    ASSERT_TRUE(LoadSkinSheet(":/skins/Clouds.qss"));
    const QString before = qApp->styleSheet();
    EXPECT_FALSE(LoadSkinSheet(":/skins/none.qss"));
    EXPECT_FALSE(LoadSkinSheet(nullptr));
    EXPECT_EQ(qApp->styleSheet(), before);
}

// Throws from its event handler.
class Thrower final : public QObject {
public:
    // Picks between throwing a std::exception and throwing a plain int.
    bool throw_std = true;

protected:
    // Only User events throw; all others go to the base class, so ordinary Qt event handling still
    // works.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (throw_std)
            throw std::runtime_error("boom");
        throw 7;
    }
};

// Counts the User events it receives, to show that the loop went on after a throw.
class Recorder final : public QObject {
public:
    int seen = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++seen;
        return true;
    }
};

// Each round posts a throwing event followed by a recorder event. The application must show the
// exception in one box per throw and still deliver the recorder's event, giving 2 boxes and 2
// events seen. A std::runtime_error shows its what() text; the thrown int shows empty text.
TEST(Application, ExceptionFromAHandlerIsShownAndTheLoopGoesOn)
{
    auto* app = static_cast<LumadraApplication*>(qApp);
    FakePrompts prompts;
    app->set_prompts(&prompts);
    Thrower thrower;
    Recorder recorder;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&recorder, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    thrower.throw_std = false;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&recorder, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // Detaches the local prompts before they are destroyed at the end of the test.
    app->set_prompts(nullptr);
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].text, "boom");
    EXPECT_EQ(prompts.asked[0].caption, "Lumadra");
    EXPECT_EQ(prompts.asked[0].type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(prompts.asked[1].text, "");
    EXPECT_EQ(recorder.seen, 2);
}

}  // namespace

// The order matters: the scratch home exists before the application, and the application exists
// before gtest parses its flags.
int main(int argc, char** argv)
{
    const ScratchHome home;  // the window makes its default output folder there
    LumadraApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(60));
    return RUN_ALL_TESTS();
}

// Every window rendered offscreen under each of the skins and measured the
// way accessible design measures non-text contrast (at least 3:1 between a
// control's visible parts and what lies behind them): the tool bar's
// icons, check-box frames and ticks (in lists: selected and not), the
// progress text, focus, and disabled controls, which must also look
// different from enabled ones. Nothing here reads the style sheets.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include "convert/korvo_dvd2vcd_form.h"
#include "convert/output_profiles.h"
#include "platform/file_copier.h"
#include "tests/support/fake_title_decoder.h"
#include "tests/support/fake_volume_provider.h"
#include "tests/support/fake_window_services.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/korvo_iso_output_option_form.h"
#include "ui/psp_video_form.h"
#include "ui/skin_loader.h"
#include "ui/skin_table.h"
#include "ui/vob_list_model.h"

namespace {

constexpr double kNonTextContrast = 3.0;

// Relative luminance and contrast ratio of the accessibility guidelines.
double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(QRgb rgb)
{
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The control as it appears in its window (the parents' backgrounds
// included).
QImage shot(QWidget* control)
{
    QWidget* window = control->window();
    QCoreApplication::processEvents();
    // The whole window, then the control's part: a region grab leaves the
    // item views unpainted.
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return whole.copy(QRect(control->mapTo(window, QPoint(0, 0)), control->size()));
}

// The most frequent colour of a set of pixels.
QRgb most_frequent(const std::vector<QRgb>& pixels)
{
    std::map<QRgb, int> counts;
    for (QRgb p : pixels)
        ++counts[p & 0xFFFFFF];
    QRgb best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            best = colour;
            most = count;
        }
    }
    return best;
}

// The given share (0..1) of the contrasts, from the lowest.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

std::vector<QRgb> ring(const QImage& image, const QRect& rect)
{
    std::vector<QRgb> pixels;
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y : {rect.top(), rect.bottom()})
            if (image.rect().contains(x, y))
                pixels.push_back(image.pixel(x, y));
    for (int y = rect.top() + 1; y < rect.bottom(); ++y)
        for (int x : {rect.left(), rect.right()})
            if (image.rect().contains(x, y))
                pixels.push_back(image.pixel(x, y));
    return pixels;
}

struct Finding {
    std::string what;
    double ratio;
    double limit;
};

class Findings {
public:
    void add(const std::string& what, double ratio, double limit = kNonTextContrast)
    {
        all_.push_back({what, ratio, limit});
    }
    // Every finding under its limit, with its ratio.
    std::vector<std::string> failing() const
    {
        std::vector<std::string> low;
        for (const Finding& f : all_)
            if (!(f.ratio >= f.limit))
                low.push_back(f.what + " " + std::to_string(f.ratio).substr(0, 4));
        return low;
    }
    size_t size() const { return all_.size(); }

private:
    std::vector<Finding> all_;
};

// A check indicator at `box` (in the image): its edge against what lies
// around it, and, when checked, its tick against its own inside.
void measure_indicator(Findings& out, const std::string& what, const QImage& unchecked, const QImage& checked,
                       const QRect& box)
{
    const QRgb outside = most_frequent(ring(unchecked, box.adjusted(-2, -2, 2, 2)));
    const QRgb edge = most_frequent(ring(unchecked, box));
    const QRgb inside = most_frequent(ring(unchecked, box.adjusted(2, 2, -2, -2)));
    // The box shows by its edge or by its filled inside.
    out.add(what + " frame", std::max(contrast(edge, outside), contrast(inside, outside)));
    const QRgb checked_edge = most_frequent(ring(checked, box));
    const QRgb checked_outside = most_frequent(ring(checked, box.adjusted(-2, -2, 2, 2)));
    const QRgb checked_inside = most_frequent(ring(checked, box.adjusted(2, 2, -2, -2)));
    out.add(what + " checked frame",
            std::max(contrast(checked_edge, checked_outside), contrast(checked_inside, checked_outside)));
    std::vector<double> tick;
    const QRect inner = box.adjusted(2, 2, -2, -2);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (checked.pixel(x, y) != unchecked.pixel(x, y))
                tick.push_back(contrast(checked.pixel(x, y), inside));
    out.add(what + " tick", tick.empty() ? 0 : percentile(tick, 0.9));
}

void measure_check_box(Findings& out, const std::string& what, QCheckBox* box)
{
    const bool was = box->isChecked();
    const QSignalBlocker quiet(box);
    box->setChecked(false);
    const QImage unchecked = shot(box);
    box->setChecked(true);
    const QImage checked = shot(box);
    box->setChecked(was);
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    measure_indicator(out, what, unchecked, checked, indicator);
}

// Row `row` of an item view with a check box in column 0, selected and not.
void measure_view_checks(Findings& out, const std::string& what, QAbstractItemView* view, int row)
{
    QAbstractItemModel* model = view->model();
    const QModelIndex index = model->index(row, 0);
    const QVariant was = model->data(index, Qt::CheckStateRole);
    for (bool selected : {false, true}) {
        view->selectionModel()->clearSelection();
        if (selected)
            view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        model->setData(index, Qt::Unchecked, Qt::CheckStateRole);
        const QImage unchecked = shot(view->viewport());
        model->setData(index, Qt::Checked, Qt::CheckStateRole);
        const QImage checked = shot(view->viewport());
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.rect = view->visualRect(index);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = model->data(index).toString();
        option.checkState = Qt::Checked;
        option.state |= QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        option.widget = view;
        option.index = index;
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        measure_indicator(out, what + (selected ? " selected" : ""), unchecked, checked, box);
    }
    model->setData(index, was, Qt::CheckStateRole);
    view->selectionModel()->clearSelection();
}

// The icon of a tool button against the bar behind it: rendered with and
// without its icon, the pixels that change are the icon's.
void measure_tool_button(Findings& out, const std::string& what, QToolButton* button)
{
    const QIcon icon = button->icon();
    const QImage with = shot(button);
    button->setIcon(QIcon());
    const QImage without = shot(button);
    button->setIcon(icon);
    std::vector<double> ratios;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24)
                ratios.push_back(contrast(a, b));
        }
    out.add(what + (button->isEnabled() ? " icon" : " disabled icon"), percentile(ratios, 0.9));
}

// A control's most frequent colour is its ground; its marks (text, border,
// arrows) are the pixels that differ most from it: the strongest but the
// last half per cent (stray pixels of a neighbour's edge).
struct Look {
    QRgb ground;
    QRgb mark;
    double ratio;
};
Look look_of(const QImage& image)
{
    std::vector<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y));
    Look look{most_frequent(pixels), 0, 0};
    std::vector<std::pair<double, QRgb>> marks;
    for (QRgb p : pixels)
        marks.emplace_back(contrast(p, look.ground), p);
    std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto& at = marks[std::min(marks.size() - 1, size_t(0.995 * double(marks.size())))];
    look.ratio = at.first;
    look.mark = at.second;
    return look;
}

// Disabled: still readable against its own ground, and not the enabled
// look: its ground or its marks change visibly.
void measure_disabled(Findings& out, const std::string& what, QWidget* control)
{
    const bool was = control->isEnabled();
    control->setEnabled(true);
    const Look enabled = look_of(shot(control));
    control->setEnabled(false);
    const Look disabled = look_of(shot(control));
    control->setEnabled(was);
    out.add(what + " disabled", disabled.ratio);
    // 1.3:1 between the two looks' grounds or marks is a change one sees
    // at a glance beside the enabled controls.
    out.add(what + " disabled differs",
            std::max(contrast(enabled.ground, disabled.ground), contrast(enabled.mark, disabled.mark)), 1.3);
}

// The focused control's look against its unfocused one, and the focus mark
// against the ground.
void measure_focus(Findings& out, const std::string& what, QWidget* control)
{
    QApplication::setActiveWindow(control->window());
    control->clearFocus();
    const QImage before = shot(control);
    control->setFocus(Qt::TabFocusReason);
    const QImage after = shot(control);
    std::vector<double> changed;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixel(x, y) != before.pixel(x, y))
                changed.push_back(contrast(after.pixel(x, y), before.pixel(x, y)));
    // Enough of the control changes (a border, not one pixel) by 3:1.
    const double share = double(changed.size()) / double(after.width() * after.height());
    out.add(what + " focus", share < 0.03 ? 0 : percentile(changed, 0.97));
}

// The progress text over the bar's filled and empty parts.
void measure_progress(Findings& out, const std::string& what, QProgressBar* bar)
{
    bar->setTextVisible(true);
    const QString format = bar->format();
    const int value = bar->value();
    const int low = bar->minimum(), high = bar->maximum();
    bar->setRange(0, 100);
    for (int percent : {0, 100}) {
        bar->setValue(percent);
        bar->setFormat("");
        const QImage plain = shot(bar);
        bar->setFormat("%p%");
        const QImage text = shot(bar);
        std::vector<double> ratios;
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x)
                if (text.pixel(x, y) != plain.pixel(x, y))
                    ratios.push_back(contrast(text.pixel(x, y), plain.pixel(x, y)));
        out.add(what + (percent ? " text on the bar" : " text on the ground"), percentile(ratios, 0.9));
    }
    bar->setRange(low, high);
    bar->setValue(value);
    bar->setFormat(format);
}

Findings measure_skin(const char* sheet)
{
    Findings out;
    FakeWindowServices fakes;

    TKorvoDVDMainForm main_window(fakes.services);
    // The main window loads the stored skin as it is made.
    LoadSkinSheet(sheet);
    auto record = std::make_unique<_VOB_INFO>();
    record->source_path = "/videos/film/VTS_01_0.IFO";
    main_window.vob_list()->add_row(std::move(record), {"VTS_01_0.IFO", "PSP Video Format", "00:00:04", "a.mp4"});
    main_window.resize(640, 480);
    main_window.show();
    for (QToolButton* button : {main_window.bsSkinButton1, main_window.bsSkinButton2, main_window.ClipBtn,
                                main_window.ConvertWizBtn, main_window.DeleteBtn, main_window.PropertyBtn})
        measure_tool_button(out, "main " + button->objectName().toStdString(), button);
    main_window.ClipBtn->setEnabled(false);
    measure_tool_button(out, "main ClipBtn", main_window.ClipBtn);
    main_window.ClipBtn->setEnabled(true);
    measure_view_checks(out, "main source list", main_window.VobListView, 0);
    measure_disabled(out, "main OutputProfileComboBox", main_window.OutputProfileComboBox);
    measure_disabled(out, "main source list", main_window.VobListView);
    measure_focus(out, "main OutputProfileComboBox", main_window.OutputProfileComboBox);
    main_window.MainGauge->show();
    measure_progress(out, "main gauge", main_window.MainGauge);

    FakeTitleDecoder decoder;
    _VOB_INFO source;
    InitLooseSource(source, "clip.mpg");
    TKorvoDVD2VCDForm convert(nullptr, false, &source, fakes.services, decoder);
    QCoreApplication::processEvents();
    convert.show();
    measure_check_box(out, "convert Hide Main Window", convert.MainHideCheckBox);
    measure_view_checks(out, "convert clip list", convert.ClipListBox, 1);
    measure_disabled(out, "convert Jump to", convert.JumpToBtn);
    measure_disabled(out, "convert time edit", convert.JumpToTimeEdit);
    measure_progress(out, "convert gauge", convert.MainGauge);
    measure_focus(out, "convert Jump to", convert.JumpToBtn);
    measure_focus(out, "convert time edit", convert.JumpToTimeEdit);
    measure_focus(out, "convert Hide Main Window", convert.MainHideCheckBox);

    _VOB_INFO wizard_source;
    wizard_source.job.source_path = "/videos/film/VTS_01_0.IFO";
    ApplyOutputProfile(FindOutputProfile("DivX Movie"), &wizard_source.job);
    TKorvoISOOutputOptionForm wizard(nullptr, &wizard_source, fakes.services);
    wizard.show();
    measure_disabled(out, "wizard Back", wizard.BackBtn);
    measure_disabled(out, "wizard Next", wizard.NextBtn);
    measure_check_box(out, "wizard Dolby", wizard.DolbyCheckBox);
    wizard.NextBtnClick();
    measure_disabled(out, "wizard Target", wizard.TargetComboBox);
    measure_disabled(out, "wizard output name", wizard.findChild<QLineEdit*>("OutputVideoFileEdit"));
    measure_focus(out, "wizard output name", wizard.findChild<QLineEdit*>("OutputVideoFileEdit"));
    QToolButton* opener = wizard.findChild<QToolButton*>("PadEditButton");
    for (int tab = 0; tab < wizard.OutputPageControl->count(); ++tab) {
        wizard.OutputPageControl->setCurrentIndex(tab);
        if (opener->isVisible())
            break;
    }
    measure_focus(out, "wizard pad opener", opener);
    for (QAbstractSpinBox* spin : wizard.OutputPageControl->currentWidget()->findChildren<QAbstractSpinBox*>()) {
        if (spin->isVisible() && spin->isEnabled()) {
            measure_disabled(out, "wizard spin " + spin->objectName().toStdString(), spin);
            measure_focus(out, "wizard spin " + spin->objectName().toStdString(), spin);
            break;
        }
    }

    FakeVolumeProvider volumes;
    PosixFileCopier copier;
    TPSPVideoForm psp(nullptr, fakes.services, volumes, copier, "/nonexistent");
    psp.show();
    measure_disabled(out, "psp Copy to", psp.CopyToBtn);
    measure_check_box(out, "psp thumbnail", psp.GenThumCheckBox);
    measure_disabled(out, "psp thumbnail", psp.GenThumCheckBox);
    return out;
}

TEST(SkinContrast, EveryControlIsVisibleInEverySkin)
{
    const SkinTableRows table = FilledSkinTable();
    for (int row = 0; row < kSkinCount; ++row) {
        ASSERT_TRUE(LoadSkinSheet(table[row].skin)) << table[row].name;
        const Findings found = measure_skin(table[row].skin);
        EXPECT_GT(found.size(), 30u);
        std::string failing;
        for (const std::string& finding : found.failing())
            failing += "\n  " + finding;
        EXPECT_EQ(failing, "") << table[row].name;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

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
#include <set>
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
#include "tests/support/scratch_home.h"
#include "tests/ui/windows/skinned_main_window.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/korvo_iso_output_option_form.h"
#include "ui/psp_video_form.h"
#include "ui/skin_loader.h"
#include "ui/skin_table.h"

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

// The control and `margin` pixels around it as it appears in its window.
QImage shot_around(QWidget* control, int margin)
{
    QWidget* window = control->window();
    QCoreApplication::processEvents();
    const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
    return window->grab(at.adjusted(-margin, -margin, margin, margin).intersected(window->rect()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Focus: the control's look changes by 3:1 when it takes the focus, and
// the changed pixels in their most frequent colour, its indicator, go round
// what they mark (as many pixels as the perimeter of the box they span, not
// a dot or a line) and stand 3:1 against the colours beside them on either
// side of a ring (the field inside and the window outside; a border of the
// same colour that it thickens is part of it). The lowest tenth of the
// pixels beside is left to the smoothing of rounded corners.
void measure_focus(Findings& out, const std::string& what, QWidget* control)
{
    constexpr int kMargin = 3;
    QApplication::setActiveWindow(control->window());
    control->clearFocus();
    const QImage before = shot_around(control, kMargin);
    control->setFocus(Qt::TabFocusReason);
    // Tabbing into an editor selects its text; the selection is not what
    // shows the focus.
    for (QLineEdit* edit : control->findChildren<QLineEdit*>())
        edit->deselect();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->deselect();
    const QImage after = shot_around(control, kMargin);
    control->clearFocus();
    std::vector<QRgb> changed;
    std::vector<double> change;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixel(x, y) != before.pixel(x, y)) {
                changed.push_back(after.pixel(x, y));
                change.push_back(contrast(after.pixel(x, y), before.pixel(x, y)));
            }
    if (changed.empty()) {
        out.add(what + " focus shown", 0);
        return;
    }
    const QRgb indicator = most_frequent(changed);
    const auto is_indicator = [&](int x, int y) {
        return after.rect().contains(x, y) && (after.pixel(x, y) & 0xFFFFFF) == indicator &&
               after.pixel(x, y) != before.pixel(x, y);
    };
    std::vector<double> beside;
    QRect span;
    int indicator_pixels = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (is_indicator(x, y)) {
                ++indicator_pixels;
                span |= QRect(x, y, 1, 1);
            } else if (after.pixel(x, y) == before.pixel(x, y) && (after.pixel(x, y) & 0xFFFFFF) != indicator &&
                       (is_indicator(x - 1, y) || is_indicator(x + 1, y) || is_indicator(x, y - 1) ||
                        is_indicator(x, y + 1))) {
                beside.push_back(contrast(indicator, after.pixel(x, y)));
            }
        }
    }
    const double perimeter = 2.0 * (span.width() + span.height()) - 4;
    out.add(what + " focus goes round", indicator_pixels / perimeter, 0.9);
    out.add(what + " focus changes", percentile(change, 0.97));
    out.add(what + " focus beside", percentile(beside, 0.1));
}

std::string kind_of(const QWidget* control)
{
    return std::string(control->metaObject()->className()) + "/" + control->parentWidget()->metaObject()->className();
}

// One control of each kind (its class and its parent's: the skins style by
// class and the parent decides what lies around it) that the keyboard
// reaches, less the editors inside spin and combo boxes and the widgets
// that hand their focus on (their box and the receiver are measured).
std::vector<QWidget*> focusable_controls(QWidget* window)
{
    std::vector<QWidget*> controls;
    std::set<std::string> kinds;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisible() || !control->isEnabled() || !(control->focusPolicy() & Qt::TabFocus) ||
            control->window() != window || control->focusProxy())
            continue;
        if (qobject_cast<QAbstractSpinBox*>(control->parentWidget()) ||
            qobject_cast<QComboBox*>(control->parentWidget()))
            continue;
        if (kinds.insert(kind_of(control)).second)
            controls.push_back(control);
    }
    return controls;
}

std::string control_name(const std::string& window, const QWidget* control)
{
    const QString name = control->objectName();
    return window + " " + (name.isEmpty() ? std::string(control->metaObject()->className()) : name.toStdString());
}

// The ground of a button face: the most frequent colour of each row of its
// middle half (a gradient changes by row, the text takes less than half of
// a row), the median of those rows by luminance.
double face_luminance(const QImage& image)
{
    std::vector<double> rows;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        std::vector<QRgb> row;
        for (int x = 0; x < image.width(); ++x)
            row.push_back(image.pixel(x, y));
        rows.push_back(luminance(most_frequent(row)));
    }
    return percentile(rows, 0.5);
}

// The frame of a button: the most frequent colour of its outermost top
// and bottom rows over their middle half (clear of rounded corners).
double frame_luminance(const QImage& image)
{
    std::vector<QRgb> edge;
    for (int y : {0, image.height() - 1})
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            edge.push_back(image.pixel(x, y));
    return luminance(most_frequent(edge));
}

// A disabled button is drawn lighter than (or as light as) the enabled one,
// never darker, and looks more like the enabled button than the pressed
// one, so it is not taken for pressed or active. With `frame_rule` its
// frame is measured against the focused button's too: a disabled frame
// nearer the focus ring's shade than the enabled frame is reads as the
// focused button (a darker grey in a light skin, a lighter one in a dark
// skin).
void measure_disabled_button(Findings& out, const std::string& what, QAbstractButton* button, bool frame_rule)
{
    const bool was = button->isEnabled();
    button->setEnabled(true);
    QApplication::setActiveWindow(button->window());
    button->setFocus();
    QCoreApplication::processEvents();
    const QImage focus_look = button->grab().toImage();
    button->clearFocus();
    QCoreApplication::processEvents();
    const QImage enabled_look = button->grab().toImage();
    const double enabled = face_luminance(enabled_look);
    button->setDown(true);
    const double pressed = face_luminance(button->grab().toImage());
    button->setDown(false);
    button->setEnabled(false);
    const QImage disabled_look = button->grab().toImage();
    const double disabled = face_luminance(disabled_look);
    button->setEnabled(was);
    const auto ratio = [](double a, double b) { return (a + 0.05) / (b + 0.05); };
    const auto apart = [&](double a, double b) { return std::max(ratio(a, b), ratio(b, a)); };
    out.add(what + " disabled not darker", ratio(disabled, enabled), 1.0);
    if (frame_rule) {
        const double focus_frame = frame_luminance(focus_look);
        out.add(what + " disabled frame unlike focus",
                apart(frame_luminance(disabled_look), focus_frame) / apart(frame_luminance(enabled_look), focus_frame),
                1.0);
    }
    out.add(what + " disabled unlike pressed", apart(disabled, pressed) / apart(disabled, enabled), 1.0);
}

// Every control the keyboard reaches shows its focus, and every button its
// disabled state.
void measure_window(Findings& out, const std::string& window_name, QWidget* window, bool frame_rule)
{
    for (QWidget* control : focusable_controls(window))
        measure_focus(out, control_name(window_name, control), control);
    // Tool buttons with an icon are measured by their icon.
    std::set<std::string> kinds;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->window() == window && button->icon().isNull() &&
            (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) &&
            kinds.insert(kind_of(button)).second)
            measure_disabled_button(out, control_name(window_name, button), button, frame_rule);
    }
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

Findings measure_skin(const char* sheet, bool frame_rule)
{
    Findings out;
    SkinnedMainWindow skinned(sheet);
    TKorvoDVDMainForm& main_window = skinned.window;
    FakeWindowServices& fakes = skinned.fakes;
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
    measure_window(out, "main", &main_window, frame_rule);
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
    measure_window(out, "convert", &convert, frame_rule);

    _VOB_INFO wizard_source;
    wizard_source.job.source_path = "/videos/film/VTS_01_0.IFO";
    ApplyOutputProfile(FindOutputProfile("DivX Movie"), &wizard_source.job);
    TKorvoISOOutputOptionForm wizard(nullptr, &wizard_source, fakes.services);
    wizard.show();
    measure_disabled(out, "wizard Back", wizard.BackBtn);
    measure_disabled(out, "wizard Next", wizard.NextBtn);
    measure_check_box(out, "wizard Dolby", wizard.DolbyCheckBox);
    measure_window(out, "wizard reading", &wizard, frame_rule);
    wizard.NextBtnClick();
    measure_disabled(out, "wizard Target", wizard.TargetComboBox);
    measure_disabled(out, "wizard output name", wizard.findChild<QLineEdit*>("OutputVideoFileEdit"));
    for (int tab = 0; tab < wizard.OutputPageControl->count(); ++tab) {
        wizard.OutputPageControl->setCurrentIndex(tab);
        measure_window(out, "wizard tab " + std::to_string(tab), &wizard, frame_rule);
    }
    for (QAbstractSpinBox* spin : wizard.OutputPageControl->currentWidget()->findChildren<QAbstractSpinBox*>()) {
        if (spin->isVisible() && spin->isEnabled()) {
            measure_disabled(out, "wizard spin " + spin->objectName().toStdString(), spin);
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
    measure_window(out, "psp", &psp, frame_rule);
    return out;
}

const std::set<std::string> kFrameRuledSkins = {"Cloud", "Exclusive", "X Factor", "Sport", "Blue Morph"};

TEST(SkinContrast, EveryControlIsVisibleInEverySkin)
{
    const SkinTableRows table = FilledSkinTable();
    for (int row = 0; row < kSkinCount; ++row) {
        ASSERT_TRUE(LoadSkinSheet(table[row].skin)) << table[row].name;
        // Cloud frames its buttons in light grey and its focus in dark grey;
        // the dark skins frame their focus in a light shade: a disabled
        // frame toward that shade reads as the focus ring.
        const Findings found = measure_skin(table[row].skin, kFrameRuledSkins.count(table[row].name) > 0);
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
    const ScratchHome home;  // the window makes its default output folder there
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The output page: the profile choice and seven tabs of encoder, container
// and clip options. Labels come from the wizard's text table; the uniform
// numbers and named options are laid out from their rule tables.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/korvo_iso_output_option_form.h"
#include "ui/ui_texts.h"
#include "ui/wizard_family_lists.h"
#include "ui/wizard_option_rules.h"
#include "ui/wizard_texts.h"

namespace {

// Named values, which come from no rule bounds, get a wide range of ±1e9.
constexpr double kNamedValueRange = 1e9;
constexpr int kRealDecimals = 4;

// Sets the object name and hands the widget back, so creation, naming and assignment fit in one
// expression. Controls with no member field are later reached by this same string, as with
// spin_edit("FSSpinEdit").
template <class Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// The caption is looked up in the text table by the control's name, so a label shares its
// control's key.
QLabel* caption_label(QWidget* parent, const char* name) { return new QLabel(wizard_text::ControlCaptionOf(name), parent); }

QCheckBox* caption_check(QWidget* parent, const char* name)
{
    return named(new QCheckBox(wizard_text::ControlCaptionOf(name), parent), name);
}

// Integer rules get 0 decimals and real ones 4. The range is taken from the caller.
QDoubleSpinBox* number_spin(QWidget* parent, const char* name, bool real, double low, double high)
{
    auto* spin = named(new QDoubleSpinBox(parent), name);
    spin->setDecimals(real ? kRealDecimals : 0);
    spin->setRange(low, high);
    spin->setMinimumWidth(110);
    spin->setEnabled(true);
    return spin;
}

// Only editable combos change the insert policy, so typed text is never added to the list.
QComboBox* combo(QWidget* parent, const char* name, bool editable)
{
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(editable);
    if (editable) {
        box->setInsertPolicy(QComboBox::NoInsert);
        // Inline completion would turn a typed 16 into the item 160 before
        // the handler reads the text: a value is an item only when picked.
        box->setCompleter(nullptr);
    }
    box->setMinimumWidth(150);
    return box;
}

// Each 9 in the mask is a digit slot, and the initial text fills all three fields with zeros.
QLineEdit* time_edit(QWidget* parent, const char* name)
{
    auto* edit = named(new QLineEdit(parent), name);
    // A mask, not a time edit: durations pass 23 hours.
    edit->setInputMask("99:99:99");
    edit->setText("00:00:00");
    return edit;
}

// Label and control pairs, filled row by row over `columns` pairs.
class Grid {
public:
    Grid(QWidget* tab, int columns) : tab_(tab), layout_(new QGridLayout(tab)), columns_(columns) {}

    // Pairs fill from left to right; the label goes in column column_*2 and the control in the
    // next one. With 2 columns, the third pair starts row 1 at column 0. A null right still uses
    // up a pair slot.
    void add(QWidget* left, QWidget* right)
    {
        layout_->addWidget(left, row_, column_ * 2);
        if (right)
            layout_->addWidget(right, row_, column_ * 2 + 1);
        if (++column_ == columns_)
            next_row();
    }
    // Closes a half-filled row first, then spans every label and control column.
    void add_wide(QWidget* widget)
    {
        if (column_ != 0)
            next_row();
        layout_->addWidget(widget, row_, 0, 1, columns_ * 2);
        next_row();
    }
    void add_number(const char* spin)
    {
        // The rule must exist, since it is dereferenced without a check. A rule with a check gets
        // a caption check box; otherwise the label takes the spin's own caption.
        const NumberRule* rule = FindNumberRule(spin);
        QDoubleSpinBox* box = number_spin(tab_, spin, IsRealNumber(*rule), rule->low, rule->high);
        add(rule->check ? static_cast<QWidget*>(caption_check(tab_, rule->check)) : caption_label(tab_, spin), box);
    }
    void add_numbers(std::initializer_list<const char*> spins)
    {
        for (const char* spin : spins)
            add_number(spin);
    }
    // Stretching the row below the last one pushes all rows up to the top of the tab.
    void finish() { layout_->setRowStretch(row_ + 1, 1); }
    QWidget* tab() const { return tab_; }

private:
    void next_row()
    {
        ++row_;
        column_ = 0;
    }

    QWidget* tab_;
    QGridLayout* layout_;
    int columns_;
    int row_ = 0;
    int column_ = 0;
};

// An edit with its dialog's opener beside it: a real button, so it is
// drawn in every skin and reached with Tab right after the edit.
QWidget* edit_with_opener(QWidget* parent, QLineEdit* edit, const char* hint)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edit->setParent(row);
    layout->addWidget(edit, 1);
    auto* opener = new QToolButton(row);
    // The button takes the edit's name plus "Button", e.g. PadEditButton.
    opener->setObjectName(edit->objectName() + "Button");
    opener->setText(ui_text::kRectangleOpener);
    opener->setToolTip(hint);
    opener->setAccessibleName(hint);
    opener->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(opener);
    // Pins Tab order from the edit straight to its button.
    QWidget::setTabOrder(edit, opener);
    return row;
}

}  // namespace

// Builds the profile row above a tab control of seven tabs. Tab i is captioned by kTabs[i], so the
// build calls must stay in this index order.
void TKorvoISOOutputOptionForm::build_output_page()
{
    QWidget* page = VidContextTabSheet;
    OutputProfileComboBox = combo(page, "OutputProfileComboBox", false);
    OutputProfileComboBox->setMinimumWidth(320);
    OutputPageControl = named(new QTabWidget(page), "OutputPageControl");
    auto new_tab = [this](int index) {
        auto* tab = new QWidget(OutputPageControl);
        OutputPageControl->addTab(tab, wizard_text::kTabs[index]);
        return tab;
    };
    build_general_tab(new_tab(0));
    build_video_tab(new_tab(1));
    build_audio_tab(new_tab(2));
    build_advanced_tab(new_tab(3));
    build_codec1_tab(new_tab(4));
    build_codec2_tab(new_tab(5));
    build_codec3_tab(new_tab(6));
    auto* profile_row = new QHBoxLayout;
    profile_row->addWidget(new QLabel(wizard_text::kOutputProfiles, page));
    profile_row->addWidget(OutputProfileComboBox, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(profile_row);
    layout->addWidget(OutputPageControl);
}

void TKorvoISOOutputOptionForm::build_general_tab(QWidget* tab)
{
    // One pair per row.
    Grid grid(tab, 1);
    auto* file_row = new QWidget(tab);
    auto* file_layout = new QHBoxLayout(file_row);
    file_layout->setContentsMargins(0, 0, 0, 0);
    OutputVideoFileEdit = named(new QLineEdit(file_row), "OutputVideoFileEdit");
    OutputVideoFileEdit->setMinimumWidth(300);
    OutputVideoFileButton = named(new QToolButton(file_row), "OutputVideoFileButton");
    OutputVideoFileButton->setText(wizard_text::kBrowse);
    GotoFolderBtn = named(new QToolButton(file_row), "GotoFolderBtn");
    GotoFolderBtn->setText(wizard_text::kGotoFolder);
    file_layout->addWidget(OutputVideoFileEdit, 1);
    file_layout->addWidget(OutputVideoFileButton);
    file_layout->addWidget(GotoFolderBtn);
    grid.add(caption_label(tab, "OutputVideoFileEdit"), file_row);
    VideoFormatComboBox = combo(tab, "VideoFormatComboBox", false);
    grid.add(caption_label(tab, "VideoFormatComboBox"), VideoFormatComboBox);
    TargetComboBox = combo(tab, "TargetComboBox", false);
    grid.add(caption_label(tab, "TargetComboBox"), TargetComboBox);
    grid.add_number("FSSpinEdit");
    // spin_edit can only be used after add_number, which creates the spin.
    spin_edit("FSSpinEdit")->setToolTip(wizard_text::kHintKb);

    // Start and duration are kept with the job but never shown.
    StartTimeCheckBox = caption_check(tab, "StartTimeCheckBox");
    StartTimeCheckBox->setChecked(true);
    StartTimeEdit = time_edit(tab, "StartTimeEdit");
    DurationCheckBox = named(new QRadioButton(wizard_text::ControlCaptionOf("DurationCheckBox"), tab), "DurationCheckBox");
    FullTimeCheckRadioBox =
        named(new QRadioButton(wizard_text::ControlCaptionOf("FullTimeCheckRadioBox"), tab), "FullTimeCheckRadioBox");
    FullTimeCheckRadioBox->setChecked(true);
    DurationTimeEdit = time_edit(tab, "DurationTimeEdit");
    DurationTimeEdit->setEnabled(false);
    TimeLabel = named(new QLabel(wizard_text::kTime, tab), "TimeLabel");
    // They are hidden but still built, so LoadControls can write start and duration into them.
    for (QWidget* hidden : std::initializer_list<QWidget*>{StartTimeCheckBox, StartTimeEdit, DurationCheckBox,
                                                           FullTimeCheckRadioBox, DurationTimeEdit, TimeLabel})
        hidden->setVisible(false);

    TimeStampTimeEdit = time_edit(tab, "TimeStampTimeEdit");
    grid.add(caption_label(tab, "TimeStampTimeEdit"), TimeStampTimeEdit);
    // Each metadata edit is named by rule.edit, the string LoadControls passes to line_edit.
    for (const TextRule& rule : kMetadataRules)
        grid.add(caption_label(tab, rule.edit), named(new QLineEdit(tab), rule.edit));
    grid.finish();
}

void TKorvoISOOutputOptionForm::build_video_tab(QWidget* tab)
{
    Grid grid(tab, 2);
    VideoCodecComboBox = combo(tab, "VideoCodecComboBox", false);
    grid.add(caption_label(tab, "VideoCodecComboBox"), VideoCodecComboBox);
    DVCheckBox = named(new QCheckBox(wizard_text::kDisableVideo, tab), "DVCheckBox");
    // The no-video box sits alone in its pair, taking the second column of the codec's row.
    grid.add(DVCheckBox, nullptr);
    BitrateComboBox = combo(tab, "BitrateComboBox", true);
    grid.add(caption_label(tab, "BitrateComboBox"), BitrateComboBox);
    grid.add(caption_check(tab, "SQCheckBox"), nullptr);
    grid.add_numbers({"MBSpinEdit", "MaxbrSpinEdit", "ToleranceSpinEdit", "BufSizeSpinEdit"});
    // These three spins share a kbit/s hint, while the buffer size has its own.
    for (const char* name : {"MBSpinEdit", "MaxbrSpinEdit", "ToleranceSpinEdit"})
        spin_edit(name)->setToolTip(wizard_text::kHintKbits);
    spin_edit("BufSizeSpinEdit")->setToolTip(wizard_text::kHintBufferKbit);
    FrameRateComboBox = combo(tab, "FrameRateComboBox", true);
    grid.add(caption_label(tab, "FrameRateComboBox"), FrameRateComboBox);
    FrameSizeComboBox = combo(tab, "FrameSizeComboBox", true);
    FrameSizeComboBox->setMinimumWidth(220);
    grid.add(caption_label(tab, "FrameSizeComboBox"), FrameSizeComboBox);
    PadEdit = named(new QLineEdit(tab), "PadEdit");
    grid.add(caption_label(tab, "PadEdit"), edit_with_opener(tab, PadEdit, wizard_text::kEditRect));
    PadColorComboBox = combo(tab, "PadColorComboBox", false);
    // Colours are stored with red in the low byte, then green, then blue, e.g. 0x0000FF draws red.
    // The colour is also the item data that LoadControls matches.
    for (const PadColourItem& item : kPadColourItems) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor(item.colour & 0xFF, (item.colour >> 8) & 0xFF, (item.colour >> 16) & 0xFF));
        PadColorComboBox->addItem(QIcon(swatch), item.text, item.colour);
    }
    grid.add(caption_label(tab, "PadColorComboBox"), PadColorComboBox);
    CropEdit = named(new QLineEdit(tab), "CropEdit");
    grid.add(caption_label(tab, "CropEdit"), edit_with_opener(tab, CropEdit, wizard_text::kEditRect));
    AspectCheckBox = caption_check(tab, "AspectCheckBox");
    AspectEdit = named(new QLineEdit(tab), "AspectEdit");
    grid.add(AspectCheckBox, AspectEdit);
    // Pass is limited to 1 or 2 and starts at 1.
    PassSpinEdit = number_spin(tab, "PassSpinEdit", false, 1, 2);
    PassSpinEdit->setValue(1);
    grid.add(caption_label(tab, "PassSpinEdit"), PassSpinEdit);
    grid.finish();
}

void TKorvoISOOutputOptionForm::build_audio_tab(QWidget* tab)
{
    Grid grid(tab, 2);
    AudioComboBox = combo(tab, "AudioComboBox", false);
    grid.add(caption_label(tab, "AudioComboBox"), AudioComboBox);
    grid.add(caption_check(tab, "DACheckBox"), nullptr);
    AudioBitrateComboBox = combo(tab, "AudioBitrateComboBox", true);
    grid.add(caption_label(tab, "AudioBitrateComboBox"), AudioBitrateComboBox);
    // The quality spin takes its range and caption from its number rule.
    grid.add_number("QualitySpinEdit");
    SampleRateComboBox = combo(tab, "SampleRateComboBox", true);
    grid.add(caption_label(tab, "SampleRateComboBox"), SampleRateComboBox);
    ChannelComboBox = combo(tab, "ChannelComboBox", true);
    grid.add(caption_label(tab, "ChannelComboBox"), ChannelComboBox);
    grid.add_number("VolumeSpinEdit");
    grid.finish();
}

void TKorvoISOOutputOptionForm::build_advanced_tab(QWidget* tab)
{
    Grid grid(tab, 2);
    PFCheckBox = caption_check(tab, "PFCheckBox");
    PFComboBox = combo(tab, "PFComboBox", false);
    grid.add(PFCheckBox, PFComboBox);
    grid.add(caption_check(tab, "IntraFrameCheckBox"), nullptr);
    grid.add_numbers({"GOPSpinEdit", "SquishSpinEdit", "MaxScaleSpinEdit", "MinScaleSpinEdit", "ScaleSpinEdit",
                      "MaxDiffSpinEdit", "BlurSpinEdit", "CompressionSpinEdit", "MaxLFSpinEdit", "MinLFSpinEdit",
                      "MaxMQSSpinEdit", "MinMQSSpinEdit", "ComplexitySpinEdit", "BQFactorSpinEdit",
                      "IQFactorSpinEdit", "BQOffsetSpinEdit", "IQOffsetSpinEdit", "IBiasSpinEdit", "PBiasSpinEdit"});
    // No fixed quantiser is the scale's lowest value.
    spin_edit("ScaleSpinEdit")->setSpecialValueText(wizard_text::kScaleOff);
    RCEQEdit = named(new QLineEdit(tab), "RCEQEdit");
    grid.add(caption_label(tab, "RCEQEdit"), RCEQEdit);
    // The override check sits beside its edit in one pair.
    grid.add(caption_check(tab, "RCOverrideCheckBox"), named(new QLineEdit(tab), "RCOverrideEdit"));
    grid.finish();
}

void TKorvoISOOutputOptionForm::build_codec1_tab(QWidget* tab)
{
    Grid grid(tab, 2);
    MEComboBox = combo(tab, "MEComboBox", false);
    grid.add(caption_label(tab, "MEComboBox"), MEComboBox);
    grid.add(caption_check(tab, "DeinterlaceCheckBox"), nullptr);
    grid.add_numbers({"METhresholdSpinEdit", "MBThresholdSpinEdit", "BFramesSpinEdit", "PreMESpinEdit",
                      "SCThresholdSpinEdit", "MERangeSpinEdit", "DCSpinEdit", "MEPCSpinEdit",
                      "SkipThresholdSpinEdit", "SkipFactorSpinEdit", "SkipExpSpinEdit"});
    grid.add(caption_check(tab, "CalcPSNRCheckBox"), nullptr);
    grid.add(caption_check(tab, "GPTSCheckBox"), nullptr);
    // The matrix checks and edits each span a full row, so the long matrix text has room.
    grid.add_wide(caption_check(tab, "IntrMaxtrixCheckBox"));
    grid.add_wide(named(new QLineEdit(tab), "IntrMaxtrixEdit"));
    grid.add_wide(caption_check(tab, "InterMatrixCheckBox"));
    grid.add_wide(named(new QLineEdit(tab), "InterMatrixEdit"));
    grid.finish();
}

void TKorvoISOOutputOptionForm::build_codec2_tab(QWidget* tab)
{
    Grid grid(tab, 2);
    // One check per NamedSwitchRule, in table order, named as load_named_options expects.
    for (const NamedSwitchRule& rule : kNamedSwitchRules)
        grid.add(caption_check(tab, rule.check), nullptr);
    grid.finish();
}

void TKorvoISOOutputOptionForm::build_codec3_tab(QWidget* tab)
{
    Grid grid(tab, 2);
    // One check and spin per NamedValueRule. The rule's real flag chooses 0 or 4 decimals.
    for (const NamedValueRule& rule : kNamedValueRules)
        grid.add(caption_check(tab, rule.check),
                 number_spin(tab, rule.spin, rule.real, -kNamedValueRange, kNamedValueRange));
    grid.finish();
}

// The wizard's frame: construction, the reading page, the two settings pages
// that are never shown, navigation, the profile change and Finish.
#include "ui/korvo_iso_output_option_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/callout_host.h"
#include "platform/qt_prompts.h"
#include "ui/source_paths.h"
#include "ui/vexa_rect_form.h"
#include "ui/wizard_item_data.h"
#include "ui/wizard_texts.h"

namespace {

template <class Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

QComboBox* list_combo(QWidget* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* combo = named(new QComboBox(parent), name);
    for (const char* item : items)
        combo->addItem(item);
    return combo;
}

QDoubleSpinBox* whole_spin(QWidget* parent, const char* name, double low, double high, double value)
{
    auto* spin = named(new QDoubleSpinBox(parent), name);
    spin->setDecimals(0);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

void fill_page_family(TKorvoISOOutputOptionForm& wizard, ProfileFamily family) { wizard.FillPages(family); }

// The rectangle dialog, shown modally.
std::optional<RectSides> run_rect_dialog(QWidget* owner, const RectSides& start)
{
    TVexaRectForm dialog(owner, start[0], start[1], start[2], start[3]);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return RectSides{dialog.left, dialog.top, dialog.right, dialog.bottom};
}

}  // namespace

TKorvoISOOutputOptionForm::TKorvoISOOutputOptionForm(QWidget* owner, _VOB_INFO* item, WindowServices& services)
    : QDialog(owner), edit_rect(run_rect_dialog), services_(services), FVobInfo(item), FJob(item->job)
{
    InstallFamilyPageFiller(fill_page_family);
    setObjectName("KorvoISOOutputOptionForm");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(wizard_text::kCaptions[0]);
    build_frame();
    connect_handlers();
    FormCreate();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (!owner) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

TKorvoISOOutputOptionForm::~TKorvoISOOutputOptionForm()
{
    // Closing the dialog moves the focus, which finishes edits; the handlers
    // of this (already destroyed) class must not run then.
    FEditedJob = nullptr;
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TKorvoISOOutputOptionForm::build_frame()
{
    OptionPageControl = named(new QStackedWidget(this), "OptionPageControl");
    ReadParamTabSheet = named(new QWidget, "ReadParamTabSheet");
    VidContextTabSheet = named(new QWidget, "VidContextTabSheet");
    WriteParamTabSheet = named(new QWidget, "WriteParamTabSheet");
    OutputTabSheet = named(new QWidget, "OutputTabSheet");
    for (QWidget* page : {ReadParamTabSheet, VidContextTabSheet, WriteParamTabSheet, OutputTabSheet})
        OptionPageControl->addWidget(page);
    build_reading_page();
    build_output_page();
    build_settings_pages();

    FinishBtn = named(new QPushButton(wizard_text::kFinish, this), "FinishBtn");
    CancelBtn = named(new QPushButton(wizard_text::kCancel, this), "CancelBtn");
    NextBtn = named(new QPushButton(wizard_text::kNext, this), "NextBtn");
    BackBtn = named(new QPushButton(wizard_text::kBack, this), "BackBtn");
    // The field mode is carried by four radio boxes that are never shown.
    auto* field_modes = new QButtonGroup(this);
    QRadioButton** boxes[] = {&NoneRadioBox, &OddRadioBox, &EvenRadioBox, &InterpolateRadioBox};
    const char* names[] = {"NoneRadioBox", "OddRadioBox", "EvenRadioBox", "InterpolateRadioBox"};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = named(new QRadioButton(wizard_text::kFieldModes[i], this), names[i]);
        (*boxes[i])->setVisible(false);
        field_modes->addButton(*boxes[i], i);
    }
    InterpolateRadioBox->setChecked(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BackBtn);
    buttons->addWidget(NextBtn);
    buttons->addSpacing(12);
    buttons->addWidget(FinishBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(OptionPageControl);
    layout->addLayout(buttons);
}

void TKorvoISOOutputOptionForm::build_reading_page()
{
    QWidget* page = ReadParamTabSheet;
    SegmentComboBox = named(new QComboBox(page), "SegmentComboBox");
    SegmentComboBox->setMinimumWidth(260);
    AngleComboBox = list_combo(page, "AngleComboBox", {wizard_text::kAngleAll});
    for (int angle = 1; angle <= 15; ++angle)
        AngleComboBox->addItem(QString::number(angle));
    FrameRateComboBox1 = named(new QComboBox(page), "FrameRateComboBox1");
    for (const char* text : wizard_text::kReadFrameRates)
        FrameRateComboBox1->addItem(text);
    TrackComboBox = named(new QComboBox(page), "TrackComboBox");
    SubTitleComboBox = named(new QComboBox(page), "SubTitleComboBox");
    VolumeSpinEdit2 = named(new QDoubleSpinBox(page), "VolumeSpinEdit2");
    VolumeSpinEdit2->setDecimals(4);
    VolumeSpinEdit2->setRange(-2e9, 2e9);
    DolbyCheckBox = named(new QCheckBox(wizard_text::kDolbySurround, page), "DolbyCheckBox");
    DolbyCheckBox->setChecked(true);
    AVSYNCHCheckBox = named(new QCheckBox(wizard_text::kAvSync, page), "AVSYNCHCheckBox");
    Detect23fpsCheckBox = named(new QCheckBox(wizard_text::kDetect24, page), "Detect23fpsCheckBox");
    Force23fpsCheckBox = named(new QCheckBox(wizard_text::kForce24, page), "Force23fpsCheckBox");

    auto* video = new QGroupBox(wizard_text::kVideoParameters, page);
    auto* video_grid = new QGridLayout(video);
    video_grid->addWidget(new QLabel(wizard_text::kSegments, video), 0, 0);
    video_grid->addWidget(SegmentComboBox, 0, 1);
    video_grid->addWidget(new QLabel(wizard_text::kCameraAngle, video), 1, 0);
    video_grid->addWidget(AngleComboBox, 1, 1);
    video_grid->addWidget(new QLabel(wizard_text::kOutputFrameRate, video), 2, 0);
    video_grid->addWidget(FrameRateComboBox1, 2, 1);
    auto* audio = new QGroupBox(wizard_text::kAudioParameters, page);
    auto* audio_grid = new QGridLayout(audio);
    audio_grid->addWidget(new QLabel(wizard_text::kTrackLanguage, audio), 0, 0);
    audio_grid->addWidget(TrackComboBox, 0, 1);
    audio_grid->addWidget(new QLabel(wizard_text::kChooseSubtitle, audio), 1, 0);
    audio_grid->addWidget(SubTitleComboBox, 1, 1);
    audio_grid->addWidget(new QLabel(wizard_text::kVolume, audio), 2, 0);
    audio_grid->addWidget(VolumeSpinEdit2, 2, 1);
    audio_grid->addWidget(DolbyCheckBox, 3, 0, 1, 2);
    auto* misc = new QGroupBox(wizard_text::kMisc, page);
    auto* misc_box = new QVBoxLayout(misc);
    for (QWidget* box : {static_cast<QWidget*>(AVSYNCHCheckBox), static_cast<QWidget*>(Detect23fpsCheckBox),
                         static_cast<QWidget*>(Force23fpsCheckBox)})
        misc_box->addWidget(box);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(video);
    layout->addWidget(audio);
    layout->addWidget(misc);
    layout->addStretch();
}

void TKorvoISOOutputOptionForm::build_settings_pages()
{
    QWidget* page = WriteParamTabSheet;
    auto* targets = new QButtonGroup(this);
    VCDRadioBox = named(new QRadioButton(wizard_text::kTargets[0], page), "VCDRadioBox");
    SVCDRadioBox = named(new QRadioButton(wizard_text::kTargets[1], page), "SVCDRadioBox");
    AVIRadioBox = named(new QRadioButton(wizard_text::kTargets[2], page), "AVIRadioBox");
    targets->addButton(VCDRadioBox);
    targets->addButton(SVCDRadioBox);
    targets->addButton(AVIRadioBox);
    VCDRadioBox->setChecked(true);

    MPEGPanel = named(new QWidget(page), "MPEGPanel");
    VBRSpinEdit = whole_spin(MPEGPanel, "VBRSpinEdit", -2e9, 2e9, 1150);
    ABRComboBox = named(new QComboBox(MPEGPanel), "ABRComboBox");
    // The MPEG-1 Layer II bit rates.
    for (const char* rate : {"32", "48", "56", "64", "80", "96", "112", "128", "160", "192", "224", "256", "320", "384"})
        ABRComboBox->addItem(rate);
    QualityComboBox = named(new QComboBox(MPEGPanel), "QualityComboBox");
    for (const char* text : wizard_text::kQualities)
        QualityComboBox->addItem(text);
    RestoreBtn = named(new QPushButton(wizard_text::kRestore, MPEGPanel), "RestoreBtn");
    auto* mpeg = new QHBoxLayout(MPEGPanel);
    for (QWidget* w : std::initializer_list<QWidget*>{VBRSpinEdit, ABRComboBox, QualityComboBox, RestoreBtn})
        mpeg->addWidget(w);

    AVIPanel = named(new QWidget(page), "AVIPanel");
    AVIComboBox = named(new QComboBox(AVIPanel), "AVIComboBox");
    AVIAudioComboBox = named(new QComboBox(AVIPanel), "AVIAudioComboBox");
    for (const char* text : wizard_text::kAviAudioChoices)
        AVIAudioComboBox->addItem(text);
    AVIAudioBtn = named(new QPushButton(wizard_text::kAudioLame, AVIPanel), "AVIAudioBtn");
    AVIBtn = named(new QPushButton(wizard_text::kPass1Settings, AVIPanel), "AVIBtn");
    AVI2ndBtn = named(new QPushButton(wizard_text::kPass2Settings, AVIPanel), "AVI2ndBtn");
    AVI2ndBtn->setEnabled(false);
    auto* avi = new QHBoxLayout(AVIPanel);
    for (QWidget* w : std::initializer_list<QWidget*>{AVIComboBox, AVIAudioComboBox, AVIAudioBtn, AVIBtn, AVI2ndBtn})
        avi->addWidget(w);

    VideoCheckBox = named(new QCheckBox(wizard_text::kEnableVideo, page), "VideoCheckBox");
    VideoCheckBox->setChecked(true);
    Check2ndCheckBox = named(new QCheckBox(wizard_text::kEnable2nd, page), "Check2ndCheckBox");
    VideoWidthSpinEdit = whole_spin(page, "VideoWidthSpinEdit", -2e9, 2e9, 352);
    VideoHeightSpinEdit = whole_spin(page, "VideoHeightSpinEdit", -2e9, 2e9, 288);
    RatioComboBox = named(new QComboBox(page), "RatioComboBox");
    for (const char* text : wizard_text::kRatios)
        RatioComboBox->addItem(text);
    auto* layout = new QVBoxLayout(page);
    for (QWidget* w : std::initializer_list<QWidget*>{VCDRadioBox, SVCDRadioBox, AVIRadioBox, MPEGPanel, AVIPanel,
                                                      VideoCheckBox, Check2ndCheckBox, VideoWidthSpinEdit,
                                                      VideoHeightSpinEdit, RatioComboBox})
        layout->addWidget(w);

    QWidget* volume_page = OutputTabSheet;
    OutputFileEdit = named(new QLineEdit(volume_page), "OutputFileEdit");
    VolumeComboBox = named(new QComboBox(volume_page), "VolumeComboBox");
    for (const char* text : wizard_text::kVolumes)
        VolumeComboBox->addItem(text);
    VolumeSizeSpinEdit = whole_spin(volume_page, "VolumeSizeSpinEdit", -2e9, 2e9, 730);
    auto* volume_layout = new QVBoxLayout(volume_page);
    volume_layout->addWidget(OutputFileEdit);
    volume_layout->addWidget(VolumeComboBox);
    volume_layout->addWidget(VolumeSizeSpinEdit);
}

void TKorvoISOOutputOptionForm::FormCreate()
{
    FillProfileCombo();
    FillFormatLists();
    BackBtn->setEnabled(false);
    OptionPageControl->setCurrentWidget(ReadParamTabSheet);

    _READ_OPTIONS& reading = FVobInfo->reading;
    const _TITLE_LIST& titles = FVobInfo->titles;
    SegmentComboBox->blockSignals(true);
    for (int i = 0; i < titles.count; ++i) {
        const char* description = titles.titles[i].description;
        SegmentComboBox->addItem(description ? description : "", i);
    }
    SegmentComboBox->blockSignals(false);
    if (reading.title_index < 0 || reading.title_index >= titles.count)
        reading.title_index = 0;
    FillTrackLists(reading.title_index);
    SegmentComboBox->setCurrentIndex(titles.count > 0 ? reading.title_index : -1);
    AngleComboBox->setCurrentIndex(reading.angle >= 0 && reading.angle < AngleComboBox->count() ? reading.angle : -1);
    Detect23fpsCheckBox->setChecked(reading.detect_film != 0);
    Force23fpsCheckBox->setChecked(reading.force_film != 0);
    QRadioButton* field_modes[] = {NoneRadioBox, OddRadioBox, EvenRadioBox, InterpolateRadioBox};
    if (reading.field_mode >= 0 && reading.field_mode <= 3) {
        field_modes[reading.field_mode]->setChecked(true);
    } else {
        // A mode outside the four checks no box, and Finish then keeps it.
        field_modes[0]->group()->setExclusive(false);
        for (QRadioButton* box : field_modes)
            box->setChecked(false);
        field_modes[0]->group()->setExclusive(true);
    }
    VolumeSpinEdit2->setValue(reading.downmix_gain);
    FrameRateComboBox1->setCurrentIndex(
        reading.frame_rate_choice >= 0 && reading.frame_rate_choice < FrameRateComboBox1->count()
            ? reading.frame_rate_choice : -1);
    DolbyCheckBox->setChecked(reading.dolby_flag != 0);
    AVSYNCHCheckBox->setChecked(reading.av_sync != 0);

    AVIPanel->setVisible(false);
    AVIPanel->move(MPEGPanel->pos());
    const _CONVERT_SETTINGS& settings = FVobInfo->settings;
    QRadioButton* targets[] = {VCDRadioBox, SVCDRadioBox, AVIRadioBox};
    if (settings.target >= 0 && settings.target <= 2) {
        targets[settings.target]->setChecked(true);
    } else {
        VCDRadioBox->group()->setExclusive(false);
        for (QRadioButton* box : targets)
            box->setChecked(false);
        VCDRadioBox->group()->setExclusive(true);
    }
    VCDRadioBoxClick();
    VBRSpinEdit->setValue(settings.video_kbps);
    ABRComboBox->setCurrentIndex(settings.audio_bit_rate_code - 1 < ABRComboBox->count()
                                     ? std::max(-1, settings.audio_bit_rate_code - 1) : -1);
    VideoWidthSpinEdit->setValue(settings.frame_width);
    VideoHeightSpinEdit->setValue(settings.frame_height);
    QualityComboBox->setCurrentIndex(settings.quality < QualityComboBox->count() ? std::max(-1, settings.quality) : -1);
    RatioComboBox->setCurrentIndex(settings.aspect_mode < RatioComboBox->count() ? std::max(-1, settings.aspect_mode) : -1);
    FillAviCodecList();
    VideoCheckBox->setChecked(settings.video_flag != 0);
    Check2ndCheckBox->setChecked(settings.second_pass != 0);
    Check2ndCheckBoxClick();
    AVIAudioComboBox->setCurrentIndex(
        settings.avi_audio_choice < AVIAudioComboBox->count() ? std::max(-1, settings.avi_audio_choice) : -1);
    AVIAudioComboBoxChange();
    OutputFileEdit->setText(QString::fromStdString(settings.output_name));
    VolumeComboBox->setCurrentIndex(settings.split_mode < VolumeComboBox->count() ? std::max(-1, settings.split_mode) : -1);
    VolumeSizeSpinEdit->setEnabled(false);
    VolumeSizeSpinEdit->setValue(settings.volume_size);
    OptionPageControlChange();
    VolumeComboBoxChange();

    FEditedJob = &FJob;
    LoadControls(&FJob);
    OutputPageControl->setCurrentIndex(0);
}

void TKorvoISOOutputOptionForm::FillTrackLists(int title)
{
    TrackComboBox->clear();
    SubTitleComboBox->clear();
    SubTitleComboBox->addItem(wizard_text::kSubtitleNone, 0);
    const _TITLE_LIST& titles = FVobInfo->titles;
    if (title < 0 || title >= titles.count)
        return;
    const _TITLE_INFO& info = titles.titles[title];
    const int audio_count = std::clamp(info.audio_count, 0, static_cast<int>(kTitleMaxStreams));
    for (int i = 0; i < audio_count; ++i)
        TrackComboBox->addItem(info.audio_text[i] ? info.audio_text[i] : "", i);
    // A track index the title does not have becomes its first track: an index
    // left outside the list would convert the title without sound.
    const int track = FVobInfo->reading.audio_track_index;
    TrackComboBox->setCurrentIndex(track >= 0 && track < audio_count ? track : (audio_count > 0 ? 0 : -1));
    const int subpic_count = std::clamp(info.subpic_count, 0, static_cast<int>(kTitleMaxStreams));
    for (int i = 0; i < subpic_count; ++i)
        SubTitleComboBox->addItem(info.subpic_text[i] ? info.subpic_text[i] : "", i + 1);
    const int subtitle = FVobInfo->reading.subtitle_index;
    SubTitleComboBox->setCurrentIndex(subtitle >= 0 && subtitle <= subpic_count ? subtitle : 0);
}

void TKorvoISOOutputOptionForm::SegmentComboBoxChange()
{
    const int index = SegmentComboBox->currentIndex();
    if (index >= 0 && index < FVobInfo->titles.count)
        FillTrackLists(index);
}

void TKorvoISOOutputOptionForm::NextBtnClick()
{
    if (OptionPageControl->currentIndex() != 0)
        return;
    OptionPageControl->setCurrentWidget(VidContextTabSheet);
    NextBtn->setEnabled(false);
    BackBtn->setEnabled(true);
    OptionPageControlChange();
}

void TKorvoISOOutputOptionForm::BackBtnClick()
{
    if (OptionPageControl->currentIndex() == 0)
        return;
    OptionPageControl->setCurrentWidget(ReadParamTabSheet);
    BackBtn->setEnabled(false);
    NextBtn->setEnabled(true);
    OptionPageControlChange();
}

void TKorvoISOOutputOptionForm::OptionPageControlChange()
{
    const int page = OptionPageControl->currentIndex();
    if (page >= 0 && page < 4)
        setWindowTitle(wizard_text::kCaptions[page]);
}

void TKorvoISOOutputOptionForm::VCDRadioBoxClick()
{
    const char* extension = nullptr;
    if (VCDRadioBox->isChecked() || SVCDRadioBox->isChecked()) {
        const bool vcd = VCDRadioBox->isChecked();
        AVIPanel->setVisible(false);
        MPEGPanel->setVisible(true);
        VBRSpinEdit->setValue(vcd ? 1150 : 2376);
        ABRComboBox->setCurrentIndex(10);
        VideoWidthSpinEdit->setValue(vcd ? 352 : 480);
        VideoHeightSpinEdit->setValue(vcd ? 288 : 576);
        extension = ".mpg";
    } else if (AVIRadioBox->isChecked()) {
        MPEGPanel->setVisible(false);
        AVIPanel->setVisible(true);
        VideoWidthSpinEdit->setValue(352);
        VideoHeightSpinEdit->setValue(288);
        extension = ".avi";
    }
    // The settings' name is only kept, never written to, so it stays beside
    // the source even for a disc.
    if (extension)
        OutputFileEdit->setText(QString::fromStdString(
            MakeDefaultOutputName(OutputFileEdit->text().toStdString(), extension, false, std::string())));
}

void TKorvoISOOutputOptionForm::RestoreBtnClick()
{
    VCDRadioBoxClick();
    RatioComboBox->setCurrentIndex(0);
}

void TKorvoISOOutputOptionForm::FillAviCodecList()
{
    // No source of AVI codecs exists: the list stays empty and Finish stores "None".
    AVIComboBox->clear();
    AVIComboBox->setCurrentIndex(-1);
}

void TKorvoISOOutputOptionForm::Check2ndCheckBoxClick() { AVI2ndBtn->setEnabled(Check2ndCheckBox->isChecked()); }

void TKorvoISOOutputOptionForm::AVIAudioComboBoxChange()
{
    switch (AVIAudioComboBox->currentIndex()) {
    case 0:
    case 1:
        AVIAudioBtn->setEnabled(false);
        AVIAudioBtn->setText(wizard_text::kAudio);
        break;
    case 2:
        AVIAudioBtn->setEnabled(true);
        AVIAudioBtn->setText(wizard_text::kAudioLame);
        break;
    case 3:
        AVIAudioBtn->setEnabled(true);
        AVIAudioBtn->setText(wizard_text::kAudioAcm);
        break;
    default:
        break;
    }
}

void TKorvoISOOutputOptionForm::VolumeComboBoxChange()
{
    VolumeSizeSpinEdit->setEnabled(VolumeComboBox->currentIndex() == 5);
}

void TKorvoISOOutputOptionForm::ShowProfilePages(const _OUTPUT_PROFILE* row)
{
    TargetComboBox->setVisible(true);
    TargetComboBox->setEnabled(true);
    DVCheckBox->setEnabled(true);
    if (row && row->fill_pages)
        row->fill_pages(this, row);
}

const _OUTPUT_PROFILE* TKorvoISOOutputOptionForm::GetSelectedProfile() const
{
    const int index = OutputProfileComboBox->currentIndex();
    if (index >= 0) {
        const auto* row = ItemPointer<_OUTPUT_PROFILE>(OutputProfileComboBox->itemData(index));
        if (row)
            return row;
    }
    return &OutputProfileTable[0];
}

void TKorvoISOOutputOptionForm::OutputProfileComboBoxChange()
{
    const _OUTPUT_PROFILE* row = GetSelectedProfile();
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job)
        return;
    ShowProfilePages(row);
    ApplyOutputProfile(row, job);
    LoadControls(job);
}

void TKorvoISOOutputOptionForm::FillProfileCombo()
{
    OutputProfileComboBox->blockSignals(true);
    OutputProfileComboBox->clear();
    for (const _OUTPUT_PROFILE* row = OutputProfileTable; row->name; ++row)
        OutputProfileComboBox->addItem(QString::fromStdString(OutputProfileListText(row)),
                                       PointerItemData(row));
    OutputProfileComboBox->setCurrentIndex(OutputProfileComboBox->count() > 0 ? 0 : -1);
    OutputProfileComboBox->blockSignals(false);
}

bool TKorvoISOOutputOptionForm::commit_focused()
{
    for (QWidget* at = focusWidget(); at && at != this; at = at->parentWidget()) {
        if (commits_.count(at))
            return run_commit(at, false);
    }
    return true;
}

void TKorvoISOOutputOptionForm::FinishBtnClick()
{
    // A value typed into the focused control counts; a refused one stops Finish.
    if (!commit_focused())
        return;
    _JOB_OPTIONS* job = GetEditedJob();
    if (job && job->output_path.empty()) {
        services_.prompts.message_box(this, wizard_text::kOutputNameEmpty, wizard_text::kCaptionError,
                                      MB_OK | MB_ICONERROR);
        OutputVideoFileEdit->setFocus();
        return;
    }
    auto keep_unless_none = [](int* field, int index) {
        if (index >= 0)
            *field = index;
    };
    _READ_OPTIONS& reading = FVobInfo->reading;
    keep_unless_none(&reading.title_index, SegmentComboBox->currentIndex());
    keep_unless_none(&reading.angle, AngleComboBox->currentIndex());
    keep_unless_none(&reading.frame_rate_choice, FrameRateComboBox1->currentIndex());
    keep_unless_none(&reading.audio_track_index, TrackComboBox->currentIndex());
    if (TrackComboBox->count() == 0)
        reading.audio_track_index = 0;  // a title without audio: no stale track
    reading.detect_film = Detect23fpsCheckBox->isChecked() ? 1 : 0;
    reading.force_film = Force23fpsCheckBox->isChecked() ? 1 : 0;
    reading.dolby_flag = DolbyCheckBox->isChecked() ? 1 : 0;
    reading.downmix_gain = VolumeSpinEdit2->value();
    reading.av_sync = AVSYNCHCheckBox->isChecked() ? 1 : 0;
    QRadioButton* field_modes[] = {NoneRadioBox, OddRadioBox, EvenRadioBox, InterpolateRadioBox};
    for (int mode = 0; mode < 4; ++mode) {
        if (field_modes[mode]->isChecked()) {
            reading.field_mode = mode;
            break;
        }
    }
    keep_unless_none(&reading.subtitle_index, SubTitleComboBox->currentIndex());

    _CONVERT_SETTINGS& settings = FVobInfo->settings;
    QRadioButton* targets[] = {VCDRadioBox, SVCDRadioBox, AVIRadioBox};
    for (int target = 0; target < 3; ++target) {
        if (targets[target]->isChecked()) {
            settings.target = target;
            break;
        }
    }
    settings.video_kbps = static_cast<int>(VBRSpinEdit->value());
    if (ABRComboBox->currentIndex() >= 0)
        settings.audio_bit_rate_code = ABRComboBox->currentIndex() + 1;
    keep_unless_none(&settings.quality, QualityComboBox->currentIndex());
    settings.frame_width = static_cast<int>(VideoWidthSpinEdit->value());
    settings.frame_height = static_cast<int>(VideoHeightSpinEdit->value());
    keep_unless_none(&settings.aspect_mode, RatioComboBox->currentIndex());
    // The settings keep at most 255 characters of the name.
    settings.output_name = OutputFileEdit->text().left(255).toStdString();
    if (AVIComboBox->currentIndex() < 0) {
        settings.avi_codec_name = wizard_text::kAviCodecNone;
        settings.avi_codec_codes[0] = 0;
        settings.avi_codec_codes[1] = 0;
    }
    settings.avi_audio_choice = AVIAudioComboBox->currentIndex();
    settings.video_flag = VideoCheckBox->isChecked() ? 1 : 0;
    if (settings.avi_audio_choice == 0 && settings.video_flag == 0)
        settings.video_flag = 1;  // neither audio nor video would be written
    settings.second_pass = Check2ndCheckBox->isChecked() ? 1 : 0;
    keep_unless_none(&settings.split_mode, VolumeComboBox->currentIndex());
    settings.volume_size = static_cast<int>(VolumeSizeSpinEdit->value());
    if (settings.target == 0) {
        settings.mpeg_buffer_int = 20;
        settings.mpeg_buffer_real = 1.4;
    } else if (settings.target == 1) {
        settings.mpeg_buffer_int = 112;
        settings.mpeg_buffer_real = 5.6;
    }
    // The whole edited job, its paths included.
    FVobInfo->job = FJob;
    FVobInfo->job.source_path = FJob.source_path;
    FVobInfo->job.output_path = FJob.output_path;
    settings.frame_width = FVobInfo->job.frame_width;
    settings.frame_height = FVobInfo->job.frame_height;
    accept();
}

int RunOptionWizard(QWidget* owner, _VOB_INFO* item, WindowServices& services, const char* focus)
{
    TKorvoISOOutputOptionForm wizard(owner, item, services);
    if (focus)
        wizard.FFocusCombo = wizard.findChild<QComboBox*>(focus);
    return wizard.exec();
}

int OptionWizardRunner::run(QWidget* owner, _VOB_INFO* record, const char* focus_combo)
{
    return RunOptionWizard(owner, record, services_, focus_combo) == QDialog::Accepted ? 1 : 0;
}

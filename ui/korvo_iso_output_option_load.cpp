// Filling the output page's lists by profile family, and showing a job in
// its controls. Both run with no edited job, so the handlers that setting a
// control fires write nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/parseutils.h>
}

#include "convert/option_codecs.h"
#include "convert/option_setters.h"
#include "ui/korvo_iso_output_option_form.h"
#include "ui/wizard_family_lists.h"
#include "ui/wizard_item_data.h"
#include "ui/wizard_option_rules.h"

namespace {

// A QComboBox selects its first item when that item is added to an empty list. Resetting to -1
// after filling undoes that, so each list starts with no selection until the job's own value is
// chosen.
void refill(QComboBox* combo, const std::function<void(QComboBox*)>& add_items)
{
    combo->clear();
    add_items(combo);
    // A list is filled, never chosen from: the job's values are selected later.
    combo->setCurrentIndex(-1);
}

// Each item shows the codec's name and carries the codec pointer as data. Later lookups compare
// pointers rather than display text.
void add_codecs(QComboBox* combo, const std::vector<const AVCodec*>& codecs)
{
    for (const AVCodec* codec : codecs)
        combo->addItem(codec->name, PointerItemData(codec));
}

void add_formats(QComboBox* combo, const std::vector<const AVOutputFormat*>& formats)
{
    for (const AVOutputFormat* format : formats)
        combo->addItem(QString::fromStdString(FormatListText(format)), PointerItemData(format));
}

// Linear scan that returns the first matching index, or -1. Callers pass the -1 straight to
// setCurrentIndex, which leaves the combo with nothing selected.
int find_data(const QComboBox* combo, const std::function<bool(const QVariant&)>& matches)
{
    for (int i = 0; i < combo->count(); ++i)
        if (matches(combo->itemData(i)))
            return i;
    return -1;
}

// The item of the job's encoder: the one its codec name picks, else the
// first of its codec id.
int codec_item(const QComboBox* combo, const std::string& name, int codec_id)
{
    // A codec id of 0 selects nothing, even when a codec name is stored.
    if (codec_id == 0)
        return -1;
    const AVCodec* chosen = FindJobEncoder(name, codec_id);
    // The exact encoder wins. The id match below covers the case where that encoder is not in this
    // family's list, so another encoder of the same codec is shown instead.
    const int exact = find_data(combo, [&](const QVariant& data) { return ItemPointer<AVCodec>(data) == chosen; });
    if (exact >= 0)
        return exact;
    return find_data(combo, [&](const QVariant& data) {
        const AVCodec* codec = ItemPointer<AVCodec>(data);
        return codec && codec->id == codec_id;
    });
}

QString number_text(int value) { return QString::number(value); }

// Two fixed decimals, e.g. 29.97003 is shown as "29.97".
QString two_decimals(double value) { return QString::asprintf("%.2f", value); }

}  // namespace

// Each family has its own entry point, and all of them share FillPages.
void TKorvoISOOutputOptionForm::FillPagesMpeg1() { FillPages(ProfileFamily::Mpeg1); }
void TKorvoISOOutputOptionForm::FillPagesMpeg2() { FillPages(ProfileFamily::Mpeg2); }
void TKorvoISOOutputOptionForm::FillPagesAvi() { FillPages(ProfileFamily::Avi); }
void TKorvoISOOutputOptionForm::FillPagesRm() { FillPages(ProfileFamily::Rm); }
void TKorvoISOOutputOptionForm::FillPagesMp4() { FillPages(ProfileFamily::Mp4); }
void TKorvoISOOutputOptionForm::FillPagesAudio() { FillPages(ProfileFamily::Audio); }
void TKorvoISOOutputOptionForm::FillPagesWav() { FillPages(ProfileFamily::Wav); }

// Fills every list of the output page for one profile family. FEditedJob is held aside while the
// lists are refilled and put back afterwards, so clearing and adding items reaches no job. The
// only step that may reach a job is the no-video check at the end.
void TKorvoISOOutputOptionForm::FillPages(ProfileFamily family)
{
    const FamilyLists& lists = GetFamilyLists(family);
    // Emptying and filling the lists is no choice of the user's.
    _JOB_OPTIONS* edited = FEditedJob;
    FEditedJob = nullptr;
    refill(VideoFormatComboBox, [&](QComboBox* combo) { add_formats(combo, lists.formats); });
    const std::vector<const char*> targets = FamilyTargets(family);
    refill(TargetComboBox, [&](QComboBox* combo) {
        for (const char* target : targets)
            combo->addItem(target);
    });
    // Families with no targets leave the target list empty and disabled.
    TargetComboBox->setEnabled(!targets.empty());
    refill(VideoCodecComboBox, [&](QComboBox* combo) { add_codecs(combo, lists.video_codecs); });
    refill(BitrateComboBox, [](QComboBox* combo) {
        for (const char* rate : kVideoBitrates)
            combo->addItem(rate);
    });
    refill(FrameRateComboBox, [](QComboBox* combo) {
        for (const FrameRateItem& item : kFrameRateItems)
            combo->addItem(item.text, QVariant::fromValue(item.rate));
    });
    refill(FrameSizeComboBox, [](QComboBox* combo) {
        for (const FrameSizeItem& item : kFrameSizeItems)
            combo->addItem(item.text, QString(item.size));
    });
    refill(AudioComboBox, [&](QComboBox* combo) { add_codecs(combo, lists.audio_codecs); });
    // Only the first AudioBitrateCount(family) entries of kAudioBitrates are offered, so families
    // differ only in how far down that table they reach.
    refill(AudioBitrateComboBox, [&](QComboBox* combo) {
        for (int i = 0; i < AudioBitrateCount(family); ++i)
            combo->addItem(kAudioBitrates[i]);
    });
    refill(SampleRateComboBox, [](QComboBox* combo) {
        for (const char* rate : kSampleRates)
            combo->addItem(rate);
    });
    refill(ChannelComboBox, [](QComboBox* combo) {
        for (const ChannelItem& item : kChannelItems)
            combo->addItem(item.text, item.channels);
    });
    refill(PFComboBox, [](QComboBox* combo) {
        for (const PixelFormatItem& item : kPixelFormatItems)
            combo->addItem(item.text, static_cast<int>(item.format));
    });
    refill(MEComboBox, [](QComboBox* combo) {
        for (const char* name : kMotionEstimationNames)
            combo->addItem(name);
    });
    // The job is restored before the no-video check, so that check writes through to the job. Qt
    // emits toggled only on a change, so an already checked box writes nothing.
    FEditedJob = edited;
    if (FamilyHasNoVideo(family)) {
        // Checking it writes the no-video flag when a profile change runs this.
        DVCheckBox->setChecked(true);
        DVCheckBox->setEnabled(false);
    }
}

// Offers every output format and every target, and leaves both codec lists empty. Unlike
// FillPages, it keeps FEditedJob in place while it runs.
void TKorvoISOOutputOptionForm::FillFormatLists()
{
    refill(VideoFormatComboBox, [](QComboBox* combo) { add_formats(combo, AllOutputFormats()); });
    refill(TargetComboBox, [](QComboBox* combo) {
        for (const char* target : kAllTargets)
            combo->addItem(target);
    });
    VideoCodecComboBox->clear();
    AudioComboBox->clear();
}

// Deselects first, so the typed text stands alone and is not tied to a list item. This lets a
// value missing from the list, such as a bitrate of 1150, still be shown.
void TKorvoISOOutputOptionForm::set_combo_text(QComboBox* combo, const QString& text)
{
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

// A null job changes nothing. Handlers are silenced throughout by a null FEditedJob. At the end
// FEditedJob points to FJob, not to the job passed in.
void TKorvoISOOutputOptionForm::LoadControls(const _JOB_OPTIONS* job)
{
    if (!job)
        return;
    FEditedJob = nullptr;

    // The first profile row whose name equals the job's profile name is selected and its pages
    // shown. If none matches, the profile combo stays empty and ShowProfilePages is not called.
    OutputProfileComboBox->setCurrentIndex(-1);
    for (int i = 0; i < OutputProfileComboBox->count(); ++i) {
        const auto* row = ItemPointer<_OUTPUT_PROFILE>(OutputProfileComboBox->itemData(i));
        if (row && job->profile_name == row->name) {
            OutputProfileComboBox->setCurrentIndex(i);
            ShowProfilePages(row);
            break;
        }
    }
    OutputVideoFileEdit->setText(QString::fromStdString(job->output_path));
    // The format is matched by pointer. A null format selects nothing.
    VideoFormatComboBox->setCurrentIndex(
        job->output_format ? find_data(VideoFormatComboBox, [&](const QVariant& data) {
            return ItemPointer<AVOutputFormat>(data) == job->output_format;
        }) : -1);
    TargetComboBox->setCurrentIndex(-1);
    // The target is cleared first, and a derived text that is not in the list also leaves nothing
    // selected, because findText returns -1.
    if (const std::string target = DerivedTargetText(*job); !target.empty())
        TargetComboBox->setCurrentIndex(TargetComboBox->findText(QString::fromStdString(target), Qt::MatchExactly));

    StartTimeCheckBox->setChecked(job->start_time != 0);
    StartTimeEdit->setText(QString::fromStdString(MicrosecondsText(job->start_time)));
    (job->recording_time != 0 ? DurationCheckBox : FullTimeCheckRadioBox)->setChecked(true);
    DurationTimeEdit->setText(QString::fromStdString(MicrosecondsText(job->recording_time)));
    TimeStampTimeEdit->setText(QString::fromStdString(TimestampText(job->timestamp)));
    // Each metadata rule names an edit and a string member of the job, read through a pointer to
    // member.
    for (const TextRule& rule : kMetadataRules)
        line_edit(rule.edit)->setText(QString::fromStdString(job->*rule.field));

    VideoCodecComboBox->setCurrentIndex(codec_item(VideoCodecComboBox, job->video_codec_name, job->video_codec_id));
    for (const FlagRule& rule : kFlagRules)
        check_box(rule.check)->setChecked(job->*rule.field != 0);
    // The bitrate is stored in bit/s and shown in kbit/s. Integer division truncates, so 1150999
    // is shown as 1150.
    set_combo_text(BitrateComboBox, number_text(job->video_bit_rate / 1000));
    load_numbers(*job);

    FrameRateComboBox->setCurrentIndex(-1);
    // Rates are compared exactly as rationals with av_cmp_q, so 30000/1001 selects only the item
    // holding that fraction. A rate not in the list is typed as its decimal, e.g. 15000/1001
    // becomes "14.99".
    if (const std::optional<AVRational> rate = JobFrameRate(*job)) {
        const int item = find_data(FrameRateComboBox, [&](const QVariant& data) {
            return av_cmp_q(data.value<AVRational>(), *rate) == 0;
        });
        if (item >= 0)
            FrameRateComboBox->setCurrentIndex(item);
        else
            FrameRateComboBox->setEditText(two_decimals(av_q2d(*rate)));
    } else {
        FrameRateComboBox->setEditText(QString());
    }
    // Each item's size string is parsed with av_parse_video_size. Items that fail to parse never
    // match. With no match the size is typed instead, e.g. "720x576".
    const int size_item = find_data(FrameSizeComboBox, [&](const QVariant& data) {
        int width = 0, height = 0;
        return av_parse_video_size(&width, &height, data.toString().toUtf8().constData()) >= 0 &&
               width == job->frame_width && height == job->frame_height;
    });
    if (size_item >= 0)
        FrameSizeComboBox->setCurrentIndex(size_item);
    else
        set_combo_text(FrameSizeComboBox, QString::asprintf("%dx%d", job->frame_width, job->frame_height));

    PadEdit->setText(QString::fromStdString(RectText(job->pad_left, job->pad_top, job->pad_right, job->pad_bottom)));
    // The colour is matched against each item's unsigned data. An unlisted colour selects nothing.
    PadColorComboBox->setCurrentIndex(
        find_data(PadColorComboBox, [&](const QVariant& data) { return data.toUInt() == job->pad_color; }));
    CropEdit->setText(
        QString::fromStdString(RectText(job->crop_left, job->crop_top, job->crop_right, job->crop_bottom)));
    AspectCheckBox->setChecked(job->frame_aspect != 0);
    AspectEdit->setText(two_decimals(job->frame_aspect));
    PassSpinEdit->setValue(job->pass);

    AudioComboBox->setCurrentIndex(codec_item(AudioComboBox, job->audio_codec_name, job->audio_codec_id));
    // The audio bitrate is shown in kbit/s, like video. The sample rate is shown unchanged in Hz.
    set_combo_text(AudioBitrateComboBox, number_text(job->audio_bit_rate / 1000));
    set_combo_text(SampleRateComboBox, number_text(job->audio_sample_rate));
    const int channel_item =
        find_data(ChannelComboBox, [&](const QVariant& data) { return data.toInt() == job->audio_channels; });
    if (channel_item >= 0)
        ChannelComboBox->setCurrentIndex(channel_item);
    else
        set_combo_text(ChannelComboBox, number_text(job->audio_channels));
    // A pixel format of -1 is shown as unchecked.
    PFCheckBox->setChecked(job->pixel_format != -1);
    PFComboBox->setCurrentIndex(
        find_data(PFComboBox, [&](const QVariant& data) { return data.toInt() == job->pixel_format; }));

    RCEQEdit->setText(QString::fromStdString(job->rc_equation));
    for (const PairTextRule& rule : kPairTextRules) {
        const std::string& text = job->*rule.field;
        check_box(rule.check)->setChecked(!text.empty());
        // An edit that kept an old text would hand it back when checked again.
        line_edit(rule.edit)->setText(QString::fromStdString(text));
    }
    // motion_method counts from 1, so method 1 selects item 0. Zero, negatives or values past the
    // list's count select nothing.
    MEComboBox->setCurrentIndex(job->motion_method >= 1 && job->motion_method <= MEComboBox->count()
                                    ? job->motion_method - 1 : -1);
    load_named_options(*job);

    // Handlers are re-armed only after sync_pairs and after edited_ is emptied, so loading never
    // counts as an edit.
    sync_pairs();
    edited_.clear();
    FEditedJob = &FJob;
}

// Rules without a check box set only their spin.
void TKorvoISOOutputOptionForm::load_numbers(const _JOB_OPTIONS& job)
{
    for (const NumberRule& rule : kNumberRules) {
        if (rule.check)
            check_box(rule.check)->setChecked(NumberChecked(rule, job));
        spin_edit(rule.spin)->setValue(ShownNumber(rule, job));
    }
}

// A switch is checked when the job holds an option of that name. Value rules also show that
// option's value in their spin.
void TKorvoISOOutputOptionForm::load_named_options(const _JOB_OPTIONS& job)
{
    for (const NamedSwitchRule& rule : kNamedSwitchRules)
        check_box(rule.check)->setChecked(OptHasNamed(&job, rule.name));
    for (const NamedValueRule& rule : kNamedValueRules) {
        check_box(rule.check)->setChecked(OptHasNamed(&job, rule.name));
        spin_edit(rule.spin)->setValue(ShownNamedValue(rule, job));
    }
}

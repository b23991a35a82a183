// The option wizard offscreen: navigation, Finish and Cancel over every
// profile, loading, the handlers driven through their controls, and the
// messages of refused values. Boxes go to the fake prompts.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "convert/option_setters.h"
#include "convert/output_profiles.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/hang_guard.h"
#include "tests/ui/wizard/wizard_input.h"
#include "ui/korvo_iso_output_option_form.h"
#include "ui/wizard_family_lists.h"
#include "ui/wizard_item_data.h"

namespace {

// A source of two titles: the first with two audio entries and one
// subpicture, the second with neither.
std::unique_ptr<_VOB_INFO> make_source(const char* profile = "DivX Movie")
{
    // Each call builds a fresh source, so tests never share one; the unique_ptr owns the source,
    // while the titles array is allocated separately with calloc.
    auto item = std::make_unique<_VOB_INFO>();
    item->titles.count = 2;
    // calloc zeroes both titles, so the second title's audio and subpicture counts stay 0 without
    // being set; SegmentChangeRefillsTheTracksAndClampsTheChoices relies on that empty second
    // title.
    item->titles.titles = static_cast<_TITLE_INFO*>(std::calloc(2, sizeof(_TITLE_INFO)));
    _TITLE_INFO& first = item->titles.titles[0];
    first.description = ifo_copy_text("[01] Length:01:32:10");
    first.audio_count = 2;
    first.audio_text[0] = ifo_copy_text("English AC3 6ch");
    first.audio_text[1] = ifo_copy_text("Deutsch AC3 2ch");
    first.subpic_count = 1;
    first.subpic_text[0] = ifo_copy_text("English");
    item->titles.titles[1].description = ifo_copy_text("[02] Length:00:03:05");
    // These reading values are what CancelAfterEditsLeavesTheSourcesJob expects to find untouched
    // after Cancel.
    item->reading.frame_rate_choice = 2;
    item->reading.field_mode = 3;
    item->reading.picture_width = 720;
    item->reading.picture_height = 480;
    // Target 2 with buffer 7 and 0.5 is the pair that FinishWritesTheReadingChoicesAndSettings
    // expects back for the AVI radio, so Finish keeps these numbers for that choice.
    item->settings.target = 2;
    item->settings.mpeg_buffer_int = 7;
    item->settings.mpeg_buffer_real = 0.5;
    // Expected output names such as /videos/out/VTS_01_0.vob reuse this file's base name,
    // VTS_01_0, combined with the folder that main sets.
    item->job.source_path = "/videos/film/VTS_01_0.IFO";
    item->job.frame_width = 720;
    item->job.frame_height = 480;
    ApplyOutputProfile(FindOutputProfile(profile), &item->job);
    return item;
}

// Holds one wizard under test together with what it was built from. Members are destroyed in
// reverse order of declaration, so the form goes first, before the source and the fake services it
// was handed.
struct Wizard {
    explicit Wizard(const char* profile = "DivX Movie", const std::function<void(_VOB_INFO&)>& before_opening = {})
        : item(make_source(profile))
    {
        // The hook runs before the form exists, so the form opens on the changed source.
        // CancelAfterEditsLeavesTheSourcesJob uses it to plant an out-of-range title index.
        if (before_opening)
            before_opening(*item);
        // The form gets the raw source pointer, while ownership stays with this struct's
        // unique_ptr.
        form = std::make_unique<TKorvoISOOutputOptionForm>(nullptr, item.get(), fake.services);
    }
    template <class T>
    T* find(const char* name) const
    {
        // findChild searches every descendant by object name. A missing control fails the test
        // with that name but still returns null to the caller.
        T* child = form->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QDoubleSpinBox* spin(const char* name) const { return find<QDoubleSpinBox>(name); }
    QCheckBox* check(const char* name) const { return find<QCheckBox>(name); }
    QLineEdit* edit(const char* name) const { return find<QLineEdit>(name); }
    QComboBox* combo(const char* name) const { return find<QComboBox>(name); }
    // This is the form's working copy. Edits land here at once, and only Finish copies them into
    // item->job, which is why tests check both.
    const _JOB_OPTIONS& job() const { return form->Job(); }
    // Each box is flattened to "text|caption", e.g. "Invalid Video Bitrate!|ERROR". Only prompts
    // of kind "box" count, so an empty result means no box was shown.
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> texts;
        for (const PromptRecord& record : fake.prompts.asked)
            if (record.kind == "box")
                texts.push_back(record.text + "|" + record.caption);
        return texts;
    }

    FakeWindowServices fake;
    std::unique_ptr<_VOB_INFO> item;
    std::unique_ptr<TKorvoISOOutputOptionForm> form;
};

// What a user does: change the value, then leave the control.
void enter(QDoubleSpinBox* spin, double value)
{
    // setValue alone does not commit; the form writes the job when the control reports it was
    // left. LeavingAControlWithoutEditingWritesNothing checks the reverse case.
    spin->setValue(value);
    emit spin->editingFinished();
}

std::vector<std::string> items(const QComboBox* combo)
{
    std::vector<std::string> texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.push_back(combo->itemText(i).toStdString());
    return texts;
}

// Returns the named options in the job's stored order. Flag options carry an empty value, e.g.
// {"trell", ""}.
std::vector<std::pair<std::string, std::string>> named(const _JOB_OPTIONS& job)
{
    std::vector<std::pair<std::string, std::string>> options;
    for (const _OPT_BLOCK& block : job.named_options)
        options.emplace_back(block.name, block.value);
    return options;
}

TEST(OptionWizard, NavigatesBetweenTheTwoPagesWithTheirCaptions)
{
    Wizard w;
    TKorvoISOOutputOptionForm& f = *w.form;
    struct Row {
        int start;
        QPushButton* button;
        int page;
        bool next, back;
        const char* caption;
    };
    // Each row puts the wizard on `start` first, clicks `button`, then expects that page, those
    // button states and that caption; the rows cover both buttons from both pages.
    const Row rows[] = {
        {0, f.NextBtn, 1, false, true, "DVD Output Wizard - Outputting options"},
        {1, f.BackBtn, 0, true, false, "DVD Output Wizard - Inputting options"},
        {1, f.NextBtn, 1, false, true, "DVD Output Wizard - Outputting options"},
        {0, f.BackBtn, 0, true, false, "DVD Output Wizard - Inputting options"},
    };
    // The wizard opens on page 0, where there is nothing to go back to.
    EXPECT_EQ(f.windowTitle(), "DVD Output Wizard - Inputting options");
    EXPECT_FALSE(f.BackBtn->isEnabled());
    for (const Row& row : rows) {
        // The start page is set through the handlers, because the button that would get there may
        // be disabled.
        if (row.start == 0)
            f.BackBtnClick();
        else
            f.NextBtnClick();
        ASSERT_EQ(f.OptionPageControl->currentIndex(), row.start);
        // A disabled button cannot be clicked: its handler is called instead.
        if (row.button->isEnabled())
            row.button->click();
        else if (row.button == f.NextBtn)
            f.NextBtnClick();
        else
            f.BackBtnClick();
        EXPECT_EQ(f.OptionPageControl->currentIndex(), row.page);
        EXPECT_EQ(f.NextBtn->isEnabled(), row.next);
        EXPECT_EQ(f.BackBtn->isEnabled(), row.back);
        EXPECT_EQ(f.windowTitle(), row.caption);
    }
    // The texts are compared exactly as the form sets them.
    EXPECT_EQ(w.find<QTabWidget>("OutputPageControl")->tabText(0), "Generial");
    EXPECT_EQ(f.FinishBtn->text(), "Finish");
    EXPECT_EQ(f.CancelBtn->text(), "&Cancel");
}

TEST(OptionWizard, EveryProfileShowsItsFamilyAndFinishWithoutEditsKeepsTheJob)
{
    // The table ends at the first row whose name is null.
    for (const _OUTPUT_PROFILE* row = OutputProfileTable; row->name; ++row) {
        Wizard w(row->name);
        // Taken after the form is built, so Finish is compared with what the source held while the
        // wizard was open.
        const _JOB_OPTIONS original = w.item->job;
        ProfileFamily family{};
        // Every profile must map to a family; the family's lists then give the expected contents
        // of each combo.
        ASSERT_TRUE(PageFillFamily(row->fill_pages, &family));
        const FamilyLists& lists = GetFamilyLists(family);
        TKorvoISOOutputOptionForm& f = *w.form;
        EXPECT_EQ(f.OutputProfileComboBox->currentText().toStdString(), OutputProfileListText(row));
        ASSERT_EQ(f.VideoCodecComboBox->count(), static_cast<int>(lists.video_codecs.size())) << row->name;
        ASSERT_EQ(f.AudioComboBox->count(), static_cast<int>(lists.audio_codecs.size())) << row->name;
        for (int i = 0; i < f.AudioComboBox->count(); ++i)
            EXPECT_EQ(ItemPointer<AVCodec>(f.AudioComboBox->itemData(i)), lists.audio_codecs[i]);
        EXPECT_EQ(f.VideoFormatComboBox->count(), static_cast<int>(lists.formats.size())) << row->name;
        EXPECT_EQ(f.TargetComboBox->count(), static_cast<int>(FamilyTargets(family).size())) << row->name;
        // The target combo is disabled when the family has no targets.
        EXPECT_EQ(f.TargetComboBox->isEnabled(), !FamilyTargets(family).empty()) << row->name;
        EXPECT_EQ(f.AudioBitrateComboBox->count(), AudioBitrateCount(family)) << row->name;
        // A family without video checks DVCheckBox and locks it.
        EXPECT_EQ(f.DVCheckBox->isChecked(), FamilyHasNoVideo(family)) << row->name;
        EXPECT_EQ(f.DVCheckBox->isEnabled(), !FamilyHasNoVideo(family)) << row->name;
        // The job's own container and codecs are the ones selected.
        EXPECT_EQ(ItemPointer<AVOutputFormat>(f.VideoFormatComboBox->currentData()), original.output_format)
            << row->name;
        const AVCodec* audio = ItemPointer<AVCodec>(f.AudioComboBox->currentData());
        ASSERT_NE(audio, nullptr) << row->name;
        EXPECT_EQ(audio->id, original.audio_codec_id) << row->name;
        // click() works on a hidden button as long as it is enabled; no show is needed to reach
        // Finish.
        f.FinishBtn->click();
        EXPECT_EQ(f.result(), QDialog::Accepted) << row->name;
        // Finish with no edits must copy back a job equal to the original and raise no box.
        EXPECT_TRUE(w.item->job == original) << row->name;
        EXPECT_TRUE(w.boxes().empty()) << row->name;
    }
}

TEST(OptionWizard, CancelAfterEditsLeavesTheSourcesJob)
{
    for (const _OUTPUT_PROFILE* row = OutputProfileTable; row->name; ++row) {
        _READ_OPTIONS reading;
        // The source has two titles, so index 9 is out of range. `reading` is copied after the
        // change, so it records what the form was opened with.
        Wizard w(row->name, [&](_VOB_INFO& item) {
            item.reading.title_index = 9;
            reading = item.reading;
        });
        const _JOB_OPTIONS original = w.item->job;
        TKorvoISOOutputOptionForm& f = *w.form;
        // The edits cover a check and spin pair, a flag, a text, the profile and the segment, so
        // Cancel has several kinds of change to throw away.
        w.check("MaxbrCheckBox")->setChecked(true);
        enter(w.spin("MaxbrSpinEdit"), 3000);
        w.check("TRELLCheckBox")->setChecked(!w.check("TRELLCheckBox")->isChecked());
        enter(w.edit("TitileEdit"), "Changed");
        // The modulo wraps the last profile round to the first, so every row really changes the
        // profile.
        f.OutputProfileComboBox->setCurrentIndex((f.OutputProfileComboBox->currentIndex() + 1) % kOutputProfileCount);
        f.SegmentComboBox->setCurrentIndex(1);
        // Without this guard the Cancel check could pass simply because no edit reached the
        // working copy.
        ASSERT_FALSE(f.Job() == original) << row->name;
        f.CancelBtn->click();
        EXPECT_EQ(f.result(), QDialog::Rejected);
        EXPECT_TRUE(w.item->job == original) << row->name;
        // Only the title index that was out of range has changed.
        EXPECT_EQ(w.item->reading.title_index, 0);
        // The audio track and field mode must come back exactly as opened.
        EXPECT_EQ(w.item->reading.audio_track_index, reading.audio_track_index);
        EXPECT_EQ(w.item->reading.field_mode, reading.field_mode);
    }
}

TEST(OptionWizard, LoadingNeverChangesTheJobAndPairsFollowTheirBoxes)
{
    // Starts with each profile's default job, then adds one job with every option set, so each
    // control is loaded both cleared and filled.
    std::vector<_JOB_OPTIONS> jobs;
    for (const _OUTPUT_PROFILE* row = OutputProfileTable; row->name; ++row)
        jobs.push_back(make_source(row->name)->job);
    // A job with every named option and every pair switched on.
    _JOB_OPTIONS full = make_source("DVD Video Format")->job;
    // Flag options are stored with a null value and shown as checked boxes.
    for (const char* name : {"aiv", "aic", "cbp", "umv", "loop", "gmc", "part", "mv0", "qprd", "slice", "ilme",
                             "alt", "mv4", "obmc", "qpel", "scan_offset", "cgop", "trell", "vlc", "ac"})
        OptSetNamed(&full, name, nullptr);
    // Value options get "3", which their spin edits show as 3.
    for (const char* name : {"cmp", "subcmp", "mbcmp", "ildctcmp", "nssew", "precmp", "error_rate", "qns", "er",
                             "ec", "dct", "idct"})
        OptSetNamed(&full, name, "3");
    for (const char* name : {"lumi_mask", "tcplx_mask", "scplx_mask", "p_mask", "dark_mask"})
        OptSetNamed(&full, name, "0.25");
    full.file_size_limit = 700;
    // Times are in microseconds: 5000000 is 5 s, shown as "00:00:05", and 600000000 is 600 s,
    // shown as "00:10:00".
    full.start_time = 5000000;
    full.recording_time = 600000000;
    full.video_bit_rate_tolerance = 1;
    full.audio_qscale = 4.5f;
    full.pixel_format = 12;
    full.video_qsquish = 1.5f;
    full.intra_quant_bias = 3;
    full.inter_quant_bias = -2;
    full.rc_override_text = "0,100,2";
    full.intra_matrix_text = "8,16";
    full.inter_matrix_text = "16,16";
    // Chained assignment gives all four fields 2; the next line gives its four fields 4.
    full.me_threshold = full.mb_threshold = full.b_frames = full.pre_motion = 2;
    full.scene_change_threshold = full.me_range = full.frame_skip_threshold = full.frame_skip_factor = 4;
    full.frame_skip_exp = 1;
    // 16/9 is about 1.7778, which the aspect edit shows to two places as "1.78".
    full.frame_aspect = 16.0f / 9.0f;
    // A scale of 0 and a pass of 0 are the cases the form shows as "off" and as 1, as checked at
    // the end.
    full.video_qscale = 0;
    full.pass = 0;
    // 86400 * 365 = 31536000, the seconds in 365 days.
    full.timestamp = 86400 * 365;
    jobs.push_back(full);

    // One wizard is reused for every job. Each load overwrites all controls, so after the loop
    // they show the last job, the full one.
    Wizard w;
    for (const _JOB_OPTIONS& job : jobs) {
        _JOB_OPTIONS shown = job;
        shown.output_path = job.output_path;
        const _JOB_OPTIONS before = shown;
        // The job is passed by pointer and must come back unchanged: loading only reads it.
        w.form->LoadControls(&shown);
        EXPECT_TRUE(shown == before) << job.profile_name;
        // The form still edits its own job, not the one just loaded.
        EXPECT_EQ(w.form->GetEditedJob(), &w.form->Job());
        for (QCheckBox* check : w.form->findChildren<QCheckBox*>()) {
            // Pairs are found by name, e.g. MaxbrCheckBox with MaxbrSpinEdit. Boxes without such a
            // spin edit are skipped here.
            const QString partner_name = QString(check->objectName()).replace("CheckBox", "SpinEdit");
            if (QDoubleSpinBox* partner = w.form->findChild<QDoubleSpinBox*>(partner_name)) {
                EXPECT_EQ(partner->isEnabled(), check->isChecked()) << partner_name.toStdString();
            }
        }
        // These three pairs do not follow the naming pattern, so they are checked one by one.
        EXPECT_EQ(w.form->PFComboBox->isEnabled(), w.form->PFCheckBox->isChecked());
        EXPECT_EQ(w.edit("RCOverrideEdit")->isEnabled(), w.check("RCOverrideCheckBox")->isChecked());
        EXPECT_EQ(w.form->AspectEdit->isEnabled(), w.form->AspectCheckBox->isChecked());
    }
    // The last job shown is the full one.
    EXPECT_TRUE(w.check("MV4CheckBox")->isChecked());
    EXPECT_EQ(w.spin("LUMIMaskSpinEdit")->value(), 0.25);
    EXPECT_EQ(w.spin("CMPSpinEdit")->value(), 3);
    // The full job never sets an rc equation, so this text comes from the DVD profile job it was
    // built from.
    EXPECT_EQ(w.form->RCEQEdit->text(), "tex^qComp");
    EXPECT_EQ(w.edit("RCOverrideEdit")->text(), "0,100,2");
    EXPECT_EQ(w.form->PFComboBox->currentText(), "yuvj420p");
    EXPECT_EQ(w.form->AspectEdit->text(), "1.78");
    EXPECT_EQ(w.form->StartTimeEdit->text(), "00:00:05");
    EXPECT_TRUE(w.form->DurationCheckBox->isChecked());
    EXPECT_EQ(w.form->DurationTimeEdit->text(), "00:10:00");
    EXPECT_EQ(w.spin("ScaleSpinEdit")->text(), "off");
    // A stored pass of 0 is shown as 1.
    EXPECT_EQ(w.form->PassSpinEdit->value(), 1);
    EXPECT_TRUE(w.boxes().empty());
}

TEST(OptionWizard, LoadingShowsFieldsInTheirUnits)
{
    // Built on the DVD profile so each control shows a known list item; the checks below read the
    // job's numbers in display units.
    Wizard w("DVD Video Format");
    TKorvoISOOutputOptionForm& f = *w.form;
    EXPECT_EQ(f.OutputProfileComboBox->currentText(), "DVD Video Format (*.vob)");
    EXPECT_TRUE(f.VideoFormatComboBox->currentText().startsWith("dvd - "));
    EXPECT_EQ(f.TargetComboBox->currentText(), "ntsc-dvd");
    EXPECT_EQ(f.FrameSizeComboBox->currentText(), "720x480 - DVD compliant NTSC");
    EXPECT_EQ(f.FrameRateComboBox->currentText(), "29.97 - NTSC");
    // The 29.97 item carries the exact rational as its data, 30000/1001.
    EXPECT_EQ(f.FrameRateComboBox->currentData().value<AVRational>().num, 30000);
    EXPECT_EQ(w.spin("BufSizeSpinEdit")->value(), 1792);
    EXPECT_TRUE(w.check("BufSizeCheckBox")->isChecked());
    EXPECT_EQ(w.spin("MaxLFSpinEdit")->value(), 31);
    // Shown in kbit/s, as the Maxbr row of EditsWriteTheirFields shows: 2500 in the edit becomes
    // 2500000 in the job.
    EXPECT_EQ(w.spin("MaxbrSpinEdit")->value(), 9000);
    EXPECT_FALSE(w.check("QualityCheckBox")->isChecked());
    EXPECT_EQ(w.spin("QualitySpinEdit")->value(), 0);
    EXPECT_FALSE(w.check("IBiasCheckBox")->isChecked());
    EXPECT_EQ(w.spin("IBiasSpinEdit")->value(), 0);
    EXPECT_EQ(f.MEComboBox->currentText(), "epzs");
    EXPECT_EQ(f.BitrateComboBox->currentText(), "6000");
    EXPECT_EQ(f.AudioBitrateComboBox->currentText(), "448");
    EXPECT_EQ(f.SampleRateComboBox->currentText(), "48000");
    EXPECT_EQ(f.ChannelComboBox->currentText(), "2 (Stereo)");
    EXPECT_EQ(f.AudioComboBox->currentText(), "ac3");
    EXPECT_EQ(f.OutputVideoFileEdit->text(), "/videos/out/VTS_01_0.vob");

    struct Row {
        std::function<void(_JOB_OPTIONS&)> set;
        std::function<void()> expect;
    };
    // Each row changes one field of a copy of the working job, loads it, and checks how the
    // controls show it.
    const Row rows[] = {
        {[](_JOB_OPTIONS& j) { j.motion_method = 0; }, [&] { EXPECT_EQ(f.MEComboBox->currentIndex(), -1); }},
        {[](_JOB_OPTIONS& j) { j.frame_rate = 24; j.frame_rate_base = 1; },
         [&] { EXPECT_EQ(f.FrameRateComboBox->currentIndex(), -1); EXPECT_EQ(f.FrameRateComboBox->currentText(), "24.00"); }},
        {[](_JOB_OPTIONS& j) { j.frame_rate = 25; j.frame_rate_base = 0; },
         [&] { EXPECT_EQ(f.FrameRateComboBox->currentText(), ""); EXPECT_EQ(f.TargetComboBox->currentIndex(), -1); }},
        {[](_JOB_OPTIONS& j) { j.frame_width = 400; j.frame_height = 300; },
         [&] { EXPECT_EQ(f.FrameSizeComboBox->currentText(), "400x300"); }},
        {[](_JOB_OPTIONS& j) { j.frame_width = 768; j.frame_height = 576; },
         [&] { EXPECT_EQ(f.FrameSizeComboBox->currentText(), "768x576 - square pixel PAL"); }},
        {[](_JOB_OPTIONS& j) { j.video_qscale = 0; }, [&] { EXPECT_EQ(w.spin("ScaleSpinEdit")->value(), 0); }},
        {[](_JOB_OPTIONS& j) { j.pass = 0; }, [&] { EXPECT_EQ(f.PassSpinEdit->value(), 1); }},
        {[](_JOB_OPTIONS& j) { j.audio_channels = 6; }, [&] { EXPECT_EQ(f.ChannelComboBox->currentText(), "5.1 (5.1)"); }},
        {[](_JOB_OPTIONS& j) { j.output_format = av_guess_format("mpeg", nullptr, nullptr); },
         [&] { EXPECT_EQ(f.TargetComboBox->currentIndex(), -1); }},
        {[](_JOB_OPTIONS& j) { OptSetNamed(&j, "mv4", nullptr); OptSetNamed(&j, "cmp", "2"); },
         [&] {
             EXPECT_TRUE(w.check("MV4CheckBox")->isChecked());
             EXPECT_EQ(w.spin("CMPSpinEdit")->value(), 2);
             // Options missing from the job clear their controls, so nothing left over from a
             // previous load stays set.
             EXPECT_FALSE(w.check("TRELLCheckBox")->isChecked());
             EXPECT_EQ(w.spin("SUBCMPSpinEdit")->value(), 0);
         }},
        {[](_JOB_OPTIONS& j) { j.rc_override_text.clear(); },
         [&] { EXPECT_EQ(w.edit("RCOverrideEdit")->text(), ""); }},
    };
    // Every row starts from f.Job(), which loading never changes, so the rows do not affect one
    // another.
    for (const Row& row : rows) {
        _JOB_OPTIONS job = f.Job();
        row.set(job);
        f.LoadControls(&job);
        row.expect();
    }
}

TEST(OptionWizard, LoadingTheStartAndDurationBoxes)
{
    // Start and duration differ in every row that sets both, so a box
    // loaded from the other field shows.
    struct Row {
        const char* name;
        int64_t start_time;      // microseconds
        int64_t recording_time;  // microseconds
        bool start_checked;
        const char* start_text;
        bool duration_checked;  // else Full Time is
        const char* duration_text;
    };
    const Row rows[] = {
        {"both", 5000000, 600000000, true, "00:00:05", true, "00:10:00"},
        {"neither", 0, 0, false, "00:00:00", false, "00:00:00"},
        {"start only", 3723000000, 0, true, "01:02:03", false, "00:00:00"},
        {"duration only", 0, 59999999, false, "00:00:00", true, "00:00:59"},
        {"both again", 61000000, 7200000000, true, "00:01:01", true, "02:00:00"},
        {"start only after both", 1000000, 0, true, "00:00:01", false, "00:00:00"},
    };
    // The wizard's own job has times of its own, which a box toggled while
    // loading would overwrite with the edit's text.
    Wizard w("DivX Movie", [](_VOB_INFO& item) {
        // 7 s and 9 s match no row, so any box that copied its edit into the job would make
        // f.Job() differ.
        item.job.start_time = 7000000;
        item.job.recording_time = 9000000;
    });
    TKorvoISOOutputOptionForm& f = *w.form;
    const _JOB_OPTIONS wizard_job = f.Job();
    EXPECT_EQ(wizard_job.start_time, 7000000);
    EXPECT_EQ(wizard_job.recording_time, 9000000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        _JOB_OPTIONS job = wizard_job;
        job.start_time = row.start_time;
        job.recording_time = row.recording_time;
        f.LoadControls(&job);
        // Loading fills the boxes only.
        EXPECT_TRUE(f.Job() == wizard_job);
        EXPECT_EQ(f.StartTimeCheckBox->isChecked(), row.start_checked);
        EXPECT_EQ(f.StartTimeEdit->isEnabled(), row.start_checked);
        EXPECT_EQ(f.StartTimeEdit->text().toStdString(), row.start_text);
        EXPECT_EQ(f.DurationCheckBox->isChecked(), row.duration_checked);
        // The Full Time radio is the opposite of the duration box.
        EXPECT_EQ(f.FullTimeCheckRadioBox->isChecked(), !row.duration_checked);
        EXPECT_EQ(f.DurationTimeEdit->isEnabled(), row.duration_checked);
        EXPECT_EQ(f.DurationTimeEdit->text().toStdString(), row.duration_text);
    }
    EXPECT_TRUE(w.boxes().empty());
}

TEST(OptionWizard, EditsWriteTheirFields)
{
    struct Row {
        const char* what;
        std::function<void(Wizard&)> edit;
        std::function<void(const _JOB_OPTIONS&)> expect;
    };
    // Each row edits one control on a fresh wizard and checks the field in job units.
    const Row rows[] = {
        {"maxbr on", [](Wizard& w) { w.spin("MaxbrSpinEdit")->setValue(2500); w.check("MaxbrCheckBox")->setChecked(true); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.rc_max_rate, 2500000); }},
        {"maxbr off", [](Wizard& w) {
             w.check("MaxbrCheckBox")->setChecked(true);
             enter(w.spin("MaxbrSpinEdit"), 2500);
             w.check("MaxbrCheckBox")->setChecked(false);
         }, [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.rc_max_rate, 0); }},
        {"ibias", [](Wizard& w) { w.check("IBiasCheckBox")->setChecked(true); enter(w.spin("IBiasSpinEdit"), 5); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.intra_quant_bias, 5); }},
        {"quality", [](Wizard& w) { w.check("QualityCheckBox")->setChecked(true); enter(w.spin("QualitySpinEdit"), 3.5); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.audio_qscale, 3.5f); }},
        {"buffer", [](Wizard& w) { w.check("BufSizeCheckBox")->setChecked(true); enter(w.spin("BufSizeSpinEdit"), 224); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.rc_buffer_size, 229376); }},
        {"volume", [](Wizard& w) { enter(w.spin("VolumeSpinEdit"), 512); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.audio_volume, 512); }},
        {"same quality", [](Wizard& w) { w.check("SQCheckBox")->setChecked(true); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.same_quality, 1); }},
        {"title", [](Wizard& w) { enter(w.edit("TitileEdit"), "My film"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.title, "My film"); }},
        {"rc equation", [](Wizard& w) { enter(w.edit("RCEQEdit"), ""); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.rc_equation, ""); }},
        {"override", [](Wizard& w) { w.check("RCOverrideCheckBox")->setChecked(true); enter(w.edit("RCOverrideEdit"), "0,10,5"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.rc_override_text, "0,10,5"); }},
        {"video codec", [](Wizard& w) { pick(w.form->VideoCodecComboBox, "mpeg4"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.video_codec_id, AV_CODEC_ID_MPEG4); EXPECT_EQ(j.video_codec_name, "mpeg4"); }},
        {"audio codec", [](Wizard& w) { pick(w.form->AudioComboBox, "ac3"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.audio_codec_id, AV_CODEC_ID_AC3); }},
        {"format", [](Wizard& w) { w.form->VideoFormatComboBox->setCurrentIndex(1); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(std::string(j.output_format->name), "asf"); }},
        {"size item", [](Wizard& w) { pick(w.form->FrameSizeComboBox, "640x480 - square pixel NTSC"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(std::pair(j.frame_width, j.frame_height), std::pair(640, 480)); }},
        {"size typed", [](Wizard& w) { enter(w.form->FrameSizeComboBox, "320x240"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(std::pair(j.frame_width, j.frame_height), std::pair(320, 240)); }},
        {"rate item", [](Wizard& w) { pick(w.form->FrameRateComboBox, "23.98 - FILM"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(std::pair(j.frame_rate, j.frame_rate_base), std::pair(24000, 1001)); }},
        {"rate typed", [](Wizard& w) { enter(w.form->FrameRateComboBox, "30000/1001"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(std::pair(j.frame_rate, j.frame_rate_base), std::pair(30000, 1001)); }},
        {"bit rate", [](Wizard& w) { enter(w.form->BitrateComboBox, "2040"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.video_bit_rate, 2040000); }},
        {"audio bit rate", [](Wizard& w) { pick(w.form->AudioBitrateComboBox, "64"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.audio_bit_rate, 64000); }},
        {"sample rate", [](Wizard& w) { pick(w.form->SampleRateComboBox, "22050"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.audio_sample_rate, 22050); }},
        {"channels", [](Wizard& w) { pick(w.form->ChannelComboBox, "5.1 (5.1)"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.audio_channels, 6); }},
        {"pad colour", [](Wizard& w) { w.form->PadColorComboBox->setCurrentIndex(9); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.pad_color, 0x0000FFu); }},
        {"pixel format", [](Wizard& w) { w.form->PFComboBox->setCurrentIndex(1); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.pixel_format, 12); }},
        {"pixel format off", [](Wizard& w) { w.form->PFCheckBox->setChecked(false); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.pixel_format, -1); }},
        {"motion", [](Wizard& w) { w.form->MEComboBox->setCurrentIndex(1); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.motion_method, 2); }},
        {"pad", [](Wizard& w) { enter(w.form->PadEdit, "2;4;6;8"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ((std::vector<int>{j.pad_left, j.pad_top, j.pad_right, j.pad_bottom}), (std::vector<int>{2, 4, 6, 8})); }},
        {"crop", [](Wizard& w) { enter(w.form->CropEdit, "8;0;8;16"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ((std::vector<int>{j.crop_left, j.crop_top, j.crop_right, j.crop_bottom}), (std::vector<int>{8, 0, 8, 16})); }},
        {"aspect", [](Wizard& w) { w.form->AspectCheckBox->setChecked(true); enter(w.form->AspectEdit, "4:3"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.frame_aspect, 4.0f / 3.0f); }},
        {"duration full", [](Wizard& w) { w.form->DurationTimeEdit->setText("00:10:00"); w.form->DurationTimeEditExit(true); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.recording_time, 0); }},
        {"duration", [](Wizard& w) { w.form->DurationTimeEdit->setText("00:10:00"); w.form->DurationCheckBox->setChecked(true); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.recording_time, 600000000); }},
        {"start unchecked", [](Wizard& w) { w.form->StartTimeEdit->setText("00:01:00"); w.form->StartTimeCheckBox->setChecked(false); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.start_time, 0); }},
        {"trell", [](Wizard& w) {
             // Switching on, off and on again must leave exactly one "trell" entry, with no
             // duplicate.
             QCheckBox* trell = w.check("TRELLCheckBox");
             trell->setChecked(true);
             trell->setChecked(false);
             trell->setChecked(true);
         }, [](const _JOB_OPTIONS& j) { EXPECT_EQ(named(j), (std::vector<std::pair<std::string, std::string>>{{"trell", ""}})); }},
        {"named values", [](Wizard& w) {
             // Checking the box commits the value already set, written with six decimals as
             // "0.500000". The entries keep their insertion order, lumi_mask before cmp.
             w.spin("LUMIMaskSpinEdit")->setValue(0.5);
             w.check("LUMIMaskCheckBox")->setChecked(true);
             w.check("CMPCheckBox")->setChecked(true);
             enter(w.spin("CMPSpinEdit"), 2);
         }, [](const _JOB_OPTIONS& j) {
             EXPECT_EQ(named(j), (std::vector<std::pair<std::string, std::string>>{{"lumi_mask", "0.500000"}, {"cmp", "2"}}));
         }},
        {"named value off", [](Wizard& w) {
             // Unchecking removes the option that checking added, leaving no entries.
             w.check("CMPCheckBox")->setChecked(true);
             w.check("CMPCheckBox")->setChecked(false);
         }, [](const _JOB_OPTIONS& j) { EXPECT_TRUE(named(j).empty()); }},
        {"output path", [](Wizard& w) { enter(w.form->OutputVideoFileEdit, "/out/new.avi"); },
         [](const _JOB_OPTIONS& j) { EXPECT_EQ(j.output_path, "/out/new.avi"); }},
    };
    for (const Row& row : rows) {
        Wizard w;
        // The pixel format box is checked first, so the pixel format rows start with the combo
        // enabled.
        w.form->PFCheckBox->setChecked(true);
        row.edit(w);
        row.expect(w.job());
        // The first box's text is added to the failure message, to show which refusal happened.
        EXPECT_TRUE(w.boxes().empty()) << row.what << ": " << (w.boxes().empty() ? "" : w.boxes()[0]);
        // Finish hands the edit to the source.
        w.form->FinishBtn->click();
        row.expect(w.item->job);
    }
}

TEST(OptionWizard, LeavingAControlWithoutEditingWritesNothing)
{
    Wizard w;
    const _JOB_OPTIONS before = w.job();
    // Every spin and line edit reports being left with no change made.
    for (QDoubleSpinBox* spin : w.form->findChildren<QDoubleSpinBox*>())
        emit spin->editingFinished();
    for (QLineEdit* edit : w.form->findChildren<QLineEdit*>())
        emit edit->editingFinished();
    // The only write expected: toggling the aspect box on and off stores a frame_aspect of 0.
    w.form->AspectCheckBox->setChecked(true);
    w.form->AspectCheckBox->setChecked(false);
    _JOB_OPTIONS expected = before;
    expected.frame_aspect = 0;
    EXPECT_TRUE(w.job() == expected);
    EXPECT_TRUE(w.boxes().empty());
}

TEST(OptionWizard, RefusedValuesShowTheTextKeepTheJobAndTakeTheFocus)
{
    struct Row {
        const char* control;
        std::function<void(Wizard&)> edit;
        const char* message;
    };
    // Each row enters one value the form refuses and gives the exact box text, which is shown with
    // the caption ERROR.
    const Row rows[] = {
        {"CropEdit", [](Wizard& w) { enter(w.form->CropEdit, "8;0;8"); }, "Invalidate Crop value!"},
        {"CropEdit", [](Wizard& w) { enter(w.form->CropEdit, "3;0;0;0"); }, "Invalidate Crop value!"},
        {"PadEdit", [](Wizard& w) { enter(w.form->PadEdit, "-2;0;0;0"); }, "Invalidate Pad value!"},
        {"BitrateComboBox", [](Wizard& w) { enter(w.form->BitrateComboBox, "abc"); }, "Invalid Video Bitrate!"},
        {"AudioBitrateComboBox", [](Wizard& w) { enter(w.form->AudioBitrateComboBox, "0"); }, "Invalid Audio Bitrate!"},
        {"FrameSizeComboBox", [](Wizard& w) { enter(w.form->FrameSizeComboBox, "0x0"); }, "Incorrect frame size(0x0).\n"},
        {"FrameRateComboBox", [](Wizard& w) { enter(w.form->FrameRateComboBox, "fast"); }, "Incorrect frame rate(fast).\n"},
        {"SampleRateComboBox", [](Wizard& w) { enter(w.form->SampleRateComboBox, "abc"); }, "Invalid Audio Sample Rate!"},
        {"ChannelComboBox", [](Wizard& w) { enter(w.form->ChannelComboBox, "0"); }, "Invalid Audio Channels!"},
        {"AspectEdit", [](Wizard& w) { w.form->AspectCheckBox->setChecked(true); enter(w.form->AspectEdit, "0:3"); },
         "Incorrect aspect ratio specification.\n"},
        {"ScaleSpinEdit", [](Wizard& w) { enter(w.spin("ScaleSpinEdit"), 0.005); }, "Quantiser Scale must be >= 0.01 and <= 255"},
    };
    for (const Row& row : rows) {
        Wizard w;
        // Shown and moved to the output page, so the refused control can actually take focus.
        w.form->show();
        w.form->NextBtnClick();
        const _JOB_OPTIONS before = w.job();
        row.edit(w);
        // Exactly one box is expected per refusal, not one for every later event.
        EXPECT_EQ(w.boxes(), (std::vector<std::string>{std::string(row.message) + "|ERROR"})) << row.control;
        _JOB_OPTIONS after = w.job();
        after.frame_aspect = before.frame_aspect;  // the aspect pair's box wrote 0 when checked with a bad text
        EXPECT_TRUE(after == before) << row.control;
        QWidget* focused = w.form->focusWidget();
        // Focus may sit on a child, such as an editable combo's line edit, so the loop climbs the
        // parents to find the named control.
        while (focused && focused->objectName() != row.control)
            focused = focused->parentWidget();
        EXPECT_NE(focused, nullptr) << row.control;
    }
}

TEST(OptionWizard, OddFrameSizeIsStoredEvenAndSaidSo)
{
    Wizard w;
    enter(w.form->FrameSizeComboBox, "353x288");
    EXPECT_EQ(w.boxes(), (std::vector<std::string>{"Frame size must be a multiple of 2(353x288).\n|ERROR"}));
    EXPECT_EQ(std::pair(w.job().frame_width, w.job().frame_height), std::pair(352, 288));
}

TEST(OptionWizard, AspectTextIsRewrittenAndTabbingThroughKeepsTheExactRatio)
{
    // "4:3" is read as 4/3 and the text rewritten as "1.33". Reading "1.33" back would store 1.33f
    // rather than 4/3, so leaving the edit again must keep the exact ratio.
    Wizard w;
    w.form->AspectCheckBox->setChecked(true);
    enter(w.form->AspectEdit, "4:3");
    EXPECT_EQ(w.form->AspectEdit->text(), "1.33");
    emit w.form->AspectEdit->editingFinished();
    EXPECT_EQ(w.job().frame_aspect, 4.0f / 3.0f);
}

TEST(OptionWizard, TypedKeysReachTheJobWhenTheFieldIsLeft)
{
    Wizard w;
    w.form->show();
    // Real key events need an active window, which takes focus. Without one, Tab would not move
    // focus and the edit would never be committed.
    QApplication::setActiveWindow(w.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    w.form->NextBtnClick();
    // Brings the output tab that holds the bitrate combo to the front, so it can take focus.
    w.form->OutputPageControl->setCurrentIndex(1);
    QComboBox* bitrate = w.form->BitrateComboBox;
    bitrate->setFocus();
    bitrate->lineEdit()->selectAll();
    QTest::keyClicks(bitrate->lineEdit(), "1500");
    // Tab moves focus away, which commits "1500" as 1500000.
    QTest::keyClick(bitrate->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(w.job().video_bit_rate, 1500000);
    // Typed but never left: Finish commits it first.
    QComboBox* size = w.form->FrameSizeComboBox;
    size->setFocus();
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), "320x240");
    // The typed size was never committed; Finish must commit it before copying the job to the
    // source.
    w.form->FinishBtn->click();
    EXPECT_EQ(w.form->result(), QDialog::Accepted);
    EXPECT_EQ(std::pair(w.item->job.frame_width, w.item->job.frame_height), std::pair(320, 240));
}

// Brings the tab holding `control` to the front.
void show_tab_of(QWidget* control)
{
    for (QWidget* page = control; page && page->parentWidget(); page = page->parentWidget()) {
        if (auto* pages = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()))
            pages->setCurrentWidget(page);
    }
}

// Typing a prefix of another item (16 of 160, 600 of 6000) stores what was
// typed: the lists complete a value only when an item is picked.
TEST(OptionWizard, TypedPrefixesOfItemsAreStoredAsTyped)
{
    struct Row {
        const char* combo;
        const char* typed;
        std::function<std::vector<int>(const _JOB_OPTIONS&)> fields;
        std::vector<int> stored;
        const char* shown;  // the text after leaving the list
        const char* box;    // a refused value's box, or none
    };
    // Each row types into an editable combo, tabs out and checks the stored fields, the text left
    // in the combo and any box.
    const Row rows[] = {
        {"BitrateComboBox", "600", [](const _JOB_OPTIONS& j) { return std::vector<int>{j.video_bit_rate}; }, {600000},
         "600", nullptr},
        {"AudioBitrateComboBox", "16", [](const _JOB_OPTIONS& j) { return std::vector<int>{j.audio_bit_rate}; },
         {16000}, "16", nullptr},
        {"AudioBitrateComboBox", "12", [](const _JOB_OPTIONS& j) { return std::vector<int>{j.audio_bit_rate}; },
         {12000}, "12", nullptr},
        {"ChannelComboBox", "5", [](const _JOB_OPTIONS& j) { return std::vector<int>{j.audio_channels}; }, {5}, "5",
         nullptr},
        {"FrameRateComboBox", "29",
         [](const _JOB_OPTIONS& j) { return std::vector<int>{j.frame_rate, j.frame_rate_base}; }, {29, 1}, "29",
         nullptr},
        {"FrameSizeComboBox", "352x24",
         [](const _JOB_OPTIONS& j) { return std::vector<int>{j.frame_width, j.frame_height}; }, {352, 24}, "352x24",
         nullptr},
        // 4410 is no sample rate: refused, where 44100 would have been taken.
        {"SampleRateComboBox", "4410", [](const _JOB_OPTIONS& j) { return std::vector<int>{j.audio_sample_rate}; },
         {-1}, "4410", "Invalid Audio Sample Rate!|ERROR"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.combo) + " " + row.typed);
        Wizard w;
        w.form->show();
        QApplication::setActiveWindow(w.form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
        w.form->NextBtnClick();
        QComboBox* combo = w.combo(row.combo);
        // A control on a hidden tab cannot take focus, so its tab is brought to the front first.
        show_tab_of(combo);
        const std::vector<int> before = row.fields(w.job());
        combo->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), row.typed);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
        // A refused value leaves the fields as they were; an accepted one stores what was typed.
        EXPECT_EQ(row.fields(w.job()), row.box ? before : row.stored);
        EXPECT_EQ(combo->currentText().toStdString(), row.shown);
        EXPECT_EQ(w.boxes(), row.box ? std::vector<std::string>{row.box} : std::vector<std::string>{});
    }
}

// A pending text that Finish cannot commit stops Finish itself: the dialog is not accepted, only
// one box appears, and the source job is untouched.
TEST(OptionWizard, FinishStopsOnARefusedPendingValue)
{
    Wizard w;
    w.form->show();
    w.form->NextBtnClick();
    w.form->OutputPageControl->setCurrentIndex(1);
    const _JOB_OPTIONS original = w.item->job;
    QComboBox* bitrate = w.form->BitrateComboBox;
    bitrate->setFocus();
    bitrate->lineEdit()->selectAll();
    QTest::keyClicks(bitrate->lineEdit(), "xyz");
    w.form->FinishBtn->click();
    EXPECT_NE(w.form->result(), QDialog::Accepted);
    EXPECT_EQ(w.boxes(), (std::vector<std::string>{"Invalid Video Bitrate!|ERROR"}));
    EXPECT_TRUE(w.item->job == original);
}

TEST(OptionWizard, PassAndTargetHandlers)
{
    Wizard w("MPEG-2 Video Format");
    // The pass spin writes on every change, without the control being left.
    w.form->PassSpinEdit->setValue(2);
    EXPECT_EQ(w.job().pass, 2);
    EXPECT_TRUE(w.boxes().empty());

    const int index = w.form->TargetComboBox->findText("ntsc-svcd");
    ASSERT_GE(index, 0);
    // Picking a target rewrites codecs, container, size, rate, GOP and both bit rates, and
    // switches scan_offset on; the controls then show the new values.
    w.form->TargetComboBox->setCurrentIndex(index);
    const _JOB_OPTIONS& job = w.job();
    EXPECT_EQ(job.video_codec_id, AV_CODEC_ID_MPEG2VIDEO);
    EXPECT_EQ(job.audio_codec_id, AV_CODEC_ID_MP2);
    EXPECT_EQ(std::string(job.output_format->name), "svcd");
    EXPECT_EQ((std::vector<int>{job.frame_width, job.frame_height, job.frame_rate, job.frame_rate_base, job.gop_size,
                                job.video_bit_rate, job.audio_bit_rate}),
              (std::vector<int>{480, 480, 30000, 1001, 18, 2040000, 224000}));
    EXPECT_TRUE(OptHasNamed(&job, "scan_offset"));
    EXPECT_EQ(w.form->TargetComboBox->currentText(), "ntsc-svcd");
    EXPECT_EQ(w.form->FrameSizeComboBox->currentText(), "480x480 - SVCD compliant NTSC");
    EXPECT_EQ(w.form->FrameRateComboBox->currentText(), "29.97 - NTSC");
    EXPECT_EQ(w.form->BitrateComboBox->currentText(), "2040");
    EXPECT_EQ(w.spin("GOPSpinEdit")->value(), 18);
    EXPECT_TRUE(w.check("ScanOffsetCheckBox")->isChecked());
    EXPECT_TRUE(w.boxes().empty());
}

TEST(OptionWizard, RectangleButtonEditsTheTextAndTheJobFollowsOnLeaving)
{
    Wizard w;
    std::vector<RectSides> asked;
    std::optional<RectSides> answer = RectSides{4, 2, 6, 8};
    // Replaces the rectangle dialog. Each call records its starting sides and returns `answer`,
    // where nullopt stands for Cancel.
    w.form->edit_rect = [&](QWidget*, const RectSides& start) {
        asked.push_back(start);
        return answer;
    };
    w.form->PadEdit->setText("2;4;6;8");
    // The current text is read as 2;4;6;8 and the answer written back as text only; the job's pad
    // stays 0 until the edit is left.
    w.form->PadEditButtonClick();
    EXPECT_EQ(asked, (std::vector<RectSides>{{2, 4, 6, 8}}));
    EXPECT_EQ(w.form->PadEdit->text(), "4;2;6;8");
    EXPECT_EQ(w.job().pad_left, 0);
    emit w.form->PadEdit->editingFinished();
    EXPECT_EQ((std::vector<int>{w.job().pad_left, w.job().pad_top, w.job().pad_right, w.job().pad_bottom}),
              (std::vector<int>{4, 2, 6, 8}));
    // Cancel keeps the text; an unreadable text starts the dialog at zeros.
    answer = std::nullopt;
    w.form->CropEdit->setText("junk");
    {
        QToolButton* button = w.form->findChild<QToolButton*>("CropEditButton");
        ASSERT_NE(button, nullptr);
        // Clicked through the named button, so the button's connection is exercised rather than
        // the handler alone.
        button->click();
    }
    // Text that cannot be read starts the dialog at all zeros, and a cancelled dialog leaves the
    // text as it was.
    EXPECT_EQ(asked.back(), (RectSides{0, 0, 0, 0}));
    EXPECT_EQ(w.form->CropEdit->text(), "junk");
}

// The opener is a button one can see beside each edit and reach with Tab.
TEST(OptionWizard, RectangleOpenersAreVisibleButtonsReachedByTheKeyboard)
{
    Wizard w;
    int opened = 0;
    // Returns an empty answer so the edits stay unchanged; only the count of openings matters.
    w.form->edit_rect = [&](QWidget*, const RectSides&) {
        ++opened;
        return std::optional<RectSides>{};
    };
    w.form->show();
    QApplication::setActiveWindow(w.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    w.form->NextBtnClick();
    show_tab_of(w.form->PadEdit);
    int expected = 0;
    for (QLineEdit* edit : {w.form->PadEdit, w.form->CropEdit}) {
        const std::string name = edit->objectName().toStdString() + "Button";
        QToolButton* opener = w.form->findChild<QToolButton*>(QString::fromStdString(name));
        ASSERT_NE(opener, nullptr) << name;
        EXPECT_TRUE(opener->isVisible()) << name;
        EXPECT_EQ(opener->text(), "...");
        EXPECT_EQ(opener->toolTip(), "Edit ...");
        // Beside the edit, on its right.
        const QRect edit_at(edit->mapTo(w.form.get(), QPoint()), edit->size());
        const QRect opener_at(opener->mapTo(w.form.get(), QPoint()), opener->size());
        // QRect::right() is left + width - 1, so the opener must start at or past the edit's last
        // pixel column.
        EXPECT_GE(opener_at.left(), edit_at.right()) << name;
        // The vertical spans must overlap, putting the opener on the same row as its edit.
        EXPECT_TRUE(opener_at.top() < edit_at.bottom() && edit_at.top() < opener_at.bottom()) << name;
        EXPECT_GE(opener_at.width(), 16) << name;
        edit->setFocus();
        // Tab from the edit must land on its opener, and Space then presses the focused tool
        // button.
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), opener) << name;
        QTest::keyClick(opener, Qt::Key_Space);
        EXPECT_EQ(opened, ++expected) << name;
    }
}

TEST(OptionWizard, FocusComboOpensItsTab)
{
    struct Row {
        const char* combo;
        int tab;
    };
    for (const Row& row : {Row{"SampleRateComboBox", 2}, Row{"FrameSizeComboBox", 1}, Row{"FrameRateComboBox", 1}}) {
        Wizard w;
        // Set before showing: after events are processed, the wizard opens on the output page and
        // on the tab that holds this combo, then clears the field.
        w.form->FFocusCombo = w.combo(row.combo);
        w.form->show();
        QApplication::processEvents();
        // The sample rate combo is on output tab 2; the frame size and rate combos are on tab 1.
        EXPECT_EQ(w.form->OptionPageControl->currentIndex(), 1) << row.combo;
        EXPECT_EQ(w.form->OutputPageControl->currentIndex(), row.tab) << row.combo;
        EXPECT_EQ(w.form->windowTitle(), "DVD Output Wizard - Outputting options");
        EXPECT_FALSE(w.form->NextBtn->isEnabled());
        EXPECT_TRUE(w.form->BackBtn->isEnabled());
        EXPECT_EQ(w.form->FFocusCombo, nullptr);
        QWidget* focused = w.form->focusWidget();
        while (focused && focused != w.combo(row.combo))
            focused = focused->parentWidget();
        EXPECT_NE(focused, nullptr) << row.combo;
    }
}

TEST(OptionWizard, FinishRefusesAnEmptyOutputNameThenWritesTheSource)
{
    Wizard w;
    w.form->show();
    w.form->NextBtnClick();
    // Committing an empty name is not refused at once; Finish refuses it, keeps the dialog open
    // and puts focus back in the edit.
    enter(w.form->OutputVideoFileEdit, "");
    w.form->FinishBtn->click();
    EXPECT_NE(w.form->result(), QDialog::Accepted);
    EXPECT_EQ(w.boxes(),
              (std::vector<std::string>{"The output filename is empty. Please input the output filename!|ERROR"}));
    EXPECT_EQ(w.form->focusWidget(), w.form->OutputVideoFileEdit);
    // The source keeps the DivX default path with its .avi extension until a Finish succeeds.
    EXPECT_EQ(w.item->job.output_path, "/videos/out/VTS_01_0.avi");
    enter(w.form->OutputVideoFileEdit, "/out/film.avi");
    w.form->FinishBtn->click();
    EXPECT_EQ(w.form->result(), QDialog::Accepted);
    EXPECT_EQ(w.item->job.output_path, "/out/film.avi");
}

TEST(OptionWizard, FinishWritesTheReadingChoicesAndSettings)
{
    struct Row {
        QRadioButton* TKorvoISOOutputOptionForm::*target;
        int buffer_int;
        double buffer_real;
    };
    // A pointer to member picks the radio for each row. VCD and SVCD give fixed buffer pairs,
    // while AVI keeps the 7 and 0.5 from make_source.
    const Row rows[] = {
        {&TKorvoISOOutputOptionForm::VCDRadioBox, 20, 1.4},
        {&TKorvoISOOutputOptionForm::SVCDRadioBox, 112, 5.6},
        {&TKorvoISOOutputOptionForm::AVIRadioBox, 7, 0.5},
    };
    for (const Row& row : rows) {
        Wizard w;
        TKorvoISOOutputOptionForm& f = *w.form;
        (f.*row.target)->setChecked(true);
        f.VideoWidthSpinEdit->setValue(100);
        // Audio item 0 leads to the codec name "None" with both codes 0.
        f.AVIAudioComboBox->setCurrentIndex(0);
        // An unchecked video box leads to video_flag 1.
        f.VideoCheckBox->setChecked(false);
        f.SegmentComboBox->setCurrentIndex(0);
        f.TrackComboBox->setCurrentIndex(1);
        f.SubTitleComboBox->setCurrentIndex(1);
        f.AngleComboBox->setCurrentIndex(3);
        f.FrameRateComboBox1->setCurrentIndex(4);
        f.Detect23fpsCheckBox->setChecked(true);
        f.OddRadioBox->setChecked(true);
        f.VolumeSpinEdit2->setValue(1.5);
        f.FinishBtn->click();
        const _VOB_INFO& item = *w.item;
        EXPECT_EQ(item.settings.mpeg_buffer_int, row.buffer_int);
        EXPECT_EQ(item.settings.mpeg_buffer_real, row.buffer_real);
        EXPECT_EQ(item.settings.avi_codec_name, "None");
        EXPECT_EQ(item.settings.avi_codec_codes[0], 0);
        EXPECT_EQ(item.settings.avi_codec_codes[1], 0);
        EXPECT_EQ(item.settings.video_flag, 1);
        // The settings' frame size follows the job, not the 100 typed into VideoWidthSpinEdit.
        EXPECT_EQ(std::pair(item.settings.frame_width, item.settings.frame_height),
                  std::pair(item.job.frame_width, item.job.frame_height));
        // Segment 0 gives title 0, and the odd field radio gives field mode 1; the other values
        // are the indices chosen above.
        EXPECT_EQ((std::vector<int>{item.reading.title_index, item.reading.audio_track_index, item.reading.subtitle_index,
                                    item.reading.angle, item.reading.frame_rate_choice, item.reading.detect_film,
                                    item.reading.field_mode}),
                  (std::vector<int>{0, 1, 1, 3, 4, 1, 1}));
        EXPECT_EQ(item.reading.downmix_gain, 1.5);
    }
}

TEST(OptionWizard, SegmentChangeRefillsTheTracksAndClampsTheChoices)
{
    Wizard w;
    // The saved choices are set on the source, and the form is rebuilt so it opens with them; the
    // reference v is the same wizard.
    w.item->reading.audio_track_index = 1;
    w.item->reading.subtitle_index = 1;
    Wizard& v = w;
    // The new form is built and then replaces the old one, which the unique_ptr destroys.
    v.form = std::make_unique<TKorvoISOOutputOptionForm>(nullptr, w.item.get(), w.fake.services);
    TKorvoISOOutputOptionForm& f = *v.form;
    EXPECT_EQ(items(f.TrackComboBox), (std::vector<std::string>{"English AC3 6ch", "Deutsch AC3 2ch"}));
    // Each track item carries its index in the title as data.
    EXPECT_EQ(f.TrackComboBox->itemData(1).toInt(), 1);
    EXPECT_EQ(items(f.SubTitleComboBox), (std::vector<std::string>{"None", "English"}));
    EXPECT_EQ(f.SubTitleComboBox->itemData(1).toInt(), 1);
    EXPECT_EQ(f.TrackComboBox->currentIndex(), 1);
    EXPECT_EQ(f.SubTitleComboBox->currentIndex(), 1);
    // The second title has no audio and no subpicture: the track list empties, only "None" remains
    // for subtitles, and both choices fall back to 0.
    f.SegmentComboBox->setCurrentIndex(1);
    EXPECT_TRUE(items(f.TrackComboBox).empty());
    EXPECT_EQ(items(f.SubTitleComboBox), (std::vector<std::string>{"None"}));
    EXPECT_EQ(f.SubTitleComboBox->currentIndex(), 0);
    f.FinishBtn->click();
    EXPECT_EQ(w.item->reading.title_index, 1);
    EXPECT_EQ(w.item->reading.audio_track_index, 0);
    EXPECT_EQ(w.item->reading.subtitle_index, 0);
}

TEST(OptionWizard, ProfileChangeRewritesTheCopyAndLoadingDoesNot)
{
    Wizard w("MPEG-4 Video Format");
    w.job();
    TKorvoISOOutputOptionForm& f = *w.form;
    f.NextBtnClick();
    // A profile change rewrites format, profile name, output extension and target in the working
    // copy, and the controls follow.
    f.OutputProfileComboBox->setCurrentIndex(f.OutputProfileComboBox->findText("DVD Video Format (*.vob)"));
    EXPECT_EQ(std::string(w.job().output_format->name), "dvd");
    EXPECT_EQ(w.job().profile_name, "DVD Video Format");
    EXPECT_EQ(w.job().output_path, "/videos/out/VTS_01_0.vob");
    EXPECT_EQ(f.TargetComboBox->currentText(), "ntsc-dvd");
    EXPECT_EQ(f.OutputVideoFileEdit->text(), "/videos/out/VTS_01_0.vob");
    // An audio profile switches video off; a video profile after it on again.
    f.OutputProfileComboBox->setCurrentIndex(f.OutputProfileComboBox->findText("MP3 - MPEG Layer-3 Audio (*.mp3)"));
    // An audio profile sets video_disable; the DivX profile after it clears the flag and unlocks
    // DVCheckBox again.
    EXPECT_EQ(w.job().video_disable, 1);
    EXPECT_TRUE(f.DVCheckBox->isChecked());
    f.OutputProfileComboBox->setCurrentIndex(f.OutputProfileComboBox->findText("DivX Movie (*.avi)"));
    EXPECT_EQ(w.job().video_disable, 0);
    EXPECT_FALSE(f.DVCheckBox->isChecked());
    EXPECT_TRUE(f.DVCheckBox->isEnabled());

    // While the controls are being loaded a change of profile does nothing.
    _JOB_OPTIONS shown = w.job();
    shown.profile_name = "PSP Video Format";
    const _JOB_OPTIONS before = shown;
    // The combo shows the loaded profile, but the change handler does not run while loading, so
    // the working job keeps DivX.
    f.LoadControls(&shown);
    EXPECT_TRUE(shown == before);
    EXPECT_EQ(w.job().profile_name, "DivX Movie");
    EXPECT_EQ(f.OutputProfileComboBox->currentText(), "PSP Video Format (*.mp4)");
}

TEST(OptionWizard, RegistriesAreWalkedOncePerFamily)
{
    // Clears the cached family lists, so the builds counted from here start from nothing.
    OptionFormUnitExit();
    const int before = FamilyListBuilds();
    Wizard w("MPEG-4 Video Format");
    w.form->OutputProfileComboBox->setCurrentIndex(0);  // PSP
    w.form->OutputProfileComboBox->setCurrentIndex(1);  // MPEG-4
    Wizard again("iPod MPEG-4 Movie");
    // Opening MPEG-4, switching to PSP and back, and opening an iPod wizard are expected to build
    // family lists once in all.
    EXPECT_EQ(FamilyListBuilds(), before + 1);
    EXPECT_EQ(items(w.form->FrameRateComboBox), (std::vector<std::string>{"25 - PAL", "29.97 - NTSC", "23.98 - FILM"}));
    EXPECT_EQ(items(w.form->SampleRateComboBox).front(), "22050");
    EXPECT_EQ(items(w.form->ChannelComboBox), (std::vector<std::string>{"1 (Mono)", "2 (Stereo)", "5.1 (5.1)"}));
    EXPECT_EQ(w.form->ChannelComboBox->itemData(2).toInt(), 6);
    const std::vector<std::string> video = items(w.form->VideoCodecComboBox);
    // libx264 is only listed when the linked libavcodec provides it.
    EXPECT_NE(std::find(video.begin(), video.end(), "libx264"), video.end());
}

TEST(OptionWizard, GotoFolderOpensTheOutputFolder)
{
    Wizard w;
    // The first call opens the folder of the current output path; with an empty name the second
    // call opens nothing, so one entry is recorded.
    w.form->GotoFolderBtnClick();
    enter(w.form->OutputVideoFileEdit, "");
    w.form->GotoFolderBtnClick();
    EXPECT_EQ(w.fake.shell.opened, (std::vector<std::string>{"/videos/out"}));
}

TEST(OptionWizard, SettingsPageHandlers)
{
    Wizard w;
    TKorvoISOOutputOptionForm& f = *w.form;
    f.OutputFileEdit->setText("/out/film.vob");
    f.VCDRadioBox->setChecked(true);
    // The VCD radio rewrites the .vob extension to .mpg and loads its video and audio rates.
    EXPECT_EQ(f.OutputFileEdit->text(), "/out/film.mpg");
    EXPECT_EQ(f.VBRSpinEdit->value(), 1150);
    EXPECT_EQ(f.ABRComboBox->currentText(), "224");
    f.SVCDRadioBox->setChecked(true);
    EXPECT_EQ(f.VBRSpinEdit->value(), 2376);
    EXPECT_EQ(f.VideoWidthSpinEdit->value(), 480);
    f.AVIRadioBox->setChecked(true);
    EXPECT_EQ(f.OutputFileEdit->text(), "/out/film.avi");
    // isVisibleTo works on a form that was never shown; isVisible would be false for every widget
    // here.
    EXPECT_FALSE(f.MPEGPanel->isVisibleTo(&f));
    // Audio item 3 enables the button and labels it "Audio ACM"; item 1 disables it and labels it
    // "Audio".
    f.AVIAudioComboBox->setCurrentIndex(3);
    EXPECT_EQ(f.AVIAudioBtn->text(), "Audio ACM");
    EXPECT_TRUE(f.AVIAudioBtn->isEnabled());
    f.AVIAudioComboBox->setCurrentIndex(1);
    EXPECT_EQ(f.AVIAudioBtn->text(), "Audio");
    EXPECT_FALSE(f.AVIAudioBtn->isEnabled());
    // Volume item 5 enables the size spin; item 1 disables it.
    f.VolumeComboBox->setCurrentIndex(5);
    EXPECT_TRUE(f.VolumeSizeSpinEdit->isEnabled());
    f.VolumeComboBox->setCurrentIndex(1);
    EXPECT_FALSE(f.VolumeSizeSpinEdit->isEnabled());
    f.Check2ndCheckBox->setChecked(true);
    EXPECT_TRUE(f.AVI2ndBtn->isEnabled());
    f.RatioComboBox->setCurrentIndex(3);
    // Restore sets the ratio combo back to its first item.
    f.RestoreBtnClick();
    EXPECT_EQ(f.RatioComboBox->currentIndex(), 0);
}

TEST(OptionWizard, RunnerShowsTheWizardModallyAndReportsFinish)
{
    FakeWindowServices fake;
    std::unique_ptr<_VOB_INFO> item = make_source();
    OptionWizardRunner runner(fake.services);
    struct Seen {
        int page = -1;
        int tab = -1;
    } seen;
    // Once the modal loop runs: note where it opened, change the size, finish.
    QTimer::singleShot(0, [&] {
        auto* wizard = qobject_cast<TKorvoISOOutputOptionForm*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        seen = {wizard->OptionPageControl->currentIndex(), wizard->OutputPageControl->currentIndex()};
        enter(wizard->FrameSizeComboBox, "320x240");
        wizard->FinishBtn->click();
    });
    // Naming FrameSizeComboBox opens the wizard on page 1, tab 1. run returns 1 after Finish, and
    // the size entered is in the source.
    EXPECT_EQ(runner.run(nullptr, item.get(), "FrameSizeComboBox"), 1);
    EXPECT_EQ(seen.page, 1);
    EXPECT_EQ(seen.tab, 1);
    EXPECT_EQ(std::pair(item->job.frame_width, item->job.frame_height), std::pair(320, 240));
    QTimer::singleShot(0, [] {
        auto* wizard = qobject_cast<TKorvoISOOutputOptionForm*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        enter(wizard->FrameSizeComboBox, "640x480");
        wizard->CancelBtn->click();
    });
    // Cancel makes run return 0, and the source keeps 320x240 despite the 640x480 entered.
    EXPECT_EQ(runner.run(nullptr, item.get(), nullptr), 0);
    EXPECT_EQ(std::pair(item->job.frame_width, item->job.frame_height), std::pair(320, 240));
}

}  // namespace

int main(int argc, char** argv)
{
    // The QApplication must exist before any widget is created, so it comes before gtest starts
    // the tests.
    QApplication app(argc, argv);
    // Every expected output path, such as /videos/out/VTS_01_0.vob, begins with this folder.
    g_outputing_path = "/videos/out";
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(60));
    return RUN_ALL_TESTS();
}

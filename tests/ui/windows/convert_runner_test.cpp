// The main window opens the convert window through its runner, over the
// engine and generated media: the clips come back to the source, a second
// run shows them, nothing else of the window flows into the source or the
// main window's defaults, and a source that does not open is no success.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include "convert/korvo_dvd2vcd_form.h"
#include "convert/title_decoder.h"
#include "platform/drive_provider.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/fixtures.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_callouts.h"
#include "ui/program_runners.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/vob_list_model.h"

namespace fs = std::filesystem;

namespace {

// Acts on the convert window once it has opened its source, inside its
// modal loop.
void when_open(std::function<void(TKorvoDVD2VCDForm&)> act)
{
    QTimer::singleShot(0, [act] {
        auto* form = qobject_cast<TKorvoDVD2VCDForm*>(QApplication::activeModalWidget());
        if (!form || (form->clips.empty() && !form->outcome))
            return when_open(act);
        act(*form);
    });
}

// Acts on the convert window once `ready` holds for it, inside its modal
// loop.
void when_window(std::function<bool(TKorvoDVD2VCDForm&)> ready, std::function<void(TKorvoDVD2VCDForm&)> act)
{
    QTimer::singleShot(1, [ready, act] {
        auto* form = qobject_cast<TKorvoDVD2VCDForm*>(QApplication::activeModalWidget());
        if (!form || !ready(*form))
            return when_window(ready, act);
        act(*form);
    });
}

// A run has ended in the window (it is idle again after converting).
bool run_ended(TKorvoDVD2VCDForm& form)
{
    return !form.worker_running() && form.outcome.has_value();
}

// What the convert window shows once its run has ended, read before the
// test closes it (an automatic window left open after a failed run).
struct WindowAtRunEnd {
    std::string status;
    bool visible = false;

    void close_when_read()
    {
        when_window(run_ended, [this](TKorvoDVD2VCDForm& form) {
            status = form.CapacityText->text().toStdString();
            visible = form.isVisible();
            form.reject();
        });
    }
};

std::vector<std::string> rows_of(const QListWidget* list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

class ConvertRunnerTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(scratch / "out");
        fakes.settings.values["outputing_path"] = (scratch / "out").string();
        runners.convert = &runner;
        window = std::make_unique<TKorvoDVDMainForm>(fakes.services, nullptr, runners, &drives);
    }
    void TearDown() override { window.reset(); }
    void select_row(int row)
    {
        QItemSelectionModel* selection = window->VobListView->selectionModel();
        selection->clearSelection();
        selection->select(window->vob_list()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    ScratchFolder scratch{"convert-runner"};
    FakeWindowServices fakes;
    ScriptedCallouts callouts;
    EngineTitleDecoder decoder;
    ConvertWindowRunner runner{fakes.services, decoder};
    WindowRunners runners;
    ListedDrives drives{{}};
    std::unique_ptr<TKorvoDVDMainForm> window;
};

TEST_F(ConvertRunnerTest, ClipsComeBackAndNothingElseLeaks)
{
    ASSERT_EQ(window->AddSourceFile(fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string()), 0);
    _VOB_INFO* record = window->vob_list()->record(0);
    ASSERT_NE(record, nullptr);
    const _READ_OPTIONS reading = record->reading;
    const _CONVERT_SETTINGS settings = record->settings;
    const _READ_OPTIONS main_reading = window->read_options;
    select_row(0);

    std::vector<std::string> first;
    when_open([&](TKorvoDVD2VCDForm& form) {
        EXPECT_TRUE(form.source_open);
        form.StartTimeEdit->setText("00:00:01");
        form.EndTimeEdit->setText("00:00:03");
        form.CreateClipBtn->click();
        first = rows_of(form.ClipListBox);
        form.reject();
    });
    window->ClipBtnClick();
    EXPECT_EQ(first, (std::vector<std::string>{"Convert All", "Chapter #0 ", "Chapter #1 ", "00:00:01 - 00:00:03"}));
    ASSERT_TRUE(record->saved_clips);
    EXPECT_EQ(record->saved_clips->size(), 4u);

    std::vector<std::string> second;
    when_open([&](TKorvoDVD2VCDForm& form) {
        second = rows_of(form.ClipListBox);
        form.SaveClipsBtn->click();
    });
    window->ClipBtnClick();
    EXPECT_EQ(second, first);
    // Preview size, file list and open outputs stay with the windows.
    EXPECT_EQ(record->reading.file_names, reading.file_names);
    EXPECT_EQ(record->reading.picture_width, reading.picture_width);
    EXPECT_EQ(record->reading.title_duration, reading.title_duration);
    EXPECT_EQ(record->reading.audio_format, reading.audio_format);
    EXPECT_EQ(record->settings.frame_width, settings.frame_width);
    EXPECT_EQ(record->settings.frame_height, settings.frame_height);
    EXPECT_EQ(window->read_options.source_path, main_reading.source_path);
    EXPECT_EQ(window->settings.frame_width, 352);
    EXPECT_FALSE(dvd_title_is_open());
    EXPECT_TRUE(callouts.boxes.empty());
}

TEST_F(ConvertRunnerTest, ASourceThatDoesNotOpenSaysSoAndTheBatchGoesOn)
{
    // A title set whose VOB is gone after it was added.
    fs::create_directories(scratch / "VIDEO_TS");
    fs::copy_file(fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO"), scratch / "VIDEO_TS" / "VTS_01_0.IFO");
    fs::copy_file(fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB"), scratch / "VIDEO_TS" / "VTS_01_1.VOB");
    ASSERT_EQ(window->AddSourceFile((scratch / "VIDEO_TS" / "VTS_01_0.IFO").string()), 0);
    ASSERT_EQ(window->AddSourceFile(fixture_path("vcd.mpg").string()), 1);
    fs::remove(scratch / "VIDEO_TS" / "VTS_01_1.VOB");
    fakes.prompts.asked.clear();
    // No one closes the window: it goes by itself after its box.
    window->ConvertWizBtnClick();
    ASSERT_FALSE(callouts.boxes.empty());
    EXPECT_EQ(callouts.boxes.back().text, "No corresponding vob file found.");
    ASSERT_EQ(fakes.prompts.asked.size(), 2u);
    EXPECT_EQ(fakes.prompts.asked[0].text,
              "The source \"" + (scratch / "VIDEO_TS" / "VTS_01_0.IFO").string() + "\" could not be opened.");
    EXPECT_EQ(fakes.prompts.asked[0].caption, "ERROR");
    EXPECT_EQ(fakes.prompts.asked[1].text,
              "Not every source was converted:\nVTS_01_0.IFO: could not be opened\nvcd.mpg: complete");
    EXPECT_EQ(fakes.prompts.asked[1].caption, "WARNING");
    EXPECT_TRUE(probe_output((scratch / "out" / "vcd.mp4").string()).opened);
}

TEST_F(ConvertRunnerTest, ABatchConvertsEveryCheckedSourceToPlayableFiles)
{
    ASSERT_EQ(window->AddSourceFile(fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string()), 0);
    ASSERT_EQ(window->AddSourceFile(fixture_path("vcd.mpg").string()), 1);
    ASSERT_EQ(window->AddSourceFile(fixture_path("lpcm16.mpg").string()), 2);
    fakes.prompts.asked.clear();
    window->ConvertWizBtn->click();
    ASSERT_EQ(fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(fakes.prompts.asked[0].text, "Converting Done!");
    EXPECT_EQ(fakes.prompts.asked[0].caption, "Information");
    const struct {
        const char* name;
        double seconds;
    } outputs[] = {{"VTS_01_0.mp4", 4.0}, {"vcd.mp4", 2.0}, {"lpcm16.mp4", 2.0}};
    for (const auto& output : outputs) {
        const ProbedOutput probed = probe_output((scratch / "out" / output.name).string());
        ASSERT_TRUE(probed.opened) << output.name;
        const ProbedOutputStream* video = probed.first("video");
        const ProbedOutputStream* audio = probed.first("audio");
        ASSERT_NE(video, nullptr) << output.name;
        ASSERT_NE(audio, nullptr) << output.name;
        EXPECT_EQ(video->codec, "mpeg4") << output.name;
        EXPECT_EQ(video->width, 320) << output.name;
        EXPECT_EQ(video->height, 240) << output.name;
        // The profile's 30000/1001 pictures a second over the source's length.
        EXPECT_EQ(video->rate_num * 1001, video->rate_den * 30000) << output.name;
        EXPECT_EQ(video->frames, int(output.seconds * 30000 / 1001)) << output.name;
        EXPECT_EQ(audio->codec, "aac") << output.name;
        EXPECT_NEAR(probed.duration, output.seconds, 0.2) << output.name;
        // The player's thumbnail beside it.
        EXPECT_TRUE(fs::exists(scratch / "out" / (fs::path(output.name).stem().string() + ".thm"))) << output.name;
    }
    EXPECT_FALSE(dvd_title_is_open());
    // The encoders' messages of the three set-ups are in the codec log.
    std::lock_guard guard(window->codec_log_lock);
    ASSERT_EQ(window->codec_log.size(), 3u);
    for (const std::string& line : window->codec_log) {
        EXPECT_EQ(line.rfind("[mpeg4 @ 0x", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.find(']')), "]intra_quant_bias = 0 inter_quant_bias = -64\n") << line;
    }
}

TEST_F(ConvertRunnerTest, ABatchNamesTheSourceThatFailedAndGoesOn)
{
    ASSERT_EQ(window->AddSourceFile(fixture_path("vcd.mpg").string()), 0);
    ASSERT_EQ(window->AddSourceFile(fixture_path("lpcm16.mpg").string()), 1);
    // The first source's output folder cannot be written.
    window->vob_list()->record(0)->job.output_path = (scratch / "missing" / "vcd.mp4").string();
    fakes.prompts.asked.clear();
    // The name is refused before a run; the automatic window stays open,
    // saying why, until the user closes it; then the batch goes on.
    WindowAtRunEnd at_end;
    at_end.close_when_read();
    window->ConvertWizBtn->click();
    EXPECT_TRUE(at_end.visible);
    EXPECT_EQ(at_end.status, "");
    ASSERT_EQ(fakes.prompts.asked.size(), 2u);
    const std::string box = "The folder of \"" + (scratch / "missing" / "vcd.mp4").string() +
                            "\" does not exist. Choose another output file name.";
    EXPECT_EQ(fakes.prompts.asked[0].text, box);
    EXPECT_EQ(fakes.prompts.asked[0].caption, "ERROR");
    EXPECT_EQ(fakes.prompts.asked[1].text,
              "Not every source was converted:\nvcd.mpg: failed (" + box + ")\nlpcm16.mpg: complete");
    EXPECT_TRUE(probe_output((scratch / "out" / "lpcm16.mp4").string()).opened);
}

std::string file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ConvertRunnerTest, NoKeepsAnExistingOutputAndTheBatchSaysSkipped)
{
    ASSERT_EQ(window->AddSourceFile(fixture_path("vcd.mpg").string()), 0);
    ASSERT_EQ(window->AddSourceFile(fixture_path("lpcm16.mpg").string()), 1);
    // A file the user put there after the sources were added.
    const fs::path kept = scratch / "out" / "vcd.mp4";
    ASSERT_EQ(window->vob_list()->record(0)->job.output_path, kept.string());
    const std::string earlier = "an earlier output the user keeps\n";
    std::ofstream(kept, std::ios::binary) << earlier;
    fakes.prompts.asked.clear();
    fakes.prompts.answers = {IDNO};
    window->ConvertWizBtn->click();
    ASSERT_EQ(fakes.prompts.asked.size(), 2u);
    EXPECT_EQ(fakes.prompts.asked[0].text, "The file \"" + kept.string() + "\" already exists. Replace it?");
    EXPECT_EQ(fakes.prompts.asked[0].caption, "QUERY");
    EXPECT_EQ(fakes.prompts.asked[1].text, "Not every source was converted:\nvcd.mpg: skipped\nlpcm16.mpg: complete");
    EXPECT_EQ(file_bytes(kept), earlier);
    // Nothing was written beside it either; the next source converted.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch / "out"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"lpcm16.mp4", "lpcm16.thm", "vcd.mp4"}));
    EXPECT_TRUE(probe_output((scratch / "out" / "lpcm16.mp4").string()).opened);
}

TEST_F(ConvertRunnerTest, StopOverAnExistingOutputKeepsItAndSaysWhereThePartialOutputWent)
{
    ASSERT_EQ(window->AddSourceFile(fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string()), 0);
    const fs::path kept = scratch / "out" / "VTS_01_0.mp4";
    const std::string earlier = "a complete earlier output\n";
    std::ofstream(kept, std::ios::binary) << earlier;
    fakes.prompts.answers = {IDYES};  // replace it, once the new output is complete
    std::string status;
    // Stop after the first pictures: the automatic window stays open.
    when_window([](TKorvoDVD2VCDForm& form) { return form.MainGauge->maximum() > 1 && form.MainGauge->value() >= 10; },
                [&](TKorvoDVD2VCDForm& form) {
                    form.ConvertBtn->click();
                    when_window(run_ended, [&](TKorvoDVD2VCDForm& stopped) {
                        status = stopped.CapacityText->text().toStdString();
                        stopped.reject();
                    });
                });
    window->ConvertWizBtnClick();
    EXPECT_EQ(status, "Convert stopped; saved as \"VTS_01_0 (2).mp4\"");
    EXPECT_EQ(file_bytes(kept), earlier);
    const ProbedOutput partial = probe_output((scratch / "out" / "VTS_01_0 (2).mp4").string());
    ASSERT_TRUE(partial.opened);
    ASSERT_NE(partial.first("video"), nullptr);
    EXPECT_GE(partial.first("video")->frames, 10);
    EXPECT_LT(partial.first("video")->frames, 119);
    ASSERT_FALSE(fakes.prompts.asked.empty());
    EXPECT_EQ(fakes.prompts.asked.back().text, "Not every source was converted:\nVTS_01_0.IFO: stopped (kept as \"" +
                                                   (scratch / "out" / "VTS_01_0 (2).mp4").string() + "\")");
}

TEST_F(ConvertRunnerTest, AFailedRunKeepsAnExistingOutputAndTheAutomaticWindowOpen)
{
    ASSERT_EQ(window->AddSourceFile(fixture_path("vcd.mpg").string()), 0);
    const fs::path kept = scratch / "out" / "vcd.mp4";
    const std::string earlier = "a complete earlier output\n";
    std::ofstream(kept, std::ios::binary) << earlier;
    // A stream copy has no source stream to copy from: the run fails.
    window->vob_list()->record(0)->job.video_stream_copy = 1;
    fakes.prompts.asked.clear();
    fakes.prompts.answers = {IDYES};
    WindowAtRunEnd at_end;
    at_end.close_when_read();
    window->ConvertWizBtnClick();
    EXPECT_TRUE(at_end.visible);
    EXPECT_EQ(at_end.status, "Convert failed");
    EXPECT_EQ(file_bytes(kept), earlier);
    ASSERT_EQ(fakes.prompts.asked.size(), 3u);
    EXPECT_EQ(fakes.prompts.asked[1].caption, "ERROR");
    EXPECT_EQ(fakes.prompts.asked[2].text,
              "Not every source was converted:\nvcd.mpg: failed (" + fakes.prompts.asked[1].text + ")");
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch / "out"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"vcd.mp4"}));
}

// What the automatic window shows once its run has ended, read before the
// test closes it.
struct EndedWindow {
    bool usable = false;  // title open, Convert and the clip controls enabled
    int gauge_maximum = -1;
    int gauge_value = -1;
    std::string status;
};

void read_and_close_when_ended(EndedWindow& seen)
{
    when_window(run_ended, [&seen](TKorvoDVD2VCDForm& form) {
        seen.usable = form.isVisible() && form.source_open && form.ConvertBtn->isEnabled() &&
                      form.TrackBar1->isEnabled() && form.CreateClipBtn->isEnabled() && form.ClipListBox->isEnabled();
        seen.gauge_maximum = form.MainGauge->maximum();
        seen.gauge_value = form.MainGauge->value();
        seen.status = form.CapacityText->text().toStdString();
        form.reject();
    });
}

// A title set whose VOB was cut short, alone in a batch, through the real
// transcoder: one WARNING says what is missing and why, the window stays
// open and can convert again, and the summary says where the partial output
// went. Run again over that output with Yes, it stays as it was (only a
// complete output replaces a file) and the new one goes beside it.
TEST_F(ConvertRunnerTest, AnIncompleteSourceInABatchOfOneSaysWhyAndWhereItsOutputWent)
{
    ASSERT_EQ(window->AddSourceFile(fixture_path("damaged/truncated/VIDEO_TS/VTS_01_0.IFO").string()), 0);
    const fs::path output = scratch / "out" / "VTS_01_0.mp4";
    ASSERT_EQ(window->vob_list()->record(0)->job.output_path, output.string());
    const std::string warning = "The output is incomplete: 00:01 of 00:03 of the source could not be read.\n"
                                "Reason: Ocurred error while reading DVD video";
    fakes.prompts.asked.clear();
    EndedWindow first;
    read_and_close_when_ended(first);
    window->ConvertWizBtnClick();
    ASSERT_EQ(fakes.prompts.asked.size(), 2u);
    EXPECT_EQ(fakes.prompts.asked[0].text, warning);
    EXPECT_EQ(fakes.prompts.asked[0].caption, "WARNING");
    EXPECT_EQ(fakes.prompts.asked[0].type, unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(fakes.prompts.asked[1].text,
              "Not every source was converted:\nVTS_01_0.IFO: incomplete (kept as \"" + output.string() + "\")");
    EXPECT_EQ(fakes.prompts.asked[1].caption, "WARNING");
    EXPECT_TRUE(callouts.boxes.empty());
    EXPECT_TRUE(first.usable);
    EXPECT_EQ(first.status, "Convert incomplete");
    EXPECT_EQ(first.gauge_maximum, 75);
    EXPECT_EQ(first.gauge_value, 55);
    const std::string partial = file_bytes(output);
    // The 55 pictures read, at the profile's 30000/1001 a second.
    ASSERT_EQ(probe_output(output.string()).first("video")->frames, 65);

    fakes.prompts.asked.clear();
    fakes.prompts.answers = {IDYES};
    EndedWindow second;
    read_and_close_when_ended(second);
    window->ConvertWizBtnClick();
    const fs::path beside = scratch / "out" / "VTS_01_0 (2).mp4";
    ASSERT_EQ(fakes.prompts.asked.size(), 3u);
    // The first run left its thumbnail beside its output: the question
    // names both.
    EXPECT_EQ(fakes.prompts.asked[0].text, "The files \"" + output.string() + "\" and \"" +
                                               (scratch / "out" / "VTS_01_0.thm").string() +
                                               "\" already exist. Replace them?");
    EXPECT_EQ(fakes.prompts.asked[1].text, warning);
    EXPECT_EQ(fakes.prompts.asked[2].text,
              "Not every source was converted:\nVTS_01_0.IFO: incomplete (kept as \"" + beside.string() + "\")");
    EXPECT_EQ(file_bytes(output), partial);
    EXPECT_EQ(probe_output(beside.string()).first("video")->frames, 65);
    EXPECT_TRUE(second.usable);
    EXPECT_EQ(second.status, "Convert incomplete; saved as \"VTS_01_0 (2).mp4\"");
}

// Two discs' title sets of one name, the first damaged, over an earlier
// output of that name, with Yes to every question: the damaged run keeps
// its output beside the earlier one, under the name the second row had
// planned, and the second row, when its run comes, takes the next name no
// run of the batch wrote. Nothing the batch kept is replaced, and the
// summary says where each output is.
TEST_F(ConvertRunnerTest, ABatchNeverReplacesAnOutputItKept)
{
    ASSERT_EQ(window->AddSourceFile(fixture_path("damaged/truncated/VIDEO_TS/VTS_01_0.IFO").string()), 0);
    ASSERT_EQ(window->AddSourceFile(fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string()), 1);
    const fs::path out = scratch / "out";
    ASSERT_EQ(window->vob_list()->record(0)->job.output_path, (out / "VTS_01_0.mp4").string());
    ASSERT_EQ(window->vob_list()->record(1)->job.output_path, (out / "VTS_01_0 (2).mp4").string());
    const std::string earlier_video = "an earlier output\n", earlier_thumbnail = "its thumbnail\n";
    std::ofstream(out / "VTS_01_0.mp4", std::ios::binary) << earlier_video;
    std::ofstream(out / "VTS_01_0.thm", std::ios::binary) << earlier_thumbnail;
    fakes.prompts.asked.clear();
    fakes.prompts.answers = {IDYES, IDYES, IDYES, IDYES};
    // What the damaged run kept, read when its window (left open) ends.
    const fs::path kept = out / "VTS_01_0 (2).mp4", kept_thumbnail = out / "VTS_01_0 (2).thm";
    std::string kept_bytes, kept_thumbnail_bytes;
    when_window(run_ended, [&](TKorvoDVD2VCDForm& form) {
        kept_bytes = file_bytes(kept);
        kept_thumbnail_bytes = file_bytes(kept_thumbnail);
        form.reject();
    });
    window->ConvertWizBtnClick();
    // The " (2)" rule over the row's name as it stood.
    const fs::path second = out / "VTS_01_0 (2) (2).mp4";
    ASSERT_EQ(fakes.prompts.asked.size(), 3u);
    EXPECT_EQ(fakes.prompts.asked[0].text, "The files \"" + (out / "VTS_01_0.mp4").string() + "\" and \"" +
                                               (out / "VTS_01_0.thm").string() + "\" already exist. Replace them?");
    EXPECT_EQ(fakes.prompts.asked[1].caption, "WARNING");
    EXPECT_EQ(fakes.prompts.asked[2].text, "Not every source was converted:\n"
                                           "truncated/VIDEO_TS/VTS_01_0.IFO: incomplete (kept as \"" +
                                               kept.string() + "\")\n"
                                                               "dvd1/VIDEO_TS/VTS_01_0.IFO: complete (saved as \"" +
                                               second.string() + "\")");
    // The earlier files and what the batch kept are as they were.
    EXPECT_EQ(file_bytes(out / "VTS_01_0.mp4"), earlier_video);
    EXPECT_EQ(file_bytes(out / "VTS_01_0.thm"), earlier_thumbnail);
    ASSERT_FALSE(kept_bytes.empty());
    ASSERT_FALSE(kept_thumbnail_bytes.empty());
    EXPECT_EQ(file_bytes(kept), kept_bytes);
    EXPECT_EQ(file_bytes(kept_thumbnail), kept_thumbnail_bytes);
    EXPECT_EQ(probe_output(kept.string()).first("video")->frames, 65);
    // The second title set's whole 4 s at the profile's 30000/1001 a second,
    // under the name its row now shows.
    EXPECT_EQ(probe_output(second.string()).first("video")->frames, int(4.0 * 30000 / 1001));
    EXPECT_TRUE(fs::exists(out / "VTS_01_0 (2) (2).thm"));
    EXPECT_EQ(window->vob_list()->record(1)->job.output_path, second.string());
}

TEST_F(ConvertRunnerTest, StopHalfwayLeavesAPlayableFileAndTheWindowOpen)
{
    ASSERT_EQ(window->AddSourceFile(fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string()), 0);
    select_row(0);
    int stopped_at = 0;
    std::optional<ConversionEnd> outcome;
    when_open([&](TKorvoDVD2VCDForm& form) {
        form.ConvertBtn->click();
        // Stop once about half of the pictures are done.
        auto watch = std::make_shared<std::function<void()>>();
        *watch = [&form, &stopped_at, &outcome, step = std::weak_ptr(watch)] {
            if (form.MainGauge->maximum() > 1 && form.MainGauge->value() >= form.MainGauge->maximum() / 2 &&
                !stopped_at) {
                stopped_at = form.MainGauge->value();
                form.ConvertBtn->click();
            }
            if (stopped_at && !form.worker_running()) {
                outcome = form.outcome ? std::optional(form.outcome->end) : std::nullopt;
                EXPECT_EQ(form.ConvertBtn->text(), "Convert");
                EXPECT_TRUE(form.isVisible());
                EXPECT_TRUE(form.source_open);
                form.reject();
                return;
            }
            if (auto next = step.lock())
                QTimer::singleShot(1, [next] { (*next)(); });
        };
        (*watch)();
    });
    window->ClipBtnClick();
    EXPECT_EQ(outcome, ConversionEnd::Stopped);
    ASSERT_GE(stopped_at, 50);  // of the 100 pictures of 4 s at 25 a second
    const ProbedOutput probed = probe_output((scratch / "out" / "VTS_01_0.mp4").string());
    ASSERT_TRUE(probed.opened);
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_GE(probed.first("video")->frames, stopped_at);
    EXPECT_LT(probed.first("video")->frames, 119);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(120));
    return RUN_ALL_TESTS();
}

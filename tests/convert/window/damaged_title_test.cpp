// Damaged copies of whole titles in the convert window -- a zeroed middle
// third, a VOB cut short, the middle-zeroed VOB opened as a loose file --
// end incomplete with one WARNING and never replace a good earlier output
// however the user agreed (Yes); the intact title's output does. Stopped
// past a gap, the window reads the picture's time. The truth of the time
// the damage takes is the damage table's (the outputs themselves).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include "convert/clip_list.h"
#include "convert/clip_window_messages.h"
#include "convert/korvo_dvd2vcd_form.h"
#include "convert/output_profiles.h"
#include "convert/title_decoder.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/convert/window/worker_window.h"
#include "tests/support/dump_tool.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProfile = "MPEG-1 Video Format";
constexpr const char* kEarlierText = "an earlier output";

// The decoding time (seconds) of the intact VOB's video where byte
// `offset` lies: that of the first video packet at or after it, or the end
// of the last picture past the last one.
class VideoClockOracle {
public:
    explicit VideoClockOracle(const fs::path& vob) : packets_(probe_video_packets(vob.string())) {}
    bool ok() const { return !packets_.empty(); }
    double at(int64_t offset) const
    {
        for (const ProbedVideoPacket& p : packets_)
            if (p.pos >= offset)
                return p.dts;
        return packets_.back().dts + packets_.back().duration;
    }

private:
    std::vector<ProbedVideoPacket> packets_;
};

// The damaged sectors [first, end) of a copy, from the recipe's list.
bool damaged_sectors(const std::string& standard, const std::string& copy, int64_t* first, int64_t* end)
{
    std::ifstream list(fixture_path("damaged-titles/" + standard + "/damage.txt"));
    std::string name;
    while (list >> name >> *first >> *end)
        if (name == copy)
            return true;
    return false;
}

// MM:SS as the run writes it.
double mmss_seconds(const std::string& text)
{
    int minutes = 0, seconds = 0;
    return std::sscanf(text.c_str(), "%d:%d", &minutes, &seconds) == 2 ? minutes * 60.0 + seconds : -1;
}

// The "MM:SS" missing in an incomplete warning; "" for another text.
std::string missing_in(const std::string& warning)
{
    const std::string head = "The output is incomplete: ";
    return warning.rfind(head, 0) == 0 ? warning.substr(head.size(), 5) : "";
}

struct Row {
    const char* name;
    const char* folder;      // under the fixtures, holding VIDEO_TS/
    const char* damage;      // the copy's name in damage.txt; null: intact
    bool loose;              // the VOB opened as a loose file
    bool read_error;         // the decoder's read-error box comes before the warning
    double truth = 0;        // filled in: seconds the damage took
};

// What the row opens: the VOB (loose) or the title set's IFO.
std::string source_path(const Row& row)
{
    return (fixture_path(row.folder) / "VIDEO_TS" / (row.loose ? "VTS_01_1.VOB" : "VTS_01_0.IFO")).string();
}

std::string tool_source(const Row& row)
{
    return row.loose ? "--file '" + source_path(row) + "'" : "--ifo '" + source_path(row) + "' --title 1";
}

// The convert window over the engine, automatic as a batch opens it, on
// the row's source; it converts as soon as it has opened it.
std::unique_ptr<_VOB_INFO> window_record(const Row& row, const fs::path& output)
{
    auto record = std::make_unique<_VOB_INFO>();
    ReadOptionsInit(&record->reading);
    ConvertSettingsInit(&record->settings);
    ConvertSettingsInitExtra(&record->settings);
    record->reading.use_aspi = 0;
    record->single_file = row.loose ? 1 : 0;
    record->source_path = source_path(row);
    record->job = profile_job(kProfile, output.string());
    record->job.output_path = output.string();  // a job's copy keeps its own names
    return record;
}

// The convert window agreed to replace a good earlier output (Yes): a
// damaged title's incomplete output goes beside it with one WARNING, an
// intact title's replaces it. What each damage costs, through the run and
// the tool, is the damage table's.
TEST(DamagedTitles, TheWindowNeverReplacesAGoodOutputWithAnIncompleteOne)
{
    const Row rows[] = {
        {"ntsc intact", "damaged-titles/ntsc/intact", nullptr, false, false},
        {"ntsc zero-middle", "damaged-titles/ntsc/zero-middle", "zero-middle", false, false},
        {"pal cut", "damaged-titles/pal/cut", "cut", false, true},
        {"pal zero-middle loose", "damaged-titles/pal/zero-middle", "zero-middle", true, false},
    };
    const ScratchFolder scratch("damaged-titles");
    for (size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.name);
        const bool damaged = row.damage != nullptr;
        const fs::path window_output = scratch / (std::to_string(index) + "-window.mpg");
        touch(window_output, kEarlierText);
        auto record = window_record(row, window_output);
        record->reading.frame_rate_choice = int(index % 5);
        EngineTitleDecoder decoder;
        FakeWindowServices fakes;
        fakes.prompts.answers = {IDYES};
        auto form = std::make_unique<TKorvoDVD2VCDForm>(nullptr, true, record.get(), fakes.services, decoder);
        form->show();
        QCoreApplication::processEvents();  // WM_CLIP_OPEN, then the run
        pump_until([&] { return form->outcome.has_value() && !form->worker_running(); });
        ASSERT_TRUE(form->outcome);
        ASSERT_FALSE(fakes.prompts.asked.empty());
        EXPECT_EQ(fakes.prompts.asked[0].text, "The file \"" + window_output.string() + "\" already exists. Replace it?");
        if (!damaged) {
            EXPECT_EQ(form->outcome->end, ConversionEnd::Complete);
            EXPECT_NE(read_file(window_output), kEarlierText);
        } else {
            EXPECT_EQ(form->outcome->end, ConversionEnd::Incomplete);
            ASSERT_FALSE(form->outcome->messages.empty());
            const std::string warning = form->outcome->messages.back();
            EXPECT_NE(missing_in(warning), "") << warning;
            EXPECT_EQ(fakes.prompts.asked.back().text, warning);
            EXPECT_EQ(fakes.prompts.asked.back().caption, "WARNING");
            EXPECT_EQ(form->CapacityText->text().toStdString(),
                      "Convert incomplete; saved as \"" + window_output.stem().string() + " (2).mpg\"");
            EXPECT_EQ(read_file(window_output), kEarlierText);
        }
        form.reset();
    }
}

// Stop pressed once the pictures are past the middle third's gap: the
// time box, the slider and the gauge read the time of the picture the run
// got to (the pictures delivered plus what the gap took, by the oracle),
// not the pictures delivered. A run to the end shows one WARNING, the
// tool's own text.
TEST(DamagedTitles, TheWindowReadsThePicturesTimePastAGap)
{
    const HangGuard guard(std::chrono::seconds(300));
    const Row row{"ntsc zero-middle", "damaged-titles/ntsc/zero-middle", "zero-middle", false, false};
    int64_t first = 0, end = 0;
    ASSERT_TRUE(damaged_sectors("ntsc", row.damage, &first, &end));
    const VideoClockOracle oracle(fixture_path("damaged-titles/ntsc/intact/VIDEO_TS/VTS_01_1.VOB"));
    ASSERT_TRUE(oracle.ok());
    const double truth = oracle.at(end * 2048) - oracle.at(first * 2048);
    const ScratchFolder scratch("damaged-window-time");
    const double period = 1.0 / 25;  // the default frame-rate choice
    auto record = window_record(row, scratch / "stopped.mpg");
    record->reading.frame_rate_choice = kFrameRateDefault;
    EngineTitleDecoder decoder;
    FakeWindowServices fakes;
    auto form = std::make_unique<TKorvoDVD2VCDForm>(nullptr, true, record.get(), fakes.services, decoder);
    form->show();
    // Stop once the pictures delivered reach 8 s of the title by the
    // oracle: past the gap, which ends at two thirds of the 10 s.
    const int stop_after = int((8.0 - truth) / period);
    pump_until([&] {
        const auto progress = std::count(form->handled_messages.begin(), form->handled_messages.end(),
                                         unsigned(WM_CLIP_PROGRESS));
        if (progress >= stop_after && form->worker_running() && !form->stop_request)
            form->ConvertBtn->click();
        return form->outcome.has_value() && !form->worker_running();
    });
    ASSERT_TRUE(form->outcome);
    EXPECT_EQ(form->outcome->end, ConversionEnd::Stopped);
    const double picture_time = form->outcome->frames_done * period + truth;
    std::printf("stopped at %d pictures: %.2f s by the oracle; box %s, slider %d, gauge %d\n",
                form->outcome->frames_done, picture_time, form->JumpToTimeEdit->text().toStdString().c_str(),
                form->TrackBar1->value(), form->MainGauge->value());
    ASSERT_GT(picture_time, 7.5);
    const std::optional<int> box = ParseHms(form->JumpToTimeEdit->text().toStdString());
    ASSERT_TRUE(box);
    EXPECT_NEAR(*box + 0.5, picture_time, 1.0);  // whole seconds, cut
    EXPECT_NEAR(form->TrackBar1->value() * form->title_length() / 500, picture_time, 1.0);
    EXPECT_NEAR(form->MainGauge->value() * period, picture_time, 1.0);
    EXPECT_EQ(fakes.prompts.asked.size(), 0u);
    form.reset();

    // To the end: one WARNING, the tool's text.
    const fs::path tool_output = scratch / "tool.mpg";
    const std::string json = run_command(dump_tool(3) + " convert " + tool_source(row) + " --profile '" + kProfile +
                                         "' --frame-rate " + std::to_string(kFrameRateDefault) + " '" +
                                         tool_output.string() + "' 2>/dev/null");
    auto whole = window_record(row, scratch / "whole.mpg");
    whole->reading.frame_rate_choice = kFrameRateDefault;
    FakeWindowServices answers;
    form = std::make_unique<TKorvoDVD2VCDForm>(nullptr, true, whole.get(), answers.services, decoder);
    form->show();
    pump_until([&] { return form->outcome.has_value() && !form->worker_running(); });
    ASSERT_TRUE(form->outcome);
    EXPECT_EQ(form->outcome->end, ConversionEnd::Incomplete);
    ASSERT_EQ(answers.prompts.asked.size(), 1u);
    EXPECT_EQ(answers.prompts.asked[0].caption, "WARNING");
    const std::string warning = answers.prompts.asked[0].text;
    EXPECT_NEAR(mmss_seconds(missing_in(warning)), truth, 1.0) << warning;
    EXPECT_NE(json.find("\"" + warning + "\""), std::string::npos) << json;
    form.reset();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(300));
    return RUN_ALL_TESTS();
}

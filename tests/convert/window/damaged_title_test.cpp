// Damaged copies of whole titles in the convert window -- a zeroed middle
// third, a VOB cut short, the middle-zeroed VOB opened as a loose file --
// end incomplete with one WARNING and never replace a good earlier output
// however the user agreed (Yes); the intact title's output does. Stopped
// past a gap, the window reads the picture's time; stopped anywhere, its
// gauge stands at the picture shown. The truth of the time the damage
// takes is the damage table's (the outputs themselves).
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
#include "tests/convert/window/picture_clock_oracle.h"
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

// A source opened at a frame-rate choice, as the tool opens it.
bool open_row(const Row& row, int choice, ConversionSource* source)
{
    dvd_set_decode_mode(kDecodeAudioVideo);
    source->open.audio_format = -1;
    source->open.target_rate = choice;
    return row.loose ? source->open_file(source_path(row)) : source->open_ifo(source_path(row), 0);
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

// The window's place, as the user sees it, against the picture it shows:
// which picture of the intact title that is (libavcodec) gives its own
// time. Stopped once the pictures are past the damage, the time box, the
// slider and the gauge read that time; a run that goes on to the title's
// end shows the end, with its last picture (never black, never the title's
// start) after its one WARNING, the tool's own text. A run whose source
// ends early stays at its last picture.
struct PlaceRow {
    Row row;
    bool reaches_end;   // the run's pictures go on to the title's end
};

// The time box, the slider and the gauge agree with a picture at `truth`
// seconds (the gauge counts the pictures up to and with it, at 25 a second).
void expect_place(const TKorvoDVD2VCDForm& form, double truth)
{
    constexpr double kPicture = 1.0 / 25;
    const std::optional<int> box = ParseHms(form.JumpToTimeEdit->text().toStdString());
    ASSERT_TRUE(box);
    // Whole seconds, cut: a picture within a picture of a whole second may
    // read either side.
    EXPECT_LE(std::fabs(*box + 0.5 - truth), 0.5 + kPicture) << form.JumpToTimeEdit->text().toStdString();
    EXPECT_NEAR(form.TrackBar1->value() * form.title_length() / 500, truth, 2 * kPicture);
    EXPECT_NEAR(form.MainGauge->value() * kPicture, truth, 2 * kPicture);
}

// Presses Stop once the run has reported `progress` pictures, and waits
// for the run's end.
void stop_after_progress(TKorvoDVD2VCDForm& form, int progress)
{
    pump_until([&] {
        const auto reported =
            std::count(form.handled_messages.begin(), form.handled_messages.end(), unsigned(WM_CLIP_PROGRESS));
        if (reported >= progress && form.worker_running() && !form.stop_request)
            form.ConvertBtn->click();
        return form.outcome.has_value() && !form.worker_running();
    });
}

// A shown picture is one of the intact title's when its thumbnail is this
// near (the preview's crop and scaling stay below it; a black picture, or
// another scene, lie far above it).
constexpr double kSamePicture = 20.0;

// Every picture the title decoder hands out is stamped with its own time:
// the time stamp, from the title's first picture, of the intact title's
// picture it shows (libavcodec, by content), on the intact titles and past
// damage at the head or in the middle, from a title set and from a loose
// VOB. Read at the source's own rate, so that every picture is handed out.
// Next to damage the decoder hides a lost picture behind an earlier one:
// such a picture keeps its own stamp, later than what it shows, on the
// title's picture times.
TEST(DamagedTitles, EveryPictureIsStampedWithItsOwnTime)
{
    struct StampRow {
        Row row;
        int choice;        // the source's own rate
        const char* intact;  // the intact title's pictures, under the fixtures
    };
    constexpr const char* kNtsc = "damaged-titles/ntsc/intact/VIDEO_TS/VTS_01_1.VOB";
    constexpr const char* kPal = "damaged-titles/pal/intact/VIDEO_TS/VTS_01_1.VOB";
    const StampRow rows[] = {
        {{"ntsc intact", "damaged-titles/ntsc/intact", nullptr, false, false}, 3, kNtsc},
        {{"pal intact", "damaged-titles/pal/intact", nullptr, false, false}, 2, kPal},
        {{"ntsc intact loose", "damaged-titles/ntsc/intact", nullptr, true, false}, 3, kNtsc},
        {{"ntsc zero-head", "damaged-titles/ntsc/zero-head", "zero-head", false, false}, 3, kNtsc},
        {{"pal zero-head", "damaged-titles/pal/zero-head", "zero-head", false, false}, 2, kPal},
        {{"pal zero-head loose", "damaged-titles/pal/zero-head", "zero-head", true, false}, 2, kPal},
        {{"ntsc zero-middle", "damaged-titles/ntsc/zero-middle", "zero-middle", false, false}, 3, kNtsc},
        {{"pal garbage-middle", "damaged-titles/pal/garbage-middle", "garbage-middle", false, false}, 2, kPal},
        // A title of two cells (chapters) in a VOB shared with another
        // title: the truth is the program stream it was authored from.
        {{"two cells", "dvd1", nullptr, false, false}, 2, "dvd1-a.mpg"},
    };
    for (const StampRow& r : rows) {
        SCOPED_TRACE(r.row.name);
        const PictureClockOracle pictures(fixture_path(r.intact).string());
        ASSERT_TRUE(pictures.ok());
        ConversionSource source;
        ASSERT_TRUE(open_row(r.row, r.choice, &source)) << LastErrorText;
        _FRAME_INFO frame;
        int32_t width = 0, height = 0, count = 0;
        const int16_t* pcm = nullptr;
        int handed_out = 0, same = 0;
        double first = -1, last = -1;
        while (dvd_get_next_frame(&frame, &width, &height, &pcm, &count)) {
            ++handed_out;
            ASSERT_GE(frame.stamp, 0) << handed_out;
            EXPECT_GT(frame.stamp, last) << handed_out;
            if (first < 0)
                first = frame.stamp;
            last = frame.stamp;
            // Its luma at full range, as a grey picture.
            QImage grey(width, height, QImage::Format_Grayscale8);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    grey.scanLine(y)[x] =
                        uint8_t(std::clamp((frame.y[size_t(y) * size_t(width) + size_t(x)] - 16) * 255 / 219, 0, 255));
            double distance = 0;
            const double truth = pictures.time_of(grey, &distance);
            ASSERT_LT(distance, kSamePicture) << handed_out;
            EXPECT_TRUE(pictures.is_picture_time(frame.stamp)) << frame.stamp;
            EXPECT_GT(frame.stamp, truth - 0.0015) << handed_out;
            // The stamps are read in whole milliseconds.
            if (std::fabs(frame.stamp - truth) < 0.0015)
                ++same;
            else
                std::printf("  picture %d stamped %.3f s shows %.3f s\n", handed_out, frame.stamp, truth);
        }
        source.close();
        std::printf("%s: %d pictures stamped %.3f .. %.3f s, %d show their own time\n", r.row.name, handed_out, first,
                    last, same);
        if (!r.row.damage) {
            EXPECT_EQ(handed_out, pictures.count());
            EXPECT_EQ(same, handed_out);
        } else {
            EXPECT_GT(handed_out, pictures.count() / 2);
            EXPECT_GE(same, handed_out - 12);
        }
    }
}

TEST(DamagedTitles, TheWindowReadsThePicturesOwnTime)
{
    const HangGuard guard(std::chrono::seconds(600));
    const PlaceRow rows[] = {
        {{"ntsc zero-middle", "damaged-titles/ntsc/zero-middle", "zero-middle", false, false}, true},
        {{"ntsc garbage-middle", "damaged-titles/ntsc/garbage-middle", "garbage-middle", false, false}, true},
        {{"pal zero-middle", "damaged-titles/pal/zero-middle", "zero-middle", false, false}, true},
        {{"ntsc zero-middle loose", "damaged-titles/ntsc/zero-middle", "zero-middle", true, false}, true},
        {{"pal cut", "damaged-titles/pal/cut", "cut", false, true}, false},
    };
    const ScratchFolder scratch("damaged-window-time");
    for (size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index].row;
        SCOPED_TRACE(row.name);
        const std::string standard = fs::path(row.folder).parent_path().filename().string();
        const std::string intact = fixture_path("damaged-titles/" + standard + "/intact/VIDEO_TS/VTS_01_1.VOB").string();
        const PictureClockOracle pictures(intact);
        ASSERT_TRUE(pictures.ok());
        int64_t first = 0, end = 0;
        ASSERT_TRUE(damaged_sectors(standard, row.damage, &first, &end));
        const VideoClockOracle clock(intact);
        ASSERT_TRUE(clock.ok());
        // Where the damage ends on the title's clock (its first picture's
        // decoding time is the title's start, near enough to place a stop).
        const double damage_end = clock.at(end * 2048) - clock.at(0);
        const double lost = clock.at(end * 2048) - clock.at(first * 2048);
        const double period = 1.0 / 25;  // the default frame-rate choice
        EngineTitleDecoder decoder;

        if (rows[index].reaches_end) {
            // Stopped when the pictures delivered, counted with what the
            // damage took, stand 1.3 s past it.
            auto record = window_record(row, scratch / (std::to_string(index) + "-stopped.mpg"));
            record->reading.frame_rate_choice = kFrameRateDefault;
            FakeWindowServices fakes;
            auto form = std::make_unique<TKorvoDVD2VCDForm>(nullptr, true, record.get(), fakes.services, decoder);
            form->show();
            const int stop_after = int((damage_end + 1.3 - lost) / period);
            stop_after_progress(*form, stop_after);
            ASSERT_TRUE(form->outcome);
            EXPECT_EQ(form->outcome->end, ConversionEnd::Stopped);
            double distance = 0;
            const double truth = pictures.time_of(form->VideoShow->picture(), &distance);
            std::printf("%s stopped: picture at %.2f s (distance %.1f), damage ends %.2f s; box %s, slider %d, "
                        "gauge %d\n",
                        row.name, truth, distance, damage_end, form->JumpToTimeEdit->text().toStdString().c_str(),
                        form->TrackBar1->value(), form->MainGauge->value());
            ASSERT_LT(distance, kSamePicture);
            ASSERT_GT(truth, damage_end);
            expect_place(*form, truth);
            EXPECT_EQ(fakes.prompts.asked.size(), 0u);
        }

        // To the end of what the source holds: one WARNING, the tool's text,
        // and after it the window at the run's last picture.
        const fs::path tool_output = scratch / (std::to_string(index) + "-tool.mpg");
        const std::string json = run_command(dump_tool(3) + " convert " + tool_source(row) + " --profile '" +
                                             kProfile + "' --frame-rate " + std::to_string(kFrameRateDefault) +
                                             " '" + tool_output.string() + "' 2>/dev/null");
        auto whole = window_record(row, scratch / (std::to_string(index) + "-whole.mpg"));
        whole->reading.frame_rate_choice = kFrameRateDefault;
        FakeWindowServices answers;
        auto form = std::make_unique<TKorvoDVD2VCDForm>(nullptr, true, whole.get(), answers.services, decoder);
        form->show();
        pump_until([&] { return form->outcome.has_value() && !form->worker_running(); });
        ASSERT_TRUE(form->outcome);
        EXPECT_EQ(form->outcome->end, ConversionEnd::Incomplete);
        ASSERT_EQ(answers.prompts.asked.size(), 1u);
        EXPECT_EQ(answers.prompts.asked[0].caption, "WARNING");
        const std::string warning = answers.prompts.asked[0].text;
        // The run's own warning (before the reasons the window adds to it)
        // is the tool's.
        const std::string said = warning.substr(0, warning.find('\n'));
        EXPECT_NE(json.find("\"" + said + "\""), std::string::npos) << json;
        EXPECT_TRUE(form->isVisible());
        double distance = 0;
        const double truth = pictures.time_of(form->VideoShow->picture(), &distance);
        std::printf("%s to the end: picture at %.2f s (distance %.1f), last %.2f s; box %s, slider %d, gauge %d/%d\n",
                    row.name, truth, distance, pictures.last_time(), form->JumpToTimeEdit->text().toStdString().c_str(),
                    form->TrackBar1->value(), form->MainGauge->value(), form->MainGauge->maximum());
        ASSERT_LT(distance, kSamePicture);
        if (rows[index].reaches_end) {
            // The end: the last picture, the gauge full, the slider at its
            // end and the time box at the title's length.
            EXPECT_NEAR(truth, pictures.last_time(), 2 * period);
            EXPECT_EQ(form->MainGauge->value(), form->MainGauge->maximum());
            EXPECT_EQ(form->TrackBar1->value(), 500);
            EXPECT_EQ(form->JumpToTimeEdit->text().toStdString(), FormatHms(int(form->title_length())));
        } else {
            EXPECT_LT(truth, pictures.last_time() - 1.0);
            expect_place(*form, truth);
        }
        form.reset();
    }
}

// Stopped on an intact title, automatic or with Convert pressed, the
// gauge stands at the picture shown, as the slider and the time box do:
// its run's pictures up to and with that picture, at the run's frame rate.
// The truth is the picture's own time (libavcodec, by content); an NTSC
// picture converted to 25 a second lies anywhere inside its slot, so the
// gauge may read the slot's picture, within one of its own.
TEST(DamagedTitles, AfterStopTheGaugeStandsAtThePicture)
{
    const HangGuard guard(std::chrono::seconds(600));
    struct StopRow {
        const char* name;
        const char* folder;
        int choice;
        double stop_at;   // seconds of pictures delivered before Stop
        bool automatic;   // as a batch opens it; else Convert is pressed
    };
    const StopRow rows[] = {
        {"ntsc 60 s at 25", "four-megabit/dvd", kFrameRateDefault, 9.28, true},
        {"ntsc 60 s at 29.97", "four-megabit/dvd", 3, 9.28, true},
        {"ntsc 60 s at 25, Convert pressed", "four-megabit/dvd", kFrameRateDefault, 9.28, false},
        {"ntsc 60 s at 29.97, Convert pressed", "four-megabit/dvd", 3, 9.28, false},
        {"pal 10 s at 25", "damaged-titles/pal/intact", kFrameRateDefault, 6.2, true},
        {"pal 10 s at 25, Convert pressed", "damaged-titles/pal/intact", kFrameRateDefault, 6.2, false},
    };
    const ScratchFolder scratch("stopped-gauge");
    for (const StopRow& stop : rows) {
        SCOPED_TRACE(stop.name);
        const Row row{stop.name, stop.folder, nullptr, false, false};
        const PictureClockOracle pictures(fixture_path(std::string(stop.folder) + "/VIDEO_TS/VTS_01_1.VOB").string());
        ASSERT_TRUE(pictures.ok());
        EngineTitleDecoder decoder;
        auto record = window_record(row, scratch / (std::string(stop.name) + ".mpg"));
        record->reading.frame_rate_choice = stop.choice;
        FakeWindowServices fakes;
        auto form =
            std::make_unique<TKorvoDVD2VCDForm>(nullptr, stop.automatic, record.get(), fakes.services, decoder);
        form->show();
        if (!stop.automatic) {
            QCoreApplication::processEvents();  // WM_CLIP_OPEN
            form->ConvertBtn->click();
        }
        const double rate = FrameRateTable[stop.choice].value();
        const int stop_after = int(stop.stop_at * rate);
        stop_after_progress(*form, stop_after);
        ASSERT_TRUE(form->outcome);
        EXPECT_EQ(form->outcome->end, ConversionEnd::Stopped);
        double distance = 0;
        const double truth = pictures.time_of(form->VideoShow->picture(), &distance);
        std::printf("%s: picture at %.3f s (distance %.1f); box %s, slider %d, gauge %d of %d (%s), title %.3f s\n",
                    stop.name, truth, distance, form->JumpToTimeEdit->text().toStdString().c_str(),
                    form->TrackBar1->value(), form->MainGauge->value(), form->MainGauge->maximum(),
                    form->MainGauge->text().toStdString().c_str(), form->title_length());
        ASSERT_LT(distance, kSamePicture);
        EXPECT_NEAR(form->MainGauge->value(), truth * rate + 1, 1.0);
        EXPECT_EQ(form->MainGauge->maximum(), SecondsToFrames(form->title_length(), stop.choice));
        EXPECT_NEAR(form->TrackBar1->value() * form->title_length() / 500, truth, 2.0 / 25);
        form.reset();
    }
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

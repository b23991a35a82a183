// Intact titles convert complete with nothing missing, whatever their own
// timing: clocks that step forward or back, two encodes joined into one
// title, pictures the encoder dropped, soft telecine, stills, every
// chapter and cell, the last half second, at every frame-rate choice, on
// titles made as DVDs are (two B-pictures between references). Each row
// runs lumadra-dump convert through the title set's IFO and the program
// stream as a loose file where both exist; the truth is the source's
// pictures as libavformat counts them against the pictures it counts in
// the output. A loose file's stated length is its clock's span: a step
// under a second is its timing, a longer one a new clock. And a loose
// program stream without navigation packs whose head was lost stamps its
// first picture where its data begins, not at the title's start.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/transcoder.h"
#include "engine/dvd_title.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/support/dump_tool.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProfile = "MPEG-1 Video Format";
constexpr int kChoices = 5;
constexpr double kNtscPicture = 1001.0 / 30000;
constexpr double kFilmPicture = 1001.0 / 24000;
constexpr double kPalPicture = 1.0 / 25;

enum class Via { Ifo, File };

struct Row {
    std::string name;
    std::string source;      // below intact-table/: NAME.mpg and NAME/VIDEO_TS
    Via via;
    double picture;          // the time the source shows each picture
    double start = 0;        // the range converted; end < 0: the whole title
    double end = -1;
    int choice = kFrameRateDefault;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

fs::path opened(const Row& row)
{
    const fs::path base = fixture_path("intact-table");
    return row.via == Via::Ifo ? base / row.source / "VIDEO_TS/VTS_01_0.IFO" : base / (row.source + ".mpg");
}

// The number after `"key": ` in a JSON text; NaN when absent.
double json_value(const std::string& json, const std::string& key)
{
    const size_t at = json.find("\"" + key + "\": ");
    return at == std::string::npos ? std::nan("") : std::atof(json.c_str() + at + key.size() + 4);
}

std::string tool_command(const Row& row, const fs::path& output)
{
    std::string command = dump_tool(3) + " convert " +
                          (row.via == Via::Ifo ? "--ifo '" + opened(row).string() + "' --title 1"
                                               : "--file '" + opened(row).string() + "'") +
                          " --profile '" + kProfile + "' --frame-rate " + std::to_string(row.choice);
    if (row.end >= 0) {
        char range[64];
        std::snprintf(range, sizeof range, " --start %.3f --end %.3f", row.start, row.end);
        command += range;
    }
    return command + " --overwrite '" + output.string() + "' 2>/dev/null";
}

std::vector<Row> table()
{
    std::vector<Row> rows;
    auto add = [&rows](const std::string& source, double picture, bool ifo, bool file, double start = 0,
                       double end = -1, int choice = kFrameRateDefault, const std::string& what = "whole") {
        for (const Via via : {Via::Ifo, Via::File}) {
            if ((via == Via::Ifo && !ifo) || (via == Via::File && !file))
                continue;
            Row row{"", source, via, picture, start, end, choice};
            std::string name = source + "_" + (via == Via::Ifo ? "ifo" : "file") + "_" + what + "_fr" +
                               std::to_string(choice);
            std::replace(name.begin(), name.end(), '-', '_');
            std::replace(name.begin(), name.end(), '.', '_');
            row.name = name;
            rows.push_back(row);
        }
    };
    // Every frame-rate choice on the NTSC and PAL titles made as DVDs are.
    for (int choice = 0; choice < kChoices; ++choice) {
        add("bf2", kNtscPicture, true, true, 0, -1, choice);
        add("pal-bf2", kPalPicture, true, true, 0, -1, choice);
    }
    // Clocks that step forward (every step a title too) and back.
    for (const char* step : {"step-0.1", "step-0.5", "step-0.9", "step-1.5", "step-2.5"})
        add(step, kNtscPicture, true, true);
    for (const char* step : {"step-back-0.5", "step-back-1.5"})
        add(step, kPalPicture, false, true);
    add("joined", kPalPicture, true, false);
    add("dropped", kNtscPicture, true, true);
    // Film pictures, each shown for two fields or three.
    add("telecine", kFilmPicture, true, true);
    add("still", kPalPicture, true, true);
    // Every chapter and cell of the title of three (dvdauthor moves the
    // marks at 1.5 and 3 s to the GOPs before them: lsdvd gives chapters of
    // 1.433, 1.500 and 1.066 s), a range across them, and the last half
    // second.
    add("bf2", kNtscPicture, true, false, 0, 1.433, kFrameRateDefault, "chapter1");
    add("bf2", kNtscPicture, true, false, 1.433, 2.933, kFrameRateDefault, "chapter2");
    add("bf2", kNtscPicture, true, false, 2.933, 4, kFrameRateDefault, "chapter3");
    add("bf2", kNtscPicture, true, true, 1, 3.5, kFrameRateDefault, "across");
    add("bf2", kNtscPicture, true, true, 3.5, 3.9, kFrameRateDefault, "last_half_second");
    add("bf2", kNtscPicture, true, true, 3.6, 4, kFrameRateDefault, "to_the_end");
    add("pal-bf2", kPalPicture, true, true, 2.5, 2.9, kFrameRateDefault, "last_half_second");
    add("still", kPalPicture, true, true, 2.6, 2.9, kFrameRateDefault, "last_half_second");
    return rows;
}

class IntactTable : public testing::TestWithParam<Row> {};

// Complete, nothing missing, nothing said; the output holds the source's
// pictures of the range at the output's rate.
TEST_P(IntactTable, ConvertsCompleteWithNothingMissing)
{
    const Row& row = GetParam();
    const ScratchFolder scratch("intact-table");
    const fs::path output = scratch / "out.mpg";
    int status = -1;
    const std::string json = run_command(tool_command(row, output), &status);
    EXPECT_EQ(status, 0) << json;
    EXPECT_NE(json.find("\"status\": \"complete\""), std::string::npos) << json;
    EXPECT_EQ(json_value(json, "missing_seconds"), 0) << json;
    EXPECT_NE(json.find("\"messages\": []"), std::string::npos) << json;
    const std::vector<ProbedVideoPacket> packets = probe_video_packets(output.string());
    ASSERT_FALSE(packets.empty()) << json;
    // The output holds every picture the run says it encoded.
    EXPECT_EQ(double(packets.size()), json_value(json, "video_frames")) << json;
    // The source's pictures (a stream packet each) as the row reads them
    // (the title set's VOB, or the program stream) and the seconds they
    // show, up to the range's end.
    const fs::path read = row.via == Via::Ifo ? opened(row).parent_path() / "VTS_01_1.VOB" : opened(row);
    const int source_pictures = int(probe_video_packets(read.string()).size());
    const double source_seconds = source_pictures * row.picture;
    // At another frame-rate choice than the default the engine's rate and
    // the profile's differ: the ends of the title fall between pictures of
    // two clocks, and the count is the run's own (above).
    if (row.choice != kFrameRateDefault)
        return;
    const double end = row.end < 0 ? source_seconds : std::min(row.end, source_seconds);
    // The output's pictures that fit the range's time whole (a millionth
    // of a picture is the rounding of the range's ends).
    const double period = packets[0].duration;
    const int expected = int(std::floor((end - row.start) / period + 1e-6));
    std::printf("%s: %zu pictures of %.4f s, %d expected\n", row.name.c_str(), packets.size(), period, expected);
    EXPECT_EQ(int(packets.size()), expected) << json;
}

INSTANTIATE_TEST_SUITE_P(Rows, IntactTable, testing::ValuesIn(table()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

// A seek to a time hands out first the picture nearest to it (the earlier
// on a tie), wherever its group of pictures begins: seeded times over the
// NTSC and PAL titles made as DVDs are, through the title set and the
// loose file, at the source's own rate. The truth is the source's
// pictures as libavformat counts them, one every picture time from 0.
struct SeekRow {
    const char* source;
    Via via;
    double picture;
};

void PrintTo(const SeekRow& row, std::ostream* out)
{
    *out << row.source << (row.via == Via::Ifo ? " through the title set" : " as a loose file");
}

class SeekToATime : public testing::TestWithParam<SeekRow> {};

TEST_P(SeekToATime, HandsOutThePictureShownThenFirst)
{
    const SeekRow& row = GetParam();
    const Row place{"", row.source, row.via, row.picture};
    const fs::path read = row.via == Via::Ifo ? opened(place).parent_path() / "VTS_01_1.VOB" : opened(place);
    const int pictures = int(probe_video_packets(read.string()).size());
    ASSERT_GT(pictures, 24);
    ConversionSource source;
    dvd_set_decode_mode(kDecodeAudioVideo);
    source.open.audio_format = -1;
    std::srand(7);
    for (int i = 0; i < 12; ++i) {
        // Whole milliseconds over the title, the last picture's time too.
        const double seconds = double(std::rand() % int(pictures * row.picture * 1000)) / 1000;
        const int choice = row.picture == kPalPicture ? kFrameRateDefault : 3;
        SCOPED_TRACE(testing::Message() << seconds << " s at choice " << choice);
        source.open.target_rate = choice;
        ASSERT_TRUE(row.via == Via::Ifo ? source.open_ifo(opened(place).string(), 0)
                                        : source.open_file(opened(place).string()))
            << LastErrorText;
        const ConversionClip clip = source.clip(seconds);
        ASSERT_EQ(dvd_seek_time(clip.start_sector, clip.start_second), 1) << LastErrorText;
        _FRAME_INFO frame;
        int32_t width = 0, height = 0, count = 0;
        const int16_t* pcm = nullptr;
        ASSERT_EQ(dvd_get_next_frame(&frame, &width, &height, &pcm, &count), 1);
        source.close();
        // The nearest picture; a tie (half a picture off) goes to the
        // earlier, whose stamp is whole milliseconds.
        const int nearest = int(std::ceil(seconds / row.picture - 0.5 - 1e-3 / row.picture));
        EXPECT_EQ(std::lround(frame.stamp / row.picture), std::min(nearest, pictures - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SeekToATime,
                         testing::Values(SeekRow{"bf2", Via::Ifo, kNtscPicture}, SeekRow{"bf2", Via::File, kNtscPicture},
                                         SeekRow{"pal-bf2", Via::Ifo, kPalPicture},
                                         SeekRow{"pal-bf2", Via::File, kPalPicture}),
                         [](const testing::TestParamInfo<SeekRow>& info) {
                             std::string name = std::string(info.param.source) +
                                                (info.param.via == Via::Ifo ? "_ifo" : "_file");
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A loose file's stated length: its pictures' time, and a step of its
// clock under a second with them (its timing); a step of a second or more
// either way is a new clock, which adds no time.
struct LengthRow {
    const char* file;        // below intact-table/
    double seconds;
};

class LooseLength : public testing::TestWithParam<LengthRow> {};

TEST_P(LooseLength, IsTheClocksSpan)
{
    const LengthRow& row = GetParam();
    const fs::path file = fixture_path(std::string("intact-table/") + row.file);
    const std::string json = run_command(dump_tool(3) + " scan '" + file.string() + "' 2>&1");
    EXPECT_NEAR(json_value(json, "seconds"), row.seconds, 0.0015) << json;
}

// 120 pictures at 30000/1001, the clock stepping forward at picture 60 by
// 3, 15, 27, 45 and 75 pictures' time; 99 pictures at 25 a second, the
// clock stepping back; 72 film pictures shown as 90 at 30000/1001.
INSTANTIATE_TEST_SUITE_P(Rows, LooseLength,
                         testing::Values(LengthRow{"pal-bf2.mpg", 3.0}, LengthRow{"bf2.mpg", 120 * kNtscPicture},
                                         LengthRow{"step-0.1.mpg", 123 * kNtscPicture},
                                         LengthRow{"step-0.5.mpg", 135 * kNtscPicture},
                                         LengthRow{"step-0.9.mpg", 147 * kNtscPicture},
                                         LengthRow{"step-1.5.mpg", 120 * kNtscPicture},
                                         LengthRow{"step-2.5.mpg", 120 * kNtscPicture},
                                         LengthRow{"step-back-0.5.mpg", 99 * kPalPicture},
                                         LengthRow{"step-back-1.5.mpg", 99 * kPalPicture},
                                         LengthRow{"telecine.mpg", 90 * kNtscPicture}, LengthRow{"still.mpg", 3.0}),
                         [](const testing::TestParamInfo<LengthRow>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.size() - 4);
                             std::replace(name.begin(), name.end(), '-', '_');
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// The copy of the program stream without navigation packs with its first
// third of sectors zeroed: the first picture handed out is stamped where
// the data begins by the title's sector map, not at 0. The lost sectors
// hold the time the first GOP left says came before it (its time code,
// which the file's clock agrees started with the file), so that place is
// the first whole I-picture after them (libavformat's decoding time of it
// from the file's first picture). Its packet carries no time stamp; the
// GOP's pictures after it do.
TEST(LooseHead, TheFirstPictureIsStampedWhereTheDataBegins)
{
    const fs::path intact = fixture_path("intact-table/plain.mpg");
    const ScratchFolder scratch("loose-head");
    const fs::path copy = scratch / "plain.mpg";
    fs::copy_file(intact, copy);
    const int64_t lost = int64_t(fs::file_size(copy)) / 2048 / 3;
    {
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        const std::vector<char> zeros(size_t(lost * 2048), 0);
        file.write(zeros.data(), std::streamsize(zeros.size()));
    }
    const std::vector<ProbedVideoPacket> packets = probe_video_packets(intact.string());
    ASSERT_FALSE(packets.empty());
    // The first I-picture whose packet lies past the lost sectors
    // (libavformat gives no place to a packet that starts inside the one
    // before it: it lies where the next placed one does, or before).
    double truth = -1;
    bool past = false;
    for (const ProbedVideoPacket& p : packets) {
        past = past || p.pos >= lost * 2048;
        if (past && p.key) {
            truth = p.dts - packets[0].dts;
            break;
        }
    }
    ASSERT_GT(truth, 1.0);
    ConversionSource source;
    dvd_set_decode_mode(kDecodeAudioVideo);
    source.open.audio_format = -1;
    source.open.target_rate = kFrameRateDefault;
    ASSERT_TRUE(source.open_file(copy.string())) << LastErrorText;
    _FRAME_INFO frame;
    int32_t width = 0, height = 0, count = 0;
    const int16_t* pcm = nullptr;
    ASSERT_TRUE(dvd_get_next_frame(&frame, &width, &height, &pcm, &count));
    source.close();
    std::printf("first picture stamped %.3f s; the intact file's I-picture there at %.3f s\n", frame.stamp, truth);
    EXPECT_NEAR(frame.stamp, truth, 0.0015);
}

}  // namespace

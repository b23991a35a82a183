// The loose-file scan: the pseudo title's cells, duration and stream
// entries against ffprobe-known contents, failures, stop, and the decode
// mode it leaves.
#include <cctype>
#include <cstring>
#include <fstream>

#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "engine/io/reading_session.h"
#include "tests/engine/title/title_test_util.h"
#include "tests/support/scripted_callouts.h"
#include "tests/support/fixtures.h"
#include "tests/support/param_names.h"

namespace {

// Fixture on a plain test rather than TitleFixture. SetUp and TearDown both put the decode mode
// back to audio and video. TearDown also closes any open title, frees the title list and clears
// the stop flag, so a test that switches to video-only or raises a stop leaves nothing behind for
// the next test.
class TitleScan : public ::testing::Test {
protected:
    void SetUp() override { dvd_set_decode_mode(kDecodeAudioVideo); }
    void TearDown() override
    {
        dvd_close_title();
        dvd_free_titles();
        // The stop test raises this flag from a progress callout. It is cleared here so it does
        // not carry into later tests.
        g_abort_read = 0;
        dvd_set_decode_mode(kDecodeAudioVideo);
    }
    // Resolves fixture-relative names to absolute paths and scans them. The strings stay in
    // `names`, so the pointers handed to dvd_scan_files remain valid through the call, and tests
    // can reuse the paths afterwards (as a TitleSource, or in expected progress text). The tests
    // read a return of 1 as success and 0 as failure.
    int32_t scan(const std::vector<std::string>& relative)
    {
        names.clear();
        for (const auto& r : relative)
            names.push_back(fixture_path(r).string());
        std::vector<const char*> pointers;
        for (const auto& n : names)
            pointers.push_back(n.c_str());
        return dvd_scan_files(int32_t(pointers.size()), pointers.data(), 0, 1, 1, 0);
    }
    // Owns the strings behind the last scan's pointers, in scan order.
    std::vector<std::string> names;
};

// What one fixture file's pseudo title must show.
struct StreamCase {
    const char* file;
    // The title's description, in the form "[00] Duration  HH:MM:SS".
    const char* duration;
    // Expected audio texts and format codes of entries 0-2, and subpicture 0-1.
    const char* audio[3];
    // As the cases below use them: 0 for AC3 and free entries, 2 for MPA and 4 for LPCM.
    int32_t format[3];
    const char* subpicture[2];
};

class ScanStreams : public TitleScan, public ::testing::WithParamInterface<StreamCase> {};

// One file gives one title with a single cell over all of its sectors, 8 audio and 32 subpicture
// entries numbered in order, and a length equal to the picture count at 25 per second.
TEST_P(ScanStreams, PseudoTitleOfOneFile)
{
    ScriptedCallouts callouts;
    const StreamCase& c = GetParam();
    ASSERT_EQ(scan({c.file}), 1);
    EXPECT_EQ(dvd_get_decode_mode(), kDecodeAudioVideo);
    ASSERT_EQ(g_title_list.count, 1);
    const _TITLE_INFO& t = g_title_list.titles[0];
    EXPECT_STREQ(t.description, c.duration);
    EXPECT_EQ(t.loose_files, 1);
    ASSERT_EQ(t.cell_count, 1);
    // A last partial sector belongs to the cell.
    const int64_t sectors = (std::filesystem::file_size(fixture_path(c.file)) + 2047) / 2048;
    EXPECT_EQ(t.cells[0].first_sector, 0u);
    EXPECT_EQ(int64_t(t.cells[0].last_sector), sectors - 1);
    EXPECT_EQ(t.cells[0].vob_id, 1);
    EXPECT_EQ(t.cells[0].cell_id, 1);
    EXPECT_EQ(t.cells[0].angle, 1);
    EXPECT_EQ(t.cells[0].program, 0);
    ASSERT_EQ(t.audio_count, 8);
    for (int j = 0; j < 3; ++j) {
        EXPECT_STREQ(t.audio_text[j], c.audio[j]) << "entry " << j;
        EXPECT_EQ(t.audio_format[j], c.format[j]) << "entry " << j;
    }
    // Each entry's stream number is its own index, free entries included.
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(t.audio_stream[j], j);
    ASSERT_EQ(t.subpic_count, 32);
    for (int j = 0; j < 2; ++j)
        EXPECT_STREQ(t.subpic_text[j], c.subpicture[j]);
    EXPECT_STREQ(t.subpic_text[31], "[31] Free channel");
    EXPECT_EQ(t.subpic_stream[31], 31);
    EXPECT_EQ(t.palette[0][0], 0);
    EXPECT_EQ(t.palette[15][0], 255);
    EXPECT_EQ(t.palette[15][1], 128);
    EXPECT_EQ(t.palette[15][2], 128);
    // The exact length: pictures / frame rate as libavcodec counts.
    const auto& info = oracle_decode(fixture_path(c.file).string(), -1, 0);
    // Exact equality: the cell's seconds must be the picture count divided by 25.0, with no
    // rounding of its own.
    EXPECT_EQ(t.cells[0].seconds, info.picture_count / 25.0);
    EXPECT_TRUE(callouts.boxes.empty());
    ASSERT_FALSE(callouts.progress.empty());
    // The scan opens its progress with the scanning message and always closes it with "end".
    EXPECT_EQ(callouts.progress.front(), std::string("begin:") + GetEngineMessage(kMsgScanningVobFile));
    EXPECT_EQ(callouts.progress.back(), "end");
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ScanStreams,
    ::testing::Values(
        StreamCase{"dvd1-a.mpg", "[00] Duration  00:00:04",
                   {"[00] AC3 audio", "[01] AC3 audio", "[02] Free channel"}, {0, 0, 0},
                   {"[00] Free channel", "[01] Free channel"}},
        StreamCase{"subs.mpg", "[00] Duration  00:00:03",
                   {"[00] AC3 audio", "[01] Free channel", "[02] Free channel"}, {0, 0, 0},
                   {"[00] subtitle", "[01] subtitle"}},
        StreamCase{"lpcm-late.mpg", "[00] Duration  00:00:02",
                   {"[00] LPCM audio", "[01] Free channel", "[02] Free channel"}, {4, 0, 0},
                   {"[00] Free channel", "[01] Free channel"}},
        StreamCase{"mpeg1-2mp2.mpg", "[00] Duration  00:00:02",
                   {"[00] MPA (48000Hz Stereo)", "[01] MPA (48000Hz Mono)", "[02] Free channel"},
                   {2, 2, 0}, {"[00] Free channel", "[01] Free channel"}}),
    [](const auto& info) { return param_name(info.param.file); });

// An interlaced stream coded as field pictures must count each pair of fields as one frame, both
// in the scan's seconds and in the pictures that playback hands out.
TEST_F(TitleScan, FieldPicturesCountAsOneFrame)
{
    ScriptedCallouts callouts;
    // mpeg2enc's interlaced DVD stream codes field pictures; as a loose
    // elementary stream it is 15 frames of 25 per second.
    ASSERT_EQ(scan({"video-mpeg2enc/dvd.m2v"}), 1);
    const int frames = oracle_count_pictures(fixture_path("video-mpeg2enc/dvd.m2v").string());
    EXPECT_EQ(g_title_list.titles[0].cells[0].seconds, frames / 25.0);
    // The scanned path, with an empty second list.
    TitleSource source{{names[0]}, {}};
    TitleOpenArgs args;
    source.fill(args);
    ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
    EXPECT_EQ(take_frames(0).pictures, frames);
}

// Each file becomes its own cell, VOB and program. The second cell starts where the first file's
// sectors end. 4 s plus 2 s gives the 00:00:06 description and 150 pictures at 25 per second.
TEST_F(TitleScan, TwoFilesGiveTwoCellsThatOpenAsOneTitle)
{
    ScriptedCallouts callouts;
    ASSERT_EQ(scan({"dvd1-a.mpg", "dvd1-b.mpg"}), 1);
    const _TITLE_INFO& t = g_title_list.titles[0];
    ASSERT_EQ(t.cell_count, 2);
    const uint32_t first = uint32_t(std::filesystem::file_size(fixture_path("dvd1-a.mpg")) / 2048);
    EXPECT_EQ(t.cells[1].first_sector, first);
    EXPECT_EQ(t.cells[1].vob_id, 2);
    EXPECT_EQ(t.cells[1].program, 1);
    EXPECT_EQ(t.cells[0].seconds, 4.0);
    EXPECT_EQ(t.cells[1].seconds, 2.0);
    EXPECT_STREQ(t.description, "[00] Duration  00:00:06");
    TitleSource source{names, {}};
    TitleOpenArgs args;
    source.fill(args);
    ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
    EXPECT_EQ(take_frames(0).pictures, 150);
    // The second file's cell is a seek target.
    ASSERT_EQ(dvd_open_title(args, nullptr), 1);
    ASSERT_EQ(dvd_seek_sector(int32_t(first)), 1);
    EXPECT_EQ(take_frames(0).pictures, 50);
}

// A scan that fails empties the list (count 0, titles null), leaves the decode mode as it was, and
// leaves no title index to read.
TEST_F(TitleScan, FilesWithoutVideoFailAndEmptyTheList)
{
    ScriptedCallouts callouts;
    dvd_set_decode_mode(kDecodeVideoOnly);
    EXPECT_EQ(scan({"title/audio-only.mpg"}), 0);
    EXPECT_EQ(g_title_list.count, 0);
    EXPECT_EQ(g_title_list.titles, nullptr);
    EXPECT_EQ(dvd_get_decode_mode(), kDecodeVideoOnly);
    EXPECT_EQ(dvd_read_title_index(), -1);
    // A file that is not there: the reading session's message.
    names = {(fixture_dir() / "title" / "nothing-here.mpg").string()};
    const char* missing = names[0].c_str();
    EXPECT_EQ(dvd_scan_files(1, &missing, 0, 1, 1, 0), 0);
    EXPECT_EQ(g_title_list.count, 0);
    ASSERT_FALSE(callouts.boxes.empty());
    EXPECT_NE(callouts.boxes.back().text.find("nothing-here.mpg"), std::string::npos);
}

// The step callout raises the stop on its second call. The scan then returns 0 with no titles, and
// its progress still ends with "end".
TEST_F(TitleScan, StopEndsTheScanWithin50Pictures)
{
    ScriptedCallouts callouts;
    int steps = 0;
    callouts.on_step = [&](int) {
        if (++steps == 2)
            g_abort_read = 1;
    };
    EXPECT_EQ(scan({"dvd1-a.mpg"}), 0);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(g_title_list.count, 0);
    EXPECT_EQ(callouts.progress.back(), "end");
    // The step texts: "Scanning 1/1 NAME [frames]" every 50 frames.
    const std::string want = std::string("step:") + GetEngineMessage(kMsgScanning) + " 1/1 " +
                             names[0] + " [50]";
    // Only the prefix is compared, so whatever follows the "[50]" frame count is not checked.
    EXPECT_EQ(callouts.progress[2].substr(0, want.size()), want);
}

// 1500 bytes is less than one sector of 2048, so the file is 0 whole sectors long and the scan
// fails, even though the bytes start like a valid stream. The decode mode is left unchanged.
TEST_F(TitleScan, FileShorterThanASectorFailsQuietly)
{
    ScriptedCallouts callouts;
    // Less than one sector that still holds a sequence header and a picture
    // start code: its size in whole sectors is 0.
    const std::filesystem::path path = test_temp_path("title-tiny.m2v");
    {
        std::ifstream in(fixture_path("video-mpeg2enc/dvd.m2v"), std::ios::binary);
        std::vector<char> bytes(1500);
        in.read(bytes.data(), long(bytes.size()));
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), long(bytes.size()));
    }
    const std::string name = path.string();
    const char* pointer = name.c_str();
    EXPECT_EQ(dvd_scan_files(1, &pointer, 0, 1, 1, 0), 0);
    EXPECT_EQ(g_title_list.count, 0);
    EXPECT_EQ(dvd_get_decode_mode(), kDecodeAudioVideo);
    std::filesystem::remove(path);
}

}  // namespace

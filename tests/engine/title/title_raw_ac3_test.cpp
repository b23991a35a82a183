// The raw AC-3 output (audio output 2) against ffmpeg's stream copy of the
// same track: byte for byte from the first sync word, in one file across
// seeks, no PCM handed out; LPCM refused with message 2; a file that cannot
// be written reported once with message 11 while pictures keep coming.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "tests/engine/title/title_test_util.h"
#include "tests/support/scripted_callouts.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ffmpeg's copy of audio track `track` (the order of the program stream)
// as a raw AC-3 file, from its first sync word on.
std::vector<uint8_t> ffmpeg_copy(const std::string& source, int track)
{
    const std::string out = test_temp_path("ffmpeg-" + std::to_string(track) + ".ac3");
    const std::string command = "ffmpeg -v error -y -i '" + source + "' -map 0:a:" + std::to_string(track) +
                                " -c copy -f ac3 '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint8_t> bytes = read_file(out);
    std::filesystem::remove(out);
    size_t sync = 0;
    while (sync + 1 < bytes.size() && !(bytes[sync] == 0x0B && bytes[sync + 1] == 0x77))
        ++sync;
    bytes.erase(bytes.begin(), bytes.begin() + long(std::min(sync, bytes.size())));
    return bytes;
}

class RawAc3 : public TitleFixture {
protected:
    void TearDown() override
    {
        TitleFixture::TearDown();
        std::filesystem::remove(path_);
    }
    // Opens title `title` of dvd1 with audio output 2 on AC-3 track `stream`.
    void open(int32_t title, int32_t stream, const std::string& path)
    {
        source_ = ifo_source("dvd1");
        TitleOpenArgs args;
        source_.fill(args);
        args.title = title;
        args.audio_stream = stream;
        args.audio_format = 0;
        args.audio_output = 2;
        args.raw_ac3_path = path.c_str();
        ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
    }
    TitleSource source_;
    std::string path_ = test_temp_path("raw.ac3");
};

struct TrackCase {
    const char* name;
    int32_t title;         // index into the title list
    int32_t stream;        // 0: 0x80 stereo, 1: 0x81 mono
    const char* oracle;    // the title's program stream as ffmpeg wrote it
    int32_t decode_mode;
    int pictures;
};

class RawAc3Tracks : public RawAc3, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(RawAc3Tracks, FileEqualsFfmpegsStreamCopy)
{
    ScriptedCallouts callouts;
    const TrackCase& c = GetParam();
    dvd_set_decode_mode(c.decode_mode);
    open(c.title, c.stream, path_);
    const TitleRun run = take_frames(0);
    EXPECT_EQ(run.pictures, c.pictures);
    // No PCM is handed out in this mode.
    EXPECT_TRUE(run.pcm.empty());
    EXPECT_EQ(dvd_title_is_open(), 0);   // closed at the end of the data, file included
    const std::vector<uint8_t> ours = read_file(path_);
    const std::vector<uint8_t> want = ffmpeg_copy(fixture_path(c.oracle).string(), c.stream);
    ASSERT_GT(want.size(), 100000u);
    EXPECT_EQ(ours.size(), want.size());
    EXPECT_TRUE(ours == want) << "the files differ";
    EXPECT_TRUE(callouts.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Dvd1, RawAc3Tracks,
    ::testing::Values(TrackCase{"title1_stereo", 0, 0, "dvd1-a.mpg", kDecodeAudioVideo, 100},
                      TrackCase{"title1_mono", 0, 1, "dvd1-a.mpg", kDecodeAudioVideo, 100},
                      TrackCase{"title2_stereo", 1, 0, "dvd1-b.mpg", kDecodeAudioVideo, 50},
                      TrackCase{"title2_mono", 1, 1, "dvd1-b.mpg", kDecodeAudioVideo, 50},
                      // Decoding only the video still writes the AC-3 track.
                      TrackCase{"title2_video_only", 1, 1, "dvd1-b.mpg", kDecodeVideoOnly, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RawAc3, SeekAppendsToTheSameFileFromTheNextSyncWord)
{
    ScriptedCallouts callouts;
    open(0, 0, path_);
    take_frames(0, 10);
    // On to the title's second cell: what was written stays, and the track
    // goes on from the first whole frame after the seek.
    EXPECT_EQ(dvd_seek_sector(int32_t(g_title_list.titles[0].cells[1].first_sector)), 1);
    take_frames(0);
    const std::vector<uint8_t> ours = read_file(path_);
    const std::vector<uint8_t> want = ffmpeg_copy(fixture_path("dvd1-a.mpg").string(), 0);
    size_t head = 0;
    while (head < ours.size() && head < want.size() && ours[head] == want[head])
        ++head;
    // Ten pictures in, the demultiplexer has read a few AC-3 frames (1792
    // bytes each) and the start of the next.
    EXPECT_GT(head, 2u * 1792u);
    ASSERT_LT(head, ours.size());
    const size_t tail = ours.size() - head;
    ASSERT_LT(tail, want.size());
    // The rest is the copy's end from a sync word on.
    const std::vector<uint8_t> rest(ours.begin() + long(head), ours.end());
    const std::vector<uint8_t> end(want.end() - long(tail), want.end());
    EXPECT_TRUE(rest == end);
    EXPECT_EQ((want.size() - tail) % 1792, 0u);
    EXPECT_TRUE(callouts.boxes.empty());
}

TEST_F(RawAc3, LpcmTrackFailsWithMessage2)
{
    ScriptedCallouts callouts;
    TitleSource source = ifo_source("lpcm");
    TitleOpenArgs args;
    source.fill(args);
    args.audio_format = 4;
    args.audio_output = 2;
    args.raw_ac3_path = path_.c_str();
    EXPECT_EQ(dvd_open_title(args, nullptr), 0);
    EXPECT_EQ(dvd_title_is_open(), 0);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(kMsgUnknownAudioTrack));
    EXPECT_FALSE(std::filesystem::exists(path_));
}

struct UnwritableCase {
    const char* name;
    const char* path;
};

class RawAc3Unwritable : public RawAc3, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(RawAc3Unwritable, Message11OnceAndThePicturesStillCome)
{
    ScriptedCallouts callouts;
    open(1, 0, GetParam().path);
    const TitleRun run = take_frames(0);
    EXPECT_EQ(run.pictures, 50);
    EXPECT_TRUE(run.pcm.empty());
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(kMsgWriteError));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RawAc3Unwritable,
    // A folder that does not exist cannot be created in; /dev/full takes the
    // file but refuses its bytes.
    ::testing::Values(UnwritableCase{"missing_folder", "/nonexistent-lumadra-folder/raw.ac3"},
                      UnwritableCase{"device_full", "/dev/full"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

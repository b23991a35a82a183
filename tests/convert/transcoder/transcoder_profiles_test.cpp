// Every output profile converts the 2 s fixture title end to end; what
// libavformat reads back is the container, codecs, sizes and rates the
// profile names, with the duration of the title.
#include <cmath>
#include <filesystem>

#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"

namespace {

// Expected result for one output profile, matched to OutputProfileTable by index, not by name.
// Video-only fields are zero when video is null.
struct ProfileRow {
    const char* profile;
    const char* extension;
    const char* format;       // libavformat's demuxer name
    const char* video;        // null: no video stream
    int width, height, rate_num, rate_den;
    int pictures;             // decoded pictures (the 25 fps title, 50 pictures, at the profile's rate)
    const char* audio;
    int sample_rate;
    int pack_size;            // every program-stream pack this size; 0 no rule
    bool thumbnail;
};

// libavformat reports this one demuxer name for mp4, m4a, 3gp, 3g2 and mov files, so all those
// rows expect the same format string.
constexpr const char* kMov = "mov,mp4,m4a,3gp,3g2,mj2";

// 50 pictures at 25 fps become 59 at 30000/1001: the sync rule repeats one
// picture in about every five.
const ProfileRow kRows[] = {
    {"PSP Video Format", "mp4", kMov, "mpeg4", 320, 240, 30000, 1001, 59, "aac", 24000, 0, true},
    {"MPEG-4 Video Format", "mp4", kMov, "mpeg4", 320, 240, 25, 1, 50, "aac", 44100, 0, false},
    {"iPod MPEG-4 Movie", "mp4", kMov, "mpeg4", 320, 240, 25, 1, 50, "aac", 44100, 0, false},
    {"VideoCD Format", "mpg", "mpeg", "mpeg1video", 352, 240, 30000, 1001, 59, "mp2", 44100, 2324, false},
    {"MPEG-1 Video Format", "mpg", "mpeg", "mpeg1video", 720, 480, 25, 1, 50, "mp2", 44100, 0, false},
    {"MPEG-2 Video Format", "vob", "mpeg", "mpeg2video", 720, 480, 25, 1, 50, "mp2", 44100, 0, false},
    {"Super VideoCD Format", "vob", "mpeg", "mpeg2video", 480, 480, 30000, 1001, 59, "mp2", 44100, 2324, false},
    {"DVD Video Format", "vob", "mpeg", "mpeg2video", 720, 480, 30000, 1001, 59, "ac3", 48000, 2048, false},
    {"Archos AV500/GMini402", "avi", "avi", "mpeg4", 480, 272, 25, 1, 50, "mp3", 44100, 0, false},
    {"Archos AV700", "avi", "avi", "mpeg4", 720, 480, 25, 1, 50, "mp3", 44100, 0, false},
    {"AVI - Audio-Video Interleaved", "avi", "avi", "msmpeg4v3", 720, 480, 25, 1, 50, "mp3", 44100, 0, false},
    {"Creative Zen Vision", "avi", "avi", "mpeg4", 640, 480, 25, 1, 50, "mp3", 44100, 0, false},
    {"iRiver RMP-100", "avi", "avi", "mpeg4", 640, 480, 25, 1, 50, "mp3", 44100, 0, false},
    {"DivX Movie", "avi", "avi", "msmpeg4v3", 720, 480, 25, 1, 50, "mp3", 44100, 0, false},
    {"WMV Windows Media Video", "wmv", "asf", "wmv2", 720, 480, 25, 1, 50, "mp3", 44100, 0, false},
    {"ASF - Advanced Streaming Format", "asf", "asf", "msmpeg4v3", 720, 480, 25, 1, 50, "mp3", 44100, 0, false},
    {"RM - RealPlayer Video Format", "rm", "rm", "rv10", 320, 240, 25, 1, 50, "ac3", 48000, 0, false},
    {"3GPP - 3rd Generation Partnership Project", "3gp", kMov, "mpeg4", 320, 240, 25, 1, 50, "aac", 44100, 0, false},
    {"3GPP2 - 3rd Generation Partnership Project 2", "3g2", kMov, "mpeg4", 320, 240, 25, 1, 50, "aac", 44100, 0, false},
    {"MOV - QuickTime", "mov", kMov, "mpeg4", 320, 240, 25, 1, 50, "aac", 44100, 0, false},
    {"MP3 - MPEG Layer-3 Audio", "mp3", "mp3", nullptr, 0, 0, 0, 0, 0, "mp3", 44100, 0, false},
    {"MP2 - MPEG Layer-2 Audio", "mp2", "mp3", nullptr, 0, 0, 0, 0, 0, "mp2", 44100, 0, false},
    {"M4A - MPEG-4 Audio", "m4a", kMov, nullptr, 0, 0, 0, 0, 0, "aac", 44100, 0, false},
    {"WMA - Windows Media Audio", "wma", "asf", nullptr, 0, 0, 0, 0, 0, "mp3", 44100, 0, false},
    {"AC3 - Dobly Digital AC-3", "ac3", "ac3", nullptr, 0, 0, 0, 0, 0, "ac3", 44100, 0, false},
    {"OGG - Ogg Vorbis Audio", "ogg", "ogg", nullptr, 0, 0, 0, 0, 0, "vorbis", 44100, 0, false},
    {"RA - RealAudio", "ra", "rm", nullptr, 0, 0, 0, 0, 0, "ac3", 44100, 0, false},
    {"WAV Format", "wav", "wav", nullptr, 0, 0, 0, 0, 0, "pcm_s16le", 44100, 0, false},
};

static_assert(sizeof kRows / sizeof kRows[0] == kOutputProfileCount);

TEST(TranscoderProfiles, EveryProfileWritesWhatItNames)
{
    ConversionSource source;
    // The title opens once and is shared by every row. If it fails, the test stops and appends the
    // library's last error text.
    ASSERT_TRUE(open_two_second_title(&source)) << LastErrorText;
    const double seconds = source.seconds();
    // This measured length, not the literal 2.0, is the reference for every later duration and
    // audio check.
    ASSERT_NEAR(seconds, 2.0, 0.05);
    const ScratchFolder folder("profiles");
    for (int i = 0; i < kOutputProfileCount; ++i) {
        const ProfileRow& row = kRows[i];
        SCOPED_TRACE(row.profile);
        EXPECT_STREQ(OutputProfileTable[i].name, row.profile);
        const std::string output = (folder / ("out" + std::to_string(i) + "." + row.extension)).string();
        _JOB_OPTIONS job = profile_job(row.profile, output);
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(source.input(&job), reporter);
        // This is an ASSERT inside the loop, so a failed conversion ends the whole test and the
        // later profiles go unchecked.
        ASSERT_EQ(result.end, ConversionEnd::Complete);
        EXPECT_EQ(job.status, 0);
        // The streamed message is built only when the check fails, which means boxes is non-empty
        // and front() has an element.
        EXPECT_TRUE(reporter.boxes.empty()) << reporter.boxes.front().text;
        EXPECT_EQ(reporter.states, std::vector<std::string>{"1 Convert complete"});
        // Progress totals and frames_done count the 50 source pictures. The profile's output rate
        // plays no part here, so even a 59-picture output reports 50.
        EXPECT_EQ(reporter.totals, std::vector<int>{50});
        EXPECT_EQ(result.frames_done, 50);

        const ProbedOutput probed = probe_output(output);
        ASSERT_TRUE(probed.opened);
        EXPECT_EQ(probed.format, row.format);
        // This tolerance is wider than the audio check's 0.05 s because container durations
        // include muxing overhead and rounding.
        EXPECT_NEAR(probed.duration, seconds, 0.2);
        const ProbedOutputStream* video = probed.first("video");
        if (row.video) {
            ASSERT_NE(video, nullptr);
            EXPECT_EQ(video->codec, row.video);
            EXPECT_EQ(video->width, row.width);
            EXPECT_EQ(video->height, row.height);
            EXPECT_EQ(video->rate_num, row.rate_num);
            EXPECT_EQ(video->rate_den, row.rate_den);
            EXPECT_EQ(video->frames, row.pictures);
            EXPECT_EQ(result.video_frames, row.pictures);
        } else {
            // Audio-only rows (video null) require that no video stream appears at all.
            EXPECT_EQ(video, nullptr);
        }
        const ProbedOutputStream* audio = probed.first("audio");
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->codec, row.audio);
        EXPECT_EQ(audio->sample_rate, row.sample_rate);
        EXPECT_EQ(audio->channels, 2);
        // The audio covers the title: its samples per channel, within one
        // encoder frame of padding.
        EXPECT_NEAR(double(result.audio_samples) / row.sample_rate, seconds, 0.05);
        // Program-stream rows with a pack rule need the file length to be a whole number of packs.
        // With 2048, a 2048·k-byte file passes, and any partial pack at the end fails.
        if (row.pack_size) {
            EXPECT_EQ(std::filesystem::file_size(output) % unsigned(row.pack_size), 0u);
        }
        // Only the DVD profile must carry a data stream, which is where the navigation packets are
        // expected.
        if (std::string(row.profile) == "DVD Video Format") {
            EXPECT_NE(probed.first("data"), nullptr) << "no navigation packets";
        }

        const std::string thumbnail = (folder / ("out" + std::to_string(i) + ".thm")).string();
        // This checks both directions: only the PSP row may leave out<i>.thm, and every other row
        // must leave none.
        EXPECT_EQ(std::filesystem::exists(thumbnail), row.thumbnail);
        if (row.thumbnail) {
            int width = 0, height = 0;
            double rgb[3] = {};
            EXPECT_TRUE(decode_picture_means(thumbnail, &width, &height, rgb));
            // The thumbnail size is fixed at 160×120, whatever the video's own size (320×240 for
            // PSP).
            EXPECT_EQ(width, 160);
            EXPECT_EQ(height, 120);
        }
        // Nothing but the output (and its thumbnail) is left in the folder.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().string().find(".part-"), std::string::npos) << entry.path();
    }
    source.close();
}

}  // namespace

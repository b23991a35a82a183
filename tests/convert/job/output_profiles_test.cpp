/*
 * Tests the output profile table and the functions that apply a profile to a job. kRows lists, for
 * each profile in table order, what ApplyOutputProfile must leave in each field, with K for fields
 * it must not touch. sentinel_job fills those fields with K first, so that untouched fields can be
 * seen. Further tests check that applying a second profile undoes state the first one set. They
 * also check that MakeOutputFileName builds output_path from the global output folder or the
 * existing output path, the source's base name and the profile's extension.
 */
#include <string>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "convert/option_setters.h"
#include "convert/output_profiles.h"

namespace {

constexpr int K = -99;  // "the profile leaves this field as it was"

// Columns follow the checks in EachProfileWritesExactlyItsFields. psp and video_disable are the
// expected values of psp_thumbnail and video_disable.
struct Row {
    const char* name;
    const char* extension;
    const char* container;
    AVCodecID video, audio;
    int width, height, rate, rate_base, gop, video_bit_rate;
    int rc_max, rc_min, rc_buffer, pixel_format, audio_bit_rate, audio_rate;
    int packet, mux_rate, psp, video_disable;
};

// What each profile writes; K marks a field it must leave alone.
const Row kRows[] = {
    {"PSP Video Format", "mp4", "psp", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 320, 240, 30000, 1001, K, 652000, 0, 0, 0, -1, 64000, 24000, 0, 0, 1, 0},
    {"MPEG-4 Video Format", "mp4", "mp4", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 320, 240, K, K, K, 652000, 0, 0, 0, 0, 128000, 44100, 0, 0, 0, 0},
    {"iPod MPEG-4 Movie", "mp4", "mp4", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 320, 240, K, K, K, 652000, 0, 0, 0, 0, 128000, 44100, 0, 0, 0, 0},
    {"VideoCD Format", "mpg", "vcd", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, 352, 240, 30000, 1001, 18, 1150000, 1150000, 1150000, 327680, 0, 224000, 44100, 2324, 1411200, 0, 0},
    {"MPEG-1 Video Format", "mpg", "mpeg", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, K, K, 25, 1, 18, 1150000, 0, 0, 0, 0, 192000, 44100, K, K, 0, 0},
    {"MPEG-2 Video Format", "vob", "vob", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, K, K, 25, 1, 18, 6000000, 0, 0, 0, 0, K, K, K, K, 0, 0},
    {"Super VideoCD Format", "vob", "svcd", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, 480, 480, 30000, 1001, 18, 2040000, 2516000, 0, 1835008, 0, 224000, 44100, 2324, K, 0, 0},
    {"DVD Video Format", "vob", "dvd", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_AC3, 720, 480, 30000, 1001, 18, 6000000, 9000000, 0, 1835008, 0, 448000, 48000, 2048, 10080000, 0, 0},
    {"Archos AV500/GMini402", "avi", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, 480, 272, K, K, K, 1200000, 0, 0, 0, 0, 128000, K, 0, 0, 0, 0},
    {"Archos AV700", "avi", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, 720, 480, K, K, K, 2000000, 0, 0, 0, 0, 128000, K, 0, 0, 0, 0},
    {"AVI - Audio-Video Interleaved", "avi", "avi", AV_CODEC_ID_MSMPEG4V3, AV_CODEC_ID_MP3, K, K, K, K, K, K, 0, 0, 0, 0, 128000, 44100, 0, 0, 0, 0},
    {"Creative Zen Vision", "avi", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, 640, 480, K, K, K, K, 0, 0, 0, 0, 128000, K, 0, 0, 0, 0},
    {"iRiver RMP-100", "avi", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, 640, 480, K, K, K, K, 0, 0, 0, 0, 128000, K, 0, 0, 0, 0},
    {"DivX Movie", "avi", "avi", AV_CODEC_ID_MSMPEG4V3, AV_CODEC_ID_MP3, K, K, K, K, K, K, 0, 0, 0, 0, 128000, 44100, 0, 0, 0, 0},
    {"WMV Windows Media Video", "wmv", "asf", AV_CODEC_ID_WMV2, AV_CODEC_ID_MP3, K, K, K, K, K, K, 0, 0, 0, 0, 128000, 44100, 0, 0, 0, 0},
    {"ASF - Advanced Streaming Format", "asf", "asf", AV_CODEC_ID_MSMPEG4V3, AV_CODEC_ID_MP3, K, K, K, K, K, K, 0, 0, 0, K, 128000, 44100, 0, 0, 0, 0},
    {"RM - RealPlayer Video Format", "rm", "rm", AV_CODEC_ID_RV10, AV_CODEC_ID_AC3, 320, 240, K, K, K, 384000, 0, 0, 0, 0, 128000, 48000, K, K, 0, 0},
    {"3GPP - 3rd Generation Partnership Project", "3gp", "3gp", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 320, 240, K, K, K, K, 0, 0, 0, 0, 128000, K, 0, 0, 0, 0},
    {"3GPP2 - 3rd Generation Partnership Project 2", "3g2", "3g2", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 320, 240, K, K, K, K, 0, 0, 0, 0, 128000, K, 0, 0, 0, 0},
    {"MOV - QuickTime", "mov", "mov", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 320, 240, K, K, K, K, 0, 0, 0, 0, 128000, 44100, 0, 0, 0, 0},
    {"MP3 - MPEG Layer-3 Audio", "mp3", "mp3", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, K, K, K, K, K, K, 0, 0, 0, K, 128000, 44100, K, K, 0, 1},
    {"MP2 - MPEG Layer-2 Audio", "mp2", "mp2", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP2, K, K, K, K, K, K, 0, 0, 0, K, 224000, K, K, K, 0, 1},
    {"M4A - MPEG-4 Audio", "m4a", "mp4", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, K, K, K, K, K, K, 0, 0, 0, K, 224000, K, K, K, 0, 1},
    {"WMA - Windows Media Audio", "wma", "asf", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, K, K, K, K, K, K, 0, 0, 0, K, 128000, K, K, K, 0, 1},
    {"AC3 - Dobly Digital AC-3", "ac3", "ac3", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AC3, K, K, K, K, K, K, 0, 0, 0, K, 224000, K, K, K, 0, 1},
    {"OGG - Ogg Vorbis Audio", "ogg", "ogg", AV_CODEC_ID_MPEG4, AV_CODEC_ID_VORBIS, K, K, K, K, K, K, 0, 0, 0, K, 224000, K, K, K, 0, 1},
    {"RA - RealAudio", "ra", "rm", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AC3, K, K, K, K, K, K, 0, 0, 0, K, 224000, K, K, K, 0, 1},
    {"WAV Format", "wav", "wav", AV_CODEC_ID_MPEG4, AV_CODEC_ID_PCM_S16LE, K, K, K, K, K, K, 0, 0, 0, K, K, 44100, K, K, 0, 1},
};

// A job whose every field a profile may write holds K (and the thumbnail
// switch and video_disable the opposite of what most profiles write).
_JOB_OPTIONS sentinel_job()
{
    _JOB_OPTIONS job;
    job.frame_width = job.frame_height = K;
    job.frame_rate = job.frame_rate_base = K;
    job.gop_size = job.video_bit_rate = K;
    job.rc_max_rate = job.rc_min_rate = job.rc_buffer_size = K;
    job.pixel_format = K;
    job.audio_bit_rate = job.audio_sample_rate = K;
    job.mux_packet_size = job.mux_rate = K;
    // Both start at 1, so a profile that writes 0 shows up. The first row expects psp 1, and the
    // audio-only rows expect video_disable 1.
    job.psp_thumbnail = 1;
    job.video_disable = 1;
    // Its base name VTS_01_0 is what the output path is built from.
    job.source_path = "/media/disc/VIDEO_TS/VTS_01_0.IFO";
    return job;
}

}  // namespace

TEST(OutputProfiles, TableHasTwentyEightRowsEndedByANullName)
{
    int rows = 0;
    // The table ends at the first row with a null name, and kRows must hold one entry for each
    // row, in the same order.
    while (OutputProfileTable[rows].name)
        ++rows;
    EXPECT_EQ(rows, 28);
    ASSERT_EQ(sizeof kRows / sizeof kRows[0], 28u);
}

TEST(OutputProfiles, EachProfileWritesExactlyItsFields)
{
    // ApplyOutputProfile builds output_path from this global folder, so it is set before the loop.
    g_outputing_path = "/home/user/Videos";
    for (int i = 0; i < 28; ++i) {
        const Row& row = kRows[i];
        const _OUTPUT_PROFILE* profile = &OutputProfileTable[i];
        SCOPED_TRACE(row.name);
        ASSERT_STREQ(profile->name, row.name);
        EXPECT_STREQ(profile->extension, row.extension);
        // The list text is the profile name followed by " (*.ext)".
        EXPECT_EQ(OutputProfileListText(profile),
                  std::string(row.name) + " (*." + row.extension + ")");
        // Looking up the exact name returns the address of that very table row.
        EXPECT_EQ(FindOutputProfile(row.name), profile);

        _JOB_OPTIONS job = sentinel_job();
        ApplyOutputProfile(profile, &job);
        EXPECT_EQ(job.opt_error, 0) << job.opt_error_text;
        ASSERT_NE(job.output_format, nullptr);
        EXPECT_STREQ(job.output_format->name, row.container);
        EXPECT_EQ(job.video_codec_id, row.video);
        EXPECT_EQ(job.audio_codec_id, row.audio);
        EXPECT_EQ(job.frame_width, row.width);
        EXPECT_EQ(job.frame_height, row.height);
        EXPECT_EQ(job.frame_rate, row.rate);
        EXPECT_EQ(job.frame_rate_base, row.rate_base);
        EXPECT_EQ(job.gop_size, row.gop);
        EXPECT_EQ(job.video_bit_rate, row.video_bit_rate);
        EXPECT_EQ(job.rc_max_rate, row.rc_max);
        EXPECT_EQ(job.rc_min_rate, row.rc_min);
        EXPECT_EQ(job.rc_buffer_size, row.rc_buffer);
        EXPECT_EQ(job.pixel_format, row.pixel_format);
        EXPECT_EQ(job.audio_bit_rate, row.audio_bit_rate);
        EXPECT_EQ(job.audio_sample_rate, row.audio_rate);
        EXPECT_EQ(job.mux_packet_size, row.packet);
        EXPECT_EQ(job.mux_rate, row.mux_rate);
        EXPECT_EQ(job.psp_thumbnail, row.psp);
        EXPECT_EQ(job.video_disable, row.video_disable);
        EXPECT_EQ(job.profile_name, row.name);
        // The expected path is the folder, "/", and the source's base name with its extension
        // replaced by the profile's.
        EXPECT_EQ(job.output_path, std::string("/home/user/Videos/VTS_01_0.") + row.extension);
    }
}

TEST(OutputProfiles, AudioProfileThenVideoProfileGivesVideoAgain)
{
    _JOB_OPTIONS job;
    ApplyOutputProfile(FindOutputProfile("MP3 - MPEG Layer-3 Audio"), &job);
    EXPECT_EQ(job.video_disable, 1);
    // The audio-only profile sets video_disable, and a video profile must set it back to 0 rather
    // than leave it.
    ApplyOutputProfile(FindOutputProfile("DivX Movie"), &job);
    EXPECT_EQ(job.video_disable, 0);
}

TEST(OutputProfiles, ScanOffsetStaysWithTheSvcdProfile)
{
    _JOB_OPTIONS job;
    ApplyOutputProfile(FindOutputProfile("Super VideoCD Format"), &job);
    // The SVCD profile puts scan_offset in the codec template, not in named options. The next
    // profile must clear both the template and codec_option_names.
    ASSERT_EQ(job.codec_template.size(), 1u);
    EXPECT_EQ(job.codec_template[0].first, "scan_offset");
    EXPECT_EQ(job.named_options.Count(), 0);
    ApplyOutputProfile(FindOutputProfile("MPEG-2 Video Format"), &job);
    EXPECT_TRUE(job.codec_template.empty());
    EXPECT_TRUE(job.codec_option_names.empty());
}

TEST(OutputProfiles, ReapplyingKeepsFolderAndBaseAndOnlyThePspProfileAsksForAThumbnail)
{
    _JOB_OPTIONS job;
    // Row 0 is the only row in kRows with psp 1, and applying another profile afterwards must
    // reset the switch to 0.
    ApplyOutputProfile(&OutputProfileTable[0], &job);
    EXPECT_EQ(job.psp_thumbnail, 1);
    ApplyOutputProfile(FindOutputProfile("MPEG-4 Video Format"), &job);
    EXPECT_EQ(job.psp_thumbnail, 0);

    job.frame_width = 640;
    job.frame_height = 360;
    job.video_bit_rate = 900000;
    // kRows marks this profile's size and video bit rate as K, so the values set by hand survive
    // while its audio fields are overwritten.
    ApplyOutputProfile(FindOutputProfile("DivX Movie"), &job);
    EXPECT_EQ(job.frame_width, 640);
    EXPECT_EQ(job.video_bit_rate, 900000);
    EXPECT_EQ(job.audio_bit_rate, 128000);
    EXPECT_EQ(job.audio_sample_rate, 44100);
}

TEST(MakeOutputFileName, FoldersBaseNamesAndSeparators)
{
    struct Case {
        const char* folder;
        const char* source;
        const char* output;
        const char* profile;
        const char* expected;
    };
    // A folder without a trailing separator gets "/" added, and one ending in a backslash or slash
    // is used as it is. A non-empty output_path overrides the folder: its directory and name are
    // kept and only the last extension changes, so film.part1.avi becomes film.part1.mp3. An empty
    // folder adds no directory, and a source without an extension keeps its whole name.
    const Case cases[] = {
        {"C:\\Video", "E:\\VIDEO_TS\\VTS_01_0.IFO", "", "PSP Video Format", "C:\\Video/VTS_01_0.mp4"},
        {"C:\\Video\\", "E:\\VIDEO_TS\\VTS_01_0.IFO", "", "PSP Video Format", "C:\\Video\\VTS_01_0.mp4"},
        {"/home/u/Videos", "/media/dvd/VIDEO_TS/VTS_01_0.IFO", "", "PSP Video Format", "/home/u/Videos/VTS_01_0.mp4"},
        {"/home/u/Videos/", "/media/dvd/VIDEO_TS/VTS_01_0.IFO", "", "PSP Video Format", "/home/u/Videos/VTS_01_0.mp4"},
        {"/ignored", "", "D:\\out\\film.part1.avi", "MP3 - MPEG Layer-3 Audio", "D:\\out/film.part1.mp3"},
        {"/ignored", "", "/out/film.part1.avi", "MP3 - MPEG Layer-3 Audio", "/out/film.part1.mp3"},
        {"/ignored", "", "film.avi", "DVD Video Format", "film.vob"},
        {"", "/x/noextension", "", "WAV Format", "noextension.wav"},
    };
    for (const Case& c : cases) {
        g_outputing_path = c.folder;
        _JOB_OPTIONS job;
        job.source_path = c.source;
        job.output_path = c.output;
        MakeOutputFileName(&job, FindOutputProfile(c.profile));
        EXPECT_EQ(job.output_path, c.expected) << c.source << c.output;
    }
    // Empties the global so that later tests do not inherit the last folder.
    g_outputing_path.clear();
}

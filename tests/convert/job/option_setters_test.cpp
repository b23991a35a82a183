#include <cstring>
#include <string>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "convert/option_setters.h"

namespace {

const char* kNormError =
    "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n"
    "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n"
    "or set framerate directly.\n";

}  // namespace

TEST(OptSetCodec, NamesCopyAndDecoderOnlyNames)
{
    _JOB_OPTIONS job;
    OptSetVideoCodec(&job, "mpeg2video");
    EXPECT_EQ(job.video_codec_id, AV_CODEC_ID_MPEG2VIDEO);
    OptSetVideoCodec(&job, "copy");
    EXPECT_EQ(job.video_stream_copy, 1);
    EXPECT_EQ(job.video_codec_id, AV_CODEC_ID_MPEG2VIDEO);
    // "mp3" is a decoder's name; its id finds the LAME encoder later.
    OptSetAudioCodec(&job, "mp3");
    EXPECT_EQ(job.audio_codec_id, AV_CODEC_ID_MP3);
    EXPECT_EQ(job.opt_error, 0);
    // Names of older encoders resolve through their current wrappers.
    OptSetVideoCodec(&job, "xvid");
    EXPECT_EQ(job.video_codec_id, AV_CODEC_ID_MPEG4);
    EXPECT_EQ(job.video_codec_name, "xvid");
    OptSetAudioCodec(&job, "amr_nb");
    EXPECT_EQ(job.audio_codec_id, AV_CODEC_ID_AMR_NB);
    EXPECT_EQ(job.opt_error, 0);
    // A video name asked for as audio is unknown.
    OptSetAudioCodec(&job, "mpeg4");
    EXPECT_EQ(job.opt_error, 1);
    EXPECT_EQ(job.opt_error_text, "Unknown codec 'mpeg4'\n");
    EXPECT_EQ(job.audio_codec_id, AV_CODEC_ID_AMR_NB);
}

TEST(OptSetFormat, PgmyuvBecomesImage2AndUnknownNamesFail)
{
    _JOB_OPTIONS job;
    OptSetFormat(&job, "pgmyuv");
    ASSERT_NE(job.output_format, nullptr);
    EXPECT_STREQ(job.output_format->name, "image2");
    OptSetFormat(&job, "nosuchformat");
    EXPECT_EQ(job.output_format, nullptr);
    EXPECT_EQ(job.opt_error_text, "Unknown output format: nosuchformat\n");
}

TEST(OptSetFrameSize, SizesAbbreviationsAndOddValues)
{
    struct Case {
        const char* text;
        int width, height;
        const char* error;
    };
    const Case cases[] = {
        {"352x288", 352, 288, ""},
        {"320*240", 320, 240, ""},
        {"cif", 352, 288, ""},
        {"353x288", 352, 288, "Frame size must be a multiple of 2(353x288).\n"},
        {"abc", -1, -1, "Incorrect frame size(abc).\n"},
    };
    for (const Case& c : cases) {
        _JOB_OPTIONS job;
        OptSetFrameSize(&job, c.text);
        EXPECT_EQ(job.opt_error_text, c.error) << c.text;
        if (c.width >= 0) {
            EXPECT_EQ(job.frame_width, c.width) << c.text;
            EXPECT_EQ(job.frame_height, c.height) << c.text;
        }
    }
}

TEST(OptSetFrameRate, RatesAndErrors)
{
    _JOB_OPTIONS job;
    OptSetFrameRate(&job, "30000/1001");
    EXPECT_EQ(job.frame_rate, 30000);
    EXPECT_EQ(job.frame_rate_base, 1001);
    OptSetFrameRate(&job, "25");
    EXPECT_EQ(job.frame_rate, 25);
    EXPECT_EQ(job.frame_rate_base, 1);
    OptSetFrameRate(&job, "fast");
    EXPECT_EQ(job.opt_error_text, "Incorrect frame rate(fast).\n");
}

TEST(OptSetTarget, PresetsByNormAndTheirErrors)
{
    {
        _JOB_OPTIONS job;
        OptSetFrameRate(&job, "30000/1001");
        OptSetTarget(&job, "vcd");
        EXPECT_EQ(job.opt_error, 0) << job.opt_error_text;
        EXPECT_EQ(job.frame_width, 352);
        EXPECT_EQ(job.frame_height, 240);
        EXPECT_EQ(job.gop_size, 18);
        EXPECT_EQ(job.video_bit_rate, 1150000);
        EXPECT_EQ(job.rc_min_rate, 1150000);
        EXPECT_EQ(job.rc_buffer_size, 327680);
        EXPECT_EQ(job.mux_packet_size, 2324);
        EXPECT_EQ(job.mux_rate, 1411200);
        EXPECT_FLOAT_EQ(job.mux_preload, 0.44f);
        EXPECT_STREQ(job.output_format->name, "vcd");
    }
    {
        _JOB_OPTIONS job;
        OptSetTarget(&job, "film-dvd");
        EXPECT_EQ(job.frame_width, 720);
        EXPECT_EQ(job.frame_height, 480);
        EXPECT_EQ(job.frame_rate, 24000);
        EXPECT_EQ(job.frame_rate_base, 1001);
        EXPECT_EQ(job.gop_size, 18);
        EXPECT_EQ(job.audio_codec_id, AV_CODEC_ID_AC3);
        EXPECT_EQ(job.audio_bit_rate, 448000);
    }
    {
        _JOB_OPTIONS job;
        OptSetVideoCodec(&job, "mpeg4");
        OptSetTarget(&job, "pal-dv");
        EXPECT_EQ(job.frame_width, 720);
        EXPECT_EQ(job.frame_height, 576);
        EXPECT_EQ(job.frame_rate, 25);
        EXPECT_EQ(job.audio_sample_rate, 48000);
        EXPECT_EQ(job.audio_channels, 2);
        EXPECT_EQ(job.video_codec_id, AV_CODEC_ID_MPEG4);
        EXPECT_EQ(job.gop_size, 12);
        EXPECT_EQ(job.video_bit_rate, 200000);
    }
    {
        _JOB_OPTIONS job;
        OptSetTarget(&job, "svcd");  // 25 fps: PAL
        EXPECT_EQ(job.frame_height, 576);
        EXPECT_EQ(OptHasNamed(&job, "scan_offset"), 1);
    }
    {
        _JOB_OPTIONS job;
        OptSetFrameRate(&job, "24");
        _JOB_OPTIONS before = job;
        OptSetTarget(&job, "svcd");
        EXPECT_EQ(job.opt_error_text, kNormError);
        EXPECT_EQ(job.frame_width, before.frame_width);
        EXPECT_EQ(job.video_bit_rate, before.video_bit_rate);
    }
    {
        _JOB_OPTIONS job;
        OptSetTarget(&job, "pal-xyz");
        EXPECT_EQ(job.opt_error_text, "Unknown target: xyz\n");
    }
}

TEST(OptSetAspect, ColonFormsAndPlainNumbers)
{
    struct Case {
        const char* text;
        float aspect;
        bool error;
    };
    const Case cases[] = {
        {"4:3", 1.3333334f, false},
        {"16:9", 1.7777778f, false},
        {"0:3", 0.5f, true},
        {"4 :3", 0.5f, true},
        {"1.5:1", 0.5f, true},
        {"1.7777", 1.7777f, false},
        {"abc", 0.0f, false},
        {"-2", -2.0f, false},
    };
    for (const Case& c : cases) {
        _JOB_OPTIONS job;
        job.frame_aspect = 0.5f;
        OptSetAspect(&job, c.text);
        EXPECT_FLOAT_EQ(job.frame_aspect, c.aspect) << c.text;
        EXPECT_EQ(job.opt_error, c.error ? 1 : 0) << c.text;
        if (c.error) {
            EXPECT_EQ(job.opt_error_text, "Incorrect aspect ratio specification.\n");
        }
    }
}

namespace {

std::string numbers(int count, int value, const char* tail = "")
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ",";
        text += std::to_string(value);
    }
    return text + tail;
}

}  // namespace

TEST(OptParseMatrix, NeedsSixtyFourCoefficientsFromOneTo255)
{
    struct Case {
        std::string text;
        int error_at;  // -1: parses
    };
    std::string zero_at_5 = numbers(64, 16);
    zero_at_5.replace(zero_at_5.find("16", 5 * 3), 2, "0");
    const Case cases[] = {
        {numbers(64, 16), -1},
        {numbers(64, 255, ",junk,more"), -1},
        {numbers(63, 16), 62},
        {numbers(64, 256), 0},
        {zero_at_5, 5},
        {"8,,16", 1},
        {"", 0},
    };
    for (const Case& c : cases) {
        _JOB_OPTIONS job;
        QuantMatrix matrix{};
        OptParseMatrix(&job, &matrix, c.text.c_str());
        if (c.error_at < 0) {
            EXPECT_EQ(job.opt_error, 0) << c.text;
            EXPECT_GE(matrix[63], 1);
        } else {
            EXPECT_EQ(job.opt_error_text, "Syntax error in matrix \"" + c.text + "\" at coeff " +
                                              std::to_string(c.error_at) + "\n");
        }
    }
}

TEST(ParseRectList, FourFieldsOrNothing)
{
    int fields[4] = {7, 7, 7, 7};
    EXPECT_FALSE(ParseRectList("10;20;30", fields));
    EXPECT_EQ(fields[0], 7);
    EXPECT_TRUE(ParseRectList("10;x;30;40", fields));
    EXPECT_EQ(fields[0], 10);
    EXPECT_EQ(fields[1], 0);
    EXPECT_EQ(fields[2], 30);
    EXPECT_EQ(fields[3], 40);
    EXPECT_TRUE(ParseRectList("1;2;3;4;5", fields));
    EXPECT_EQ(fields[3], 4);
    std::string long_text(5000, '9');
    long_text = "1;2;3;" + long_text;
    EXPECT_TRUE(ParseRectList(long_text.c_str(), fields));
}

TEST(NamedOptions, UniqueNamesInOrderOfLastSetting)
{
    _JOB_OPTIONS job;
    OptSetNamed(&job, "cmp", "2");
    OptSetNamed(&job, "subcmp", "1");
    OptSetNamed(&job, "cmp", "3");
    ASSERT_EQ(job.named_options.Count(), 2);
    EXPECT_STREQ(job.named_options[1].name, "cmp");
    std::string value;
    EXPECT_EQ(OptGetNamed(&job, "cmp", &value), 1);
    EXPECT_EQ(value, "3");
    EXPECT_EQ(OptRemoveNamed(&job, "absent"), 0);
    EXPECT_EQ(OptRemoveNamed(&job, "subcmp"), 1);
    EXPECT_EQ(OptHasNamed(&job, "subcmp"), 0);
    // 49 characters fit; 50 are refused, never overflowed.
    OptSetNamed(&job, std::string(49, 'n').c_str(), std::string(49, 'v').c_str());
    EXPECT_EQ(job.opt_error, 0);
    OptSetNamed(&job, "long", std::string(50, 'v').c_str());
    EXPECT_EQ(job.opt_error, 1);
    EXPECT_EQ(OptHasNamed(&job, "long"), 0);
}

TEST(OptApplyCodecOption, GenericAndPrivateOptionsAndUnknownNames)
{
    _JOB_OPTIONS job;
    EXPECT_EQ(OptApplyCodecOption(&job, "no_such_option_anywhere", "1"), -1);
    EXPECT_TRUE(job.codec_option_names.empty());
    EXPECT_EQ(OptApplyCodecOption(&job, "g", "not-a-number"), -1);
    EXPECT_EQ(OptApplyCodecOption(&job, "g", "30"), 0);
    // A private option of the MPEG-2 encoder, switched on by an empty value.
    EXPECT_EQ(OptApplyCodecOption(&job, "scan_offset", ""), 0);
    EXPECT_EQ(OptApplyCodecOption(&job, "trell", "1"), 0);
    ASSERT_EQ(job.codec_template.size(), 3u);
    EXPECT_EQ(job.codec_template[1].first, "scan_offset");
    EXPECT_EQ(job.codec_template[1].second, "1");
    EXPECT_EQ(job.codec_template[2].first, "trellis");
    EXPECT_EQ(job.codec_option_names.size(), 3u);
}

TEST(OptSetTimes, DurationsDatesAndGroupSizes)
{
    _JOB_OPTIONS job;
    OptSetStartTime(&job, "00:01:02.5");
    EXPECT_EQ(job.start_time, 62500000);
    OptSetDuration(&job, "90");
    EXPECT_EQ(job.recording_time, 90000000);
    OptSetTimestamp(&job, "2006-01-02 03:04:05Z");
    EXPECT_EQ(job.timestamp, 1136171045);
    OptSetDuration(&job, "not a time");
    EXPECT_EQ(job.recording_time, 90000000);
    OptSetGopSize(&job, "18 pictures");
    EXPECT_EQ(job.gop_size, 18);
}

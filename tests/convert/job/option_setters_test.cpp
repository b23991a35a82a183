/*
 * Tests the option setters that turn text into job settings: codecs, container, frame size and
 * rate, target presets, aspect, quantizer matrices, rectangle lists, named and codec options, and
 * times. Most setters report failure by setting opt_error to 1 and writing opt_error_text on the
 * job, and the tests compare that text exactly. The first error stays through later successful
 * setters until OptClearError. Target presets are compared as whole records: fields_of copies
 * every field a preset writes into a TargetFields value, and each case compares the whole value.
 */
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "convert/option_setters.h"

namespace {

// OptSetTarget reports this when neither a prefix nor the job's frame rate settles the norm.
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
    // Asking for a stream copy sets video_stream_copy and leaves the codec id chosen before it in
    // place.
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
    // A failed lookup sets the flag and text but keeps the earlier amr_nb id in audio_codec_id.
    EXPECT_EQ(job.opt_error, 1);
    EXPECT_EQ(job.opt_error_text, "Unknown codec 'mpeg4'\n");
    EXPECT_EQ(job.audio_codec_id, AV_CODEC_ID_AMR_NB);
}

TEST(OptSetFormat, PgmyuvBecomesImage2AndUnknownNamesFail)
{
    _JOB_OPTIONS job;
    // pgmyuv gives the image2 format. A later unknown name sets output_format back to null instead
    // of keeping image2.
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
    // Both "x" and "*" separate width from height, and an abbreviation such as cif gives 352x288.
    // The odd width 353 is reported, yet the stored size is 352x288. A width of -1 marks a text
    // that does not parse, for which only the error text is checked.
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
    // A fraction is stored as its numerator and base without reducing, so 30000/1001 stays as it
    // is, while a whole number gets base 1.
    OptSetFrameRate(&job, "30000/1001");
    EXPECT_EQ(job.frame_rate, 30000);
    EXPECT_EQ(job.frame_rate_base, 1001);
    OptSetFrameRate(&job, "25");
    EXPECT_EQ(job.frame_rate, 25);
    EXPECT_EQ(job.frame_rate_base, 1);
    // The test checks only the error text here, not the rate fields.
    OptSetFrameRate(&job, "fast");
    EXPECT_EQ(job.opt_error_text, "Incorrect frame rate(fast).\n");
}

namespace {

// Every field a target preset writes, for whole-record comparisons.
struct TargetFields {
    int width, height, rate, base, gop;
    int video_codec, audio_codec;
    std::string format;
    int video_bit_rate, max_rate, min_rate, buffer_size;
    int audio_bit_rate, sample_rate, channels;
    int packet_size, mux_rate;
    float preload;
    bool scan_offset;
    // The defaulted comparison lets EXPECT_EQ compare whole records, and PrintTo below prints them
    // readably when they differ.
    bool operator==(const TargetFields&) const = default;
};

// gtest finds this overload by argument-dependent lookup in the same namespace and uses it in
// failure messages instead of a byte dump.
void PrintTo(const TargetFields& f, std::ostream* out)
{
    *out << f.width << "x" << f.height << " " << f.rate << "/" << f.base << " gop " << f.gop
         << " codecs " << f.video_codec << "/" << f.audio_codec << " format " << f.format << " rates "
         << f.video_bit_rate << "/" << f.max_rate << "/" << f.min_rate << "/" << f.buffer_size << " audio "
         << f.audio_bit_rate << "/" << f.sample_rate << "/" << f.channels << " mux " << f.packet_size << "/"
         << f.mux_rate << "/" << f.preload << (f.scan_offset ? " scan_offset" : "");
}

// A null output_format reads as an empty name. scan_offset counts as set when OptHasNamed returns
// 1 for that name, which is how the SVCD preset records it.
TargetFields fields_of(const _JOB_OPTIONS& job)
{
    return {job.frame_width, job.frame_height, job.frame_rate, job.frame_rate_base, job.gop_size,
            job.video_codec_id, job.audio_codec_id,
            job.output_format ? job.output_format->name : "",
            job.video_bit_rate, job.rc_max_rate, job.rc_min_rate, job.rc_buffer_size,
            job.audio_bit_rate, job.audio_sample_rate, job.audio_channels,
            job.mux_packet_size, job.mux_rate, job.mux_preload, OptHasNamed(&job, "scan_offset") == 1};
}

struct TargetCase {
    const char* rate;     // set first; null keeps the job's 25 frames per second
    const char* target;
    const char* error;    // the exact error text, "" for none
    TargetFields fields;  // the whole record after the call
};

// Codec ids held as int to match the int fields of TargetFields.
constexpr int kMpeg1 = AV_CODEC_ID_MPEG1VIDEO;
constexpr int kMpeg2 = AV_CODEC_ID_MPEG2VIDEO;
constexpr int kMp2 = AV_CODEC_ID_MP2;
constexpr int kAc3 = AV_CODEC_ID_AC3;
// A new job: 0x0, 25/1, GOP 12, no codecs or container, 200 kb/s video,
// 64 kb/s audio at 44100 Hz, 2 channels, no mux settings, preload 0.5.
const TargetFields kNewJob{0, 0, 25, 1, 12, 0, 0, "", 200000, 0, 0, 0, 64000, 44100, 2, 0, 0, 0.5f, false};
// NTSC VCD is 352x240 at 30000/1001 with GOP 18. The PAL form below differs only in 288 lines,
// 25/1 and GOP 15.
const TargetFields kVcdNtsc{352, 240, 30000, 1001, 18, kMpeg1, kMp2, "vcd", 1150000, 1150000, 1150000,
                            327680, 224000, 44100, 2, 2324, 1411200, 0.44f, false};
const TargetFields kVcdPal{352, 288, 25, 1, 15, kMpeg1, kMp2, "vcd", 1150000, 1150000, 1150000,
                           327680, 224000, 44100, 2, 2324, 1411200, 0.44f, false};
// SVCD leaves the minimum rate and mux rate at 0, keeps preload 0.5 and adds the scan_offset named
// option.
const TargetFields kSvcdNtsc{480, 480, 30000, 1001, 18, kMpeg2, kMp2, "svcd", 2040000, 2516000, 0,
                             1835008, 224000, 44100, 2, 2324, 0, 0.5f, true};
const TargetFields kDvdNtsc{720, 480, 30000, 1001, 18, kMpeg2, kAc3, "dvd", 6000000, 9000000, 0,
                            1835008, 448000, 48000, 2, 2048, 10080000, 0.5f, false};
const TargetFields kDvdPal{720, 576, 25, 1, 15, kMpeg2, kAc3, "dvd", 6000000, 9000000, 0,
                           1835008, 448000, 48000, 2, 2048, 10080000, 0.5f, false};
// DV presets write size, rate, container and 48000 Hz. Codecs, bit rates and GOP stay as in
// kNewJob.
const TargetFields kDvPal{720, 576, 25, 1, 12, 0, 0, "dv", 200000, 0, 0, 0, 64000, 48000, 2, 0, 0, 0.5f, false};
const TargetFields kDvNtsc{720, 480, 30000, 1001, 12, 0, 0, "dv", 200000, 0, 0, 0, 64000, 48000, 2, 0, 0, 0.5f,
                           false};

// f is taken by value, so the constant passed in stays unchanged and only the returned copy has
// the new rate.
TargetFields with_rate(TargetFields f, int rate, int base)
{
    f.rate = rate;
    f.base = base;
    return f;
}

// Film takes the NTSC form at 24000/1001.
const TargetFields kDvdFilm = with_rate(kDvdNtsc, 24000, 1001);

}  // namespace

TEST(OptSetTarget, PresetsByNormAndTheirErrors)
{
    // Without a prefix the rate picks the norm: 30000/1001 gives NTSC and the untouched 25 gives
    // PAL. A prefix wins over the rate, as pal-dvd after 30000/1001 shows. Prefixes and names are
    // case sensitive: in ntsc-DVD the prefix is stripped and DVD is unknown, while PAL-dvd is not
    // taken as a prefix and the whole text is named.
    const TargetCase cases[] = {
        {"30000/1001", "vcd", "", kVcdNtsc},
        {nullptr, "vcd", "", kVcdPal},
        {nullptr, "ntsc-svcd", "", kSvcdNtsc},
        {nullptr, "dvd", "", kDvdPal},
        // 23.976 frames per second is an NTSC rate: 480 lines at 29.97,
        // never film, whether the rate came as 24000/1001 or 23976/1000.
        {"24000/1001", "dvd", "", kDvdNtsc},
        {"23976/1000", "dvd", "", kDvdNtsc},
        {"2997/100", "dvd", "", kDvdNtsc},
        {nullptr, "film-dvd", "", kDvdFilm},
        {"30000/1001", "pal-dvd", "", kDvdPal},
        {nullptr, "pal-dv", "", kDvPal},
        {nullptr, "ntsc-dv", "", kDvNtsc},
        // The norm is decided before the name is looked at.
        {"24", "svcd", kNormError, with_rate(kNewJob, 24, 1)},
        {"30", "dvd", kNormError, with_rate(kNewJob, 30, 1)},
        {"50", "vcd", kNormError, with_rate(kNewJob, 50, 1)},
        {"24", "xyz", kNormError, with_rate(kNewJob, 24, 1)},
        {nullptr, "pal-xyz", "Unknown target: xyz\n", kNewJob},
        {nullptr, "ntsc-DVD", "Unknown target: DVD\n", kNewJob},
        {nullptr, "PAL-dvd", "Unknown target: PAL-dvd\n", kNewJob},
        {nullptr, "", "Unknown target: \n", kNewJob},
    };
    for (const TargetCase& c : cases) {
        // The trace shows "25" when no rate was set, because that is the job's default.
        SCOPED_TRACE(std::string(c.rate ? c.rate : "25") + " then " + c.target);
        _JOB_OPTIONS job;
        if (c.rate)
            OptSetFrameRate(&job, c.rate);
        // The rate must be accepted first, so any error seen afterwards comes from OptSetTarget.
        ASSERT_EQ(job.opt_error, 0);
        OptSetTarget(&job, c.target);
        EXPECT_EQ(job.opt_error_text, c.error);
        // The flag is expected to be 1 exactly when the expected text is non-empty.
        EXPECT_EQ(job.opt_error, *c.error ? 1 : 0);
        // Failing cases expect kNewJob, or kNewJob with only the rate changed, so a failed
        // OptSetTarget writes none of the preset fields.
        EXPECT_EQ(fields_of(job), c.fields);
    }
}

namespace {

// what labels the case in the trace, call makes the failing call on a fresh job, and error is the
// exact text expected.
struct SetterErrorCase {
    const char* what;
    void (*call)(_JOB_OPTIONS*);
    const char* error;
};

}  // namespace

// Every setter that can fail, with its exact text. The flag and text stay
// through a later setter that succeeds, and OptClearError empties both.
TEST(OptErrors, ExactTextsThatStayUntilCleared)
{
    // The norm case needs two calls, because the error arises only after a 24 frames per second
    // rate. A matrix that ends early is reported at the index of its last coefficient, the one
    // with no comma after it: "1,2,3" fails at 2. A name of 50 characters is over the limit.
    const SetterErrorCase cases[] = {
        {"video codec", [](_JOB_OPTIONS* j) { OptSetVideoCodec(j, "nosuch"); }, "Unknown codec 'nosuch'\n"},
        {"audio codec", [](_JOB_OPTIONS* j) { OptSetAudioCodec(j, "mpeg2video"); },
         "Unknown codec 'mpeg2video'\n"},
        {"container", [](_JOB_OPTIONS* j) { OptSetFormat(j, "nosuch"); }, "Unknown output format: nosuch\n"},
        {"frame size", [](_JOB_OPTIONS* j) { OptSetFrameSize(j, "12xq"); }, "Incorrect frame size(12xq).\n"},
        {"odd size", [](_JOB_OPTIONS* j) { OptSetFrameSize(j, "720x481"); },
         "Frame size must be a multiple of 2(720x481).\n"},
        {"frame rate", [](_JOB_OPTIONS* j) { OptSetFrameRate(j, "x/y"); }, "Incorrect frame rate(x/y).\n"},
        {"norm", [](_JOB_OPTIONS* j) { OptSetFrameRate(j, "24"); OptSetTarget(j, "vcd"); }, kNormError},
        {"target", [](_JOB_OPTIONS* j) { OptSetTarget(j, "film-vhs"); }, "Unknown target: vhs\n"},
        {"aspect", [](_JOB_OPTIONS* j) { OptSetAspect(j, "4:"); }, "Incorrect aspect ratio specification.\n"},
        {"matrix", [](_JOB_OPTIONS* j) { QuantMatrix m{}; OptParseMatrix(j, &m, "1,2,3"); },
         "Syntax error in matrix \"1,2,3\" at coeff 2\n"},
        {"named option", [](_JOB_OPTIONS* j) { OptSetNamed(j, std::string(50, 'n').c_str(), "1"); },
         "Option too long: nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n"},
    };
    for (const SetterErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        _JOB_OPTIONS job;
        c.call(&job);
        EXPECT_EQ(job.opt_error, 1);
        EXPECT_EQ(job.opt_error_text, c.error);
        // Both calls succeed on their own. They still must neither clear nor replace the stored
        // error.
        OptSetFrameSize(&job, "352x288");
        OptSetVideoCodec(&job, "mpeg2video");
        EXPECT_EQ(job.opt_error, 1);
        EXPECT_EQ(job.opt_error_text, c.error);
        OptClearError(&job);
        EXPECT_EQ(job.opt_error, 0);
        EXPECT_EQ(job.opt_error_text, "");
    }
}

// The error text holds at most 1023 characters.
TEST(OptErrors, LongTextsAreCutTo1023Characters)
{
    _JOB_OPTIONS job;
    const std::string name(2000, 'z');
    // With a 2000-character name the message is far past the limit. The stored text must be its
    // first 1023 characters, so the head of the message is kept.
    OptSetVideoCodec(&job, name.c_str());
    const std::string whole = "Unknown codec '" + name + "'\n";
    EXPECT_EQ(job.opt_error_text, whole.substr(0, 1023));
}

TEST(OptSetAspect, ColonFormsAndPlainNumbers)
{
    struct Case {
        const char* text;
        float aspect;
        bool error;
    };
    // Each job starts at 0.5, so an expected 0.5 means the field was left untouched. The colon
    // form needs two positive integers with no spaces: 0:3, "4 :3" and "1.5:1" fail and keep 0.5.
    // Plain text becomes a float without any error, so "abc" gives 0 and "-2" gives -2.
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
        EXPECT_EQ(job.opt_error_text, c.error ? "Incorrect aspect ratio specification.\n" : "") << c.text;
    }
}

namespace {

// Joins count copies of value with commas and appends tail, so numbers(3, 16) gives "16,16,16".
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
    // "16" becomes "0" in two steps (GCC 12 warns falsely on the replace,
    // -Wrestrict).
    const size_t fifth = zero_at_5.find("16", 5 * 3);
    zero_at_5.erase(fifth, 1);
    zero_at_5[fifth] = '0';
    // Exactly 64 values from 1 to 255 parse, and text after the 64th is ignored. 63 values fail at
    // index 62, 256 fails at 0, the zero fails at 5, an empty field fails where it stands, and
    // empty text fails at 0.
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
            EXPECT_EQ(job.opt_error_text, "") << c.text;
            // All 64 fields of the row's one repeated value.
            const uint16_t value = uint16_t(std::atoi(c.text.c_str()));
            for (int i = 0; i < 64; ++i)
                EXPECT_EQ(matrix[size_t(i)], value) << c.text << " coefficient " << i;
        } else {
            EXPECT_EQ(job.opt_error, 1) << c.text;
            EXPECT_EQ(job.opt_error_text, "Syntax error in matrix \"" + c.text + "\" at coeff " +
                                              std::to_string(c.error_at) + "\n");
        }
    }
}

TEST(ParseRectList, FourFieldsOrNothing)
{
    int fields[4] = {7, 7, 7, 7};
    // Three fields are too few. The call returns false and leaves the array as it was, still
    // holding 7.
    EXPECT_FALSE(ParseRectList("10;20;30", fields));
    EXPECT_EQ(fields[0], 7);
    // A field that is not a number reads as 0 and does not fail the parse.
    EXPECT_TRUE(ParseRectList("10;x;30;40", fields));
    EXPECT_EQ(fields[0], 10);
    EXPECT_EQ(fields[1], 0);
    EXPECT_EQ(fields[2], 30);
    EXPECT_EQ(fields[3], 40);
    // A fifth field is ignored, and the fourth still takes 4.
    EXPECT_TRUE(ParseRectList("1;2;3;4;5", fields));
    EXPECT_EQ(fields[3], 4);
    // A 5000-digit fourth field must still parse. Only the return value is checked, not the stored
    // number.
    std::string long_text(5000, '9');
    long_text = "1;2;3;" + long_text;
    EXPECT_TRUE(ParseRectList(long_text.c_str(), fields));
}

TEST(NamedOptions, UniqueNamesInOrderOfLastSetting)
{
    _JOB_OPTIONS job;
    OptSetNamed(&job, "cmp", "2");
    OptSetNamed(&job, "subcmp", "1");
    // Setting cmp again replaces its value and moves it after subcmp, so index 1 holds cmp.
    OptSetNamed(&job, "cmp", "3");
    ASSERT_EQ(job.named_options.Count(), 2);
    EXPECT_STREQ(job.named_options[1].name, "cmp");
    std::string value;
    EXPECT_EQ(OptGetNamed(&job, "cmp", &value), 1);
    EXPECT_EQ(value, "3");
    // Removal returns 1 when the name was found and removed, and 0 when it was absent.
    EXPECT_EQ(OptRemoveNamed(&job, "absent"), 0);
    EXPECT_EQ(OptRemoveNamed(&job, "subcmp"), 1);
    EXPECT_EQ(OptHasNamed(&job, "subcmp"), 0);
    // 49 characters fit; 50 are refused, never overflowed.
    OptSetNamed(&job, std::string(49, 'n').c_str(), std::string(49, 'v').c_str());
    EXPECT_EQ(job.opt_error, 0);
    // The limit also covers values: a 50-character value is refused, and the name is not stored
    // either.
    OptSetNamed(&job, "long", std::string(50, 'v').c_str());
    EXPECT_EQ(job.opt_error, 1);
    EXPECT_EQ(OptHasNamed(&job, "long"), 0);
}

TEST(OptApplyCodecOption, GenericAndPrivateOptionsAndUnknownNames)
{
    _JOB_OPTIONS job;
    // An unknown name or a value that does not parse returns -1. A failed unknown name adds
    // nothing to codec_option_names.
    EXPECT_EQ(OptApplyCodecOption(&job, "no_such_option_anywhere", "1"), -1);
    EXPECT_TRUE(job.codec_option_names.empty());
    EXPECT_EQ(OptApplyCodecOption(&job, "g", "not-a-number"), -1);
    EXPECT_EQ(OptApplyCodecOption(&job, "g", "30"), 0);
    // A private option of the MPEG-2 encoder, switched on by an empty value.
    EXPECT_EQ(OptApplyCodecOption(&job, "scan_offset", ""), 0);
    // The name is given as trell but stored in the template as trellis.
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
    // Times are held in microseconds, so 1 minute 2.5 seconds is 62500000.
    OptSetStartTime(&job, "00:01:02.5");
    EXPECT_EQ(job.start_time, 62500000);
    // A bare number counts as seconds, so 90 gives 90000000.
    OptSetDuration(&job, "90");
    EXPECT_EQ(job.recording_time, 90000000);
    // The timestamp is whole seconds since the Unix epoch, taken in UTC.
    OptSetTimestamp(&job, "2006-01-02 03:04:05Z");
    EXPECT_EQ(job.timestamp, 1136171045);
    // Text that does not parse leaves the previous 90 seconds in place.
    OptSetDuration(&job, "not a time");
    EXPECT_EQ(job.recording_time, 90000000);
    // Only the leading number is read, and the trailing word is ignored.
    OptSetGopSize(&job, "18 pictures");
    EXPECT_EQ(job.gop_size, 18);
}

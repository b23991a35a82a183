// The option wizard's rules on a job, without a window: what each control
// stores and shows, what it refuses, and what each family offers.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "convert/option_setters.h"
#include "convert/output_profiles.h"
#include "ui/list_commands.h"
#include "ui/wizard_family_lists.h"
#include "ui/wizard_option_rules.h"

namespace {

// Looks up the rule of a spin edit by its control name; a name with no rule records a failure that
// names it.
const NumberRule& rule(const char* spin)
{
    const NumberRule* found = FindNumberRule(spin);
    EXPECT_NE(found, nullptr) << spin;
    return *found;
}

// The job's named options as (name, value) pairs, in the order they are stored, so the comparisons
// below also check the order.
std::vector<std::pair<std::string, std::string>> named(const _JOB_OPTIONS& job)
{
    std::vector<std::pair<std::string, std::string>> options;
    for (const _OPT_BLOCK& block : job.named_options)
        options.emplace_back(block.name, block.value);
    return options;
}

// Codec names, kept in list order so the lists can be compared with expected vectors.
std::vector<std::string> names(const std::vector<const AVCodec*>& codecs)
{
    std::vector<std::string> list;
    for (const AVCodec* codec : codecs)
        list.push_back(codec->name);
    return list;
}

std::vector<std::string> format_names(const std::vector<const AVOutputFormat*>& formats)
{
    std::vector<std::string> list;
    for (const AVOutputFormat* format : formats)
        list.push_back(format->name);
    return list;
}

TEST(WizardNumbers, PairsStoreTheirValueWhenCheckedAndTheOffValueWhenNot)
{
    struct Row {
        const char* spin;
        double value;
        double checked_field;
        double unchecked_field;
    };
    const Row rows[] = {
        {"MaxbrSpinEdit", 2500, 2500000, 0},
        {"MBSpinEdit", 2516.9, 2516000, 0},
        {"IBiasSpinEdit", 5, 5, 999999},
        {"PBiasSpinEdit", -3.7, -3, 999999},
        {"QualitySpinEdit", 3.5, 3.5, -99999},
        {"BufSizeSpinEdit", 224, 229376, 0},
        {"BufSizeSpinEdit", 0.5, 512, 0},
        {"FSSpinEdit", 700.9, 700, 0},
        {"GOPSpinEdit", 15, 15, 0},
        {"SquishSpinEdit", 99, 99, 0},
        {"BFramesSpinEdit", 0, 0, 0},
        {"BFramesSpinEdit", 8, 8, 0},
        {"SkipExpSpinEdit", 2, 2, 0},
    };
    for (const Row& row : rows) {
        const NumberRule& r = rule(row.spin);
        _JOB_OPTIONS job;
        EXPECT_EQ(StoreNumber(r, &job, true, row.value), "") << row.spin;
        // A rule names either a float field or an int field; the float member is used when it is
        // set, and both are read as double so one column fits both kinds.
        const double stored = r.float_field ? job.*r.float_field : job.*r.int_field;
        EXPECT_EQ(stored, row.checked_field) << row.spin;
        // The same job is stored again unchecked, so the off value has to overwrite the value just
        // stored.
        EXPECT_EQ(StoreNumber(r, &job, false, row.value), "") << row.spin;
        const double off = r.float_field ? job.*r.float_field : job.*r.int_field;
        EXPECT_EQ(off, row.unchecked_field) << row.spin;
    }
}

// Spin edits with no check box always convert their value. In the rows, the loop-filter and
// macroblock-quantiser rules multiply by 118 (31 becomes 3658, 2.5 becomes 295, 277 becomes
// 32686), the integer fields truncate (300.6 becomes 300, 31.9 becomes 31), and IQFactor keeps the
// float -0.8.
TEST(WizardNumbers, NumbersWithoutACheckBoxConvertTheirValue)
{
    struct Row {
        const char* spin;
        double value;
        double field;
    };
    const Row rows[] = {
        {"VolumeSpinEdit", 300.6, 300},   {"MaxLFSpinEdit", 31, 3658},   {"MinLFSpinEdit", 2.5, 295},
        {"MaxMQSSpinEdit", 277, 32686},   {"MinMQSSpinEdit", 1, 118},    {"ScaleSpinEdit", 0, 0},
        {"ScaleSpinEdit", 4.5, 4.5},      {"MaxScaleSpinEdit", 31.9, 31}, {"IQFactorSpinEdit", -0.8, -0.8f},
        {"DCSpinEdit", 10, 10},           {"MEPCSpinEdit", 128, 128},
    };
    for (const Row& row : rows) {
        const NumberRule& r = rule(row.spin);
        _JOB_OPTIONS job;
        EXPECT_EQ(StoreNumber(r, &job, false, row.value), "") << row.spin;
        const double stored = r.float_field ? job.*r.float_field : job.*r.int_field;
        EXPECT_EQ(stored, row.field) << row.spin;
    }
}

// A value outside a rule's range returns the rule's exact message, trailing newline included where
// there is one, and leaves every field of the job as it was.
TEST(WizardNumbers, OutOfRangeValuesGiveTheTextsAndLeaveTheJob)
{
    struct Row {
        const char* spin;
        double value;
        const char* message;
    };
    const Row rows[] = {
        {"SquishSpinEdit", 100, "quantiser must be >= 0.0 and <= 99.0\n"},
        {"SquishSpinEdit", -0.5, "quantiser must be >= 0.0 and <= 99.0\n"},
        {"BFramesSpinEdit", 9, "Number of B frames must be >= 1 and <= 8"},
        {"BFramesSpinEdit", -1, "Number of B frames must be >= 1 and <= 8"},
        {"MaxMQSSpinEdit", 278, "Max macroblock quantiser scale must be >= 1 and <= 277"},
        {"MinMQSSpinEdit", 0.001, "Min macroblock quantiser scale must be >= 1 and <= 277"},
        {"MaxScaleSpinEdit", 0, "Max Quantiser Scale must be >= 1 and <= 31"},
        {"MinScaleSpinEdit", 32, "Min Quantiser Scale must be >= 1 and <= 31"},
        {"MaxDiffSpinEdit", 0.9, "Max difference between the quantiser scale must be >= 1 and <= 31"},
        {"ScaleSpinEdit", 300, "Quantiser Scale must be >= 0.01 and <= 255"},
        {"ScaleSpinEdit", 0.005, "Quantiser Scale must be >= 0.01 and <= 255"},
    };
    for (const Row& row : rows) {
        _JOB_OPTIONS job;
        // The job is kept as a copy so that operator== can compare the whole job, not just the
        // rule's field.
        const _JOB_OPTIONS before = job;
        EXPECT_EQ(StoreNumber(rule(row.spin), &job, true, row.value), row.message) << row.spin;
        EXPECT_TRUE(job == before) << row.spin;
    }
    // StorePass accepts only 1 or 2: a refused 3 or 0 leaves pass at 2, and an accepted 1 replaces
    // it.
    _JOB_OPTIONS job;
    job.pass = 2;
    EXPECT_EQ(StorePass(&job, 3), "pass number can be only 1 or 2.");
    EXPECT_EQ(StorePass(&job, 0), "pass number can be only 1 or 2.");
    EXPECT_EQ(job.pass, 2);
    EXPECT_EQ(StorePass(&job, 1), "");
    EXPECT_EQ(job.pass, 1);
}

// ShownNumber reverses the stored units: 1835008 shows as 1792 (÷1024), 3658 as 31 (÷118) and
// 2516000 as 2516. An off value (999999, -99999 or 0) reads as unchecked and shows 0.
TEST(WizardNumbers, ShownValuesFollowTheFieldsUnits)
{
    struct Row {
        const char* spin;
        int int_value;
        float float_value;
        bool checked;
        double shown;
    };
    const Row rows[] = {
        {"BufSizeSpinEdit", 1835008, 0, true, 1792}, {"MaxLFSpinEdit", 3658, 0, true, 31},
        {"MBSpinEdit", 2516000, 0, true, 2516},      {"QualitySpinEdit", 0, -99999, false, 0},
        {"IBiasSpinEdit", 999999, 0, false, 0},      {"IBiasSpinEdit", -64, 0, true, -64},
        {"ScaleSpinEdit", 0, 0, true, 0},            {"FSSpinEdit", 0, 0, false, 0},
    };
    for (const Row& row : rows) {
        const NumberRule& r = rule(row.spin);
        _JOB_OPTIONS job;
        if (r.float_field)
            job.*r.float_field = row.float_value;
        else
            job.*r.int_field = row.int_value;
        // NumberChecked is asked only of rules that have a check box.
        if (r.check) {
            EXPECT_EQ(NumberChecked(r, job), row.checked) << row.spin;
        }
        EXPECT_EQ(ShownNumber(r, job), row.shown) << row.spin;
    }
}

// The integer rule truncates 2.9 to "2", and lumi_mask is written as "%f" ("0.500000"). A switch
// has an empty value; removing trell and adding it back leaves one entry, placed last. Unchecking
// cmp removes its entry, after which it shows as 0.
TEST(WizardNamedOptions, ValuesAreFormattedByTypeAndRemovedWhenUnchecked)
{
    _JOB_OPTIONS job;
    const NamedValueRule* cmp = FindNamedValueRule("CMPSpinEdit");
    const NamedValueRule* lumi = FindNamedValueRule("LUMIMaskSpinEdit");
    ASSERT_TRUE(cmp && lumi);
    EXPECT_EQ(StoreNamedValue(*cmp, &job, true, 2.9), "");
    EXPECT_EQ(StoreNamedValue(*lumi, &job, true, 0.5), "");
    StoreNamedSwitch("trell", &job, true);
    StoreNamedSwitch("trell", &job, false);
    StoreNamedSwitch("trell", &job, true);
    EXPECT_EQ(named(job), (std::vector<std::pair<std::string, std::string>>{
                              {"cmp", "2"}, {"lumi_mask", "0.500000"}, {"trell", ""}}));
    EXPECT_EQ(ShownNamedValue(*cmp, job), 2);
    EXPECT_EQ(ShownNamedValue(*lumi, job), 0.5);
    EXPECT_EQ(StoreNamedValue(*cmp, &job, false, 2), "");
    EXPECT_EQ(ShownNamedValue(*cmp, job), 0);
    // "%f" of 1e45 is 53 characters: more than a named option holds.
    const _JOB_OPTIONS before = job;
    // The refused value leaves the job unchanged, so the earlier "0.500000" for lumi_mask stays.
    EXPECT_EQ(StoreNamedValue(*lumi, &job, true, 1e45), "Option value too long!");
    EXPECT_TRUE(job == before);
    EXPECT_EQ(named(job), (std::vector<std::pair<std::string, std::string>>{{"lumi_mask", "0.500000"}, {"trell", ""}}));
}

// Each setter either stores a parsed text or returns a message. A refused frame size "353x288"
// still leaves 288 in the height, which the test expects; "0x0" changes nothing; the name "spal"
// gives 768x576.
TEST(WizardSetters, TextsGoThroughTheSettersOrLeaveTheJob)
{
    _JOB_OPTIONS job;
    job.frame_width = 352;
    job.frame_height = 240;
    EXPECT_EQ(StoreFrameSize(&job, "353x288"), "Frame size must be a multiple of 2(353x288).\n");
    EXPECT_EQ(std::pair(job.frame_width, job.frame_height), std::pair(352, 288));
    _JOB_OPTIONS before = job;
    EXPECT_EQ(StoreFrameSize(&job, "0x0"), "Incorrect frame size(0x0).\n");
    EXPECT_TRUE(job == before);
    EXPECT_EQ(StoreFrameSize(&job, "spal"), "");
    EXPECT_EQ(std::pair(job.frame_width, job.frame_height), std::pair(768, 576));

    before = job;
    // A text alone must parse as a rate: "29.97 - NTSC" and "25/0" (a zero base) are refused. When
    // a rational is passed, it is stored as the rate and base, while a bare text such as
    // "24000/1001" is read as rate/base.
    EXPECT_EQ(StoreFrameRate(&job, std::nullopt, "29.97 - NTSC"), "Incorrect frame rate(29.97 - NTSC).\n");
    EXPECT_EQ(StoreFrameRate(&job, std::nullopt, "25/0"), "Incorrect frame rate(25/0).\n");
    EXPECT_TRUE(job == before);
    EXPECT_EQ(StoreFrameRate(&job, AVRational{30000, 1001}, "29.97 - NTSC"), "");
    EXPECT_EQ(std::pair(job.frame_rate, job.frame_rate_base), std::pair(30000, 1001));
    EXPECT_EQ(StoreFrameRate(&job, std::nullopt, "24000/1001"), "");
    EXPECT_EQ(std::pair(job.frame_rate, job.frame_rate_base), std::pair(24000, 1001));

    // The aspect "4:3" is stored as the float quotient 4/3; a zero denominator is refused, and the
    // job is left as it was.
    EXPECT_EQ(StoreAspect(&job, "4:3"), "");
    EXPECT_EQ(job.frame_aspect, 4.0f / 3.0f);
    before = job;
    EXPECT_EQ(StoreAspect(&job, "4:0"), "Incorrect aspect ratio specification.\n");
    EXPECT_TRUE(job == before);

    // StoreBitRate takes the field as a member pointer and returns the caller's message on
    // refusal: "abc", "0" and "99999999" are refused. " 64 kbit" is read in kbit/s despite the
    // leading space and the unit, giving 64000.
    EXPECT_EQ(StoreBitRate(&JobOptionsFields::video_bit_rate, &job, "abc", "Invalid Video Bitrate!"),
              "Invalid Video Bitrate!");
    EXPECT_EQ(StoreBitRate(&JobOptionsFields::video_bit_rate, &job, "0", "Invalid Video Bitrate!"),
              "Invalid Video Bitrate!");
    EXPECT_EQ(StoreBitRate(&JobOptionsFields::audio_bit_rate, &job, "99999999", "Invalid Audio Bitrate!"),
              "Invalid Audio Bitrate!");
    EXPECT_TRUE(job == before);
    EXPECT_EQ(StoreBitRate(&JobOptionsFields::audio_bit_rate, &job, " 64 kbit", "Invalid Audio Bitrate!"), "");
    EXPECT_EQ(job.audio_bit_rate, 64000);

    before = job;
    // A sample rate of 0 or 192001 is refused and 22050 is accepted; 0 or 7 channels are refused
    // and 6 are accepted. None of the refusals changes the job.
    EXPECT_EQ(StoreSampleRate(&job, 0), "Invalid Audio Sample Rate!");
    EXPECT_EQ(StoreSampleRate(&job, 192001), "Invalid Audio Sample Rate!");
    EXPECT_EQ(StoreChannels(&job, 0), "Invalid Audio Channels!");
    EXPECT_EQ(StoreChannels(&job, 7), "Invalid Audio Channels!");
    EXPECT_TRUE(job == before);
    EXPECT_EQ(StoreSampleRate(&job, 22050), "");
    EXPECT_EQ(StoreChannels(&job, 6), "");
    EXPECT_EQ(std::pair(job.audio_sample_rate, job.audio_channels), std::pair(22050, 6));
}

// Crop and pad texts are "left;top;right;bottom". The rows refuse three values, a negative value,
// an odd value (3), an empty pad, and a crop that takes the whole 720-wide (360+360) or 480-high
// (240+240) picture. A refusal keeps the job's earlier crop_left 2 and pad_top 4.
TEST(WizardSetters, PadAndCropAreNonNegativeEvenAndLeaveSomePicture)
{
    struct Row {
        bool pad;
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {false, "8;0;8", "Invalidate Crop value!"},   {true, "8;0;8", "Invalidate Pad value!"},
        {true, "-2;0;0;0", "Invalidate Pad value!"},  {false, "0;3;0;0", "Invalidate Crop value!"},
        {false, "360;0;360;0", "Invalidate Crop value!"}, {false, "0;240;0;240", "Invalidate Crop value!"},
        {true, "", "Invalidate Pad value!"},
    };
    for (const Row& row : rows) {
        _JOB_OPTIONS job;
        job.crop_left = 2;
        job.pad_top = 4;
        const _JOB_OPTIONS before = job;
        const std::string message = row.pad ? StorePad(&job, row.text) : StoreCrop(&job, row.text, 720, 480);
        EXPECT_EQ(message, row.message) << row.text;
        EXPECT_TRUE(job == before) << row.text;
    }
    _JOB_OPTIONS job;
    // Crop 8;16;358;238 on 720x480 leaves a 354x226 picture, so it is accepted.
    EXPECT_EQ(StoreCrop(&job, "8;16;358;238", 720, 480), "");
    EXPECT_EQ((std::vector<int>{job.crop_left, job.crop_top, job.crop_right, job.crop_bottom}),
              (std::vector<int>{8, 16, 358, 238}));
    EXPECT_EQ(StorePad(&job, "2;4;6;8"), "");
    EXPECT_EQ((std::vector<int>{job.pad_left, job.pad_top, job.pad_right, job.pad_bottom}),
              (std::vector<int>{2, 4, 6, 8}));
    // RectText writes the same "l;t;r;b" form the setters read.
    EXPECT_EQ(RectText(1, 2, 3, 4), "1;2;3;4");
}

// The target text comes from the container name plus the frame rate: dvd at 30000/1001 gives
// ntsc-dvd and vcd at 25/1 gives pal-vcd. An mpeg container, dvd at 24/1, a zero or negative base,
// or no format at all give "". Rate 29999970/1001000 (29.97) still gives ntsc-svcd.
TEST(WizardTargets, DerivedFromContainerAndExactRate)
{
    struct Row {
        const char* container;
        int rate, base;
        const char* target;
    };
    const Row rows[] = {
        {"dvd", 30000, 1001, "ntsc-dvd"}, {"vcd", 25, 1, "pal-vcd"},   {"svcd", 24000, 1001, "film-svcd"},
        {"mpeg", 25, 1, ""},              {"dvd", 24, 1, ""},          {"dvd", 25, 0, ""},
        {"dvd", 25, -1, ""},              {"svcd", 29999970, 1001000, "ntsc-svcd"},
        {nullptr, 25, 1, ""},
    };
    for (const Row& row : rows) {
        _JOB_OPTIONS job;
        job.output_format = row.container ? av_guess_format(row.container, nullptr, nullptr) : nullptr;
        job.frame_rate = row.rate;
        job.frame_rate_base = row.base;
        EXPECT_EQ(DerivedTargetText(job), row.target) << (row.container ? row.container : "none") << row.rate;
    }
}

// The ntsc-svcd preset sets the codecs, the svcd format, 480x480, 30000/1001, GOP 18 and both bit
// rates, and adds scan_offset as the only named option.
TEST(WizardTargets, NtscSvcdPresetSetsTheWholeGroup)
{
    _JOB_OPTIONS job;
    EXPECT_EQ(StoreTarget(&job, "ntsc-svcd"), "");
    EXPECT_EQ(avcodec_get_name(static_cast<AVCodecID>(job.video_codec_id)), std::string("mpeg2video"));
    EXPECT_EQ(avcodec_get_name(static_cast<AVCodecID>(job.audio_codec_id)), std::string("mp2"));
    EXPECT_EQ(std::string(job.output_format->name), "svcd");
    EXPECT_EQ((std::vector<int>{job.frame_width, job.frame_height, job.frame_rate, job.frame_rate_base, job.gop_size,
                                job.video_bit_rate, job.audio_bit_rate}),
              (std::vector<int>{480, 480, 30000, 1001, 18, 2040000, 224000}));
    EXPECT_EQ(named(job), (std::vector<std::pair<std::string, std::string>>{{"scan_offset", ""}}));
}

TEST(WizardTimes, TextsAndTimestamp)
{
    // HmsText does not wrap hours: 100 hours prints "100:00:00". MicrosecondsText of 600000000 µs
    // is 600 s, or "00:10:00".
    EXPECT_EQ(HmsText(0), "00:00:00");
    EXPECT_EQ(HmsText(3 * 3600 + 25 * 60 + 7), "03:25:07");
    EXPECT_EQ(HmsText(100 * 3600), "100:00:00");
    EXPECT_EQ(MicrosecondsText(600000000), "00:10:00");
    EXPECT_EQ(TimestampText(0), "00:00:00");
    _JOB_OPTIONS job;
    job.timestamp = 12345;
    // Both "00:00:00" and "::" store a timestamp of 0; "13:14:15" stores a nonzero value that
    // TimestampText gives back unchanged.
    StoreTimestamp(&job, "00:00:00");
    EXPECT_EQ(job.timestamp, 0);
    StoreTimestamp(&job, "::");
    EXPECT_EQ(job.timestamp, 0);
    StoreTimestamp(&job, "13:14:15");
    EXPECT_NE(job.timestamp, 0);
    EXPECT_EQ(TimestampText(job.timestamp), "13:14:15");
}

TEST(WizardPaths, OutputFolder)
{
    // The folder part of the path is opened; a file at the root gives "/", and a bare file name
    // gives the working-folder argument instead.
    EXPECT_EQ(OutputFolderToOpen("/home/user/out/film.mp4", "/cwd"), "/home/user/out");
    EXPECT_EQ(OutputFolderToOpen("/film.mp4", "/cwd"), "/");
    EXPECT_EQ(OutputFolderToOpen("film.mp4", "/cwd"), "/cwd");
}

// Encoders of the installed libraries for the family's codec ids.
std::vector<std::string> encoders_of(std::initializer_list<AVCodecID> ids)
{
    // For each id, the installed library's default encoder; ids with no encoder are skipped and a
    // name already listed is not repeated, so the expectation follows whatever the build has.
    std::vector<std::string> list;
    for (AVCodecID id : ids)
        if (const AVCodec* codec = avcodec_find_encoder(id);
            codec && std::find(list.begin(), list.end(), codec->name) == list.end())
            list.push_back(codec->name);
    return list;
}

// Formats and encoders are compared in list order. Rm and Mp4 video, and the Mp4, Audio and Wav
// audio lists, are fixed names, while the other rows follow encoders_of; the Audio and Wav
// families offer no video.
TEST(WizardFamilies, FormatsAndEncodersComeFromTheInstalledLibraries)
{
    struct Row {
        ProfileFamily family;
        std::vector<std::string> formats;
        std::vector<std::string> video;
        std::vector<std::string> audio;
    };
    const Row rows[] = {
        {ProfileFamily::Mpeg1, {"mpeg", "vcd"}, encoders_of({AV_CODEC_ID_MPEG1VIDEO}), encoders_of({AV_CODEC_ID_MP2})},
        {ProfileFamily::Mpeg2, {"vob", "svcd", "dvd"}, encoders_of({AV_CODEC_ID_MPEG2VIDEO}),
         encoders_of({AV_CODEC_ID_MP2, AV_CODEC_ID_AC3})},
        {ProfileFamily::Rm, {"rm"}, {"rv10", "rv20"}, encoders_of({AV_CODEC_ID_AC3})},
        // libxvid is the second MPEG-4 part 2 encoder; H.264 has one now.
        {ProfileFamily::Mp4, {"mp4", "psp", "3gp", "3g2", "mov"},
         {"mpeg4", "mpeg1video", "mpeg2video", "libxvid", "libx264", "h263", "h263p", "h261", "mjpeg"},
         {"aac", "mp2", "libmp3lame", "pcm_s16le", "ac3", "pcm_alaw", "pcm_mulaw", "pcm_s16be", "libopencore_amrnb",
          "libvo_amrwbenc"}},
        {ProfileFamily::Audio, {"mp4", "mp3", "mp2", "ac3", "ogg", "rm", "asf"}, {},
         {"aac", "ac3", "libmp3lame", "mp2", "libvorbis"}},
        {ProfileFamily::Wav, {"wav"}, {}, {"pcm_s16le", "pcm_u16le"}},
    };
    for (const Row& row : rows) {
        const FamilyLists& lists = GetFamilyLists(row.family);
        EXPECT_EQ(format_names(lists.formats), row.formats) << static_cast<int>(row.family);
        EXPECT_EQ(names(lists.video_codecs), row.video) << static_cast<int>(row.family);
        EXPECT_EQ(names(lists.audio_codecs), row.audio) << static_cast<int>(row.family);
    }
}

TEST(WizardFamilies, AviOffersEveryRiffCodecsEncoderOnce)
{
    // AVI offers the avi and asf formats. Each listed encoder must appear exactly once, must be
    // the library's default encoder for its id, and must have a tag in the RIFF video table.
    const FamilyLists& lists = GetFamilyLists(ProfileFamily::Avi);
    EXPECT_EQ(format_names(lists.formats), (std::vector<std::string>{"avi", "asf"}));
    const std::vector<std::string> video = names(lists.video_codecs);
    const std::vector<std::string> audio = names(lists.audio_codecs);
    for (const char* name : {"mpeg4", "msmpeg4", "msmpeg4v2", "wmv1", "wmv2", "mjpeg", "huffyuv", "ffv1", "h263"})
        EXPECT_EQ(std::count(video.begin(), video.end(), name), 1) << name;
    for (const char* name : {"mp2", "libmp3lame", "ac3", "pcm_s16le", "pcm_u8", "adpcm_ms", "aac"})
        EXPECT_EQ(std::count(audio.begin(), audio.end(), name), 1) << name;
    // One encoder per codec: the library's own choice for the id.
    for (const AVCodec* codec : lists.video_codecs)
        EXPECT_EQ(codec, avcodec_find_encoder(codec->id)) << codec->name;
    // av_codec_get_tag takes a null-terminated array of tag tables; a nonzero tag means the codec
    // id has an entry in the RIFF video table.
    const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
    for (const AVCodec* codec : lists.video_codecs)
        EXPECT_NE(av_codec_get_tag(tags, codec->id), 0u) << codec->name;
}

TEST(WizardFamilies, ListsAreBuiltOncePerFamilyUntilReleased)
{
    // The cache is released first, so the build count starts from a known state whatever ran
    // before.
    OptionFormUnitExit();
    const int before = FamilyListBuilds();
    const FamilyLists* first = &GetFamilyLists(ProfileFamily::Mp4);
    GetFamilyLists(ProfileFamily::Mp4);
    // A second get of the same family reuses the first build and returns the same object; after
    // OptionFormUnitExit, the next get builds the lists again.
    EXPECT_EQ(FamilyListBuilds(), before + 1);
    EXPECT_EQ(&GetFamilyLists(ProfileFamily::Mp4), first);
    OptionFormUnitExit();
    GetFamilyLists(ProfileFamily::Mp4);
    EXPECT_EQ(FamilyListBuilds(), before + 2);
}

TEST(WizardFamilies, FixedLists)
{
    // The pointer-range constructor makes the Mpeg1 targets the first three entries of
    // kAllTargets. Mpeg2 has six targets, from pal-svcd to film-dvd, and Avi has none.
    EXPECT_EQ(FamilyTargets(ProfileFamily::Mpeg1), (std::vector<const char*>{kAllTargets, kAllTargets + 3}));
    EXPECT_EQ(std::string(FamilyTargets(ProfileFamily::Mpeg2).front()), "pal-svcd");
    EXPECT_EQ(std::string(FamilyTargets(ProfileFamily::Mpeg2).back()), "film-dvd");
    EXPECT_EQ(FamilyTargets(ProfileFamily::Mpeg2).size(), 6u);
    EXPECT_TRUE(FamilyTargets(ProfileFamily::Avi).empty());
    EXPECT_EQ(AudioBitrateCount(ProfileFamily::Mpeg1), 14);
    EXPECT_EQ(AudioBitrateCount(ProfileFamily::Wav), 15);
    // Every frame-size item's size text reads back as the size its text shows.
    for (const FrameSizeItem& item : kFrameSizeItems) {
        _JOB_OPTIONS job;
        EXPECT_EQ(StoreFrameSize(&job, item.size), "") << item.size;
        // Prints the stored size as "WxH" and compares it with the start of the item's shown text.
        char shown[32];
        std::snprintf(shown, sizeof shown, "%dx%d", job.frame_width, job.frame_height);
        EXPECT_EQ(std::string(item.text).substr(0, std::strlen(shown)), shown) << item.text;
    }
    const std::vector<const AVOutputFormat*> all = AllOutputFormats();
    ASSERT_FALSE(all.empty());
    // AllOutputFormats must be strictly ascending by name, which also rules out duplicate names.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(std::string(all[i - 1]->name), std::string(all[i]->name));
    // A format is listed as "name - long_name".
    EXPECT_EQ(FormatListText(av_guess_format("dvd", nullptr, nullptr)),
              std::string("dvd - ") + av_guess_format("dvd", nullptr, nullptr)->long_name);
}

// For each named profile, PageFillFamily must recognise its fill_pages routine and report the
// expected family.
TEST(WizardProfiles, EveryRowNamesItsFamilysPageRoutine)
{
    struct Row {
        const char* name;
        ProfileFamily family;
    };
    const Row rows[] = {
        {"VideoCD Format", ProfileFamily::Mpeg1},          {"MPEG-1 Video Format", ProfileFamily::Mpeg1},
        {"DVD Video Format", ProfileFamily::Mpeg2},        {"Super VideoCD Format", ProfileFamily::Mpeg2},
        {"WMV Windows Media Video", ProfileFamily::Avi},   {"DivX Movie", ProfileFamily::Avi},
        {"RM - RealPlayer Video Format", ProfileFamily::Rm}, {"PSP Video Format", ProfileFamily::Mp4},
        {"MOV - QuickTime", ProfileFamily::Mp4},           {"RA - RealAudio", ProfileFamily::Audio},
        {"WAV Format", ProfileFamily::Wav},
    };
    for (const Row& row : rows) {
        ProfileFamily family{};
        ASSERT_TRUE(PageFillFamily(FindOutputProfile(row.name)->fill_pages, &family)) << row.name;
        EXPECT_EQ(family, row.family) << row.name;
    }
    // The profile table ends at a row whose name is null, and every row before it must map to a
    // family.
    for (const _OUTPUT_PROFILE* row = OutputProfileTable; row->name; ++row) {
        ProfileFamily family{};
        EXPECT_TRUE(PageFillFamily(row->fill_pages, &family)) << row->name;
    }
    // A null wizard: nothing happens.
    OutputProfileTable[0].fill_pages(nullptr, &OutputProfileTable[0]);
}

}  // namespace

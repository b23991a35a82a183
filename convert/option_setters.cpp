/*
 * Turns option texts into fields of a _JOB_OPTIONS: codecs, output format, frame size and rate,
 * target presets, times, aspect, quantiser matrices, named options and codec options. No setter
 * returns its failure; each records it through set_error, so a caller clears the job with
 * OptClearError and reads opt_error after its calls. A target preset works by calling the other
 * setters in turn, so their errors land in the same job. Named options live in a fixed-size block
 * list, and codec options in the name/value template plus the list of names given.
 */
#include "convert/option_setters.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
}

#include "convert/option_codecs.h"

namespace {

// The error text keeps at most 1023 characters, as the wizard's box expects.
constexpr size_t kErrorTextMax = 1023;
// Named options hold at most 49 characters of name and of value.
constexpr size_t kOptFieldMax = sizeof(_OPT_BLOCK::name) - 1;

// vsnprintf truncates a longer message to 1023 characters. Each call replaces the previous text,
// so after several failures only the last one's text is kept, while opt_error stays 1.
void set_error(_JOB_OPTIONS* job, const char* format, ...)
{
    char text[kErrorTextMax + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    job->opt_error = 1;
    job->opt_error_text = text;
}

// Walks every registered codec, decoders as well as encoders, and returns the first whose name and
// media type both match; a name registered only for the other media type gives null.
const AVCodec* find_codec_by_name(const char* name, AVMediaType type)
{
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (codec->type == type && std::strcmp(codec->name, name) == 0)
            return codec;
    }
    return nullptr;
}

// The option of that name among the generic codec options, else among the
// private options of any encoder.
const AVOption* find_codec_option(const char* name, bool* generic)
{
    // The generic codec options are searched first, so a name that exists both there and as a
    // private option resolves to the generic one. AV_OPT_SEARCH_FAKE_OBJ lets the search run on
    // the class pointer without allocating a context.
    const AVClass* codec_class = avcodec_get_class();
    if (const AVOption* option = av_opt_find(&codec_class, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) {
        *generic = true;
        return option;
    }
    *generic = false;
    void* iterator = nullptr;
    // The first encoder, in iteration order, with a private option of that name wins; only that
    // option's name is used afterwards.
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (!av_codec_is_encoder(codec) || !codec->priv_class)
            continue;
        const AVClass* private_class = codec->priv_class;
        if (const AVOption* option = av_opt_find(&private_class, name, nullptr, 0,
                                                  AV_OPT_SEARCH_FAKE_OBJ))
            return option;
    }
    return nullptr;
}

// Option names of the older libraries that the installed one spells otherwise.
const char* current_option_name(const char* name)
{
    // Only "trell" is renamed; every other name passes through unchanged.
    if (std::strcmp(name, "trell") == 0)
        return "trellis";
    return name;
}

// Declared ahead because OptSetTarget calls it before the preset table is defined.
int apply_norm_preset(_JOB_OPTIONS* job, int norm, const char* target);

}  // namespace

void OptClearError(_JOB_OPTIONS* job)
{
    job->opt_error = 0;
    job->opt_error_text.clear();
}

void OptFindCodec(_JOB_OPTIONS* job, int* stream_copy, int* codec_id, std::string* codec_name,
                  CodecKind kind, const char* name)
{
    // "copy" only sets the stream-copy flag; the codec id and name keep their earlier values.
    if (std::strcmp(name, "copy") == 0) {
        *stream_copy = 1;
        return;
    }
    const AVMediaType type = kind == kCodecVideo ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    // Encoders and decoders alike: only the id is kept ("mp3" is a decoder name).
    const AVCodec* codec = find_codec_by_name(name, type);
    // The alias is tried only after the name itself fails: "xvid" matches no codec, its alias
    // "libxvid" does, and that encoder's id is kept.
    if (!codec) {
        std::string alias = EncoderAlias(name);
        if (alias != name)
            codec = find_codec_by_name(alias.c_str(), type);
    }
    if (!codec) {
        set_error(job, "Unknown codec '%s'\n", name);
        return;
    }
    *codec_id = codec->id;
    *codec_name = name;
}

void OptSetVideoCodec(_JOB_OPTIONS* job, const char* name)
{
    OptFindCodec(job, &job->video_stream_copy, &job->video_codec_id, &job->video_codec_name,
                 kCodecVideo, name);
}

void OptSetAudioCodec(_JOB_OPTIONS* job, const char* name)
{
    OptFindCodec(job, &job->audio_stream_copy, &job->audio_codec_id, &job->audio_codec_name,
                 kCodecAudio, name);
}

void OptSetFormat(_JOB_OPTIONS* job, const char* name)
{
    if (std::strcmp(name, "pgmyuv") == 0)
        name = "image2";
    // On failure output_format is left null, not at its earlier value.
    job->output_format = av_guess_format(name, nullptr, nullptr);
    if (!job->output_format)
        set_error(job, "Unknown output format: %s\n", name);
}

void OptSetFrameSize(_JOB_OPTIONS* job, const char* text)
{
    if (av_parse_video_size(&job->frame_width, &job->frame_height, text) < 0) {
        set_error(job, "Incorrect frame size(%s).\n", text);
        return;
    }
    // An odd size is reported but still rounded down to even, so "353x289" leaves 352x288 in the
    // job alongside the error.
    if (job->frame_width % 2 != 0 || job->frame_height % 2 != 0) {
        set_error(job, "Frame size must be a multiple of 2(%s).\n", text);
        job->frame_width &= ~1;
        job->frame_height &= ~1;
    }
}

void OptSetFrameRate(_JOB_OPTIONS* job, const char* text)
{
    // Seeded with the job's current rate; on a parse failure the job's two fields are not written.
    AVRational rate{job->frame_rate, job->frame_rate_base};
    if (av_parse_video_rate(&rate, text) < 0) {
        set_error(job, "Incorrect frame rate(%s).\n", text);
        return;
    }
    job->frame_rate = rate.num;
    job->frame_rate_base = rate.den;
}

// atoi gives 0 for text that is not a number, with no error.
void OptSetGopSize(_JOB_OPTIONS* job, const char* text) { job->gop_size = std::atoi(text); }

void OptSetTarget(_JOB_OPTIONS* job, const char* text)
{
    // The prefix index is the norm (0 PAL, 1 NTSC, 2 film) and is stripped, so "pal-vcd" continues
    // as target "vcd" with norm 0.
    static constexpr const char* kPrefixes[] = {"pal-", "ntsc-", "film-"};
    int norm = -1;
    for (int i = 0; i < 3; ++i) {
        size_t length = std::strlen(kPrefixes[i]);
        if (std::strncmp(text, kPrefixes[i], length) == 0) {
            norm = i;
            text += length;
            break;
        }
    }
    // The rate in thousandths picks the norm: 25/1 gives 25000 (PAL); 30000/1001 truncates to
    // 29970 and 24000/1001 to 23976, both NTSC. A zero base skips this, avoiding a division by
    // zero.
    if (norm < 0 && job->frame_rate_base != 0) {
        int f = static_cast<int>(job->frame_rate * 1000.0 / job->frame_rate_base);
        if (f == 25000)
            norm = 0;
        else if (f == 29970 || f == 23976)
            norm = 1;
    }
    // Jobs carry no input files, so there are no streams to ask for a rate.
    if (norm < 0) {
        set_error(job,
                  "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n"
                  "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n"
                  "or set framerate directly.\n");
        return;
    }
    // Reached with the prefix already stripped, so the error names the bare target.
    if (apply_norm_preset(job, norm, text) < 0)
        set_error(job, "Unknown target: %s\n", text);
}

namespace {

constexpr int kKeep = -1;  // the preset leaves the job's value

// The target presets of the command-line driver. Sizes and group sizes have
// a PAL form and one for NTSC and film alike; null codecs and group sizes
// are left as they are.
struct TargetPreset {
    const char* name;
    const char* video_codec;
    const char* audio_codec;
    const char* size_pal;
    const char* size_other;
    bool set_gop;
    int video_bit_rate, rc_max_rate, rc_min_rate, rc_buffer_size;
    int audio_bit_rate, audio_sample_rate, audio_channels;
    int mux_packet_size, mux_rate;
    float mux_preload;  // below 0: keep
    bool scan_offset;
};

// VCD numbers worked out: the video buffer is 40*1024*8 = 327680 bits and the mux rate 2352*75*8 =
// 1411200 bits per second.
constexpr TargetPreset kTargetPresets[] = {
    // VCD: 40 KiB video buffer, mux rate of 75 sectors of 2352 bytes per
    // second, 0.44 s preload (the VCD system target decoder's buffer delay).
    {"vcd", "mpeg1video", "mp2", "352x288", "352x240", true, 1150000, 1150000, 1150000,
     40 * 1024 * 8, 224000, 44100, kKeep, 2324, 2352 * 75 * 8, 0.44f, false},
    {"svcd", "mpeg2video", "mp2", "480x576", "480x480", true, 2040000, 2516000, 0, 224 * 1024 * 8,
     224000, 44100, kKeep, 2324, kKeep, -1.0f, true},
    {"dvd", "mpeg2video", "ac3", "720x576", "720x480", true, 6000000, 9000000, 0, 224 * 1024 * 8,
     448000, 48000, kKeep, 2048, 10080000, -1.0f, false},
    {"dv", nullptr, nullptr, "720x576", "720x480", false, kKeep, kKeep, kKeep, kKeep, kKeep, 48000,
     2, kKeep, kKeep, -1.0f, false},
};

void set_unless_kept(int* field, int value)
{
    if (value != kKeep)
        *field = value;
}

int apply_norm_preset(_JOB_OPTIONS* job, int norm, const char* target)
{
    // Indexed by norm. Film gets 24000/1001 but, since it is not PAL, takes the NTSC sizes and
    // group size.
    static constexpr const char* kRates[] = {"25", "30000/1001", "24000/1001"};
    const bool pal = norm == 0;
    for (const TargetPreset& p : kTargetPresets) {
        if (std::strcmp(target, p.name) != 0)
            continue;
        if (p.video_codec)
            OptSetVideoCodec(job, p.video_codec);
        if (p.audio_codec)
            OptSetAudioCodec(job, p.audio_codec);
        // The format is looked up by the preset's own name ("vcd", "svcd", "dvd", "dv").
        OptSetFormat(job, p.name);
        OptSetFrameSize(job, pal ? p.size_pal : p.size_other);
        OptSetFrameRate(job, kRates[norm]);
        // The group size is 15 for PAL and 18 for NTSC and film.
        if (p.set_gop)
            OptSetGopSize(job, pal ? "15" : "18");
        set_unless_kept(&job->video_bit_rate, p.video_bit_rate);
        set_unless_kept(&job->rc_max_rate, p.rc_max_rate);
        set_unless_kept(&job->rc_min_rate, p.rc_min_rate);
        set_unless_kept(&job->rc_buffer_size, p.rc_buffer_size);
        set_unless_kept(&job->audio_bit_rate, p.audio_bit_rate);
        set_unless_kept(&job->audio_sample_rate, p.audio_sample_rate);
        set_unless_kept(&job->audio_channels, p.audio_channels);
        set_unless_kept(&job->mux_packet_size, p.mux_packet_size);
        set_unless_kept(&job->mux_rate, p.mux_rate);
        if (p.mux_preload >= 0)
            job->mux_preload = p.mux_preload;
        // Only the svcd preset adds this, as a named switch without a value.
        if (p.scan_offset)
            OptSetNamed(job, "scan_offset", nullptr);
        // Errors from the setters above do not change the result; only a target matching no preset
        // returns -1.
        return 0;
    }
    return -1;
}

}  // namespace

namespace {

// A time text in microseconds; a text the library cannot read leaves the field.
void parse_time(int64_t* field, const char* text, bool duration, int64_t unit)
{
    // av_parse_time yields microseconds and unit divides them: start time and duration stay in
    // microseconds, while the timestamp is kept in whole seconds, so 12.7 s becomes 12.
    int64_t microseconds = 0;
    if (av_parse_time(&microseconds, text, duration ? 1 : 0) >= 0)
        *field = microseconds / unit;
}

}  // namespace

void OptSetStartTime(_JOB_OPTIONS* job, const char* text) { parse_time(&job->start_time, text, true, 1); }

void OptSetDuration(_JOB_OPTIONS* job, const char* text) { parse_time(&job->recording_time, text, true, 1); }

void OptSetTimestamp(_JOB_OPTIONS* job, const char* text) { parse_time(&job->timestamp, text, false, 1000000); }

void OptSetAspect(_JOB_OPTIONS* job, const char* text)
{
    // Without a colon the text is read as a decimal; unreadable text sets 0 without an error. With
    // one, "16:9" gives 1.777…
    const char* colon = std::strchr(text, ':');
    if (!colon) {
        job->frame_aspect = static_cast<float>(std::strtod(text, nullptr));
        return;
    }
    char* end = nullptr;
    long x = std::strtol(text, &end, 10);
    long y = 0;
    // y is read only when x's digits end exactly at the colon, so "a:9" or "16 :9" leaves y at 0
    // and is rejected.
    if (end == colon)
        y = std::strtol(colon + 1, nullptr, 10);
    if (x < 1 || y < 1) {
        set_error(job, "Incorrect aspect ratio specification.\n");
        return;
    }
    job->frame_aspect = static_cast<float>(static_cast<double>(x) / static_cast<double>(y));
}

void OptParseMatrix(_JOB_OPTIONS* job, QuantMatrix* matrix, const char* text)
{
    const char* position = text;
    // Reads 64 comma-separated entries. The first bad entry is stored as 0 and ends parsing with
    // an error, leaving the earlier entries filled. No comma is looked for after the last entry,
    // so any text past it is ignored.
    for (int i = 0; i < 64; ++i) {
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(position, &end, 10);
        // Quantiser matrix entries are 8-bit and must not be 0 (the encoders
        // divide by them).
        bool number = end != position && errno == 0 && value >= 1 && value <= 255;
        (*matrix)[i] = number ? static_cast<uint16_t>(value) : 0;
        const char* comma = i < 63 ? std::strchr(position, ',') : nullptr;
        if (!number || (i < 63 && !comma)) {
            set_error(job, "Syntax error in matrix \"%s\" at coeff %d\n", text, i);
            return;
        }
        if (comma)
            position = comma + 1;
    }
}

// Needs at least three ';': "1;2;3;4" gives 1, 2, 3, 4. With fewer it returns false and leaves
// fields untouched; atoi turns non-numbers into 0.
bool ParseRectList(const char* text, int fields[4])
{
    const char* separators[3];
    const char* position = text;
    for (int i = 0; i < 3; ++i) {
        separators[i] = std::strchr(position, ';');
        if (!separators[i])
            return false;
        position = separators[i] + 1;
    }
    fields[0] = std::atoi(text);
    fields[1] = std::atoi(separators[0] + 1);
    fields[2] = std::atoi(separators[1] + 1);
    fields[3] = std::atoi(separators[2] + 1);
    return true;
}

void OptSetNamed(_JOB_OPTIONS* job, const char* name, const char* value)
{
    // Names and values are limited to kOptFieldMax characters so the zeroed block keeps a
    // terminator; a null value makes a switch.
    if (std::strlen(name) > kOptFieldMax || (value && std::strlen(value) > kOptFieldMax)) {
        set_error(job, "Option too long: %s\n", name);
        return;
    }
    // Removing first keeps at most one entry per name, and the new one goes to the end, so setting
    // a name again moves it last.
    OptRemoveNamed(job, name);
    _OPT_BLOCK block{};
    // No terminator is copied; the zeroed block supplies it.
    std::memcpy(block.name, name, std::strlen(name));
    if (value)
        std::memcpy(block.value, value, std::strlen(value));
    job->named_options.Insert(job->named_options.Count(), block);
}

namespace {

int find_named(const _JOB_OPTIONS* job, const char* name)
{
    for (int i = 0; i < job->named_options.Count(); ++i)
        if (std::strcmp(job->named_options[i].name, name) == 0)
            return i;
    return -1;
}

}  // namespace

// On a miss it returns 0 and leaves *value as it was; a switch yields an empty value.
int OptGetNamed(const _JOB_OPTIONS* job, const char* name, std::string* value)
{
    int index = find_named(job, name);
    if (index < 0)
        return 0;
    *value = job->named_options[index].value;
    return 1;
}

int OptHasNamed(const _JOB_OPTIONS* job, const char* name) { return find_named(job, name) >= 0; }

int OptRemoveNamed(_JOB_OPTIONS* job, const char* name)
{
    int index = find_named(job, name);
    if (index < 0)
        return 0;
    job->named_options.Delete(index);
    return 1;
}

int OptApplyCodecOption(_JOB_OPTIONS* job, const char* name, const char* value)
{
    bool generic = false;
    const AVOption* option = find_codec_option(current_option_name(name), &generic);
    if (!option)
        return -1;
    // A switch given without a value means "on".
    const bool is_switch = option->type == AV_OPT_TYPE_BOOL || option->type == AV_OPT_TYPE_INT ||
                           option->type == AV_OPT_TYPE_FLAGS;
    // A null or empty value becomes "1" for bool, int and flags options, and an empty string for
    // any other type.
    const std::string text = value && *value ? std::string(value) : std::string(is_switch ? "1" : "");
    if (generic) {
        // The value is tried on a scratch context; a private option's value
        // is checked when the encoder is opened, once it is known.
        AVCodecContext* scratch = avcodec_alloc_context3(nullptr);
        if (!scratch)
            return -1;
        int result = av_opt_set(scratch, option->name, text.c_str(), 0);
        avcodec_free_context(&scratch);
        if (result < 0)
            return -1;
    }
    bool replaced = false;
    // Entries are keyed by the option's own name, so "trell" is stored as "trellis", and every
    // entry of that name is overwritten.
    for (auto& entry : job->codec_template) {
        if (entry.first == option->name) {
            entry.second = text;
            replaced = true;
        }
    }
    if (!replaced)
        job->codec_template.emplace_back(option->name, text);
    // Appended on every call, replaced or not, so this list can hold a name more than once.
    job->codec_option_names.emplace_back(option->name);
    return 0;
}

void OptRemoveCodecOption(_JOB_OPTIONS* job, const char* name)
{
    // Matches the name exactly as given, without current_option_name; std::erase drops every copy
    // from codec_option_names.
    std::erase_if(job->codec_template, [&](const auto& entry) { return entry.first == name; });
    std::erase(job->codec_option_names, std::string(name));
}

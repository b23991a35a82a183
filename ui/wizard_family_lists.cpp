/*
 * Works out, per profile family, which muxers and encoders the linked FFmpeg libraries actually
 * offer, and holds the fixed choice tables the option wizard's combo boxes show. family_tables
 * names each family's formats and encoders. build resolves them against the registered muxers and
 * encoders, dropping missing ones and repeats. GetFamilyLists builds each family once and caches
 * the result for the process. OptionFormUnitExit empties the cache, so the next request builds
 * again.
 */
#include "ui/wizard_family_lists.h"

#include <algorithm>
#include <array>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "convert/option_codecs.h"

namespace {

// One encoder a family offers: by codec id, or by the job's codec name where
// the id is shared with another encoder ("xvid" is one of two MPEG-4 part 2
// encoders).
struct EncoderEntry {
    AVCodecID id;
    const char* name;
};

// The RIFF tag tables (the codecs AVI and WAV can carry) stand in for the
// AVI family's two encoder tables.
struct FamilyTables {
    std::vector<const char*> formats;
    std::vector<EncoderEntry> video;
    std::vector<EncoderEntry> audio;
    bool riff = false;
};

FamilyTables family_tables(ProfileFamily family)
{
    switch (family) {
    case ProfileFamily::Mpeg1:
        return {{"mpeg", "vcd"}, {{AV_CODEC_ID_MPEG1VIDEO, nullptr}}, {{AV_CODEC_ID_MP2, nullptr}}};
    case ProfileFamily::Mpeg2:
        return {{"vob", "svcd", "dvd"},
                {{AV_CODEC_ID_MPEG2VIDEO, nullptr}},
                {{AV_CODEC_ID_MP2, nullptr}, {AV_CODEC_ID_AC3, nullptr}}};
    case ProfileFamily::Avi:
        // Empty tables with riff set: build fills both encoder lists from the RIFF tag tables
        // instead.
        return {{"avi", "asf"}, {}, {}, true};
    case ProfileFamily::Rm:
        return {{"rm"}, {{AV_CODEC_ID_RV10, nullptr}, {AV_CODEC_ID_RV20, nullptr}}, {{AV_CODEC_ID_AC3, nullptr}}};
    // MPEG-4 appears twice, once by id and once as xvid by name; if both resolve to the same
    // encoder, append_once keeps one.
    case ProfileFamily::Mp4:
        // The older libraries' separate MPEG-4 AAC id is gone: AAC is offered once.
        return {{"mp4", "psp", "3gp", "3g2", "mov"},
                {{AV_CODEC_ID_MPEG4, nullptr}, {AV_CODEC_ID_MPEG1VIDEO, nullptr}, {AV_CODEC_ID_MPEG2VIDEO, nullptr},
                 {AV_CODEC_ID_MPEG4, "xvid"}, {AV_CODEC_ID_H264, nullptr}, {AV_CODEC_ID_H263, nullptr},
                 {AV_CODEC_ID_H263P, nullptr}, {AV_CODEC_ID_H261, nullptr}, {AV_CODEC_ID_MJPEG, nullptr}},
                {{AV_CODEC_ID_AAC, nullptr}, {AV_CODEC_ID_MP2, nullptr}, {AV_CODEC_ID_MP3, nullptr},
                 {AV_CODEC_ID_PCM_S16LE, nullptr}, {AV_CODEC_ID_AC3, nullptr}, {AV_CODEC_ID_PCM_ALAW, nullptr},
                 {AV_CODEC_ID_PCM_MULAW, nullptr}, {AV_CODEC_ID_PCM_S16BE, nullptr}, {AV_CODEC_ID_AMR_NB, nullptr},
                 {AV_CODEC_ID_AMR_WB, nullptr}}};
    case ProfileFamily::Audio:
        return {{"mp4", "mp3", "mp2", "ac3", "ogg", "rm", "asf"},
                {},
                {{AV_CODEC_ID_AAC, nullptr}, {AV_CODEC_ID_AC3, nullptr}, {AV_CODEC_ID_MP3, nullptr},
                 {AV_CODEC_ID_MP2, nullptr}, {AV_CODEC_ID_VORBIS, nullptr}}};
    case ProfileFamily::Wav:
        return {{"wav"}, {}, {{AV_CODEC_ID_PCM_S16LE, nullptr}, {AV_CODEC_ID_PCM_U16LE, nullptr}}};
    }
    // A family outside the switch gets empty lists.
    return {};
}

void append_once(std::vector<const AVCodec*>* list, const AVCodec* codec)
{
    // Null codecs, from encoders the libraries lack, and codecs already listed are dropped,
    // keeping first-seen order.
    if (codec && std::find(list->begin(), list->end(), codec) == list->end())
        list->push_back(codec);
}

const AVCodec* find_entry(const EncoderEntry& entry)
{
    // A named entry goes through EncoderAlias; if no encoder answers to the result, append_once
    // later drops the null return.
    if (entry.name)
        return avcodec_find_encoder_by_name(EncoderAlias(entry.name).c_str());
    return avcodec_find_encoder(entry.id);
}

// The id's own encoder for every codec the tag table lists, in the order the
// library registers its encoders.
void append_riff(std::vector<const AVCodec*>* list, const AVCodecTag* table, AVMediaType type)
{
    // av_codec_get_tag takes a null-terminated array of tables, so the one table is wrapped with a
    // terminator. It returns 0 for an id the table lacks.
    const AVCodecTag* const tables[] = {table, nullptr};
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (!av_codec_is_encoder(codec) || codec->type != type || av_codec_get_tag(tables, codec->id) == 0)
            continue;
        // This adds the id's default encoder, not the iterated one, so several encoders of one id
        // collapse into a single entry.
        append_once(list, avcodec_find_encoder(codec->id));
    }
}

const AVOutputFormat* find_muxer(const char* name)
{
    void* iterator = nullptr;
    // This takes the first exact name match, by a full scan on each call. A format not built into
    // the libraries gives null and is skipped.
    while (const AVOutputFormat* format = av_muxer_iterate(&iterator))
        if (std::strcmp(format->name, name) == 0)
            return format;
    return nullptr;
}

FamilyLists build(ProfileFamily family)
{
    const FamilyTables tables = family_tables(family);
    FamilyLists lists;
    for (const char* name : tables.formats)
        if (const AVOutputFormat* format = find_muxer(name))
            lists.formats.push_back(format);
    // RIFF entries come first, then the family's fixed entries, which are empty for the one family
    // that sets riff.
    if (tables.riff) {
        append_riff(&lists.video_codecs, avformat_get_riff_video_tags(), AVMEDIA_TYPE_VIDEO);
        append_riff(&lists.audio_codecs, avformat_get_riff_audio_tags(), AVMEDIA_TYPE_AUDIO);
    }
    for (const EncoderEntry& entry : tables.video)
        append_once(&lists.video_codecs, find_entry(entry));
    for (const EncoderEntry& entry : tables.audio)
        append_once(&lists.audio_codecs, find_entry(entry));
    return lists;
}

// The lists live for the process; only the GUI thread touches them.
struct FamilyCache {
    std::array<FamilyLists, kProfileFamilyCount> lists;
    std::array<bool, kProfileFamilyCount> built{};
    int builds = 0;
};

FamilyCache& cache()
{
    // A function-local static is built on first use, so the cache exists before any caller needs
    // it.
    static FamilyCache instance;
    return instance;
}

}  // namespace

const FamilyLists& GetFamilyLists(ProfileFamily family)
{
    FamilyCache& c = cache();
    // The family must be below kProfileFamilyCount, since the value indexes both arrays unchecked.
    const auto index = static_cast<size_t>(family);
    if (!c.built[index]) {
        c.lists[index] = build(family);
        c.built[index] = true;
        // This counts first builds. OptionFormUnitExit does not reset it, so a family built again
        // after that counts twice.
        ++c.builds;
    }
    return c.lists[index];
}

int FamilyListBuilds() { return cache().builds; }

void OptionFormUnitExit()
{
    FamilyCache& c = cache();
    for (size_t i = 0; i < c.lists.size(); ++i) {
        c.lists[i] = FamilyLists();
        c.built[i] = false;
    }
}

std::vector<const AVOutputFormat*> AllOutputFormats()
{
    std::vector<const AVOutputFormat*> formats;
    void* iterator = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&iterator)) {
        // Names that sort at or before "000", byte by byte, are left out.
        if (std::strcmp(format->name, "000") <= 0)
            continue;
        // A name met again is skipped, so the first muxer registered under it is the one kept.
        const bool seen = std::any_of(formats.begin(), formats.end(), [&](const AVOutputFormat* other) {
            return std::strcmp(other->name, format->name) == 0;
        });
        if (!seen)
            formats.push_back(format);
    }
    std::stable_sort(formats.begin(), formats.end(), [](const AVOutputFormat* a, const AVOutputFormat* b) {
        return std::strcmp(a->name, b->name) < 0;
    });
    return formats;
}

std::string FormatListText(const AVOutputFormat* format)
{
    // A null long name leaves a trailing separator, giving "name - ".
    return std::string(format->name) + " - " + (format->long_name ? format->long_name : "");
}

const char* const kAllTargets[12] = {"pal-vcd",  "ntsc-vcd",  "film-vcd",  "pal-svcd", "ntsc-svcd", "film-svcd",
                                     "pal-dvd",  "ntsc-dvd",  "film-dvd",  "pal-dv",   "ntsc-dv",   "film-dv"};

std::vector<const char*> FamilyTargets(ProfileFamily family)
{
    // Mpeg1 offers the first three targets and Mpeg2 the six from index 3 to 8. The last three go
    // to no family, and no other family gets targets.
    if (family == ProfileFamily::Mpeg1)
        return {kAllTargets, kAllTargets + 3};
    if (family == ProfileFamily::Mpeg2)
        return {kAllTargets + 3, kAllTargets + 9};
    return {};
}

const char* const kVideoBitrates[3] = {"1150", "2040", "6000"};

// Each rate is an exact fraction: 30000/1001 is about 29.97 and 24000/1001 about 23.98.
const FrameRateItem kFrameRateItems[3] = {
    {"25 - PAL", {25, 1}}, {"29.97 - NTSC", {30000, 1001}}, {"23.98 - FILM", {24000, 1001}}};

const FrameSizeItem kFrameSizeItems[14] = {
    {"352x288 - VCD compliant PAL", "352x288"},  {"352x240 - VCD compliant NTSC", "352x240"},
    {"480x576 - SVCD compliant PAL", "480x576"}, {"480x480 - SVCD compliant NTSC", "480x480"},
    {"720x576 - DVD compliant PAL", "720x576"},  {"720x480 - DVD compliant NTSC", "720x480"},
    {"768x576 - square pixel PAL", "spal"},      {"640x480 - square pixel NTSC", "sntsc"},
    {"352x240 - FILM", "film"},                  {"352x240 - NTSC FILM", "ntsc-film"},
    {"128x96 - sqcif", "sqcif"},                 {"176x144 - qcif", "qcif"},
    {"352x288 - cif", "cif"},                    {"704x576 - 4cif", "4cif"},
};

const char* const kAudioBitrates[15] = {"32",  "40",  "48",  "56",  "64",  "80",  "96", "112",
                                        "128", "160", "192", "224", "256", "320", "448"};

// 22050 Hz, not 22500: the MP2, MP3 and AAC encoders refuse 22500.
const char* const kSampleRates[5] = {"22050", "32000", "44100", "48000", "96000"};

// "5.1" is six channels.
const ChannelItem kChannelItems[3] = {{"1 (Mono)", 1}, {"2 (Stereo)", 2}, {"5.1 (5.1)", 6}};

const PixelFormatItem kPixelFormatItems[2] = {{"yuv420p", AV_PIX_FMT_YUV420P}, {"yuvj420p", AV_PIX_FMT_YUVJ420P}};

const char* const kMotionEstimationNames[6] = {"zero", "full", "log", "phods", "epzs", "x1"};

// The sixteen basic colours, black first.
const PadColourItem kPadColourItems[16] = {
    {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000},  {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},   {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},   {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

// Mpeg1 shows the first 14 of kAudioBitrates, so "448" is offered to every family but it.
int AudioBitrateCount(ProfileFamily family) { return family == ProfileFamily::Mpeg1 ? 14 : 15; }

bool FamilyHasNoVideo(ProfileFamily family)
{
    // These are the two families whose encoder tables list no video.
    return family == ProfileFamily::Audio || family == ProfileFamily::Wav;
}

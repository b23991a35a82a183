// Audio and subpicture streams of a PGC as menu texts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/ifo/ifo_handle.h"
#include "engine/ifo/language_table.h"

namespace {

// Audio format codes (3-bit coding mode of an IFO audio attribute): name and
// stream id base. A row holds the MPEG stream id (high byte) and the
// private-stream-1 sub-stream base (low byte); the low byte wins when set.
struct AudioFormatRow {
    const char* name;
    uint16_t id_base;
};
constexpr AudioFormatRow kAudioFormats[8] = {
    {"AC3", 0x0080},    {"???", 0x0000},  {"MPEG1", 0xC000}, {"MPEG2x", 0xC800},
    {"LPCM", 0x00A0},   {"???", 0x0088},  {"DTS", 0x0088},   {"", 0x0000},
};

constexpr size_t kAudioControl = 0x0C;
constexpr size_t kSubpicControl = 0x1C;
constexpr size_t kPalette = 0xA4;
constexpr size_t kVideoAttribute = 0x200;
constexpr size_t kAudioCount = 0x202;
constexpr size_t kAudioAttributes = 0x204;
constexpr size_t kSubpicCount = 0x254;
constexpr size_t kSubpicAttributes = 0x256;

// Bits 3-2 of the video attribute: the display aspect ratio of every title
// of the set (DVD-Video: 0 4:3, 3 16:9; 1 and 2 are reserved).
constexpr int kVideoAspectShift = 2;
constexpr uint8_t kVideoAspect4x3 = 0;
constexpr uint8_t kVideoAspect16x9 = 3;

int32_t title_set_audio_count(const _IFO_HANDLE* handle)
{
    return std::min<int32_t>(ifo_be16(handle->vtsi.data() + kAudioCount), kTitleMaxIfoAudio);
}

int32_t title_set_subpic_count(const _IFO_HANDLE* handle)
{
    return std::min<int32_t>(ifo_be16(handle->vtsi.data() + kSubpicCount), kIfoMaxSubpictures);
}

int32_t audio_format_of(const _IFO_HANDLE* handle, int32_t entry)
{
    return handle->vtsi[kAudioAttributes + 8 * size_t(entry)] >> 5;
}

// One audio track: the control word's index (also its attribute entry) and
// its stream number.
struct AudioSlot {
    int32_t entry;
    int32_t stream;
};

// The PGC's audio tracks. A track is keyed by its stream id, that is by
// format family and stream number: AC-3 0x80 and MPEG 0xC0 are two tracks
// even when both control words say stream 0. A later word with the same key
// replaces an earlier one; tracks follow stream numbers, then control order.
int32_t audio_slots(const _IFO_HANDLE* handle, int32_t index, AudioSlot* slots)
{
    IfoPgc pgc = ifo_get_pgc(handle, index);
    if (!pgc.data)
        return 0;
    int32_t count = 0;
    const int32_t words = title_set_audio_count(handle);
    for (int32_t w = 0; w < words; ++w) {
        const uint8_t control = pgc.data[kAudioControl + 2 * size_t(w)];
        if (!(control & 0x80))
            continue;
        const int32_t stream = control & 7;
        const int32_t id = ifo_stream_id(audio_format_of(handle, w), stream);
        int32_t k = 0;
        while (k < count && ifo_stream_id(audio_format_of(handle, slots[k].entry),
                                          slots[k].stream) != id)
            ++k;
        slots[k] = {w, stream};
        if (k == count)
            ++count;
    }
    std::stable_sort(slots, slots + count, [](const AudioSlot& a, const AudioSlot& b) {
        return a.stream != b.stream ? a.stream < b.stream : a.entry < b.entry;
    });
    return count;
}

// Marks the subpicture streams of the PGC: slot s holds control entry
// entry[s] when marked[s].
void subpic_slots(const _IFO_HANDLE* handle, IfoPgc pgc, bool marked[32], int32_t entry[32])
{
    std::fill(marked, marked + 32, false);
    std::fill(entry, entry + 32, 0);
    if (!pgc.data)
        return;
    const uint8_t video = handle->vtsi[kVideoAttribute];
    auto mark = [&](uint8_t byte, int32_t e) {
        marked[byte & 31] = true;
        entry[byte & 31] = e;
    };
    const int32_t entries = title_set_subpic_count(handle);
    for (int32_t e = 0; e < entries; ++e) {
        const uint8_t* control = pgc.data + kSubpicControl + 4 * size_t(e);
        if (!(control[0] & 0x80))
            continue;
        if (video & 0x01) {
            mark(control[0], e);
        } else {
            mark(control[2], e);
            mark(control[1], e);
            if (!(video & 0x02))
                mark(control[3], e);
        }
    }
}

}  // namespace

int32_t ifo_stream_id(int32_t format, int32_t stream)
{
    const uint16_t base = kAudioFormats[format & 7].id_base;
    return ((base & 0xFF) ? (base & 0xFF) : (base >> 8)) + stream;
}

const char* ifo_audio_format_name(int32_t format) { return kAudioFormats[format & 7].name; }

const char* ifo_stream_id_text(int32_t format, int32_t stream)
{
    static char text[16];
    std::snprintf(text, sizeof text, "0x%02X", ifo_stream_id(format, stream));
    return text;
}

const char* ifo_language_name(const uint8_t code[2])
{
    for (int32_t row = 0; row < kLanguageRows; ++row) {
        const _LANG_ENTRY& language = g_language_table[size_t(row)];
        if (uint8_t(language.code[0]) == code[0] && uint8_t(language.code[1]) == code[1])
            return language.name;
    }
    return g_language_table[kLanguageRows].name;
}

int32_t ifo_audio_stream_count(const _IFO_HANDLE* handle, int32_t index)
{
    AudioSlot slots[kTitleMaxIfoAudio];
    return audio_slots(handle, index, slots);
}

const char* ifo_audio_info(const _IFO_HANDLE* handle, int32_t k, int32_t index,
                           int32_t* format, int32_t* stream)
{
    static char text[256];
    AudioSlot slots[kTitleMaxIfoAudio];
    const int32_t count = audio_slots(handle, index, slots);
    if (k < 0 || k >= count)
        return nullptr;
    const uint8_t* attribute = handle->vtsi.data() + kAudioAttributes + 8 * size_t(slots[k].entry);
    *format = attribute[0] >> 5;
    *stream = slots[k].stream;
    std::snprintf(text, sizeof text, "%s %s %dch (%s)", ifo_language_name(attribute + 2),
                  ifo_audio_format_name(*format), (attribute[1] & 7) + 1,
                  ifo_stream_id_text(*format, *stream));
    return text;
}

int32_t ifo_subpic_stream_count(const _IFO_HANDLE* handle, int32_t index)
{
    bool marked[32];
    int32_t entry[32];
    subpic_slots(handle, ifo_get_pgc(handle, index), marked, entry);
    return int32_t(std::count(marked, marked + 32, true));
}

const char* ifo_subpic_info(const _IFO_HANDLE* handle, int32_t k, int32_t index,
                            int32_t* stream, _TITLE_INFO* title)
{
    static char text[256];
    IfoPgc pgc = ifo_get_pgc(handle, index);
    bool marked[32];
    int32_t entry[32];
    subpic_slots(handle, pgc, marked, entry);
    if (!pgc.data)
        return nullptr;
    for (int32_t colour = 0; colour < kTitlePaletteSize; ++colour)
        std::memcpy(title->palette[colour], pgc.data + kPalette + 4 * size_t(colour) + 1, 3);
    int32_t seen = 0;
    for (int32_t s = 0; s < 32; ++s) {
        if (!marked[s] || seen++ != k)
            continue;
        const uint8_t* attribute = handle->vtsi.data() + kSubpicAttributes + 6 * size_t(entry[s]);
        *stream = s;
        std::snprintf(text, sizeof text, "%s (0x%02X)", ifo_language_name(attribute + 2),
                      0x20 + s);
        return text;
    }
    return nullptr;
}

double ifo_display_aspect(const _IFO_HANDLE* handle)
{
    switch ((handle->vtsi[kVideoAttribute] >> kVideoAspectShift) & 3) {
    case kVideoAspect4x3: return 4.0 / 3.0;
    case kVideoAspect16x9: return 16.0 / 9.0;
    default: return 0;
    }
}

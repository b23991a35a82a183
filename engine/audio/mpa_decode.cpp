// Frame hunting and gathering across payloads, and the decoder's entry
// points.
#include <cstdio>

#include "engine/audio/mpa.h"
#include "engine/audio/mpa_internal.h"

MpaState g_mpa;
MpaAudioDelayHook g_mpa_audio_delay_hook = nullptr;

MpaAudioDelayHook mpa_set_audio_delay_hook(MpaAudioDelayHook hook)
{
    MpaAudioDelayHook previous = g_mpa_audio_delay_hook;
    g_mpa_audio_delay_hook = hook;
    return previous;
}

void mpa_init()
{
    g_mpa.stream = MpaStream{};
}

const int16_t* mpa_output()
{
    return g_mpa.output.data();
}

namespace {

bool header_matches_lock(const _MPA_HEADER& header)
{
    const MpaStream& s = g_mpa.stream;
    return !s.locked || (header.layer == s.locked_layer && header.half_rate == s.locked_half_rate &&
                         header.sample_index == s.locked_sample_index);
}

// Decodes the gathered frame at `frame`; false when its CRC does not match.
bool decode_frame(const uint8_t* frame)
{
    MpaStream& s = g_mpa.stream;
    const _MPA_HEADER& header = s.header;
    mpa_bits_load_frame(&g_mpa.bits, frame + 4 + 2 * header.crc_flag, header.payload_length);
    const bool decoded = header.layer == 1 ? mpa_decode_layer1(frame) : mpa_decode_layer2(frame);
    if (decoded) {
        s.locked = true;
        s.locked_layer = header.layer;
        s.locked_half_rate = header.half_rate;
        s.locked_sample_index = header.sample_index;
    }
    return decoded;
}

}  // namespace

// Walks `buffer` (the bytes carried from the last call, `carried` of them,
// followed by this call's data) and decodes every complete frame; returns
// the offset of the first byte to carry to the next call.
static size_t mpa_sync_frame(const uint8_t* buffer, size_t size, size_t carried,
                             int* first_frame_flag)
{
    MpaStream& s = g_mpa.stream;
    size_t at = 0;
    while (size - at >= 4) {
        const uint8_t* b = buffer + at;
        _MPA_HEADER header;
        if (!mpa_header_valid(b) || !mpa_parse_header(b, &header) || !header_matches_lock(header)) {
            at += static_cast<size_t>(mpa_hunt_step(b));
            continue;
        }
        s.header = header;
        s.last_rate = header.sample_rate;
        // The demultiplexer learns, once per call, how many samples this
        // call produced before the first frame whose body starts in it.
        if (first_frame_flag && *first_frame_flag && at + 4 >= carried) {
            if (g_mpa_audio_delay_hook)
                g_mpa_audio_delay_hook(header.sample_rate,
                                       static_cast<int>(g_mpa.output.size() / 2));
            *first_frame_flag = 0;
        }
        const size_t frame_length = static_cast<size_t>(header.body_length) + 4;
        if (size - at < frame_length)
            break;  // gather the rest in the next call
        if (header.layer == 3 || decode_frame(b)) {
            at += frame_length;  // Layer III frames are dropped whole
        } else {
            // CRC mismatch: the sync was false; hunt on from the next byte.
            at += 1;
        }
    }
    return at;
}

int mpa_decode_buffer(const uint8_t* data, int length, int* rate_out, int* first_frame_flag)
{
    MpaStream& s = g_mpa.stream;
    g_mpa.output.clear();
    if (data && length > 0) {
        const size_t carried = s.pending.size();
        s.pending.insert(s.pending.end(), data, data + length);
        const size_t used = mpa_sync_frame(s.pending.data(), s.pending.size(), carried,
                                           first_frame_flag);
        s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<long>(used));
    }
    if (rate_out)
        *rate_out = s.last_rate;
    return static_cast<int>(g_mpa.output.size() * 2);
}

int mpa_describe_stream(char* text_out, const uint8_t* data, int length)
{
    if (!text_out || !data)
        return 0;
    // Its own hunt over the data, from the first byte; the decoder's state
    // is not touched.
    int at = 0;
    while (length - at >= 4) {
        const uint8_t* b = data + at;
        _MPA_HEADER header;
        if (mpa_header_valid(b) && mpa_parse_header(b, &header)) {
            std::snprintf(text_out, kMpaDescribeTextSize, "%dHz %s", header.sample_rate,
                          header.mode == 3 ? "Mono" : "Stereo");
            return 1;
        }
        at += mpa_hunt_step(b);
    }
    return 0;
}

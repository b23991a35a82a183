// Entry of the AC-3 decoder: the frame and block loop.
#include <cstring>

#include "engine/audio/ac3_debug.h"
#include "engine/audio/ac3_internal.h"

namespace {

constexpr int32_t kFrameBytes = 6144;   // 1536 stereo samples of 16 bits

Ac3BlockHook block_hook = nullptr;
void* block_hook_context = nullptr;

// Every completed frame takes at least 128 bytes of the stream (32 kbit/s
// at 48 kHz), and no byte ends up in two frames: bytes of a rejected frame
// are looked at again, but only a frame that passes is consumed. So a call
// completes at most (its bytes + the bytes still held from earlier calls)
// / 128 frames, plus one for rounding.
void reserve_output(int32_t length)
{
    const Ac3State::Assembly& a = g_ac3.assembly;
    const size_t held = static_cast<size_t>(a.gathered) + 2 + (a.replay_length - a.replay_position);
    const size_t frames = (static_cast<size_t>(length) + held) / 128 + 2;
    std::vector<uint8_t>& area = g_ac3.output.area;
    if (area.size() < frames * kFrameBytes)
        area.resize(frames * kFrameBytes);
}

// Decodes the frame the bit reader stands on into `pcm` (1536 stereo
// samples); false when the frame is corrupt.
bool decode_frame(int16_t* pcm)
{
    Ac3State::Stream& s = g_ac3.stream;
    Ac3State::Frame& f = g_ac3.frame;
    _AC3_BSI* bsi = &s.bsi;
    _AC3_AUDBLK* b = &s.audblk;
    ac3_parse_bsi(bsi);
    if (f.error)
        return false;
    for (int block = 0; block < 6; ++block) {
        const uint32_t block_start = f.bit_position;
        f.block = block;
        ac3_parse_audblk(bsi, b);
        if (f.error)
            return false;
        ac3_unpack_exponents(bsi, b);
        if (f.error)
            return false;
        ac3_bit_allocate(s.syncinfo.fscod, bsi, b);
        if (f.error)
            return false;
        ac3_unpack_mantissas(bsi, b, f.coefficients);
        if (f.error)
            return false;
        if (bsi->acmod == 2)
            ac3_rematrix(b, f.coefficients);
        if (block_hook) {
            // Someone watches the channels: transform each one, then mix.
            ac3_imdct(bsi, b->blksw, f.coefficients);
            Ac3BlockView view{block, bsi->acmod, bsi->lfeon, bsi->nfchans,
                              bsi->cmixlev, bsi->surmixlev, block_start + 16,
                              f.deltbaie_position + 16, f.skiple_position + 16,
                              b->blksw, f.coefficients};
            block_hook(block_hook_context, view);
            ac3_downmix(b, bsi, f.coefficients, pcm + 512 * block);
        } else {
            ac3_downmix_in_frequency(b, bsi, f.coefficients, pcm + 512 * block);
        }
        ac3_sanity_check(&s.syncinfo, bsi, b);
        if (f.error)
            return false;
    }
    return true;
}

}  // namespace

void ac3_clear_output(int16_t* frame_block)
{
    std::memset(frame_block, 0, kFrameBytes);
    g_ac3.frame.error = 0;
}

void ac3_set_block_hook(Ac3BlockHook hook, void* context)
{
    block_hook = hook;
    block_hook_context = context;
}

int32_t ac3_decode_buffer(const uint8_t* data, int32_t length, int32_t* first_frame_flag)
{
    Ac3State::Output& out = g_ac3.output;
    out.bytes = 0;
    if (!data || length < 0)
        length = 0;
    reserve_output(length);
    ac3_imdct_init();
    const uint8_t* position = data;
    const uint8_t* end = data + length;
    while (ac3_sync_frame(&g_ac3.stream.syncinfo, &position, end, first_frame_flag)) {
        // Never taken if the bound above holds; it keeps a wrong bound from
        // writing past the area.
        if (out.area.size() < static_cast<size_t>(out.bytes) + kFrameBytes)
            out.area.resize(static_cast<size_t>(out.bytes) + 8 * kFrameBytes);
        int16_t* pcm = reinterpret_cast<int16_t*>(out.area.data() + out.bytes);
        // A frame that passed its CRC but cannot be decoded still stands for
        // 32 ms: it becomes silence so the audio keeps its place against the
        // video, and only this frame is lost.
        if (!decode_frame(pcm))
            ac3_clear_output(pcm);
        g_ac3.stream.output_rate = g_ac3.stream.syncinfo.sampling_rate;
        out.bytes += kFrameBytes;
    }
    return out.bytes;
}

const uint8_t* ac3_output_area()
{
    return g_ac3.output.area.data();
}

int32_t ac3_output_rate()
{
    return g_ac3.stream.output_rate;
}

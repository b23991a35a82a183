// Slices: start codes, macroblock addressing and the macroblock loop.
#include "engine/video/mpeg2_slice.h"

#include <algorithm>

#include "engine/demux/bit_reader.h"
#include "engine/engine_globals.h"
#include "engine/video/mpeg2_headers.h"
#include "engine/video/mpeg2_macroblock.h"
#include "engine/video/mpeg2_picture_state.h"

namespace {

constexpr int32_t kFaultNotASlice = 10;

}  // namespace

int32_t mpeg2_slice_start(Mpeg2SliceState& slice)
{
    mpeg2_next_start_code();
    // Peek only: a start code that is not a slice's (often the next
    // picture's, when this one was cut short) stays for mpeg2_next_picture.
    const uint32_t code = ps_show_bits(32);
    if (code < kSliceStartCodeFirst || code > kSliceStartCodeLast) {
        raise_fault(kFaultNotASlice);
        return -1;
    }
    ps_flush_bits(32);
    const int32_t extension = mpeg2_slice_header();
    const int32_t increment = mpeg2_macroblock_address_increment();
    if (g_fault)
        return -1;
    slice.MBA = ((extension * 128 + int32_t(code & 0xFF)) - 1) * g_mpeg2.mb_width + increment - 1;
    slice.MBAinc = 1;
    slice.dc_dct_pred[0] = slice.dc_dct_pred[1] = slice.dc_dct_pred[2] = 0;
    for (auto& vector : slice.mb.PMV)
        for (auto& direction : vector)
            direction[0] = direction[1] = 0;
    return 1;
}

int32_t mpeg2_decode_slice(int32_t MBAmax, Mpeg2SliceState& slice)
{
    const int32_t started = mpeg2_slice_start(slice);
    if (started != 1)
        return started;
    for (;;) {
        if (slice.MBA >= MBAmax)
            return -1;
        if (slice.MBAinc == 0) {
            // 23 zero bits: a start code follows, the normal end of a slice.
            if (ps_show_bits(23) == 0 || g_fault)
                break;
            slice.MBAinc = mpeg2_macroblock_address_increment();
            if (g_fault)
                break;
        }
        if (slice.MBAinc == 1) {
            if (!mpeg2_decode_macroblock(slice))
                break;
        } else {
            mpeg2_skipped_macroblock(slice);
        }
        mpeg2_reconstruct(slice);
        slice.MBA += 1;
        slice.MBAinc -= 1;
        if (slice.MBA >= MBAmax)
            return -1;
    }
    if (g_fault >= kFaultFatal)
        return -1;
    if (g_fault)
        ++g_mpeg2_picture.stats.slice_errors;
    g_fault = kFaultNone;
    return 0;
}

int32_t mpeg2_decode_slices()
{
    const _MPEG2_STATE& m = g_mpeg2;
    int32_t MBAmax = m.mb_width * m.mb_height;
    if (m.picture_structure != kFramePicture) {
        MBAmax /= 2;
        // Only the macroblock rows of a field that fit in the planes: the
        // set-up rounds MPEG-2 planes up to whole rows of both fields, but a
        // stream that began as MPEG-1 (planes of exactly mb_height rows) may
        // still bring field pictures with an odd mb_height.
        MBAmax = std::min(MBAmax, m.mb_width * (m.store_luma_lines / 32));
    }
    Mpeg2SliceState slice;
    int32_t result;
    do {
        result = mpeg2_decode_slice(MBAmax, slice);
    } while (result >= 0);
    return result;
}

// A window into the AC-3 decoder for tests and tools: each decoded block's
// time samples before the downmix, with where the block sits in its frame.
#pragma once

#include <cstdint>

struct Ac3BlockView {
    int32_t block;              // 0..5 within the frame
    int32_t acmod, lfeon, nfchans;
    int32_t cmixlev, surmixlev;
    uint32_t block_bit_offset;  // audblk() start, in bits from the sync word
    uint32_t deltbaie_bit_offset, skiple_bit_offset;   // likewise
    const uint16_t* blksw;      // per full-bandwidth channel
    const float (*samples)[256];    // slots 0..4 in A/52 order, LFE in slot 5
};

using Ac3BlockHook = void (*)(void* context, const Ac3BlockView& view);
// Called after each block's inverse transform; null (the default) for none.
// While a hook is set the decoder transforms every channel and mixes the
// time samples; without one it mixes before the transform (the same result
// within the float transform's rounding), and the channels' own time samples
// never exist.
void ac3_set_block_hook(Ac3BlockHook hook, void* context);

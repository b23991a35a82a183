// The video bit reader's cache and read position held in local variables
// for the tight loops of the macroblock layer (coefficient blocks, motion
// vectors), where the compiler keeps them in registers.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/demux/bit_reader.h"
#include "engine/engine_globals.h"

// The cache is topped up without a branch on its fill: eight bytes are loaded at the read position
// and the whole bytes that fit below the valid bits are taken, which leaves
// 56 to 63 valid bits; the bits below the valid ones then hold the start of
// the next byte, which the next top-up ORs in again unchanged. Near the end
// of a payload run the reader's own top-up takes over.
struct Mpeg2LocalBits {
    uint64_t cache;
    int32_t count;
    uint32_t pos;
    uint32_t run_end;
    const uint8_t* chunk;
};

inline Mpeg2LocalBits local_bits_load()
{
    return Mpeg2LocalBits{g_ps.bits.cache, g_ps.bits.count, g_ps.input.pos, g_ps.input.run_end,
                     g_ps.input.chunk};
}

// Back to the reader, with the bits below the valid ones cleared as the
// reader keeps them.
inline void local_bits_store(const Mpeg2LocalBits& b)
{
    // count is 0 to 64: two shifts so that neither shifts by 64.
    g_ps.bits.cache = b.count > 0 ? b.cache & ~((~uint64_t(0) >> 1) >> (b.count - 1)) : 0;
    g_ps.bits.count = b.count;
    g_ps.input.pos = b.pos;
}

inline void local_consume(Mpeg2LocalBits& b, int n)
{
    b.cache <<= n;
    b.count -= n;
}

// Leaves at least 32 valid bits (the longest item of a block, an MPEG-1
// escape, has 28); false when the reader has met the end of its data or
// another fault that ends decoding.
inline bool local_refill(Mpeg2LocalBits& b)
{
    if (b.run_end - b.pos >= 8) [[likely]] {
        uint64_t word;
        std::memcpy(&word, b.chunk + b.pos, 8);
        b.cache |= __builtin_bswap64(word) >> b.count;
        b.pos += uint32_t(63 - b.count) >> 3;
        b.count |= 56;
        return true;
    }
    if (b.count >= 32)
        return true;
    local_bits_store(b);
    ps_fill_bits_slow();
    b = local_bits_load();
    return g_fault < kFaultFatal;
}

// Runs `body` on the local bits: loaded from the reader, and stored back.
template <typename Body>
inline void with_local_bits(Body body)
{
    if (g_fault >= kFaultFatal)
        return;
    Mpeg2LocalBits b = local_bits_load();
    body(b);
    local_bits_store(b);
    // The reader keeps at least 32 valid bits between its calls.
    if (b.count < 32)
        ps_flush_bits(0);
}

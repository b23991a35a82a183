// The video decoder's bit reader. It hides whether the bits come from the
// video packets of an MPEG program stream (the demultiplexer fetches them,
// routing the other streams on the way) or from a raw video elementary
// stream. The hot calls are inline: a 64-bit cache that is topped up eight
// bytes at a time while the current payload has them, and one byte at a
// time (with packet fetches and chunk refills) near its ends.
//
// After the end of data, a read error or any fatal fault (g_fault >= 50)
// the reader delivers zero bits; loops that consume bits must check g_fault.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/demux/ps_state.h"

// Restarts the bit reader on the next chunk: the current chunk is dropped;
// in program-stream mode the first video packet is fetched. Loads at least
// 32 bits.
void ps_init_bits();

// Installs the chunk source (null: the reading session's dvd_read_fill).
void ps_set_chunk_source(PsChunkSource source);

// Selects program-stream (1) or elementary-stream (0) input for the next
// ps_init_bits.
void ps_set_program_stream(int32_t flag);

// Takes the next chunk from the source into g_ps.input. End of data raises
// fault 101 and a read error fault 102; either leaves an empty chunk.
// Returns the bytes taken (0 on failure).
int ps_refill_input();

// Tops the cache up to at least 32 bits one byte at a time, fetching video
// packets and chunks as needed; zero bits once the input has ended.
void ps_fill_bits_slow();

// Tops the cache up; eight bytes at once when the current run has them.
inline void ps_fill_bits()
{
    PsInput& in = g_ps.input;
    PsBits& b = g_ps.bits;
    if (in.run_end - in.pos >= 8) {
        uint64_t word;
        std::memcpy(&word, in.chunk + in.pos, 8);
        word = __builtin_bswap64(word);
        // Whole bytes that fit below the valid bits (4 to 8, as count < 32).
        const int take = (64 - b.count) >> 3;
        word >>= 64 - 8 * take;
        b.cache |= word << (64 - 8 * take - b.count);
        b.count += 8 * take;
        in.pos += take;
        return;
    }
    ps_fill_bits_slow();
}

// The next n bits (0 to 32) without consuming them.
inline uint32_t ps_show_bits(int n)
{
    // Two shifts so that n = 0 gives 0 without a shift by 64.
    return uint32_t((g_ps.bits.cache >> 1) >> (63 - n));
}

// Drops n bits (0 to 32).
inline void ps_flush_bits(int n)
{
    PsBits& b = g_ps.bits;
    b.cache <<= n;
    b.count -= n;
    if (b.count < 32)
        ps_fill_bits();
}

// Returns the next n bits (1 to 32) and drops them.
inline uint32_t ps_get_bits(int n)
{
    const uint32_t value = ps_show_bits(n);
    ps_flush_bits(n);
    return value;
}

// The whole next 32 bits, dropped.
inline uint32_t ps_get_bits32()
{
    return ps_get_bits(32);
}

inline void ps_flush_bits32()
{
    ps_flush_bits(32);
}

// Cached bits that came from the stream (the rest of the cache is the zero
// fill after the end of the input).
inline int32_t ps_valid_bits()
{
    const PsBits& b = g_ps.bits;
    if (b.valid_at_end < 0)
        return b.count;
    return b.count > b.zero_bits ? b.count - b.zero_bits : 0;
}

// Bits left before the next byte boundary of the stream.
inline int ps_bits_to_byte_boundary()
{
    return g_ps.bits.count & 7;
}

// Drops the bits up to the next byte boundary.
inline void ps_align_bits()
{
    ps_flush_bits(ps_bits_to_byte_boundary());
}

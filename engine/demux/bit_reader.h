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

// Loads the whole bytes that fit below the `count` valid bits of `cache`
// (4 to 8, as count < 32) from the current chunk at `pos`; the caller has
// checked that the run holds eight more bytes.
inline void ps_take_word(uint64_t& cache, int32_t& count, uint32_t& pos)
{
    uint64_t word;
    std::memcpy(&word, g_ps.input.chunk + pos, 8);
    word = __builtin_bswap64(word);
    const int take = (64 - count) >> 3;
    word >>= 64 - 8 * take;
    cache |= word << (64 - 8 * take - count);
    count += 8 * take;
    pos += take;
}

// Tops the cache up; eight bytes at once when the current run has them.
inline void ps_fill_bits()
{
    PsInput& in = g_ps.input;
    PsBits& b = g_ps.bits;
    if (in.run_end - in.pos >= 8) {
        ps_take_word(b.cache, b.count, in.pos);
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

// A copy of the cache and of the read position held in local variables, for
// the tight loops (coefficient codes): the compiler keeps it in registers,
// where the cache in g_ps must go back to memory around every store to a
// block. Load it, use only the ps_local_ calls, and store it back before any
// other bit reader call or fault.
struct PsLocalBits {
    uint64_t cache;
    int32_t count;
    uint32_t pos;
    uint32_t run_end;
};

inline PsLocalBits ps_local_load()
{
    return PsLocalBits{g_ps.bits.cache, g_ps.bits.count, g_ps.input.pos, g_ps.input.run_end};
}

inline void ps_local_store(const PsLocalBits& l)
{
    g_ps.bits.cache = l.cache;
    g_ps.bits.count = l.count;
    g_ps.input.pos = l.pos;
}

// The next 32 bits without consuming them.
inline uint32_t ps_local_show32(const PsLocalBits& l)
{
    return uint32_t(l.cache >> 32);
}

// Drops n bits (0 to 32) and tops up like ps_flush_bits.
inline void ps_local_flush(PsLocalBits& l, int n)
{
    l.cache <<= n;
    l.count -= n;
    if (l.count >= 32)
        return;
    // Four bytes always fit below fewer than 32 valid bits: fewer
    // instructions than the whole-word top-up, measured in the block loops.
    if (l.run_end - l.pos >= 4) {
        uint32_t word;
        std::memcpy(&word, g_ps.input.chunk + l.pos, 4);
        l.cache |= uint64_t(__builtin_bswap32(word)) << (32 - l.count);
        l.count += 32;
        l.pos += 4;
        return;
    }
    ps_local_store(l);
    ps_fill_bits_slow();
    l = ps_local_load();
}

// Advances a byte-aligned reader toward the next byte-aligned 00 00 01
// (the caller has seen that the current byte starts none): to the first such
// code among the cached bytes and the rest of the current payload run, or,
// when there is none, to the run's last two bytes (a code may continue in
// the next packet). At least one byte is dropped. Away from a run's middle
// it drops exactly one byte, like ps_flush_bits(8).
void ps_skip_toward_start_code();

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

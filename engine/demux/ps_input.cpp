// Byte access over the input chunks for the demultiplexer. Every read is
// bounded by the chunk; crossing its end takes the next chunk.
#include <algorithm>
#include <cstring>

#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/engine_globals.h"
#include "engine/io/reading_session.h"

int ps_read_chunk(uint8_t* buffer, int length)
{
    if (g_ps.session.source)
        return g_ps.session.source(buffer, length);
    return dvd_read_fill(buffer, length);
}

// True when a byte is ready at pos, refilling when the chunk is used up.
static bool ps_byte_ready()
{
    PsInput& in = g_ps.input;
    if (in.pos < in.chunk_len)
        return true;
    if (g_fault >= kFaultFatal)
        return false;
    return ps_refill_input() > 0;
}

uint8_t ps_read_byte()
{
    if (!ps_byte_ready())
        return 0;
    return g_ps.input.chunk[g_ps.input.pos++];
}

uint32_t ps_read_be16()
{
    const uint32_t high = ps_read_byte();
    return (high << 8) | ps_read_byte();
}

void ps_skip(uint32_t n)
{
    PsInput& in = g_ps.input;
    while (n > 0 && ps_byte_ready()) {
        const uint32_t step = std::min(n, in.chunk_len - in.pos);
        in.pos += step;
        n -= step;
    }
}

const uint8_t* ps_gather(uint32_t n)
{
    PsInput& in = g_ps.input;
    if (n > sizeof in.gather)
        return nullptr;
    if (n <= in.chunk_len - in.pos) {
        const uint8_t* data = in.chunk + in.pos;
        in.pos += n;
        return data;
    }
    uint32_t have = 0;
    while (have < n) {
        if (!ps_byte_ready())
            return nullptr;
        const uint32_t step = std::min(n - have, in.chunk_len - in.pos);
        std::memcpy(in.gather + have, in.chunk + in.pos, step);
        in.pos += step;
        have += step;
    }
    return in.gather;
}

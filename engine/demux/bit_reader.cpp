// Bit reader: the slow refill path, chunk refills and restarts.
#include "engine/demux/bit_reader.h"

#include <algorithm>

#include "engine/demux/demux.h"
#include "engine/demux/demux_dsp.h"
#include "engine/engine_globals.h"

void ps_set_chunk_source(PsChunkSource source)
{
    g_ps.session.source = source;
}

void ps_set_program_stream(int32_t flag)
{
    g_ps.session.program_stream = flag ? 1 : 0;
}

int ps_refill_input()
{
    PsInput& in = g_ps.input;
    in.pos = 0;
    in.chunk_len = 0;
    in.run_end = 0;
    int got = ps_read_chunk(in.chunk, kPsChunkSize);
    if (got <= 0) {
        raise_fault(got < 0 ? kFaultReadError : kFaultEndOfData);
        return 0;
    }
    // A source may hand out less than asked for; never trust more than the chunk.
    in.chunk_len = uint32_t(std::min(got, kPsChunkSize));
    const uint64_t run = std::min<uint64_t>(in.chunk_len, in.payload_after);
    in.run_end = uint32_t(run);
    in.video_bytes += run;
    if (in.payload_after != kPsEndless)
        in.payload_after -= run;
    return int(in.chunk_len);
}

void ps_fill_bits_slow()
{
    PsInput& in = g_ps.input;
    PsBits& b = g_ps.bits;
    while (b.count < 32) {
        if (g_fault >= kFaultFatal) {
            // The input has ended: the rest reads as zero bits, added in
            // whole bytes so that byte alignment keeps its meaning.
            if (b.valid_at_end < 0)
                b.valid_at_end = b.count;
            const int32_t zeros = (64 - b.count) & ~7;
            b.count += zeros;
            b.zero_bits += zeros;
            return;
        }
        if (in.pos < in.run_end) {
            b.cache |= uint64_t(in.chunk[in.pos++]) << (56 - b.count);
            b.count += 8;
            continue;
        }
        if (in.payload_after > 0)
            ps_refill_input();
        else
            ps_next_packet();
        if (in.run_end - in.pos >= 8 && b.count < 32) {
            ps_fill_bits();
            return;
        }
    }
}

void ps_skip_toward_start_code()
{
    PsBits& b = g_ps.bits;
    PsInput& in = g_ps.input;
    // The quick way needs whole cached bytes of a flowing input followed by
    // at least three bytes of the same run.
    if (g_fault >= kFaultFatal || b.valid_at_end >= 0 || (b.count & 7) != 0 || b.count < 32 ||
        in.run_end < in.pos + 3) {
        ps_flush_bits(8);
        return;
    }
    // The stream ahead: the cached bytes, then chunk[pos, run_end).
    const int32_t cached = b.count / 8;
    uint8_t head[10];
    for (int32_t i = 0; i < cached; ++i)
        head[i] = uint8_t(b.cache >> (56 - 8 * i));
    head[cached] = in.chunk[in.pos];
    head[cached + 1] = in.chunk[in.pos + 1];
    for (int32_t i = 1; i < cached; ++i) {
        if (head[i] == 0 && head[i + 1] == 0 && head[i + 2] == 1) {
            ps_flush_bits(8 * i);
            return;
        }
    }
    // Codes wholly inside the run: each ends in a byte 1 after two zeros.
    const uint8_t* chunk = in.chunk;
    const uint8_t* end = chunk + in.run_end;
    const uint8_t* found = g_demux_dsp.find_start_code(chunk + in.pos + 2, end);
    const uint32_t next = found < end ? uint32_t(found - 2 - chunk) : in.run_end - 2;
    // Every cached byte and every run byte before `next` has been looked at.
    b.cache = 0;
    b.count = 0;
    in.pos = next;
    ps_fill_bits();
}

void ps_init_bits()
{
    g_ps.bits = PsBits{};
    PsInput& in = g_ps.input;
    // The current chunk is dropped: the next byte comes from a new chunk.
    in.pos = in.chunk_len;
    in.run_end = in.chunk_len;
    if (g_ps.session.program_stream) {
        in.payload_after = 0;
        ps_next_packet();
    } else {
        in.payload_after = kPsEndless;
        ps_refill_input();
    }
    ps_fill_bits();
}

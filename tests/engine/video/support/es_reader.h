// Points the video bit reader at an elementary stream held in memory and
// starts a decoder session, as the title decoder does when it opens a title.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/demux/bit_reader.h"
#include "engine/demux/memory_source.h"
#include "engine/engine_globals.h"
#include "engine/video/mpeg2_setup.h"

inline void start_es_reader(const std::vector<uint8_t>& stream)
{
    g_fault = kFaultNone;
    ps_memory_source_open(stream.data(), stream.size());
    ps_set_chunk_source(ps_memory_source_fill);
    ps_set_program_stream(0);
    ps_init_bits();
}

// The reader's position in bits from the start of the stream, while the
// stream fits in the first chunk.
inline int64_t es_bit_position()
{
    return int64_t(g_ps.input.pos) * 8 - g_ps.bits.count;
}

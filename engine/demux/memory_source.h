// A chunk source over a memory buffer, for elementary streams held in
// memory and for tests: hands the buffer out in the requested chunk sizes,
// the last chunk short, then end of data.
#pragma once

#include <cstddef>
#include <cstdint>

// Points the memory source at `data` (not copied; must outlive the reading)
// and rewinds it. `fail_at`: a byte offset at which a read error is
// reported instead of the chunk that would hold it (-1: never).
void ps_memory_source_open(const uint8_t* data, size_t size, int64_t fail_at = -1);

// The PsChunkSource over the buffer given to ps_memory_source_open.
int ps_memory_source_fill(uint8_t* buffer, int length);

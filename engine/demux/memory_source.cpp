/*
 * Serves one buffer at a time from file-wide state: open replaces the buffer and rewinds, and each
 * fill copies the next chunk and advances the position.
 */
#include "engine/demux/memory_source.h"

#include <algorithm>
#include <cstring>

namespace {

struct MemorySource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    int64_t fail_at = -1;
};

MemorySource g_memory_source;

}  // namespace

void ps_memory_source_open(const uint8_t* data, size_t size, int64_t fail_at)
{
    g_memory_source = MemorySource{data, size, 0, fail_at};
}

int ps_memory_source_fill(uint8_t* buffer, int length)
{
    MemorySource& m = g_memory_source;
    if (length <= 0 || m.pos >= m.size)
        return 0;
    const size_t take = std::min(m.size - m.pos, size_t(length));
    // A failing chunk copies nothing and leaves pos where it was, so every later fill at that
    // point fails too.
    if (m.fail_at >= 0 && uint64_t(m.fail_at) < m.pos + take)
        return -1;
    std::memcpy(buffer, m.data + m.pos, take);
    m.pos += take;
    return int(take);
}

// Feeds arbitrary bytes to the AC-3 decoder in payloads of random sizes.
// The first byte seeds the payload sizes (1..2048 bytes), the second picks
// the downmix form.
#include <cstddef>
#include <cstdint>

#include "engine/audio/ac3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint32_t seed = data[0];
    ac3_set_downmix((data[1] & 0x7F) / 16.0, data[1] >> 7);
    data += 2;
    size -= 2;
    ac3_init();
    for (size_t at = 0; at < size;) {
        seed = seed * 1103515245u + 12345u;
        size_t chunk = 1 + (seed >> 16) % 2048;
        if (chunk > size - at)
            chunk = size - at;
        int32_t flag = 1;
        const int32_t produced = ac3_decode_buffer(data + at, static_cast<int32_t>(chunk), &flag);
        // Touch the whole output so a short area shows up.
        const uint8_t* pcm = ac3_output_area();
        volatile uint8_t sink = 0;
        for (int32_t i = 0; i < produced; i += 211)
            sink = pcm[i];
        if (produced > 0)
            sink = pcm[produced - 1];
        (void)sink;
        at += chunk;
    }
    return 0;
}

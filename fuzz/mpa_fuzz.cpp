// Feeds arbitrary bytes to the MPEG audio decoder in payloads whose sizes the
// input chooses, and to the stream description.
#include <cstddef>
#include <cstdint>

#include "engine/audio/mpa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char text[kMpaDescribeTextSize];
    mpa_describe_stream(text, data, static_cast<int>(size));
    if (size < 1)
        return 0;
    // The first byte sets the payload size (1..2048 bytes, in 8-byte steps).
    const size_t chunk = 1 + static_cast<size_t>(data[0]) * 8;
    ++data;
    --size;
    mpa_init();
    for (size_t at = 0; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        int rate = 0;
        int flag = 1;
        const int produced = mpa_decode_buffer(data + at, static_cast<int>(n), &rate, &flag);
        // Touch the whole output so a short buffer shows up.
        const int16_t* pcm = mpa_output();
        volatile int16_t sink = 0;
        for (int i = 0; i < produced / 2; i += 97)
            sink = pcm[i];
        if (produced > 0)
            sink = pcm[produced / 2 - 1];
        (void)sink;
    }
    return 0;
}

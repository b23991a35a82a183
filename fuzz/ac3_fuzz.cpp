// Feeds arbitrary bytes to the AC-3 decoder in payloads of random sizes.
// The first byte seeds the payload sizes (1..2048 bytes), the second picks
// the downmix form and whether frames get a valid CRC: random bytes almost
// never pass the CRC, so without that the parser behind it is never reached.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/ac3.h"

namespace {

uint16_t crc16(const uint8_t* bytes, size_t count)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= uint32_t(bytes[i]) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) : (crc << 1);
        crc &= 0xFFFF;
    }
    return static_cast<uint16_t>(crc);
}

// Gives syncframes that fit in the data a CRC that passes: every one whose
// crc1 is even, working from the end so a frame nested in another's span
// can pass while the outer one fails (the bytes of a rejected frame are
// hunted again).
void fix_crcs(std::vector<uint8_t>& s)
{
    static const int rates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                  192, 224, 256, 320, 384, 448, 512, 576, 640};
    for (size_t i = s.size() < 5 ? 0 : s.size() - 5 + 1; i-- > 0;) {
        const int fscod = s[i + 4] >> 6, code = s[i + 4] & 0x3F;
        if (s[i] != 0x0B || s[i + 1] != 0x77 || fscod == 3 || code >= 38 || (s[i + 3] & 1))
            continue;
        const int rate = rates[code / 2];
        const size_t bytes = 2 * static_cast<size_t>(
            fscod == 0 ? rate * 2 : fscod == 2 ? rate * 3 : rate * 1000 * 1536 / 44100 / 16 + (code & 1));
        if (i + bytes > s.size())
            continue;
        const uint16_t crc = crc16(s.data() + i + 2, bytes - 4);
        s[i + bytes - 2] = static_cast<uint8_t>(crc >> 8);
        s[i + bytes - 1] = static_cast<uint8_t>(crc);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint32_t seed = data[0];
    ac3_set_downmix((data[1] & 0x3F) / 16.0, data[1] >> 7);
    std::vector<uint8_t> stream(data + 2, data + size);
    if (data[1] & 0x40)
        fix_crcs(stream);
    ac3_init();
    for (size_t at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        size_t chunk = 1 + (seed >> 16) % 2048;
        if (chunk > stream.size() - at)
            chunk = stream.size() - at;
        int32_t flag = 1;
        const int32_t produced = ac3_decode_buffer(stream.data() + at, static_cast<int32_t>(chunk), &flag);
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

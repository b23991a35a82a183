// Drives the resampler with pushes of sizes the input chooses (a single push
// of up to 70,000 pairs among them), flushes and re-inits, in any mode.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/resample.h"
#include "engine/engine_globals.h"

namespace {

long long g_output_pairs = 0;

void count_output(int bytes, const int16_t* data)
{
    volatile int16_t last = data[bytes / 2 - 1];
    (void)last;
    g_output_pairs += bytes / 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    resample_set_sink(count_output);
    // Modes 0..5 and two out of range; the long filter of mode 4 is rare so
    // each input stays quick.
    static constexpr int kModes[8] = {1, 1, 2, 4, 0, 5, -3, 3};
    g_audio_out_mode = kModes[data[0] & 7];
    resample_init();
    int inits = 1, flushes = 0, big = 0;
    size_t at = 1;
    while (at < size) {
        const uint8_t op = data[at++];
        const size_t length = (op & 0x3F) * 16u;
        if ((op >> 6) == 3 && flushes < 1) {
            resample_flush();
            ++flushes;
            if (inits < 2) {
                resample_init();
                ++inits;
            }
        } else if ((op >> 6) == 2 && big < 1 && size > at) {
            // A push far above one half, made of the remaining bytes.
            std::vector<int16_t> pcm(2 * (16384 + length * 64));
            for (size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = static_cast<int16_t>(data[at + i % (size - at)] * 257);
            resample_push(static_cast<int>(pcm.size() * 2), pcm.data());
            ++big;
        } else {
            const size_t n = length < size - at ? length : size - at;
            std::vector<int16_t> pcm(n / 2);
            for (size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = static_cast<int16_t>(data[at + 2 * i] | (data[at + 2 * i + 1] << 8));
            resample_push(static_cast<int>(n), pcm.data());
            at += n;
        }
    }
    if (flushes < 1)
        resample_flush();
    resample_set_sink(nullptr);
    return 0;
}

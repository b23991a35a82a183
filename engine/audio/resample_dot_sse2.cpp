// SSE2 version of resample_dot_plain: the left and right sums share one
// register, each lane doing the model's multiply then add.
#include "engine/audio/resample_dot.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <cstring>

void resample_dot_sse2(const int16_t (*pairs)[2], const double* taps, int count, double* sums)
{
    __m128d acc = _mm_loadu_pd(sums);
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        // Two pairs: L0 R0 L1 R1 as 32-bit integers.
        int32_t raw[2];
        std::memcpy(raw, pairs + i, sizeof raw);
        const __m128i words = _mm_cvtsi64_si128(static_cast<long long>(
            (static_cast<uint64_t>(static_cast<uint32_t>(raw[1])) << 32) | static_cast<uint32_t>(raw[0])));
        const __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
        const __m128d first = _mm_cvtepi32_pd(wide);
        const __m128d second = _mm_cvtepi32_pd(_mm_shuffle_epi32(wide, _MM_SHUFFLE(1, 0, 3, 2)));
        acc = _mm_add_pd(acc, _mm_mul_pd(first, _mm_set1_pd(taps[i])));
        acc = _mm_add_pd(acc, _mm_mul_pd(second, _mm_set1_pd(taps[i + 1])));
    }
    _mm_storeu_pd(sums, acc);
    if (i < count)
        resample_dot_plain(pairs + i, taps + i, count - i, sums);
}
#else
void resample_dot_sse2(const int16_t (*pairs)[2], const double* taps, int count, double* sums)
{
    resample_dot_plain(pairs, taps, count, sums);
}
#endif

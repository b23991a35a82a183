// AVX2 version of find_start_code_plain: as the SSE2 one, thirty-two
// candidate positions a step.
#include <immintrin.h>

#include "engine/demux/demux_dsp.h"

namespace {

[[gnu::target("avx2")]] inline __m256i at(const uint8_t* q)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
}

}  // namespace

// Each step tests positions p to p+31 at once; the loads at p-2 and p-1 reach two bytes back, into
// bytes already scanned or the two the caller makes readable before from.
[[gnu::target("avx2")]] const uint8_t* find_start_code_avx2(const uint8_t* from, const uint8_t* end)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    const uint8_t* p = from;
    for (; end - p >= 32; p += 32) {
        const __m256i hit = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(at(p - 2), zero),
                                                              _mm256_cmpeq_epi8(at(p - 1), zero)),
                                             _mm256_cmpeq_epi8(at(p), one));
        const uint32_t mask = uint32_t(_mm256_movemask_epi8(hit));
        // The lowest set bit is the earliest match: mask 0x28 gives p + 3.
        if (mask != 0)
            return p + __builtin_ctz(mask);
    }
    return find_start_code_sse2(p, end);
}

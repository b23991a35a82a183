// SSE2 version of find_start_code_plain: sixteen candidate positions a step,
// each compared with the two bytes before it through shifted loads.
#include <emmintrin.h>

#include "engine/demux/demux_dsp.h"

const uint8_t* find_start_code_sse2(const uint8_t* from, const uint8_t* end)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    const uint8_t* p = from;
    for (; end - p >= 16; p += 16) {
        const auto at = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
        const __m128i hit = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(p - 2), zero),
                                                        _mm_cmpeq_epi8(at(p - 1), zero)),
                                          _mm_cmpeq_epi8(at(p), one));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
    }
    return find_start_code_plain(p, end);
}

// SSE2 version of resample_dot_plain: per channel one register holds
// partials 0 and 1 (taps i, i + 1), another partials 2 and 3; every lane
// does the model's multiply then add.
#include "engine/audio/resample_dot.h"

#if defined(__SSE2__)
#include <emmintrin.h>

void resample_dot_sse2(const double* left, const double* right, const double* taps, int count,
                       double* sums)
{
    __m128d l01 = _mm_setzero_pd(), l23 = _mm_setzero_pd();
    __m128d r01 = _mm_setzero_pd(), r23 = _mm_setzero_pd();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128d t01 = _mm_loadu_pd(taps + i);
        const __m128d t23 = _mm_loadu_pd(taps + i + 2);
        l01 = _mm_add_pd(l01, _mm_mul_pd(_mm_loadu_pd(left + i), t01));
        l23 = _mm_add_pd(l23, _mm_mul_pd(_mm_loadu_pd(left + i + 2), t23));
        r01 = _mm_add_pd(r01, _mm_mul_pd(_mm_loadu_pd(right + i), t01));
        r23 = _mm_add_pd(r23, _mm_mul_pd(_mm_loadu_pd(right + i + 2), t23));
    }
    double l[4], r[4];
    _mm_storeu_pd(l, l01);
    _mm_storeu_pd(l + 2, l23);
    _mm_storeu_pd(r, r01);
    _mm_storeu_pd(r + 2, r23);
    for (; i < count; ++i) {
        l[0] += left[i] * taps[i];
        r[0] += right[i] * taps[i];
    }
    sums[0] = (l[0] + l[1]) + (l[2] + l[3]);
    sums[1] = (r[0] + r[1]) + (r[2] + r[3]);
}
#else
void resample_dot_sse2(const double* left, const double* right, const double* taps, int count,
                       double* sums)
{
    resample_dot_plain(left, right, taps, count, sums);
}
#endif

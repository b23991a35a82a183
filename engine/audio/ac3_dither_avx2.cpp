// AVX2 version of ac3_dither_plain: eight draws a vector, each lane the
// generator stepped eight draws at once (s -> a^8 s + ...), two vectors in
// flight so the multiplications overlap. Each 15-bit output r becomes
// r x 46340 / 32767 exactly as (x + (x >> 15)) >> 15 with x = r x 46340 + 2,
// which equals the division for every r in 0..32767 (checked by the table
// test against the model).
#include <immintrin.h>

#include <cstring>

#include "engine/audio/ac3_dither.h"
#include "engine/audio/ac3_dsp.h"

namespace {

using namespace ac3_dither;

// Draws 1..8 from a state, by lane.
struct Jumps {
    alignas(32) uint32_t a[8], c[8];
};
constexpr Jumps make_jumps()
{
    Jumps j{};
    for (int k = 0; k < 8; ++k) {
        j.a[k] = jump(k + 1).a;
        j.c[k] = jump(k + 1).c;
    }
    return j;
}
constexpr Jumps kJumps = make_jumps();

// The dither values of eight states.
[[gnu::target("avx2")]] inline __m256i levels_of(__m256i s)
{
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(s, 16), _mm256_set1_epi32(0x7FFF));
    const __m256i x = _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(46340)),
                                       _mm256_set1_epi32(2));
    const __m256i q = _mm256_srli_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 15)), 15);
    return _mm256_sub_epi32(q, _mm256_set1_epi32(23170));
}

[[gnu::target("avx2")]] inline __m256i step(__m256i s, Jump j)
{
    return _mm256_add_epi32(_mm256_mullo_epi32(s, _mm256_set1_epi32(static_cast<int>(j.a))),
                            _mm256_set1_epi32(static_cast<int>(j.c)));
}

// Eight 32-bit values as eight 16-bit ones (all lie in the 16-bit range).
[[gnu::target("avx2")]] inline __m128i narrow(__m256i v)
{
    return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

}  // namespace

[[gnu::target("avx2")]] void ac3_dither_avx2(uint32_t* seed, int count, int16_t* out)
{
    if (count <= 0)
        return;
    constexpr Jump k8 = jump(8), k16 = jump(16);
    const __m256i start = _mm256_set1_epi32(static_cast<int>(*seed));
    __m256i s0 = _mm256_add_epi32(
        _mm256_mullo_epi32(start, _mm256_load_si256(reinterpret_cast<const __m256i*>(kJumps.a))),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kJumps.c)));
    __m256i s1 = step(s0, k8);
    // `last` holds the latest draw written, in lane (i - 1) % 8.
    __m256i last = s0;
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i both = _mm256_permute4x64_epi64(_mm256_packs_epi32(levels_of(s0), levels_of(s1)),
                                                      _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), both);
        last = s1;
        s0 = step(s0, k16);
        s1 = step(s1, k16);
    }
    if (i + 8 <= count) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), narrow(levels_of(s0)));
        last = s0;
        s0 = s1;
        i += 8;
    }
    if (i < count) {
        alignas(16) int16_t tail[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(tail), narrow(levels_of(s0)));
        std::memcpy(out + i, tail, static_cast<size_t>(count - i) * sizeof tail[0]);
        last = s0;
    }
    alignas(32) uint32_t states[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(states), last);
    *seed = states[(count - 1) & 7];
}

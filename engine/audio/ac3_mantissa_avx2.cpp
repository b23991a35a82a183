// AVX2 version of ac3_mantissa_run_plain: eight steps at a time, the same
// integer steps and the same single multiplication per value as the model,
// so the results are identical. The plan holds every field ready to load
// eight at once; the two table fetches (the code's bytes, the level) are
// plain loads, since gather instructions are slow on processors with the
// gather-sampling mitigation. The last (end - begin) % 8 steps go through
// the model.
#include <immintrin.h>

#include <cstring>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_state.h"

namespace {

[[gnu::target("avx2")]] inline __m256i load_u16(const uint16_t* p)
{
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

[[gnu::target("avx2")]] inline __m256i load_u8(const uint8_t* p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

inline int load32(const uint8_t* p)
{
    int word;
    std::memcpy(&word, p, 4);
    return word;
}

}  // namespace

[[gnu::target("avx2")]] uint32_t ac3_mantissa_run_avx2(const Ac3MantissaSteps* steps, int begin,
                                                       int end, const uint8_t* bits,
                                                       uint32_t start, const int16_t* levels,
                                                       const uint16_t* exponents, float* out)
{
    // Positions from the run's first byte, so that a step's byte offset is
    // its position (plus the run's first bit) / 8.
    const uint8_t* first_byte = bits + (start >> 3);
    const __m256i first_bit = _mm256_set1_epi32(static_cast<int>(start & 7));
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i exponent_zero = _mm256_set1_epi32(127 - 15);
    // The bytes of each 32-bit word reversed: most significant first.
    const __m256i big_endian = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                                3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    __m256i bad = _mm256_setzero_si256();
    const int whole = begin + ((end - begin) & ~7);
    for (int i = begin; i < whole; i += 8) {
        const __m256i at = _mm256_add_epi32(first_bit, load_u16(steps->position + i));
        alignas(32) uint32_t offset[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(offset), _mm256_srli_epi32(at, 3));
        __m256i word = _mm256_setr_epi32(
            load32(first_byte + offset[0]), load32(first_byte + offset[1]), load32(first_byte + offset[2]),
            load32(first_byte + offset[3]), load32(first_byte + offset[4]), load32(first_byte + offset[5]),
            load32(first_byte + offset[6]), load32(first_byte + offset[7]));
        word = _mm256_sllv_epi32(_mm256_shuffle_epi8(word, big_endian), _mm256_and_si256(at, seven));
        const __m256i code = _mm256_srlv_epi32(word, load_u8(steps->right + i));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(code, load_u16(steps->last + i)));
        alignas(32) uint32_t index[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index),
                           _mm256_add_epi32(load_u16(steps->base + i),
                                            _mm256_sllv_epi32(code, load_u8(steps->index_shift + i))));
        __m256i level = _mm256_setr_epi32(levels[index[0]], levels[index[1]], levels[index[2]],
                                          levels[index[3]], levels[index[4]], levels[index[5]],
                                          levels[index[6]], levels[index[7]]);
        level = _mm256_add_epi32(
            level, _mm256_srai_epi32(_mm256_sllv_epi32(code, load_u8(steps->own_shift + i)), 16));
        const __m256i e = load_u16(exponents + i);
        const __m256 scale = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_sub_epi32(exponent_zero, e), 23));
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(level), scale));
    }
    const uint32_t rest = ac3_mantissa_run_plain(steps, whole, end, bits, start, levels, exponents, out);
    return rest | static_cast<uint32_t>(_mm256_movemask_epi8(bad) != 0);
}

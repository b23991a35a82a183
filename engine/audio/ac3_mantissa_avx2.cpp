// AVX2 version of ac3_mantissa_run_plain: eight steps at a time, the same
// integer steps and the same single multiplication per value as the model,
// so the results are identical. The two table fetches (the code's bytes, the
// level) are plain loads between the vector passes: gather instructions are
// slow on processors with the gather-sampling mitigation. The last
// count % 8 steps go through the model.
#include <immintrin.h>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_state.h"

[[gnu::target("avx2")]] uint32_t ac3_mantissa_run_avx2(const Ac3MantissaStep* steps, int count,
                                                       const uint8_t* bits, uint32_t start,
                                                       const int16_t* levels,
                                                       const uint16_t* exponents, float* out)
{
    static_assert(sizeof(Ac3MantissaStep) == 8);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF), low8 = _mm256_set1_epi32(0xFF);
    const __m256i first = _mm256_set1_epi32(static_cast<int>(start));
    const __m256i seven = _mm256_set1_epi32(7), thirty_two = _mm256_set1_epi32(32);
    const __m256i sixteen = _mm256_set1_epi32(16), row_mask = _mm256_set1_epi32(0x1FF);
    const __m256i shifted_flag = _mm256_set1_epi32(kAc3StepShifted);
    const __m256i row_flag = _mm256_set1_epi32(kAc3StepRow);
    const __m256i exponent_zero = _mm256_set1_epi32(127 - 15);
    const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    __m256i bad = _mm256_setzero_si256();
    const int whole = count & ~7;
    // The four bytes at each code's first byte, most significant first (the
    // code starts at most 7 bits in, so its 16 bits are inside).
    alignas(32) uint32_t words[256];
    for (int i = 0; i < whole; ++i) {
        const uint32_t at = start + steps[i].position;
        uint32_t word;
        __builtin_memcpy(&word, bits + (at >> 3), 4);
        words[i] = __builtin_bswap32(word);
    }
    // The level table indexes (pass 1), then the levels (pass 2) and the
    // codes for the shifted steps.
    alignas(32) int32_t index[256], codes[256];
    for (int i = 0; i < whole; i += 8) {
        // The eight steps: low words position | width << 16 | flags << 24,
        // high words base | last << 16.
        const __m256 s0 = _mm256_loadu_ps(reinterpret_cast<const float*>(steps + i));
        const __m256 s1 = _mm256_loadu_ps(reinterpret_cast<const float*>(steps + i + 4));
        const __m256i a = _mm256_permutevar8x32_epi32(
            _mm256_castps_si256(_mm256_shuffle_ps(s0, s1, _MM_SHUFFLE(2, 0, 2, 0))), order);
        const __m256i b = _mm256_permutevar8x32_epi32(
            _mm256_castps_si256(_mm256_shuffle_ps(s0, s1, _MM_SHUFFLE(3, 1, 3, 1))), order);
        const __m256i width = _mm256_and_si256(_mm256_srli_epi32(a, 16), low8);
        const __m256i flags = _mm256_srli_epi32(a, 24);
        const __m256i at = _mm256_add_epi32(first, _mm256_and_si256(a, low16));
        __m256i word = _mm256_load_si256(reinterpret_cast<const __m256i*>(words + i));
        word = _mm256_sllv_epi32(word, _mm256_and_si256(at, seven));
        // The top `width` bits; a shift by 32 (width 0) gives 0.
        const __m256i code = _mm256_srlv_epi32(word, _mm256_sub_epi32(thirty_two, width));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(code, _mm256_srli_epi32(b, 16)));
        const __m256i row = _mm256_cmpeq_epi32(_mm256_and_si256(flags, row_flag), row_flag);
        const __m256i scaled_code = _mm256_sllv_epi32(code, _mm256_and_si256(row, _mm256_set1_epi32(2)));
        const __m256i index_v = _mm256_add_epi32(_mm256_and_si256(b, low16),
                                                 _mm256_and_si256(scaled_code, row_mask));
        _mm256_store_si256(reinterpret_cast<__m256i*>(index + i), index_v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(codes + i), code);
    }
    alignas(32) int32_t level_of[256];
    for (int i = 0; i < whole; ++i)
        level_of[i] = levels[index[i]];
    for (int i = 0; i < whole; i += 8) {
        const __m256 s0 = _mm256_loadu_ps(reinterpret_cast<const float*>(steps + i));
        const __m256 s1 = _mm256_loadu_ps(reinterpret_cast<const float*>(steps + i + 4));
        const __m256i a = _mm256_permutevar8x32_epi32(
            _mm256_castps_si256(_mm256_shuffle_ps(s0, s1, _MM_SHUFFLE(2, 0, 2, 0))), order);
        const __m256i width = _mm256_and_si256(_mm256_srli_epi32(a, 16), low8);
        const __m256i flags = _mm256_srli_epi32(a, 24);
        const __m256i code = _mm256_load_si256(reinterpret_cast<const __m256i*>(codes + i));
        __m256i level = _mm256_load_si256(reinterpret_cast<const __m256i*>(level_of + i));
        const __m256i own = _mm256_srai_epi32(
            _mm256_slli_epi32(_mm256_sllv_epi32(code, _mm256_sub_epi32(sixteen, width)), 16), 16);
        const __m256i shifted = _mm256_cmpeq_epi32(_mm256_and_si256(flags, shifted_flag), shifted_flag);
        level = _mm256_blendv_epi8(level, own, shifted);
        const __m256i e = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(exponents + i)));
        const __m256 scale = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_sub_epi32(exponent_zero, e), 23));
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(level), scale));
    }
    const uint32_t rest = ac3_mantissa_run_plain(steps + whole, count - whole, bits, start,
                                                 levels, exponents + whole, out + whole);
    return rest | static_cast<uint32_t>(_mm256_movemask_epi8(bad) != 0);
}

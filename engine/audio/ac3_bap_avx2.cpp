// AVX2 version of ac3_bap_from_psd_plain: sixteen bins a step. The table
// addresses are narrowed with saturation (which keeps them on the same side
// of 0 and 63) to bytes, clamped, and looked up in the 64-entry table as
// four 16-byte shuffles chosen by the address's bits 4 and 5.
#include <immintrin.h>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_tables.h"

namespace {

[[gnu::target("avx2")]] inline __m128i table_part(int part)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ac3_tables::kBapTable + 16 * part));
}

}  // namespace

[[gnu::target("avx2")]] void ac3_bap_from_psd_avx2(const int* psd, const int* mask, int count,
                                                   uint16_t* bap)
{
    const __m128i t0 = table_part(0), t1 = table_part(1), t2 = table_part(2), t3 = table_part(3);
    const __m128i top = _mm_set1_epi8(63);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i low = _mm256_srai_epi32(
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(psd + i)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i))), 5);
        const __m256i high = _mm256_srai_epi32(
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(psd + i + 8)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i + 8))), 5);
        // Sixteen 16-bit addresses in order, then sixteen bytes 0..63.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        const __m128i address = _mm_min_epu8(bytes, top);
        // Bit 4 and bit 5 of each address moved to the byte's top bit.
        const __m128i bit4 = _mm_slli_epi16(address, 3), bit5 = _mm_slli_epi16(address, 2);
        const __m128i first = _mm_blendv_epi8(_mm_shuffle_epi8(t0, address), _mm_shuffle_epi8(t1, address), bit4);
        const __m128i second = _mm_blendv_epi8(_mm_shuffle_epi8(t2, address), _mm_shuffle_epi8(t3, address), bit4);
        const __m128i pointers = _mm_blendv_epi8(first, second, bit5);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bap + i), _mm256_cvtepu8_epi16(pointers));
    }
    ac3_bap_from_psd_plain(psd + i, mask + i, count - i, bap + i);
}

// SSE2 versions of the per-picture routines, 16 bytes at a time with the
// plain code for the tail.
#include "engine/video/frame_output.h"

#include <emmintrin.h>

namespace {

void luma_filter_sse2(const uint8_t* source, uint8_t* target, size_t count, int16_t gain,
                      int16_t offset)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i gains = _mm_set1_epi16(gain);
    const __m128i rounding = _mm_set1_epi16(64);
    const __m128i offsets = _mm_set1_epi16(offset);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        // Zero-extends the 16 bytes into two sets of 8 unsigned 16-bit lanes.
        __m128i low = _mm_unpacklo_epi8(pixels, zero);
        __m128i high = _mm_unpackhi_epi8(pixels, zero);
        // mullo keeps the low 16 bits and srli shifts in zeros, which matches the plain model's
        // wrap-around and unsigned shift.
        low = _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(low, gains), rounding), 7), offsets);
        high = _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(high, gains), rounding), 7), offsets);
        // packus reads each lane as signed and saturates it to 0..255, the plain model's clamp.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(low, high));
    }
    // Handles the last count % 16 bytes, and everything when count is below 16.
    frame_output_plain_dsp().luma_filter(source + i, target + i, count - i, gain, offset);
}

void average_lines_sse2(const uint8_t* above, const uint8_t* below, uint8_t* out, size_t width)
{
    // (a + b) >> 1 without the rounding of pavgb: (a & b) + ((a ^ b) >> 1).
    const __m128i low_bits = _mm_set1_epi8(0x7F);
    size_t i = 0;
    for (; i + 16 <= width; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
        // The 16-bit shift moves a bit of the neighbouring byte into bit 7; the 0x7F mask removes
        // it. Example: a = 3, b = 4 gives 0 + (7 >> 1) = 3.
        __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), low_bits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(_mm_and_si128(a, b), half));
    }
    frame_output_plain_dsp().average_lines(above + i, below + i, out + i, width - i);
}

}  // namespace

bool frame_output_sse2_dsp(FrameOutputDsp* dsp)
{
    dsp->luma_filter = luma_filter_sse2;
    dsp->average_lines = average_lines_sse2;
    return true;
}

// Inverse transform (A/52 section 7.9.4): pre-twiddle, complex inverse FFT
// of 128 points (or two of 64 for short blocks), post-twiddle, windowing
// and overlap-add, in single precision (the tables are computed in double
// and rounded once).
#include <cmath>
#include <numbers>

#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_internal.h"

namespace {

// The A/52 transform window (its Table 7.33) is the Kaiser-Bessel-derived
// window with alpha 5 over 512 points; this builds it from that rule.
double bessel_i0(double x)
{
    // Sums the power series of I0, the sum over k of ((x / 2)^k / k!)^2: each term is the one
    // before times (x / 2k)^2, so it holds (x / 2)^2 after k = 1. The series is cut at a fixed 63
    // terms.
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

void build_window(float* window)
{
    const double alpha = 5.0;
    // Kernel point j has r running from -1 at j = 0 to +1 at j = 256, so both ends are I0(0) = 1
    // and the middle, j = 128, is I0(5 pi).
    double kernel[257];
    double total = 0;
    for (int j = 0; j <= 256; ++j) {
        double r = (j - 128) / 128.0;
        kernel[j] = bessel_i0(std::numbers::pi * alpha * std::sqrt(1.0 - r * r));
        total += kernel[j];
    }
    double running = 0;
    // Each window value is the square root of the running kernel sum over the total, rising from
    // sqrt(1 / total) at n = 0. Only these 256 rising points are kept; the transforms read the
    // falling half mirrored, as w[255 - 2n] and the like.
    for (int n = 0; n < 256; ++n) {
        running += kernel[n];
        window[n] = static_cast<float>(std::sqrt(running / total));
    }
}

// For 7 bits, 1 becomes 64, 3 becomes 96 and 64 becomes 1.
uint8_t reverse_bits(int value, int bits)
{
    int result = 0;
    for (int i = 0; i < bits; ++i)
        result |= ((value >> i) & 1) << (bits - 1 - i);
    return static_cast<uint8_t>(result);
}

// In-place inverse complex FFT of `size` points (64 or 128), input in
// bit-reversed order already; roots exp(+j 2 pi k / 128). The first two
// stages have the roots 1 and j only and run without multiplications.
void inverse_fft(float* re, float* im, int size)
{
    const Ac3State::Transform& t = g_ac3.transform;
    for (int a = 0; a < size; a += 4) {
        // Two radix-2 stages in one pass over each group of four.
        const float s0r = re[a] + re[a + 1], s0i = im[a] + im[a + 1];
        const float d0r = re[a] - re[a + 1], d0i = im[a] - im[a + 1];
        const float s1r = re[a + 2] + re[a + 3], s1i = im[a + 2] + im[a + 3];
        const float d1r = re[a + 2] - re[a + 3], d1i = im[a + 2] - im[a + 3];
        re[a] = s0r + s1r;
        im[a] = s0i + s1i;
        re[a + 2] = s0r - s1r;
        im[a + 2] = s0i - s1i;
        // d1 times j
        re[a + 1] = d0r + -d1i;
        im[a + 1] = d0i + d1r;
        re[a + 3] = d0r - -d1i;
        im[a + 3] = d0i - d1r;
    }
    // Stages of span 4 up to size / 2. A stage's roots depend only on its span (index span + k),
    // so the 64-point transforms share the 128-point tables.
    for (int span = 4; span < size; span *= 2) {
        const float* wr = t.stage_root_re + span;
        const float* wi = t.stage_root_im + span;
        for (int start = 0; start < size; start += 2 * span) {
            float* ar = re + start;
            float* ai = im + start;
            float* br = ar + span;
            float* bi = ai + span;
            for (int k = 0; k < span; ++k) {
                const float tr = br[k] * wr[k] - bi[k] * wi[k];
                const float ti = br[k] * wi[k] + bi[k] * wr[k];
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        }
    }
}

}  // namespace

// `windowed` holds 512 values. The first 256 are added to the previous block's saved tail and
// doubled to give the output. The last 256 replace the tail for the next block. Each n reads its
// delay entry before overwriting it.
void ac3_overlap_add(float* samples, float* delay, const float* windowed)
{
    for (int n = 0; n < 256; ++n) {
        samples[n] = 2.0f * (windowed[n] + delay[n]);
        delay[n] = windowed[256 + n];
    }
}

void ac3_imdct_init()
{
    Ac3State::Transform& t = g_ac3.transform;
    // The tables are built once; later calls return at once.
    if (t.built)
        return;
    build_window(t.window);
    const double pi = std::numbers::pi;
    for (int k = 0; k < 128; ++k) {
        // cos512 and sin512 serve as the pre-twiddle (by k) and the post-twiddle (by n) of the 512
        // transform. The 256 tables use the same angle rule over 2048.
        t.cos512[k] = static_cast<float>(-std::cos(2 * pi * (8 * k + 1) / 4096.0));
        t.sin512[k] = static_cast<float>(-std::sin(2 * pi * (8 * k + 1) / 4096.0));
        t.reverse128[k] = reverse_bits(k, 7);
    }
    for (int k = 0; k < 64; ++k) {
        t.cos256[k] = static_cast<float>(-std::cos(2 * pi * (8 * k + 1) / 2048.0));
        t.sin256[k] = static_cast<float>(-std::sin(2 * pi * (8 * k + 1) / 2048.0));
        t.reverse64[k] = reverse_bits(k, 6);
    }
    for (int span = 4; span <= 64; span *= 2) {
        for (int k = 0; k < span; ++k) {
            // The same angles as k x 64 / span steps of 2 pi / 128.
            const int step = k * (64 / span);
            // For span 4 and k = 1 the step is 16, an angle of pi / 4. For span 64 the step is k
            // itself.
            t.stage_root_re[span + k] = static_cast<float>(std::cos(2 * pi * step / 128.0));
            t.stage_root_im[span + k] = static_cast<float>(std::sin(2 * pi * step / 128.0));
        }
    }
    // exponent_scale[e] is 2^-(e + 15) for the exponents 0..24 the decoder accepts: e = 0 gives
    // 2^-15 and e = 24 gives 2^-39.
    for (int e = 0; e < 25; ++e)
        t.exponent_scale[e] = std::ldexp(1.0f, -(e + 15));
    t.built = true;
}

// The windowed transform goes through the routine chosen in g_ac3_dsp. The 256 output samples then
// overwrite the channel's coefficients, which the separate windowed copy no longer needs.
void ac3_imdct_512(float* coefficients, float* delay)
{
    float x[512];
    g_ac3_dsp.imdct_512_windowed(coefficients, x);
    g_ac3_dsp.overlap_add(coefficients, delay, x);
}

void ac3_imdct_256(float* coefficients, float* delay)
{
    float x[512];
    // Here only the overlap-add goes through g_ac3_dsp; the short transform is called directly.
    ac3_imdct_256_windowed(coefficients, x);
    g_ac3_dsp.overlap_add(coefficients, delay, x);
}

void ac3_imdct_512_windowed(const float* coefficients, float* x)
{
    const Ac3State::Transform& t = g_ac3.transform;
    const float* X = coefficients;
    const float* w = t.window;
    float re[128], im[128];
    // Pair k takes X[255 - 2k] as the real part and X[2k] as the imaginary part. It is twiddled
    // and stored at the bit-reversed index so the FFT's output comes in natural order. For
    // example, k = 1 uses X[253] and X[2] and lands at index 64.
    for (int k = 0; k < 128; ++k) {
        const int r = t.reverse128[k];
        const float a = (X[255 - 2 * k]), b = (X[2 * k]);
        re[r] = a * t.cos512[k] - b * t.sin512[k];
        im[r] = b * t.cos512[k] + a * t.sin512[k];
    }
    inverse_fft(re, im, 128);
    float yr[128], yi[128];
    for (int n = 0; n < 128; ++n) {
        yr[n] = re[n] * t.cos512[n] - im[n] * t.sin512[n];
        yi[n] = im[n] * t.cos512[n] + re[n] * t.sin512[n];
    }
    // Each n writes two samples into each quarter, taken from different FFT outputs. The last two
    // quarters read the window backwards. For example, n = 0 gives x[256] = -yr[64] * w[255].
    for (int n = 0; n < 64; ++n) {
        x[2 * n] = -yi[64 + n] * w[2 * n];
        x[2 * n + 1] = yr[63 - n] * w[2 * n + 1];
        x[128 + 2 * n] = -yr[n] * w[128 + 2 * n];
        x[128 + 2 * n + 1] = yi[127 - n] * w[128 + 2 * n + 1];
        x[256 + 2 * n] = -yr[64 + n] * w[255 - 2 * n];
        x[256 + 2 * n + 1] = yi[63 - n] * w[254 - 2 * n];
        x[384 + 2 * n] = yi[n] * w[127 - 2 * n];
        x[384 + 2 * n + 1] = -yr[127 - n] * w[126 - 2 * n];
    }
}

void ac3_imdct_256_windowed(const float* coefficients, float* x)
{
    const Ac3State::Transform& t = g_ac3.transform;
    const float* X = coefficients;
    const float* w = t.window;
    // Two interleaved half-length transforms: even and odd coefficients.
    float re1[64], im1[64], re2[64], im2[64];
    // Transform 1 takes the even coefficients X[254 - 4k] and X[4k]; transform 2 takes the odd
    // ones X[255 - 4k] and X[4k + 1].
    for (int k = 0; k < 64; ++k) {
        const int r = t.reverse64[k];
        const float a1 = (X[2 * (127 - 2 * k)]);
        const float b1 = (X[2 * (2 * k)]);
        const float a2 = (X[2 * (127 - 2 * k) + 1]);
        const float b2 = (X[2 * (2 * k) + 1]);
        re1[r] = a1 * t.cos256[k] - b1 * t.sin256[k];
        im1[r] = b1 * t.cos256[k] + a1 * t.sin256[k];
        re2[r] = a2 * t.cos256[k] - b2 * t.sin256[k];
        im2[r] = b2 * t.cos256[k] + a2 * t.sin256[k];
    }
    inverse_fft(re1, im1, 64);
    inverse_fft(re2, im2, 64);
    float y1r[64], y1i[64], y2r[64], y2i[64];
    for (int n = 0; n < 64; ++n) {
        y1r[n] = re1[n] * t.cos256[n] - im1[n] * t.sin256[n];
        y1i[n] = im1[n] * t.cos256[n] + re1[n] * t.sin256[n];
        y2r[n] = re2[n] * t.cos256[n] - im2[n] * t.sin256[n];
        y2i[n] = im2[n] * t.cos256[n] + re2[n] * t.sin256[n];
    }
    // The first 256 outputs come from the even-coefficient transform, the last 256 from the odd
    // one.
    for (int n = 0; n < 64; ++n) {
        x[2 * n] = -y1i[n] * w[2 * n];
        x[2 * n + 1] = y1r[63 - n] * w[2 * n + 1];
        x[128 + 2 * n] = -y1r[n] * w[128 + 2 * n];
        x[128 + 2 * n + 1] = y1i[63 - n] * w[128 + 2 * n + 1];
        x[256 + 2 * n] = -y2r[n] * w[255 - 2 * n];
        x[256 + 2 * n + 1] = y2i[63 - n] * w[254 - 2 * n];
        x[384 + 2 * n] = y2i[n] * w[127 - 2 * n];
        x[384 + 2 * n + 1] = -y2r[63 - n] * w[126 - 2 * n];
    }
}

void ac3_imdct(const _AC3_BSI* bsi, const uint16_t* blksw, float (*coefficients)[256])
{
    float (*delay)[256] = g_ac3.stream.delay;
    // Each full-bandwidth channel picks the short transform pair by its own block-switch flag. The
    // LFE channel, in slot 5, always takes the long transform. The delays persist in
    // g_ac3.stream.delay from block to block.
    for (int ch = 0; ch < bsi->nfchans; ++ch) {
        if (blksw[ch])
            ac3_imdct_256(coefficients[ch], delay[ch]);
        else
            ac3_imdct_512(coefficients[ch], delay[ch]);
    }
    if (bsi->lfeon)
        ac3_imdct_512(coefficients[5], delay[5]);
}

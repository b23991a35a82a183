// Downmix of one block to 16-bit stereo with the program's fixed levels,
// plain or Dolby-Surround compatible.
#include "engine/audio/ac3_dsp.h"
#include "engine/audio/ac3_internal.h"
#include "engine/audio/ac3_low_pass.h"
#include "engine/audio/ac3_tables.h"

namespace {

using namespace ac3_low_pass;

template <class Feed>
void surround_low_pass(Feed feed, Ac3LowPassState& s, double* y)
{
    // The inputs u, three zeros before them (the steps' own parts of the
    // response never reach back past a step's start).
    alignas(16) double x[258], u[259];
    x[0] = s.x2;
    x[1] = s.x1;
    for (int n = 0; n < 256; ++n)
        x[n + 2] = feed(n);
    u[0] = u[1] = u[2] = 0.0;
    for (int n = 0; n < 256; ++n)
        u[n + 3] = kB0 * (x[n + 2] + 2 * x[n + 1] + x[n]);
    // Each output's part of its own step's input, in vectorisable form.
    alignas(16) double part[256];
    const double* h1 = kLowPass.h1;
    const double* h2 = kLowPass.h2;
    const double* h3 = kLowPass.h3;
    for (int n = 0; n < 256; n += 4) {
        for (int k = 0; k < 4; ++k) {
            const double* v = u + n + k;
            part[n + k] = v[3] + h1[k] * v[2] + (h2[k] * v[1] + h3[k] * v[0]);
        }
    }
    finish_block(part, x[256], x[257], s, y);
}

}  // namespace

namespace {

// Branch-free, so that the block loops below vectorise: NaN (from a gain
// that is not a number) becomes 0, values saturate, and adding and
// removing 1.5 x 2^52 leaves the integer part that the default rounding
// mode chose: nearest, halves to even.
inline int16_t round_clip16(double value)
{
    value = value == value ? value : 0.0;
    value = value < -32768.0 ? -32768.0 : value;
    value = value > 32767.0 ? 32767.0 : value;
    const double rounded = (value + 6755399441055744.0) - 6755399441055744.0;
    return static_cast<int16_t>(static_cast<int32_t>(rounded));
}

}  // namespace

void ac3_low_pass_plain(const float* x, Ac3LowPassState* state, double* y)
{
    surround_low_pass([&](int n) { return double(x[n]); }, *state, y);
}

int16_t ac3_round_clip16(double value)
{
    return round_clip16(value);
}

namespace {

// One block through `mix`, which gives the left and right value of sample n;
// the mix, then the rounding through the SIMD table.
template <class Mix>
void mix_block(int16_t* out, double g, Mix mix)
{
    double mixed[512];
    for (int n = 0; n < 256; ++n) {
        const auto [left, right] = mix(n);
        mixed[2 * n] = g * left;
        mixed[2 * n + 1] = g * right;
    }
    g_ac3_dsp.to_pcm(mixed, out, 512);
}

struct Pair {
    double left, right;
};

}  // namespace

void ac3_downmix(const _AC3_AUDBLK*, const _AC3_BSI* bsi, const float (*c)[256],
                 int16_t* out)
{
    const int acmod = bsi->acmod;
    // Mono, dual mono and stereo are not mixed down and keep unity gain.
    const double g = (acmod >= 3 ? g_ac3.settings.downmix_gain : 1.0) * 32767.0;
    const double clev = ac3_tables::kCenterLevel[bsi->cmixlev & 3];
    const double slev = ac3_tables::kSurroundLevel[bsi->surmixlev & 3];
    const bool dolby = g_ac3.settings.dolby_flag && acmod >= 4;
    const bool lfe = bsi->lfeon != 0;
    // For 3/2 the centre takes the LFE along; no other mode mixes the LFE.
    // Channel sums are formed in double, like every other step of the mix.
    auto centre = [&](int n) { return lfe ? double(c[1][n]) + c[5][n] : double(c[1][n]); };
    if (!dolby) {
        switch (acmod) {
        case 0:
        case 1:
            return mix_block(out, g, [&](int n) { return Pair{0.7071 * c[0][n], 0.7071 * c[0][n]}; });
        case 2:
            return mix_block(out, g, [&](int n) { return Pair{c[0][n], c[1][n]}; });
        case 3:
            return mix_block(out, g, [&](int n) {
                return Pair{0.4143 * c[0][n] + clev * c[1][n], 0.4143 * c[2][n] + clev * c[1][n]};
            });
        case 4:
            return mix_block(out, g, [&](int n) {
                return Pair{0.4143 * c[0][n] + slev * c[2][n], 0.4143 * c[1][n] + slev * c[2][n]};
            });
        case 5:
            return mix_block(out, g, [&](int n) {
                return Pair{0.4143 * c[0][n] + clev * c[1][n] + slev * c[3][n],
                            0.4143 * c[2][n] + clev * c[1][n] + slev * c[3][n]};
            });
        case 6:
            return mix_block(out, g, [&](int n) {
                return Pair{0.4143 * c[0][n] + slev * c[2][n], 0.4143 * c[1][n] + slev * c[3][n]};
            });
        default:
            return mix_block(out, g, [&](int n) {
                const double cc = centre(n);
                return Pair{0.4143 * c[0][n] + clev * cc + slev * c[3][n],
                            0.4143 * c[2][n] + clev * cc + slev * c[4][n]};
            });
        }
    }
    double y[256];
    switch (acmod) {
    case 4:
        surround_low_pass([&](int n) { return double(c[2][n]); }, g_ac3.stream.low_pass, y);
        return mix_block(out, g, [&](int n) {
            return Pair{0.5857 * c[0][n] - 0.4143 * y[n], 0.5857 * c[1][n] + 0.4143 * y[n]};
        });
    case 5:
        surround_low_pass([&](int n) { return double(c[3][n]); }, g_ac3.stream.low_pass, y);
        return mix_block(out, g, [&](int n) {
            return Pair{0.4143 * c[0][n] + 0.2928 * (c[1][n] - y[n]),
                        0.4143 * c[2][n] + 0.2928 * (c[1][n] + y[n])};
        });
    case 6:
        surround_low_pass([&](int n) { return double(c[2][n]) + c[3][n]; }, g_ac3.stream.low_pass, y);
        return mix_block(out, g, [&](int n) {
            return Pair{0.4143 * c[0][n] - 0.2928 * y[n], 0.4143 * c[1][n] + 0.2928 * y[n]};
        });
    default:
        surround_low_pass([&](int n) { return double(c[3][n]) + c[4][n]; }, g_ac3.stream.low_pass, y);
        return mix_block(out, g, [&](int n) {
            const double cc = centre(n);
            return Pair{0.3204 * c[0][n] + 0.2265 * (cc - y[n]),
                        0.3204 * c[2][n] + 0.2265 * (cc + y[n])};
        });
    }
}

Ac3MixMatrix ac3_mix_matrix(const _AC3_BSI* bsi)
{
    const int acmod = bsi->acmod;
    Ac3MixMatrix m{};
    m.gain = (acmod >= 3 ? g_ac3.settings.downmix_gain : 1.0) * 32767.0;
    const float clev = static_cast<float>(ac3_tables::kCenterLevel[bsi->cmixlev & 3]);
    const float slev = static_cast<float>(ac3_tables::kSurroundLevel[bsi->surmixlev & 3]);
    const bool lfe = bsi->lfeon != 0;
    float(&left)[6] = m.weight[0];
    float(&right)[6] = m.weight[1];
    float(&feed)[6] = m.weight[2];
    m.outputs = 2;
    if (g_ac3.settings.dolby_flag && acmod >= 4) {
        m.outputs = 3;
        switch (acmod) {
        case 4:
            left[0] = right[1] = 0.5857f;
            feed[2] = 1.0f;
            m.surround = 0.4143;
            break;
        case 5:
            left[0] = right[2] = 0.4143f;
            left[1] = right[1] = 0.2928f;
            feed[3] = 1.0f;
            m.surround = 0.2928;
            break;
        case 6:
            left[0] = right[1] = 0.4143f;
            feed[2] = feed[3] = 1.0f;
            m.surround = 0.2928;
            break;
        default:
            left[0] = right[2] = 0.3204f;
            left[1] = right[1] = 0.2265f;
            if (lfe)
                left[5] = right[5] = 0.2265f;
            feed[3] = feed[4] = 1.0f;
            m.surround = 0.2265;
            break;
        }
        return m;
    }
    switch (acmod) {
    case 0:
    case 1:
        m.outputs = 1;
        left[0] = 0.7071f;
        break;
    case 2:
        left[0] = right[1] = 1.0f;
        break;
    case 3:
        left[0] = right[2] = 0.4143f;
        left[1] = right[1] = clev;
        break;
    case 4:
        left[0] = right[1] = 0.4143f;
        left[2] = right[2] = slev;
        break;
    case 5:
        left[0] = right[2] = 0.4143f;
        left[1] = right[1] = clev;
        left[3] = right[3] = slev;
        break;
    case 6:
        left[0] = right[1] = 0.4143f;
        left[2] = right[3] = slev;
        break;
    default:
        left[0] = right[2] = 0.4143f;
        left[1] = right[1] = clev;
        if (lfe)
            left[5] = right[5] = clev;
        left[3] = right[4] = slev;
        break;
    }
    return m;
}

void ac3_downmix_signals(const Ac3MixMatrix& m, const float (*t)[256], int16_t* out)
{
    if (m.outputs < 3)
        return g_ac3_dsp.signals_to_pcm(t[0], t[m.outputs == 1 ? 0 : 1], nullptr, 0.0, m.gain, out);
    g_ac3_dsp.surround_to_pcm(t[0], t[1], t[2], &g_ac3.stream.low_pass, m.surround, m.gain, out);
}

// Downmix of one block to 16-bit stereo with the program's fixed levels,
// plain or Dolby-Surround compatible.
#include "engine/audio/ac3_internal.h"
#include "engine/audio/ac3_tables.h"

namespace {

// Second-order low-pass on the surround feed of the Dolby-compatible mixes;
// its state runs on from block to block and is cleared only by ac3_init.
inline double surround_low_pass(double x)
{
    Ac3State::Stream& s = g_ac3.stream;
    double y = 0.12531781 * (x + 2 * s.x1 + s.x2) + 0.77997062 * s.y1 - 0.28124186 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

}  // namespace

int16_t ac3_round_clip16(double value)
{
    if (value >= 32767.0)
        return 32767;
    if (value <= -32768.0)
        return -32768;
    if (value != value)
        return 0;   // NaN, from a gain that is not a number
    // Adding and removing 1.5 x 2^52 leaves the integer part that the
    // default rounding mode chose: nearest, halves to even.
    const double rounded = (value + 6755399441055744.0) - 6755399441055744.0;
    return static_cast<int16_t>(rounded);
}

namespace {

// One block through `mix`, which gives the left and right value of sample n.
template <class Mix>
void mix_block(int16_t* out, double g, Mix mix)
{
    for (int n = 0; n < 256; ++n) {
        const auto [left, right] = mix(n);
        out[2 * n] = ac3_round_clip16(g * left);
        out[2 * n + 1] = ac3_round_clip16(g * right);
    }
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
    switch (acmod) {
    case 4:
        return mix_block(out, g, [&](int n) {
            const double y = surround_low_pass(c[2][n]);
            return Pair{0.5857 * c[0][n] - 0.4143 * y, 0.5857 * c[1][n] + 0.4143 * y};
        });
    case 5:
        return mix_block(out, g, [&](int n) {
            const double y = surround_low_pass(c[3][n]);
            return Pair{0.4143 * c[0][n] + 0.2928 * (c[1][n] - y),
                        0.4143 * c[2][n] + 0.2928 * (c[1][n] + y)};
        });
    case 6:
        return mix_block(out, g, [&](int n) {
            const double y = surround_low_pass(double(c[2][n]) + c[3][n]);
            return Pair{0.4143 * c[0][n] - 0.2928 * y, 0.4143 * c[1][n] + 0.2928 * y};
        });
    default:
        return mix_block(out, g, [&](int n) {
            const double y = surround_low_pass(double(c[3][n]) + c[4][n]);
            const double cc = centre(n);
            return Pair{0.3204 * c[0][n] + 0.2265 * (cc - y), 0.3204 * c[2][n] + 0.2265 * (cc + y)};
        });
    }
}

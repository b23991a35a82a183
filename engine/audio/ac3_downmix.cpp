// Downmix of one block to 16-bit stereo with the program's fixed levels,
// plain or Dolby-Surround compatible.
#include <cmath>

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
    // The default rounding mode rounds halves to even.
    return static_cast<int16_t>(std::lrint(value));
}

void ac3_downmix(const _AC3_AUDBLK*, const _AC3_BSI* bsi, const double (*c)[256],
                 int16_t* destination)
{
    const int acmod = bsi->acmod;
    // Mono, dual mono and stereo are not mixed down and keep unity gain.
    const double g = (acmod >= 3 ? g_ac3.settings.downmix_gain : 1.0) * 32767.0;
    const double clev = ac3_tables::kCenterLevel[bsi->cmixlev & 3];
    const double slev = ac3_tables::kSurroundLevel[bsi->surmixlev & 3];
    const bool dolby = g_ac3.settings.dolby_flag && acmod >= 4;
    const bool lfe = bsi->lfeon != 0;
    int16_t* out = destination;
    for (int n = 0; n < 256; ++n) {
        double left, right;
        if (!dolby) {
            switch (acmod) {
            case 0:
            case 1:
                left = right = 0.7071 * c[0][n];
                break;
            case 2:
                left = c[0][n];
                right = c[1][n];
                break;
            case 3:
                left = 0.4143 * c[0][n] + clev * c[1][n];
                right = 0.4143 * c[2][n] + clev * c[1][n];
                break;
            case 4:
                left = 0.4143 * c[0][n] + slev * c[2][n];
                right = 0.4143 * c[1][n] + slev * c[2][n];
                break;
            case 5:
                left = 0.4143 * c[0][n] + clev * c[1][n] + slev * c[3][n];
                right = 0.4143 * c[2][n] + clev * c[1][n] + slev * c[3][n];
                break;
            case 6:
                left = 0.4143 * c[0][n] + slev * c[2][n];
                right = 0.4143 * c[1][n] + slev * c[3][n];
                break;
            default: {
                const double centre = lfe ? c[1][n] + c[5][n] : c[1][n];
                left = 0.4143 * c[0][n] + clev * centre + slev * c[3][n];
                right = 0.4143 * c[2][n] + clev * centre + slev * c[4][n];
                break;
            }
            }
        } else {
            switch (acmod) {
            case 4: {
                const double y = surround_low_pass(c[2][n]);
                left = 0.5857 * c[0][n] - 0.4143 * y;
                right = 0.5857 * c[1][n] + 0.4143 * y;
                break;
            }
            case 5: {
                const double y = surround_low_pass(c[3][n]);
                left = 0.4143 * c[0][n] + 0.2928 * (c[1][n] - y);
                right = 0.4143 * c[2][n] + 0.2928 * (c[1][n] + y);
                break;
            }
            case 6: {
                const double y = surround_low_pass(c[2][n] + c[3][n]);
                left = 0.4143 * c[0][n] - 0.2928 * y;
                right = 0.4143 * c[1][n] + 0.2928 * y;
                break;
            }
            default: {
                const double y = surround_low_pass(c[3][n] + c[4][n]);
                const double centre = lfe ? c[1][n] + c[5][n] : c[1][n];
                left = 0.3204 * c[0][n] + 0.2265 * (centre - y);
                right = 0.3204 * c[2][n] + 0.2265 * (centre + y);
                break;
            }
            }
        }
        out[2 * n] = ac3_round_clip16(g * left);
        out[2 * n + 1] = ac3_round_clip16(g * right);
    }
}

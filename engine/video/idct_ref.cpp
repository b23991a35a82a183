// The reference IDCT: the direct matrix product in doubles, rounded half up.
#include "engine/video/idct.h"

#include <cmath>

// Reassociation would change how ties round; the build also turns off FMA
// contraction (-ffp-contract=off) for every file.
#ifdef __FAST_MATH__
#error "the floating-point IDCTs must not be built with -ffast-math"
#endif

namespace {

// c[u][x] = a(u) cos((2x + 1) u pi / 16), a(0) = sqrt(1/8), else 1/2.
double g_basis[8][8];
bool g_basis_ready = false;

int16_t clamp_sample(double v)
{
    const double r = std::floor(v + 0.5);
    return int16_t(r < -256.0 ? -256 : r > 255.0 ? 255 : int(r));
}

}  // namespace

void idct_ref_init()
{
    const double pi = 3.14159265358979323846;
    for (int u = 0; u < 8; ++u) {
        const double a = u == 0 ? std::sqrt(0.125) : 0.5;
        for (int x = 0; x < 8; ++x)
            g_basis[u][x] = a * std::cos((2 * x + 1) * u * pi / 16.0);
    }
    g_basis_ready = true;
}

void idct_ref(int16_t* block)
{
    if (!g_basis_ready)
        idct_ref_init();
    if (idct_block_is_empty(block))
        return;
    double rows[8][8];
    for (int i = 0; i < 8; ++i) {
        const int16_t* c = block + 8 * i;
        if ((c[1] | c[2] | c[3] | c[4] | c[5] | c[6] | c[7]) == 0) {
            const double v = c[0] * g_basis[0][0];
            for (int x = 0; x < 8; ++x)
                rows[i][x] = v;
            continue;
        }
        for (int x = 0; x < 8; ++x) {
            double sum = 0.0;
            for (int u = 0; u < 8; ++u)
                sum += g_basis[u][x] * c[u];
            rows[i][x] = sum;
        }
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            double sum = 0.0;
            for (int u = 0; u < 8; ++u)
                sum += g_basis[u][i] * rows[u][j];
            block[8 * i + j] = clamp_sample(sum);
        }
}

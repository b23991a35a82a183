// The floating-point IDCT: a fast flow graph in IEEE doubles. The order of
// the operations below is the arithmetic; the project compiles without FMA
// contraction and without fast-math, so ties round the same everywhere.
#include "engine/video/idct.h"

#include <cmath>

// Reassociation would change how ties round; the build also turns off FMA
// contraction (-ffp-contract=off) for every file.
#ifdef __FAST_MATH__
#error "the floating-point IDCTs must not be built with -ffast-math"
#endif

namespace {

// The flow graph's constants; the column pass uses copies scaled by 1/8,
// which folds the transform's normalisation into the multiplications.
struct FloatIdctConstants {
    double w1 = 0, w2 = 0, w3 = 0, w5 = 0, w6 = 0, w7 = 0;
    double w1_plus_w7 = 0, w1_minus_w7 = 0;
    double w3_plus_w5 = 0, w3_minus_w5 = 0;
    double w2_plus_w6 = 0, w2_minus_w6 = 0;
    double scale = 0;   // 1 for rows, 1/8 for columns (on x0 and x1)
};

FloatIdctConstants g_row_constants;
FloatIdctConstants g_column_constants;
double g_sqrt_half = 0;

// sqrt(2) cos(k pi / 16), computed in extended precision and stored as a double.
double weight(int k)
{
    const long double pi = 3.14159265358979323846264338327950288L;
    return double(sqrtl(2.0L) * cosl(k * pi / 16.0L));
}

FloatIdctConstants scaled(const FloatIdctConstants& c, double factor)
{
    FloatIdctConstants s;
    s.w1 = c.w1 * factor;
    s.w2 = c.w2 * factor;
    s.w3 = c.w3 * factor;
    s.w5 = c.w5 * factor;
    s.w6 = c.w6 * factor;
    s.w7 = c.w7 * factor;
    s.w1_plus_w7 = c.w1_plus_w7 * factor;
    s.w1_minus_w7 = c.w1_minus_w7 * factor;
    s.w3_plus_w5 = c.w3_plus_w5 * factor;
    s.w3_minus_w5 = c.w3_minus_w5 * factor;
    s.w2_plus_w6 = c.w2_plus_w6 * factor;
    s.w2_minus_w6 = c.w2_minus_w6 * factor;
    s.scale = factor;
    return s;
}

// One 8-point transform of in[0..7] (natural order, stride `step`) into
// out[0..7] (stride `step`).
void flow(const double* in, double* out, int step, const FloatIdctConstants& k)
{
    double x0 = in[0 * step] * k.scale;
    double x1 = in[4 * step] * k.scale;
    double x2 = in[6 * step];
    double x3 = in[2 * step];
    double x4 = in[1 * step];
    double x5 = in[7 * step];
    double x6 = in[5 * step];
    double x7 = in[3 * step];
    double x8;

    x8 = k.w7 * (x4 + x5);
    x4 = x8 + k.w1_minus_w7 * x4;
    x5 = x8 - k.w1_plus_w7 * x5;
    x8 = k.w3 * (x6 + x7);
    x6 = x8 - k.w3_minus_w5 * x6;
    x7 = x8 - k.w3_plus_w5 * x7;

    x8 = x0 + x1;
    x0 = x0 - x1;
    x1 = k.w6 * (x3 + x2);
    x2 = x1 - k.w2_plus_w6 * x2;
    x3 = x1 + k.w2_minus_w6 * x3;
    x1 = x4 + x6;
    x4 = x4 - x6;
    x6 = x5 + x7;
    x5 = x5 - x7;

    x7 = x8 + x3;
    x8 = x8 - x3;
    x3 = x0 + x2;
    x0 = x0 - x2;
    x2 = g_sqrt_half * (x4 + x5);
    x4 = g_sqrt_half * (x4 - x5);

    out[0 * step] = x7 + x1;
    out[1 * step] = x3 + x2;
    out[2 * step] = x0 + x4;
    out[3 * step] = x8 + x6;
    out[4 * step] = x8 - x6;
    out[5 * step] = x0 - x4;
    out[6 * step] = x3 - x2;
    out[7 * step] = x7 - x1;
}

int16_t clamp_sample(double v)
{
    const double r = std::nearbyint(v);   // ties to even, the default mode
    return int16_t(r < -256.0 ? -256 : r > 255.0 ? 255 : int(r));
}

}  // namespace

// Shared by both floating-point transforms: a block that is zero but for a
// coefficient 63 of 1 (what mismatch control leaves in an otherwise empty
// block) stays zero.
bool idct_block_is_empty(int16_t* block)
{
    for (int i = 0; i < 63; ++i)
        if (block[i] != 0)
            return false;
    if (block[63] != 0 && block[63] != 1)
        return false;
    block[63] = 0;
    return true;
}

void idct_float_init()
{
    FloatIdctConstants c;
    c.w1 = weight(1);
    c.w2 = weight(2);
    c.w3 = weight(3);
    c.w5 = weight(5);
    c.w6 = weight(6);
    c.w7 = weight(7);
    c.w1_plus_w7 = c.w1 + c.w7;
    c.w1_minus_w7 = c.w1 - c.w7;
    c.w3_plus_w5 = c.w3 + c.w5;
    c.w3_minus_w5 = c.w3 - c.w5;
    c.w2_plus_w6 = c.w2 + c.w6;
    c.w2_minus_w6 = c.w2 - c.w6;
    c.scale = 1.0;
    g_row_constants = c;
    g_column_constants = scaled(c, 0.125);
    g_sqrt_half = std::sqrt(0.5);
}

void idct_float(int16_t* block)
{
    if (g_sqrt_half == 0)
        idct_float_init();
    if (idct_block_is_empty(block))
        return;
    double rows[64];
    for (int r = 0; r < 8; ++r) {
        const int16_t* c = block + 8 * r;
        double* out = rows + 8 * r;
        if ((c[1] | c[2] | c[3] | c[4] | c[5] | c[6] | c[7]) == 0) {
            for (int x = 0; x < 8; ++x)
                out[x] = c[0];
            continue;
        }
        double in[8];
        for (int x = 0; x < 8; ++x)
            in[x] = c[x];
        flow(in, out, 1, g_row_constants);
    }
    double columns[64];
    for (int col = 0; col < 8; ++col)
        flow(rows + col, columns + col, 8, g_column_constants);
    for (int i = 0; i < 64; ++i)
        block[i] = clamp_sample(columns[i]);
}

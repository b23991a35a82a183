// The plain model of the 16-bit fixed-point IDCT. It spells out the SIMD
// arithmetic: row sums in 32 bits with wrap-around, every 16-bit addition
// and subtraction saturating, mulhi as the upper half of the 32-bit product.
#include "engine/video/idct.h"

#include "engine/video/idct_mmx_tables.h"

namespace {

// Clamps as the SIMD saturating operations do: 40000 becomes 32767, -40000 becomes -32768.
int16_t sat16(int32_t v)
{
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Summed in 32 bits before clamping, so 30000 + 10000 gives 32767 rather than a wrapped value.
int16_t adds(int16_t a, int16_t b)
{
    return sat16(int32_t(a) + b);
}

int16_t subs(int16_t a, int16_t b)
{
    return sat16(int32_t(a) - b);
}

// floor(a * b / 65536): the arithmetic shift of the exact product.
int16_t mulhi(int16_t a, int16_t b)
{
    // With kIdctT1 = 13036, x = 100 gives 19 and x = -100 gives -20: the shift rounds toward minus
    // infinity.
    return int16_t((int32_t(a) * int32_t(b)) >> 16);
}

// Products summed modulo 2^32, as 32-bit SIMD lanes add.
uint32_t mul(int16_t constant, int16_t x)
{
    // Unsigned, so sums of these products wrap modulo 2^32 without signed overflow.
    return uint32_t(int32_t(constant) * int32_t(x));
}

int16_t row_output(uint32_t sum)
{
    // Reads the wrapped sum as signed, shifts by kIdctRowShift and saturates, like packing the
    // 32-bit lanes.
    return sat16(int32_t(sum) >> kIdctRowShift);
}

// Output k and output 7 - k share an even sum (from x0, x2, x4, x6) and an odd sum (from x1, x3,
// x5, x7), taken as e + o and e - o, each with the row's rounder.
void idct_row(int16_t* x, const IdctRowTable& t, int32_t rounder)
{
    const uint32_t e0 = mul(t.s, x[0]) + mul(t.p, x[2]) + mul(t.s, x[4]) + mul(t.q, x[6]);
    const uint32_t e1 = mul(t.s, x[0]) + mul(t.q, x[2]) - mul(t.s, x[4]) - mul(t.p, x[6]);
    const uint32_t e2 = mul(t.s, x[0]) - mul(t.q, x[2]) - mul(t.s, x[4]) + mul(t.p, x[6]);
    const uint32_t e3 = mul(t.s, x[0]) - mul(t.p, x[2]) + mul(t.s, x[4]) - mul(t.q, x[6]);
    const uint32_t o0 = mul(t.k1, x[1]) + mul(t.k3, x[3]) + mul(t.k5, x[5]) + mul(t.k7, x[7]);
    const uint32_t o1 = mul(t.k3, x[1]) - mul(t.k7, x[3]) - mul(t.k1, x[5]) - mul(t.k5, x[7]);
    const uint32_t o2 = mul(t.k5, x[1]) - mul(t.k1, x[3]) + mul(t.k7, x[5]) + mul(t.k3, x[7]);
    const uint32_t o3 = mul(t.k7, x[1]) - mul(t.k5, x[3]) + mul(t.k3, x[5]) - mul(t.k1, x[7]);
    const uint32_t r = uint32_t(rounder);
    x[0] = row_output(e0 + r + o0);
    x[7] = row_output(e0 + r - o0);
    x[1] = row_output(e1 + r + o1);
    x[6] = row_output(e1 + r - o1);
    x[2] = row_output(e2 + r + o2);
    x[5] = row_output(e2 + r - o2);
    x[3] = row_output(e3 + r + o3);
    x[4] = row_output(e3 + r - o3);
}

void idct_column(int16_t* block, int c)
{
    // All eight inputs are read before any write, so the in-place column writes cannot feed back
    // into the arithmetic.
    const int16_t x0 = block[0 * 8 + c], x1 = block[1 * 8 + c];
    const int16_t x2 = block[2 * 8 + c], x3 = block[3 * 8 + c];
    const int16_t x4 = block[4 * 8 + c], x5 = block[5 * 8 + c];
    const int16_t x6 = block[6 * 8 + c], x7 = block[7 * 8 + c];

    // Saturation is not associative: the order below is the arithmetic.
    const int16_t tp17 = adds(x1, mulhi(x7, kIdctT1));
    const int16_t tm17 = subs(mulhi(x1, kIdctT1), x7);
    // kIdctT3 holds tan(3pi/16) - 1 because tan(3pi/16) x 65536 does not fit in 16 bits; adding x5
    // back restores the full weight.
    const int16_t tp35 = adds(adds(x3, mulhi(x5, kIdctT3)), x5);
    const int16_t tm35 = subs(adds(x3, mulhi(x3, kIdctT3)), x5);
    const int16_t b0 = adds(tp17, tp35);
    const int16_t b3 = subs(tm17, tm35);
    const int16_t t1 = subs(tp17, tp35);
    const int16_t t2 = adds(tm17, tm35);
    // mulhi by kIdctC4 yields half the product with cos(pi/4); b1 and b2 double it back with a
    // saturating add.
    const int16_t m1 = mulhi(adds(t1, t2), kIdctC4);
    const int16_t m2 = mulhi(subs(t1, t2), kIdctC4);
    const int16_t b1 = adds(m1, m1);
    const int16_t b2 = adds(m2, m2);
    const int16_t tm26 = subs(mulhi(x2, kIdctT2), x6);
    const int16_t tp26 = adds(x2, mulhi(x6, kIdctT2));
    const int16_t tp04 = adds(x0, x4);
    const int16_t tm04 = subs(x0, x4);
    const int16_t a0 = adds(tp04, tp26);
    const int16_t a3 = subs(tp04, tp26);
    const int16_t a1 = adds(tm04, tm26);
    const int16_t a2 = subs(tm04, tm26);

    // The int16 result is promoted to int before the shift by 6, so the shift is arithmetic on
    // negative values.
    block[0 * 8 + c] = int16_t(adds(a0, b0) >> kIdctColumnShift);
    block[7 * 8 + c] = int16_t(subs(a0, b0) >> kIdctColumnShift);
    block[1 * 8 + c] = int16_t(adds(a1, b1) >> kIdctColumnShift);
    block[6 * 8 + c] = int16_t(subs(a1, b1) >> kIdctColumnShift);
    block[2 * 8 + c] = int16_t(adds(a2, b2) >> kIdctColumnShift);
    block[5 * 8 + c] = int16_t(subs(a2, b2) >> kIdctColumnShift);
    block[3 * 8 + c] = int16_t(adds(a3, b3) >> kIdctColumnShift);
    block[4 * 8 + c] = int16_t(subs(a3, b3) >> kIdctColumnShift);
}

}  // namespace

void idct_mmx_c(int16_t* block)
{
    // Columns need the finished row results, so the row pass must run first.
    for (int r = 0; r < 8; ++r)
        idct_row(block + 8 * r, *kIdctRowTables[r], kIdctRowRounder[r]);
    for (int c = 0; c < 8; ++c)
        idct_column(block, c);
}

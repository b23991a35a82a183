// Plain C++ models of the prediction block routines: the pixel formulas of
// both units, written as the arithmetic they stand for.
#include "engine/video/mc_block.h"

#include "engine/video/mpeg2_dsp.h"

namespace {

// Bit 1 is the vertical half-pel neighbour, bit 2 the horizontal; kBoth sets both.
enum Variant : int { kCopy = 0, kVertical = 1, kHorizontal = 2, kBoth = 3 };

// Rounds up: byte_average(3, 4) is 4.
inline int byte_average(int u, int v)
{
    return (u + v + 1) >> 1;   // the packed byte average of the SSE extensions
}

// The MMX unit: every formula exact on 16-bit words.
inline int predict_mmx(int variant, bool average, int a, int a1, int b, int b1, int p)
{
    if (!average) {
        switch (variant) {
        case kCopy: return a;
        case kVertical: return (a + b + 1) >> 1;
        case kHorizontal: return (a + a1 + 1) >> 1;
        default: return (a + a1 + b + b1 + 2) >> 2;
        }
    }
    switch (variant) {
    // Averaging with the destination p shares that one rounding.
    case kCopy: return (a + p + 1) >> 1;
    case kVertical: return (a + b + 2 * p + 3) >> 2;
    case kHorizontal: return (a + a1 + 2 * p + 3) >> 2;
    default: return (a + a1 + b + b1 + 4 * p + 6) >> 3;
    }
}

// The SSE unit: nested byte averages, each rounding up.
inline int predict_sse(int variant, bool average, int a, int a1, int b, int b1, int p)
{
    // Rounding at each stage can exceed the MMX result: a = 0, a1 = 1, b = b1 = 0 gives 1 here but
    // (1 + 2) >> 2 = 0 in predict_mmx.
    int value;
    switch (variant) {
    case kCopy: value = a; break;
    case kVertical: value = byte_average(a, b); break;
    case kHorizontal: value = byte_average(a, a1); break;
    default: value = byte_average(byte_average(a, a1), byte_average(b, b1)); break;
    }
    return average ? byte_average(value, p) : value;
}

template <int kWidth, int kIndex, McUnit kUnit>
void block_model(const uint8_t* source, uint8_t* destination, int32_t lx, int32_t lx2,
                 int32_t h, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    // kIndex bits 0 and 1 give the variant and bit 2 averaging with the destination; the half-pel
    // step is taken from kIndex, while dx and dy only supply the full-pel offset.
    constexpr int variant = kIndex & 3;
    constexpr bool average = (kIndex & 4) != 0;
    // dx >> 1 rounds toward minus infinity: dx = -3 starts at column x - 2.
    const uint8_t* s = source + lx * (y + (dy >> 1)) + x + (dx >> 1);
    uint8_t* d = destination + lx * y + x;
    for (int line = 0; line < h; ++line) {
        for (int i = 0; i < kWidth; ++i) {
            // Only the pixels a formula uses are read: the half-pel
            // neighbours may lie outside the plane otherwise.
            const int a = s[i];
            const int a1 = (variant & kHorizontal) ? s[i + 1] : 0;
            // The vertical neighbour is always lx bytes down, while lines advance by lx2, which
            // may differ.
            const int b = (variant & kVertical) ? s[lx + i] : 0;
            const int b1 = variant == kBoth ? s[lx + i + 1] : 0;
            const int p = average ? d[i] : 0;
            d[i] = uint8_t(kUnit == kMcUnitMmx ? predict_mmx(variant, average, a, a1, b, b1, p)
                                               : predict_sse(variant, average, a, a1, b, b1, p));
        }
        s += lx2;
        d += lx2;
    }
}

template <int kIndex, McUnit kUnit>
void chroma_model(const uint8_t* source_cb, const uint8_t* source_cr, uint8_t* destination_cb,
                  uint8_t* destination_cr, int32_t lx, int32_t lx2, int32_t h, int32_t x,
                  int32_t y, int32_t dx, int32_t dy)
{
    // Cb and Cr get the same index, offsets and strides, each 8 pixels wide.
    block_model<8, kIndex, kUnit>(source_cb, destination_cb, lx, lx2, h, x, y, dx, dy);
    block_model<8, kIndex, kUnit>(source_cr, destination_cr, lx, lx2, h, x, y, dx, dy);
}

template <McUnit kUnit>
constexpr McBlockTable model_table()
{
    // The entry order 16-wide, 8-wide, chroma, each by index 0 to 7, must match McBlockTable's
    // member order.
    return McBlockTable{
        {block_model<16, 0, kUnit>, block_model<16, 1, kUnit>, block_model<16, 2, kUnit>,
         block_model<16, 3, kUnit>, block_model<16, 4, kUnit>, block_model<16, 5, kUnit>,
         block_model<16, 6, kUnit>, block_model<16, 7, kUnit>},
        {block_model<8, 0, kUnit>, block_model<8, 1, kUnit>, block_model<8, 2, kUnit>,
         block_model<8, 3, kUnit>, block_model<8, 4, kUnit>, block_model<8, 5, kUnit>,
         block_model<8, 6, kUnit>, block_model<8, 7, kUnit>},
        {chroma_model<0, kUnit>, chroma_model<1, kUnit>, chroma_model<2, kUnit>,
         chroma_model<3, kUnit>, chroma_model<4, kUnit>, chroma_model<5, kUnit>,
         chroma_model<6, kUnit>, chroma_model<7, kUnit>},
    };
}

// Index 0 is the SSE unit and 1 the MMX unit, the mapping both lookups below use.
constexpr McBlockTable kModels[2] = {model_table<kMcUnitSse>(), model_table<kMcUnitMmx>()};

}  // namespace

const McBlockTable& mc_block_models(McUnit unit)
{
    // Any unit other than kMcUnitMmx selects the SSE models.
    return kModels[unit == kMcUnitMmx ? 1 : 0];
}

const McBlockTable& mc_block_routines(McUnit unit)
{
    // The decoder's routines use the same indexing, so each routine pairs with its model entry.
    return g_mpeg2_dsp.mc[unit == kMcUnitMmx ? 1 : 0];
}

// SSE2 version of the 16-bit fixed-point IDCT; identical results to
// idct_mmx_c for every input (the pieces are in idct_mmx_sse2.h).
#include "engine/video/idct.h"

#include "engine/video/idct_mmx_sse2.h"
#include "engine/video/mpeg2_macroblock_add.h"

using namespace idct_mmx_sse2_parts;

namespace {

void idct_mmx_add_sse2(int16_t* block, uint8_t* destination, int32_t stride)
{
    __m128i values[8];
    idct_block(block, values);
    write_rows<true>(values, block, destination, stride);
}

void idct_mmx_put_sse2(int16_t* block, uint8_t* destination, int32_t stride)
{
    __m128i values[8];
    idct_block(block, values);
    write_rows<false>(values, block, destination, stride);
}

}  // namespace

void idct_mmx_sse2(int16_t* block)
{
    __m128i values[8];
    idct_block(block, values);
    __m128i* rows = reinterpret_cast<__m128i*>(block);
    for (int row = 0; row < 8; ++row)
        _mm_store_si128(rows + row, values[row]);
}

const Mpeg2AddRoutines& idct_mmx_write_sse2()
{
    static constexpr Mpeg2AddRoutines kRoutines{idct_mmx_add_sse2, idct_mmx_put_sse2};
    return kRoutines;
}

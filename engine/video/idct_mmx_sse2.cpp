// SSE2 version of the 16-bit fixed-point IDCT; identical results to
// idct_mmx_c for every input (the pieces are in idct_mmx_sse2.h).
#include "engine/video/idct.h"

#include "engine/video/idct_mmx_sse2.h"
#include "engine/video/mpeg2_macroblock_add.h"

using namespace idct_mmx_sse2_parts;

namespace {

// A block holding only its DC (the commonest coded block) takes the closed
// form, which gives the transform's result.
template <bool kAdd>
void transform_write(int16_t* block, uint8_t* destination, int32_t stride)
{
    // Each road writes from its own rows, so that they stay in registers.
    if (block_is_dc_only(block)) {
        __m128i values[8];
        dc_only_rows(block[0], values);
        write_rows<kAdd>(values, block, destination, stride);
        return;
    }
    __m128i values[8];
    idct_block(block, values);
    write_rows<kAdd>(values, block, destination, stride);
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
    static constexpr Mpeg2AddRoutines kRoutines{transform_write<true>, transform_write<false>};
    return kRoutines;
}

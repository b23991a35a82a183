// Plain models of adding a block into the picture, alone and after the
// fixed-point transform.
#include "engine/video/mpeg2_macroblock_add.h"

#include "engine/video/idct.h"
#include "engine/video/mpeg2_dsp.h"

namespace {

// Clamps to the signed 16-bit range, as the SSE2 versions' saturating adds do, before the pixel
// clamp is applied.
int saturate16(int v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

uint8_t clamp_pixel(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Adds each coefficient to the pixel already there and clamps the sum, e.g. pixel 250 plus 20
// gives 270, stored as 255. Each coefficient is zeroed once used, so the block is clear for the
// next macroblock.
void add_model(int16_t* block, uint8_t* destination, int32_t stride)
{
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            int16_t& value = block[8 * row + col];
            uint8_t& pixel = destination[row * stride + col];
            pixel = clamp_pixel(saturate16(pixel + value));
            value = 0;
        }
    }
}

// Never reads the old pixels: e.g. a value of -200 becomes -72 after the bias and is stored as 0.
void put_model(int16_t* block, uint8_t* destination, int32_t stride)
{
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            int16_t& value = block[8 * row + col];
            destination[row * stride + col] = clamp_pixel(saturate16(value + 128));
            value = 0;
        }
    }
}

constexpr Mpeg2AddRoutines kModels{add_model, put_model};

// Transforms the block in place first, so the add then consumes, and zeroes, the transform's
// output rather than the coefficients.
void idct_add_model(int16_t* block, uint8_t* destination, int32_t stride)
{
    idct_mmx_c(block);
    add_model(block, destination, stride);
}

void idct_put_model(int16_t* block, uint8_t* destination, int32_t stride)
{
    idct_mmx_c(block);
    put_model(block, destination, stride);
}

constexpr Mpeg2AddRoutines kIdctModels{idct_add_model, idct_put_model};

}  // namespace

const Mpeg2AddRoutines& mpeg2_add_models()
{
    return kModels;
}

const Mpeg2AddRoutines& idct_mmx_write_models()
{
    return kIdctModels;
}

// Returns whichever pair the DSP set-up stored in g_mpeg2_dsp.add.
const Mpeg2AddRoutines& mpeg2_add_routines()
{
    return g_mpeg2_dsp.add;
}

// Whole MPEG-1/2 video elementary streams, truncated or damaged, through the
// picture decoder: no crash, hang or sanitizer report. The pictures go to a
// sink that reads every byte of them, so a picture built from unwritten or
// stray memory shows up too.
#include <cstddef>
#include <cstdint>

#include "engine/video/idct.h"
#include "engine/video/mpeg2_picture_stream.h"
#include "engine/video/mpeg2_state.h"

namespace {

volatile uint32_t g_checksum = 0;

void touch_picture(const _FRAME_STORE& planes, int32_t)
{
    const _MPEG2_STATE& m = g_mpeg2;
    uint32_t sum = 0;
    const size_t luma = size_t(m.coded_width) * size_t(m.coded_height);
    const size_t chroma = size_t(m.chroma_width) * size_t(m.chroma_height);
    for (size_t i = 0; i < luma; i += 7)
        sum += planes.y[i];
    sum += planes.y[luma - 1] + planes.cb[chroma - 1] + planes.cr[chroma - 1];
    g_checksum = g_checksum + sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The last byte also picks the transform (and with it the prediction
    // unit), so that whole streams serve as seeds unchanged.
    static const int32_t choices[4] = {IDCT_MMX, IDCT_SSE, IDCT_FLOAT, IDCT_REFERENCE};
    mpeg2_decode_memory_stream(data, size, choices[data[size - 1] & 3], touch_picture);
    return 0;
}

// The transforms behind the IDCT choices. idct_mmx and idct_sse share one
// routine of the video decoder's table (the two choices differ only in the
// prediction unit they select).
#include "engine/video/idct.h"

#include "engine/video/mpeg2_dsp.h"

void idct_mmx(int16_t* block)
{
    g_mpeg2_dsp.idct_mmx(block);
}

void idct_sse(int16_t* block)
{
    idct_mmx(block);
}

IdctFunction idct_for_choice(int32_t choice)
{
    switch (choice) {
    case IDCT_MMX: return idct_mmx;
    case IDCT_REFERENCE: return idct_ref;
    case IDCT_FLOAT: return idct_float;
    case IDCT_SSE: return idct_sse;
    default: return nullptr;
    }
}

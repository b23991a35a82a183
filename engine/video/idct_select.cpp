// The transforms behind the IDCT choices. idct_mmx and idct_sse share one
// SSE2 routine (the two choices differ only in the prediction unit they
// select); LUMADRA_SCALAR_ONLY runs them on the plain model instead.
#include "engine/video/idct.h"

void idct_mmx(int16_t* block)
{
#ifdef LUMADRA_SCALAR_ONLY
    idct_mmx_c(block);
#else
    idct_mmx_sse2(block);
#endif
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

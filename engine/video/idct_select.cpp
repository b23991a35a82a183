#include "engine/video/idct.h"

void idct_mmx(int16_t*) {}
void idct_sse(int16_t*) {}
void idct_float(int16_t*) {}
void idct_ref(int16_t*) {}
void idct_float_init() {}
void idct_ref_init() {}
void idct_mmx_c(int16_t*) {}
void idct_mmx_sse2(int16_t*) {}
IdctFunction idct_for_choice(int32_t) { return idct_mmx; }

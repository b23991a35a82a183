#include "engine/video/mpeg2_coeff.h"

void mpeg2_intra_block(int32_t, int32_t*) {}
void mpeg2_non_intra_block(int32_t) {}
void mpeg2_intra_block_mpeg1(int32_t, int32_t*) {}
void mpeg2_non_intra_block_mpeg1(int32_t) {}
int32_t mpeg2_dc_luma_diff() { return 0; }
int32_t mpeg2_dc_chroma_diff() { return 0; }
void mpeg2_build_dct_vlc_table() {}

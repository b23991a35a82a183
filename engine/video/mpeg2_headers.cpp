#include "engine/video/mpeg2_headers.h"

void mpeg2_next_start_code() {}
int mpeg2_next_picture() { return 0; }
void mpeg2_sequence_header() {}
void mpeg2_gop_header() {}
void mpeg2_picture_header() {}
uint32_t mpeg2_extensions() { return 0; }
void mpeg2_sequence_extension() {}
void mpeg2_sequence_display_extension() {}
void mpeg2_quant_matrix_extension() {}
void mpeg2_copyright_extension() {}
void mpeg2_picture_display_extension() {}
void mpeg2_picture_coding_extension() {}
int mpeg2_extra_information() { return 0; }
int mpeg2_slice_header() { return 0; }
int32_t mpeg2_quantiser_scale(int32_t code) { return code; }
void mpeg2_copy_ints(int32_t* destination, const int32_t* source, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] = source[i];
}

// The video decoder's header parser and coefficient decoder over arbitrary
// bits: no crash, hang or sanitizer report. The first byte chooses the
// path; for the coefficient decoder the next bytes set the decoder fields
// the block decoders read (formats, scan, DC precision, quantiser scale,
// matrices), as any header could.
#include <cstddef>
#include <cstdint>

#include "engine/demux/bit_reader.h"
#include "engine/demux/memory_source.h"
#include "engine/engine_globals.h"
#include "engine/video/mpeg2_coeff.h"
#include "engine/video/mpeg2_headers.h"
#include "engine/video/mpeg2_setup.h"
#include "engine/video/mpeg2_state.h"

namespace {

void start_reader(const uint8_t* data, size_t size)
{
    g_fault = kFaultNone;
    ps_memory_source_open(data, size);
    ps_set_chunk_source(ps_memory_source_fill);
    ps_set_program_stream(0);
    ps_init_bits();
}

// Headers as the title decoder reads them: first sequence header, set-up,
// then pictures (slices are skipped by the search) until the data ends.
void fuzz_headers(const uint8_t* data, size_t size)
{
    mpeg2_decoder_free();
    mpeg2_start_session();
    start_reader(data, size);
    for (int n = 0; n < 64 && g_fault < kFaultFatal; ++n) {
        mpeg2_next_start_code();
        if (ps_get_bits32() == kSequenceHeaderCode) {
            mpeg2_sequence_header();
            mpeg2_decoder_init();
            break;
        }
    }
    while (g_fault < kFaultFatal && mpeg2_next_picture() == 1) {
        mpeg2_next_start_code();
        const uint32_t code = ps_show_bits(32);
        if (code >= kSliceStartCodeFirst && code <= kSliceStartCodeLast) {
            ps_flush_bits32();
            mpeg2_slice_header();
        }
        if (g_fault < kFaultFatal)
            g_fault = kFaultNone;
    }
    mpeg2_decoder_free();
}

void fuzz_blocks(const uint8_t* data, size_t size)
{
    if (size < 8)
        return;
    _MPEG2_STATE& s = g_mpeg2;
    const uint8_t flags = data[0];
    s.mpeg2 = flags & 1;
    s.intra_vlc_format = (flags >> 1) & 1;
    s.alternate_scan = (flags >> 2) & 1;
    s.intra_dc_precision = (flags >> 3) & 3;
    s.chroma_format = 1;
    s.quantiser_scale = data[1] & 0x7F;
    for (int i = 0; i < 64; ++i) {
        s.intra_quantiser_matrix[i] = data[2 + (i & 3)];
        s.non_intra_quantiser_matrix[i] = data[2 + ((i + 1) & 3)];
        s.chroma_intra_quantiser_matrix[i] = data[2 + ((i + 2) & 3)];
        s.chroma_non_intra_quantiser_matrix[i] = data[2 + ((i + 3) & 3)];
    }
    const bool intra = (data[6] & 1) != 0;
    mpeg2_build_dct_vlc_table();
    start_reader(data + 7, size - 7);
    int32_t predictors[3] = {0, 0, 0};
    for (int32_t i = 0; g_fault < kFaultFatal; i = (i + 1) % 6) {
        for (auto& v : s.block[i])
            v = 0;
        if (s.mpeg2 && intra)
            mpeg2_intra_block(i, predictors);
        else if (s.mpeg2)
            mpeg2_non_intra_block(i);
        else if (intra)
            mpeg2_intra_block_mpeg1(i, predictors);
        else
            mpeg2_non_intra_block_mpeg1(i);
        // A coding error leaves the reader on the bad code: step past it,
        // as the slice decoder's resynchronisation would.
        if (g_fault != kFaultNone && g_fault < kFaultFatal) {
            g_fault = kFaultNone;
            ps_flush_bits(8);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
        fuzz_blocks(data + 1, size - 1);
    else
        fuzz_headers(data + 1, size - 1);
    return 0;
}

// The MPEG-1/MPEG-2 video decoder's state: one global record, g_mpeg2.
//
// The record is made of groups, one per lifetime, so that a lifetime is reset
// by assigning a default-constructed group (see mpeg2_setup.h):
//   - Mpeg2SequenceFields: sequence header and its extensions; they persist
//     until the next sequence header (matrices also until the next quant
//     matrix extension).
//   - Mpeg2PictureFields: picture header and picture coding extension; they
//     persist from picture to picture and are reset when a title is opened,
//     so an MPEG-1 session never inherits an earlier MPEG-2 session's values.
//   - Mpeg2SliceFields: the quantiser scale of the slice/macroblock in
//     progress.
//   - Mpeg2GeometryFields: geometry, frame stores and coefficient blocks, set
//     once per session by mpeg2_decoder_init and kept until the title closes.
//   - Mpeg2SessionCounters: field pairing and display-order numbering, reset
//     at open and at every seek.
//   - Mpeg2Choices: the title decoder's IDCT choice, held from open to close.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/video/idct.h"

// The three plane pointers of one decoded picture. The luminance plane holds
// coded_width x coded_height bytes, each chrominance plane chroma_width x
// chroma_height bytes, rows one after another with no gap. Not owning.
struct _FRAME_STORE {
    uint8_t* y = nullptr;
    uint8_t* cb = nullptr;
    uint8_t* cr = nullptr;
};

// Picture coding types.
enum : int32_t {
    kPictureI = 1,
    kPictureP = 2,
    kPictureB = 3,
    kPictureD = 4,   // MPEG-1 D picture: parsed, never decoded
};

// picture_structure values.
enum : int32_t {
    kTopField = 1,
    kBottomField = 2,
    kFramePicture = 3,
};

// Faults of 50 or more that the set-up raises (the open then shows message 4).
enum : int32_t {
    kFaultVideoSetup = 60,   // unsupported chroma format, bad size or rate, no memory
};

// Largest picture the set-up accepts: enough for HD, and it keeps the three
// stores (plus the frame queue's copies) within a sane amount of memory.
constexpr int32_t kMpeg2MaxWidth = 4096;
constexpr int32_t kMpeg2MaxHeight = 4096;

// Coefficient blocks per macroblock that the decoder keeps. Only 4:2:0 (six
// blocks) is decoded; 4:2:2 and 4:4:4 are refused at set-up.
constexpr int32_t kMpeg2BlockBuffers = 8;

struct Mpeg2SequenceFields {
    int32_t mpeg2 = 0;                   // 1 once a sequence extension was read
    int32_t horizontal_size = 0;
    int32_t vertical_size = 0;
    int32_t aspect_ratio_information = 0;// 4 bits as read (MPEG-1: the pel aspect ratio code)
    int32_t frame_rate_code = 0;         // 4 bits as read
    float frame_rate = 0.0f;             // pictures per second
    int32_t progressive_sequence = 1;
    int32_t chroma_format = 1;           // 1 4:2:0, 2 4:2:2, 3 4:4:4
    // All four in raster order (row by row).
    int32_t intra_quantiser_matrix[64] = {};
    int32_t non_intra_quantiser_matrix[64] = {};
    int32_t chroma_intra_quantiser_matrix[64] = {};
    int32_t chroma_non_intra_quantiser_matrix[64] = {};
};

struct Mpeg2PictureFields {
    int32_t picture_coding_type = 0;     // kPictureI .. kPictureD
    int32_t full_pel_forward_vector = 0; // MPEG-1 picture header
    int32_t forward_f_code = 0;
    int32_t full_pel_backward_vector = 0;
    int32_t backward_f_code = 0;
    int32_t f_code[2][2] = {};           // [forward, backward][horizontal, vertical]
    int32_t intra_dc_precision = 0;      // 0..3: 8 to 11 bits
    int32_t picture_structure = kFramePicture;
    int32_t top_field_first = 0;
    int32_t frame_pred_frame_dct = 1;
    int32_t concealment_motion_vectors = 0;
    int32_t q_scale_type = 0;            // 0 linear, 1 non-linear
    int32_t intra_vlc_format = 0;        // 1: Table B.15 for intra blocks
    int32_t alternate_scan = 0;          // 0 zigzag, 1 alternate
    int32_t repeat_first_field = 0;
    int32_t progressive_frame = 1;
    // The time stamp of the picture whose header was read last, on the
    // title's clock in seconds; -1: its packet had none.
    double header_stamp = -1;
    // The clock reference of the pack its start code came in; -1 none.
    int64_t header_pack_clock = -1;
};

struct Mpeg2SliceFields {
    int32_t quantiser_scale = 0;         // slice header and macroblock
};

struct Mpeg2GeometryFields {
    int32_t initialised = 0;             // 1 once mpeg2_decoder_init succeeded
    int32_t mb_width = 0;
    int32_t mb_height = 0;
    int32_t coded_width = 0;             // 16 x mb_width: luminance line length
    int32_t coded_height = 0;            // 16 x mb_height
    int32_t chroma_width = 0;
    int32_t chroma_height = 0;
    int32_t block_count = 0;             // 8x8 blocks per macroblock (6)
    // Lines actually allocated per plane: coded_height (chroma_height)
    // rounded up to a multiple of 32 (16) for MPEG-2, so that both fields of
    // a field picture stay inside the plane. Never less than coded_height.
    int32_t store_luma_lines = 0;
    int32_t store_chroma_lines = 0;
    _FRAME_STORE forward_frame;          // the three stores (memory in store_memory)
    _FRAME_STORE backward_frame;
    _FRAME_STORE auxiliary_frame;
    _FRAME_STORE current_frame;          // planes written by the picture in progress
    // The memory behind the three stores; their planes point into it, so the
    // stores may be swapped freely.
    std::vector<uint8_t> store_memory[3];
    // Coefficient blocks, 64 int16 each in raster order, 64-byte aligned.
    alignas(64) int16_t block[kMpeg2BlockBuffers][64] = {};
};

struct Mpeg2SessionCounters {
    int32_t second_field = 0;            // second field of a pair awaited/decoding
    int32_t picture_count = 0;           // frames completed in this session
};

struct Mpeg2Choices {
    int32_t idct_choice = IDCT_MMX;      // selects the prediction unit too
    IdctFunction idct = idct_mmx;        // the transform of idct_choice
};

struct _MPEG2_STATE : Mpeg2SequenceFields,
                      Mpeg2PictureFields,
                      Mpeg2SliceFields,
                      Mpeg2GeometryFields,
                      Mpeg2SessionCounters,
                      Mpeg2Choices {};

extern _MPEG2_STATE g_mpeg2;

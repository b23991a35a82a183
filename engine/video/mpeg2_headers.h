// Start codes and the headers above the slice layer: sequence, group of
// pictures, picture, their extensions and user data, and the slice header.
// All read the video bit reader (engine/demux/bit_reader.h) and stop once
// g_fault reaches kFaultFatal.
#pragma once

#include <cstdint>

// Start codes (the whole 32-bit word).
enum : uint32_t {
    kPictureStartCode = 0x00000100,
    kSliceStartCodeFirst = 0x00000101,
    kSliceStartCodeLast = 0x000001AF,
    kUserDataStartCode = 0x000001B2,
    kSequenceHeaderCode = 0x000001B3,
    kExtensionStartCode = 0x000001B5,
    kSequenceEndCode = 0x000001B7,
    kGroupStartCode = 0x000001B8,
};

// Byte-aligns the reader and skips to the next 00 00 01 prefix, which is
// left in the look-ahead word.
void mpeg2_next_start_code();

// Reads start codes up to the next picture header, parsing sequence and GOP
// headers on the way. 1 when a picture header was read; 0 otherwise, with
// g_fault 100 (no picture within 1000 start codes), or the reader's 101/102.
int mpeg2_next_picture();

// Header bodies, each after its consumed 32-bit start code.
void mpeg2_sequence_header();
void mpeg2_gop_header();
void mpeg2_picture_header();

// Reads extension and user data start codes until another start code, which
// is returned unconsumed.
uint32_t mpeg2_extensions();

// Extension bodies, after the 4-bit identifier.
void mpeg2_sequence_extension();
void mpeg2_sequence_display_extension();
void mpeg2_quant_matrix_extension();
void mpeg2_copyright_extension();
void mpeg2_picture_display_extension();
void mpeg2_picture_coding_extension();

// Skips extra information (1 flag + 8 bits, repeated; the closing 0 flag is
// consumed). Returns the number of bytes skipped.
int mpeg2_extra_information();

// Parses a slice header after its start code; sets quantiser_scale and
// returns slice_vertical_position_extension (0 unless MPEG-2 and
// vertical_size > 2800).
int mpeg2_slice_header();

// quantiser_scale for a 5-bit quantiser_scale_code under the current
// mpeg2/q_scale_type (slice header and macroblock alike).
int32_t mpeg2_quantiser_scale(int32_t code);

void mpeg2_copy_ints(int32_t* destination, const int32_t* source, int count);

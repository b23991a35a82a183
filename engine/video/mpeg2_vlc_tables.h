// The variable-length code tables of the coefficient layer, ISO/IEC 13818-2
// Tables B.12 to B.15, as lists of code words. The decoder builds its look-up
// tables from these at set-up (mpeg2_coeff.cpp).
#pragma once

#include <cstdint>

// One DCT coefficient code: `code` is the code word without its sign bit,
// right-aligned in `length` bits. Run 64 marks end of block, 65 the escape;
// every other entry is followed by a sign bit (1 negative).
struct DctCode {
    uint16_t code;
    uint8_t length;
    uint8_t run;
    uint8_t level;
};

enum : uint8_t {
    kDctRunEndOfBlock = 64,
    kDctRunEscape = 65,
    kDctRunInvalid = 66,
};

// Table B.14, as used for every coefficient but the first of a non-intra
// block ('11' is run 0, level 1; '10' is end of block).
inline constexpr DctCode kDctTableZero[] = {
    {0x2, 2, kDctRunEndOfBlock, 0},
    {0x3, 2, 0, 1},
    {0x3, 3, 1, 1},
    {0x4, 4, 0, 2},
    {0x5, 4, 2, 1},
    {0x5, 5, 0, 3},
    {0x7, 5, 3, 1},
    {0x6, 5, 4, 1},
    {0x6, 6, 1, 2},
    {0x7, 6, 5, 1},
    {0x5, 6, 6, 1},
    {0x4, 6, 7, 1},
    {0x1, 6, kDctRunEscape, 0},
    {0x6, 7, 0, 4},
    {0x4, 7, 2, 2},
    {0x7, 7, 8, 1},
    {0x5, 7, 9, 1},
    {0x26, 8, 0, 5},
    {0x21, 8, 0, 6},
    {0x25, 8, 1, 3},
    {0x24, 8, 3, 2},
    {0x27, 8, 10, 1},
    {0x23, 8, 11, 1},
    {0x22, 8, 12, 1},
    {0x20, 8, 13, 1},
    {0x0A, 10, 0, 7},
    {0x0C, 10, 1, 4},
    {0x0B, 10, 2, 3},
    {0x0F, 10, 4, 2},
    {0x09, 10, 5, 2},
    {0x0E, 10, 14, 1},
    {0x0D, 10, 15, 1},
    {0x08, 10, 16, 1},
    {0x1D, 12, 0, 8},
    {0x18, 12, 0, 9},
    {0x13, 12, 0, 10},
    {0x10, 12, 0, 11},
    {0x1B, 12, 1, 5},
    {0x14, 12, 2, 4},
    {0x1C, 12, 3, 3},
    {0x12, 12, 4, 3},
    {0x1E, 12, 6, 2},
    {0x15, 12, 7, 2},
    {0x11, 12, 8, 2},
    {0x1F, 12, 17, 1},
    {0x1A, 12, 18, 1},
    {0x19, 12, 19, 1},
    {0x17, 12, 20, 1},
    {0x16, 12, 21, 1},
    {0x1A, 13, 0, 12},
    {0x19, 13, 0, 13},
    {0x18, 13, 0, 14},
    {0x17, 13, 0, 15},
    {0x16, 13, 1, 6},
    {0x15, 13, 1, 7},
    {0x14, 13, 2, 5},
    {0x13, 13, 3, 4},
    {0x12, 13, 5, 3},
    {0x11, 13, 9, 2},
    {0x10, 13, 10, 2},
    {0x1F, 13, 22, 1},
    {0x1E, 13, 23, 1},
    {0x1D, 13, 24, 1},
    {0x1C, 13, 25, 1},
    {0x1B, 13, 26, 1},
    {0x1F, 14, 0, 16},
    {0x1E, 14, 0, 17},
    {0x1D, 14, 0, 18},
    {0x1C, 14, 0, 19},
    {0x1B, 14, 0, 20},
    {0x1A, 14, 0, 21},
    {0x19, 14, 0, 22},
    {0x18, 14, 0, 23},
    {0x17, 14, 0, 24},
    {0x16, 14, 0, 25},
    {0x15, 14, 0, 26},
    {0x14, 14, 0, 27},
    {0x13, 14, 0, 28},
    {0x12, 14, 0, 29},
    {0x11, 14, 0, 30},
    {0x10, 14, 0, 31},
    {0x18, 15, 0, 32},
    {0x17, 15, 0, 33},
    {0x16, 15, 0, 34},
    {0x15, 15, 0, 35},
    {0x14, 15, 0, 36},
    {0x13, 15, 0, 37},
    {0x12, 15, 0, 38},
    {0x11, 15, 0, 39},
    {0x10, 15, 0, 40},
    {0x1F, 15, 1, 8},
    {0x1E, 15, 1, 9},
    {0x1D, 15, 1, 10},
    {0x1C, 15, 1, 11},
    {0x1B, 15, 1, 12},
    {0x1A, 15, 1, 13},
    {0x19, 15, 1, 14},
    {0x13, 16, 1, 15},
    {0x12, 16, 1, 16},
    {0x11, 16, 1, 17},
    {0x10, 16, 1, 18},
    {0x14, 16, 6, 3},
    {0x1A, 16, 11, 2},
    {0x19, 16, 12, 2},
    {0x18, 16, 13, 2},
    {0x17, 16, 14, 2},
    {0x16, 16, 15, 2},
    {0x15, 16, 16, 2},
    {0x1F, 16, 27, 1},
    {0x1E, 16, 28, 1},
    {0x1D, 16, 29, 1},
    {0x1C, 16, 30, 1},
    {0x1B, 16, 31, 1},
};

// The first coefficient of a non-intra block: '1' is run 0, level 1 (in
// place of '11' and the end-of-block code '10'); all other codes as above.
inline constexpr DctCode kDctFirstCoefficient = {0x1, 1, 0, 1};

// Table B.15 (intra blocks with intra_vlc_format 1), the code words that
// differ from Table B.14: those of 10 bits or fewer. Longer codes (below
// 0x0200 in the next 16 bits) are Table B.14's.
inline constexpr DctCode kDctTableOne[] = {
    {0x6, 4, kDctRunEndOfBlock, 0},
    {0x2, 2, 0, 1},
    {0x2, 3, 1, 1},
    {0x6, 3, 0, 2},
    {0x5, 5, 2, 1},
    {0x7, 4, 0, 3},
    {0x7, 5, 3, 1},
    {0x6, 6, 4, 1},
    {0x6, 5, 1, 2},
    {0x7, 6, 5, 1},
    {0x6, 7, 6, 1},
    {0x4, 7, 7, 1},
    {0x1C, 5, 0, 4},
    {0x7, 7, 2, 2},
    {0x5, 7, 8, 1},
    {0x78, 7, 9, 1},
    {0x1, 6, kDctRunEscape, 0},
    {0x1D, 5, 0, 5},
    {0x5, 6, 0, 6},
    {0x79, 7, 1, 3},
    {0x26, 8, 3, 2},
    {0x7A, 7, 10, 1},
    {0x21, 8, 11, 1},
    {0x25, 8, 12, 1},
    {0x24, 8, 13, 1},
    {0x4, 6, 0, 7},
    {0x27, 8, 1, 4},
    {0xFC, 8, 2, 3},
    {0xFD, 8, 4, 2},
    {0x4, 9, 5, 2},
    {0x5, 9, 14, 1},
    {0x7, 9, 15, 1},
    {0xD, 10, 16, 1},
    {0x7B, 7, 0, 8},
    {0x7C, 7, 0, 9},
    {0x23, 8, 0, 10},
    {0x22, 8, 0, 11},
    {0x20, 8, 1, 5},
    {0xC, 10, 2, 4},
    {0xFA, 8, 0, 12},
    {0xFB, 8, 0, 13},
    {0xFE, 8, 0, 14},
    {0xFF, 8, 0, 15},
};

// dct_dc_size codes: index = size, {code, length}.
struct DcSizeCode {
    uint16_t code;
    uint8_t length;
};
// Table B.12, luminance (2 to 9 bits).
inline constexpr DcSizeCode kDcSizeLuma[12] = {
    {0x4, 3}, {0x0, 2}, {0x1, 2}, {0x5, 3}, {0x6, 3}, {0xE, 4},
    {0x1E, 5}, {0x3E, 6}, {0x7E, 7}, {0xFE, 8}, {0x1FE, 9}, {0x1FF, 9},
};
// Table B.13, chrominance (2 to 10 bits).
inline constexpr DcSizeCode kDcSizeChroma[12] = {
    {0x0, 2}, {0x1, 2}, {0x2, 2}, {0x6, 3}, {0xE, 4}, {0x1E, 5},
    {0x3E, 6}, {0x7E, 7}, {0xFE, 8}, {0x1FE, 9}, {0x3FE, 10}, {0x3FF, 10},
};

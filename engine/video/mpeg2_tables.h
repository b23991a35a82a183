// Fixed tables of the MPEG-1/MPEG-2 video decoder, from ISO/IEC 13818-2.
#pragma once

#include <cstdint>

// Scan position -> raster position: zigzag (alternate_scan 0) and the
// alternate scan (alternate_scan 1), Figure 7-2 and 7-3.
inline constexpr uint8_t kMpeg2Scan[2][64] = {
    {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63},
    {0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49,
     41, 33, 26, 18, 3,  11, 4,  12, 19, 27, 34, 42, 50, 58, 35, 43,
     51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44, 52, 60, 37, 45,
     53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63},
};
inline constexpr const uint8_t* kZigzagScan = kMpeg2Scan[0];

// The default intra quantiser matrix in raster order (6.3.11); the default
// non-intra matrix is 16 everywhere.
inline constexpr int32_t kDefaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34,
    16, 16, 22, 24, 27, 29, 34, 37,
    19, 22, 26, 27, 29, 34, 34, 38,
    22, 22, 26, 27, 29, 34, 37, 40,
    22, 26, 27, 29, 32, 35, 40, 48,
    26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69,
    27, 29, 35, 38, 46, 56, 69, 83,
};
inline constexpr int32_t kDefaultNonIntraValue = 16;

// quantiser_scale for q_scale_type 1 by quantiser_scale_code (Table 7-6).
inline constexpr int32_t kNonLinearQuantiserScale[32] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22,
    24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112,
};

// Pictures per second by frame_rate_code (Table 6-4); 0 is forbidden and
// 9-15 are reserved. Not to be confused with FrameRateTable, the title
// decoder's target rates.
inline constexpr double kMpegFrameRateByCode[16] = {
    0.0,  24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0, 60000.0 / 1001.0,
    60.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0,
};

// 8x8 blocks per macroblock by chroma_format (0 is reserved).
inline constexpr int32_t kBlocksPerMacroblock[4] = {0, 6, 8, 12};

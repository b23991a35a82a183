// Tables of ISO/IEC 11172-3 and ISO/IEC 13818-3 that the Layer I and II
// decoder walks: bit rates, sampling rates, the Layer II allocation tables and
// the quantisation classes.
#pragma once

#include <cstdint>

// Bit rates in kbit/s by [half rate][layer - 1][bit-rate index]; index 0 is
// free format and 15 is forbidden.
inline constexpr int16_t kMpaBitRates[2][3][16] = {
    {   // ISO/IEC 11172-3
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    },
    {   // ISO/IEC 13818-3 half sampling rates
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    },
};

// Sampling rates in Hz by [half rate][sampling index]; index 3 is reserved.
inline constexpr int32_t kMpaSampleRates[2][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
};

// Quantisation classes of Table 3-B.4: levels, bits per codeword (one
// codeword per three samples when grouped, else one per sample) and whether
// three samples share a codeword.
struct MpaQuantClass {
    int32_t levels;
    int32_t bits;
    bool grouped;
};

inline constexpr MpaQuantClass kMpaQuantClasses[17] = {
    {3, 5, true},      {5, 7, true},      {7, 3, false},     {9, 10, true},
    {15, 4, false},    {31, 5, false},    {63, 6, false},    {127, 7, false},
    {255, 8, false},   {511, 9, false},   {1023, 10, false}, {2047, 11, false},
    {4095, 12, false}, {8191, 13, false}, {16383, 14, false}, {32767, 15, false},
    {65535, 16, false},
};

// Class numbers into kMpaQuantClasses; kMpaNoClass marks allocation code 0.
enum : int8_t {
    kMpaNoClass = -1,
    kQ3 = 0, kQ5, kQ7, kQ9, kQ15, kQ31, kQ63, kQ127, kQ255, kQ511, kQ1023,
    kQ2047, kQ4095, kQ8191, kQ16383, kQ32767, kQ65535,
};

// One Layer II allocation table: four groups of sub-bands read with 4, 4, 3
// and 2 allocation bits; per group the count of sub-bands and the class of
// each allocation code.
struct MpaAllocTable {
    int8_t subbands[4];
    int8_t classes[4][16];
};

inline constexpr int kMpaAllocBits[4] = {4, 4, 3, 2};

// The class lists that the tables share.
#define MPA_CLASSES_A0 {kMpaNoClass, kQ3, kQ7, kQ15, kQ31, kQ63, kQ127, kQ255, kQ511, \
                        kQ1023, kQ2047, kQ4095, kQ8191, kQ16383, kQ32767, kQ65535}
#define MPA_CLASSES_A1 {kMpaNoClass, kQ3, kQ5, kQ7, kQ9, kQ15, kQ31, kQ63, kQ127, \
                        kQ255, kQ511, kQ1023, kQ2047, kQ4095, kQ8191, kQ65535}
#define MPA_CLASSES_A2 {kMpaNoClass, kQ3, kQ5, kQ7, kQ9, kQ15, kQ31, kQ65535}
#define MPA_CLASSES_A3 {kMpaNoClass, kQ3, kQ5, kQ65535}
#define MPA_CLASSES_C0 {kMpaNoClass, kQ3, kQ5, kQ9, kQ15, kQ31, kQ63, kQ127, kQ255, \
                        kQ511, kQ1023, kQ2047, kQ4095, kQ8191, kQ16383, kQ32767}
#define MPA_CLASSES_C2 {kMpaNoClass, kQ3, kQ5, kQ9, kQ15, kQ31, kQ63, kQ127}
#define MPA_CLASSES_LSF0 {kMpaNoClass, kQ3, kQ5, kQ7, kQ9, kQ15, kQ31, kQ63, kQ127, \
                          kQ255, kQ511, kQ1023, kQ2047, kQ4095, kQ8191, kQ16383}
#define MPA_CLASSES_LSF3 {kMpaNoClass, kQ3, kQ5, kQ9}

// Tables 3-B.2a to 3-B.2d of ISO/IEC 11172-3 and Table B.1 of ISO/IEC 13818-3.
inline constexpr MpaAllocTable kMpaTableB2a = {
    {3, 8, 12, 4}, {MPA_CLASSES_A0, MPA_CLASSES_A1, MPA_CLASSES_A2, MPA_CLASSES_A3}};
inline constexpr MpaAllocTable kMpaTableB2b = {
    {3, 8, 12, 7}, {MPA_CLASSES_A0, MPA_CLASSES_A1, MPA_CLASSES_A2, MPA_CLASSES_A3}};
inline constexpr MpaAllocTable kMpaTableB2c = {
    {2, 0, 6, 0}, {MPA_CLASSES_C0, {}, MPA_CLASSES_C2, {}}};
inline constexpr MpaAllocTable kMpaTableB2d = {
    {2, 0, 10, 0}, {MPA_CLASSES_C0, {}, MPA_CLASSES_C2, {}}};
inline constexpr MpaAllocTable kMpaTableLsf = {
    {4, 0, 7, 19}, {MPA_CLASSES_LSF0, {}, MPA_CLASSES_C2, MPA_CLASSES_LSF3}};

#undef MPA_CLASSES_A0
#undef MPA_CLASSES_A1
#undef MPA_CLASSES_A2
#undef MPA_CLASSES_A3
#undef MPA_CLASSES_C0
#undef MPA_CLASSES_C2
#undef MPA_CLASSES_LSF0
#undef MPA_CLASSES_LSF3

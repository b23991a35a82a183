// Variable-length codes of the macroblock layer, ISO/IEC 13818-2 Annex B
// (shared with ISO/IEC 11172-2): macroblock_address_increment (B.1),
// macroblock_type for I, P and B pictures (B.2-B.4), coded_block_pattern
// (B.9) and motion_code (B.10). Each code list is turned, at compile time,
// into a look-up table indexed by the next n bits of the stream.
#pragma once

#include <array>
#include <cstdint>

struct Mpeg2Code {
    uint16_t bits;     // the code, right-aligned
    uint8_t length;    // in bits
    int8_t value;
};

struct Mpeg2VlcEntry {
    int8_t value;      // kMpeg2VlcInvalid where no code matches
    uint8_t length;
};

constexpr int8_t kMpeg2VlcInvalid = -1;

// macroblock_address_increment values beyond 1..33.
constexpr int8_t kMbaEscape = 34;     // adds 33
constexpr int8_t kMbaStuffing = 35;   // MPEG-1 macroblock stuffing, dropped

inline constexpr Mpeg2Code kMbaCodes[] = {
    {0b1, 1, 1},
    {0b011, 3, 2},           {0b010, 3, 3},
    {0b0011, 4, 4},          {0b0010, 4, 5},
    {0b00011, 5, 6},         {0b00010, 5, 7},
    {0b0000111, 7, 8},       {0b0000110, 7, 9},
    {0b00001011, 8, 10},     {0b00001010, 8, 11},
    {0b00001001, 8, 12},     {0b00001000, 8, 13},
    {0b00000111, 8, 14},     {0b00000110, 8, 15},
    {0b0000010111, 10, 16},  {0b0000010110, 10, 17},
    {0b0000010101, 10, 18},  {0b0000010100, 10, 19},
    {0b0000010011, 10, 20},  {0b0000010010, 10, 21},
    {0b00000100011, 11, 22}, {0b00000100010, 11, 23},
    {0b00000100001, 11, 24}, {0b00000100000, 11, 25},
    {0b00000011111, 11, 26}, {0b00000011110, 11, 27},
    {0b00000011101, 11, 28}, {0b00000011100, 11, 29},
    {0b00000011011, 11, 30}, {0b00000011010, 11, 31},
    {0b00000011001, 11, 32}, {0b00000011000, 11, 33},
    {0b00000001000, 11, kMbaEscape},
    {0b00000001111, 11, kMbaStuffing},
};

// macroblock_type bits: 1 intra, 2 pattern, 4 backward, 8 forward, 16 quant.
inline constexpr Mpeg2Code kMbTypeICodes[] = {
    {0b1, 1, 1},              // intra
    {0b01, 2, 16 | 1},        // intra, quant
};

inline constexpr Mpeg2Code kMbTypePCodes[] = {
    {0b1, 1, 8 | 2},          // MC, coded
    {0b01, 2, 2},             // no MC, coded
    {0b001, 3, 8},            // MC, not coded
    {0b00011, 5, 1},          // intra
    {0b00010, 5, 16 | 8 | 2}, // MC, coded, quant
    {0b00001, 5, 16 | 2},     // no MC, coded, quant
    {0b000001, 6, 16 | 1},    // intra, quant
};

inline constexpr Mpeg2Code kMbTypeBCodes[] = {
    {0b10, 2, 8 | 4},              // interpolated, not coded
    {0b11, 2, 8 | 4 | 2},          // interpolated, coded
    {0b010, 3, 4},                 // backward, not coded
    {0b011, 3, 4 | 2},             // backward, coded
    {0b0010, 4, 8},                // forward, not coded
    {0b0011, 4, 8 | 2},            // forward, coded
    {0b00011, 5, 1},               // intra
    {0b00010, 5, 16 | 8 | 4 | 2},  // interpolated, coded, quant
    {0b000011, 6, 16 | 8 | 2},     // forward, coded, quant
    {0b000010, 6, 16 | 4 | 2},     // backward, coded, quant
    {0b000001, 6, 16 | 1},         // intra, quant
};

inline constexpr Mpeg2Code kCbpCodes[] = {
    {0b111, 3, 60},
    {0b1101, 4, 4},        {0b1100, 4, 8},        {0b1011, 4, 16},       {0b1010, 4, 32},
    {0b10011, 5, 12},      {0b10010, 5, 48},      {0b10001, 5, 20},      {0b10000, 5, 40},
    {0b01111, 5, 28},      {0b01110, 5, 44},      {0b01101, 5, 52},      {0b01100, 5, 56},
    {0b01011, 5, 1},       {0b01010, 5, 61},      {0b01001, 5, 2},       {0b01000, 5, 62},
    {0b001111, 6, 24},     {0b001110, 6, 36},     {0b001101, 6, 3},      {0b001100, 6, 63},
    {0b0010111, 7, 5},     {0b0010110, 7, 9},     {0b0010101, 7, 17},    {0b0010100, 7, 33},
    {0b0010011, 7, 6},     {0b0010010, 7, 10},    {0b0010001, 7, 18},    {0b0010000, 7, 34},
    {0b00011111, 8, 7},    {0b00011110, 8, 11},   {0b00011101, 8, 19},   {0b00011100, 8, 35},
    {0b00011011, 8, 13},   {0b00011010, 8, 49},   {0b00011001, 8, 21},   {0b00011000, 8, 41},
    {0b00010111, 8, 14},   {0b00010110, 8, 50},   {0b00010101, 8, 22},   {0b00010100, 8, 42},
    {0b00010011, 8, 15},   {0b00010010, 8, 51},   {0b00010001, 8, 23},   {0b00010000, 8, 43},
    {0b00001111, 8, 25},   {0b00001110, 8, 37},   {0b00001101, 8, 26},   {0b00001100, 8, 38},
    {0b00001011, 8, 29},   {0b00001010, 8, 45},   {0b00001001, 8, 53},   {0b00001000, 8, 57},
    {0b00000111, 8, 30},   {0b00000110, 8, 46},   {0b00000101, 8, 54},   {0b00000100, 8, 58},
    {0b000000111, 9, 31},  {0b000000110, 9, 47},  {0b000000101, 9, 55},  {0b000000100, 9, 59},
    {0b000000011, 9, 27},  {0b000000010, 9, 39},  {0b000000001, 9, 0},
};

// motion_code magnitudes; every code but that of 0 is followed by a sign bit.
inline constexpr Mpeg2Code kMotionCodes[] = {
    {0b1, 1, 0},
    {0b01, 2, 1},
    {0b001, 3, 2},
    {0b0001, 4, 3},
    {0b000011, 6, 4},
    {0b0000101, 7, 5},     {0b0000100, 7, 6},     {0b0000011, 7, 7},
    {0b000001011, 9, 8},   {0b000001010, 9, 9},   {0b000001001, 9, 10},
    {0b0000010001, 10, 11}, {0b0000010000, 10, 12},
    {0b0000001111, 10, 13}, {0b0000001110, 10, 14},
    {0b0000001101, 10, 15}, {0b0000001100, 10, 16},
};

// The look-up table of a code list over the next kBits bits.
template <int kBits, size_t kCount>
constexpr std::array<Mpeg2VlcEntry, (1 << kBits)> mpeg2_vlc_table(const Mpeg2Code (&codes)[kCount])
{
    std::array<Mpeg2VlcEntry, (1 << kBits)> table{};
    for (auto& e : table)
        e = Mpeg2VlcEntry{kMpeg2VlcInvalid, 0};
    for (const Mpeg2Code& c : codes) {
        const int free_bits = kBits - c.length;
        const int first = c.bits << free_bits;
        for (int v = first; v < first + (1 << free_bits); ++v)
            table[v] = Mpeg2VlcEntry{c.value, c.length};
    }
    return table;
}

inline constexpr auto kMbaTable = mpeg2_vlc_table<11>(kMbaCodes);
// macroblock_type tables over the next 6 bits. Where no code matches the
// length is 0 and the value is what an invalid code gives: intra with
// quantiser in I pictures, 0 in P and B pictures.
template <size_t kCount>
constexpr std::array<Mpeg2VlcEntry, 64> mpeg2_type_table(const Mpeg2Code (&codes)[kCount],
                                                         int8_t invalid_value)
{
    std::array<Mpeg2VlcEntry, 64> table = mpeg2_vlc_table<6>(codes);
    for (auto& e : table)
        if (e.value == kMpeg2VlcInvalid)
            e = Mpeg2VlcEntry{invalid_value, 0};
    return table;
}

inline constexpr auto kMbTypeITable = mpeg2_type_table(kMbTypeICodes, 16 | 1);
inline constexpr auto kMbTypePTable = mpeg2_type_table(kMbTypePCodes, 0);
inline constexpr auto kMbTypeBTable = mpeg2_type_table(kMbTypeBCodes, 0);
inline constexpr auto kCbpTable = mpeg2_vlc_table<9>(kCbpCodes);
// motion_code with its sign bit over the next 11 bits: the signed value and
// the length of code and sign together; length 0 where no code matches.
inline constexpr std::array<Mpeg2VlcEntry, 2048> kMotionCodeSignedTable = [] {
    constexpr int kBits = 11;
    std::array<Mpeg2VlcEntry, 2048> table{};
    for (auto& e : table)
        e = Mpeg2VlcEntry{0, 0};
    for (const Mpeg2Code& c : kMotionCodes) {
        const int length = c.value == 0 ? c.length : c.length + 1;
        const int free_bits = kBits - length;
        const int first = c.bits << (kBits - c.length);
        // The sign bit follows the code: the upper half of the code's range.
        const int negative = c.value == 0 ? 0 : 1 << free_bits;
        for (int v = 0; v < (1 << free_bits); ++v) {
            table[first + v] = Mpeg2VlcEntry{c.value, uint8_t(length)};
            if (negative)
                table[first + negative + v] = Mpeg2VlcEntry{int8_t(-c.value), uint8_t(length)};
        }
    }
    return table;
}();

// Data tables of ATSC A/52 (Digital Audio Compression Standard, AC-3) that
// the decoder walks. Tables the standard defines by a rule (band limits,
// masking bins, CRC) are built here at compile time from that rule.
#pragma once

#include <array>
#include <cstdint>

namespace ac3_tables {

// A/52 Table 5.18: nominal bit rate (kbit/s) of frmsizecod / 2.
inline constexpr uint16_t kBitRate[19] = {
    32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
    192, 224, 256, 320, 384, 448, 512, 576, 640,
};

// A/52 Table 5.18 as one row per frmsizecod, 16-bit words per syncframe
// for fscod 0 (48 kHz), 1 (44.1 kHz), 2 (32 kHz). A frame lasts 1536
// samples, so the size is bitrate x 1536 / rate / 16 words; at 44.1 kHz the
// fraction is dropped and the odd code of each pair adds one padding word.
// Codes 38..63 are not defined and hold 0.
struct FrameSizeRow {
    uint16_t bit_rate;
    uint16_t words[3];
};
constexpr std::array<FrameSizeRow, 64> make_frame_sizes()
{
    std::array<FrameSizeRow, 64> rows{};
    for (int code = 0; code < 38; ++code) {
        uint32_t rate = kBitRate[code / 2];
        rows[code].bit_rate = static_cast<uint16_t>(rate);
        rows[code].words[0] = static_cast<uint16_t>(rate * 2);
        rows[code].words[1] = static_cast<uint16_t>(rate * 1000 * 1536 / 44100 / 16 + (code & 1));
        rows[code].words[2] = static_cast<uint16_t>(rate * 3);
    }
    return rows;
}
inline constexpr std::array<FrameSizeRow, 64> kFrameSizes = make_frame_sizes();

inline constexpr int32_t kSamplingRate[3] = {48000, 44100, 32000};

// Full-bandwidth channels by acmod (A/52 Table 5.8).
inline constexpr uint16_t kNfchans[8] = {2, 1, 2, 3, 3, 4, 4, 5};

// Bit-allocation parameters (A/52 Tables 7.6 to 7.11).
inline constexpr int32_t kSlowDecay[4] = {0x0f, 0x11, 0x13, 0x15};
inline constexpr int32_t kFastDecay[4] = {0x3f, 0x53, 0x67, 0x7b};
inline constexpr int32_t kSlowGain[4] = {0x540, 0x4d8, 0x478, 0x410};
inline constexpr int32_t kDbPerBit[4] = {0x000, 0x700, 0x900, 0xb00};
inline constexpr int32_t kFloor[8] = {0x2f0, 0x2b0, 0x270, 0x230, 0x1f0, 0x170, 0x0f0, -0x800};
inline constexpr int32_t kFastGain[8] = {0x080, 0x100, 0x180, 0x200, 0x280, 0x300, 0x380, 0x400};

// Band widths of the 50 bit-allocation bands (A/52 Table 7.35): 28 single
// bins, then 7 bands of 3, 6 of 6, 4 of 12 and 5 of 24, ending at bin 253.
constexpr int band_size(int band)
{
    return band < 28 ? 1 : band < 35 ? 3 : band < 41 ? 6 : band < 45 ? 12 : 24;
}
constexpr std::array<uint8_t, 50> make_band_start()
{
    std::array<uint8_t, 50> start{};
    int bin = 0;
    for (int band = 0; band < 50; ++band) {
        start[band] = static_cast<uint8_t>(bin);
        bin += band_size(band);
    }
    return start;
}
inline constexpr std::array<uint8_t, 50> kBandStart = make_band_start();
constexpr std::array<uint8_t, 50> make_band_size()
{
    std::array<uint8_t, 50> size{};
    for (int band = 0; band < 50; ++band)
        size[band] = static_cast<uint8_t>(band_size(band));
    return size;
}
inline constexpr std::array<uint8_t, 50> kBandSize = make_band_size();
// The band of each bin (masktab); bins 253..255 are not coded and map to 0.
constexpr std::array<uint8_t, 256> make_mask_table()
{
    std::array<uint8_t, 256> mask{};
    for (int band = 0; band < 50; ++band)
        for (int bin = kBandStart[band]; bin < kBandStart[band] + kBandSize[band]; ++bin)
            mask[bin] = static_cast<uint8_t>(band);
    return mask;
}
inline constexpr std::array<uint8_t, 256> kMaskTable = make_mask_table();

// Log-addition table (A/52 Table 7.12): the PSD increase, in 1/128 of
// 6 dB, when two powers a quarter dB step apart are added.
inline constexpr uint8_t kLogAdd[256] = {
    64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 52, 51, 50,
    49, 48, 47, 47, 46, 45, 44, 44, 43, 42, 41, 41, 40, 39, 38, 38,
    37, 36, 36, 35, 35, 34, 33, 33, 32, 32, 31, 30, 30, 29, 29, 28,
    28, 27, 27, 26, 26, 25, 25, 24, 24, 23, 23, 22, 22, 21, 21, 21,
    20, 20, 19, 19, 19, 18, 18, 18, 17, 17, 17, 16, 16, 16, 15, 15,
    15, 14, 14, 14, 13, 13, 13, 13, 12, 12, 12, 12, 11, 11, 11, 11,
    10, 10, 10, 10, 10, 9, 9, 9, 9, 9, 8, 8, 8, 8, 8, 8,
    7, 7, 7, 7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5,
    5, 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Hearing threshold by band (A/52 Table 7.13), one row per fscod.
inline constexpr int16_t kHearingThreshold[3][50] = {
    {0x04d0, 0x04d0, 0x0440, 0x0400, 0x03e0, 0x03c0, 0x03b0, 0x03b0, 0x03a0, 0x03a0,
     0x03a0, 0x03a0, 0x03a0, 0x0390, 0x0390, 0x0390, 0x0380, 0x0380, 0x0370, 0x0370,
     0x0360, 0x0360, 0x0350, 0x0350, 0x0340, 0x0340, 0x0330, 0x0320, 0x0310, 0x0300,
     0x02f0, 0x02f0, 0x02f0, 0x02f0, 0x0300, 0x0310, 0x0340, 0x0390, 0x03e0, 0x0420,
     0x0460, 0x0490, 0x04a0, 0x0460, 0x0440, 0x0440, 0x0520, 0x0800, 0x0840, 0x0840},
    {0x04f0, 0x04f0, 0x0460, 0x0410, 0x03e0, 0x03d0, 0x03c0, 0x03b0, 0x03b0, 0x03a0,
     0x03a0, 0x03a0, 0x03a0, 0x03a0, 0x0390, 0x0390, 0x0390, 0x0380, 0x0380, 0x0380,
     0x0370, 0x0370, 0x0360, 0x0360, 0x0350, 0x0350, 0x0340, 0x0340, 0x0320, 0x0310,
     0x0300, 0x02f0, 0x02f0, 0x02f0, 0x02f0, 0x0300, 0x0320, 0x0350, 0x0390, 0x03e0,
     0x0420, 0x0450, 0x04a0, 0x0490, 0x0460, 0x0440, 0x0480, 0x0630, 0x0840, 0x0840},
    {0x0580, 0x0580, 0x04b0, 0x0450, 0x0420, 0x03f0, 0x03e0, 0x03d0, 0x03c0, 0x03b0,
     0x03b0, 0x03b0, 0x03a0, 0x03a0, 0x03a0, 0x03a0, 0x03a0, 0x03a0, 0x03a0, 0x03a0,
     0x0390, 0x0390, 0x0390, 0x0390, 0x0380, 0x0380, 0x0380, 0x0370, 0x0360, 0x0350,
     0x0340, 0x0330, 0x0320, 0x0310, 0x0300, 0x02f0, 0x02f0, 0x02f0, 0x0300, 0x0310,
     0x0330, 0x0350, 0x03c0, 0x0410, 0x0470, 0x04a0, 0x0460, 0x0440, 0x0450, 0x04e0},
};

// Bit-allocation pointer by masked PSD / 32 (A/52 Table 7.16).
inline constexpr uint8_t kBapTable[64] = {
    0, 1, 1, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6,
    6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 10,
    10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14,
    14, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15, 15,
};

// Symmetric quantiser levels for bap 1..5 (A/52 Tables 7.19 to 7.23) as
// 16-bit fractions of 32768, truncated toward zero: level i of n is
// (2i - n + 1) / n.
inline constexpr int16_t kLevels3[3] = {-21845, 0, 21845};
inline constexpr int16_t kLevels5[5] = {-26214, -13107, 0, 13107, 26214};
inline constexpr int16_t kLevels7[7] = {-28086, -18724, -9362, 0, 9362, 18724, 28086};
inline constexpr int16_t kLevels11[11] = {-29789, -23831, -17873, -11915, -5957, 0,
                                          5957, 11915, 17873, 23831, 29789};
inline constexpr int16_t kLevels15[15] = {-30583, -26214, -21845, -17476, -13107,
                                          -8738, -4369, 0, 4369, 8738, 13107,
                                          17476, 21845, 26214, 30583};
// Grouped mantissas (A/52 section 7.3.5): a group code of bap 1, 2 or 4
// holds three, three or two levels, the first in the most significant
// place. Row g lists them in the order they are read.
template <int Levels, int Count, int Codes>
constexpr std::array<std::array<int16_t, Count>, Codes> make_groups(const int16_t (&levels)[Levels])
{
    std::array<std::array<int16_t, Count>, Codes> table{};
    for (int g = 0; g < Codes; ++g) {
        int rest = g;
        for (int i = Count - 1; i >= 0; --i) {
            table[g][i] = levels[rest % Levels];
            rest /= Levels;
        }
    }
    return table;
}
inline constexpr auto kGroups3 = make_groups<3, 3, 27>(kLevels3);
inline constexpr auto kGroups5 = make_groups<5, 3, 125>(kLevels5);
inline constexpr auto kGroups11 = make_groups<11, 2, 121>(kLevels11);
static_assert(kGroups3[26][0] == 21845 && kGroups3[5][0] == -21845 && kGroups3[5][1] == 0 &&
              kGroups3[5][2] == 21845);
static_assert(kGroups5[124][2] == 26214 && kGroups5[7][1] == -13107 && kGroups5[7][2] == 0);
static_assert(kGroups11[120][1] == 29789 && kGroups11[12][0] == -23831 && kGroups11[12][1] == -23831);

// Bits of an asymmetric mantissa for bap 6..15 (A/52 Table 7.18).
inline constexpr uint8_t kMantissaBits[16] = {0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16};

// Downmix levels by cmixlev and surmixlev code; code 3 is reserved and
// taken like code 1.
inline constexpr double kCenterLevel[4] = {0.2928, 0.2468, 0.2071, 0.2468};
inline constexpr double kSurroundLevel[4] = {0.2928, 0.2071, 0.0, 0.2071};

// Rematrixing bands, inclusive bin limits (A/52 Table 7.25).
inline constexpr uint8_t kRematrixStart[4] = {13, 25, 37, 61};
inline constexpr uint8_t kRematrixEnd[4] = {24, 36, 60, 252};

// CRC-16 of polynomial x^16 + x^15 + x^2 + 1, most significant bit first.
constexpr std::array<uint16_t, 256> make_crc_table()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) : (crc << 1);
        table[byte] = static_cast<uint16_t>(crc);
    }
    return table;
}
inline constexpr std::array<uint16_t, 256> kCrcTable = make_crc_table();

// The same CRC eight bytes at a time: row k gives the CRC of a byte followed
// by k zero bytes. The CRC is linear, so the state after eight bytes is the
// sum of the rows for (state high byte ^ b0), (state low byte ^ b1), b2 ... b7.
constexpr std::array<std::array<uint16_t, 256>, 8> make_crc_slices()
{
    std::array<std::array<uint16_t, 256>, 8> slices{};
    slices[0] = make_crc_table();
    for (int k = 1; k < 8; ++k) {
        for (int x = 0; x < 256; ++x) {
            const uint16_t previous = slices[k - 1][x];
            slices[k][x] = static_cast<uint16_t>(((previous << 8) & 0xFFFF) ^ slices[0][previous >> 8]);
        }
    }
    return slices;
}
inline constexpr std::array<std::array<uint16_t, 256>, 8> kCrcSlices = make_crc_slices();

}  // namespace ac3_tables

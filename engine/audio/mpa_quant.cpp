// Requantisation helpers: the scale factors of Table 3-B.1 and the digits of
// grouped codewords (3, 5 and 9 levels).
#include <array>
#include <cmath>

#include "engine/audio/mpa_internal.h"

namespace {

// Digits of every codeword that `bits` bits can carry; the codewords at or
// above levels^3 (and the all-ones code) are invalid and read as silence.
template <int Levels, int Bits>
constexpr std::array<std::array<int8_t, 3>, (1 << Bits)> make_group_table()
{
    std::array<std::array<int8_t, 3>, (1 << Bits)> table{};
    for (int code = 0; code < Levels * Levels * Levels; ++code) {
        int rest = code;
        for (int d = 0; d < 3; ++d) {
            table[code][d] = static_cast<int8_t>(rest % Levels - (Levels - 1) / 2);
            rest /= Levels;
        }
    }
    return table;
}

constexpr auto kGroup3 = make_group_table<3, 5>();
constexpr auto kGroup5 = make_group_table<5, 7>();
constexpr auto kGroup9 = make_group_table<9, 10>();
constexpr int8_t kSilence[3] = {0, 0, 0};

const std::array<float, 64> kScaleFactors = [] {
    std::array<float, 64> table{};
    for (int i = 0; i < 63; ++i)
        table[i] = static_cast<float>(2.0 * std::exp2(-i / 3.0));
    table[63] = 1e-20f;  // not a valid index; the standard leaves it undefined
    return table;
}();

}  // namespace

MpaGroupTable mpa_group_table(int levels)
{
    switch (levels) {
    case 3:
        return {kGroup3.data(), static_cast<uint32_t>(kGroup3.size())};
    case 5:
        return {kGroup5.data(), static_cast<uint32_t>(kGroup5.size())};
    case 9:
        return {kGroup9.data(), static_cast<uint32_t>(kGroup9.size())};
    default:
        return {nullptr, 0};
    }
}

const int8_t* mpa_group_digits(int levels, uint32_t codeword)
{
    const MpaGroupTable table = mpa_group_table(levels);
    return codeword < table.size ? table.digits[codeword].data() : kSilence;
}

float mpa_scale_factor(int index)
{
    return kScaleFactors[static_cast<size_t>(index) & 63];
}

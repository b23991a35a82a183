// Shared set-up of the subpicture decoder tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/subpic/subpic.h"
#include "engine/subpic/subpic_state.h"

// A palette whose Y, Cr and Cb differ in every entry and from each other,
// so that a swapped channel or index shows.
inline void subpic_test_palette(uint8_t palette[16][3])
{
    for (int i = 0; i < 16; ++i) {
        palette[i][0] = static_cast<uint8_t>(20 + i * 13);   // Y
        palette[i][1] = static_cast<uint8_t>(60 + i * 5);    // Cr
        palette[i][2] = static_cast<uint8_t>(230 - i * 9);   // Cb
    }
}

// Options, palette, geometry and init for one test.
inline void subpic_test_open(int width, int height, int colour_flag = 1, int shift = 0)
{
    uint8_t palette[16][3];
    subpic_test_palette(palette);
    subpic_free_planes();
    subpic_set_options(0, colour_flag, shift);
    subpic_set_palette(palette);
    subpic_set_picture_geometry(width, height, 1);
    subpic_init();
}

inline void subpic_test_feed(const std::vector<uint8_t>& unit, double time_base = 0.0)
{
    subpic_begin_packet(1, time_base);
    subpic_add_data(unit.data(), static_cast<int>(unit.size()));
}

inline uint8_t subpic_test_alpha(int x, int y)
{
    return g_subpic.planes.alpha[static_cast<size_t>(y) * g_subpic.settings.width + x];
}
inline uint8_t subpic_test_luma(int x, int y)
{
    return g_subpic.planes.y[static_cast<size_t>(y) * g_subpic.settings.width + x];
}

// The pixel values drawn on picture row y from column x over n columns, as
// the palette index each shows ('0'-'f'), or '.' where alpha is 0 - under
// the test palette the Y value identifies the index.
inline std::string subpic_test_row(int x, int y, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (subpic_test_alpha(x + i, y) == 0) {
            text += '.';
            continue;
        }
        int index = (subpic_test_luma(x + i, y) - 20) / 13;
        text += "0123456789abcdef"[index & 15];
    }
    return text;
}

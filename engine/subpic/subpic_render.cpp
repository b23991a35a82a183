// Run-length decoding of one field into the overlay planes.
//
// Codes (DVD-Video subpicture, 2 bits of pixel value and a run length, read
// high nibble first): 4 bits for runs 1-3, 8 bits for 4-15, 12 bits for
// 16-63, 16 bits for 64-255; a 16-bit code with a zero length fills the rest
// of the line.
#include <algorithm>

#include "engine/subpic/subpic_internal.h"
#include "engine/subpic/subpic_state.h"

namespace {

// Writes `count` pixels of pixel value `value` at area column x of area line
// `line`, clipped to the picture; widens the band when a visible pixel
// landed.
void write_pixels(int line, int x, int count, int value)
{
    const SubpicSettings& s = g_subpic.settings;
    SubpicPlanes& p = g_subpic.planes;
    SubpicUnit& u = g_subpic.unit;
    const SubpicRender& r = g_subpic.render;
    if (count <= 0 || p.alpha.empty())
        return;
    int row = r.area_y + line;
    if (row < 0 || row >= s.height)
        return;
    int from = std::max(r.area_x + x, 0);
    int to = std::min(r.area_x + x + count, s.width);
    if (from >= to)
        return;
    uint8_t contrast = u.contrast_map[value];
    const uint8_t* colour = u.palette[u.colour_map[value]];
    size_t at = static_cast<size_t>(row) * static_cast<size_t>(s.width);
    std::fill(p.alpha.begin() + at + from, p.alpha.begin() + at + to,
              static_cast<uint8_t>(contrast * 16));
    std::fill(p.y.begin() + at + from, p.y.begin() + at + to, colour[0]);
    std::fill(p.cb.begin() + at + from, p.cb.begin() + at + to, colour[2]);
    std::fill(p.cr.begin() + at + from, p.cr.begin() + at + to, colour[1]);
    if (contrast != 0) {
        u.band_first = std::min(u.band_first, row);
        u.band_last = std::max(u.band_last, row);
    }
}

}  // namespace

void subpic_begin_render(int x1, int y1, int width, int height,
                         uint16_t contrast_word, uint16_t colour_word)
{
    SubpicUnit& u = g_subpic.unit;
    const SubpicSettings& s = g_subpic.settings;
    for (int value = 0; value < 4; ++value) {
        u.contrast_map[value] = (contrast_word >> (4 * value)) & 0x0F;
        u.colour_map[value] = (colour_word >> (4 * value)) & 0x0F;
    }
    for (int i = 0; i < 16; ++i) {
        if (s.colour_flag) {
            for (int c = 0; c < 3; ++c)
                u.palette[i][c] = s.title_palette[i][c];
        } else {
            uint8_t luma = i == 0 ? 0 : 255;
            u.palette[i][0] = luma;
            u.palette[i][1] = 128;
            u.palette[i][2] = 128;
        }
    }
    std::fill(g_subpic.planes.alpha.begin(), g_subpic.planes.alpha.end(), uint8_t{0});
    SubpicRender& r = g_subpic.render;
    r.area_x = x1;
    r.area_y = y1;
    r.area_width = width;
    r.area_height = height;
    r.x = 0;
    r.line = 0;
    r.done = false;
    u.band_first = s.height;
    u.band_last = -1;
}

void subpic_next_line()
{
    SubpicRender& r = g_subpic.render;
    r.line += 2;
    if (r.line >= r.area_height)
        r.done = true;
    subpic_align_nibble();
}

void subpic_draw_run(int code)
{
    SubpicRender& r = g_subpic.render;
    if (code == 0 || r.line >= r.area_height || g_subpic.planes.alpha.empty())
        return;
    int value = code & 3;
    int length = code >> 2;
    if (r.x + length < r.area_width) {
        write_pixels(r.line, r.x, length, value);
        r.x += length;
        return;
    }
    // The run reaches the right edge: draw up to it; what passes the edge is
    // skipped at the start of the field's next line. x may already lie past
    // the edge after an earlier overflow, hence the clamp.
    write_pixels(r.line, r.x, std::max(r.area_width - r.x, 0), value);
    subpic_next_line();
    r.x = r.x + length - r.area_width;
}

void subpic_fill_line(int value)
{
    SubpicRender& r = g_subpic.render;
    if (r.line < r.area_height)
        write_pixels(r.line, r.x, std::max(r.area_width - r.x, 0), value);
    subpic_next_line();
    r.x = 0;
}

void subpic_decode_field(int start, int end, int first_line)
{
    SubpicRender& r = g_subpic.render;
    r.read_position = start;
    r.read_limit = end;
    r.low_nibble = false;
    r.overrun = false;
    r.x = 0;
    r.line = first_line;
    r.done = r.line >= r.area_height;
    while (!r.done && r.read_position < r.read_limit) {
        int code = subpic_get_nibble();
        bool end_of_line = false;
        if (code < 4) {
            int second = subpic_get_nibble();
            if (code != 0) {
                code = code << 4 | second;
            } else if (second >= 4) {
                code = second << 4 | subpic_get_nibble();
            } else if (second != 0) {
                code = second << 8 | subpic_get_nibble() << 4;
                code |= subpic_get_nibble();
            } else {
                code = subpic_get_nibble() << 4;
                code |= subpic_get_nibble();
                end_of_line = true;
            }
        }
        // A code cut by the end of the field's data is not drawn.
        if (r.overrun)
            break;
        if (end_of_line)
            subpic_fill_line(code & 3);
        else
            subpic_draw_run(code);
    }
}

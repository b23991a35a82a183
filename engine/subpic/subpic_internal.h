// The subpicture decoder's internal steps, shared by its files and reachable
// by its tests. All work on g_subpic.
#pragma once

#include <cstdint>

// Readers over g_subpic.buffer from render.read_position up to
// render.read_limit. A read at or past the limit yields 0 and sets
// render.overrun, so a unit that lies about its offsets cannot make them
// read outside the unit.
int subpic_get_nibble();     // high nibble first
void subpic_align_nibble();  // skips a pending low nibble
int subpic_get_byte();       // aligns first
int subpic_get_word();       // big-endian; aligns first
void subpic_copy_bytes(uint8_t* target, const uint8_t* source, int n);

// Parses the completed unit in the buffer (size and control offset in
// g_subpic.assembly) and renders its bitmap into the overlay planes.
void subpic_parse_control();

// Sets the maps and the palette, clears the alpha plane and puts drawing at
// the area's top-left corner.
void subpic_begin_render(int x1, int y1, int width, int height,
                         uint16_t contrast_word, uint16_t colour_word);
// Moves to the next line of the same field.
void subpic_next_line();
// Draws one run: pixel value code & 3, length code >> 2.
void subpic_draw_run(int code);
// The end-of-line code: fills the rest of the line with pixel value `value`
// and moves to the next line.
void subpic_fill_line(int value);
// Decodes the run-length codes of one field from byte `start` up to byte
// `end` of the unit, beginning at area line `first_line` (0 top, 1 bottom).
void subpic_decode_field(int start, int end, int first_line);

// Keeps the unit just parsed (its interval and its band rows) for
// subpic_blend_at; the oldest kept unit goes beyond kSubpicKeptUnits.
void subpic_keep_unit();

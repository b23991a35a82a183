// Hand-built DVD subpicture units for the tests: a nibble writer for the
// run-length codes and a unit layout helper.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Writes run-length codes high nibble first.
class NibbleWriter {
public:
    void nibble(int value)
    {
        if (!half_) {
            bytes_.push_back(static_cast<uint8_t>((value & 15) << 4));
        } else {
            bytes_.back() |= static_cast<uint8_t>(value & 15);
        }
        half_ = !half_;
    }
    void nibbles(std::initializer_list<int> values)
    {
        for (int v : values)
            nibble(v);
    }
    // One run in its shortest code (length 1..255, pixel value 0..3).
    void run(int length, int value)
    {
        int code = length << 2 | value;
        if (length < 4) {
            nibble(code);
        } else if (length < 16) {
            nibbles({code >> 4, code});
        } else if (length < 64) {
            nibbles({0, code >> 4, code});
        } else {
            nibbles({0, code >> 8, code >> 4, code});
        }
    }
    // Any length: split into codes of at most 255.
    void long_run(int length, int value)
    {
        while (length > 0) {
            int piece = length > 255 ? 255 : length;
            run(piece, value);
            length -= piece;
        }
    }
    // The end-of-line code: the rest of the line in `value`.
    void end_of_line(int value)
    {
        nibbles({0, 0, 0, value});
        align();
    }
    void align() { half_ = false; }
    // Encodes one line of pixel values as runs (the last one as an
    // end-of-line code when `eol_last`), then aligns.
    void line(const std::vector<int>& pixels, bool eol_last = false)
    {
        size_t i = 0;
        while (i < pixels.size()) {
            size_t j = i;
            while (j < pixels.size() && pixels[j] == pixels[i])
                ++j;
            if (j == pixels.size() && eol_last)
                end_of_line(pixels[i]);
            else
                long_run(static_cast<int>(j - i), pixels[i]);
            i = j;
        }
        align();
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    bool half_ = false;
};

// Display control commands.
inline std::vector<uint8_t> spu_colour(uint16_t word)
{
    return {0x03, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}
inline std::vector<uint8_t> spu_contrast(uint16_t word)
{
    return {0x04, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}
inline std::vector<uint8_t> spu_area(int x1, int x2, int y1, int y2)
{
    return {0x05,
            static_cast<uint8_t>(x1 >> 4),
            static_cast<uint8_t>((x1 & 15) << 4 | x2 >> 8),
            static_cast<uint8_t>(x2),
            static_cast<uint8_t>(y1 >> 4),
            static_cast<uint8_t>((y1 & 15) << 4 | y2 >> 8),
            static_cast<uint8_t>(y2)};
}
inline std::vector<uint8_t> spu_offsets(int top, int bottom)
{
    return {0x06, static_cast<uint8_t>(top >> 8), static_cast<uint8_t>(top),
            static_cast<uint8_t>(bottom >> 8), static_cast<uint8_t>(bottom)};
}
inline std::vector<uint8_t> spu_join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct SpuLayout {
    std::vector<uint8_t> top;              // run-length data of the top field
    std::vector<uint8_t> bottom;           // and of the bottom field
    std::vector<uint8_t> commands;         // of the first sequence, without 0x06 and 0xFF
    int start_delay = 0;
    int stop_delay = -1;                   // -1: one sequence only, pointing to itself
    bool field_offsets = true;             // add command 0x06 with the true offsets
};

// Unit layout: header, top field, bottom field, first sequence, then a stop
// sequence (0x02) pointing to itself when stop_delay >= 0.
inline std::vector<uint8_t> spu_build(const SpuLayout& layout)
{
    const int top = 4;
    const int bottom = top + static_cast<int>(layout.top.size());
    const int control = bottom + static_cast<int>(layout.bottom.size());
    std::vector<uint8_t> first = layout.commands;
    if (layout.field_offsets) {
        auto offsets = spu_offsets(top, bottom);
        first.insert(first.end(), offsets.begin(), offsets.end());
    }
    first.push_back(0xFF);
    const int second = control + 4 + static_cast<int>(first.size());
    const int size = layout.stop_delay >= 0 ? second + 6 : second;
    const int next = layout.stop_delay >= 0 ? second : control;
    // Made at its size and filled in place: GCC 12 warns falsely on an
    // insert into the four-byte header's vector at -O3.
    std::vector<uint8_t> unit(static_cast<size_t>(size));
    auto at = unit.begin();
    const auto put_word = [&at](int word) {
        *at++ = static_cast<uint8_t>(word >> 8);
        *at++ = static_cast<uint8_t>(word);
    };
    put_word(size);
    put_word(control);
    at = std::copy(layout.top.begin(), layout.top.end(), at);
    at = std::copy(layout.bottom.begin(), layout.bottom.end(), at);
    put_word(layout.start_delay);
    put_word(next);
    at = std::copy(first.begin(), first.end(), at);
    if (layout.stop_delay >= 0) {
        put_word(layout.stop_delay);
        put_word(second);
        *at++ = 0x02;
        *at++ = 0xFF;
    }
    return unit;
}

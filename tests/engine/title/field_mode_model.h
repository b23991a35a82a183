// The frame queue's field modes written out plainly, for the tests that
// hand it pictures: what each stored plane must hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/dvd_title.h"
#include "engine/video/mpeg2_state.h"

// Pretends a decoder of w x h 4:2:0 pictures is set up: the geometry the
// frame queue sizes its pictures by.
inline void pretend_decoder_geometry(int w, int h)
{
    g_mpeg2.coded_width = w;
    g_mpeg2.coded_height = h;
    g_mpeg2.chroma_width = w / 2;
    g_mpeg2.chroma_height = h / 2;
    g_mpeg2.chroma_format = 1;
}

// What a stored plane should hold, line by line, from the decoded planes of
// this picture and of the one before (null for the first picture, and for
// the first after a change of size).
inline std::vector<uint8_t> expected_plane(const std::vector<uint8_t>& now, const std::vector<uint8_t>* before,
                                           int w, int lines, int32_t mode)
{
    std::vector<uint8_t> out(now.size());
    for (int r = 0; r < lines; ++r) {
        for (int c = 0; c < w; ++c) {
            auto at = [&](const std::vector<uint8_t>& p, int line) { return p[size_t(line) * w + c]; };
            uint8_t v = at(now, r);
            if ((mode == kFieldWeaveTop || mode == kFieldWeaveBottom) && before) {
                const int own = mode == kFieldWeaveTop ? 0 : 1;
                v = r % 2 == own ? at(now, r) : at(*before, r);
            } else if (mode != kFieldAsDecoded && r % 2 == 1) {
                // The last line of the last pair copies the one above; a
                // line after the pairs is an even line.
                const bool last_pair = r + 1 == lines - lines % 2;
                v = last_pair ? at(now, r - 1) : uint8_t((at(now, r - 1) + at(now, r + 1)) >> 1);
            }
            out[size_t(r) * w + c] = v;
        }
    }
    return out;
}

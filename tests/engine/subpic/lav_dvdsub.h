// libavcodec's dvdsub decoder as the oracle for one subpicture unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LavSubpicture {
    bool ok = false;
    int x = 0, y = 0, width = 0, height = 0;   // the bitmap in picture coordinates
    std::vector<uint8_t> indices;              // width x height palette indices
    std::vector<uint32_t> palette;             // ARGB per index
    uint32_t start_ms = 0, end_ms = 0;
};

// Decodes one whole unit with the given "palette" option (16 comma-separated
// rrggbb values).
LavSubpicture lav_decode_dvdsub(const std::vector<uint8_t>& unit, const std::string& palette);

// Helpers of the stripper and reading-session tests: lsdvd's cell sectors,
// files, the expected bytes of a title and draining the session.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/io/reading_session.h"

struct LsdvdCell {
    uint32_t first = 0;
    uint32_t last = 0;
};

// Titles and their cells from `lsdvd -d -Oy` output.
inline std::vector<std::vector<LsdvdCell>> read_lsdvd_cells(const std::filesystem::path& path)
{
    std::vector<std::vector<LsdvdCell>> titles;
    std::ifstream in(path);
    std::string line;
    auto value = [](const std::string& l) { return uint32_t(std::stoul(l.substr(l.find(':') + 1))); };
    while (std::getline(in, line)) {
        // A title entry's index is indented by six blanks, a cell's by ten.
        if (line.rfind("      'ix'", 0) == 0)
            titles.emplace_back();
        else if (line.find("'first_sector'") != std::string::npos && !titles.empty())
            titles.back().push_back({value(line), 0});
        else if (line.find("'last_sector'") != std::string::npos && !titles.empty() &&
                 !titles.back().empty())
            titles.back().back().last = value(line);
    }
    return titles;
}

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The sectors of the cells, concatenated.
inline std::vector<uint8_t> cells_bytes(const std::vector<uint8_t>& vob,
                                        const std::vector<LsdvdCell>& cells)
{
    std::vector<uint8_t> out;
    for (const auto& c : cells) {
        const size_t begin = size_t(c.first) * 2048;
        const size_t end = std::min(vob.size(), size_t(c.last + 1) * 2048);
        out.insert(out.end(), vob.begin() + long(begin), vob.begin() + long(end));
    }
    return out;
}

// Fills of 4096 bytes until the session gives 0 or -1 (returned in *last).
inline std::vector<uint8_t> drain_session(int32_t* last = nullptr)
{
    std::vector<uint8_t> out;
    uint8_t chunk[4096];
    for (int guard = 0; guard < 1 << 20; ++guard) {
        const int32_t got = dvd_read_fill(chunk, 4096);
        if (got <= 0) {
            if (last)
                *last = got;
            break;
        }
        EXPECT_EQ(got, 4096);
        out.insert(out.end(), chunk, chunk + got);
    }
    return out;
}

// `got` is `expected` handed out in 4096-byte chunks: the last one padded
// with zeros.
inline void expect_padded_equal(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected)
{
    ASSERT_EQ(got.size(), (expected.size() + 4095) / 4096 * 4096);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
    for (size_t i = expected.size(); i < got.size(); ++i)
        ASSERT_EQ(got[i], 0) << "padding byte " << i;
}

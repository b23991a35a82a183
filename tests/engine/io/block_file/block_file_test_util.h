// Small file helpers for the block file layer's tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/io/block_file.h"
#include "tests/support/fixtures.h"

// A file that cannot be opened gives an empty vector, because the iterator starts at
// end-of-stream.
inline std::vector<uint8_t> read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string write_temp(const std::string& name, const uint8_t* data, size_t size)
{
    // trunc replaces a file left by an earlier run. The write is not checked, and the path is
    // returned either way.
    std::string path = test_temp_path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

// The ":"-list name of `paths`.
inline std::string list_name(const std::vector<std::string>& paths)
{
    // Each path is followed by a NUL and one more NUL ends the list: {"a","b"} becomes
    // ":a\0b\0\0". std::string keeps the NULs, so c_str() passes them whole.
    std::string name = ":";
    for (const auto& path : paths)
        name.append(path).push_back('\0');
    name.push_back('\0');
    return name;
}

// Everything fio_get_data hands out in pieces of `n`.
inline std::vector<uint8_t> drain(_FIO_FILE* file, int32_t n, std::vector<int32_t>* counts = nullptr)
{
    std::vector<uint8_t> out;
    // The loop runs until fio_get_data returns nonzero. Any result but -1 fails the test, and the
    // bytes gathered so far are returned.
    for (;;) {
        uint8_t* data = nullptr;
        int32_t count = 0;
        int32_t result = fio_get_data(&data, n, &count, file);
        if (result != 0) {
            EXPECT_EQ(result, -1);
            return out;
        }
        if (counts)
            counts->push_back(count);
        // count can be less than `n`, so only `count` bytes are appended.
        out.insert(out.end(), data, data + count);
    }
}

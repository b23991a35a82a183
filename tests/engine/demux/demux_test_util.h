// Helpers of the demultiplexer tests: files, the bit reader's whole output,
// a PCM recorder and ffprobe start times.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/demux/memory_source.h"
#include "engine/engine_globals.h"

inline std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every byte the bit reader delivers until the input ends (the zero bits
// after the end are not included).
inline std::vector<uint8_t> read_all_bytes()
{
    std::vector<uint8_t> out;
    while (g_fault < kFaultFatal)
        out.push_back(uint8_t(ps_get_bits(8)));
    // The last byte read may already be zero fill.
    const int32_t zeros_read = g_ps.bits.zero_bits - (g_ps.bits.count - ps_valid_bits());
    out.resize(out.size() - size_t(std::max(0, zeros_read / 8)));
    while (ps_valid_bits() >= 8)
        out.push_back(uint8_t(ps_get_bits(8)));
    return out;
}

// Starts the demultiplexer over `data` in program-stream mode.
inline void open_program_stream(const std::vector<uint8_t>& data)
{
    g_fault = kFaultNone;
    ps_memory_source_open(data.data(), data.size());
    ps_set_chunk_source(ps_memory_source_fill);
    ps_set_program_stream(1);
    ps_reset_streams();
}

// Records the PCM handed to the sink.
struct PcmRecorder {
    static std::vector<int16_t>& samples()
    {
        static std::vector<int16_t> recorded;
        return recorded;
    }
    static void sink(int bytes, const int16_t* data)
    {
        samples().insert(samples().end(), data, data + bytes / 2);
    }
};

// ffprobe's start time per codec type ("video", "audio") from a file of
// "type,start" lines.
inline std::map<std::string, double> read_start_times(const std::filesystem::path& path)
{
    std::map<std::string, double> times;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        times[line.substr(0, comma)] = std::atof(line.c_str() + comma + 1);
    }
    return times;
}

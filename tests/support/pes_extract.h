// Test-side program-stream packet extractor: walks an MPEG-1 or MPEG-2
// program stream (a VOB, an .mpg) and returns its PES packets with their
// time stamps and payloads, so that tests and tools can feed one elementary
// stream to a decoder. Every length is checked against the data; a packet
// cut by the end of the data ends the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

struct PesPacket {
    uint8_t stream_id = 0;        // 0xBD private stream 1, 0xC0-0xDF audio, 0xE0-0xEF video, ...
    int sub_stream_id = -1;       // private stream 1: the first payload byte; else -1
    bool has_pts = false;
    int64_t pts = 0;              // 90 kHz, 33 bits
    size_t offset = 0;            // of the packet start code in the data
    std::vector<uint8_t> payload; // after the PES header (and the sub-stream id for 0xBD)
};

// Every PES packet of the stream, in order. Packs, system headers and
// padding are stepped over; packets without a PES header (private stream 2,
// padding) are returned with their bytes as payload.
std::vector<PesPacket> pes_extract(const uint8_t* data, size_t size);
std::vector<PesPacket> pes_extract(const std::vector<uint8_t>& data);

// The private-stream-1 packets of one sub-stream (0x20 + n for subpicture
// stream n, 0x80 + n for AC-3, ...).
std::vector<PesPacket> pes_extract_private1(const std::vector<uint8_t>& data, int sub_stream_id);

// A whole file's bytes; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> pes_read_file(const std::filesystem::path& path);

// One DVD subpicture unit gathered from private-stream-1 packets.
struct SpuUnit {
    std::vector<uint8_t> bytes;   // the whole unit, size field included
    int64_t pts = 0;              // of the packet that began it (90 kHz)
};

// Gathers the units of one subpicture stream's packets: a unit begins in a
// packet carrying a PTS and is as long as its 16-bit size field says; bytes
// of an unfinished unit are dropped when the next PTS arrives.
std::vector<SpuUnit> pes_gather_spu_units(const std::vector<PesPacket>& packets);

// PES packet headers of both systems layers: MPEG-2 (ISO/IEC 13818-1, first
// byte 10xxxxxx: flags and header data length) and MPEG-1 (ISO/IEC
// 11172-1: stuffing, STD buffer size, then PTS, PTS+DTS or the 0x0F
// marker). Shared by the demultiplexer and the pack stripper, which read
// bytes from different places.
#pragma once

#include <cstdint>

#include "engine/demux/ps_pts.h"

struct PesHeader {
    bool ok = false;        // false: corrupt; the packet is to be passed over
    bool mpeg2 = false;
    bool has_pts = false;
    int64_t pts = 0;        // 33-bit, 90 kHz ticks
    uint32_t consumed = 0;  // header bytes read after the packet length
};

// MPEG-1 allows at most 16 stuffing bytes before the header proper.
constexpr uint32_t kPesMaxStuffing = 16;

// Reads the header of a packet whose length field was `length` through
// read_byte() (one byte) and skip(n); never reads more than `length` bytes.
template <class ReadByte, class Skip>
PesHeader pes_parse_header(uint32_t length, ReadByte read_byte, Skip skip)
{
    PesHeader h;
    if (length == 0)
        return h;
    uint8_t b = read_byte();
    h.consumed = 1;
    if ((b & 0xC0) == 0x80) {
        h.mpeg2 = true;
        if (length < 3)
            return h;
        const uint8_t flags = read_byte();
        const uint32_t header_length = read_byte();
        h.consumed = 3;
        if (header_length + 3 > length)
            return h;   // the header data would run past the packet
        uint32_t left = header_length;
        if ((flags & 0x80) && left >= 5) {
            uint8_t t[5];
            for (auto& byte : t)
                byte = read_byte();
            h.pts = pts_from_bytes(t);
            h.has_pts = true;
            left -= 5;
        }
        skip(left);
        h.consumed += header_length;
        h.ok = true;
        return h;
    }
    uint32_t stuffing = 0;
    while (b == 0xFF) {
        if (++stuffing > kPesMaxStuffing || h.consumed >= length)
            return h;
        b = read_byte();
        ++h.consumed;
    }
    if ((b & 0xC0) == 0x40) {
        // '01' and the 14-bit STD buffer size.
        if (h.consumed + 2 > length)
            return h;
        read_byte();
        b = read_byte();
        h.consumed += 2;
    }
    uint32_t extra = 0;
    if ((b & 0xF0) == 0x20)
        extra = 4;   // PTS
    else if ((b & 0xF0) == 0x30)
        extra = 9;   // PTS and DTS
    else if (b != 0x0F)
        return h;
    if (h.consumed + extra > length)
        return h;
    if (extra) {
        uint8_t t[5] = {b};
        for (int i = 1; i < 5; ++i)
            t[i] = read_byte();
        skip(extra - 4);
        h.pts = pts_from_bytes(t);
        h.has_pts = true;
    }
    h.consumed += extra;
    h.ok = true;
    return h;
}

// The header at the demultiplexer's input position.
PesHeader ps_read_pes_header(uint32_t length);

// MPEG system time stamps: 33-bit counts of a 90 kHz clock.
#pragma once

#include <cstdint>

constexpr int64_t kPtsWrap = int64_t(1) << 33;

// The 33-bit time stamp in the five bytes of a PES header field.
inline int64_t pts_from_bytes(const uint8_t* b)
{
    return (int64_t((b[0] >> 1) & 7) << 30) | (int64_t(b[1]) << 22) |
           (int64_t(b[2] >> 1) << 15) | (int64_t(b[3]) << 7) | int64_t(b[4] >> 1);
}

// The 33-bit system clock reference base of an MPEG-2 pack header (the
// bytes after the start code: 01, then the bits 32-30, 29-15 and 14-0 with
// a marker after each group).
inline int64_t scr_from_mpeg2_pack(const uint8_t* b)
{
    return (int64_t((b[0] >> 3) & 7) << 30) | (int64_t(b[0] & 3) << 28) | (int64_t(b[1]) << 20) |
           (int64_t(b[2] >> 3) << 15) | (int64_t(b[2] & 3) << 13) | (int64_t(b[3]) << 5) |
           int64_t(b[4] >> 3);
}

// The clock reference of a pack header from the bytes after its start
// code: MPEG-2 packs begin with the bits 01, MPEG-1 packs with 0010 (their
// clock reference is laid out like a PTS). -1 for neither.
inline int64_t pack_clock_reference(const uint8_t* b)
{
    if ((b[0] & 0xC0) == 0x40)
        return scr_from_mpeg2_pack(b);
    if ((b[0] & 0xF0) == 0x20)
        return pts_from_bytes(b);
    return -1;
}

// a - b in ticks, taking the shorter way round the 33-bit wrap.
inline int64_t pts_difference(int64_t a, int64_t b)
{
    int64_t d = (a - b) % kPtsWrap;
    if (d < 0)
        d += kPtsWrap;
    if (d >= kPtsWrap / 2)
        d -= kPtsWrap;
    return d;
}

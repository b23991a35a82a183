// The variable-length items of the macroblock layer, read through the
// look-up tables of mpeg2_macroblock_tables.h. Inline: they run several
// times per macroblock. On an invalid code each raises its fault (2 type,
// 3 pattern, 4 address increment, 10 motion code), consumes nothing and
// gives a fixed value (17 for an I type, 0 for P and B types, a pattern or
// a motion code; 1 for an address increment).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/demux/bit_reader.h"
#include "engine/engine_globals.h"
#include "engine/video/motion.h"
#include "engine/video/mpeg2_macroblock_tables.h"
#include "engine/video/mpeg2_state.h"

constexpr int32_t kFaultMacroblockType = 2;
constexpr int32_t kFaultCodedBlockPattern = 3;
constexpr int32_t kFaultAddressIncrement = 4;
constexpr int32_t kFaultMotionCode = 10;

// No picture holds more macroblocks than this (4096 x 4096 pixels); a longer
// run of escape codes is corrupt data, not an address increment.
constexpr int32_t kMaxAddressIncrement = 256 * 256;

// One code of a table over the next kBits bits.
template <int kBits, size_t kSize>
inline int32_t mpeg2_read_code(const std::array<Mpeg2VlcEntry, kSize>& table, int32_t fault,
                               int32_t fallback)
{
    const Mpeg2VlcEntry e = table[ps_show_bits(kBits)];
    if (e.value == kMpeg2VlcInvalid) {
        raise_fault(fault);
        return fallback;
    }
    ps_flush_bits(e.length);
    return e.value;
}

inline int32_t mpeg2_macroblock_address_increment()
{
    int32_t increment = 0;
    for (;;) {
        const Mpeg2VlcEntry e = kMbaTable[ps_show_bits(11)];
        if (e.value == kMpeg2VlcInvalid || increment > kMaxAddressIncrement) {
            raise_fault(kFaultAddressIncrement);
            return 1;
        }
        ps_flush_bits(e.length);
        if (e.value == kMbaStuffing)
            continue;
        if (e.value == kMbaEscape) {
            increment += 33;
            continue;
        }
        return increment + e.value;
    }
}

// The macroblock_type entry of a picture type (anything but I and P reads
// as B) at the top of the next 32 bits; length 0: invalid.
inline Mpeg2VlcEntry mpeg2_macroblock_type_entry(int32_t picture_coding_type, uint32_t next_bits)
{
    switch (picture_coding_type) {
    case kPictureI: return kMbTypeITable[next_bits >> 26];
    case kPictureP: return kMbTypePTable[next_bits >> 26];
    default: return kMbTypeBTable[next_bits >> 26];
    }
}

inline int32_t mpeg2_macroblock_type_of(int32_t picture_coding_type)
{
    const Mpeg2VlcEntry e = mpeg2_macroblock_type_entry(picture_coding_type, ps_show_bits(32));
    if (e.length == 0)
        raise_fault(kFaultMacroblockType);
    ps_flush_bits(e.length);
    return e.value;
}

inline int32_t mpeg2_macroblock_type_i()
{
    return mpeg2_macroblock_type_of(kPictureI);
}

inline int32_t mpeg2_macroblock_type_p()
{
    return mpeg2_macroblock_type_of(kPictureP);
}

inline int32_t mpeg2_macroblock_type_b()
{
    return mpeg2_macroblock_type_of(kPictureB);
}

inline int32_t mpeg2_macroblock_type()
{
    return mpeg2_macroblock_type_of(g_mpeg2.picture_coding_type);
}

inline int32_t mpeg2_coded_block_pattern()
{
    return mpeg2_read_code<9>(kCbpTable, kFaultCodedBlockPattern, 0);
}

// The motion_code entry (signed value, length with the sign bit; length 0:
// invalid) at the top of the next 32 bits.
inline Mpeg2VlcEntry mpeg2_motion_code_entry(uint32_t next_bits)
{
    return kMotionCodeSignedTable[next_bits >> 21];
}

inline int32_t mpeg2_motion_code()
{
    const Mpeg2VlcEntry e = mpeg2_motion_code_entry(ps_show_bits(32));
    if (e.length == 0) {
        raise_fault(kFaultMotionCode);
        return 0;
    }
    ps_flush_bits(e.length);
    return e.value;
}

inline int32_t mpeg2_dmvector()
{
    const uint32_t bits = ps_show_bits(2);
    if (!(bits & 2)) {
        ps_flush_bits(1);
        return 0;
    }
    ps_flush_bits(2);
    return bits == 2 ? 1 : -1;
}

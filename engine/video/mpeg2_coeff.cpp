// Coefficient decoding of one 8x8 block (ISO/IEC 13818-2 7.2 to 7.4, and
// the MPEG-1 escapes and dequantisation of ISO/IEC 11172-2 2.4.3.7).
//
// Departures from 13818-2, kept on purpose: DC predictors start at 0 (the
// picture writer adds 128 to intra blocks), and there is neither the
// -2048..2047 saturation nor mismatch control for MPEG-2 blocks; values
// that do not fit 16 bits saturate there.
#include "engine/video/mpeg2_coeff.h"

#include "engine/demux/bit_reader.h"
#include "engine/engine_globals.h"
#include "engine/video/mpeg2_local_bits.h"
#include "engine/video/mpeg2_slice_state.h"
#include "engine/video/mpeg2_state.h"
#include "engine/video/mpeg2_tables.h"
#include "engine/video/mpeg2_vlc_tables.h"

namespace {

constexpr int32_t kFaultCoefficient = 1;

// A coefficient code with its sign bit, as one look-up gives it, packed in
// 32 bits: the length of code and sign together (bits 0-5, so that it
// serves as a shift count as it is), the run (bits 8-15), the level's
// magnitude (16-23, the tables' levels reach 40) and the sign (24-31: 0 or
// all ones). Runs of 64 and above are the codes without a sign
// (kDctRunEndOfBlock, kDctRunEscape) and kDctRunInvalid.
constexpr uint32_t coef_entry(uint32_t run, uint32_t level, uint32_t length, bool negative)
{
    return length | run << 8 | level << 16 | (negative ? 0xFF000000u : 0u);
}
constexpr uint32_t kInvalidEntry = coef_entry(kDctRunInvalid, 0, 0, false);

inline int32_t entry_length(uint32_t e)
{
    return int32_t(e & 63);
}
inline int32_t entry_run(uint32_t e)
{
    return int32_t((e >> 8) & 0xFF);
}
inline int32_t entry_level(uint32_t e)
{
    return int32_t((e >> 16) & 0xFF);
}
inline int32_t entry_sign(uint32_t e)
{
    return int32_t(e) >> 24;
}
// Runs 64 and above: end of block, escape, invalid.
inline bool entry_is_special(uint32_t e)
{
    return (e & 0xC000) != 0;
}

// One array holds every table:
// - the codes of 12 to 16 bits (whose first seven bits are zero, the same
//   in Tables B.14 and B.15), by the next 17 bits, which are then below
//   1024: code and sign;
// - Table B.14 for non-first coefficients and Table B.15, each by the next
//   11 bits: the codes of up to 10 bits with their sign;
// - the first coefficient of a non-intra block when it is '1s' (run 0,
//   level 1), by its sign bit.
// Both the 11-bit and the 17-bit entry are loaded and one is chosen, so
// that long codes (about a tenth of all) cost no branch and the choice does
// not wait for a load.
constexpr int kShortBits = 11;
constexpr uint32_t kLongTable = 0;
constexpr uint32_t kTableZero = 1024;
constexpr uint32_t kTableOne = kTableZero + (1u << kShortBits);
constexpr uint32_t kFirstOne = kTableOne + (1u << kShortBits);
constexpr uint32_t kCoefEntries = kFirstOne + 2;

struct DcSizeEntry {
    uint8_t size = 0;
    uint8_t length = 0;   // 0: no such code
};

struct CoefficientTables {
    uint32_t entries[kCoefEntries];
    DcSizeEntry dc_luma[512];     // by the next 9 bits (Table B.12)
    DcSizeEntry dc_chroma[1024];  // by the next 10 bits (Table B.13)
    bool built = false;
};

CoefficientTables g_tables;

// Fills the `bits`-bit table at `table` wherever the code is the prefix;
// a run/level code's sign bit is taken from the index.
void fill_code(uint32_t* table, int bits, uint32_t skip, const DctCode& code)
{
    const int free_bits = bits - code.length;
    const uint32_t first = (uint32_t(code.code) << free_bits) - skip;
    for (uint32_t v = first; v < first + (uint32_t(1) << free_bits); ++v) {
        if (code.run >= kDctRunEndOfBlock) {
            table[v] = coef_entry(code.run, 0, code.length, false);
            continue;
        }
        const bool negative = ((v + skip) >> (free_bits - 1)) & 1;
        table[v] = coef_entry(code.run, code.level, code.length + 1u, negative);
    }
}

// The entry for the next bits `cache` from the 11-bit table at `table`, or
// from the long codes when the first seven bits are zero.
inline uint32_t next_entry(uint64_t cache, const uint32_t* table)
{
    const uint32_t short_entry = table[cache >> (64 - kShortBits)];
    const uint32_t long_entry = g_tables.entries[kLongTable + ((cache >> 47) & 1023)];
    return (cache >> 57) ? short_entry : long_entry;
}

// The same for the first coefficient of a non-intra block.
inline uint32_t first_entry(uint64_t cache)
{
    const uint32_t one = g_tables.entries[kFirstOne + ((cache >> 62) & 1)];
    const uint32_t other = next_entry(cache, g_tables.entries + kTableZero);
    return (cache >> 63) ? one : other;
}

template <size_t N>
void fill_dc(DcSizeEntry (&table)[N], int bits, const DcSizeCode (&codes)[12])
{
    for (int size = 0; size < 12; ++size) {
        const DcSizeCode& c = codes[size];
        const uint32_t first = uint32_t(c.code) << (bits - c.length);
        const uint32_t count = uint32_t(1) << (bits - c.length);
        for (uint32_t v = first; v < first + count; ++v)
            table[v] = DcSizeEntry{uint8_t(size), c.length};
    }
}

int16_t saturate16(int64_t v)
{
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// sign ? -magnitude : magnitude, saturated to 16 bits, for a magnitude >= 0
// and a sign of 0 or -1. 32 bits hold every magnitude: levels are at most
// 2047, the quantiser scale at most 112 and weights at most 255, so
// (2 |level| + 1) x scale x weight stays below 2^27.
inline int16_t signed_saturate16(int32_t magnitude, int32_t sign)
{
    const int32_t limit = 32767 - sign;
    const int32_t m = magnitude < limit ? magnitude : limit;
    return int16_t((m ^ sign) - sign);
}

// MPEG-1 dequantised values are made odd (its mismatch control) and kept
// within -2048..2047.
int16_t mpeg1_value(int64_t magnitude, bool negative)
{
    if (magnitude != 0)
        magnitude = (magnitude - 1) | 1;
    int64_t v = negative ? -magnitude : magnitude;
    if (v > 2047)
        v = 2047;
    if (v < -2048)
        v = -2048;
    return int16_t(v);
}

// A DC differential (size code and value) from the local bits, without a
// branch on the size or the sign: a size of 0 takes no bits and gives 0.
inline int32_t dc_diff(Mpeg2LocalBits& b, const DcSizeEntry* table, int bits)
{
    const DcSizeEntry& e = table[b.cache >> (64 - bits)];
    if (e.length == 0) {
        raise_fault(kFaultCoefficient);
        return 0;
    }
    const uint64_t value_bits = b.cache << e.length;
    const int32_t size = e.size;
    const int32_t value = int32_t((value_bits >> 1) >> (63 - size));
    // A value whose top bit is 0 is negative: value - (2^size - 1).
    const int32_t negative = int32_t(value_bits >> 63) - 1;
    local_consume(b, e.length + size);
    return value - (negative & ((1 << size) - 1));
}

int32_t dc_diff_global(const DcSizeEntry* table, int bits)
{
    Mpeg2LocalBits b = local_bits_load();
    const int32_t diff = dc_diff(b, table, bits);
    local_bits_store(b);
    ps_flush_bits(0);   // the reader's top-up
    return diff;
}

// Colour component of block i: 0 luminance (blocks 0-3), then Cb and Cr
// alternately (block numbers stay below 12).
int32_t component(int32_t i)
{
    const int32_t chroma = (i + 4) >> 3;
    return chroma + (chroma & i);
}

int16_t* block_of(int32_t i)
{
    // Callers pass block numbers below block_count (at most 6); anything
    // else would leave the buffers.
    return g_mpeg2.block[i & (kMpeg2BlockBuffers - 1)];
}

// One run/level code from at least 28 valid bits (MPEG-2 codes take at
// most 24, an MPEG-1 escape 28), `e` its table entry: dequantised by
// `put` (scan position, the level's magnitude, its sign: 0 or -1) at scan
// position n, which then moves past it. False at end of block or on a fault
// (raised).
template <bool kMpeg1, typename Put>
[[gnu::always_inline]] inline bool run_level(Mpeg2LocalBits& b, uint32_t e, int32_t& n, Put put)
{
    int32_t run;
    int32_t level;
    int32_t sign;
    if (!entry_is_special(e)) [[likely]] {
        run = entry_run(e);
        level = entry_level(e);
        sign = entry_sign(e);
        local_consume(b, entry_length(e));
    } else if (entry_run(e) == kDctRunInvalid) {
        raise_fault(kFaultCoefficient);
        return false;
    } else if (entry_run(e) == kDctRunEndOfBlock) {
        local_consume(b, entry_length(e));
        return false;
    } else if (!kMpeg1) {
        // MPEG-2 escape: 6-bit code, 6-bit run and 12-bit two's
        // complement level. Levels 0 and -2048 are forbidden.
        run = int32_t((b.cache >> 52) & 63);
        level = int32_t((b.cache >> 40) & 0xFFF);
        local_consume(b, 24);
        if ((level & 0x7FF) == 0) {
            raise_fault(kFaultCoefficient);
            return false;
        }
        sign = level >= 2048 ? -1 : 0;
        level = sign ? 4096 - level : level;
    } else {
        // MPEG-1 escape: 6-bit run, then an 8-bit level, or 16 bits for
        // the larger magnitudes (0 then 128..255, or 128 then
        // -256..-129).
        local_consume(b, 6);
        run = int32_t(b.cache >> 58);
        const int32_t byte = int32_t((b.cache >> 50) & 0xFF);
        const int32_t extra = int32_t((b.cache >> 42) & 0xFF);
        local_consume(b, 14);
        int32_t value;
        if (byte == 0) {
            value = extra;
            local_consume(b, 8);
        } else if (byte == 128) {
            value = extra - 256;
            local_consume(b, 8);
        } else {
            value = byte > 128 ? byte - 256 : byte;
        }
        sign = value >> 31;
        level = (value ^ sign) - sign;
    }
    n += run;
    if (n >= 64) {
        raise_fault(kFaultCoefficient);
        return false;
    }
    put(n, level, sign);
    ++n;
    return true;
}

// The run/level loop shared by the four block kinds, from scan position n
// with at least 32 valid bits and the entry of the first code; `table` is
// the 11-bit table of the following codes. Ends at end of block,
// on a fault (raised) or when the reader's data ends. The cache is topped
// up once per four codes: after a top-up it holds at least 56 bits, and a
// following code needs a top-up of its own only where fewer than 32 are
// left (after long codes or escapes, or near the end of a payload run), a
// test that is rarely true, so predicted well, and cheaper than a top-up.
template <bool kMpeg1, typename Put>
[[gnu::always_inline]] inline void run_levels_in(Mpeg2LocalBits& b, uint32_t entry, const uint32_t* table, int32_t n,
                                                 Put put)
{
    for (;;) {
        if (!run_level<kMpeg1>(b, entry, n, put))
            return;
        if (b.count < 32 && !local_refill(b))
            return;
        if (!run_level<kMpeg1>(b, next_entry(b.cache, table), n, put))
            return;
        if (b.count < 32 && !local_refill(b))
            return;
        if (!run_level<kMpeg1>(b, next_entry(b.cache, table), n, put))
            return;
        if (b.count < 32 && !local_refill(b))
            return;
        if (!run_level<kMpeg1>(b, next_entry(b.cache, table), n, put))
            return;
        if (!local_refill(b))
            return;
        entry = next_entry(b.cache, table);
    }
}

// The loop works on a copy of the bits, which the compiler keeps in
// registers (stores to the block could otherwise alias the caller's).
// Inlined into the macroblock's block loop, so that the bits stay in
// registers from block to block instead of passing through memory on the
// way into and out of each block's loop.
template <bool kMpeg1, typename Put>
[[gnu::always_inline]] inline void run_levels(Mpeg2LocalBits& bits, uint32_t entry, const uint32_t* table, int32_t n, Put put)
{
    Mpeg2LocalBits b = bits;
    run_levels_in<kMpeg1>(b, entry, table, n, put);
    bits = b;
}

// What the MPEG-2 blocks of one macroblock share.
struct Mpeg2BlockSetup {
    const uint8_t* scan;
    const int32_t* matrix[2];    // luminance, chrominance blocks
    int32_t quantiser_scale;
    const uint32_t* table;       // intra: the table of intra_vlc_format
    int32_t dc_shift;            // intra: 3 - intra_dc_precision
};

Mpeg2BlockSetup mpeg2_block_setup(bool intra)
{
    const _MPEG2_STATE& s = g_mpeg2;
    const int32_t* luma = intra ? s.intra_quantiser_matrix : s.non_intra_quantiser_matrix;
    const int32_t* chroma = s.chroma_format == 1 ? luma
                            : intra                ? s.chroma_intra_quantiser_matrix
                                                   : s.chroma_non_intra_quantiser_matrix;
    return Mpeg2BlockSetup{kMpeg2Scan[s.alternate_scan & 1], {luma, chroma}, s.quantiser_scale,
                           g_tables.entries + (s.intra_vlc_format ? kTableOne : kTableZero),
                           3 - (s.intra_dc_precision & 3)};
}

// An MPEG-2 intra block from at least 32 valid bits.
[[gnu::always_inline]] inline void intra_block(Mpeg2LocalBits& b, int32_t i, int32_t* dc_dct_pred, const Mpeg2BlockSetup& setup)
{
    int16_t* block = block_of(i);
    const int32_t cc = component(i);
    const int32_t* matrix = setup.matrix[cc != 0];
    const uint8_t* scan = setup.scan;
    const int32_t quantiser_scale = setup.quantiser_scale;
    const bool luma = cc == 0;
    dc_dct_pred[cc] += dc_diff(b, luma ? g_tables.dc_luma : g_tables.dc_chroma, luma ? 9 : 10);
    block[0] = saturate16(int64_t(dc_dct_pred[cc]) * (1 << setup.dc_shift));
    if (!local_refill(b))
        return;
    run_levels<false>(b, next_entry(b.cache, setup.table), setup.table, 1,
                      [&](int32_t n, int32_t level, int32_t sign) {
        const int32_t j = scan[n];
        const int32_t magnitude = (level * quantiser_scale * matrix[j]) >> 4;
        block[j] = signed_saturate16(magnitude, sign);
    });
}

// An MPEG-2 non-intra block from at least 32 valid bits.
[[gnu::always_inline]] inline void non_intra_block(Mpeg2LocalBits& b, int32_t i, const Mpeg2BlockSetup& setup)
{
    int16_t* block = block_of(i);
    const int32_t* matrix = setup.matrix[i >= 4];
    const uint8_t* scan = setup.scan;
    const int32_t quantiser_scale = setup.quantiser_scale;
    run_levels<false>(b, first_entry(b.cache), g_tables.entries + kTableZero, 0,
                      [&](int32_t n, int32_t level, int32_t sign) {
        const int32_t j = scan[n];
        const int32_t magnitude = ((2 * level + 1) * quantiser_scale * matrix[j]) >> 5;
        block[j] = signed_saturate16(magnitude, sign);
    });
}

}  // namespace

void mpeg2_build_dct_vlc_table()
{
    if (g_tables.built)
        return;
    for (uint32_t& e : g_tables.entries)
        e = kInvalidEntry;
    for (const DctCode& c : kDctTableZero) {
        if (c.length <= 10)
            fill_code(g_tables.entries + kTableZero, kShortBits, 0, c);
        else
            fill_code(g_tables.entries + kLongTable, 17, 0, c);
    }
    for (const DctCode& c : kDctTableOne)
        fill_code(g_tables.entries + kTableOne, kShortBits, 0, c);
    fill_code(g_tables.entries + kFirstOne, 2, 2, kDctFirstCoefficient);
    fill_dc(g_tables.dc_luma, 9, kDcSizeLuma);
    fill_dc(g_tables.dc_chroma, 10, kDcSizeChroma);
    g_tables.built = true;
}

int32_t mpeg2_dc_luma_diff()
{
    return dc_diff_global(g_tables.dc_luma, 9);
}

int32_t mpeg2_dc_chroma_diff()
{
    return dc_diff_global(g_tables.dc_chroma, 10);
}

void mpeg2_intra_block(int32_t i, int32_t* dc_dct_pred)
{
    const Mpeg2BlockSetup setup = mpeg2_block_setup(true);
    with_local_bits([&](Mpeg2LocalBits& b) { intra_block(b, i, dc_dct_pred, setup); });
}

void mpeg2_non_intra_block(int32_t i)
{
    const Mpeg2BlockSetup setup = mpeg2_block_setup(false);
    with_local_bits([&](Mpeg2LocalBits& b) { non_intra_block(b, i, setup); });
}

void mpeg2_coded_blocks(int32_t count, int32_t pattern, bool intra, int32_t* dc_dct_pred)
{
    const Mpeg2BlockSetup setup = mpeg2_block_setup(intra);
    const auto each_block = [&](Mpeg2LocalBits& b, auto decode) {
        mpeg2_each_coded_block(count, pattern, count, [&](int32_t i) {
            decode(b, i);
            return !g_fault && local_refill(b);
        });
    };
    with_local_bits([&](Mpeg2LocalBits& b) {
        if (intra)
            each_block(b, [&](Mpeg2LocalBits& bits, int32_t i) { intra_block(bits, i, dc_dct_pred, setup); });
        else
            each_block(b, [&](Mpeg2LocalBits& bits, int32_t i) { non_intra_block(bits, i, setup); });
    });
}

void mpeg2_intra_block_mpeg1(int32_t i, int32_t* dc_dct_pred)
{
    const _MPEG2_STATE& s = g_mpeg2;
    int16_t* block = block_of(i);
    const int32_t predictor = i < 4 ? 0 : i == 4 ? 1 : 2;
    with_local_bits([&](Mpeg2LocalBits& b) {
        dc_dct_pred[predictor] += i < 4 ? dc_diff(b, g_tables.dc_luma, 9) : dc_diff(b, g_tables.dc_chroma, 10);
        block[0] = saturate16(int64_t(dc_dct_pred[predictor]) * 8);
        if (g_fault != kFaultNone || !local_refill(b))
            return;
        run_levels<true>(b, next_entry(b.cache, g_tables.entries + kTableZero), g_tables.entries + kTableZero, 1, [&](int32_t n, int32_t level, int32_t sign) {
            const int32_t j = kZigzagScan[n];
            const int64_t magnitude =
                (int64_t(level) * s.quantiser_scale * s.intra_quantiser_matrix[j]) >> 3;
            block[j] = mpeg1_value(magnitude, sign != 0);
        });
    });
}

void mpeg2_non_intra_block_mpeg1(int32_t i)
{
    const _MPEG2_STATE& s = g_mpeg2;
    int16_t* block = block_of(i);
    with_local_bits([&](Mpeg2LocalBits& b) {
        const auto put = [&](int32_t n, int32_t level, int32_t sign) {
            const int32_t j = kZigzagScan[n];
            const int64_t magnitude = ((2 * int64_t(level) + 1) * s.quantiser_scale *
                                       s.non_intra_quantiser_matrix[j]) >> 4;
            block[j] = mpeg1_value(magnitude, sign != 0);
        };
        run_levels<true>(b, first_entry(b.cache), g_tables.entries + kTableZero, 0, put);
    });
}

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
#include "engine/video/mpeg2_state.h"
#include "engine/video/mpeg2_tables.h"
#include "engine/video/mpeg2_vlc_tables.h"

namespace {

constexpr int32_t kFaultCoefficient = 1;

struct DctEntry {
    uint8_t run = kDctRunInvalid;
    int8_t level = 0;     // levels of the tables reach 40
    uint8_t length = 0;
    uint8_t unused = 0;   // four bytes an entry: indexing is a plain scale
};

struct DcSizeEntry {
    uint8_t size = 0;
    uint8_t length = 0;   // 0: no such code
};

struct CoefficientTables {
    // Table B.14 (non-first coefficients) by the next 16 bits, in two
    // parts that stay in the first-level cache: values from 0x0200 up
    // (codes of up to 10 bits) by their top 10 bits, and values below
    // 0x0200 (codes of 12 to 16 bits) directly; below 0x0010 is no code.
    DctEntry table_zero_short[1024];
    DctEntry table_zero_long[512];
    // Table B.15 for the next 16 bits >= 0x0200, indexed by their top 10.
    DctEntry table_one[1024];
    DcSizeEntry dc_luma[512];     // by the next 9 bits (Table B.12)
    DcSizeEntry dc_chroma[1024];  // by the next 10 bits (Table B.13)
    bool built = false;
};

CoefficientTables g_tables;

// Fills every entry whose top `code.length` of `bits` bits are the code.
template <size_t N>
void fill_prefix(DctEntry (&table)[N], int bits, const DctCode& code)
{
    const uint32_t first = uint32_t(code.code) << (bits - code.length);
    const uint32_t count = uint32_t(1) << (bits - code.length);
    for (uint32_t v = first; v < first + count; ++v)
        table[v] = DctEntry{code.run, int8_t(code.level), code.length, 0};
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

// The run/level of the next code, after its sign or escape fields.
struct RunLevel {
    int32_t run = 0;
    int32_t level = 0;     // signed
    bool end = false;      // end of block
};

// MPEG-1 escape: 6-bit run, then an 8-bit level, or 16 bits for the larger
// magnitudes (0 then 128..255, or 128 then -256..-129).
void mpeg1_escape(RunLevel& out)
{
    out.run = int32_t(ps_get_bits(6));
    const int32_t byte = int32_t(ps_get_bits(8));
    if (byte == 0)
        out.level = int32_t(ps_get_bits(8));
    else if (byte == 128)
        out.level = int32_t(ps_get_bits(8)) - 256;
    else if (byte > 128)
        out.level = byte - 256;
    else
        out.level = byte;
}

// Decodes one code given its table entry and the next 32 bits (whose top
// bits are the code); false when the block ends with a fault (raised) or
// without one (out.end). A table code's sign bit follows it within the 32
// bits, so code and sign are dropped together. The only escape that reaches
// here is MPEG-1's: run_levels decodes the MPEG-2 escape inline.
inline bool take_code(const DctEntry& e, uint32_t bits, RunLevel& out)
{
    if (e.run < kDctRunEndOfBlock) {
        out.run = e.run;
        out.level = ((bits >> (31 - e.length)) & 1) ? -e.level : e.level;
        ps_flush_bits(e.length + 1);
        return true;
    }
    if (e.run == kDctRunInvalid) {
        raise_fault(kFaultCoefficient);
        return false;
    }
    ps_flush_bits(e.length);
    if (e.run == kDctRunEndOfBlock) {
        out.end = true;
        return false;
    }
    mpeg1_escape(out);
    return true;
}

// Table B.14's entry for the next 16 bits v.
inline const DctEntry& zero_entry(uint32_t v)
{
    return v >= 0x0200 ? g_tables.table_zero_short[v >> 6] : g_tables.table_zero_long[v];
}

// The next coefficient code of an MPEG-2 intra block.
const DctEntry& intra_entry(uint32_t v, int32_t intra_vlc_format)
{
    if (intra_vlc_format && v >= 0x0200)
        return g_tables.table_one[v >> 6];
    return zero_entry(v);
}

// The first coefficient of a non-intra block: '1s' is run 0, level 1.
DctEntry first_entry(uint32_t v)
{
    if (v >= 0x8000)
        return DctEntry{0, 1, kDctFirstCoefficient.length, 0};
    return zero_entry(v);
}

// Size code and differential lie within the next 32 bits (at most 10 + 11),
// so both are taken from one look and dropped together.
int32_t dc_diff(const DcSizeEntry* table, int bits)
{
    const uint32_t word = ps_show_bits(32);
    const DcSizeEntry& e = table[word >> (32 - bits)];
    if (e.length == 0) {
        raise_fault(kFaultCoefficient);
        return 0;
    }
    ps_flush_bits(e.length + e.size);
    if (e.size == 0)
        return 0;
    const int32_t value = int32_t((word << e.length) >> (32 - e.size));
    if ((value >> (e.size - 1)) == 0)
        return value - ((1 << e.size) - 1);
    return value;
}

// Colour component of block i: 0 luminance (blocks 0-3), then Cb and Cr
// alternately.
int32_t component(int32_t i)
{
    return i < 4 ? 0 : 1 + (i & 1);
}

bool uses_chroma_matrix(int32_t i)
{
    return i >= 4 && g_mpeg2.chroma_format != 1;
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

int16_t* block_of(int32_t i)
{
    // Callers pass block numbers below block_count (at most 6); anything
    // else would leave the buffers.
    return g_mpeg2.block[i & (kMpeg2BlockBuffers - 1)];
}

// The run/level loop shared by the four block kinds, from scan position n
// with the entry `first` of the next code. Table codes (nearly all) are
// read through a local copy of the bit cache; end of block, escapes and
// faults go through take_code on the shared reader. `next` gives the table
// entry of the next 16 bits, `put` dequantises (scan position, the level's
// magnitude, its sign: 0 or -1).
template <typename Next, typename Put>
inline void run_levels(int32_t n, uint32_t bits, DctEntry entry, bool mpeg1, Next next, Put put)
{
    PsLocalBits r = ps_local_load();
    while (g_fault < kFaultFatal) {
        int32_t run;
        int32_t level;
        int32_t sign;
        if (entry.run < kDctRunEndOfBlock) [[likely]] {
            run = entry.run;
            // The sign bit follows the code: all ones or zero.
            sign = int32_t(bits << entry.length) >> 31;
            level = entry.level;
            ps_local_flush(r, entry.length + 1);
        } else if (entry.run == kDctRunEscape && !mpeg1) {
            // MPEG-2 escape code, 6-bit run and 12-bit two's complement
            // level: 24 of the 32 bits. Levels 0 and -2048 are forbidden.
            run = int32_t((bits >> 20) & 63);
            level = int32_t((bits >> 8) & 0xFFF);
            ps_local_flush(r, 24);
            if ((level & 0x7FF) == 0) {
                ps_local_store(r);
                raise_fault(kFaultCoefficient);
                return;
            }
            sign = level >= 2048 ? -1 : 0;
            level = sign ? 4096 - level : level;
        } else {
            ps_local_store(r);
            RunLevel code;
            const bool more = take_code(entry, bits, code);
            r = ps_local_load();
            if (!more)
                return;
            run = code.run;
            sign = code.level >> 31;
            level = (code.level ^ sign) - sign;
        }
        n += run;
        if (n >= 64) {
            ps_local_store(r);
            raise_fault(kFaultCoefficient);
            return;
        }
        put(n, level, sign);
        ++n;
        bits = ps_local_show32(r);
        entry = next(bits >> 16);
    }
    ps_local_store(r);
}

}  // namespace

void mpeg2_build_dct_vlc_table()
{
    if (g_tables.built)
        return;
    for (DctEntry& e : g_tables.table_zero_short)
        e = DctEntry{};
    for (DctEntry& e : g_tables.table_zero_long)
        e = DctEntry{};
    for (const DctCode& c : kDctTableZero) {
        if (c.length <= 10)
            fill_prefix(g_tables.table_zero_short, 10, c);
        else
            fill_prefix(g_tables.table_zero_long, 16, c);
    }
    for (DctEntry& e : g_tables.table_one)
        e = DctEntry{};
    for (const DctCode& c : kDctTableOne)
        fill_prefix(g_tables.table_one, 10, c);
    fill_dc(g_tables.dc_luma, 9, kDcSizeLuma);
    fill_dc(g_tables.dc_chroma, 10, kDcSizeChroma);
    g_tables.built = true;
}

int32_t mpeg2_dc_luma_diff()
{
    return dc_diff(g_tables.dc_luma, 9);
}

int32_t mpeg2_dc_chroma_diff()
{
    return dc_diff(g_tables.dc_chroma, 10);
}

void mpeg2_intra_block(int32_t i, int32_t* dc_dct_pred)
{
    const _MPEG2_STATE& s = g_mpeg2;
    int16_t* block = block_of(i);
    const int32_t* matrix = uses_chroma_matrix(i) ? s.chroma_intra_quantiser_matrix
                                                  : s.intra_quantiser_matrix;
    const uint8_t* scan = kMpeg2Scan[s.alternate_scan & 1];
    const int32_t quantiser_scale = s.quantiser_scale;

    const int32_t cc = component(i);
    dc_dct_pred[cc] += cc == 0 ? mpeg2_dc_luma_diff() : mpeg2_dc_chroma_diff();
    block[0] = saturate16(int64_t(dc_dct_pred[cc]) * (1 << (3 - (s.intra_dc_precision & 3))));

    const int32_t vlc_format = s.intra_vlc_format;
    const auto next = [vlc_format](uint32_t v) { return intra_entry(v, vlc_format); };
    const uint32_t bits = ps_show_bits(32);
    run_levels(1, bits, next(bits >> 16), false, next, [&](int32_t n, int32_t level, int32_t sign) {
        const int32_t j = scan[n];
        const int32_t magnitude = (level * quantiser_scale * matrix[j]) >> 4;
        block[j] = signed_saturate16(magnitude, sign);
    });
}

void mpeg2_non_intra_block(int32_t i)
{
    const _MPEG2_STATE& s = g_mpeg2;
    int16_t* block = block_of(i);
    const int32_t* matrix = uses_chroma_matrix(i) ? s.chroma_non_intra_quantiser_matrix
                                                  : s.non_intra_quantiser_matrix;
    const uint8_t* scan = kMpeg2Scan[s.alternate_scan & 1];
    const int32_t quantiser_scale = s.quantiser_scale;

    const uint32_t bits = ps_show_bits(32);
    run_levels(0, bits, first_entry(bits >> 16), false, zero_entry,
               [&](int32_t n, int32_t level, int32_t sign) {
        const int32_t j = scan[n];
        const int32_t magnitude = ((2 * level + 1) * quantiser_scale * matrix[j]) >> 5;
        block[j] = signed_saturate16(magnitude, sign);
    });
}

void mpeg2_intra_block_mpeg1(int32_t i, int32_t* dc_dct_pred)
{
    const _MPEG2_STATE& s = g_mpeg2;
    int16_t* block = block_of(i);
    const int32_t predictor = i < 4 ? 0 : i == 4 ? 1 : 2;
    dc_dct_pred[predictor] += i < 4 ? mpeg2_dc_luma_diff() : mpeg2_dc_chroma_diff();
    block[0] = saturate16(int64_t(dc_dct_pred[predictor]) * 8);
    if (g_fault != kFaultNone)
        return;

    const uint32_t bits = ps_show_bits(32);
    run_levels(1, bits, zero_entry(bits >> 16), true, zero_entry,
               [&](int32_t n, int32_t level, int32_t sign) {
        const int32_t j = kZigzagScan[n];
        const int64_t magnitude =
            (int64_t(level) * s.quantiser_scale * s.intra_quantiser_matrix[j]) >> 3;
        block[j] = mpeg1_value(magnitude, sign != 0);
    });
}

void mpeg2_non_intra_block_mpeg1(int32_t i)
{
    const _MPEG2_STATE& s = g_mpeg2;
    int16_t* block = block_of(i);
    const uint32_t bits = ps_show_bits(32);
    run_levels(0, bits, first_entry(bits >> 16), true, zero_entry,
               [&](int32_t n, int32_t level, int32_t sign) {
        const int32_t j = kZigzagScan[n];
        const int64_t magnitude = ((2 * int64_t(level) + 1) * s.quantiser_scale *
                                   s.non_intra_quantiser_matrix[j]) >> 4;
        block[j] = mpeg1_value(magnitude, sign != 0);
    });
}

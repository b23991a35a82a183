// Layer II audio data (ISO/IEC 11172-3 2.4.1.6 and 2.4.3.3, ISO/IEC 13818-3
// for the half rates): allocation, scale-factor selection, scale factors and
// 12 granules of three samples per sub-band.
#include <cstddef>
#include <cstring>

#include "engine/audio/mpa_internal.h"
#include "engine/audio/mpa_tables.h"

const MpaAllocTable* mpa_layer2_table(const _MPA_HEADER& header)
{
    if (header.half_rate)
        return &kMpaTableLsf;
    // The standard chooses by the bit rate per channel.
    const int per_channel = header.channels == 1 ? header.bit_rate : header.bit_rate / 2;
    // Per-channel rates that are no row of the standard's tables (two
    // channels at 32, 48, 56 or 80 kbit/s in total; one channel above 192).
    static constexpr int kRows[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192};
    bool allowed = false;
    for (int row : kRows)
        allowed = allowed || row == per_channel;
    if (!allowed)
        return nullptr;
    const bool low = per_channel <= 48;
    const bool middle = per_channel <= 80;
    switch (header.sample_index) {
    case 1:  // 48 kHz
        return low ? &kMpaTableB2c : &kMpaTableB2a;
    case 0:  // 44.1 kHz
        return low ? &kMpaTableB2c : middle ? &kMpaTableB2a : &kMpaTableB2b;
    default:  // 32 kHz
        return low ? &kMpaTableB2d : middle ? &kMpaTableB2a : &kMpaTableB2b;
    }
}

int mpa_layer2_sblimit(const MpaAllocTable* table)
{
    if (!table)
        return 0;
    return table->subbands[0] + table->subbands[1] + table->subbands[2] + table->subbands[3];
}

namespace {

// One allocated sub-band of a channel, or of both from the bound on.
struct Layer2Reader {
    int8_t sb;
    int8_t first_channel;
    int8_t end_channel;
    int8_t bits;
    int32_t middle;               // subtracted from an ungrouped code
    MpaGroupTable group;          // grouped classes; no rows otherwise
};

// The 12 granules of three samples per sub-band, each synthesised as it is
// read. Sub-bands without allocation keep the zero samples they start with.
template <bool Whole>
void read_granules(const Layer2Reader* readers, int reader_count, const float (*factor)[32][3],
                   int channels, int16_t* out)
{
    _MPA_BITS* bits = &g_mpa.bits;
    // The whole-frame reader keeps its position in a register and takes the
    // eight bytes at it in one load.
    int position = bits->position;
    const auto read = [bits, &position](int n) -> uint32_t {
        if constexpr (Whole) {
            uint64_t window;
            std::memcpy(&window, bits->data + (position >> 3), sizeof window);
            window = __builtin_bswap64(window) << (position & 7);
            position += n;
            return static_cast<uint32_t>(window >> (64 - n));
        } else {
            static_cast<void>(position);  // only the whole-frame reader moves it
            return mpa_get_bits(bits, n);
        }
    };
    float samples[3][2][32] = {};
    for (int granule = 0; granule < 12; ++granule) {
        const int part = granule / 4;
        for (int n = 0; n < reader_count; ++n) {
            const Layer2Reader& r = readers[n];
            int code[3];
            if (r.group.digits) {
                // Every codeword of r.bits bits has a row.
                const std::array<int8_t, 3>& digits = r.group.digits[read(r.bits)];
                code[0] = digits[0];
                code[1] = digits[1];
                code[2] = digits[2];
            } else {
                for (int& c : code)
                    c = static_cast<int>(read(r.bits)) - r.middle;
            }
            for (int ch = r.first_channel; ch < r.end_channel; ++ch) {
                const float f = factor[ch][r.sb][part];
                for (int s = 0; s < 3; ++s)
                    samples[s][ch][r.sb] = static_cast<float>(code[s]) * f;
            }
        }
        for (int s = 0; s < 3; ++s)
            mpa_synth_filter(samples[s], channels, out + (granule * 3 + s) * 64);
    }
    if constexpr (Whole)
        bits->position = position;
}

}  // namespace

bool mpa_decode_layer2(const uint8_t* frame)
{
    const _MPA_HEADER& header = g_mpa.stream.header;
    _MPA_BITS* bits = &g_mpa.bits;
    const int channels = header.channels;
    const MpaAllocTable* table = mpa_layer2_table(header);
    const int sblimit = mpa_layer2_sblimit(table);
    int bound = header.mode == 1 ? 4 + 4 * header.mode_extension : 32;
    if (bound > sblimit)
        bound = sblimit;

    // Quantisation class per channel and sub-band; kMpaNoClass: nothing sent.
    int8_t klass[2][32];
    for (auto& row : klass)
        for (int8_t& c : row)
            c = kMpaNoClass;
    for (int group = 0, sb = 0; group < 4 && table; ++group) {
        const int nbits = kMpaAllocBits[group];
        for (int n = 0; n < table->subbands[group]; ++n, ++sb) {
            if (sb < bound) {
                for (int ch = 0; ch < channels; ++ch)
                    klass[ch][sb] = table->classes[group][mpa_get_bits(bits, nbits)];
            } else {
                klass[0][sb] = klass[1][sb] = table->classes[group][mpa_get_bits(bits, nbits)];
            }
        }
    }

    int scfsi[2][32] = {};
    for (int sb = 0; sb < sblimit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (klass[ch][sb] != kMpaNoClass)
                scfsi[ch][sb] = static_cast<int>(mpa_get_bits(bits, 2));
    if (header.crc_flag &&
        !mpa_crc_matches(frame, header.body_length + 4, bits->position))
        return false;

    // Scale factors per part (granules 0-3, 4-7, 8-11), folded with 2 / L.
    float factor[2][32][3] = {};
    for (int sb = 0; sb < sblimit; ++sb) {
        for (int ch = 0; ch < channels; ++ch) {
            if (klass[ch][sb] == kMpaNoClass)
                continue;
            int index[3];
            switch (scfsi[ch][sb]) {
            case 0:
                index[0] = static_cast<int>(mpa_get_bits(bits, 6));
                index[1] = static_cast<int>(mpa_get_bits(bits, 6));
                index[2] = static_cast<int>(mpa_get_bits(bits, 6));
                break;
            case 1:
                index[0] = index[1] = static_cast<int>(mpa_get_bits(bits, 6));
                index[2] = static_cast<int>(mpa_get_bits(bits, 6));
                break;
            case 2:
                index[0] = index[1] = index[2] = static_cast<int>(mpa_get_bits(bits, 6));
                break;
            default:
                index[0] = static_cast<int>(mpa_get_bits(bits, 6));
                index[1] = index[2] = static_cast<int>(mpa_get_bits(bits, 6));
                break;
            }
            const double gain = 32767.0 * 2.0 / kMpaQuantClasses[klass[ch][sb]].levels;
            for (int part = 0; part < 3; ++part)
                factor[ch][sb][part] = static_cast<float>(mpa_scale_factor(index[part]) * gain);
        }
    }

    // The sub-bands that carry samples, in reading order: one reader per
    // channel below the bound; from the bound on one set of codes serves
    // both channels, each with its own scale factor.
    Layer2Reader readers[64];
    int reader_count = 0;
    int granule_bits = 0;
    for (int sb = 0; sb < sblimit; ++sb) {
        const int shared = sb < bound ? 0 : 1;
        for (int ch = 0; ch < (shared ? 1 : channels); ++ch) {
            const int k = klass[ch][sb];
            if (k == kMpaNoClass)
                continue;
            const MpaQuantClass& q = kMpaQuantClasses[k];
            Layer2Reader& r = readers[reader_count++];
            r.sb = static_cast<int8_t>(sb);
            r.first_channel = static_cast<int8_t>(ch);
            r.end_channel = static_cast<int8_t>(shared ? channels : ch + 1);
            r.bits = static_cast<int8_t>(q.bits);
            r.middle = (1 << (q.bits - 1)) - 1;
            r.group = q.grouped ? mpa_group_table(q.levels) : MpaGroupTable{nullptr, 0};
            granule_bits += q.grouped ? q.bits : 3 * q.bits;
        }
    }

    const std::size_t start = g_mpa.output.size();
    g_mpa.output.resize(start + 36 * 32 * 2);
    int16_t* out = g_mpa.output.data() + start;
    // A frame whose samples all lie in its payload is read without a length
    // check per codeword; a truncated one reads its missing bits as zeros.
    if (bits->position + 12 * granule_bits <= bits->length * 8)
        read_granules<true>(readers, reader_count, factor, channels, out);
    else
        read_granules<false>(readers, reader_count, factor, channels, out);
    return true;
}

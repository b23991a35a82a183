#include "tests/engine/audio/mpa/mpa_frame_gen.h"

#include "engine/audio/mpa_internal.h"
#include "engine/audio/mpa_tables.h"

namespace {

// Appends bits MSB first; count_ is in bits, and bytes_ always holds ceil(count_ / 8) bytes.
class BitWriter {
public:
    void put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            // A fresh zero byte is added only on a byte boundary, so set bits can be ORed into
            // bytes_.back().
            if (count_ % 8 == 0)
                bytes_.push_back(0);
            if ((value >> i) & 1)
                bytes_.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
            ++count_;
        }
    }
    int count() const { return count_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int count_ = 0;
};

// Both ends are inclusive.
int uniform(std::mt19937& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// Clears one non-zero allocation among the first `subbands` of each channel,
// chosen at random, so the next try writes fewer bits.
void drop_one(int codes[2][32], int subbands, std::mt19937& random)
{
    std::vector<int*> set;
    for (int ch = 0; ch < 2; ++ch)
        for (int sb = 0; sb < subbands; ++sb)
            if (codes[ch][sb])
                set.push_back(&codes[ch][sb]);
    // If no allocation is non-zero, nothing changes.
    if (!set.empty())
        *set[static_cast<size_t>(uniform(random, 0, static_cast<int>(set.size()) - 1))] = 0;
}

int frame_bytes(const FrameSpec& s)
{
    const int bit_rate = kMpaBitRates[s.half_rate][s.layer - 1][s.bit_rate_index];
    const int rate = kMpaSampleRates[s.half_rate][s.sample_index];
    // With padding always written as 0, no padding slot is counted; e.g. a Layer II table entry of
    // 128 at 48000 Hz gives 144000 * 128 / 48000 = 384 bytes.
    return s.layer == 1 ? 4 * (12000 * bit_rate / rate) : 144000 * bit_rate / rate;
}

void put_header(BitWriter& w, const FrameSpec& s)
{
    w.put(0xFFF, 12);
    w.put(s.half_rate ? 0 : 1, 1);
    w.put(4 - s.layer, 2);
    w.put(s.crc ? 0 : 1, 1);
    w.put(static_cast<uint32_t>(s.bit_rate_index), 4);
    w.put(static_cast<uint32_t>(s.sample_index), 2);
    w.put(0, 1);  // padding
    w.put(0, 1);  // private
    w.put(static_cast<uint32_t>(s.mode), 2);
    w.put(static_cast<uint32_t>(s.mode_extension), 2);
    w.put(0, 4);  // copyright, original, emphasis
    // Placeholder for the CRC, which write_frame_crc overwrites; it is part of the header count,
    // so start points past it.
    if (s.crc)
        w.put(0, 16);
}

// Layer I: allocation 0..14 per channel and sub-band, shared from the bound.
bool write_layer1(const FrameSpec& s, int allocation[2][32], std::mt19937& random,
                  std::vector<uint8_t>& out)
{
    const int channels = s.mode == 3 ? 1 : 2;
    // In joint stereo, mode_extension 0..3 gives a bound of 4, 8, 12 or 16; from the bound up,
    // both channels share row 0's allocation.
    const int bound = s.mode == 1 ? 4 + 4 * s.mode_extension : 32;
    BitWriter w;
    put_header(w, s);
    const int start = w.count();
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch)
            w.put(static_cast<uint32_t>(allocation[ch][sb]), 4);
    const int protected_bits = w.count() - start;
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (allocation[sb < bound ? ch : 0][sb])
                w.put(static_cast<uint32_t>(uniform(random, 6, 62)), 6);
    for (int block = 0; block < 12; ++block)
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) {
                // Allocation a means a + 1 bits; a = 3 writes 4 bits with values 0..14.
                const int a = allocation[ch][sb];
                if (a)  // the all-ones code is forbidden
                    w.put(static_cast<uint32_t>(uniform(random, 0, (2 << a) - 2)), a + 1);
            }
    const int size = frame_bytes(s);
    // Too many bits: the caller drops an allocation and retries with the same spec.
    if (w.count() > size * 8)
        return false;
    while (w.count() < size * 8)
        w.put(static_cast<uint32_t>(uniform(random, 0, 1)), 1);  // ancillary bits
    out = std::move(w.bytes());
    // Only the allocation bits after the header are protected in Layer I.
    if (s.crc)
        write_frame_crc(out, protected_bits);
    return true;
}

bool write_layer2(const FrameSpec& s, const MpaAllocTable* table, int codes[2][32],
                  std::mt19937& random, std::vector<uint8_t>& out)
{
    const int channels = s.mode == 3 ? 1 : 2;
    const int sblimit = mpa_layer2_sblimit(table);
    int bound = s.mode == 1 ? 4 + 4 * s.mode_extension : 32;
    // Past sblimit, nothing is written, so the bound can lie no higher.
    bound = std::min(bound, sblimit);
    int group_of[32] = {};
    // Sub-bands are numbered across the table's four groups, each table->subbands[g] long; a
    // sub-band's group picks its allocation width and class row.
    for (int g = 0, sb = 0; g < 4; ++g)
        for (int n = 0; n < table->subbands[g]; ++n)
            group_of[sb++] = g;
    // Above the bound, both channels read row 0's code, as they share one allocation there.
    auto klass = [&](int ch, int sb) {
        return static_cast<int>(table->classes[group_of[sb]][codes[sb < bound ? ch : 0][sb]]);
    };
    BitWriter w;
    put_header(w, s);
    const int start = w.count();
    for (int sb = 0; sb < sblimit; ++sb)
        for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch)
            w.put(static_cast<uint32_t>(codes[ch][sb]), kMpaAllocBits[group_of[sb]]);
    int scfsi[2][32] = {};
    for (int sb = 0; sb < sblimit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (klass(ch, sb) != kMpaNoClass) {
                scfsi[ch][sb] = uniform(random, 0, 3);
                w.put(static_cast<uint32_t>(scfsi[ch][sb]), 2);
            }
    // In Layer II, the allocations and scfsi fields are protected.
    const int protected_bits = w.count() - start;
    // Number of scale factors sent for each scfsi value 0..3.
    static constexpr int kFactorCount[4] = {3, 2, 1, 2};
    for (int sb = 0; sb < sblimit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (klass(ch, sb) != kMpaNoClass)
                for (int i = 0; i < kFactorCount[scfsi[ch][sb]]; ++i)
                    w.put(static_cast<uint32_t>(uniform(random, 6, 62)), 6);
    for (int granule = 0; granule < 12; ++granule)
        for (int sb = 0; sb < sblimit; ++sb)
            for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) {
                const int k = klass(ch, sb);
                if (k == kMpaNoClass)
                    continue;
                const MpaQuantClass& q = kMpaQuantClasses[k];
                // Grouped classes pack three samples in one code; 3 levels give values 0..26.
                if (q.grouped) {
                    w.put(static_cast<uint32_t>(uniform(random, 0, q.levels * q.levels * q.levels - 1)),
                          q.bits);
                } else {
                    for (int i = 0; i < 3; ++i)
                        w.put(static_cast<uint32_t>(uniform(random, 0, q.levels - 1)), q.bits);
                }
            }
    const int size = frame_bytes(s);
    if (w.count() > size * 8)
        return false;
    while (w.count() < size * 8)
        w.put(static_cast<uint32_t>(uniform(random, 0, 1)), 1);
    out = std::move(w.bytes());
    if (s.crc)
        write_frame_crc(out, protected_bits);
    return true;
}

}  // namespace

void write_frame_crc(std::vector<uint8_t>& frame, int bits)
{
    // Shift register starting at 0xFFFF with polynomial 0x8005, fed one bit at a time, MSB first.
    unsigned crc = 0xFFFF;
    auto feed = [&crc](unsigned bit) {
        const unsigned carry = ((crc >> 15) ^ bit) & 1;
        crc = (crc << 1) & 0xFFFF;
        if (carry)
            crc ^= 0x8005;
    };
    // Header bits 16..31 go in first; the sync, ID, layer and protection bits do not.
    for (int i = 16; i < 32; ++i)
        feed(frame[i / 8] >> (7 - i % 8));
    // The protected bits begin at byte 6, after the 4 header bytes and the 2 CRC bytes.
    for (int i = 0; i < bits; ++i)
        feed(frame[6 + i / 8] >> (7 - i % 8));
    frame[4] = static_cast<uint8_t>(crc >> 8);
    frame[5] = static_cast<uint8_t>(crc);
}

std::vector<uint8_t> generate_frame(const FrameSpec& spec, std::mt19937& random)
{
    std::vector<uint8_t> out;
    int codes[2][32] = {};
    if (spec.layer == 1) {
        for (auto& row : codes)
            for (int& a : row)
                a = uniform(random, 0, 14);
        // Drop allocations at random until the frame holds them.
        while (!write_layer1(spec, codes, random, out))
            drop_one(codes, 32, random);
        return out;
    }
    // Only the fields mpa_layer2_table reads are set, and the bit rate comes from the Layer II
    // row.
    _MPA_HEADER header;
    header.half_rate = spec.half_rate;
    header.sample_index = spec.sample_index;
    header.channels = spec.mode == 3 ? 1 : 2;
    header.bit_rate = kMpaBitRates[spec.half_rate][1][spec.bit_rate_index];
    const MpaAllocTable* table = mpa_layer2_table(header);
    // A combination with no table yields an empty frame.
    if (!table)
        return out;
    const int sblimit = mpa_layer2_sblimit(table);
    // g and n track which group sub-band sb falls in, so each code spans the full range of its
    // group's allocation width.
    for (int sb = 0, g = 0, n = 0; sb < sblimit; ++sb, ++n) {
        while (n >= table->subbands[g]) {
            ++g;
            n = 0;
        }
        for (auto& row : codes)
            row[sb] = uniform(random, 0, (1 << kMpaAllocBits[g]) - 1);
    }
    while (!write_layer2(spec, table, codes, random, out))
        drop_one(codes, sblimit, random);
    return out;
}

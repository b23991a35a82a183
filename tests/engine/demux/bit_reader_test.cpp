// The bit reader over an elementary stream held in memory: every mix of
// read widths must give the buffer's bits in order, zero bits after the end,
// and the sticky end-of-data or read-error fault.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/demux/bit_reader.h"
#include "engine/demux/memory_source.h"
#include "engine/engine_globals.h"

namespace {

// The plain model: bit i of the buffer, zero beyond its end.
struct ModelReader {
    const std::vector<uint8_t>& data;
    uint64_t bit = 0;
    uint32_t show(int n) const
    {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t at = bit + uint64_t(i);
            const int b = at / 8 < data.size() ? (data[at / 8] >> (7 - at % 8)) & 1 : 0;
            value = (value << 1) | uint32_t(b);
        }
        return value;
    }
};

std::vector<uint8_t> random_bytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(size);
    for (auto& byte : data)
        byte = uint8_t(rng());
    return data;
}

void open_elementary(const std::vector<uint8_t>& data, int64_t fail_at = -1)
{
    g_fault = kFaultNone;
    ps_memory_source_open(data.data(), data.size(), fail_at);
    ps_set_chunk_source(ps_memory_source_fill);
    ps_set_program_stream(0);
    ps_init_bits();
}

class BitReaderSizes : public ::testing::TestWithParam<size_t> {};

TEST_P(BitReaderSizes, MixedReadsFollowTheBufferThenZeros)
{
    const size_t size = GetParam();
    const auto data = random_bytes(size, uint32_t(size) + 7);
    open_elementary(data);
    ModelReader model{data};
    std::mt19937 rng{uint32_t(size)};
    const uint64_t total_bits = uint64_t(size) * 8 + 256;
    while (model.bit < total_bits) {
        const int n = int(rng() % 33);
        switch (rng() % 6) {
        case 0:
            ASSERT_EQ(ps_show_bits(n), model.show(n)) << "bit " << model.bit;
            break;
        case 1:
            ps_flush_bits(n);
            model.bit += uint64_t(n);
            break;
        case 2:
            ASSERT_EQ(ps_get_bits32(), model.show(32)) << "bit " << model.bit;
            model.bit += 32;
            break;
        case 3:
            ps_align_bits();
            model.bit = (model.bit + 7) / 8 * 8;
            break;
        case 4: {
            // A stretch through the local copy, as the block loops read,
            // stored back before the shared calls go on.
            PsLocalBits local = ps_local_load();
            for (int k = int(rng() % 12); k > 0; --k) {
                ASSERT_EQ(ps_local_show32(local), model.show(32)) << "bit " << model.bit;
                const int width = int(rng() % 33);
                ps_local_flush(local, width);
                model.bit += uint64_t(width);
                ASSERT_GE(local.count, 32);
            }
            ps_local_store(local);
            break;
        }
        default:
            if (n == 0)
                break;
            ASSERT_EQ(ps_get_bits(n), model.show(n)) << "bit " << model.bit;
            model.bit += uint64_t(n);
            break;
        }
        ASSERT_GE(g_ps.bits.count, 32);
        // The fault appears only once the reader had to look past the data.
        if (model.bit + 64 < uint64_t(size) * 8) {
            ASSERT_EQ(g_fault, kFaultNone) << "bit " << model.bit;
        }
    }
    EXPECT_EQ(g_fault, kFaultEndOfData);
}

// Sizes around the chunk and the 8-byte fast path.
INSTANTIATE_TEST_SUITE_P(Sizes, BitReaderSizes,
                         ::testing::Values(0, 1, 3, 7, 8, 9, 4095, 4096, 4097,
                                           8191, 12289, 20000));

TEST(BitReader, ValidBitsAtEndCountTheDeliveredStream)
{
    const auto data = random_bytes(10007, 3);
    open_elementary(data);
    std::vector<uint8_t> out;
    while (g_fault < kFaultFatal)
        out.push_back(uint8_t(ps_get_bits(8)));
    // The bytes read before the fault, then those still cached at the end.
    ASSERT_GE(g_ps.bits.valid_at_end, 0);
    ASSERT_EQ(g_ps.bits.valid_at_end % 8, 0);
    while (ps_valid_bits() >= 8)
        out.push_back(uint8_t(ps_get_bits(8)));
    EXPECT_EQ(out, data);
    EXPECT_EQ(ps_get_bits(32), 0u);
}

TEST(BitReader, ReadErrorRaisesFault102AndReadsZeros)
{
    const auto data = random_bytes(3 * kPsChunkSize, 11);
    // The error hits the second chunk: only the first reaches the reader.
    open_elementary(data, kPsChunkSize + 100);
    ModelReader model{data};
    for (int i = 0; i < kPsChunkSize / 4 - 2; ++i) {
        ASSERT_EQ(ps_get_bits(32), model.show(32));
        model.bit += 32;
    }
    EXPECT_EQ(g_fault, kFaultNone);
    for (int i = 0; i < 8; ++i)
        ps_get_bits(32);
    EXPECT_EQ(g_fault, kFaultReadError);
    EXPECT_EQ(ps_show_bits(32), 0u);
}

TEST(BitReader, FatalFaultStopsTheInputAtTheChunkEnd)
{
    const auto data = random_bytes(3 * kPsChunkSize, 5);
    open_elementary(data);
    g_fault = kFaultFatal;
    // The chunk in hand is still served; no further chunk is taken.
    ModelReader model{data};
    for (int i = 0; i < kPsChunkSize / 4; ++i) {
        ASSERT_EQ(ps_get_bits(32), model.show(32));
        model.bit += 32;
    }
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(ps_get_bits(32), 0u);
    raise_fault(kFaultNoPicture);
    EXPECT_EQ(g_fault, kFaultFatal);
}

TEST(BitReader, InitDropsTheRestOfTheCurrentChunk)
{
    // Restarting mid-chunk continues with the next chunk's first byte.
    const auto data = random_bytes(2 * kPsChunkSize + 10, 9);
    open_elementary(data);
    ps_get_bits(16);
    ps_init_bits();
    ModelReader model{data};
    model.bit = uint64_t(kPsChunkSize) * 8;
    EXPECT_EQ(ps_get_bits(24), model.show(24));
}

}  // namespace

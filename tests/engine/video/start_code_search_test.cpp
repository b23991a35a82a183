// The start-code search against a byte-by-byte search of the same video
// bytes: codes at every distance from one another and from the chunk and
// packet ends, near-misses (00 00 02, 00 01, runs of zeros), in an
// elementary stream and split over program-stream packets of many sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/demux/memory_source.h"
#include "engine/demux/ps_state.h"
#include "engine/engine_globals.h"
#include "engine/video/mpeg2_headers.h"
#include "tests/support/ps_builder.h"

namespace {

// Random bytes without 0x01, then planted codes 00 00 01 NN (NN = 0x20 +
// code number mod 0x60) and near-misses, denser in some stretches.
std::vector<uint8_t> video_bytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    for (auto& b : data) {
        b = uint8_t(random());
        if (b == 1)
            b = 2;
    }
    size_t at = 4;
    int code = 0;
    while (at + 8 < size) {
        switch (random() % 5) {
        case 0:
            data[at] = data[at + 1] = 0;
            data[at + 2] = 2;   // not a code
            break;
        case 1:
            data[at] = 0;
            data[at + 1] = 1;   // nor this
            break;
        case 2:
            data[at] = data[at + 1] = data[at + 2] = 0;   // a code after more zeros
            data[at + 3] = 0;
            data[at + 4] = 1;
            data[at + 5] = uint8_t(0x20 + code++ % 0x60);
            break;
        default:
            data[at] = data[at + 1] = 0;
            data[at + 2] = 1;
            data[at + 3] = uint8_t(0x20 + code++ % 0x60);
            break;
        }
        // Close codes, codes far apart, and everything between.
        const uint32_t gap = random() % 32 == 0 ? random() % 6000 : random() % 40;
        at += 6 + gap;
    }
    // Codes that the input chunks cut after each of their bytes.
    for (size_t end = kPsChunkSize, k = 0; end + 8 < size; end += kPsChunkSize, ++k) {
        const size_t first = end - k % 4;
        data[first - 1] = 0xFF;
        data[first] = data[first + 1] = 0;
        data[first + 2] = 1;
        data[first + 3] = uint8_t(0x20 + k);
        data[first + 4] = 0xFF;
    }
    return data;
}

// Where each code of a byte-by-byte search starts.
std::vector<size_t> code_positions(const std::vector<uint8_t>& data)
{
    std::vector<size_t> positions;
    for (size_t i = 0; i + 3 < data.size(); ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            positions.push_back(i);
            i += 3;
        }
    }
    return positions;
}

// The start-code values a byte-by-byte search meets, in order.
std::vector<uint32_t> expected_codes(const std::vector<uint8_t>& data)
{
    std::vector<uint32_t> codes;
    for (size_t i : code_positions(data))
        codes.push_back(0x100u | data[i + 3]);
    return codes;
}

// Searches and reads each code until the input ends.
std::vector<uint32_t> found_codes()
{
    std::vector<uint32_t> codes;
    while (true) {
        mpeg2_next_start_code();
        if (g_fault >= kFaultFatal || ps_valid_bits() < 32)
            break;
        codes.push_back(ps_get_bits32());
    }
    return codes;
}

TEST(StartCodeSearch, ElementaryStreamAgreesWithAByteSearch)
{
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        const auto data = video_bytes(40000 + seed * 1237, seed);
        g_fault = kFaultNone;
        ps_memory_source_open(data.data(), data.size());
        ps_set_chunk_source(ps_memory_source_fill);
        ps_set_program_stream(0);
        ps_init_bits();
        const auto expected = expected_codes(data);
        ASSERT_GT(expected.size(), 150u);
        EXPECT_EQ(found_codes(), expected) << "seed " << seed;
    }
}

TEST(StartCodeSearch, ProgramStreamPacketsAgreeWithAByteSearch)
{
    for (uint32_t seed = 11; seed <= 14; ++seed) {
        const auto data = video_bytes(30000, seed);
        // One video packet a pack, cut one byte before a code, at its start,
        // or after its first, second or third byte, in turn; long stretches
        // go in packets of up to 2000 bytes.
        std::vector<size_t> cuts;
        const auto positions = code_positions(data);
        for (size_t k = 0; k < positions.size(); ++k) {
            const size_t cut = positions[k] + k % 5 - 1;
            if (cut > (cuts.empty() ? 0 : cuts.back()) && cut < data.size())
                cuts.push_back(cut);
        }
        cuts.push_back(data.size());
        PsBuilder ps;
        size_t at = 0;
        for (size_t cut : cuts) {
            while (at < cut) {
                const size_t n = std::min<size_t>(cut - at, 2000);
                ps.pack().packet(0xE0, std::vector<uint8_t>(data.begin() + long(at), data.begin() + long(at + n)));
                ps.end_pack();
                at += n;
            }
        }
        g_fault = kFaultNone;
        ps_memory_source_open(ps.data().data(), ps.data().size());
        ps_set_chunk_source(ps_memory_source_fill);
        ps_set_program_stream(1);
        ps_reset_streams();
        ps_init_bits();
        const auto expected = expected_codes(data);
        ASSERT_GT(expected.size(), 150u);
        EXPECT_EQ(found_codes(), expected) << "seed " << seed;
    }
}

}  // namespace

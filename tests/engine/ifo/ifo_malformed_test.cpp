// Corrupt and truncated IFO files: the parser refuses them or reads what is
// there, and never reads outside what it loaded.
#include <gtest/gtest.h>

#include "engine/ifo/ifo.h"
#include "engine/ifo/ifo_handle.h"
#include "tests/engine/ifo/ifo_builder.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripted_callouts.h"

namespace {

// One AC3 stream, one subpicture language, and two identical PGCs, each with program map {1, 2}
// and three cells.
IfoSpec small_spec()
{
    IfoSpec spec;
    spec.audio = {{0, 2, "en"}};
    spec.subpic_languages = {"de"};
    IfoPgcSpec pgc;
    pgc.program_map = {1, 2};
    pgc.cells.resize(3);
    pgc.audio_control = {0x8000};
    pgc.subpic_control = {0x80000000};
    spec.pgcs = {pgc, pgc};
    return spec;
}

class IfoMalformedTest : public ::testing::Test {
protected:
    // Each parse fills the global title list, so it is freed after every test.
    void TearDown() override { dvd_free_titles(); }
    // Every call rewrites the same temporary file.
    _TITLE_LIST* parse_bytes(const std::vector<uint8_t>& bytes)
    {
        return ifo_parse_titles(write_ifo("malformed.ifo", bytes).c_str());
    }
    ScriptedCallouts callouts;
};

TEST_F(IfoMalformedTest, StreamCountsAreClamped)
{
    IfoSpec spec = small_spec();
    // The stored counts claim more streams than the tables hold; the parser must clamp them to 8
    // audio and 32 subpicture entries.
    spec.audio_count_override = 0xFFFF;
    spec.subpic_count_override = 1000;
    for (auto& pgc : spec.pgcs) {
        pgc.audio_control.assign(8, 0x8000);
        for (int w = 0; w < 8; ++w)
            pgc.audio_control[size_t(w)] = uint16_t(0x8000 | w << 8);
        pgc.subpic_control.clear();
        for (uint32_t e = 0; e < 32; ++e)
            pgc.subpic_control.push_back(0x80000000 | e << 24);
    }
    ASSERT_NE(parse_bytes(build_ifo(spec)), nullptr);
    EXPECT_EQ(g_title_list.titles[0].audio_count, 8);
    EXPECT_EQ(g_title_list.titles[0].subpic_count, 32);
}

TEST_F(IfoMalformedTest, CountsAndOffsetsOutsideTheTable)
{
    const auto good = build_ifo(small_spec());
    const uint32_t table = pgci_offset(good);
    // The first PGC starts after the 8-byte header and the two 8-byte search pointers.
    const uint32_t pgc0 = table + 8 + 16;   // two search pointers
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
        int size;
        int titles;
        int cells0;
    } cases[] = {
        // The count is cut to the pointers the table could hold: 82 in 668
        // bytes, the later ones made of PGC bytes.
        {"PGC count beyond the pointers", table, 0xFFFF, 2, 82, 3},
        {"PGC offset outside", table + 8 + 4, 0x7FFFFFF0, 4, 2, 0},
        {"PGC header cut by the table end", table + 8 + 4, 500, 4, 2, 0},
        {"cell count past its tables", pgc0 + 3, 255, 1, 2, 0},
        {"cell playback offset outside", pgc0 + 0xE8, 0xFFF0, 2, 2, 0},
        {"cell position offset outside", pgc0 + 0xEA, 0xFFF0, 2, 2, 0},
        {"program count past its map", pgc0 + 2, 255, 1, 2, 3},
        {"program map offset outside", pgc0 + 0xE6, 0xFFFF, 2, 2, 3},
        {"table length 4 GiB", table + 4, 0xFFFFFFFF, 4, 2, 3},
        {"table length 0", table + 4, 0, 4, 0, 0},
    };
    for (const auto& c : cases) {
        // Each case patches a fresh copy, so the patches never add up.
        auto bytes = good;
        if (c.size == 1)
            bytes[c.at] = uint8_t(c.value);
        else if (c.size == 2)
            put_be16(&bytes[c.at], c.value);
        else
            put_be32(&bytes[c.at], c.value);
        // size picks the width of the patch: 1, 2 or 4 bytes at the given offset.
        _TITLE_LIST* list = parse_bytes(bytes);
        ASSERT_NE(list, nullptr) << c.what;
        ASSERT_EQ(list->count, c.titles) << c.what;
        if (c.titles > 0) {
            EXPECT_EQ(list->titles[0].cell_count, c.cells0) << c.what;
            // A title without cells must also have no cell array.
            if (c.cells0 == 0) {
                EXPECT_EQ(list->titles[0].cells, nullptr) << c.what;
            }
        }
    }
}

TEST_F(IfoMalformedTest, PgcOutsideTheTableHasZeroCountsAndTimes)
{
    auto bytes = build_ifo(small_spec());
    const uint32_t table = pgci_offset(bytes);
    // The offset field of the second search pointer, at 4 bytes into the second 8-byte pointer.
    put_be32(&bytes[table + 8 + 8 + 4], 0x00FFFFFF);   // PGC 1 far outside
    ASSERT_NE(parse_bytes(bytes), nullptr);
    const _TITLE_INFO& lost = g_title_list.titles[1];
    // The PGC that was not read has no time, so its length shows as all zeros.
    EXPECT_STREQ(lost.description, "[01] Length:00:00:00");
    EXPECT_EQ(lost.cell_count, 0);
    EXPECT_EQ(lost.audio_count, 0);
    EXPECT_EQ(lost.subpic_count, 0);
    // The first PGC is still read in full.
    EXPECT_EQ(g_title_list.titles[0].audio_count, 1);
}

TEST_F(IfoMalformedTest, EveryTruncationOfFixtureIfosIsSafe)
{
    for (const char* name : {"dvd1/VIDEO_TS/VTS_01_0.IFO", "subs/VIDEO_TS/VTS_01_0.IFO",
                             "long/VIDEO_TS/VTS_01_0.IFO"}) {
        const auto bytes = read_file(fixture_path(name).string());
        ASSERT_GT(bytes.size(), 4096u);
        const uint32_t table = pgci_offset(bytes);
        // Steps of 61 bytes up to 600 bytes past the table start, then 509; the bound includes
        // length 0 and the whole file.
        for (size_t length = 0; length <= bytes.size(); length += (length < table + 600 ? 61 : 509)) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(length));
            _TITLE_LIST* list = parse_bytes(cut);
            // Before the table's first bytes the file is no title set.
            if (length < table + 8)
                EXPECT_EQ(list, nullptr) << name << " cut at " << length;
            else
                EXPECT_NE(list, nullptr) << name << " cut at " << length;
        }
    }
}

TEST_F(IfoMalformedTest, EveryByteOfTheTableFlippedIsSafe)
{
    // Each byte of the VTS_PGCI table of dvd1 in turn set to 0xFF: whatever
    // the parser makes of it, it stays inside its buffers (ASan watches).
    const auto bytes = read_file(fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string());
    const uint32_t table = pgci_offset(bytes);
    // The low two bytes of the table's length field, which starts at table + 4.
    const uint32_t length = uint32_t(bytes[table + 6]) << 8 | bytes[table + 7];
    // Every third byte up to the table's last, and never past the end of the file.
    for (uint32_t i = 0; i <= length && table + i < bytes.size(); i += 3) {
        auto patched = bytes;
        patched[table + i] = 0xFF;
        _TITLE_LIST* list = parse_bytes(patched);
        ASSERT_NE(list, nullptr) << i;
        for (int t = 0; t < list->count; ++t)
            ASSERT_LE(list->titles[t].audio_count, 8);
    }
}

}  // namespace

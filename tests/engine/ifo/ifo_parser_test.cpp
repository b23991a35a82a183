// The IFO parser's rules on built title sets and patched fixture IFOs.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "engine/ifo/ifo.h"
#include "engine/ifo/ifo_handle.h"
#include "engine/ifo/language_table.h"
#include "tests/engine/ifo/ifo_builder.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripted_callouts.h"

namespace {

class IfoParserTest : public ::testing::Test {
protected:
    void TearDown() override { dvd_free_titles(); }
    // Parses a built IFO; fails the test when the parser refuses it.
    const _TITLE_LIST& parse(const IfoSpec& spec, const char* name = "built.ifo")
    {
        // Success returns the global list itself. The global is returned even on failure, so later
        // asserts on the counts also catch a refusal.
        _TITLE_LIST* list = ifo_parse_titles(write_ifo(name, build_ifo(spec)).c_str());
        EXPECT_EQ(list, &g_title_list);
        return g_title_list;
    }
    ScriptedCallouts callouts;
};

// One program covering one default cell; the default time is 1 s with frame byte 0x40.
IfoPgcSpec one_cell_pgc(std::array<uint8_t, 4> time = {0, 0, 1, 0x40})
{
    IfoPgcSpec pgc;
    pgc.time = time;
    pgc.program_map = {1};
    pgc.cells.push_back(IfoCellSpec{});
    return pgc;
}

TEST_F(IfoParserTest, ThreePgcsGiveThreeTitlesInPgcOrder)
{
    IfoSpec spec;
    // The hours, minutes and seconds are BCD: 0x10 hours reads as 10, and the frame byte does not
    // appear in the description.
    spec.pgcs = {one_cell_pgc({0x01, 0x02, 0x03, 0x40}), one_cell_pgc({0, 0x59, 0x59, 0x40}),
                 one_cell_pgc({0x10, 0, 0x07, 0xC0})};
    const auto& list = parse(spec);
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.titles[0].description, "[00] Length:01:02:03");
    EXPECT_STREQ(list.titles[1].description, "[01] Length:00:59:59");
    EXPECT_STREQ(list.titles[2].description, "[02] Length:10:00:07");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.titles[i].loose_files, 0);
        EXPECT_EQ(list.titles[i].duration, 0.0);
        EXPECT_EQ(list.titles[i].cell_count, 1);
    }
    // A successful parse shows no message box.
    EXPECT_TRUE(callouts.boxes.empty());
}

TEST_F(IfoParserTest, AudioEntriesFollowStreamNumbersNotControlOrder)
{
    IfoSpec spec;
    spec.audio = {{0, 6, "en"}, {0, 2, "de"}};
    IfoPgcSpec pgc = one_cell_pgc();
    // Entries follow stream numbers, but each takes its attribute at the word's index: word 1 is
    // stream 0 with attribute 1, "de" 2ch, giving "Deutsch AC3 2ch (0x80)".
    pgc.audio_control = {0x8100, 0x8000};   // word 0 marks stream 1, word 1 stream 0
    spec.pgcs = {pgc};
    const auto& title = parse(spec).titles[0];
    ASSERT_EQ(title.audio_count, 2);
    EXPECT_EQ(title.audio_stream[0], 0);
    EXPECT_STREQ(title.audio_text[0], "Deutsch AC3 2ch (0x80)");
    EXPECT_EQ(title.audio_stream[1], 1);
    EXPECT_STREQ(title.audio_text[1], "English AC3 6ch (0x81)");
}

TEST_F(IfoParserTest, SameStreamNumberInTwoFormatsIsTwoTracks)
{
    IfoSpec spec;
    // Each id is the format's base plus the stream: LPCM stream 1 gives 0xA1, DTS stream 2 gives
    // 0x8A, and format 3 stream 0 gives 0xC8. Format 7 has no name, and its id is the bare stream
    // number, 0x03.
    spec.audio = {{0, 2, "fr"}, {2, 1, "it"}, {4, 2, "ja"}, {6, 6, "ko"}, {3, 2, "zh"}, {7, 2, "en"}};
    IfoPgcSpec pgc = one_cell_pgc();
    pgc.audio_control = {0x8000, 0x8000, 0x8100, 0x8200, 0x8000, 0x8300};
    spec.pgcs = {pgc};
    const auto& title = parse(spec).titles[0];
    ASSERT_EQ(title.audio_count, 6);
    const char* texts[] = {"Francais AC3 2ch (0x80)", "Italiano MPEG1 1ch (0xC0)",
                           "Chinese MPEG2x 2ch (0xC8)", "Japanese LPCM 2ch (0xA1)",
                           "Korean DTS 6ch (0x8A)", "English  2ch (0x03)"};
    const int formats[] = {0, 2, 3, 4, 6, 7};
    // The three stream 0 words with formats 0, 2 and 3 stay separate tracks, ahead of streams 1, 2
    // and 3.
    const int streams[] = {0, 0, 0, 1, 2, 3};
    for (int j = 0; j < 6; ++j) {
        EXPECT_STREQ(title.audio_text[j], texts[j]) << j;
        EXPECT_EQ(title.audio_format[j], formats[j]) << j;
        EXPECT_EQ(title.audio_stream[j], streams[j]) << j;
    }
}

TEST_F(IfoParserTest, LaterControlWordOfTheSameTrackReplacesTheEarlier)
{
    IfoSpec spec;
    spec.audio = {{0, 2, "en"}, {0, 6, "de"}};
    IfoPgcSpec pgc = one_cell_pgc();
    // Both words are AC3 stream 0; the second word's attribute, "de" 6ch, is the one kept.
    pgc.audio_control = {0x8000, 0x8000};
    spec.pgcs = {pgc};
    const auto& title = parse(spec).titles[0];
    ASSERT_EQ(title.audio_count, 1);
    EXPECT_STREQ(title.audio_text[0], "Deutsch AC3 6ch (0x80)");
}

TEST_F(IfoParserTest, CellTimesAndSectors)
{
    IfoSpec spec;
    IfoPgcSpec pgc;
    pgc.program_map = {1};
    pgc.cells = {{0, {0x01, 0x02, 0x03, 0x45}, 100, 199, 7, 3},     // 25 fps: 5 frames = 0.2 s
                 {0, {0, 0, 0x10, 0xC5}, 200, 299, 7, 4},           // 30 fps (bits 11)
                 {0, {0, 0, 0x10, 0x15}, 300, 300, 0xFFFF, 255}};   // bits 00: 30 fps
    spec.pgcs = {pgc};
    const auto& title = parse(spec).titles[0];
    ASSERT_EQ(title.cell_count, 3);
    // 1 h 2 min 3 s is 3723 s, and 5 frames at 25 fps add 0.2 s.
    EXPECT_NEAR(title.cells[0].seconds, 3723.2, 1e-9);
    EXPECT_NEAR(title.cells[1].seconds, 10 + 5 / 30.0, 1e-9);
    // Frame byte 0x15 has rate bits 00 and BCD frames 15, so 15 / 30 = 0.5 s is added.
    EXPECT_NEAR(title.cells[2].seconds, 10 + 15 / 30.0, 1e-9);
    EXPECT_EQ(title.cells[0].first_sector, 100u);
    EXPECT_EQ(title.cells[0].last_sector, 199u);
    EXPECT_EQ(title.cells[0].vob_id, 7);
    EXPECT_EQ(title.cells[0].cell_id, 3);
    EXPECT_EQ(title.cells[2].vob_id, 0xFFFF);
    EXPECT_EQ(title.cells[2].cell_id, 255);
}

TEST_F(IfoParserTest, AngleBlocks)
{
    IfoSpec spec;
    IfoPgcSpec pgc;
    pgc.program_map = {1};
    for (uint8_t mode : {1, 2, 3, 0, 1, 3, 1, 2})
        pgc.cells.push_back({mode, {0, 0, 1, 0x40}, 0, 0, 1, 1});
    spec.pgcs = {pgc};
    const auto& title = parse(spec).titles[0];
    // Modes 1, 2 and 3 open, continue and close a block. The high nibble gives the block's cell
    // count (0x1 outside blocks, 0xF for the block never closed), and the low nibble gives the
    // cell's place within its block.
    const uint8_t angles[] = {0x31, 0x32, 0x33, 0x11, 0x21, 0x22, 0xF1, 0xF2};
    ASSERT_EQ(title.cell_count, 8);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(title.cells[c].angle, angles[c]) << c;   // the last block never ends: 0xF
}

TEST_F(IfoParserTest, ProgramNumbersFromTheProgramMap)
{
    struct Case {
        std::vector<uint8_t> map;
        std::vector<int> programs;
    } cases[] = {
        {{1, 3}, {0, 0, 1, 1, 1}},
        {{1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
        {{2, 4}, {0, 0, 0, 1, 1}},   // cell 1 before the first program stays 0
        {{0, 3}, {0, 0, 1, 1, 1}},   // entry 0 names no cell: skipped
        {{1, 9}, {0, 0, 0, 0, 0}},   // entry past the cells: skipped
        {{}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        IfoSpec spec;
        IfoPgcSpec pgc;
        pgc.program_map = c.map;
        pgc.cells.resize(5);
        spec.pgcs = {pgc};
        const auto& title = parse(spec).titles[0];
        ASSERT_EQ(title.cell_count, 5);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(title.cells[k].program, c.programs[size_t(k)]) << "map size " << c.map.size() << " cell " << k;
    }
}

TEST_F(IfoParserTest, LanguageNames)
{
    struct Case {
        uint8_t code[2];
        const char* name;
    } cases[] = {{{'e', 'n'}, "English"}, {{'d', 'e'}, "Deutsch"}, {{'z', 'z'}, "???"},
                 {{0, 0}, "???"},         {{' ', ' '}, "Not Specified"}, {{'i', 'n'}, "Indonesian"},
                 {{'z', 'u'}, "Zulu"},    {{'E', 'N'}, "???"}};
    for (const auto& c : cases)
        EXPECT_STREQ(ifo_language_name(c.code), c.name) << c.code[0] << c.code[1];
    EXPECT_EQ(g_language_table.size(), 144u);
    EXPECT_STREQ(g_language_table[143].code, "");
    EXPECT_STREQ(g_language_table[143].name, "???");
}

TEST_F(IfoParserTest, SubpictureStreamsByVideoAttributeBits)
{
    // Control entry 0: 4:3 stream 5, wide 1, letterbox 2, pan-scan 3;
    // entry 1: 4:3 stream 6, wide 7, letterbox 8, pan-scan 9.
    struct Case {
        uint8_t video;
        std::vector<int> streams;
        std::vector<const char*> texts;
    } cases[] = {
        {0x03, {5, 6}, {"[0] Francais (0x25)", "[1] Espanol (0x26)"}},
        {0x01, {5, 6}, {"[0] Francais (0x25)", "[1] Espanol (0x26)"}},
        {0x02, {1, 2, 7, 8}, {"[0] Francais (0x21)", "[1] Francais (0x22)", "[2] Espanol (0x27)", "[3] Espanol (0x28)"}},
        {0x40, {1, 2, 3, 7, 8, 9}, {"[0] Francais (0x21)", "[1] Francais (0x22)", "[2] Francais (0x23)",
                                    "[3] Espanol (0x27)", "[4] Espanol (0x28)", "[5] Espanol (0x29)"}},
    };
    for (const auto& c : cases) {
        IfoSpec spec;
        spec.video_attribute = c.video;
        spec.subpic_languages = {"fr", "es"};
        IfoPgcSpec pgc = one_cell_pgc();
        pgc.subpic_control = {0x85010203, 0x86070809};
        for (uint32_t k = 0; k < 16; ++k)
            pgc.palette[k] = 0x00102030 + k;
        spec.pgcs = {pgc};
        const auto& title = parse(spec).titles[0];
        ASSERT_EQ(title.subpic_count, int(c.streams.size())) << int(c.video);
        for (size_t j = 0; j < c.streams.size(); ++j) {
            EXPECT_EQ(title.subpic_stream[j], c.streams[j]);
            EXPECT_STREQ(title.subpic_text[j], c.texts[j]);
        }
        // Entry 15 is 0x00102030 + 15 = 0x0010203F, split into Y 0x10, Cr 0x20 and Cb 0x3F.
        EXPECT_EQ(title.palette[15][0], 0x10);
        EXPECT_EQ(title.palette[15][1], 0x20);
        EXPECT_EQ(title.palette[15][2], 0x3F);
    }
}

TEST_F(IfoParserTest, FirstSubpictureEntryIsARealEntryAndNoSubpicturesKeepAZeroPalette)
{
    IfoSpec spec;
    spec.subpic_languages = {"de"};
    IfoPgcSpec with = one_cell_pgc();
    with.subpic_control = {0x80000000};   // entry 0 marks stream 0
    with.palette[0] = 0x00EB8080;
    IfoPgcSpec without = one_cell_pgc();
    without.palette[0] = 0x00EB8080;
    spec.pgcs = {with, without};
    const auto& list = parse(spec);
    // An entry whose stream bytes are all 0 still counts as one stream, stream 0.
    ASSERT_EQ(list.titles[0].subpic_count, 1);
    EXPECT_STREQ(list.titles[0].subpic_text[0], "[0] Deutsch (0x20)");
    EXPECT_EQ(list.titles[0].palette[0][0], 0xEB);
    EXPECT_EQ(list.titles[1].subpic_count, 0);
    // The second PGC has a palette but no subpicture entries, so its title's palette stays zero.
    EXPECT_EQ(list.titles[1].palette[0][0], 0);
}

TEST_F(IfoParserTest, NullOrEmptyPathGivesTheEmptyList)
{
    // A null or empty path is no error: it returns the empty global list and shows no message.
    EXPECT_EQ(ifo_parse_titles(nullptr), &g_title_list);
    EXPECT_EQ(g_title_list.count, 0);
    EXPECT_EQ(ifo_parse_titles(""), &g_title_list);
    EXPECT_EQ(g_title_list.titles, nullptr);
    EXPECT_TRUE(callouts.boxes.empty());
}

TEST_F(IfoParserTest, FilesThatAreNoTitleSetIfoFailWithMessage15)
{
    auto ifo = build_ifo([] {
        IfoSpec spec;
        spec.pgcs = {one_cell_pgc()};
        return spec;
    }());
    auto no_table = ifo;
    // Sector 0 gives no table, and sector 50 lies beyond the end of the 4096-byte built file.
    put_be32(&no_table[0xCC], 0);
    auto table_beyond = ifo;
    put_be32(&table_beyond[0xCC], 50);
    // 2000 bytes does not even hold the whole management sector.
    std::vector<uint8_t> too_short(ifo.begin(), ifo.begin() + 2000);
    const std::string paths[] = {
        ::testing::TempDir() + "missing.ifo",
        fixture_path("dvd1/VIDEO_TS/VIDEO_TS.IFO").string(),   // the video manager, not a title set
        write_ifo("no-table.ifo", no_table),
        write_ifo("table-beyond.ifo", table_beyond),
        write_ifo("too-short.ifo", too_short),
    };
    for (const auto& path : paths) {
        callouts.boxes.clear();
        LastErrorText.clear();
        // A list left by an earlier parse is freed: the global stays empty.
        parse([] {
            IfoSpec spec;
            spec.pgcs = {one_cell_pgc()};
            return spec;
        }());
        // Every failure must leave the global list empty and show exactly one message box.
        EXPECT_EQ(ifo_parse_titles(path.c_str()), nullptr) << path;
        EXPECT_EQ(g_title_list.count, 0);
        EXPECT_EQ(g_title_list.titles, nullptr);
        ASSERT_EQ(callouts.boxes.size(), 1u) << path;
        EXPECT_EQ(callouts.boxes[0].text, "Failed to open IFO");
    }
}

TEST_F(IfoParserTest, LongVtsPgciIsReadWhole)
{
    const std::string path = fixture_path("long/VIDEO_TS/VTS_01_0.IFO").string();
    auto bytes = read_file(path);
    const uint32_t table = pgci_offset(bytes);
    // The length field plus 1 gives the table's size in bytes.
    const uint32_t length = (uint32_t(bytes[table + 4]) << 24 | uint32_t(bytes[table + 5]) << 16 |
                             uint32_t(bytes[table + 6]) << 8 | bytes[table + 7]) + 1;
    ASSERT_GT(length, 2048u);
    ASSERT_NE(ifo_parse_titles(path.c_str()), nullptr);
    ASSERT_EQ(g_title_list.count, 10);
    // The last PGCs lie beyond the table's first sector.
    _IFO_HANDLE* handle = ifo_open(path.c_str());
    ASSERT_NE(handle, nullptr);
    // The handle holds the whole table, not just its first sector.
    EXPECT_EQ(handle->pgci.size(), length);
    // The offset field of the tenth search pointer.
    const uint32_t last_pgc = uint32_t(bytes[table + 8 + 8 * 9 + 4]) << 24 | uint32_t(bytes[table + 8 + 8 * 9 + 5]) << 16 |
                              uint32_t(bytes[table + 8 + 8 * 9 + 6]) << 8 | bytes[table + 8 + 8 * 9 + 7];
    EXPECT_GT(last_pgc, 2048u);
    ifo_close(handle);
    for (int i = 0; i < 10; ++i) {
        EXPECT_GE(g_title_list.titles[i].cell_count, 1) << i;
        EXPECT_EQ(g_title_list.titles[i].audio_count, 1) << i;
    }
}

TEST_F(IfoParserTest, SearchPointersDecideTheOrder)
{
    // dvd1's PGCs with their search pointers swapped: title 0 is now the
    // 2 s PGC stored second in the table.
    auto bytes = read_file(fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string());
    const uint32_t table = pgci_offset(bytes);
    // Swaps the two 8-byte search pointers, leaving the PGCs themselves where they are.
    for (int i = 0; i < 8; ++i)
        std::swap(bytes[table + 8 + i], bytes[table + 16 + i]);
    ASSERT_NE(ifo_parse_titles(write_ifo("swapped.ifo", bytes).c_str()), nullptr);
    ASSERT_EQ(g_title_list.count, 2);
    EXPECT_STREQ(g_title_list.titles[0].description, "[00] Length:00:00:02");
    EXPECT_STREQ(g_title_list.titles[1].description, "[01] Length:00:00:04");
    EXPECT_EQ(g_title_list.titles[0].cell_count, 1);
    EXPECT_EQ(g_title_list.titles[1].cell_count, 2);
    // Title 1 is now the PGC stored first, whose cell starts at sector 0, while title 0's cell
    // lies past that PGC's last sector.
    EXPECT_EQ(g_title_list.titles[1].cells[0].first_sector, 0u);
    EXPECT_GT(g_title_list.titles[0].cells[0].first_sector, g_title_list.titles[1].cells[1].last_sector);
}

TEST(IfoFree, EmptyPairAndTextsBeyondTheCounts)
{
    _TITLE_LIST empty = {0, nullptr};
    // An empty list is accepted, and so is a null one.
    ifo_free_title_list(&empty);
    EXPECT_EQ(empty.count, 0);
    ifo_free_title_list(nullptr);
    // A title whose texts go past its counts (a scan may leave such): all
    // are freed (the leak checker watches).
    _TITLE_LIST list;
    list.count = 1;
    // calloc leaves every text pointer null, so only the ones set below are owned.
    list.titles = static_cast<_TITLE_INFO*>(std::calloc(1, sizeof(_TITLE_INFO)));
    list.titles[0].audio_count = 1;
    for (int k = 0; k < 5; ++k)
        list.titles[0].audio_text[k] = ifo_copy_text("audio");
    // The last subpicture slot is set, far past a subpicture count of 0.
    list.titles[0].subpic_text[31] = ifo_copy_text("subpicture");
    list.titles[0].description = ifo_copy_text("x");
    ifo_free_title_list(&list);
    EXPECT_EQ(list.count, 0);
    // Freeing also resets the list to zero titles and a null array.
    EXPECT_EQ(list.titles, nullptr);
}

}  // namespace

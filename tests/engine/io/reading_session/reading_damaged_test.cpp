// The reading session over damaged copies of one dvdauthor title (made by
// the 61-damaged recipe): a readable sector that holds no pack costs that
// sector alone, cells that reach past the end of the files end reading as an
// error in both styles, and a disc image cut short yields every sector
// before the cut.
#include <fstream>

#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "engine/ifo/ifo.h"
#include "engine/ifo/title_list.h"
#include "engine/io/block_file.h"
#include "engine/io/pack_stripper.h"
#include "engine/udf/udf.h"
#include "engine/scsi/raw_disc_mapper.h"
#include "tests/engine/io/reading_session/session_test_util.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripted_callouts.h"

namespace {

std::string vob_of(const std::string& folder)
{
    return fixture_path("damaged/" + folder + "/VIDEO_TS/VTS_01_1.VOB").string();
}

// The first sector in which two files differ; -1 when none does.
int32_t first_differing_sector(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return int32_t(i / 2048);
    return -1;
}

// The damaged title's cells from its IFO (the same as base's).
std::vector<LsdvdCell> parse_cells(const std::string& folder)
{
    const std::string ifo = fixture_path("damaged/" + folder + "/VIDEO_TS/VTS_01_0.IFO").string();
    EXPECT_NE(ifo_parse_titles(ifo.c_str()), nullptr);
    std::vector<LsdvdCell> cells;
    if (g_title_list.count != 1)
        return cells;
    for (int32_t c = 0; c < g_title_list.titles[0].cell_count; ++c)
        cells.push_back({g_title_list.titles[0].cells[c].first_sector,
                         g_title_list.titles[0].cells[c].last_sector});
    return cells;
}

class DamagedSession : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        base = read_bytes(vob_of("base"));
        cells = parse_cells("base");
        ASSERT_EQ(cells.size(), 2u);
        ASSERT_EQ(cells[1].last, 1237u);
    }
    void TearDown() override
    {
        dvd_read_close();
        dvd_free_titles();
    }
    // Opens title 1 of the damaged folder in the reading style of the test.
    void open(const std::string& folder)
    {
        parse_cells(folder);
        name = vob_of(folder);
        const char* names[] = {name.c_str()};
        ASSERT_EQ(dvd_read_open(1, names, 1, 0, 1, 0, 1, 0, 1), 1);
        dvd_set_bulk_read(GetParam() ? 1 : 0);
    }
    std::vector<uint8_t> base;
    std::vector<LsdvdCell> cells;
    std::string name;
};

TEST_P(DamagedSession, ASectorWithoutAPackCostsThatSectorAlone)
{
    for (const char* folder : {"zeroed", "garbage", "first-nav"}) {
        SCOPED_TRACE(folder);
        ScriptedCallouts callouts;
        const int32_t damaged = first_differing_sector(base, read_bytes(vob_of(folder)));
        ASSERT_GE(damaged, 0);
        open(folder);
        int32_t last = 1;
        const auto got = drain_session(&last);
        EXPECT_EQ(last, 0);
        // The title's sectors of the undamaged copy but the damaged one.
        auto expected = cells_bytes(base, cells);
        expected.erase(expected.begin() + long(damaged) * 2048,
                       expected.begin() + long(damaged + 1) * 2048);
        expect_padded_equal(got, expected);
        EXPECT_EQ(g_strip.skipped_sectors, 1u);
        EXPECT_EQ(dvd_read_data_missing(), 0);
        EXPECT_EQ(dvd_read_bad_block_met(), 0);
        EXPECT_TRUE(callouts.boxes.empty());
        dvd_read_close();
    }
    // The damaged sectors of the recipe: the first video pack from sector
    // 400 on, and the first navigation pack.
    EXPECT_EQ(first_differing_sector(base, read_bytes(vob_of("zeroed"))), 400);
    EXPECT_EQ(first_differing_sector(base, read_bytes(vob_of("first-nav"))), 0);
}

TEST_P(DamagedSession, CellsPastTheEndOfTheFilesEndAsAReadError)
{
    struct Case {
        const char* folder;
        size_t bytes;           // what the files hold of the title
        int32_t first_missing;  // the first sector that is not there
    };
    for (const Case c : {Case{"part-removed", 900 * 2048, 900}, Case{"truncated", 900 * 2048 + 1000, 900},
                         // Only the last sector of the last cell is missing.
                         Case{"last-sector", 1237 * 2048, 1237}}) {
        SCOPED_TRACE(c.folder);
        ScriptedCallouts callouts;
        open(c.folder);
        int32_t last = 0;
        const auto got = drain_session(&last);
        EXPECT_EQ(last, -1);
        expect_padded_equal(got, std::vector<uint8_t>(base.begin(), base.begin() + long(c.bytes)));
        EXPECT_EQ(dvd_read_data_missing(), 1);
        EXPECT_EQ(dvd_read_bad_sector(), c.first_missing);
        // The title decoder reports it; the session shows nothing.
        EXPECT_TRUE(callouts.boxes.empty());
        // Reading stays failed until a seek.
        uint8_t chunk[4096];
        EXPECT_EQ(dvd_read_fill(chunk, 4096), -1);
        ASSERT_GE(dvd_read_seek(0), 0);
        EXPECT_EQ(dvd_read_data_missing(), 0);
        dvd_read_close();
    }
}

// The undamaged title read through a disc image cut 5 blocks after the
// VOB's sector 1000: the file system still gives the VOB its whole length.
TEST_P(DamagedSession, ACutImageYieldsEverySectorBeforeTheCut)
{
    static constexpr const char* kDisc = "/lumadra-cut-disc";
    ScriptedCallouts callouts;
    raw_disc_register_image(kDisc, fixture_path("damaged/cut.iso").string());
    parse_cells("base");
    name = std::string(kDisc) + "/VIDEO_TS/VTS_01_1.VOB";
    const char* names[] = {name.c_str()};
    ASSERT_EQ(dvd_read_open(1, names, 1, 1, 1, 0, 1, 0, 1), 1);
    ASSERT_TRUE(g_strip.reader && g_strip.reader->file->extent);
    EXPECT_EQ(dvd_read_file_sectors(0), 1238);
    dvd_set_bulk_read(GetParam() ? 1 : 0);
    int32_t last = 1;
    const auto got = drain_session(&last);
    expect_padded_equal(got, std::vector<uint8_t>(base.begin(), base.begin() + 1005 * 2048));
    EXPECT_EQ(dvd_read_bad_sector(), 1005);
    EXPECT_EQ(dvd_read_bad_block_met(), 1);
    EXPECT_EQ(dvd_read_data_missing(), 0);
    if (GetParam()) {
        EXPECT_EQ(last, -1);
        EXPECT_TRUE(callouts.boxes.empty());
    } else {
        EXPECT_EQ(last, 0);
        ASSERT_EQ(callouts.boxes.size(), 1u);
        EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(kMsgInvalidBlock));
    }
    dvd_read_close();
    udf_forget_mounts();
    raw_disc_clear_images();
}

INSTANTIATE_TEST_SUITE_P(Styles, DamagedSession, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "bulk" : "interactive"; });

}  // namespace

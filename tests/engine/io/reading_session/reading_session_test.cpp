// The reading session over dvdauthor title sets: each title's stream equals
// the concatenation of its cells' sectors as lsdvd lists them (also when the
// cells run backwards through the VOB), seeks continue with the exact
// sectors, loose files come out whole, and bad blocks are handled in both
// reading styles.
#include <algorithm>

#include "engine/engine_globals.h"
#include "engine/ifo/ifo.h"
#include "engine/ifo/title_list.h"
#include "engine/io/block_file.h"
#include "engine/io/pack_stripper.h"
#include "engine/io/reading_session_state.h"
#include "engine/scsi/aspi.h"
#include "engine/scsi/image_transport.h"
#include "engine/scsi/raw_disc_mapper.h"
#include "engine/udf/udf.h"
#include "tests/engine/io/reading_session/session_test_util.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripted_callouts.h"

namespace {

// Pairs a fixture folder that holds VIDEO_TS with the lsdvd listing used as the expected cell
// sectors of its titles.
struct TitleSet {
    // Relative to fixture_path; the test appends /VIDEO_TS/ itself.
    const char* folder;
    // lsdvd output parsed by read_lsdvd_cells; its title count must equal the count parsed from
    // the IFO.
    const char* lsdvd;
};

// TearDown closes the session and frees the parsed title list even when an ASSERT ends a title
// loop early, so the next parameter starts with no open reader and no title list.
class SessionTitles : public ::testing::TestWithParam<TitleSet> {
protected:
    void TearDown() override
    {
        dvd_read_close();
        dvd_free_titles();
    }
};

// For each title, compares the parsed cell sectors and duration with lsdvd, then reads the whole
// title, and then the rest of it from each cell's first sector.
TEST_P(SessionTitles, EveryTitleEqualsItsCellsSectors)
{
    // Captures message boxes; the last check requires that no title produced one.
    ScriptedCallouts callouts;
    const std::string folder = fixture_path(GetParam().folder).string() + "/VIDEO_TS/";
    const auto lsdvd = read_lsdvd_cells(fixture_path(GetParam().lsdvd));
    const auto vob = read_bytes(folder + "VTS_01_1.VOB");
    // Fills the global g_title_list, which dvd_read_open takes its title from.
    ASSERT_NE(ifo_parse_titles((folder + "VTS_01_0.IFO").c_str()), nullptr);
    ASSERT_EQ(g_title_list.count, int32_t(lsdvd.size()));
    const std::string vob_name = folder + "VTS_01_1.VOB";
    // Every title is read through this one VOB, so lsdvd's cell sectors index straight into vob.
    const char* names[] = {vob_name.c_str()};
    for (int32_t t = 0; t < g_title_list.count; ++t) {
        SCOPED_TRACE("title " + std::to_string(t + 1));
        const _TITLE_INFO& title = g_title_list.titles[t];
        ASSERT_EQ(title.cell_count, int32_t(lsdvd[size_t(t)].size()));
        double seconds = 0;
        for (int32_t c = 0; c < title.cell_count; ++c) {
            EXPECT_EQ(title.cells[c].first_sector, lsdvd[size_t(t)][size_t(c)].first);
            EXPECT_EQ(title.cells[c].last_sector, lsdvd[size_t(t)][size_t(c)].last);
            seconds += title.cells[c].seconds;
        }
        ASSERT_EQ(dvd_read_open(1, names, 1, 0, 1, t, 1, 0, 1), 1);
        // Checked after dvd_read_open, which writes the duration into the title; the angle test
        // starts from a zeroed title and finds it set after the open.
        EXPECT_DOUBLE_EQ(title.duration, seconds);
        // The session hands out 4096-byte chunks, so the expected bytes are zero-padded up to the
        // next multiple of 4096. For example, 3 sectors (6144 bytes) come out as 8192 bytes.
        expect_padded_equal(drain_session(), cells_bytes(vob, lsdvd[size_t(t)]));
        // A seek to each cell's first sector continues with exactly its
        // sectors and those of the following cells.
        for (size_t c = 0; c < lsdvd[size_t(t)].size(); ++c) {
            SCOPED_TRACE("seek to cell " + std::to_string(c + 1));
            // Seeks take a VOB sector number, here the cell's first_sector, and report failure
            // with a negative value.
            ASSERT_GE(dvd_read_seek(int32_t(lsdvd[size_t(t)][c].first)), 0);
            EXPECT_EQ(dvd_read_current_sector(), int32_t(lsdvd[size_t(t)][c].first));
            // The expected remainder is cells c to the end in title order, not in VOB order.
            const std::vector<LsdvdCell> rest(lsdvd[size_t(t)].begin() + long(c), lsdvd[size_t(t)].end());
            expect_padded_equal(drain_session(), cells_bytes(vob, rest));
        }
        // Closed before the next title is opened; the TearDown close covers an exit through a
        // failed ASSERT.
        dvd_read_close();
    }
    EXPECT_TRUE(callouts.boxes.empty());
}

// Runs the whole suite once for each fixture folder.
INSTANTIATE_TEST_SUITE_P(Fixtures, SessionTitles,
                         ::testing::Values(TitleSet{"dvd1", "ps-oracles/dvd1.lsdvd"},
                                           TitleSet{"dvdrev", "dvdrev.lsdvd"}));

// With -1 where the titled tests pass a title index, the session yields each file's bytes
// unchanged, padded to 4096.
TEST(Session, WithoutTitleTheWholeFileComesOut)
{
    // Also MPEG-1 packs of 2324 bytes, which do not line up with sectors.
    for (const char* name : {"vcd.mpg", "dvd1/VIDEO_TS/VTS_01_1.VOB", "mpeg1-2mp2.mpg"}) {
        SCOPED_TRACE(name);
        const std::string path = fixture_path(name).string();
        const char* names[] = {path.c_str()};
        ASSERT_EQ(dvd_read_open(1, names, 1, 0, 0, -1, 0, 0, 0), 1);
        expect_padded_equal(drain_session(), read_bytes(path));
        dvd_read_close();
    }
}

// The two files form one sector stream. Seeks take sector numbers in that joint stream, and the
// session reports which file it is in and how many sectors lie before that file.
TEST(Session, TwoFilesReadAsOneStreamAndSeekAcrossThem)
{
    const std::string a = fixture_path("dvd1-a.mpg").string();
    const std::string b = fixture_path("dvd1-b.mpg").string();
    const char* names[] = {a.c_str(), b.c_str()};
    auto both = read_bytes(a);
    const auto second = read_bytes(b);
    // Taken before the append, so this is the first file's own sector count, which is also where
    // the second file starts in the joint numbering.
    const size_t first_sectors = both.size() / 2048;
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_EQ(dvd_read_open(2, names, 1, 0, 0, -1, 0, 0, 0), 1);
    expect_padded_equal(drain_session(), both);
    // After draining, the reader stands on the second file, index 1.
    EXPECT_EQ(dvd_read_current_file(), 1);
    // dvd_read_file_sectors gives a file's length in sectors by index; index -1 gives 0.
    EXPECT_EQ(dvd_read_file_sectors(0), int32_t(first_sectors));
    EXPECT_EQ(dvd_read_file_sectors(-1), 0);
    // Back into the first file, then into the second.
    ASSERT_GE(dvd_read_seek(3), 0);
    EXPECT_EQ(dvd_read_current_file(), 0);
    EXPECT_EQ(dvd_read_files_before(), 0);
    expect_padded_equal(drain_session(), std::vector<uint8_t>(both.begin() + 3 * 2048, both.end()));
    // first_sectors + 2 is the third sector of the second file, so files_before then equals the
    // first file's sector count.
    ASSERT_GE(dvd_read_seek(int32_t(first_sectors) + 2), 0);
    EXPECT_EQ(dvd_read_current_file(), 1);
    EXPECT_EQ(dvd_read_files_before(), int32_t(first_sectors));
    expect_padded_equal(drain_session(),
                        std::vector<uint8_t>(both.begin() + long(first_sectors + 2) * 2048, both.end()));
    // Past the end of the files.
    EXPECT_EQ(dvd_read_seek(int32_t(both.size() / 2048) + 10), -1);
    dvd_read_close();
}

TEST(Session, SeekBetweenCellsGoesToTheNextCellAndPastTheLastFails)
{
    ScriptedCallouts callouts;
    const std::string folder = fixture_path("dvdrev").string() + "/VIDEO_TS/";
    const auto lsdvd = read_lsdvd_cells(fixture_path("dvdrev.lsdvd"));
    const auto vob = read_bytes(folder + "VTS_01_1.VOB");
    ASSERT_NE(ifo_parse_titles((folder + "VTS_01_0.IFO").c_str()), nullptr);
    const std::string vob_name = folder + "VTS_01_1.VOB";
    const char* names[] = {vob_name.c_str()};
    // A title made of the second cell alone: a seek before it lands on it.
    _TITLE_INFO& title = g_title_list.titles[0];
    ASSERT_EQ(title.cell_count, 2);
    // Overwrites cell 0 with cell 1 in the global list, so the title holds only the second cell;
    // dvd_free_titles at the end frees this list.
    title.cells[0] = title.cells[1];
    title.cell_count = 1;
    ASSERT_EQ(dvd_read_open(1, names, 1, 0, 1, 0, 1, 0, 1), 1);
    // dvd_read_find_cell maps a sector to a cell index. Sector 0 lies before the only cell and
    // still maps to it, while one past its last sector maps to -1.
    EXPECT_EQ(dvd_read_find_cell(0), 0);
    EXPECT_EQ(dvd_read_find_cell(int32_t(title.cells[0].last_sector) + 1), -1);
    // Sector 5 lies before the cell, yet the read goes on with exactly that cell's sectors.
    ASSERT_GE(dvd_read_seek(5), 0);
    expect_padded_equal(drain_session(), cells_bytes(vob, {lsdvd[0][1]}));
    EXPECT_EQ(dvd_read_seek(int32_t(title.cells[0].last_sector) + 1), -1);
    dvd_read_close();
    // This test has no fixture TearDown, so it frees the parsed titles itself.
    dvd_free_titles();
}

// A hand-built title holds one angle block of three cells. The open keeps the chosen angle's cell,
// zeroes vob_id, cell_id and seconds of the other block members in its own copy, and sets the
// caller's duration from the kept cells.
TEST(Session, AngleMaskingAndDuration)
{
    // Each entry starts with the cell's first and last sector, then the vob_id and cell_id checked
    // below, and ends with its seconds.
    _CELL_INFO cells[5] = {
        {0, 9, 1, 1, 0x11, 0, 1.5},
        {10, 19, 1, 2, 0x31, 0, 2.0},   // angle block of three: angle 1
        {20, 29, 1, 3, 0x32, 0, 2.0},   // angle 2
        {30, 39, 1, 4, 0x33, 0, 2.0},   // angle 3
        {40, 49, 1, 5, 0x11, 0, 5394.5},
    };
    _TITLE_INFO title{};
    title.cell_count = 5;
    title.cells = cells;
    // The open reads its title from the global list, pointed here at this stack title; it is reset
    // at the end, before the title goes out of scope.
    g_title_list = {1, &title};
    const std::string path = fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB").string();
    const char* names[] = {path.c_str()};
    // Passing 2 in fifth place keeps the cell at index 2 (angle 2), as the checks below show.
    ASSERT_EQ(dvd_read_open(1, names, 1, 0, 2, 0, 0, 0, 1), 1);
    // The session masks its own copy of the cells.
    const _TITLE_INFO* read = dvd_read_open_title();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->cell_count, 5);
    // A different pointer shows the masking works on a copy, which leaves cells intact for the
    // loop below.
    ASSERT_NE(read->cells, cells);
    EXPECT_EQ(read->cells[1].vob_id, 0);
    EXPECT_EQ(read->cells[1].cell_id, 0);
    EXPECT_EQ(read->cells[1].seconds, 0.0);
    EXPECT_EQ(read->cells[2].cell_id, 3);
    EXPECT_EQ(read->cells[3].cell_id, 0);
    EXPECT_EQ(read->cells[0].cell_id, 1);
    EXPECT_EQ(read->cells[4].cell_id, 5);
    // Only kept cells count: 1.5 + 2.0 + 5394.5 = 5398.0, so the two masked cells' 4.0 seconds are
    // left out.
    EXPECT_DOUBLE_EQ(title.duration, 1.5 + 2.0 + 5394.5);
    // The caller's list keeps every angle.
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(cells[c].vob_id, 1) << c;
        EXPECT_EQ(cells[c].cell_id, c + 1) << c;
    }
    EXPECT_EQ(cells[1].seconds, 2.0);
    dvd_read_close();
    // A second open with another angle keeps that angle's cell.
    ASSERT_EQ(dvd_read_open(1, names, 1, 0, 3, 0, 0, 0, 1), 1);
    read = dvd_read_open_title();
    EXPECT_EQ(read->cells[1].cell_id, 0);
    EXPECT_EQ(read->cells[2].cell_id, 0);
    EXPECT_EQ(read->cells[3].cell_id, 4);
    EXPECT_DOUBLE_EQ(title.duration, 1.5 + 2.0 + 5394.5);
    dvd_read_close();
    g_title_list = {0, nullptr};
}

// A missing file makes the open return 0 and show one box that quotes the path; the bulk-read flag
// stays 0.
TEST(Session, OpenFailuresShowTheirMessages)
{
    ScriptedCallouts callouts;
    const char* names[] = {"/nonexistent/VTS_09_1.VOB"};
    EXPECT_EQ(dvd_read_open(1, names, 1, 0, 0, -1, 0, 0, 0), 0);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_NE(callouts.boxes[0].text.find("\"/nonexistent/VTS_09_1.VOB\""), std::string::npos);
    EXPECT_EQ(g_bulk_read, 0);
}

// A loose-file title over `copies` copies of one file, one cell each.
struct LooseTitle {
    // The strings are owned here so that the c_str pointers stay valid. pointers is filled only
    // after names stops growing, because a push_back could move the strings' storage.
    std::vector<std::string> names;
    std::vector<const char*> pointers;
    std::vector<_CELL_INFO> cells;
    _TITLE_INFO title{};
    // Copy i covers sectors i*sectors to (i+1)*sectors-1, so the cells tile one joint stream. With
    // 449 sectors, copy 1 covers 449 to 897.
    LooseTitle(const std::string& path, int copies)
    {
        const int32_t sectors = int32_t(read_bytes(path).size() / 2048);
        for (int i = 0; i < copies; ++i) {
            names.push_back(path);
            cells.push_back(_CELL_INFO{uint32_t(i * sectors), uint32_t((i + 1) * sectors - 1),
                                       uint16_t(i + 1), uint8_t(i + 1), 1, i, 1.0});
        }
        for (const auto& n : names)
            pointers.push_back(n.c_str());
        title.cell_count = copies;
        title.cells = cells.data();
        title.loose_files = 1;
        // Registers the title globally; the destructor clears the global so it never outlives this
        // object.
        g_title_list = {1, &title};
    }
    ~LooseTitle() { g_title_list = {0, nullptr}; }
};

TEST(Session, LongBulkReadsShowProgressAndStopOnAbort)
{
    // 23 copies of a 449-sector file: one bulk refill of a 20 MB buffer
    // reads 10240 sectors, enough to show progress every 1024.
    LooseTitle loose(fixture_path("dvd1-a.mpg").string(), 23);
    ScriptedCallouts callouts;
    ASSERT_EQ(dvd_read_open(23, loose.pointers.data(), 1, 0, 0, 0, 20, 0, 1), 1);
    // Each of the 23 cells carries 1.0 seconds, so the open sets the duration to 23.0.
    EXPECT_DOUBLE_EQ(loose.title.duration, 23.0);
    // In bulk mode, the first fill triggers one long refill that reports progress.
    dvd_set_bulk_read(1);
    uint8_t chunk[4096];
    ASSERT_EQ(dvd_read_fill(chunk, 4096), 4096);
    const std::string text = std::string(GetEngineMessage(kMsgScanning));
    std::vector<std::string> expected;
    // There are ten steps, one for every 1024 sectors of the 10240-sector refill. Step s reports
    // 2*s MB (1024 * 2048 bytes is 2 MB) and the value s*10, which reaches 100 at the tenth step;
    // one "end" entry follows.
    for (int step = 1; step <= 10; ++step)
        expected.push_back("step:" + text + " - " + std::to_string(step * 2) + " MB:" +
                           std::to_string(step * 10));
    expected.push_back("end");
    EXPECT_EQ(callouts.progress, expected);
    // One pump for each progress step.
    EXPECT_EQ(callouts.pumps, 10);
    // The 10240 sectors end inside the copy at index 22: 22 * 449 = 9878 sectors come before it,
    // and 23 * 449 = 10327 is the total.
    EXPECT_EQ(dvd_read_current_file(), 22);
    // Stop during the next long refill: nothing more is handed out.
    callouts.progress.clear();
    // Sets the global abort flag at the first progress step of the next refill.
    callouts.on_step = [](int) { g_abort_read = 1; };
    ASSERT_GE(dvd_read_seek(0), 0);
    // An aborted refill hands out 0 bytes, and progress stops after two entries.
    EXPECT_EQ(dvd_read_fill(chunk, 4096), 0);
    EXPECT_EQ(callouts.progress.size(), 2u);
    // Resets the global flag so that later reads are not aborted.
    g_abort_read = 0;
    dvd_read_close();
}

// With kReadModeRaw and title index 1, the output is exactly the second title's cell sectors.
TEST(Session, RawModeCopiesTheCellsSectors)
{
    const std::string folder = fixture_path("dvdrev").string() + "/VIDEO_TS/";
    const auto lsdvd = read_lsdvd_cells(fixture_path("dvdrev.lsdvd"));
    const auto vob = read_bytes(folder + "VTS_01_1.VOB");
    ASSERT_NE(ifo_parse_titles((folder + "VTS_01_0.IFO").c_str()), nullptr);
    const std::string vob_name = folder + "VTS_01_1.VOB";
    const char* names[] = {vob_name.c_str()};
    ASSERT_EQ(dvd_read_open(1, names, kReadModeRaw, 0, 1, 1, 1, 0, 1), 1);
    expect_padded_equal(drain_session(), cells_bytes(vob, lsdvd[1]));
    dvd_read_close();
    dvd_free_titles();
}

// Bad blocks through a disc image whose sector k fails (the raw road of the
// block file layer). The file layer reads 16 sectors at a time, so k is a
// multiple of 16 to be met exactly.
class SessionBadBlock : public ::testing::Test {
protected:
    // Names beneath this prefix are read from dvd1.iso through the image registered in SetUp.
    static constexpr const char* kDisc = "/lumadra-session-disc";
    static constexpr uint32_t kVobBlock = 315;   // where genisoimage put the VOB
    void SetUp() override
    {
        raw_disc_register_image(kDisc, fixture_path("dvd1.iso").string());
        ASSERT_NE(ifo_parse_titles((fixture_path("dvd1").string() + "/VIDEO_TS/VTS_01_0.IFO").c_str()),
                  nullptr);
        vob = read_bytes(fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB"));
        lsdvd = read_lsdvd_cells(fixture_path("ps-oracles/dvd1.lsdvd"));
    }
    // Closes the session first, then forgets the UDF mounts and the image registration, so the
    // next test sets up the disc afresh.
    void TearDown() override
    {
        dvd_read_close();
        dvd_free_titles();
        udf_forget_mounts();
        raw_disc_clear_images();
    }
    // Opens title 1 through the disc and makes sector k fail.
    void open_failing_at(uint32_t k)
    {
        const std::string name = std::string(kDisc) + "/VIDEO_TS/VTS_01_1.VOB";
        const char* names[] = {name.c_str()};
        ASSERT_EQ(dvd_read_open(1, names, 1, 1, 1, 0, 1, 0, 1), 1);
        // The stripper's reader must be going through a disc extent; otherwise there is no drive
        // whose blocks can be made to fail.
        ASSERT_TRUE(g_strip.reader && g_strip.reader->file->extent);
        // dynamic_cast yields null when the extent's drive is not backed by an ImageTransport, and
        // the next ASSERT catches that.
        auto* image = dynamic_cast<ImageTransport*>(
            aspi_drive_transport(g_strip.reader->file->extent->drive));
        ASSERT_NE(image, nullptr);
        // failing_blocks takes disc block numbers, so VOB sector k is block kVobBlock + k; with k
        // = 160 that is 475.
        image->failing_blocks = {kVobBlock + k};
    }
    std::vector<uint8_t> vob;
    std::vector<std::vector<LsdvdCell>> lsdvd;
};

TEST_F(SessionBadBlock, BulkHandsOutTheDataBeforeTheBadSectorThenFails)
{
    ScriptedCallouts callouts;
    const uint32_t k = 160;
    // k must lie inside title 1's first cell, so the failure is met before that cell ends.
    ASSERT_LT(k, lsdvd[0][0].last);
    open_failing_at(k);
    dvd_set_bulk_read(1);
    int32_t last = 0;
    // In bulk mode the drain ends with -1 and records the bad sector. It hands out exactly the k
    // sectors before it, 160 * 2048 = 327680 bytes, and shows no box.
    const auto got = drain_session(&last);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(dvd_read_bad_sector(), int32_t(k));
    expect_padded_equal(got, std::vector<uint8_t>(vob.begin(), vob.begin() + long(k) * 2048));
    EXPECT_TRUE(callouts.boxes.empty());
    // Reading on past the bad block after a seek.
    ASSERT_GE(dvd_read_seek(int32_t(lsdvd[0][1].first)), 0);
    EXPECT_EQ(dvd_read_bad_sector(), 0);
    expect_padded_equal(drain_session(), cells_bytes(vob, {lsdvd[0][1]}));
}

// Without bulk mode, the failure at sector 48 ends the drain with 0 instead of -1 and shows the
// invalid-block message once; the 48 sectors before it still come out.
TEST_F(SessionBadBlock, InteractiveShowsMessage14AndEnds)
{
    ScriptedCallouts callouts;
    open_failing_at(48);
    // Starts at 1 so that a 0 proves the drain stored the session's result.
    int32_t last = 1;
    const auto got = drain_session(&last);
    EXPECT_EQ(last, 0);
    expect_padded_equal(got, std::vector<uint8_t>(vob.begin(), vob.begin() + 48 * 2048));
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(kMsgInvalidBlock));
}

}  // namespace

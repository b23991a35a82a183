// The title decoder over damaged copies of one dvdauthor title (made by the
// 61-damaged recipe), against libavcodec on the same damaged VOB: a zeroed
// or garbage sector costs at most the pictures whose data lay in it, a
// zeroed first sector still opens, cells past the end of the files and a
// disc image cut short end with a message as an error, and a title of two
// angles plays either angle from one parse.
#include <fstream>

#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "engine/io/read_gaps.h"
#include "engine/io/reading_session.h"
#include "engine/io/reading_session_state.h"
#include "engine/scsi/raw_disc_mapper.h"
#include "engine/udf/udf.h"
#include "tests/engine/title/title_test_util.h"
#include "tests/support/scripted_callouts.h"

namespace {

std::vector<uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path damaged_vob(const std::string& folder)
{
    return fixture_path("damaged/" + folder + "/VIDEO_TS/VTS_01_1.VOB");
}

// The pictures whose coded data lies (partly) in `sector` of a VOB: none for
// a sector without video, else the picture the sector continues plus one
// for every picture start code in it.
int pictures_touching(const std::vector<uint8_t>& vob, int32_t sector)
{
    const size_t at = size_t(sector) * 2048;
    const uint8_t* pack = vob.data() + at;
    // A 14-byte pack header, then the packet's start code.
    if (pack[14] != 0 || pack[15] != 0 || pack[16] != 1 || pack[17] != 0xE0)
        return 0;
    int pictures = 1;
    for (size_t i = 18; i + 3 < 2048; ++i)
        pictures += pack[i] == 0 && pack[i + 1] == 0 && pack[i + 2] == 1 && pack[i + 3] == 0;
    return pictures;
}

int32_t first_differing_sector(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return int32_t(i / 2048);
    return -1;
}

// A test name from a folder and a reading style.
std::string case_name(std::string folder, bool bulk)
{
    std::replace(folder.begin(), folder.end(), '-', '_');
    return folder + (bulk ? "_bulk" : "_interactive");
}

class DamagedTitle : public ::testing::Test {
protected:
    void SetUp() override { dvd_set_decode_mode(kDecodeAudioVideo); }
    void TearDown() override
    {
        dvd_close_title();
        dvd_free_titles();
    }
    // Opens title 1 of a damaged folder and takes every frame.
    TitleRun decode(const std::string& folder, bool bulk, int keep = 0)
    {
        TitleSource source = ifo_source("damaged/" + folder);
        TitleOpenArgs args;
        source.fill(args);
        args.field_mode = kFieldAsDecoded;
        if (dvd_open_title(args, nullptr) != 1) {
            ADD_FAILURE() << "the title does not open: " << LastErrorText;
            return {};
        }
        dvd_set_bulk_read(bulk ? 1 : 0);
        return take_frames(keep);
    }
};

struct SectorCase {
    const char* folder;
    bool bulk;
    int pictures;        // what the title decoder delivers
    int lost;            // pictures whose data lay in the damaged sector
};

class DamagedSector : public DamagedTitle, public ::testing::WithParamInterface<SectorCase> {};

// The damaged copy delivers at least what libavcodec decodes from the same
// damaged VOB, less the pictures whose data the damaged sector held, and its
// first pictures are libavcodec's.
TEST_P(DamagedSector, AsManyPicturesAsLibavcodecLessThoseInTheSector)
{
    const SectorCase& c = GetParam();
    ScriptedCallouts callouts;
    const auto vob = damaged_vob(c.folder);
    const int32_t sector = first_differing_sector(file_bytes(damaged_vob("base")), file_bytes(vob));
    ASSERT_GE(sector, 0);
    EXPECT_EQ(pictures_touching(file_bytes(damaged_vob("base")), sector), c.lost);
    const TitleRun run = decode(c.folder, c.bulk, 5);
    const OracleMedia oracle = oracle_decode(vob.string(), -1, 5);
    EXPECT_EQ(run.pictures, c.pictures);
    EXPECT_GE(run.pictures, oracle.picture_count - c.lost);
    ASSERT_EQ(run.kept.size(), 5u);
    ASSERT_EQ(oracle.pictures.size(), 5u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_GE(picture_psnr(run.kept[k], oracle.pictures[k]), 40.0) << "picture " << k;
    EXPECT_TRUE(callouts.boxes.empty());
    EXPECT_EQ(dvd_title_ended_by_error(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Recipe, DamagedSector,
    ::testing::Values(SectorCase{"zeroed", false, 75, 1}, SectorCase{"zeroed", true, 75, 1},
                      SectorCase{"garbage", false, 75, 1}, SectorCase{"garbage", true, 75, 1},
                      SectorCase{"first-nav", false, 75, 0}, SectorCase{"first-nav", true, 75, 0}),
    [](const auto& info) { return case_name(info.param.folder, info.param.bulk); });

struct MissingCase {
    const char* folder;
    bool bulk;
};

class DamagedMissing : public DamagedTitle, public ::testing::WithParamInterface<MissingCase> {};

// The IFO's cells run to sector 1237, the files end at sector 900: the
// pictures before the end are handed out (as many as libavcodec decodes
// from the files), then message 5, as an error.
TEST_P(DamagedMissing, CellsPastTheFilesEndWithMessage5AsAnError)
{
    ScriptedCallouts callouts;
    const TitleRun run = decode(GetParam().folder, GetParam().bulk);
    EXPECT_EQ(run.pictures, 55);
    EXPECT_EQ(oracle_count_pictures(damaged_vob(GetParam().folder).string()), 55);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(kMsgReadError));
    EXPECT_EQ(dvd_title_ended_by_error(), 1);
    EXPECT_EQ(dvd_title_is_open(), 0);
    std::vector<int32_t> numbers(55);
    for (int32_t k = 0; k < 55; ++k)
        numbers[size_t(k)] = k;
    EXPECT_EQ(run.numbers, numbers);
}

INSTANTIATE_TEST_SUITE_P(
    Recipe, DamagedMissing,
    ::testing::Values(MissingCase{"part-removed", false}, MissingCase{"part-removed", true},
                      MissingCase{"truncated", false}, MissingCase{"truncated", true}),
    [](const auto& info) { return case_name(info.param.folder, info.param.bulk); });

// What the reading missed outlives the decoder's own close at the end of
// the data, for its user to read, and no longer: closing the title, or
// opening one, empties the log.
TEST_F(DamagedTitle, TheGapLogLastsFromAnOpenToAClose)
{
    const int32_t damaged = first_differing_sector(file_bytes(damaged_vob("base")), file_bytes(damaged_vob("zeroed")));
    ASSERT_GE(damaged, 0);
    decode("zeroed", true);
    ASSERT_EQ(dvd_read_gap_count(), 1);
    ReadGap gap;
    ASSERT_TRUE(dvd_read_gap(0, &gap));
    EXPECT_EQ(gap.first_sector, damaged);
    EXPECT_EQ(gap.end_sector, damaged + 1);
    EXPECT_FALSE(gap.unreadable);
    dvd_close_title();
    EXPECT_EQ(dvd_read_gap_count(), 0);
    decode("zeroed", true);
    ASSERT_EQ(dvd_read_gap_count(), 1);
    TitleSource source = ifo_source("damaged/base");
    TitleOpenArgs args;
    source.fill(args);
    ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
    EXPECT_EQ(dvd_read_gap_count(), 0);
}

// The undamaged title through a disc image cut at the VOB's sector 1005:
// every picture before the cut, then message 14 (interactive) or, in bulk,
// message 5, since no skip-ahead try lies within the title.
TEST_F(DamagedTitle, ACutImageHandsOutThePicturesBeforeTheCut)
{
    static constexpr const char* kDisc = "/lumadra-cut-title-disc";
    raw_disc_register_image(kDisc, fixture_path("damaged/cut.iso").string());
    const std::string name = std::string(kDisc) + "/VIDEO_TS/VTS_01_1.VOB";
    for (const bool bulk : {false, true}) {
        SCOPED_TRACE(bulk ? "bulk" : "interactive");
        ScriptedCallouts callouts;
        TitleSource source = ifo_source("damaged/base");
        source.names = {name};
        TitleOpenArgs args;
        source.fill(args);
        args.use_aspi = 1;
        ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
        dvd_set_bulk_read(bulk ? 1 : 0);
        const TitleRun run = take_frames(0);
        EXPECT_EQ(run.pictures, 60);
        ASSERT_EQ(callouts.boxes.size(), 1u);
        EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(bulk ? kMsgReadError : kMsgInvalidBlock));
        EXPECT_EQ(dvd_title_ended_by_error(), 1);
    }
    udf_forget_mounts();
    raw_disc_clear_images();
}

// Two cells from different sources whose playback entries form a block of
// two angles: one parse, opened with angle 1 and then angle 2, gives each
// angle's pictures as libavcodec decodes that cell's sectors, and each
// angle's duration.
TEST_F(DamagedTitle, EachAngleOfABlockPlaysItsOwnCell)
{
    ScriptedCallouts callouts;
    TitleSource source = ifo_source("damaged/angles");
    ASSERT_EQ(g_title_list.count, 1);
    const _TITLE_INFO& title = g_title_list.titles[0];
    ASSERT_EQ(title.cell_count, 2);
    EXPECT_EQ(title.cells[0].angle, 0x21);
    EXPECT_EQ(title.cells[1].angle, 0x22);
    const std::vector<_CELL_INFO> parsed(title.cells, title.cells + 2);
    const auto vob = file_bytes(source.names[0]);
    struct Angle {
        int32_t angle;
        int pictures;
        double seconds;
    };
    for (const Angle a : {Angle{1, 75, 3.0}, Angle{2, 50, 2.0}}) {
        SCOPED_TRACE("angle " + std::to_string(a.angle));
        const _CELL_INFO& cell = parsed[size_t(a.angle - 1)];
        const std::string cell_path = test_temp_path("angle-cell.vob");
        std::ofstream(cell_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(vob.data()) + size_t(cell.first_sector) * 2048,
                   std::streamsize(size_t(cell.last_sector - cell.first_sector + 1) * 2048));
        const OracleMedia oracle = oracle_decode(cell_path, -1);
        std::remove(cell_path.c_str());
        TitleOpenArgs args;
        source.fill(args);
        args.angle = a.angle;
        args.field_mode = kFieldAsDecoded;
        ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
        EXPECT_DOUBLE_EQ(title.duration, a.seconds);
        const TitleRun run = take_frames(a.pictures);
        EXPECT_EQ(run.pictures, a.pictures);
        ASSERT_EQ(oracle.picture_count, a.pictures);
        ASSERT_EQ(run.kept.size(), oracle.pictures.size());
        double worst = 1000;
        for (size_t k = 0; k < run.kept.size(); ++k)
            worst = std::min(worst, picture_psnr(run.kept[k], oracle.pictures[k]));
        EXPECT_GE(worst, 40.0);
        // The caller's cells keep both angles.
        for (size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(title.cells[c].vob_id, parsed[c].vob_id);
            EXPECT_EQ(title.cells[c].cell_id, parsed[c].cell_id);
            EXPECT_EQ(title.cells[c].seconds, parsed[c].seconds);
        }
        dvd_close_title();
    }
    EXPECT_TRUE(callouts.boxes.empty());
}

}  // namespace

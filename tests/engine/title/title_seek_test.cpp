// Opening failures and questions, seeking, and read-error recovery.
#include <fstream>
#include <iterator>

#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "engine/io/block_file.h"
#include "engine/io/pack_stripper.h"
#include "engine/io/reading_session.h"
#include "engine/scsi/aspi.h"
#include "engine/scsi/image_transport.h"
#include "engine/scsi/raw_disc_mapper.h"
#include "engine/udf/udf.h"
#include "tests/engine/title/title_test_util.h"
#include "tests/support/scripted_callouts.h"

namespace {

// TitleFixture with nothing added; it groups the opening and seeking tests.
class TitleOpen : public TitleFixture {};

// One dvd1 open. `answer` is queued as the reply to a yes/no box, and `result` is expected both
// from dvd_open_title and from dvd_title_is_open afterwards.
struct OpenCase {
    const char* name;
    int32_t idct;
    int32_t audio_format;
    int32_t audio_output;
    int32_t decode_mode;
    int32_t title;
    int answer;              // to a question (0: none expected)
    int32_t result;
    const char* box;         // the one box expected (null: none)
};

class OpenCases : public TitleOpen, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenCases, ResultAndMessage)
{
    ScriptedCallouts callouts;
    const OpenCase& c = GetParam();
    // Queued before the open, so the question box it triggers finds its reply waiting.
    if (c.answer)
        callouts.answers.push_back(c.answer);
    TitleSource source = ifo_source("dvd1");
    TitleOpenArgs args;
    source.fill(args);
    args.idct = c.idct;
    args.audio_format = c.audio_format;
    args.audio_output = c.audio_output;
    args.title = c.title;
    dvd_set_decode_mode(c.decode_mode);
    EXPECT_EQ(dvd_open_title(args, nullptr), c.result);
    EXPECT_EQ(dvd_title_is_open(), c.result);
    if (!c.box) {
        EXPECT_TRUE(callouts.boxes.empty());
        return;
    }
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, c.box);
    // Any case that needs an answer must have asked through a yes/no warning box.
    if (c.answer) {
        EXPECT_EQ(callouts.boxes[0].caption, "Warning");
        EXPECT_EQ(callouts.boxes[0].type, unsigned(MB_YESNO | MB_ICONWARNING));
    }
}

// These are compared character for character with the box text, so they must match the engine's
// strings exactly.
const std::string kMsg2 = "Detect unknown audio track";
const std::string kMsg4 = "Can't initialize MPEG2 decoder";
const char* const kUnknown = "Unknow DVD Audio. Do you want to Continue?";
const char* const kExtension = "Detect DVD Audio format is MPEG2 extension. Do you want to Continue?";
const char* const kDts = "Detect DVD Audio format is DTS. Do you want to Continue?";

// Read from the table: audio format 3 asks about the extension, formats 1 and 5 ask about an
// unknown track, and format 6 asks about DTS unless the decode mode is 2. Raw output 2 refuses
// format 4 with message 2. idct 3 fails with no box. Titles 2 and -1 lie outside dvd1's list and
// fail with message 4.
INSTANTIATE_TEST_SUITE_P(
    Dvd1, OpenCases,
    ::testing::Values(
        OpenCase{"ac3_track", 0, 0, 0, 1, 0, 0, 1, nullptr},
        OpenCase{"any_track", 4, -1, 0, 1, 0, 0, 1, nullptr},
        OpenCase{"idct_3", 3, 0, 0, 1, 0, 0, 0, nullptr},
        OpenCase{"ac3_file_lpcm", 0, 4, 2, 1, 0, 0, 0, kMsg2.c_str()},
        OpenCase{"ac3_file_ac3", 0, 0, 2, 1, 0, 0, 1, nullptr},
        OpenCase{"extension_no", 0, 3, 0, 1, 0, IDNO, 0, kExtension},
        OpenCase{"extension_yes", 0, 3, 0, 1, 0, IDYES, 1, kExtension},
        OpenCase{"unknown_1_no", 0, 1, 0, 1, 0, IDNO, 0, kUnknown},
        OpenCase{"unknown_5_yes", 0, 5, 0, 1, 0, IDYES, 1, kUnknown},
        OpenCase{"dts_no", 0, 6, 0, 1, 0, IDNO, 0, kDts},
        OpenCase{"dts_video_only", 0, 6, 0, 2, 0, 0, 1, nullptr},
        OpenCase{"title_past_list", 0, 0, 0, 1, 2, 0, 0, kMsg4.c_str()},
        OpenCase{"negative_title", 0, 0, 0, 1, -1, 0, 0, kMsg4.c_str()}),
    [](const auto& info) { return std::string(info.param.name); });

// dvd1's IFO is kept but its files are swapped for an audio-only one. The open fails, and the last
// box is message 4.
TEST_F(TitleOpen, FilesThatHoldNoVideoFailWithMessage4)
{
    ScriptedCallouts callouts;
    TitleSource source = ifo_source("dvd1");
    source.names = {fixture_path("title/audio-only.mpg").string()};
    TitleOpenArgs args;
    source.fill(args);
    EXPECT_EQ(dvd_open_title(args, nullptr), 0);
    EXPECT_EQ(dvd_title_is_open(), 0);
    ASSERT_FALSE(callouts.boxes.empty());
    EXPECT_EQ(callouts.boxes.back().text, kMsg4);
}

// The first open is left running after 10 pictures. The loose MPEG-1 open that follows must report
// its own width of 352 and play its 50 pictures, not carry over dvd1's state.
TEST_F(TitleOpen, ReopeningWithoutCloseStartsAfresh)
{
    ScriptedCallouts callouts;
    TitleSource source = ifo_source("dvd1");
    TitleOpenArgs args;
    source.fill(args);
    args.title = 0;
    ASSERT_EQ(dvd_open_title(args, nullptr), 1);
    take_frames(0, 10);
    // The probe open of an added source never closes; a loose MPEG-1 file
    // opened next must get its own geometry.
    TitleSource loose = loose_source({"vcd.mpg"});
    loose.fill(args);
    args.title = 0;
    TitleOpenResult info;
    ASSERT_EQ(dvd_open_title(args, &info), 1);
    EXPECT_EQ(info.width, 352);
    EXPECT_EQ(take_frames(0).pictures, 50);
}

// Seeking into the second cell restarts the picture numbers at 0. The picture found is matched by
// best PSNR against libavcodec's decode of the source.
TEST_F(TitleOpen, SeekToACellStartsAtItsFirstIPicture)
{
    ScriptedCallouts callouts;
    TitleSource source = ifo_source("dvd1");
    ASSERT_EQ(g_title_list.titles[0].cell_count, 2);
    const uint32_t second_cell = g_title_list.titles[0].cells[1].first_sector;
    TitleOpenArgs args;
    source.fill(args);
    args.field_mode = kFieldAsDecoded;
    ASSERT_EQ(dvd_open_title(args, nullptr), 1);
    take_frames(0, 5);
    ASSERT_EQ(dvd_seek_sector(int32_t(second_cell)), 1);
    const TitleRun run = take_frames(1);
    ASSERT_EQ(run.kept.size(), 1u);
    EXPECT_EQ(run.numbers[0], 0);
    // The cell begins at the VOBU of 1.8 s: picture 45 of the source.
    const OracleMedia oracle = oracle_decode(fixture_path("dvd1-a.mpg").string(), -1, 60);
    size_t best = 0;
    double best_psnr = 0;
    for (size_t k = 0; k < oracle.pictures.size(); ++k) {
        const double psnr = picture_psnr(run.kept[0], oracle.pictures[k]);
        if (psnr > best_psnr) {
            best_psnr = psnr;
            best = k;
        }
    }
    // 1.8 s at 25 per second is picture 45. Of the source's 100 pictures, 100 - 45 = 55 remain
    // after the seek.
    EXPECT_EQ(best, 45u);
    EXPECT_GE(best_psnr, 40.0);
    EXPECT_EQ(run.pictures, 100 - 45);
    EXPECT_TRUE(callouts.boxes.empty());
}

// Sector 100000 lies past dvd1's title. The seek fails with one seek-error box, the recovery's
// resync to the same sector fails without a second box, and a seek back to the first cell still
// plays from picture 0.
TEST_F(TitleOpen, SeekPastTheEndFailsWithMessage6)
{
    ScriptedCallouts callouts;
    TitleSource source = ifo_source("dvd1");
    TitleOpenArgs args;
    source.fill(args);
    ASSERT_EQ(dvd_open_title(args, nullptr), 1);
    EXPECT_EQ(dvd_seek_sector(100000), 0);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(kMsgSeekError));
    // Quietly from the recovery's resync.
    EXPECT_EQ(dvd_resync(100000, 0), 0);
    EXPECT_EQ(callouts.boxes.size(), 1u);
    // The title can still seek back to its start.
    EXPECT_EQ(dvd_seek_sector(int32_t(g_title_list.titles[0].cells[0].first_sector)), 1);
    const TitleRun run = take_frames(0, 10);
    EXPECT_EQ(run.pictures, 10);
    EXPECT_EQ(run.numbers[0], 0);
}

// Read errors through a disc image of the long title whose block k fails.
class TitleBadBlock : public TitleOpen {
protected:
    static constexpr const char* kDisc = "/lumadra-title-disc";
    void SetUp() override
    {
        TitleOpen::SetUp();
        raw_disc_register_image(kDisc, fixture_path("title/long.iso").string());
        ASSERT_NE(ifo_parse_titles((fixture_path("title/long").string() + "/VIDEO_TS/VTS_01_0.IFO").c_str()),
                  nullptr);
        vob_block = find_vob_block();
    }
    void TearDown() override
    {
        TitleOpen::TearDown();
        udf_forget_mounts();
        raw_disc_clear_images();
    }
    // Where genisoimage placed the VOB: the block of the image holding its
    // first sector.
    uint32_t find_vob_block()
    {
        std::ifstream vob(fixture_path("title/long/VIDEO_TS/VTS_01_1.VOB"), std::ios::binary);
        std::ifstream iso(fixture_path("title/long.iso"), std::ios::binary);
        std::vector<char> head(2048), block(2048);
        vob.read(head.data(), 2048);
        for (uint32_t b = 0; iso.read(block.data(), 2048); ++b)
            if (block == head)
                return b;
        ADD_FAILURE() << "VOB not found in the image";
        return 0;
    }
    // Opens the title through the disc, then makes sector k fail.
    void open_failing_at(uint32_t k)
    {
        name = std::string(kDisc) + "/VIDEO_TS/VTS_01_1.VOB";
        const char* names[] = {name.c_str()};
        TitleOpenArgs args;
        args.file_count = 1;
        args.file_names = names;
        args.use_aspi = 1;
        ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
        ASSERT_TRUE(g_strip.reader && g_strip.reader->file->extent);
        auto* image = dynamic_cast<ImageTransport*>(aspi_drive_transport(g_strip.reader->file->extent->drive));
        ASSERT_NE(image, nullptr);
        // Assigning replaces the whole set, so only this one block fails.
        image->failing_blocks = {vob_block + k};
    }
    uint32_t vob_block = 0;
    std::string name;
};

// In bulk mode a bad block is skipped without a box. The pictures before it and those after the
// skip both come out, and the numbering restarts at 0 exactly once.
TEST_F(TitleBadBlock, DecodingSkipsAheadAndGoesOn)
{
    ScriptedCallouts callouts;
    const int32_t last = int32_t(g_title_list.titles[0].cells[g_title_list.titles[0].cell_count - 1].last_sector);
    // The title needs enough sectors past 320 for a skip to land inside it.
    ASSERT_GT(last, 2000) << "the title is too short for a skip";
    open_failing_at(320);
    dvd_set_bulk_read(1);
    const TitleRun run = take_frames(0);
    // The pictures before sector 320 and those from the first I picture
    // after sector 832 on; nothing is shown.
    EXPECT_GT(run.pictures, 40);
    EXPECT_LT(run.pictures, 190);
    int restarts = 0;
    for (size_t k = 1; k < run.numbers.size(); ++k)
        restarts += run.numbers[k] == 0;
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(callouts.boxes.empty());
}

// The pictures decoded before a bad block are handed out before the
// skip-ahead: in bulk the same pictures as interactively, where the title
// ends there.
TEST_F(TitleBadBlock, PicturesDecodedBeforeTheBadBlockAreHandedOut)
{
    ScriptedCallouts callouts;
    open_failing_at(320);
    const TitleRun interactive = take_frames(0);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(kMsgInvalidBlock));
    EXPECT_EQ(dvd_title_ended_by_error(), 1);
    EXPECT_EQ(dvd_title_is_open(), 0);
    open_failing_at(320);
    dvd_set_bulk_read(1);
    const TitleRun bulk = take_frames(0);
    EXPECT_EQ(dvd_title_ended_by_error(), 0);
    ASSERT_GT(interactive.pictures, 10);
    ASSERT_GT(bulk.pictures, interactive.pictures);
    // Pictures 0 .. m-1 of both runs, then the bulk run restarts after the
    // gap.
    std::vector<int32_t> before(size_t(interactive.pictures));
    for (size_t k = 0; k < before.size(); ++k)
        before[k] = int32_t(k);
    EXPECT_EQ(interactive.numbers, before);
    before.push_back(0);
    EXPECT_EQ(std::vector<int32_t>(bulk.numbers.begin(), bulk.numbers.begin() + long(before.size())),
              before);
    EXPECT_EQ(callouts.boxes.size(), 1u);
}

// The block is placed near the end and rounded down to a multiple of 16; for example, last = 2500
// gives 2100 / 16 * 16 = 2096. Every skip from there lands past the last sector, so the title
// closes with the read-error box after the pictures before the block.
TEST_F(TitleBadBlock, NoRoomToSkipWithinTheTitleEndsWithMessage5)
{
    ScriptedCallouts callouts;
    const int32_t last = int32_t(g_title_list.titles[0].cells[g_title_list.titles[0].cell_count - 1].last_sector);
    // Past this block every try lies beyond the title's last sector.
    open_failing_at(uint32_t(last - 400) / 16 * 16);
    dvd_set_bulk_read(1);
    const TitleRun run = take_frames(0);
    EXPECT_GT(run.pictures, 100);
    EXPECT_EQ(dvd_title_is_open(), 0);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, GetEngineMessage(kMsgReadError));
}

}  // namespace

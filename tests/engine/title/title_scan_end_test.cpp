// The loose-file scan's length where the file's clock jumps and where its
// end is lost: a jump either way over whole data is a new clock, not
// playing time, and seeks by time land where the pictures are; a DVD's VOB
// cut short or zeroed to its end reads its whole length from its
// navigation packs. The truth is libavcodec's picture count of the intact
// media.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/dvd_title.h"
#include "engine/io/reading_session.h"
#include "tests/engine/title/title_test_util.h"
#include "tests/support/scripted_callouts.h"
#include "tests/support/param_names.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kSector = 2048;
constexpr uint32_t kSeed = 52052;

class LooseScan : public TitleFixture {};

// Scans absolute paths; 1 on success.
int32_t scan_paths(const std::vector<std::string>& names)
{
    std::vector<const char*> pointers;
    for (const auto& n : names)
        pointers.push_back(n.c_str());
    return dvd_scan_files(int32_t(pointers.size()), pointers.data(), 0, 1, 1, 0);
}

double title_seconds()
{
    double seconds = 0;
    const _TITLE_INFO& t = g_title_list.titles[0];
    for (int32_t i = 0; i < t.cell_count; ++i)
        seconds += t.cells[i].seconds;
    return seconds;
}

int64_t sectors_of(const fs::path& file)
{
    return int64_t((fs::file_size(file) + kSector - 1) / kSector);
}

// --- Clock jumps ------------------------------------------------------------

struct JumpCase {
    const char* name;
    const char* file;
    const char* description;
};

class LooseClockJump : public LooseScan, public ::testing::WithParamInterface<JumpCase> {};

// Two 4 s clips joined, the second's clock 600 s on (forward) or the
// first's (back): the title is the clips' pictures long.
TEST_P(LooseClockJump, IsANewClockNotPlayingTime)
{
    ScriptedCallouts callouts;
    const JumpCase& c = GetParam();
    const double truth = (oracle_count_pictures(fixture_path("loose/jump-first.mpg").string()) +
                          oracle_count_pictures(fixture_path("loose/jump-second.mpg").string())) /
                         25.0;
    ASSERT_EQ(scan_paths({fixture_path(c.file).string()}), 1);
    const _TITLE_INFO& t = g_title_list.titles[0];
    ASSERT_EQ(t.cell_count, 1);
    EXPECT_STREQ(t.description, c.description);
    EXPECT_NEAR(t.duration, truth, 0.002);
    EXPECT_NEAR(t.cells[0].seconds, truth, 0.002);
    EXPECT_EQ(int64_t(t.cells[0].last_sector), sectors_of(fixture_path(c.file)) - 1);
    EXPECT_TRUE(callouts.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LooseClockJump,
                         ::testing::Values(JumpCase{"forward", "loose/jump-forward.mpg", "[00] Duration  00:00:07"},
                                           JumpCase{"back", "loose/jump-back.mpg", "[00] Duration  00:00:07"},
                                           JumpCase{"forward_vob", "loose/jump-forward/VIDEO_TS/VTS_01_1.VOB",
                                                    "[00] Duration  00:00:07"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window and the tool seek a loose file by time through its cells'
// share of sectors: across the forward jump, each time lands on the
// picture of that time (the seek starts at the next I picture, half a
// second at most, and the two clips' data rates differ a little).
TEST_F(LooseScan, SeeksAcrossAForwardJumpLandAtTheirTime)
{
    ScriptedCallouts callouts;
    std::vector<OraclePicture> pictures;
    for (const char* clip : {"loose/jump-first.mpg", "loose/jump-second.mpg"}) {
        OracleMedia media = oracle_decode(fixture_path(clip).string(), -1);
        for (OraclePicture& p : media.pictures)
            pictures.push_back(std::move(p));
    }
    ASSERT_EQ(pictures.size(), 199u);
    TitleSource source = loose_source({"loose/jump-forward.mpg"});
    const _CELL_INFO cell = g_title_list.titles[0].cells[0];
    std::mt19937 random(kSeed);
    std::vector<double> times = {1.0, 3.0, 4.5, 6.0, 7.0};
    for (int i = 0; i < 5; ++i)
        times.push_back(0.5 + double(random() % 650) / 100.0);
    for (double at : times) {
        SCOPED_TRACE("at " + std::to_string(at));
        TitleOpenArgs args;
        source.fill(args);
        args.field_mode = kFieldAsDecoded;
        ASSERT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
        const int32_t sector =
            int32_t(cell.first_sector + at / cell.seconds * double(cell.last_sector - cell.first_sector));
        ASSERT_EQ(dvd_seek_sector(sector), 1);
        const TitleRun run = take_frames(1, 1);
        ASSERT_EQ(run.kept.size(), 1u);
        size_t best = 0;
        double best_psnr = -1;
        for (size_t p = 0; p < pictures.size(); ++p) {
            const double psnr = picture_psnr(run.kept[0], pictures[p]);
            if (psnr > best_psnr) {
                best_psnr = psnr;
                best = p;
            }
        }
        EXPECT_GT(best_psnr, 40.0);
        const double landed = double(best) / 25.0;
        EXPECT_GE(landed, at - 0.5);
        EXPECT_LE(landed, at + 1.0);
        dvd_close_title();
    }
    EXPECT_TRUE(callouts.boxes.empty());
}

// --- A lost end ---------------------------------------------------------------

enum class Damage {
    None,
    Cut,
    CutLastNavigationLies,  // cut, and the last navigation pack left says the VOB lasts ten hours
    ZeroTail,
    ZeroTailButLast,
    ZeroTailButTwo,
    ZeroMiddle,
    TwoParts,
    FirstPartAlone,
};

struct EndRow {
    std::string name;
    std::string file;        // below the fixtures
    Damage damage;
    double share = 0;        // of the sectors: kept (cut, parts) or zeroed (tails)
    bool navigation = true;  // a DVD's VOB
};

std::vector<EndRow> end_rows()
{
    const std::vector<std::pair<std::string, std::string>> vobs = {
        {"rate pal", "varying-rate/pal/dvd/VIDEO_TS/VTS_01_1.VOB"},
        {"rate ntsc", "varying-rate/ntsc/dvd/VIDEO_TS/VTS_01_1.VOB"},
        {"testsrc pal", "damaged-titles/pal/intact/VIDEO_TS/VTS_01_1.VOB"},
        {"testsrc ntsc", "damaged-titles/ntsc/intact/VIDEO_TS/VTS_01_1.VOB"},
    };
    std::vector<EndRow> rows;
    std::mt19937 random(kSeed);
    for (const auto& [name, file] : vobs) {
        rows.push_back({name + " intact", file, Damage::None});
        rows.push_back({name + " cut to a tenth", file, Damage::Cut, 0.1});
        rows.push_back({name + " cut to two thirds", file, Damage::Cut, 2.0 / 3});
        rows.push_back({name + " cut to two thirds, its last navigation pack lying", file,
                        Damage::CutLastNavigationLies, 2.0 / 3});
        rows.push_back({name + " tail third zeroed", file, Damage::ZeroTail, 1.0 / 3});
        rows.push_back({name + " tail third zeroed but the last sector", file, Damage::ZeroTailButLast, 1.0 / 3});
        rows.push_back({name + " tail third zeroed but the last two sectors", file, Damage::ZeroTailButTwo, 1.0 / 3});
        // The clock jumps over the lost pictures: their time, not a new clock.
        rows.push_back({name + " middle third zeroed", file, Damage::ZeroMiddle, 1.0 / 3});
        for (int i = 0; i < 3; ++i) {
            const double share = 0.1 + double(random() % 85) / 100.0;
            rows.push_back({name + " cut to " + std::to_string(int(share * 100)) + "%", file, Damage::Cut, share});
        }
        const double split = 0.2 + double(random() % 60) / 100.0;
        rows.push_back({name + " two parts at " + std::to_string(int(split * 100)) + "%", file, Damage::TwoParts,
                        split});
        rows.push_back({name + " first part alone", file, Damage::FirstPartAlone, split});
    }
    // A program stream without navigation packs ends where its data ends.
    rows.push_back({"mpg cut to two thirds", "varying-rate/pal/title.mpg", Damage::Cut, 2.0 / 3, false});
    rows.push_back({"mpg intact", "varying-rate/pal/title.mpg", Damage::None, 0, false});
    rows.push_back({"mpg middle third zeroed", "varying-rate/pal/title.mpg", Damage::ZeroMiddle, 1.0 / 3, false});
    return rows;
}

class LooseEnd : public LooseScan, public ::testing::WithParamInterface<EndRow> {};

std::string read_bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The row's damaged copies in `folder`: the files to scan, in order.
std::vector<std::string> damaged_copies(const EndRow& row, const fs::path& folder)
{
    std::string bytes = read_bytes(fixture_path(row.file));
    const int64_t n = int64_t(bytes.size()) / kSector;
    const int64_t part = std::max<int64_t>(1, std::llround(double(n) * row.share));
    const fs::path name = folder / fs::path(row.file).filename();
    switch (row.damage) {
    case Damage::None: break;
    case Damage::Cut: bytes.resize(size_t(part * kSector)); break;
    case Damage::CutLastNavigationLies: {
        bytes.resize(size_t(part * kSector));
        // A DVD navigation pack: pack header, system header and PCI take
        // 1024 bytes, then the DSI packet; its VOB end time is 49 bytes
        // into the DSI's data.
        for (int64_t sector = part - 1; sector >= 0; --sector) {
            const size_t dsi = size_t(sector * kSector) + 1024;
            if (bytes.compare(dsi, 4, std::string("\0\0\1\xBF", 4)) == 0 && bytes[dsi + 6] == 1) {
                for (size_t i = 0; i < 4; ++i)
                    bytes[dsi + 6 + 49 + i] = "\xC1\x1E\x7A\x00"[i];  // 36000 s at 90 kHz
                break;
            }
        }
        break;
    }
    case Damage::ZeroTail:
    case Damage::ZeroTailButLast:
    case Damage::ZeroTailButTwo: {
        const int64_t spared = row.damage == Damage::ZeroTail ? 0 : row.damage == Damage::ZeroTailButLast ? 1 : 2;
        std::fill(bytes.begin() + (n - part - spared) * kSector, bytes.begin() + (n - spared) * kSector, '\0');
        break;
    }
    case Damage::ZeroMiddle:
        std::fill(bytes.begin() + part * kSector, bytes.begin() + 2 * part * kSector, '\0');
        break;
    case Damage::TwoParts:
    case Damage::FirstPartAlone: {
        const fs::path second = folder / "VTS_01_2.VOB";
        write_bytes(folder / "VTS_01_1.VOB", bytes.substr(0, size_t(part * kSector)));
        write_bytes(second, bytes.substr(size_t(part * kSector)));
        if (row.damage == Damage::FirstPartAlone)
            return {(folder / "VTS_01_1.VOB").string()};
        return {(folder / "VTS_01_1.VOB").string(), second.string()};
    }
    }
    write_bytes(name, bytes);
    return {name.string()};
}

TEST_P(LooseEnd, AVobsNavigationPacksGiveItsLength)
{
    ScriptedCallouts callouts;
    const EndRow& row = GetParam();
    const fs::path intact = fixture_path(row.file);
    const bool ntsc = row.file.find("ntsc") != std::string::npos;
    const double rate = ntsc ? 30000.0 / 1001 : 25.0;
    const double truth = oracle_count_pictures(intact.string()) / rate;
    const std::string tag = param_name(row.name);
    const fs::path folder = test_temp_path("loose-end-" + tag);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<std::string> files = damaged_copies(row, folder);
    ASSERT_EQ(scan_paths(files), 1);
    const _TITLE_INFO& t = g_title_list.titles[0];
    ASSERT_EQ(t.cell_count, int32_t(files.size()));
    const int64_t first_file = sectors_of(files[0]);
    std::printf("%-55s total %.3f s of %.3f, cell 1: %u..%u of %lld sectors\n", row.name.c_str(), t.duration, truth,
                t.cells[0].first_sector, t.cells[0].last_sector, (long long)first_file);
    if ((!row.navigation && row.damage == Damage::Cut) || row.damage == Damage::CutLastNavigationLies) {
        // The documented limit: without navigation packs the data's end
        // is the file's. A navigation pack that says other than the one
        // before it is not believed alone.
        EXPECT_NEAR(t.duration, oracle_count_pictures(files[0]) / rate, 2 / rate);
        EXPECT_LT(t.duration, truth - 1);
        EXPECT_EQ(int64_t(t.cells[0].last_sector), first_file - 1);
    } else {
        // Half a picture: the time stamps' milliseconds, and the VOB's end
        // as dvdauthor writes it (up to a quarter of a picture late). A
        // stretch lost inside is timed by the stamps around it, and the
        // last picture may have none of its own (a packet holding several
        // pictures stamps the first alone): a picture more.
        const double slack = row.damage == Damage::ZeroMiddle ? 1.5 / rate : 0.5 / rate;
        EXPECT_NEAR(t.duration, truth, slack);
        EXPECT_NEAR(title_seconds(), truth, slack);
    }
    EXPECT_EQ(t.cells[0].first_sector, 0u);
    switch (row.damage) {
    case Damage::Cut:
    case Damage::FirstPartAlone:
        if (row.navigation) {
            // The cell reaches past the file by the lost part's sectors at
            // the rate of the data found, so that the data found keeps its
            // time on the cell's map.
            ASSERT_GT(int64_t(t.cells[0].last_sector), first_file - 1);
            const double found = t.cells[0].seconds * double(first_file) / double(t.cells[0].last_sector + 1);
            const double kept = oracle_count_pictures(files[0]) / rate;
            EXPECT_NEAR(found, kept, 0.5);
        }
        break;
    case Damage::TwoParts:
        EXPECT_EQ(int64_t(t.cells[0].last_sector), first_file - 1);
        EXPECT_EQ(int64_t(t.cells[1].first_sector), first_file);
        EXPECT_EQ(int64_t(t.cells[1].last_sector), first_file + sectors_of(files[1]) - 1);
        break;
    case Damage::None:
        EXPECT_NEAR(t.duration, oracle_count_pictures(intact.string()) / rate, 1e-9);
        EXPECT_EQ(int64_t(t.cells[0].last_sector), first_file - 1);
        break;
    default:
        // The zeroed sectors hold the lost pictures: the cell keeps them.
        EXPECT_EQ(int64_t(t.cells[0].last_sector), first_file - 1);
        break;
    }
    EXPECT_TRUE(callouts.boxes.empty());
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Rows, LooseEnd, ::testing::ValuesIn(end_rows()),
                         [](const auto& info) { return param_name(info.param.name); });

}  // namespace

// Pictures around lost data on titles made as DVDs are (two B-pictures
// between references, open and closed GOPs; the 78-dvd-b-pictures recipe):
// one timeline for pictures in and out of order. A reference held back for
// the B-pictures after it comes out after the first picture past a loss,
// at its own time; the pictures after it go on from the latest time shown,
// never from the held-back reference's, and the time the title lacks is
// the pictures it lacks, no span counted twice. Copies zeroed over named
// and seeded stretches; the truth is the pictures the intact title gives.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "engine/io/reading_session.h"
#include "tests/engine/title/title_test_util.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kSector = 2048;

struct Stretch {
    std::string name;
    std::string folder;     // below the fixtures, holding VIDEO_TS/
    double period;          // the title's picture period
    double from;            // share of the VOB's sectors where the zeros begin
    double share;           // and of its sectors zeroed; 0: intact
    // Else, where the zeros end: this many sectors past where the video of
    // the still second from 4.5 s begins (its pictures share packets, most
    // without a time stamp of their own), after 400 sectors of zeros.
    int still_offset = -1;
};

// The sector of the first video packet that libavformat (through ffprobe)
// gives a position, with a decoding time at or after `seconds`; -1 none.
int64_t video_sector_from(const fs::path& vob, double seconds)
{
    const std::string command = "ffprobe -v error -select_streams v -show_packets -show_entries "
                                "packet=dts_time,pos -of csv=p=0 '" + vob.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char line[128];
    int64_t sector = -1;
    while (sector < 0 && std::fgets(line, sizeof line, pipe)) {
        double dts = 0;
        long long pos = 0;
        if (std::sscanf(line, "%lf,%lld", &dts, &pos) == 2 && dts >= seconds)
            sector = pos / kSector;
    }
    pclose(pipe);
    return sector;
}

struct Delivered {
    std::vector<double> stamps;     // own stamp of each picture, in hand-out order
    double missing = 0;             // the holes before the last
};

Delivered deliver(const Stretch& row, const fs::path& vob)
{
    TitleSource source = ifo_source(row.folder);
    source.names = {vob.string()};
    TitleOpenArgs args;
    source.fill(args);
    EXPECT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
    dvd_set_bulk_read(1);
    const TitleRun run = take_frames(0);
    dvd_close_title();
    return Delivered{run.own_stamps, run.missing};
}

std::vector<Stretch> rows()
{
    std::vector<Stretch> rows;
    const Stretch titles[] = {{"ntsc_open_gops", "dvd-b-pictures/ntsc/dvd", 1001.0 / 30000, 0, 0},
                              {"pal_closed_gops", "dvd-b-pictures/pal/dvd", 1.0 / 25, 0, 0}};
    std::mt19937 random(58012);
    for (const Stretch& title : titles) {
        Stretch row = title;
        row.name = title.name + "_intact";
        rows.push_back(row);
        // A tenth at four tenths (1.2 s of a 12 s title), the middle third.
        for (const auto& [from, share, what] : {std::tuple{0.4, 0.1, "tenth"}, std::tuple{1.0 / 3, 1.0 / 3, "third"}}) {
            row.from = from;
            row.share = share;
            row.name = title.name + "_" + what;
            rows.push_back(row);
        }
        for (int i = 0; i < 6; ++i) {
            row.from = 0.1 + double(random() % 60) / 100;
            row.share = 0.02 + double(random() % 20) / 100;
            row.name = title.name + "_seeded_" + std::to_string(i);
            rows.push_back(row);
        }
    }
    // A loss ending in a still second, at each of its first sectors: the
    // first picture past it is a B-picture now and then, followed by
    // pictures without a stamp of their own.
    for (int i = 0; i < 6; ++i) {
        Stretch row = titles[1];
        row.name = "pal_into_still_" + std::to_string(i);
        row.still_offset = i;
        rows.push_back(row);
    }
    return rows;
}

class PictureTimeline : public TitleFixture, public ::testing::WithParamInterface<Stretch> {};

TEST_P(PictureTimeline, OneTimelineAndEachSpanOnce)
{
    const Stretch& row = GetParam();
    const fs::path intact_vob = fixture_path(row.folder) / "VIDEO_TS/VTS_01_1.VOB";
    const Delivered intact = deliver(row, intact_vob);
    ASSERT_GT(intact.stamps.size(), 100u);
    EXPECT_EQ(intact.missing, 0);
    const ScratchFolder scratch("picture-timeline");
    const fs::path vob = scratch / "VTS_01_1.VOB";
    fs::copy_file(intact_vob, vob);
    const int64_t sectors = int64_t(fs::file_size(vob)) / kSector;
    int64_t first = int64_t(double(sectors) * row.from);
    int64_t count = std::min(int64_t(double(sectors) * row.share), sectors - 64 - first);
    if (row.still_offset >= 0) {
        constexpr int64_t kZeroed = 400;
        const int64_t still = video_sector_from(intact_vob, 4.5);
        ASSERT_GT(still, kZeroed);
        first = still + row.still_offset - kZeroed;
        count = kZeroed;
    }
    if (count > 0) {
        std::fstream file(vob, std::ios::in | std::ios::out | std::ios::binary);
        const std::vector<char> zeros(size_t(count * kSector), 0);
        file.seekp(first * kSector);
        file.write(zeros.data(), std::streamsize(zeros.size()));
    }
    const Delivered damaged = deliver(row, vob);
    ASSERT_FALSE(damaged.stamps.empty());
    // Behind the latest end shown stands only a held-back reference, alone:
    // the picture after it goes on from that end.
    double end = -1;
    bool behind_before = false;
    for (size_t i = 0; i < damaged.stamps.size(); ++i) {
        const double stamp = damaged.stamps[i];
        const bool behind = end >= 0 && stamp < end - row.period / 2;
        EXPECT_FALSE(behind && behind_before) << "pictures " << i - 1 << " and " << i << " both behind " << end
                                             << " s: " << damaged.stamps[i - 1] << ", " << stamp;
        behind_before = behind;
        end = std::max(end, stamp + row.period);
    }
    // The time lacking is the pictures lacking, each once, at the rate
    // the pictures are handed out.
    const double handed_period =
        (intact.stamps.back() - intact.stamps.front()) / double(intact.stamps.size() - 1);
    const double truth = double(int64_t(intact.stamps.size()) - int64_t(damaged.stamps.size())) * handed_period;
    std::printf("%s: lacks %.3f s; holes %.3f s\n", row.name.c_str(), truth, damaged.missing);
    std::fflush(stdout);
    if (count <= 0)
        EXPECT_EQ(damaged.missing, 0);
    else
        EXPECT_NEAR(damaged.missing, truth, std::max(2 * handed_period, truth / 10));
}

INSTANTIATE_TEST_SUITE_P(Stretches, PictureTimeline, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Stretch>& info) { return info.param.name; });

}  // namespace

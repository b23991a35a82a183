// The times of the pictures past lost data on a title made as NTSC DVDs
// are (two B-pictures between references, open GOPs; the
// 81-dvd-still-stretches recipe), where several pictures share a packet
// and only the first has a time stamp of its own. Zeros from a busy
// stretch into a still one, well over a second, that take the still
// stretch's first I picture: the B-pictures shown before it come out
// first, then the reference the decoder held back from before the loss,
// far behind, then B-pictures without a time stamp. Every picture the
// title decoder hands out (at the source's own rate, so every picture
// once) has the time libavcodec gives the same picture of the damaged
// copy: its time stamp where it has one (the held-back reference too),
// else libavformat's time for it, and the window's time follows that.
// The time the title lacks is the pictures it lacks against the intact
// title's, counted by libavcodec.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "engine/io/reading_session.h"
#include "tests/engine/title/title_test_util.h"
#include "tests/support/dump_tool.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kSector = 2048;
constexpr const char* kFolder = "dvd-still-stretches/dvd";
constexpr double kPeriod = 1001.0 / 30000;
constexpr int32_t kSourceRate = 3;   // 30000/1001: every picture handed out once

struct Loss {
    std::string name;
    double still;       // title seconds where the still stretch begins (at an I picture)
    double before;      // the zeros begin this long before it, in the busy stretch
    int past;           // and end this many sectors past the packet the I begins in
};

// A picture as libavcodec gives it, in the order it gives them.
struct OracleFrame {
    double time = -1;       // its time stamp, else libavformat's best effort
    bool own_packet = false; // it begins a packet, so carries its own time stamp
    int64_t sector = -1;    // of that packet
};

std::vector<OracleFrame> oracle_frames(const fs::path& vob)
{
    const std::string text = run_command("ffprobe -v error -select_streams v -show_frames -show_entries "
                                         "frame=pts_time,best_effort_timestamp_time,pkt_pos -of compact=p=0 " +
                                         shell_quoted(vob.string()) + " 2>/dev/null");
    std::vector<OracleFrame> frames;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("pts_time=", 0) != 0)
            continue;
        auto field = [&](const std::string& key) {
            const size_t at = line.find(key + "=");
            if (at == std::string::npos)
                return std::string();
            const size_t from = at + key.size() + 1;
            return line.substr(from, line.find('|', from) - from);
        };
        OracleFrame frame;
        const std::string pts = field("pts_time");
        frame.time = std::stod(pts == "N/A" ? field("best_effort_timestamp_time") : pts);
        const std::string pos = field("pkt_pos");
        frame.own_packet = pos != "N/A";
        if (frame.own_packet)
            frame.sector = std::stoll(pos) / kSector;
        frames.push_back(frame);
    }
    return frames;
}

// The sector of the packet the first picture at or after `seconds` that
// begins a packet begins in (display order); -1 none.
int64_t sector_at(const std::vector<OracleFrame>& frames, double seconds)
{
    int64_t sector = -1;
    double best = 1e9;
    for (const OracleFrame& frame : frames)
        if (frame.own_packet && frame.time >= seconds - kPeriod / 2 && frame.time < best) {
            best = frame.time;
            sector = frame.sector;
        }
    return sector;
}

// Every picture of the title in `vob`, handed out at the source's own rate.
TitleRun deliver(const fs::path& vob)
{
    TitleSource source = ifo_source(kFolder);
    source.names = {vob.string()};
    TitleOpenArgs args;
    source.fill(args);
    args.target_rate = kSourceRate;
    EXPECT_EQ(dvd_open_title(args, nullptr), 1) << LastErrorText;
    dvd_set_bulk_read(1);
    TitleRun run = take_frames(0);
    dvd_close_title();
    return run;
}

// Times to a tenth of a millisecond. The title's are multiples of 1/90000 s
// (3003 ticks a picture), so the rounding never meets a half.
std::vector<std::string> tenths(const std::vector<double>& times)
{
    std::vector<std::string> out;
    for (const double t : times) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", t);
        out.push_back(text);
    }
    return out;
}

std::vector<Loss> rows()
{
    std::vector<Loss> rows;
    // The still stretches from 6 s and from 10 s (which runs to the title's
    // end). In the one from 2 s the first B-picture after the held-back
    // reference still begins a packet of its own.
    for (const double still : {6.0, 10.0})
        for (const int past : {1, 2, 4, 8, 16}) {
            char name[64];
            std::snprintf(name, sizeof name, "still_%d_s_past_%d", int(still), past);
            rows.push_back({name, still, 1.5, past});
        }
    std::mt19937 random(58081);
    for (int i = 0; i < 6; ++i) {
        const double still = 6.0 + 4.0 * double(random() % 2);
        const double before = 1.1 + double(random() % 80) / 100;
        const int past = 1 + int(random() % 24);
        rows.push_back({"seeded_" + std::to_string(i), still, before, past});
    }
    return rows;
}

class HeldBackReference : public TitleFixture, public ::testing::WithParamInterface<Loss> {};

TEST_P(HeldBackReference, PicturesPastTheLossHaveTheirOwnTimes)
{
    const Loss& row = GetParam();
    const fs::path intact_vob = fixture_path(kFolder) / "VIDEO_TS/VTS_01_1.VOB";
    const std::vector<OracleFrame> intact = oracle_frames(intact_vob);
    ASSERT_GT(intact.size(), 300u);
    const double start = intact.front().time;
    const int64_t first = sector_at(intact, start + row.still - row.before);
    const int64_t still = sector_at(intact, start + row.still);
    ASSERT_GT(first, 0);
    ASSERT_GT(still, first);

    const ScratchFolder scratch("held-back-reference");
    const fs::path vob = scratch / "VTS_01_1.VOB";
    fs::copy_file(intact_vob, vob);
    {
        std::fstream file(vob, std::ios::in | std::ios::out | std::ios::binary);
        const std::vector<char> zeros(size_t(still + row.past - first) * kSector, 0);
        file.seekp(first * kSector);
        file.write(zeros.data(), std::streamsize(zeros.size()));
    }
    const std::vector<OracleFrame> damaged = oracle_frames(vob);

    // What the row is for: a reference more than a second behind the
    // pictures before it, and after it a picture without a time stamp of
    // its own.
    double latest = -1;
    size_t behind = 0;
    for (size_t i = 0; i + 1 < damaged.size() && behind == 0; ++i) {
        if (latest - damaged[i].time > 1.0 && !damaged[i + 1].own_packet)
            behind = i;
        latest = std::max(latest, damaged[i].time);
    }
    ASSERT_NE(behind, 0u) << "libavcodec shows no picture over a second behind followed by one "
                             "without a time stamp of its own";

    const TitleRun handed = deliver(vob);
    std::vector<double> truth;
    for (const OracleFrame& frame : damaged)
        truth.push_back(frame.time);
    const std::vector<std::string> ours = tenths(handed.own_stamps), theirs = tenths(truth);
    const auto differ = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs) << "the held-back reference is picture " << behind << "; the first picture "
                            << differ.first - ours.begin() << " differs: "
                            << (differ.first != ours.end() ? *differ.first : "none") << " s, libavcodec "
                            << (differ.second != theirs.end() ? *differ.second : "none") << " s";
    // The time the title lacks is the pictures it lacks, each once (the
    // held-back reference is handed out, but not where it is shown).
    const double lacking = double(int64_t(intact.size()) - int64_t(handed.own_stamps.size())) * kPeriod;
    EXPECT_EQ(tenths({handed.missing}), tenths({lacking}));
    // The window's time is the picture's, from one origin.
    ASSERT_FALSE(handed.own_stamps.empty());
    std::vector<double> origins;
    for (size_t i = 0; i < handed.own_stamps.size(); ++i)
        origins.push_back(handed.own_stamps[i] - handed.stamps[i]);
    EXPECT_EQ(tenths(origins), tenths(std::vector<double>(origins.size(), origins.front())));
}

INSTANTIATE_TEST_SUITE_P(Losses, HeldBackReference, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Loss>& info) { return info.param.name; });

}  // namespace

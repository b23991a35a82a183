// What a damaged source misses is the sum of what its data lacks, however
// the damage is split and wherever it lies: runs of 1 to 64 sectors,
// periodic or at random places, 1 % to 25 % of the head, middle, tail or
// whole title, zeros or garbage, NTSC and PAL, read through the title
// set's IFO, the VOB as a loose file and the program stream (.mpg) as a
// loose file. The source's bitrate swings along the title (still and busy
// seconds), so that a share of sectors is no share of time. The truth is
// libavformat's: the video time whose packets start in the damaged bytes.
// Rows are named or drawn from a fixed seed; every run of the table is the
// same.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/support/dump_tool.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProfile = "MPEG-1 Video Format";
constexpr const char* kFrameSize = "160x112";
constexpr int64_t kSector = 2048;
constexpr uint32_t kSeed = 46046;
constexpr int kChoices = 5;
// Seeded rows beside the named ones: each run length twice (periodic and at
// random places), and more drawn freely.
constexpr int kFreeRows = 6;

enum class Via { Ifo, Vob, Mpg };

struct Run {
    int64_t first;  // sector
    int64_t count;
};

// The intact source's video pictures: where each starts and how long it
// lasts. libavformat gives no position to a picture that starts inside the
// packet of the one before it (the small pictures of a still stretch share
// one): it starts where that packet starts.
class VideoPackets {
public:
    explicit VideoPackets(const fs::path& file)
    {
        for (const ProbedVideoPacket& p : probe_video_packets(file.string())) {
            packets_.push_back({p.pos >= 0 || packets_.empty() ? p.pos : packets_.back().pos, p.duration});
            if (first_ < 0)
                first_ = p.dts;
            last_ = p.dts + p.duration;
        }
    }
    bool ok() const { return !packets_.empty(); }
    double seconds() const { return last_ - std::max(first_, 0.0); }
    // The video time whose pictures start in the damaged sectors.
    double lost(const std::vector<Run>& runs) const
    {
        double lost = 0;
        for (const Packet& p : packets_)
            for (const Run& run : runs)
                if (p.pos >= run.first * kSector && p.pos < (run.first + run.count) * kSector)
                    lost += p.duration;
        return lost;
    }

private:
    struct Packet {
        int64_t pos;
        double duration;
    };
    std::vector<Packet> packets_;
    double first_ = -1, last_ = 0;
};

struct Row {
    std::string name;
    std::string standard;    // "ntsc" or "pal"
    Via via;
    std::vector<Run> runs;
    bool garbage = false;
    bool padded = false;     // the .mpg with zeros after its last pack
    bool must_complete = false;
    std::vector<int> choices;
    bool seeded = false;
};

fs::path set_folder(const std::string& standard)
{
    return fixture_path("varying-rate/" + standard);
}

// The intact file the row damages.
fs::path intact_file(const Row& row)
{
    if (row.via == Via::Mpg)
        return set_folder(row.standard) / (row.padded ? "padded.mpg" : "title.mpg");
    return set_folder(row.standard) / "dvd/VIDEO_TS/VTS_01_1.VOB";
}

int64_t sectors_of(const fs::path& file)
{
    return int64_t(fs::file_size(file)) / kSector;
}

// The damaged copy in `folder`, and the path the row opens.
fs::path make_copy(const Row& row, const fs::path& folder, std::mt19937& noise)
{
    fs::create_directories(folder);
    fs::path damaged;
    fs::path opened;
    if (row.via == Via::Mpg) {
        damaged = opened = folder / intact_file(row).filename();
        fs::copy_file(intact_file(row), damaged);
    } else {
        fs::copy(set_folder(row.standard) / "dvd/VIDEO_TS", folder / "VIDEO_TS");
        damaged = folder / "VIDEO_TS/VTS_01_1.VOB";
        opened = row.via == Via::Vob ? damaged : folder / "VIDEO_TS/VTS_01_0.IFO";
    }
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> bytes;
    for (const Run& run : row.runs) {
        bytes.assign(size_t(run.count * kSector), 0);
        if (row.garbage)
            for (char& byte : bytes)
                byte = char(noise() & 0xFF);
        file.seekp(run.first * kSector);
        file.write(bytes.data(), std::streamsize(bytes.size()));
    }
    return opened;
}

bool open_row(const Row& row, const fs::path& opened, int choice, ConversionSource* source)
{
    dvd_set_decode_mode(kDecodeAudioVideo);
    source->open.audio_format = -1;
    source->open.target_rate = choice;
    return row.via == Via::Ifo ? source->open_ifo(opened.string(), 0) : source->open_file(opened.string());
}

std::string tool_source(const Row& row, const fs::path& opened)
{
    return (row.via == Via::Ifo ? "--ifo '" : "--file '") + opened.string() + "'" +
           (row.via == Via::Ifo ? " --title 1" : "");
}

// MM:SS as the run writes it.
double mmss_seconds(const std::string& text)
{
    int minutes = 0, seconds = 0;
    return std::sscanf(text.c_str(), "%d:%d", &minutes, &seconds) == 2 ? minutes * 60.0 + seconds : -1;
}

// The clock reference of the pack at each sector of `file` (-1: no pack).
std::vector<int64_t> pack_clocks(const fs::path& file)
{
    const std::string data = read_file(file);
    std::vector<int64_t> clocks;
    for (size_t at = 0; at + 14 <= data.size(); at += kSector) {
        const auto* b = reinterpret_cast<const uint8_t*>(data.data() + at);
        if (b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0xBA || (b[4] & 0xC0) != 0x40) {
            clocks.push_back(-1);
            continue;
        }
        const int64_t scr = (int64_t(b[4] >> 3 & 7) << 30) | (int64_t(b[4] & 3) << 28) | (int64_t(b[5]) << 20) |
                            (int64_t(b[6] >> 3) << 15) | (int64_t(b[6] & 3) << 13) | (int64_t(b[7]) << 5) |
                            (b[8] >> 3);
        clocks.push_back(scr);
    }
    return clocks;
}

// Runs of `length` sectors over `share` of [from, to): evenly spaced, or
// at random places that do not overlap.
std::vector<Run> pattern(int64_t from, int64_t to, int64_t length, double share, bool periodic, std::mt19937& random)
{
    std::vector<Run> runs;
    const int64_t span = to - from;
    if (periodic) {
        const int64_t period = std::max<int64_t>(length + 1, std::llround(double(length) / share));
        const int64_t offset = int64_t(random() % uint32_t(period - length + 1));
        for (int64_t at = from + offset; at + length <= to; at += period)
            runs.push_back({at, length});
        return runs;
    }
    std::vector<bool> hit(size_t(span), false);
    int64_t damaged = 0;
    for (int tries = 0; damaged < std::llround(share * double(span)) && tries < 100000; ++tries) {
        const int64_t at = int64_t(random() % uint32_t(span - length + 1));
        if (std::any_of(hit.begin() + at, hit.begin() + at + length, [](bool h) { return h; }))
            continue;
        std::fill(hit.begin() + at, hit.begin() + at + length, true);
        runs.push_back({from + at, length});
        damaged += length;
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
    return runs;
}

const char* via_name(Via via)
{
    return via == Via::Ifo ? "ifo" : via == Via::Vob ? "vob" : "mpg";
}

std::vector<Row> table()
{
    std::vector<Row> rows;
    const std::vector<int> all = {0, 1, 2, 3, 4};
    for (const char* standard : {"ntsc", "pal"}) {
        for (Via via : {Via::Ifo, Via::Vob, Via::Mpg})
            rows.push_back({std::string(standard) + " intact " + via_name(via), standard, via, {}, false, false, true, all});
        Row padded{std::string(standard) + " padded mpg", standard, Via::Mpg, {}, false, true, true, all};
        rows.push_back(padded);
    }
    // A lone zeroed sector where the multiplexer paused its clock (the
    // largest step between neighbouring packs of the first 200 sectors),
    // and at a sector holding no picture's start elsewhere, in the first
    // 200 sectors and further on: each is less than a picture.
    for (const char* standard : {"ntsc", "pal"}) {
        const fs::path vob = set_folder(standard) / "dvd/VIDEO_TS/VTS_01_1.VOB";
        const std::vector<int64_t> clocks = pack_clocks(vob);
        int64_t pause = 1;
        for (int64_t s = 1; s + 1 < std::min<int64_t>(200, int64_t(clocks.size())); ++s)
            if (clocks[size_t(s)] >= 0 && clocks[size_t(s + 1)] - clocks[size_t(s)] >
                                              clocks[size_t(pause + 1)] - clocks[size_t(pause)])
                pause = s;
        const VideoPackets packets(vob);
        const int64_t sectors = int64_t(clocks.size());
        for (int64_t at : {pause, int64_t(150), sectors / 2}) {
            while (at != pause && packets.lost({{at, 1}}) > 0)
                ++at;
            rows.push_back({std::string(standard) + " lone sector " + std::to_string(at), standard, Via::Ifo,
                            {{at, 1}}, false, false, true, all});
        }
    }
    // Whole thirds, as rescue copies and cut files leave them. A loose
    // program stream's zeroed tail cannot be told from padding, but a
    // VOB's navigation packs say where its video ends.
    std::mt19937 random(kSeed);
    for (const char* standard : {"ntsc", "pal"}) {
        const int64_t n = sectors_of(set_folder(standard) / "dvd/VIDEO_TS/VTS_01_1.VOB");
        const int64_t m = sectors_of(set_folder(standard) / "title.mpg");
        int choice = standard[0] == 'n' ? 0 : 3;
        rows.push_back({std::string(standard) + " head third ifo", standard, Via::Ifo, {{0, n / 3}}, false, false,
                        false, {choice++ % kChoices}});
        rows.push_back({std::string(standard) + " tail third ifo", standard, Via::Ifo, {{n - n / 3, n / 3}}, true,
                        false, false, {choice++ % kChoices}});
        rows.push_back({std::string(standard) + " head third vob", standard, Via::Vob, {{0, n / 3}}, false, false,
                        false, {choice++ % kChoices}});
        rows.push_back({std::string(standard) + " tail third vob", standard, Via::Vob, {{n - n / 3, n / 3}}, false,
                        false, false, {choice++ % kChoices}});
        rows.push_back({std::string(standard) + " middle third mpg", standard, Via::Mpg, {{m / 3, m / 3}}, true,
                        false, false, {choice++ % kChoices}});
    }
    // One sector in four lost, as a scratched disc's rescue copy with
    // single bad sectors leaves it; and two in eight of a loose file.
    {
        const int64_t n = sectors_of(set_folder("ntsc") / "dvd/VIDEO_TS/VTS_01_1.VOB");
        rows.push_back({"ntsc whole 25% runs of 1 periodic zeros ifo", "ntsc", Via::Ifo,
                        pattern(0, n, 1, 0.25, true, random), false, false, false, {1}});
        const int64_t m = sectors_of(set_folder("pal") / "title.mpg");
        rows.push_back({"pal whole 25% runs of 2 random garbage mpg", "pal", Via::Mpg,
                        pattern(0, m - 2, 2, 0.25, false, random), true, false, false, {4}});
    }
    // Seeded patterns: every run length periodic and at random places,
    // then free draws.
    const int64_t lengths[] = {1, 2, 4, 8, 16, 32, 64};
    const char* regions[] = {"head", "middle", "tail", "whole"};
    for (int i = 0; i < int(std::size(lengths)) * 2 + kFreeRows; ++i) {
        const bool named = i < int(std::size(lengths)) * 2;
        const int64_t length = named ? lengths[i / 2] : lengths[random() % std::size(lengths)];
        const bool periodic = named ? i % 2 == 0 : random() % 2 == 0;
        const std::string standard = random() % 2 ? "pal" : "ntsc";
        const Via via = Via(random() % 3);
        const int region = int(random() % 4);
        const double share = 0.01 + double(random() % 25) / 100.0;
        const bool garbage = random() % 2;
        const fs::path file = via == Via::Mpg ? set_folder(standard) / "title.mpg"
                                              : set_folder(standard) / "dvd/VIDEO_TS/VTS_01_1.VOB";
        const int64_t n = sectors_of(file);
        int64_t from = region == 3 ? 0 : n * region / 3;
        int64_t to = region == 3 ? n : n * (region + 1) / 3;
        // A loose file's data must go on after its damage, or the damage
        // is its end.
        if (via != Via::Ifo)
            to = std::min(to, n - 2);
        Row row{standard + " " + regions[region] + " " + std::to_string(int(share * 100 + 0.5)) + "% runs of " +
                    std::to_string(length) + (periodic ? " periodic " : " random ") + (garbage ? "garbage " : "zeros ") +
                    via_name(via),
                standard, via, pattern(from, to, length, share, periodic, random), garbage, false, false,
                {int(random() % kChoices)}, true};
        rows.push_back(row);
    }
    return rows;
}

TEST(DamageTable, MissingIsTheSumOfWhatTheDataLacks)
{
    const ScratchFolder scratch("damage-table");
    std::mt19937 noise(kSeed);
    // The intact title's output per standard: the good earlier output.
    std::string good[2];
    const std::vector<Row> rows = table();
    for (size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.name);
        const int standard = row.standard == "pal" ? 1 : 0;
        const double picture = standard ? 1.0 / 25 : 1001.0 / 30000;
        const VideoPackets packets(intact_file(row));
        ASSERT_TRUE(packets.ok());
        const double truth = packets.lost(row.runs);
        const fs::path folder = scratch / std::to_string(index);
        const fs::path opened = make_copy(row, folder, noise);
        for (int choice : row.choices) {
            SCOPED_TRACE("choice " + std::to_string(choice));
            ConversionSource source;
            ASSERT_TRUE(open_row(row, opened, choice, &source)) << LastErrorText;
            const fs::path output = folder / ("out-" + std::to_string(choice) + ".mpg");
            const std::string earlier = good[standard].empty() ? "an earlier output" : good[standard];
            touch(output, earlier);
            _JOB_OPTIONS job = profile_job(kProfile, output.string());
            // Small pictures: the table is about what the source misses.
            OptSetFrameSize(&job, kFrameSize);
            ConversionInput input = source.input(&job);
            input.replace_existing = true;  // agreed; only a complete output may replace
            const double total = input.clips[0].end_second - input.clips[0].start_second;
            RecordingReporter reporter;
            const ConversionResult result = RunConversion(input, reporter);
            source.close();
            std::printf("%-50s choice %d: %s missing %.3f s, truth %.3f s, total %.3f s of %.3f\n", row.name.c_str(),
                        choice, result.end == ConversionEnd::Complete ? "complete" : "incomplete",
                        result.missing_seconds, truth, total, packets.seconds());
            EXPECT_NEAR(total, packets.seconds(), 1.0);
            if (row.must_complete || truth < picture) {
                EXPECT_LT(truth, picture);
                EXPECT_EQ(result.end, ConversionEnd::Complete);
                EXPECT_EQ(result.messages, std::vector<std::string>{});
                EXPECT_EQ(result.output_path, output.string());
                if (row.runs.empty() && row.via == Via::Ifo && choice == kFrameRateDefault)
                    good[standard] = read_file(output);
                continue;
            }
            EXPECT_NEAR(result.missing_seconds, truth, std::max(1.0, truth / 4));
            if (truth >= 2 * picture) {
                EXPECT_EQ(result.end, ConversionEnd::Incomplete);
                EXPECT_EQ(read_file(output), earlier);
            }
            if (result.end == ConversionEnd::Incomplete) {
                const fs::path beside = output.parent_path() / (output.stem().string() + " (2).mpg");
                EXPECT_EQ(result.output_path, beside.string());
            }
        }
        // The tool on the named rows and every third seeded one.
        if (row.must_complete || (row.seeded && index % 3 != 0))
            continue;
        // The tool with --overwrite over the good output.
        const int choice = row.choices[0];
        const fs::path tool_output = folder / "tool.mpg";
        touch(tool_output, good[standard]);
        int status = -1;
        const std::string json =
            run_command(dump_tool(3) + " convert " + tool_source(row, opened) + " --profile '" + kProfile +
                            "' --frame-rate " + std::to_string(choice) + " --overwrite '" + tool_output.string() +
                            "' 2>/dev/null",
                        &status);
        if (truth >= 2 * picture) {
            EXPECT_NE(json.find("\"status\": \"incomplete\""), std::string::npos) << json;
            EXPECT_EQ(status, 1);
            const size_t at = json.find("The output is incomplete: ");
            if (at == std::string::npos)
                ADD_FAILURE() << "no warning: " << json;
            else
                EXPECT_NEAR(mmss_seconds(json.substr(at + 26, 5)), truth, std::max(1.0, truth / 4) + 0.5) << json;
            EXPECT_EQ(read_file(tool_output), good[standard]);
        }
        fs::remove_all(folder);
    }
}

}  // namespace

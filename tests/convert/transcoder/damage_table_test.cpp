// What a damaged source's output lacks is what the run reports missing.
// Each row converts a damaged copy and the intact title with the same
// options; the truth is the difference in pictures libavformat counts in
// the two outputs, so a lost sector costs what it really costs (the
// pictures of a gap and those a clock-paced still stretch packs into a few
// sectors alike). Damage of every kind and place: one 16-sector block (an
// error-correction block) at sector 0, right after a navigation pack,
// inside an I-picture and at seeded places; runs of 1 to 64 sectors over
// 1 % to 25 %, periodic or at random places, zeros or garbage; whole
// thirds; a VOB cut short; clips ending where a zeroed stretch begins and
// starting where it ends; single sectors lost all over a title of busy
// pictures with B-pictures. Sources: a minute at about 4 Mbit/s, a title
// whose rate swings between still and busy seconds (NTSC and PAL), titles
// made as DVDs are (two B-pictures between references, GOPs of 15 and 12,
// open and closed, one of them busy in every picture), a VideoCD program
// stream; each read through the title set's IFO, the VOB as a loose file
// and the program stream as a loose file, and a profile without video counted on its sound. Intact titles
// stay complete at every frame-rate choice, and so does every chapter and
// cell of a chaptered title. Rows are named or drawn from a fixed seed;
// each row is its own test, so that the rows run in parallel and a
// failure names its row. No row passes unmeasured: one that cannot be
// measured fails, saying why. A row whose output lacks no picture reads
// complete.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/clip_list.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/support/dump_tool.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProfile = "MPEG-1 Video Format";
// A profile without video: what it lacks is counted on the sound.
constexpr const char* kSoundProfile = "MP2 - MPEG Layer-2 Audio";
constexpr int kMp2FrameSamples = 1152;
constexpr const char* kFrameSize = "160x112";
constexpr int64_t kSector = 2048;
constexpr uint32_t kSeed = 52052;
constexpr int kChoices = 5;

enum class Source { FourMegabit, VaryingNtsc, VaryingPal, BNtsc, BPal, BusyPal, VideoCd, Chaptered, Other };
enum class Via { Ifo, Vob, Mpg };

struct SectorRun {
    int64_t first;  // sector
    int64_t count;
};

// Where a row's damage lies, found in the intact file when the row runs
// (the rows are listed before the fixtures are made).
enum class Damage { None, BlockAtZero, BlockAfterNavigation, BlockInIPicture, BlockSeeded, HeadThird, MiddleThird,
                    TailThird, Cut, CutHalf, Runs };

// A clip placed against the row's damage, found when the row runs.
enum class ClipAtDamage { None, EndsWhereItBegins, StartsWhereItEnds };

struct RunsDrawn {
    int64_t length = 1;
    double share = 0;
    bool periodic = true;
    int region = 0;          // the title's first or middle third, or all of it
    uint32_t seed = 0;
};

struct Row {
    std::string name;
    Source source;
    Via via;
    Damage damage = Damage::None;
    RunsDrawn drawn;
    bool garbage = false;
    int choice = kFrameRateDefault;
    std::string other{};     // Source::Other: the fixture (a folder holding VIDEO_TS/, or a file)
    int title = 0;           // through the IFO: the title, from 0
    double clip_start = 0;   // the range converted; clip_end < 0: the whole title
    double clip_end = -1;
    bool tool = false;       // the tool too, with --overwrite over a good output
    bool sound_only = false; // the profile without video
    ClipAtDamage clip_at_damage = ClipAtDamage::None;
};

const char* source_name(Source source)
{
    switch (source) {
    case Source::FourMegabit: return "4mbit";
    case Source::VaryingNtsc: return "varyntsc";
    case Source::VaryingPal: return "varypal";
    case Source::BNtsc: return "bntsc";
    case Source::BPal: return "bpal";
    case Source::BusyPal: return "busypal";
    case Source::VideoCd: return "vcd";
    case Source::Chaptered: return "chaptered";
    default: return "other";
    }
}

const char* via_name(Via via)
{
    return via == Via::Ifo ? "ifo" : via == Via::Vob ? "vob" : "mpg";
}

// The title set's folder (holding VIDEO_TS/) and the program stream of a
// source.
fs::path set_folder(Source source)
{
    switch (source) {
    case Source::FourMegabit: return fixture_dir() / "four-megabit/dvd";
    case Source::VaryingNtsc: return fixture_dir() / "varying-rate/ntsc/dvd";
    case Source::VaryingPal: return fixture_dir() / "varying-rate/pal/dvd";
    case Source::BNtsc: return fixture_dir() / "dvd-b-pictures/ntsc/dvd";
    case Source::BPal: return fixture_dir() / "dvd-b-pictures/pal/dvd";
    case Source::BusyPal: return fixture_dir() / "dvd-busy/pal/dvd";
    default: return fixture_dir() / "damaged/base";
    }
}

fs::path program_stream(Source source)
{
    switch (source) {
    case Source::FourMegabit: return fixture_dir() / "four-megabit/title.mpg";
    case Source::VaryingNtsc: return fixture_dir() / "varying-rate/ntsc/title.mpg";
    case Source::VaryingPal: return fixture_dir() / "varying-rate/pal/title.mpg";
    case Source::BNtsc: return fixture_dir() / "dvd-b-pictures/ntsc/title.mpg";
    case Source::BPal: return fixture_dir() / "dvd-b-pictures/pal/title.mpg";
    case Source::BusyPal: return fixture_dir() / "dvd-busy/pal/title.mpg";
    default: return fixture_dir() / "vcd.mpg";
    }
}

// What an intact row opens, as the fixtures hold it.
fs::path intact_opened(const Row& row)
{
    if (row.source == Source::Other)
        return row.via == Via::Ifo ? fixture_dir() / row.other / "VIDEO_TS/VTS_01_0.IFO" : fixture_dir() / row.other;
    return row.via == Via::Mpg ? program_stream(row.source)
                               : set_folder(row.source) / "VIDEO_TS" /
                                     (row.via == Via::Vob ? "VTS_01_1.VOB" : "VTS_01_0.IFO");
}

// The intact file a row damages.
fs::path intact_file(Source source, Via via)
{
    return via == Via::Mpg ? program_stream(source) : set_folder(source) / "VIDEO_TS/VTS_01_1.VOB";
}

int64_t sectors_of(const fs::path& file)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    return error ? 0 : int64_t(size) / kSector;
}

// A copy of the row's source in `folder`, damaged as the row says (none
// for an intact row); the path the row opens.
fs::path make_copy(const Row& row, const std::vector<SectorRun>& runs, int64_t cut_to, const fs::path& folder)
{
    fs::create_directories(folder);
    fs::path damaged;
    fs::path opened;
    if (row.via == Via::Mpg) {
        damaged = opened = folder / intact_file(row.source, row.via).filename();
        fs::copy_file(intact_file(row.source, row.via), damaged);
    } else {
        fs::copy(set_folder(row.source) / "VIDEO_TS", folder / "VIDEO_TS");
        damaged = folder / "VIDEO_TS/VTS_01_1.VOB";
        opened = row.via == Via::Vob ? damaged : folder / "VIDEO_TS/VTS_01_0.IFO";
    }
    std::mt19937 noise(kSeed);
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> bytes;
        for (const SectorRun& run : runs) {
            bytes.assign(size_t(run.count * kSector), 0);
            if (row.garbage)
                for (char& byte : bytes)
                    byte = char(noise() & 0xFF);
            file.seekp(run.first * kSector);
            file.write(bytes.data(), std::streamsize(bytes.size()));
        }
    }
    if (cut_to >= 0)
        fs::resize_file(damaged, uint64_t(cut_to * kSector));
    return opened;
}

struct Outcome {
    ConversionResult result;
    int pictures = 0;        // in the output, as libavformat reads them
    double period = 0;       // the output's picture period
    std::string bytes;       // the output's content
    double title_seconds = 0;// the title's length as the source was opened
    double range_seconds = 0;// the length of the range converted
};

// The row's conversion of `opened` in-process, over an earlier file
// holding `earlier` at the output name.
Outcome convert(const Row& row, const fs::path& opened, const fs::path& output, const std::string& earlier)
{
    Outcome outcome;
    ConversionSource source;
    dvd_set_decode_mode(kDecodeAudioVideo);
    source.open.audio_format = -1;
    source.open.target_rate = row.choice;
    const bool open =
        row.via == Via::Ifo ? source.open_ifo(opened.string(), row.title) : source.open_file(opened.string());
    EXPECT_TRUE(open) << LastErrorText;
    if (!open)
        return outcome;
    touch(output, earlier);
    _JOB_OPTIONS job = profile_job(row.sound_only ? kSoundProfile : kProfile, output.string());
    // Small pictures: the table is about what the source misses.
    if (!row.sound_only)
        OptSetFrameSize(&job, kFrameSize);
    std::vector<ConversionClip> clips;
    if (row.clip_end >= 0)
        clips.push_back(source.clip(row.clip_start, row.clip_end));
    ConversionInput input = source.input(&job, clips);
    outcome.title_seconds = source.seconds();
    outcome.range_seconds = input.clips[0].end_second - input.clips[0].start_second;
    input.replace_existing = true;  // agreed; only a complete output may replace
    RecordingReporter reporter;
    outcome.result = RunConversion(input, reporter);
    source.close();
    if (row.sound_only) {
        // MPEG audio frames, each of a fixed number of samples.
        const ProbedOutput probed = probe_output(outcome.result.output_path);
        const ProbedOutputStream* sound = probed.first("audio");
        outcome.pictures = sound ? sound->frames : 0;
        outcome.period = sound && sound->sample_rate > 0 ? double(kMp2FrameSamples) / sound->sample_rate : 0;
    } else {
        const std::vector<ProbedVideoPacket> packets = probe_video_packets(outcome.result.output_path);
        outcome.pictures = int(packets.size());
        // The profile's own rate: the run's pictures at the chosen rate are
        // converted to it.
        outcome.period = packets.empty() ? 0 : packets[0].duration;
    }
    outcome.bytes = read_file(outcome.result.output_path);
    return outcome;
}

// The intact title's output for the row's source, reading and options:
// made once per build of this test and kept for every row that shares it
// (the rows run as separate processes). Keyed by the test program's own
// time, so that a rebuilt converter makes it again.
Outcome intact_outcome(const Row& row)
{
    Row intact = row;
    intact.damage = Damage::None;
    struct stat self {};
    ::stat("/proc/self/exe", &self);
    const fs::path cache = ::testing::TempDir() + "lumadra-damage-table-intact-" +
                           std::to_string(int64_t(self.st_mtim.tv_sec)) + std::to_string(self.st_mtim.tv_nsec);
    char key[160];
    std::snprintf(key, sizeof key, "%s-%s-%d-%.3f-%.3f%s", source_name(row.source), via_name(row.via), row.choice,
                  row.clip_start, row.clip_end, row.sound_only ? "-sound" : "");
    const fs::path kept = cache / (std::string(key) + ".mpg");
    const fs::path count = cache / (std::string(key) + ".count");
    Outcome outcome;
    if (fs::exists(count)) {
        std::ifstream(count) >> outcome.pictures >> outcome.period >> outcome.title_seconds;
        outcome.bytes = read_file(kept);
        outcome.result.end = ConversionEnd::Complete;
        return outcome;
    }
    const fs::path folder = test_temp_path(std::string("intact-") + key);
    fs::remove_all(folder);
    fs::create_directories(folder);
    outcome = convert(intact, intact_opened(row), folder / "intact.mpg", "an earlier output");
    if (outcome.result.end != ConversionEnd::Complete || outcome.pictures == 0)
        return outcome;
    // Put in place whole, so that a row reading it at once never sees a
    // part of it.
    fs::create_directories(cache);
    const std::string mine = "." + std::to_string(::getpid());
    fs::copy_file(outcome.result.output_path, kept.string() + mine, fs::copy_options::overwrite_existing);
    fs::rename(kept.string() + mine, kept);
    std::ofstream(count.string() + mine) << outcome.pictures << ' ' << outcome.period << ' '
                                     << outcome.title_seconds;
    fs::rename(count.string() + mine, count);
    fs::remove_all(folder);
    return outcome;
}

std::string tool_source(const Row& row, const fs::path& opened)
{
    std::string clip;
    if (row.clip_end >= 0) {
        char text[64];
        std::snprintf(text, sizeof text, " --start %.1f --end %.1f", row.clip_start, row.clip_end);
        clip = text;
    }
    return (row.via == Via::Ifo ? "--ifo '" : "--file '") + opened.string() + "'" +
           (row.via == Via::Ifo ? " --title 1" : "") + clip;
}

// The number after `"key": ` in the tool's JSON line; -1 when absent.
double json_number(const std::string& json, const std::string& key)
{
    const size_t at = json.find("\"" + key + "\": ");
    return at == std::string::npos ? -1 : std::atof(json.c_str() + at + key.size() + 4);
}

// The sector of the first navigation pack (a pack header followed by the
// system header) at or after `from`; -1 when none.
int64_t navigation_pack_from(const fs::path& vob, int64_t from)
{
    std::ifstream in(vob, std::ios::binary);
    char bytes[18];
    for (int64_t sector = from; in.seekg(sector * kSector) && in.read(bytes, sizeof bytes); ++sector)
        if (bytes[14] == 0 && bytes[15] == 0 && bytes[16] == 1 && uint8_t(bytes[17]) == 0xBB)
            return sector;
    return -1;
}

// The sector a little into the first I-picture that starts at or after
// `from` (its first sector holds the picture's start code and headers).
int64_t inside_i_picture_from(const fs::path& file, int64_t from)
{
    for (const ProbedVideoPacket& p : probe_video_packets(file.string()))
        if (p.key && p.pos >= from * kSector)
            return p.pos / kSector + 2;
    return -1;
}

// Runs of `length` sectors over `share` of [from, to): evenly spaced, or
// at random places that do not overlap.
std::vector<SectorRun> pattern(int64_t from, int64_t to, int64_t length, double share, bool periodic, std::mt19937& random)
{
    std::vector<SectorRun> runs;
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
    std::sort(runs.begin(), runs.end(), [](const SectorRun& a, const SectorRun& b) { return a.first < b.first; });
    return runs;
}

// The title's time of the first video packet at or after `sector` of the
// intact file (past them all, the end of the last), from its first
// picture's, by libavformat; -1 when it has none.
double video_time_at(const fs::path& file, int64_t sector)
{
    const std::vector<ProbedVideoPacket> packets = probe_video_packets(file.string());
    for (const ProbedVideoPacket& p : packets)
        if (p.pos >= sector * kSector)
            return p.dts - packets[0].dts;
    // Past the last: where the last picture ends.
    return packets.empty() ? -1 : packets.back().dts + packets.back().duration - packets[0].dts;
}

// A clip of the row's title that ends where its damage begins, or starts
// where it ends, on whole tenths of a second. The one that ends reaches
// half a second into the damage (the pictures a DVD carries ahead of their
// time lie there too): the run counts those of the clip and no more. (A
// clip starting inside the damage gets later pictures in place of its
// lost head, which a count of the output's pictures cannot see.)
void place_clip(Row* row, const SectorRun& run)
{
    constexpr double kInto = 0.5;
    const fs::path file = intact_file(row->source, row->via);
    if (row->clip_at_damage == ClipAtDamage::EndsWhereItBegins) {
        row->clip_start = 0;
        row->clip_end = std::floor(video_time_at(file, run.first) * 10) / 10 + kInto;
    } else {
        row->clip_start = std::ceil(video_time_at(file, run.first + run.count) * 10) / 10;
        row->clip_end = std::floor(video_time_at(file, sectors_of(file)) * 10) / 10;
    }
}

std::string row_name(const Row& row, const std::string& what)
{
    return std::string(source_name(row.source)) + "_" + via_name(row.via) + "_" + what + "_fr" +
           std::to_string(row.choice);
}

Row named(Source source, Via via, Damage damage, const std::string& what, int choice, bool tool = false)
{
    Row row{"", source, via, damage, RunsDrawn{}};
    row.choice = choice;
    row.tool = tool;
    row.name = row_name(row, what);
    return row;
}

// The damaged sectors of a row in its intact file, and the sectors a cut
// VOB keeps (-1: not cut).
std::vector<SectorRun> runs_of(const Row& row, int64_t* cut_to)
{
    const fs::path file = intact_file(row.source, row.via);
    const int64_t n = sectors_of(file);
    *cut_to = -1;
    switch (row.damage) {
    case Damage::None: return {};
    case Damage::BlockAtZero: return {{0, 16}};
    case Damage::BlockAfterNavigation: return {{navigation_pack_from(file, n * 2 / 5) + 1, 16}};
    case Damage::BlockInIPicture: return {{inside_i_picture_from(file, n / 2), 16}};
    case Damage::BlockSeeded: {
        std::mt19937 random(row.drawn.seed);
        return {{int64_t(random() % uint32_t(n - 16)), 16}};
    }
    case Damage::HeadThird: return {{0, n / 3}};
    case Damage::MiddleThird: return {{n / 3, n / 3}};
    case Damage::TailThird: return {{n - n / 3, n / 3}};
    case Damage::Cut: *cut_to = n * 2 / 3; return {};
    case Damage::CutHalf: *cut_to = n / 2; return {};
    case Damage::Runs: {
        const RunsDrawn& d = row.drawn;
        const int64_t from = d.region == 2 ? 0 : n * d.region / 3;
        // A loose file's damage must leave data after it, or it is the
        // file's end.
        const int64_t to = std::min(d.region == 2 ? n : n * (d.region + 1) / 3, n - 64);
        std::mt19937 random(d.seed);
        return pattern(from, to, d.length, d.share, d.periodic, random);
    }
    }
    return {};
}

// Every named damage of one source: one error-correction block at sector
// 0, right after a navigation pack, inside an I-picture and at a seeded
// place; thirds, as rescue copies leave them; a VOB cut short.
void add_named_damage(Source source, int& choice, std::mt19937& random, std::vector<Row>* out)
{
    std::vector<Row>& rows = *out;
    for (Via via : {Via::Ifo, Via::Vob, Via::Mpg}) {
        // One error-correction block: at sector 0, right after a
        // navigation pack, inside an I-picture, and at a seeded place.
        rows.push_back(named(source, via, Damage::BlockAtZero, "block_at_0", choice++ % kChoices));
        if (via != Via::Mpg)
            rows.push_back(named(source, via, Damage::BlockAfterNavigation, "block_after_nav",
                                 choice++ % kChoices));
        rows.push_back(named(source, via, Damage::BlockInIPicture, "block_in_i", choice++ % kChoices, true));
        Row seeded = named(source, via, Damage::BlockSeeded, "block_seeded", choice++ % kChoices);
        seeded.drawn.seed = random();
        rows.push_back(seeded);
        // Thirds, as rescue copies leave them, and a VOB cut short. A
        // loose program stream's zeroed or missing tail cannot be told
        // from its end (it has no navigation packs to say where it
        // ends): no such row.
        rows.push_back(named(source, via, Damage::HeadThird, "head_third", choice++ % kChoices, true));
        Row middle = named(source, via, Damage::MiddleThird, "middle_third_garbage", choice++ % kChoices);
        middle.garbage = true;
        rows.push_back(middle);
        if (via == Via::Mpg)
            continue;
        rows.push_back(named(source, via, Damage::TailThird, "tail_third", choice++ % kChoices));
        rows.push_back(named(source, via, Damage::Cut, "cut_to_two_thirds", choice++ % kChoices, true));
        // Cut at half its bytes, which on a title of still and busy
        // seconds is not half its time: what the cut takes is the
        // pictures the output lacks, not the bytes' share.
        if (source != Source::FourMegabit)
            rows.push_back(named(source, via, Damage::CutHalf, "cut_to_half", choice++ % kChoices, true));
    }
}

// Sectors lost all over a title made as DVDs are, as a rescue copy of a
// scratched disc leaves them: one of every three or four, two of every
// eight (one of every four or five on the NTSC title), one of every ten,
// and 16 of every 160. Each loss that takes a reference leaves the one
// decoded before it to come out late, behind the pictures past the loss;
// with hundreds of them a late reference taken for anything but its own
// place (a clock restart, a second step across the loss) shows as seconds.
void add_scattered_sectors(std::vector<Row>* rows)
{
    int choice = 0;
    struct Scatter {
        Source source;
        int64_t length;
        int every;
    };
    const Scatter scatters[] = {{Source::BusyPal, 1, 3},    {Source::BusyPal, 1, 4}, {Source::BusyPal, 2, 8},
                                {Source::BusyPal, 1, 10},   {Source::BusyPal, 16, 160}, {Source::BNtsc, 1, 5},
                                {Source::BNtsc, 1, 4}};
    for (const Scatter& scatter : scatters) {
        for (Via via : {Via::Ifo, Via::Vob, Via::Mpg}) {
            RunsDrawn d;
            d.length = scatter.length;
            d.share = double(scatter.length) / scatter.every;
            d.region = 2;
            d.seed = uint32_t(scatter.every * 3 + int(via));
            char what[64];
            std::snprintf(what, sizeof what, "scatter_%d_of_%d", int(scatter.length), scatter.every);
            Row row = named(scatter.source, via, Damage::Runs, what, choice++ % kChoices, via == Via::Ifo);
            row.drawn = d;
            rows->push_back(row);
        }
    }
}

template <size_t N>
// Seeded runs: each length periodic and at random places, over 1 % to
// 25 % of the head, middle or whole title of one of `sources`.
void add_seeded_runs(const Source (&sources)[N], std::mt19937& random, std::vector<Row>* rows)
{
    const int64_t lengths[] = {1, 2, 4, 8, 16, 32, 64};
    const char* regions[] = {"head", "middle", "whole"};
    for (int i = 0; i < int(std::size(lengths)) * 2; ++i) {
        RunsDrawn d;
        d.length = lengths[i / 2];
        d.periodic = i % 2 == 0;
        const Source source = sources[random() % N];
        const Via via = Via(random() % 3);
        d.region = int(random() % 3);
        d.share = 0.01 + double(random() % 25) / 100.0;
        d.seed = random();
        const bool garbage = random() % 2;
        char what[64];
        std::snprintf(what, sizeof what, "%s_%dpc_runs_of_%d_%s_%s", regions[d.region], int(d.share * 100 + 0.5),
                      int(d.length), d.periodic ? "periodic" : "random", garbage ? "garbage" : "zeros");
        Row row = named(source, via, Damage::Runs, what, int(random() % kChoices), i % 4 == 1);
        row.drawn = d;
        row.garbage = garbage;
        rows->push_back(row);
    }
}

std::vector<Row> table()
{
    std::vector<Row> rows;
    // Intact titles of each kind, at every frame-rate choice (the long one
    // at every choice through its IFO, at the default otherwise).
    for (Source source : {Source::FourMegabit, Source::VaryingNtsc, Source::VaryingPal, Source::BNtsc, Source::BPal})
        for (Via via : {Via::Ifo, Via::Vob, Via::Mpg})
            for (int choice = 0; choice < kChoices; ++choice)
                if (source == Source::VaryingNtsc || source == Source::VaryingPal || choice == kFrameRateDefault ||
                    via == Via::Ifo)
                    rows.push_back(named(source, via, Damage::None, "intact", choice));
    for (int choice = 0; choice < kChoices; ++choice)
        rows.push_back(named(Source::VideoCd, Via::Mpg, Damage::None, "intact", choice));
    // Every chapter and cell of the chaptered title (two cells, a chapter
    // at 1.2 s of 3 s), and a clip across them.
    for (const auto& [start, end] : std::vector<std::pair<double, double>>{{0, 1.2}, {1.2, 3.0}, {0.5, 2.5}}) {
        Row row = named(Source::Chaptered, Via::Ifo, Damage::None, "intact", kFrameRateDefault);
        row.clip_start = start;
        row.clip_end = end;
        char what[48];
        std::snprintf(what, sizeof what, "clip_%d_%d", int(start * 10), int(end * 10));
        row.name = row_name(row, what);
        rows.push_back(row);
    }

    // More of what holds complete: two titles, subtitles, LPCM, mixed audio
    // tracks, a program stream padded with zeros, loose files whose clock
    // restarts or jumps forward (a new base, not playing time), and a copy
    // whose damage is less than a picture.
    struct Other {
        const char* name;
        const char* fixture;
        Via via;
        int title;
    };
    const Other others[] = {
        {"dvd1_title1", "dvd1", Via::Ifo, 0},      {"dvd1_title2", "dvd1", Via::Ifo, 1},
        {"subtitles", "subs", Via::Ifo, 0},        {"lpcm", "lpcm", Via::Ifo, 0},
        {"mixed_audio", "mixed", Via::Ifo, 0},     {"padded_ntsc", "varying-rate/ntsc/padded.mpg", Via::Mpg, 0},
        {"padded_pal", "varying-rate/pal/padded.mpg", Via::Mpg, 0},
        {"clock_back", "loose/jump-back.mpg", Via::Mpg, 0},
        {"clock_forward", "loose/jump-forward.mpg", Via::Mpg, 0},
        {"testsrc_ntsc", "damaged-titles/ntsc/intact", Via::Ifo, 0},
        {"testsrc_pal", "damaged-titles/pal/intact", Via::Ifo, 0},
        // One video sector zeroed: less than a picture is no loss.
        {"one_sector_zeroed", "damaged/zeroed", Via::Ifo, 0},
    };
    for (const Other& other : others) {
        for (int choice = 0; choice < kChoices; ++choice) {
            Row row = named(Source::Other, other.via, Damage::None, other.name, choice);
            row.other = other.fixture;
            row.title = other.title;
            row.name = std::string(other.name) + "_" + via_name(other.via) + "_intact_fr" + std::to_string(choice);
            rows.push_back(row);
        }
    }

    std::mt19937 random(kSeed);
    const Source damaged_sources[] = {Source::FourMegabit, Source::VaryingNtsc, Source::VaryingPal};
    int choice = 0;
    for (Source source : damaged_sources)
        add_named_damage(source, choice, random, &rows);
    // The sound alone: a stretch lost, and the pictures of one block.
    Row sound = named(Source::VaryingPal, Via::Ifo, Damage::MiddleThird, "sound_middle_third", 1);
    sound.sound_only = true;
    rows.push_back(sound);
    sound = named(Source::FourMegabit, Via::Vob, Damage::BlockAtZero, "sound_block_at_0", 4);
    sound.sound_only = true;
    rows.push_back(sound);
    // VideoCD: a block at its head and inside, and a stretch of garbage.
    rows.push_back(named(Source::VideoCd, Via::Mpg, Damage::BlockAtZero, "block_at_0", 3));
    Row block = named(Source::VideoCd, Via::Mpg, Damage::BlockSeeded, "block_seeded", 0, true);
    block.drawn.seed = random();
    rows.push_back(block);
    Row stretch = named(Source::VideoCd, Via::Mpg, Damage::MiddleThird, "middle_third_garbage", 1);
    stretch.garbage = true;
    rows.push_back(stretch);
    add_seeded_runs(damaged_sources, random, &rows);

    // Titles made as DVDs are (two B-pictures between references, open and
    // closed GOPs): every damage above, drawn from a seed of their own so
    // that the rows above stay as they were.
    std::mt19937 drawn(kSeed + 1);
    const Source b_sources[] = {Source::BNtsc, Source::BPal};
    for (Source source : b_sources)
        add_named_damage(source, choice, drawn, &rows);
    add_seeded_runs(b_sources, drawn, &rows);
    add_scattered_sectors(&rows);
    // Clips of a title whose middle third is zeroed: one ending where the
    // damage begins and one starting where it ends lack only their own
    // pictures.
    for (Source source : {Source::BNtsc, Source::BPal, Source::VaryingNtsc}) {
        for (ClipAtDamage at : {ClipAtDamage::EndsWhereItBegins, ClipAtDamage::StartsWhereItEnds}) {
            Row row = named(source, Via::Ifo, Damage::MiddleThird,
                            at == ClipAtDamage::EndsWhereItBegins ? "clip_to_damage" : "clip_from_damage",
                            choice++ % kChoices, at == ClipAtDamage::EndsWhereItBegins);
            row.clip_at_damage = at;
            rows.push_back(row);
        }
    }
    return rows;
}

// A row reads as its name in gtest's messages.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class DamageTable : public testing::TestWithParam<Row> {};

TEST_P(DamageTable, MissingIsWhatTheOutputLacks)
{
    Row row = GetParam();
    const ScratchFolder scratch("damage-table");
    const double source_picture = row.source == Source::VaryingPal || row.source == Source::BPal ||
                                          row.source == Source::BusyPal || row.source == Source::VideoCd ||
                                          row.source == Source::Chaptered
                                      ? 1.0 / 25
                                      : 1001.0 / 30000;
    int64_t cut_to = -1;
    const std::vector<SectorRun> runs = runs_of(row, &cut_to);
    if (row.damage == Damage::None) {
        // The intact row itself, made afresh: complete, nothing missing,
        // nothing said.
        const Outcome whole = convert(row, intact_opened(row), scratch / "intact.mpg", "an earlier output");
        EXPECT_EQ(whole.result.end, ConversionEnd::Complete);
        EXPECT_EQ(whole.result.missing_seconds, 0);
        EXPECT_EQ(whole.result.messages, std::vector<std::string>{});
        EXPECT_GT(whole.pictures, 0);
        return;
    }
    if (row.clip_at_damage != ClipAtDamage::None) {
        ASSERT_EQ(runs.size(), 1u);
        place_clip(&row, runs[0]);
        ASSERT_GT(row.clip_end, row.clip_start) << "the damage leaves no clip on that side";
    }
    const Outcome intact = intact_outcome(row);
    ASSERT_GT(intact.pictures, 0);
    ASSERT_EQ(intact.result.end, ConversionEnd::Complete);
    ASSERT_FALSE(runs.empty() && cut_to < 0);
    for (const SectorRun& run : runs)
        ASSERT_GE(run.first, 0);
    const fs::path opened = make_copy(row, runs, cut_to, scratch / "copy");
    const fs::path output = scratch / "out.mpg";
    const Outcome damaged = convert(row, opened, output, intact.bytes);
    const int lacks = intact.pictures - damaged.pictures;
    const double truth = std::max(lacks, 0) * intact.period;
    const double reported = damaged.result.missing_seconds;
    // A loose program stream's length is what the scan of the damaged file
    // finds: a lost head or tail it cannot place (it has no navigation
    // packs to say where its video starts and ends) shortens the title
    // itself, by more than the reported time may be off. That is the
    // README's limit, not a count of what a run of the title lacks.
    // No row passes unmeasured: the row fails, saying why, and is measured
    // all the same.
    if (row.via == Via::Mpg && damaged.title_seconds < intact.title_seconds - std::max(0.5, truth / 10))
        ADD_FAILURE() << "cannot be measured: the program stream's scan gives " << damaged.title_seconds
                      << " s of " << intact.title_seconds << "; the output lacks " << truth << " s";
    std::printf("%s: lacks %d pictures (%.3f s); reported %.3f s, %s\n", row.name.c_str(), lacks, truth, reported,
                damaged.result.end == ConversionEnd::Complete ? "complete" : "incomplete");
    std::fflush(stdout);
    if (lacks <= 0) {
        EXPECT_EQ(damaged.result.end, ConversionEnd::Complete) << "the output lacks no picture";
    }
    if (truth >= 2 * source_picture - 1e-9) {
        EXPECT_EQ(damaged.result.end, ConversionEnd::Incomplete);
        EXPECT_TRUE(read_file(output) == intact.bytes) << "the good earlier output was replaced";
    }
    if (damaged.result.end == ConversionEnd::Incomplete || truth >= 2 * source_picture - 1e-9)
        EXPECT_NEAR(reported, truth, std::max(0.5, truth / 10));
    else
        EXPECT_EQ(reported, 0);
    if (damaged.result.end == ConversionEnd::Incomplete) {
        // The warning says the run's own time rounded up to the whole
        // second (never "00:00 of"), of the length by the rule of every
        // length shown.
        ASSERT_FALSE(damaged.result.messages.empty());
        const int up = int(std::ceil(reported - 1e-6));
        const int length = WholeSeconds(damaged.range_seconds);
        char text[160];
        std::snprintf(text, sizeof text,
                      "The output is incomplete: %02d:%02d of %02d:%02d of the source could not be read.", up / 60,
                      up % 60, length / 60, length % 60);
        EXPECT_EQ(damaged.result.messages.back(), text);
    }

    if (!row.tool)
        return;
    // The tool, agreed to replace the good earlier output: the same
    // missing time by its own number, the earlier output untouched.
    const fs::path tool_output = scratch / "tool.mpg";
    touch(tool_output, intact.bytes);
    int status = -1;
    const std::string json =
        run_command(dump_tool(3) + " convert " + tool_source(row, opened) + " --profile '" + (row.sound_only ? kSoundProfile : kProfile) +
                        "' --frame-rate " + std::to_string(row.choice) + " --overwrite '" + tool_output.string() +
                        "' 2>/dev/null",
                    &status);
    if (damaged.result.end == ConversionEnd::Incomplete) {
        EXPECT_NE(json.find("\"status\": \"incomplete\""), std::string::npos) << json;
        EXPECT_EQ(status, 1);
        EXPECT_NEAR(json_number(json, "missing_seconds"), reported, 0.0005) << json;
        EXPECT_TRUE(read_file(tool_output) == intact.bytes) << "the good earlier output was replaced";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DamageTable, testing::ValuesIn(table()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace

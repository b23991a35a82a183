// Another local user races a file of theirs onto every name the writer
// uses -- the private file's name and the output's -- at every step: right
// after the private file is made, once its last byte is written, between
// the writer's last check and its rename, and (where the file system can
// neither link nor rename without replacing) once the copy at the output's
// name is whole. For the video, its PSP
// thumbnail, the copy made when the video's private name is taken, the
// two-pass log and a dump command's output, on every kind of file system:
// - the raced file stays byte for byte, with its owner and mode, and no
//   hidden file of the run's is left;
// - the output's name holds the output written, or the run does not say
//   it is complete;
// - an earlier output is byte for byte as it was, or replaced only by the
//   output written.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/transcoder_state.h"
#include "platform/output_files.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/support/refused_renames.h"
#include "tools/lumadra-dump/dump_output_file.h"
#include "tools/lumadra-dump/dump_stop.h"

namespace fs = std::filesystem;

// The dump tool's writer is driven here without the tool's signal handling
// (which holds the stop signals from the process's start): no stop comes.
bool dump_stop_requested() { return false; }
int dump_stopped(const char*) { return 1; }

namespace {

constexpr const char* kRacedBytes = "another user's file, private";
constexpr uid_t kOtherUser = 65534;
constexpr const char* kEarlier = "an earlier output";
constexpr const char* kEarlierLog = "an earlier log\n";
constexpr const char* kDumpBytes = "the packs a dump command wrote";

enum class Writer { Video, Thumbnail, CopyFallback, PassLog, Dump };
enum class Onto { PrivateName, Target };

const char* writer_name(Writer writer)
{
    switch (writer) {
    case Writer::Video: return "video";
    case Writer::Thumbnail: return "thumbnail";
    case Writer::CopyFallback: return "copy fallback";
    case Writer::PassLog: return "pass log";
    case Writer::Dump: return "dump";
    }
    return "";
}

const char* step_name(WriterStep step)
{
    switch (step) {
    case WriterStep::Created: return "right after create";
    case WriterStep::Written: return "after the last write";
    case WriterStep::BeforeRename: return "between the check and the rename";
    case WriterStep::Copied: return "once a copy at the output's name is whole";
    }
    return "";
}

struct Raced {
    std::string at;
    struct stat identity {};
};

// Moves a new file of another user onto a name each time one of `races`
// comes for `target`.
class Racer {
public:
    // Raced the first time the step comes.
    struct Race {
        WriterStep step;
        Onto onto;
        bool done = false;
    };
    Racer(fs::path folder, std::string target, std::vector<Race> races)
        : folder_(std::move(folder)), target_(std::move(target)), races_(std::move(races))
    {
        SetStepHookForTesting([this](WriterStep step, const std::string& temporary, const std::string& target) {
            if (target != target_)
                return;
            for (Race& race : races_) {
                if (race.step != step || race.done)
                    continue;
                race.done = true;
                race_onto(race.onto == Onto::Target ? target : temporary);
            }
        });
    }
    ~Racer() { SetStepHookForTesting({}); }
    Racer(const Racer&) = delete;
    Racer& operator=(const Racer&) = delete;

    const std::vector<Raced>& raced() const { return raced_; }
    bool is_raced(const fs::path& path) const
    {
        struct stat there {};
        if (::lstat(path.c_str(), &there) != 0)
            return false;
        return std::any_of(raced_.begin(), raced_.end(), [&](const Raced& file) {
            return file.identity.st_dev == there.st_dev && file.identity.st_ino == there.st_ino;
        });
    }

private:
    // Made beside, then moved onto the name in one step, as a user who may
    // write in the folder would.
    void race_onto(const std::string& name)
    {
        if (name.empty())
            return;  // an unnamed file: nothing to race
        const fs::path made = folder_ / ("raced-" + std::to_string(raced_.size()));
        touch(made, kRacedBytes);
        ASSERT_EQ(::chown(made.c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(::chmod(made.c_str(), 0600), 0);
        Raced file{name, {}};
        ASSERT_EQ(::lstat(made.c_str(), &file.identity), 0);
        ASSERT_EQ(::rename(made.c_str(), name.c_str()), 0) << name;
        raced_.push_back(file);
    }

    fs::path folder_;
    std::string target_;
    std::vector<Race> races_;
    std::vector<Raced> raced_;
};

// Every raced file is still in the folder, byte for byte, with its owner
// and mode and no second name; every hidden name left is a raced file.
void expect_raced_files_untouched(const fs::path& folder, const Racer& racer)
{
    for (const Raced& file : racer.raced()) {
        SCOPED_TRACE("raced onto " + file.at);
        int found = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            struct stat there {};
            if (::lstat(entry.path().c_str(), &there) != 0 || there.st_ino != file.identity.st_ino ||
                there.st_dev != file.identity.st_dev)
                continue;
            ++found;
            EXPECT_EQ(read_file(entry.path()), kRacedBytes);
            EXPECT_EQ(there.st_mode & 07777, 0600u);
            EXPECT_EQ(there.st_uid, kOtherUser);
            EXPECT_EQ(there.st_gid, kOtherUser);
            EXPECT_EQ(there.st_nlink, 1u);
        }
        EXPECT_EQ(found, 1);
    }
    for (const std::string& name : names_in(folder)) {
        if (name[0] == '.') {
            EXPECT_TRUE(racer.is_raced(folder / name)) << "left behind: " << name;
        }
    }
}

int video_frames(const fs::path& path)
{
    const ProbedOutput probed = probe_output(path.string());
    return probed.first("video") ? probed.first("video")->frames : -1;
}

size_t lines_of(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

class TwoSecondTitle {
public:
    TwoSecondTitle() { opened = open_two_second_title(&source); }
    ~TwoSecondTitle() { source.close(); }
    ConversionSource source;
    bool opened = false;
};

struct RaceRow {
    WriterStep step;
    Onto onto;
};

class WriterRaces : public testing::TestWithParam<RenameRefusalCase> {
protected:
    void run_rows(Writer writer);

private:
    void run_row(Writer writer, const RaceRow& row);
    TwoSecondTitle title_;
};

std::string case_name(const testing::TestParamInfo<RenameRefusalCase>& info) { return std::string(info.param.name); }

void WriterRaces::run_rows(Writer writer)
{
    ASSERT_TRUE(title_.opened) << LastErrorText;
    const RefusedRenames refused(GetParam().refused, GetParam().error);
    for (const WriterStep step :
         {WriterStep::Created, WriterStep::Written, WriterStep::BeforeRename, WriterStep::Copied}) {
        for (const Onto onto : {Onto::PrivateName, Onto::Target}) {
            SCOPED_TRACE(std::string(writer_name(writer)) + ", " + step_name(step) + ", onto " +
                         (onto == Onto::Target ? "the output's name" : "the private name"));
            run_row(writer, {step, onto});
        }
    }
}

void WriterRaces::run_row(Writer writer, const RaceRow& row)
{
    const ScratchFolder scratch("writer-race");
    const bool psp = writer == Writer::Thumbnail;
    const fs::path out = scratch / (psp ? "p.mp4" : writer == Writer::Dump ? "s.mpg" : "film.mpg");
    const fs::path thumbnail = scratch / "p.thm";
    const fs::path log = scratch / "ffmpeg2pass-0.log";
    // The name raced: the one this writer writes.
    const fs::path raced_name = psp ? thumbnail : writer == Writer::PassLog ? log : out;
    // A private-name race meets an earlier output the user agreed to
    // replace; a race onto the output's name meets a free name, which the
    // run may not replace.
    const bool earlier = row.onto == Onto::PrivateName;
    const bool replace = earlier;
    if (earlier) {
        touch(writer == Writer::PassLog ? log : out, writer == Writer::PassLog ? kEarlierLog : kEarlier);
        if (psp)
            touch(thumbnail, kEarlier);
    }
    std::vector<Racer::Race> races{{row.step, row.onto}};
    // The video loses its private name as soon as it is made, so that its
    // bytes go into a copy: the copy is raced at the row's step.
    if (writer == Writer::CopyFallback && (row.step != WriterStep::Created || row.onto != Onto::PrivateName))
        races.push_back({WriterStep::Created, Onto::PrivateName});
    const Racer racer(scratch.path, raced_name.string(), races);
    // Whether the run says its output is complete, and where it is.
    bool complete = false;
    std::string output_path;
    std::string thumbnail_path;
    if (writer == Writer::Dump) {
        DumpOutputs outputs("strip", {(scratch / "in.mpg").string()});
        DumpOutputFile* file = outputs.open(out.string());
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->write(kDumpBytes, std::string(kDumpBytes).size()));
        complete = outputs.place();
        output_path = out.string();
    } else {
        _JOB_OPTIONS job = profile_job(psp ? "PSP Video Format" : "MPEG-1 Video Format", out.string());
        if (writer == Writer::PassLog)
            job.pass = 1;
        ConversionInput input = title_.source.input(&job);
        input.replace_existing = replace;
        RecordingReporter reporter;
        const ConversionResult result = RunConversion(input, reporter);
        complete = result.end == ConversionEnd::Complete;
        output_path = result.output_path;
        thumbnail_path = result.thumbnail_path;
    }
    expect_raced_files_untouched(scratch.path, racer);
    // What the run wrote, told apart from anything else.
    const auto holds_new = [&](const fs::path& path) -> bool {
        if (racer.is_raced(path) || !fs::is_regular_file(fs::symlink_status(path)))
            return false;
        switch (writer) {
        case Writer::Dump: return read_file(path) == kDumpBytes;
        case Writer::PassLog: return path == log ? lines_of(read_file(path)) == 50 : video_frames(path) == 50;
        case Writer::Thumbnail:
            return path.extension() == ".thm" ? read_file(path).substr(0, 2) == "\xFF\xD8" : video_frames(path) == 59;
        case Writer::Video:
        case Writer::CopyFallback: return video_frames(path) == 50;
        }
        return false;
    };
    // The name raced holds the raced file, the earlier output as it was,
    // or the output written.
    const std::string earlier_bytes = writer == Writer::PassLog ? kEarlierLog : kEarlier;
    if (fs::exists(fs::symlink_status(raced_name))) {
        EXPECT_TRUE(racer.is_raced(raced_name) || (earlier && read_file(raced_name) == earlier_bytes) ||
                    holds_new(raced_name))
            << read_file(raced_name);
    }
    if (psp && earlier) {
        EXPECT_TRUE(read_file(out) == kEarlier || holds_new(out));
    }
    // Complete: where the run says the output is, it is.
    if (complete) {
        if (writer == Writer::PassLog) {
            EXPECT_TRUE(holds_new(log));
        }
        if (writer == Writer::Thumbnail) {
            ASSERT_FALSE(thumbnail_path.empty());
            EXPECT_TRUE(holds_new(thumbnail_path));
        }
        ASSERT_FALSE(output_path.empty());
        if (writer != Writer::PassLog) {
            EXPECT_TRUE(holds_new(output_path)) << output_path;
        }
    }
}

TEST_P(WriterRaces, TheVideo) { run_rows(Writer::Video); }
TEST_P(WriterRaces, TheThumbnail) { run_rows(Writer::Thumbnail); }
TEST_P(WriterRaces, TheCopyOfAVideoWhoseNameWasTaken) { run_rows(Writer::CopyFallback); }
TEST_P(WriterRaces, TheTwoPassLog) { run_rows(Writer::PassLog); }
TEST_P(WriterRaces, ADumpCommandsOutput) { run_rows(Writer::Dump); }

INSTANTIATE_TEST_SUITE_P(FileSystems, WriterRaces, testing::ValuesIn(kRenameRefusalCases), case_name);

}  // namespace

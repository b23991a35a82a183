// What a conversion leaves at its names, on every kind of file system:
// the video written only through the file the run made (a link raced onto
// its name is never written through), an earlier output replaced with its
// mode kept or left alone, the thumbnail and the two-pass log placed the
// same way, a file that appears at the name during the run kept, and no
// hidden file left by a run that fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/transcoder_state.h"
#include "platform/output_files.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/support/file_permissions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/hang_guard.h"
#include "tests/support/refused_renames.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEarlier = "an earlier output";

mode_t mode_of(const fs::path& path)
{
    struct stat s {};
    ::lstat(path.c_str(), &s);
    return s.st_mode & 07777;
}

std::vector<std::string> texts_of(const RecordingReporter& reporter)
{
    std::vector<std::string> texts;
    for (const RecordedBox& box : reporter.boxes)
        texts.push_back(box.caption + ": " + box.text);
    return texts;
}

class TwoSecondTitle {
public:
    TwoSecondTitle() { opened = open_two_second_title(&source); }
    ~TwoSecondTitle() { source.close(); }
    ConversionResult convert(_JOB_OPTIONS* job, bool replace, RecordingReporter* reporter,
                             const std::string& log_folder = {})
    {
        ConversionInput input = source.input(job);
        input.replace_existing = replace;
        input.pass_log_folder = log_folder;
        return RunConversion(input, *reporter);
    }
    ConversionSource source;
    bool opened = false;
};

// The title, converted with private files that have a name (where the
// file system makes unnamed ones, there is no name to race).
class RaceableTitle : public TwoSecondTitle {
    const RefusedRenames named_{kRefuseUnnamedFile};
};

// Someone who may write in the output folder moves a file of theirs onto
// the private name of `target`'s output the first time `step` comes for it
// (made at `made` by `make`, then moved in one step); `raced` is that name.
class PrivateNameRace {
public:
    PrivateNameRace(WriterStep step, const fs::path& target, const fs::path& made,
                    std::function<void(const fs::path&)> make)
    {
        SetStepHookForTesting([this, step, target = target.string(), made, make = std::move(make)](
                                  WriterStep now, const std::string& temporary, const std::string& to) {
            if (now != step || to != target || temporary.empty() || !raced.empty())
                return;
            raced = temporary;
            make(made);
            fs::rename(made, temporary);
        });
    }
    ~PrivateNameRace() { SetStepHookForTesting({}); }
    PrivateNameRace(const PrivateNameRace&) = delete;
    PrivateNameRace& operator=(const PrivateNameRace&) = delete;
    std::string raced;
};

// Someone who may write in the output folder swaps a link to a file of
// theirs onto the temporary's name between its making and the first write.
// The run writes only through the file it made: the linked file stays
// byte for byte, and the output's name gets a regular file holding the
// whole output.
TEST(TranscoderPlacing, ALinkRacedOntoTheTemporaryIsNeverWrittenThrough)
{
    RaceableTitle title;
    ASSERT_TRUE(title.opened) << LastErrorText;
    const ScratchFolder scratch("raced-link");
    const fs::path victim = scratch / "victim.bin";
    touch(victim, "a file the run must never write");
    const fs::path out = scratch / "film.mpg";
    const PrivateNameRace race(WriterStep::Created, out, scratch / "link",
                               [&](const fs::path& made) { fs::create_symlink(victim, made); });
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", out.string());
    RecordingReporter reporter;
    const ConversionResult result = title.convert(&job, false, &reporter);
    const std::string& raced = race.raced;
    ASSERT_FALSE(raced.empty());
    EXPECT_EQ(result.messages, std::vector<std::string>{});
    EXPECT_EQ(result.end, ConversionEnd::Complete);
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_EQ(result.output_path, out.string());
    EXPECT_EQ(read_file(victim), "a file the run must never write");
    EXPECT_EQ(fs::symlink_status(out).type(), fs::file_type::regular);
    const ProbedOutput probed = probe_output(out.string());
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 50);
    // What came to the temporary's name is not the run's: left alone.
    EXPECT_EQ(fs::symlink_status(raced).type(), fs::file_type::symlink);
    EXPECT_EQ(names_in(scratch), (std::vector<std::string>{fs::path(raced).filename().string(), "film.mpg",
                                                          "victim.bin"}));
}

// The writer's rows as a conversion meets them, on every kind of file
// system (the seam refuses the primitives exFAT, vfat and NFS lack).
class TranscoderPlacingOn : public testing::TestWithParam<RenameRefusalCase> {};

std::string case_name(const testing::TestParamInfo<RenameRefusalCase>& info) { return std::string(info.param.name); }

struct PlaceRow {
    const char* label;
    bool video_there;      // an earlier p.mp4, mode 0600
    bool thumbnail_there;  // an earlier p.thm, mode 0640
    bool replace;          // --overwrite, Yes
    const char* kept_as;   // the output's name after the run
};

// A PSP video and its thumbnail: replaced with the earlier files' modes
// when the user agreed, whichever of the two was there; kept beside
// otherwise. Nothing hidden is left.
TEST_P(TranscoderPlacingOn, APairIsReplacedOrKeptBesideOnEveryFileSystem)
{
    const RefusedRenames refused(GetParam().refused, GetParam().error);
    TwoSecondTitle title;
    ASSERT_TRUE(title.opened) << LastErrorText;
    const PlaceRow rows[] = {
        {"free", false, false, false, "p.mp4"},
        {"free, replacing", false, false, true, "p.mp4"},
        {"a video alone, replaced", true, false, true, "p.mp4"},
        {"a thumbnail alone, replaced", false, true, true, "p.mp4"},
        {"both, replaced", true, true, true, "p.mp4"},
        {"a video alone, kept", true, false, false, "p (2).mp4"},
        {"a thumbnail alone, kept", false, true, false, "p (2).mp4"},
    };
    for (const PlaceRow& row : rows) {
        SCOPED_TRACE(row.label);
        const ScratchFolder scratch("placing-pair");
        const fs::path video = scratch / "p.mp4";
        const fs::path thumbnail = scratch / "p.thm";
        std::vector<std::string> names;
        if (row.video_there) {
            touch(video, kEarlier);
            ASSERT_EQ(::chmod(video.c_str(), 0600), 0);
        }
        if (row.thumbnail_there) {
            touch(thumbnail, kEarlier);
            ASSERT_EQ(::chmod(thumbnail.c_str(), 0640), 0);
        }
        _JOB_OPTIONS job = profile_job("PSP Video Format", video.string());
        RecordingReporter reporter;
        const ConversionResult result = title.convert(&job, row.replace, &reporter);
        const fs::path kept = scratch / row.kept_as;
        EXPECT_EQ(result.end, ConversionEnd::Complete);
        EXPECT_EQ(texts_of(reporter), std::vector<std::string>{});
        EXPECT_EQ(result.output_path, kept.string());
        const ProbedOutput probed = probe_output(kept.string());
        ASSERT_NE(probed.first("video"), nullptr);
        // 2 s at the PSP's 29.97 pictures a second.
        EXPECT_EQ(probed.first("video")->frames, 59);
        const fs::path kept_thumbnail = fs::path(kept).replace_extension(".thm");
        EXPECT_EQ(result.thumbnail_path, kept_thumbnail.string());
        EXPECT_NE(read_file(kept_thumbnail).substr(0, 2), "") << "no thumbnail";
        if (row.kept_as == std::string("p.mp4")) {
            // A replaced file's mode stays with its name; a new one has the
            // usual mode.
            EXPECT_EQ(mode_of(video), row.video_there ? 0600u : 0644u);
            EXPECT_EQ(mode_of(thumbnail), row.thumbnail_there ? 0640u : 0644u);
            names = {"p.mp4", "p.thm"};
        } else {
            EXPECT_EQ(read_file(row.video_there ? video : thumbnail), kEarlier);
            names = {"p (2).mp4", "p (2).thm", row.video_there ? "p.mp4" : "p.thm"};
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names_in(scratch), names);
    }
}

// A file that comes to the output's name while the run writes -- or just
// before its rename, after the name was judged free at the run's end -- is
// left alone, and the complete output goes beside it.
TEST_P(TranscoderPlacingOn, AFileAppearingAtTheNameIsKept)
{
    const RefusedRenames refused(GetParam().refused, GetParam().error);
    TwoSecondTitle title;
    ASSERT_TRUE(title.opened) << LastErrorText;
    for (const bool at_the_rename : {false, true}) {
        SCOPED_TRACE(at_the_rename ? "just before the rename" : "during the run");
        const ScratchFolder scratch("placing-appearing");
        const fs::path out = scratch / "film.mpg";
        class Appearing : public RecordingReporter {
        public:
            void progress(int frames_done, int position) override
            {
                RecordingReporter::progress(frames_done, position);
                if (during_run && frames_done == 10)
                    touch(at, "came during the run");
            }
            fs::path at;
            bool during_run = false;
        } reporter;
        reporter.at = out;
        reporter.during_run = !at_the_rename;
        bool came = false;
        if (at_the_rename) {
            SetPlaceFaultHookForTesting([&](const std::string& target) {
                if (target == out.string() && !came) {
                    touch(out, "came during the run");
                    came = true;
                }
                return 0;
            });
        }
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", out.string());
        const ConversionResult result = title.convert(&job, false, &reporter);
        SetPlaceFaultHookForTesting({});
        const fs::path beside = scratch / "film (2).mpg";
        EXPECT_EQ(result.end, ConversionEnd::Complete);
        EXPECT_EQ(result.output_path, beside.string());
        EXPECT_EQ(result.not_replaced_reason, "The file \"" + out.string() + "\" already exists.");
        EXPECT_EQ(read_file(out), "came during the run");
        const ProbedOutput probed = probe_output(beside.string());
        ASSERT_NE(probed.first("video"), nullptr);
        EXPECT_EQ(probed.first("video")->frames, 50);
        EXPECT_EQ(names_in(scratch), (std::vector<std::string>{"film (2).mpg", "film.mpg"}));
    }
}

// The first pass's log takes a free name or replaces an earlier log, on
// every kind of file system: one statistics line per coded picture, and a
// log only for the stream whose encoder keeps statistics (the video).
TEST_P(TranscoderPlacingOn, APassLogTakesItsNameOnEveryFileSystem)
{
    const RefusedRenames refused(GetParam().refused, GetParam().error);
    TwoSecondTitle title;
    ASSERT_TRUE(title.opened) << LastErrorText;
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "an earlier log" : "a free name");
        const ScratchFolder scratch("placing-log");
        const fs::path log = scratch / "ffmpeg2pass-0.log";
        if (earlier) {
            touch(log, "an earlier log\n");
            ASSERT_EQ(::chmod(log.c_str(), 0600), 0);
        }
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", (scratch / "film.mpg").string());
        job.pass = 1;
        // The first pass asked of every encoder (the option reaches the
        // audio encoder too): MP2 keeps no statistics, so no log of its own.
        job.codec_template.push_back({"flags", "+pass1"});
        RecordingReporter reporter;
        const ConversionResult result = title.convert(&job, false, &reporter);
        EXPECT_EQ(result.end, ConversionEnd::Complete);
        EXPECT_TRUE(reporter.boxes.empty());
        const std::string statistics = read_file(log);
        EXPECT_EQ(std::count(statistics.begin(), statistics.end(), '\n'), 50);
        EXPECT_EQ(mode_of(log), earlier ? 0600u : 0644u);
        EXPECT_EQ(names_in(scratch), (std::vector<std::string>{"ffmpeg2pass-0.log", "film.mpg"}));
    }
}

// An earlier output of mode 0640 whose group is another than the user's
// own keeps its group when replaced: the user chose who may read it.
// Where the system does not let the writer give that group (a process
// that is not in it and may not change groups), the group's bits go --
// they would let the writer's own group in instead.
TEST_P(TranscoderPlacingOn, AnEarlierOutputsGroupStaysWithItsName)
{
    const RefusedRenames refused(GetParam().refused, GetParam().error);
    TwoSecondTitle title;
    ASSERT_TRUE(title.opened) << LastErrorText;
    const gid_t other_group = 100;  // "users": not the test's own group
    ASSERT_NE(::getegid(), other_group);
    for (const bool may_give_group : {true, false}) {
        SCOPED_TRACE(may_give_group ? "the group can be given" : "the group cannot be given");
        const ScratchFolder scratch("placing-group");
        const fs::path out = scratch / "film.mpg";
        touch(out, kEarlier);
        ASSERT_EQ(::chown(out.c_str(), ::geteuid(), other_group), 0);
        ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", out.string());
        RecordingReporter reporter;
        ConversionResult result;
        {
            const CapabilitiesDropped chown_dropped(may_give_group ? std::initializer_list<int>{}
                                                                   : std::initializer_list<int>{CAP_CHOWN});
            result = title.convert(&job, true, &reporter);
        }
        EXPECT_EQ(result.end, ConversionEnd::Complete);
        EXPECT_EQ(result.output_path, out.string());
        struct stat placed {};
        ASSERT_EQ(::lstat(out.c_str(), &placed), 0);
        EXPECT_EQ(placed.st_gid, may_give_group ? other_group : ::getegid());
        EXPECT_EQ(placed.st_mode & 07777, may_give_group ? 0640u : 0600u);
        const ProbedOutput probed = probe_output(out.string());
        ASSERT_NE(probed.first("video"), nullptr);
        EXPECT_EQ(probed.first("video")->frames, 50);
        EXPECT_EQ(names_in(scratch), std::vector<std::string>{"film.mpg"});
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, TranscoderPlacingOn, testing::ValuesIn(kRenameRefusalCases), case_name);

// A replacement whose thumbnail fails after the video's names were
// exchanged, and whose exchange then cannot be undone: the new video holds
// the name -- the run says it is there, and where the earlier video waits
// -- and the run is not complete, its thumbnail not in place.
TEST(TranscoderPlacing, AnExchangeThatCannotBeUndoneIsReportedAsPlaced)
{
    TwoSecondTitle title;
    ASSERT_TRUE(title.opened) << LastErrorText;
    const ScratchFolder scratch("placing-undo-fails");
    const fs::path video = scratch / "p.mp4";
    const fs::path thumbnail = scratch / "p.thm";
    touch(video, kEarlier);
    touch(thumbnail, "an earlier thumbnail");
    int video_steps = 0;
    SetPlaceFaultHookForTesting([&](const std::string& target) {
        if (target == thumbnail.string())
            return EIO;
        return target == video.string() && ++video_steps > 1 ? EIO : 0;
    });
    _JOB_OPTIONS job = profile_job("PSP Video Format", video.string());
    RecordingReporter reporter;
    const ConversionResult result = title.convert(&job, true, &reporter);
    SetPlaceFaultHookForTesting({});
    std::vector<std::string> names = names_in(scratch);
    ASSERT_EQ(names.size(), 3u);
    const std::string earlier_at = (scratch / names[0]).string();
    EXPECT_EQ(names[0].substr(0, names[0].size() - 6), ".p.mp4.part-");
    EXPECT_EQ(read_file(earlier_at), kEarlier);
    EXPECT_EQ(result.end, ConversionEnd::Incomplete);
    EXPECT_EQ(result.output_path, video.string());
    EXPECT_EQ(result.thumbnail_path, "");
    EXPECT_EQ(texts_of(reporter),
              (std::vector<std::string>{std::string("WARNING: \"") + video.string() + "\" holds its new file. The earlier file \"" +
                                            video.string() +
                                            "\" could not be put back and is now \"" + earlier_at + "\".",
                                        "ERROR: Could not write the thumbnail \"" + thumbnail.string() +
                                            "\": Input/output error."}));
    const ProbedOutput probed = probe_output(video.string());
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 59);
    EXPECT_EQ(read_file(thumbnail), "an earlier thumbnail");
}

enum class AtLog { Nothing, Fifo, LinkToZero, Folder, SparseOverTheLimit };

// The second pass reads the log like any input it did not write: what
// cannot be a log fails the run at once with its reason -- no wait on a
// fifo, no reading of an endless device -- and nothing is written.
TEST(TranscoderPassLog, ASecondPassRefusesWhatCannotBeALogAtOnce)
{
    const HangGuard guard;
    TwoSecondTitle title;
    ASSERT_TRUE(title.opened) << LastErrorText;
    const struct {
        const char* label;
        AtLog at;
        const char* message;  // %L the log's name
    } rows[] = {
        {"nothing", AtLog::Nothing, "Can't read the two-pass log: \"%L\" cannot be read: No such file or directory."},
        {"fifo", AtLog::Fifo, "Can't read the two-pass log: \"%L\" is not a regular file."},
        {"link to /dev/zero", AtLog::LinkToZero, "Can't read the two-pass log: \"%L\" is a symbolic link."},
        {"folder", AtLog::Folder, "Can't read the two-pass log: \"%L\" is a folder."},
        // A byte over the largest log: refused by its size, before a byte
        // of it is read (a sparse file takes no room on the disk).
        {"sparse, over the limit", AtLog::SparseOverTheLimit,
         "Can't read the two-pass log: \"%L\" is larger than a two-pass log can be."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const ScratchFolder scratch("pass-two-log");
        const fs::path log = scratch / "ffmpeg2pass-0.log";
        switch (row.at) {
        case AtLog::Nothing: break;
        case AtLog::Fifo: ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0); break;
        case AtLog::LinkToZero: fs::create_symlink("/dev/zero", log); break;
        case AtLog::Folder: fs::create_directory(log); break;
        case AtLog::SparseOverTheLimit:
            touch(log, "");
            fs::resize_file(log, (uintmax_t(512) << 20) + 1);
            break;
        }
        const std::vector<std::string> before = names_in(scratch);
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", (scratch / "film.mpg").string());
        job.pass = 2;
        RecordingReporter reporter;
        const ConversionResult result = title.convert(&job, false, &reporter);
        std::string message = row.message;
        message.replace(message.find("%L"), 2, log.string());
        EXPECT_EQ(result.end, ConversionEnd::Failed);
        EXPECT_EQ(job.status, 14);
        EXPECT_EQ(result.frames_done, 0);
        EXPECT_EQ(result.messages, std::vector<std::string>{message});
        EXPECT_EQ(names_in(scratch), before);
    }
}

enum class PassEnd { Stopped, Failed, LogRefused };

// A first pass that does not end complete leaves an earlier log byte for
// byte as it was and no hidden file; one whose log cannot be written ends
// incomplete with the reason and replaces nothing.
TEST(TranscoderPassLog, OnlyACompleteFirstPassPutsItsLogInPlace)
{
    const HangGuard guard;
    TwoSecondTitle title;
    ASSERT_TRUE(title.opened) << LastErrorText;
    const std::string earlier_log = "an earlier, complete log\n";
    const struct {
        const char* label;
        PassEnd how;
        ConversionEnd end;
        std::vector<std::string> messages;  // %L the log, %F the folder
        std::vector<std::string> names;     // the folder after the run
    } rows[] = {
        {"stopped", PassEnd::Stopped, ConversionEnd::Stopped, {}, {"ffmpeg2pass-0.log", "film (2).mpg", "film.mpg"}},
        {"failed", PassEnd::Failed, ConversionEnd::Failed, {"Ocurred error while writing file: File too large"},
         {"ffmpeg2pass-0.log", "film.mpg"}},
        {"log refused", PassEnd::LogRefused, ConversionEnd::Incomplete,
         {"Could not write the two-pass log \"%L\": No space left on device."},
         {"ffmpeg2pass-0.log", "film (2).mpg", "film.mpg"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const ScratchFolder scratch("pass-one-ends");
        const fs::path log = scratch / "ffmpeg2pass-0.log";
        touch(log, earlier_log);
        touch(scratch / "film.mpg", kEarlier);
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", (scratch / "film.mpg").string());
        job.pass = 1;
        RecordingReporter reporter;
        if (row.how == PassEnd::Stopped)
            reporter.stop_after = 20;
        if (row.how == PassEnd::LogRefused)
            SetWriteFaultHookForTesting([&](const std::string& target) { return target == log.string() ? ENOSPC : 0; });
        ConversionResult result;
        {
            const FileSizeLimit limit(row.how == PassEnd::Failed ? 40000 : RLIM_INFINITY);
            result = title.convert(&job, true, &reporter);
        }
        SetWriteFaultHookForTesting({});
        std::vector<std::string> messages;
        for (std::string message : row.messages) {
            if (const size_t at = message.find("%L"); at != std::string::npos)
                message.replace(at, 2, log.string());
            messages.push_back(message);
        }
        EXPECT_EQ(result.end, row.end);
        EXPECT_EQ(result.messages, messages);
        EXPECT_EQ(read_file(log), earlier_log);
        EXPECT_EQ(read_file(scratch / "film.mpg"), kEarlier);
        EXPECT_EQ(names_in(scratch), row.names);
    }
}

// Another user moves a file of theirs onto the private name just before the
// exchange that replaces the earlier output: the exchange takes it to the
// output's name, the check finds it there and undoes the exchange. Nothing
// of that file is changed; the earlier output is as it was; the run says
// that another file appeared at the name, and keeps the whole output under
// the first free name, which it reports.
TEST(TranscoderPlacing, ASwapCaughtKeepsTheOutputUnderAFreeName)
{
    RaceableTitle title;
    ASSERT_TRUE(title.opened) << LastErrorText;
    const ScratchFolder scratch("swap-caught");
    const fs::path out = scratch / "film.mpg";
    touch(out, kEarlier);
    const PrivateNameRace race(WriterStep::BeforeRename, out, scratch / "theirs",
                               [](const fs::path& made) { touch(made, "another user's file"); });
    _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", out.string());
    RecordingReporter reporter;
    const ConversionResult result = title.convert(&job, true, &reporter);
    const std::string& raced = race.raced;
    ASSERT_FALSE(raced.empty());
    const fs::path beside = scratch / "film (2).mpg";
    const std::string reason =
        std::string("Another file appeared at \"") + out.string() + "\" while it was being replaced; nothing of it was changed.";
    EXPECT_EQ(result.end, ConversionEnd::Complete);
    EXPECT_EQ(result.output_path, beside.string());
    EXPECT_EQ(result.not_replaced_reason, reason);
    EXPECT_EQ(texts_of(reporter),
              std::vector<std::string>{std::string("WARNING: The output was saved as \"") + beside.string() + "\": " + reason});
    EXPECT_EQ(read_file(out), kEarlier);
    EXPECT_EQ(read_file(raced), "another user's file");
    const ProbedOutput probed = probe_output(beside.string());
    ASSERT_NE(probed.first("video"), nullptr);
    EXPECT_EQ(probed.first("video")->frames, 50);
    EXPECT_EQ(names_in(scratch),
              (std::vector<std::string>{fs::path(raced).filename().string(), "film (2).mpg", "film.mpg"}));
}

// A run that may not replace a 255-byte name that holds a file keeps its
// output beside it: where " (2)" would pass 255 bytes, the stem gives way,
// a whole UTF-8 character at a time, so that " (2).mpg" fits. A stopped
// run and an incomplete one (its first pass's log refused); stems of one-,
// two- and three-byte characters.
TEST(TranscoderPlacing, AKeptOutputWithA255ByteNameTakesAShortenedName)
{
    TwoSecondTitle title;
    ASSERT_TRUE(title.opened) << LastErrorText;
    std::string e_acute_stem;
    std::string euro_stem;
    for (int i = 0; i < 125; ++i)
        e_acute_stem += "\xC3\xA9";  // 250 bytes
    e_acute_stem += "b";
    for (int i = 0; i < 83; ++i)
        euro_stem += "\xE2\x82\xAC";  // 249 bytes
    euro_stem += "ab";
    const struct {
        const char* label;
        std::string stem;  // 251 bytes: with ".mpg", 255
        bool stopped;      // else incomplete
        std::string kept;  // the name kept
    } rows[] = {
        {"ASCII, stopped", std::string(251, 'a'), true, std::string(247, 'a') + " (2).mpg"},
        {"ASCII, incomplete", std::string(251, 'a'), false, std::string(247, 'a') + " (2).mpg"},
        {"two-byte characters, stopped", e_acute_stem, true, e_acute_stem.substr(0, 246) + " (2).mpg"},
        {"three-byte characters, incomplete", euro_stem, false, euro_stem.substr(0, 246) + " (2).mpg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_EQ(row.stem.size() + 4, 255u);
        const ScratchFolder scratch("long-name-kept");
        const fs::path out = scratch / (row.stem + ".mpg");
        touch(out, kEarlier);
        const fs::path log = scratch / "ffmpeg2pass-0.log";
        _JOB_OPTIONS job = profile_job("MPEG-1 Video Format", out.string());
        RecordingReporter reporter;
        if (row.stopped) {
            reporter.stop_after = 20;
        } else {
            job.pass = 1;
            SetWriteFaultHookForTesting([&](const std::string& target) { return target == log.string() ? ENOSPC : 0; });
        }
        const ConversionResult result = title.convert(&job, true, &reporter);
        SetWriteFaultHookForTesting({});
        const fs::path kept = scratch / row.kept;
        EXPECT_EQ(result.end, row.stopped ? ConversionEnd::Stopped : ConversionEnd::Incomplete);
        EXPECT_EQ(result.output_path, kept.string());
        EXPECT_EQ(read_file(out), kEarlier);
        const ProbedOutput probed = probe_output(kept.string());
        ASSERT_NE(probed.first("video"), nullptr);
        EXPECT_EQ(names_in(scratch), (std::vector<std::string>{row.kept, row.stem + ".mpg"}));
    }
}

}  // namespace

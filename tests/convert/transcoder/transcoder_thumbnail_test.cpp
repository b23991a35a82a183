// The PSP thumbnail goes the way the video goes: it takes its name with the
// video, never replaces what is there unless the video does, is never
// written through a link or into a fifo, follows a " (2)" name, and is made
// from the title just converted, whatever the output's name looks like.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
}

#include "convert/output_placement.h"
#include "convert/psp_thumbnail.h"
#include "platform/output_files.h"
#include "tests/convert/transcoder/output_probe.h"
#include "tests/convert/transcoder/transcoder_test_util.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsers = "the user's own thumbnail";
constexpr const char* kEarlier = "an earlier video";

// The 2 s title of a copy of the dvd1 fixture, so that no run can touch
// the shared media.
struct CopiedTitle {
    explicit CopiedTitle(const fs::path& folder) : video_ts(folder / "VIDEO_TS")
    {
        fs::create_directories(video_ts);
        fs::copy(fixture_path("dvd1") / "VIDEO_TS", video_ts);
        dvd_set_decode_mode(kDecodeAudioVideo);
        source.open.audio_format = -1;
        opened = source.open_ifo((video_ts / "VTS_01_0.IFO").string(), 1);
    }
    ~CopiedTitle() { source.close(); }

    ConversionResult convert(_JOB_OPTIONS* job, bool replace, RecordingReporter* reporter)
    {
        ConversionInput input = source.input(job);
        input.replace_existing = replace;
        return RunConversion(input, *reporter);
    }

    fs::path video_ts;
    ConversionSource source;
    bool opened = false;
};

// A scratch folder with a copy of the title and an empty folder "out".
struct TitleAndOutFolder {
    explicit TitleAndOutFolder(const char* name) : scratch(name), title(scratch / "disc")
    {
        fs::create_directory(out);
    }
    ScratchFolder scratch;
    CopiedTitle title;
    const fs::path out = scratch / "out";
};

// The thumbnail PspThumbnailJpeg makes of `video` (read by a plain path).
std::string thumbnail_of(const fs::path& video)
{
    std::vector<uint8_t> jpeg;
    EXPECT_EQ(PspThumbnailJpeg(video.string(), &jpeg), ThumbnailResult::Written) << video;
    return std::string(jpeg.begin(), jpeg.end());
}

std::vector<std::string> texts_of(const RecordingReporter& reporter)
{
    std::vector<std::string> texts;
    for (const RecordedBox& box : reporter.boxes)
        texts.push_back(box.caption + ": " + box.text);
    return texts;
}

enum class AtThumbnail { UsersFile, ReadOnlyFile, Fifo, LinkToFile, Folder };

struct BesideRow {
    const char* label;
    bool video_there;         // an earlier movie.mp4
    AtThumbnail at_thumbnail;  // what is at movie.thm
    bool replace;             // the user agreed to replace
    bool replaced;            // the pair took movie.mp4 / movie.thm
    std::string message;      // "" none; %F the folder
};

// What is at the thumbnail's name decides with the video's: the pair takes
// the name asked only when both are free, or both may be replaced and the
// user agreed; otherwise both go to " (2)". Nothing is written through a
// link or into a fifo, and nothing there changes.
TEST(TranscoderThumbnail, WhatIsAtTheThumbnailsNameIsKept)
{
    const BesideRow rows[] = {
        {"user's thm beside the video", true, AtThumbnail::UsersFile, false, false, ""},
        {"user's thm, no video", false, AtThumbnail::UsersFile, false, false, ""},
        {"both replaced by agreement", true, AtThumbnail::UsersFile, true, true, ""},
        // The pair may be replaced only when both may: a writable video
        // does not make a read-only thumbnail replaceable.
        {"read-only thm beside a writable video", true, AtThumbnail::ReadOnlyFile, true, false,
         "WARNING: The output was saved as \"%F/movie (2).mp4\": The file \"%F/movie.thm\" is read-only."},
        {"fifo", false, AtThumbnail::Fifo, true, false,
         "WARNING: The output was saved as \"%F/movie (2).mp4\": \"%F/movie.thm\" is not a regular file."},
        {"link", true, AtThumbnail::LinkToFile, true, false,
         "WARNING: The output was saved as \"%F/movie (2).mp4\": \"%F/movie.thm\" is a symbolic link."},
        {"folder", false, AtThumbnail::Folder, false, false,
         "WARNING: The output was saved as \"%F/movie (2).mp4\": \"%F/movie.thm\" is a folder."},
    };
    for (const BesideRow& row : rows) {
        SCOPED_TRACE(row.label);
        TitleAndOutFolder at("thumbnail-beside");
        ASSERT_TRUE(at.title.opened) << LastErrorText;
        const fs::path& folder = at.scratch.path;
        const fs::path& out = at.out;
        const fs::path video = out / "movie.mp4";
        const fs::path thumbnail = out / "movie.thm";
        const fs::path linked = folder / "linked.txt";
        touch(linked, kUsers);
        if (row.video_there)
            touch(video, kEarlier);
        switch (row.at_thumbnail) {
        case AtThumbnail::UsersFile: touch(thumbnail, kUsers); break;
        case AtThumbnail::ReadOnlyFile:
            touch(thumbnail, kUsers);
            fs::permissions(thumbnail, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            break;
        case AtThumbnail::Fifo: ASSERT_EQ(::mkfifo(thumbnail.c_str(), 0600), 0); break;
        case AtThumbnail::LinkToFile: fs::create_symlink(linked, thumbnail); break;
        case AtThumbnail::Folder: fs::create_directory(thumbnail); break;
        }
        _JOB_OPTIONS job = profile_job("PSP Video Format", video.string());
        RecordingReporter reporter;
        const ConversionResult result = at.title.convert(&job, row.replace, &reporter);
        EXPECT_EQ(result.end, ConversionEnd::Complete);
        const std::string message = with_folder(row.message, out);
        EXPECT_EQ(texts_of(reporter), message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
        EXPECT_EQ(reporter.states, std::vector<std::string>{"1 Convert complete"});
        const fs::path kept = row.replaced ? video : out / "movie (2).mp4";
        const fs::path kept_thumbnail = row.replaced ? thumbnail : out / "movie (2).thm";
        EXPECT_EQ(result.output_path, kept.string());
        EXPECT_EQ(result.thumbnail_path, kept_thumbnail.string());
        EXPECT_EQ(read_file(kept_thumbnail), thumbnail_of(kept));
        if (!row.replaced) {
            EXPECT_EQ(fs::exists(video), row.video_there);
            if (row.video_there) {
                EXPECT_EQ(read_file(video), kEarlier);
            }
            const fs::file_status status = fs::symlink_status(thumbnail);
            switch (row.at_thumbnail) {
            case AtThumbnail::UsersFile:
            case AtThumbnail::ReadOnlyFile: EXPECT_EQ(read_file(thumbnail), kUsers); break;
            case AtThumbnail::Fifo: EXPECT_EQ(status.type(), fs::file_type::fifo); break;
            case AtThumbnail::LinkToFile: EXPECT_EQ(status.type(), fs::file_type::symlink); break;
            case AtThumbnail::Folder: EXPECT_TRUE(fs::is_empty(thumbnail)); break;
            }
        }
        EXPECT_EQ(read_file(linked), kUsers);
        std::vector<std::string> names = {"movie (2).mp4", "movie (2).thm", "movie.mp4", "movie.thm"};
        if (row.replaced)
            names = {"movie.mp4", "movie.thm"};
        else if (!row.video_there)
            names = {"movie (2).mp4", "movie (2).thm", "movie.thm"};
        EXPECT_EQ(names_in(out), names);
    }
}

// A video saved as "movie (2).mp4" gets "movie (2).thm", and no thumbnail
// appears beside the name asked.
TEST(TranscoderThumbnail, TheThumbnailFollowsTheNameKept)
{
    const ScratchFolder scratch("thumbnail-follows");
    const fs::path& folder = scratch.path;
    CopiedTitle title(folder / "disc");
    ASSERT_TRUE(title.opened) << LastErrorText;
    const fs::path video = folder / "movie.mp4";
    touch(video, kEarlier);
    _JOB_OPTIONS job = profile_job("PSP Video Format", video.string());
    RecordingReporter reporter;
    const ConversionResult result = title.convert(&job, false, &reporter);
    EXPECT_EQ(result.end, ConversionEnd::Complete);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(result.output_path, (folder / "movie (2).mp4").string());
    EXPECT_EQ(result.not_replaced_reason, "The file \"" + video.string() + "\" already exists.");
    EXPECT_EQ(result.thumbnail_path, (folder / "movie (2).thm").string());
    EXPECT_EQ(read_file(folder / "movie (2).thm"), thumbnail_of(folder / "movie (2).mp4"));
    EXPECT_EQ(read_file(video), kEarlier);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"disc", "movie (2).mp4", "movie (2).thm", "movie.mp4"}));
}

struct RefusedRow {
    const char* label;
    std::string output;       // in the folder
    std::string message;      // %F the folder
    bool replace = true;      // the user agreed to replace
    bool there = false;       // an earlier file at the output's name
    bool read_only = false;   // ... and it is read-only
};

// Refused before the run: the output named as its own thumbnail, a
// thumbnail name that is a link to the source's VOB, and an output that
// would be kept beside what is there where no " (2)" name fits for it and
// its thumbnail -- nothing is converted only to be thrown away. Nothing
// changes.
TEST(TranscoderThumbnail, APairThatCannotBeIsRefusedBeforeTheRun)
{
    const std::string no_beside = " No name beside it fits the file system to keep the output under.";
    const std::string written(251, 'n');
    // Without an extension: " (2)" fits its 251 bytes, but not its ".thm".
    const std::string read_only(251, 'r');
    const RefusedRow rows[] = {
        {"own thumbnail", "clip.thm", "The output file \"%F/clip.thm\" would be its own thumbnail."},
        {"link to the VOB", "movie.mp4", "The output file \"%F/movie.thm\" is one of the source files."},
        // " (2)" fits the video's 255 bytes, but not its ".thm".
        {"thumbnail beside too long", written, "The file \"%F/" + written + "\" already exists." + no_beside, false,
         true},
        {"read-only 255-byte name", read_only, "The file \"%F/" + read_only + "\" is read-only." + no_beside, true,
         true, true},
    };
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.label);
        const ScratchFolder scratch("thumbnail-refused");
        const fs::path& folder = scratch.path;
        CopiedTitle title(folder / "disc");
        ASSERT_TRUE(title.opened) << LastErrorText;
        const fs::path vob = title.video_ts / "VTS_01_1.VOB";
        const std::string vob_before = read_file(vob);
        fs::create_symlink(vob, folder / "movie.thm");
        touch(folder / "clip.thm", kUsers);
        std::vector<std::string> names = {"clip.thm", "disc", "movie.thm"};
        const fs::path output = folder / row.output;
        if (row.there) {
            touch(output, kEarlier);
            names.push_back(row.output);
        }
        if (row.read_only)
            fs::permissions(output, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        _JOB_OPTIONS job = profile_job("PSP Video Format", output.string());
        job.output_format = av_guess_format(nullptr, "x.mp4", nullptr);
        RecordingReporter reporter;
        const ConversionResult result = title.convert(&job, row.replace, &reporter);
        const std::string message = with_folder(row.message, folder);
        EXPECT_EQ(result.end, ConversionEnd::Failed);
        EXPECT_EQ(job.status, 7);
        EXPECT_EQ(result.frames_done, 0);
        EXPECT_EQ(texts_of(reporter), std::vector<std::string>{"ERROR: " + message});
        EXPECT_EQ(result.output_path, "");
        EXPECT_EQ(read_file(vob), vob_before);
        EXPECT_EQ(read_file(folder / "clip.thm"), kUsers);
        if (row.there) {
            EXPECT_EQ(read_file(output), kEarlier);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names_in(folder), names);
    }
}

// A file that cannot be replaced comes to a 251-byte name without an
// extension while the run writes: no " (2)" name fits with its ".thm", so
// the pair can go nowhere, the earlier file stays, and the reason says so
// once.
TEST(TranscoderThumbnail, APairThatCanGoNowhereAtTheEndSaysWhyOnce)
{
    const ScratchFolder scratch("thumbnail-nowhere");
    const fs::path output = scratch / std::string(251, 'r');
    touch(output, kEarlier);
    fs::permissions(output, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    PrivateFile video, thumbnail;
    ASSERT_TRUE(WriteWholeFileBeside(output.string(), "new video", 9, &video));
    ASSERT_TRUE(WriteWholeFileBeside(output.string(), "new thumbnail", 13, &thumbnail));
    const PlacedOutput placed = PlaceOutput({output.string(), &video, &thumbnail, true}, ProtectedFilesOf(""), false);
    EXPECT_EQ(placed.path, "");
    EXPECT_EQ(placed.failure, "The file \"" + output.string() +
                                  "\" is read-only. No name beside it fits the file system to keep the output under.");
    EXPECT_EQ(read_file(output), kEarlier);
}

// Names that read as URLs are files: the thumbnail is made from the title
// just converted, not from "x.mp4" beside it nor from standard input.
TEST(TranscoderThumbnail, MadeFromTheFileJustWritten)
{
    const ScratchFolder scratch("thumbnail-urls");
    const fs::path& folder = scratch.path;
    CopiedTitle title(folder / "disc");
    ASSERT_TRUE(title.opened) << LastErrorText;
    // Decoys a URL would reach: another video under the plain name.
    fs::copy_file(fixture_path("transcoder/red-bframes.mp4"), folder / "x.mp4");
    fs::copy_file(fixture_path("transcoder/red-bframes.mp4"), folder / "y.mp4");
    const std::string decoy = thumbnail_of(folder / "x.mp4");
    // Standard input is an empty file here: a read of it ends at once.
    const int saved_input = ::dup(0);
    const int empty = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(::dup2(empty, 0), 0);
    ::close(empty);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    for (const std::string name : {"file:x.mp4", "pipe:y.mp4"}) {
        SCOPED_TRACE(name);
        _JOB_OPTIONS job = profile_job("PSP Video Format", name);
        RecordingReporter reporter;
        const ConversionResult result = title.convert(&job, false, &reporter);
        EXPECT_EQ(result.end, ConversionEnd::Complete);
        EXPECT_TRUE(result.messages.empty());
        EXPECT_EQ(result.output_path, name);
        const std::string thumbnail = name.substr(0, name.size() - 4) + ".thm";
        EXPECT_EQ(result.thumbnail_path, thumbnail);
        EXPECT_EQ(read_file(folder / thumbnail), thumbnail_of(folder / name));
        EXPECT_NE(read_file(folder / thumbnail), decoy);
        int width = 0, height = 0;
        double rgb[3] = {};
        EXPECT_TRUE(decode_picture_means((folder / thumbnail).string(), &width, &height, rgb));
        EXPECT_EQ(width, 160);
        EXPECT_EQ(height, 120);
    }
    fs::current_path(previous);
    ::dup2(saved_input, 0);
    ::close(saved_input);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"disc", "file:x.mp4", "file:x.thm", "pipe:y.mp4",
                                                          "pipe:y.thm", "x.mp4", "y.mp4"}));
}

// A pair is put in place as one step: when the thumbnail cannot take its
// name after the video has taken its own (or the video cannot), both
// earlier files stay byte for byte as they were and the new pair is kept
// under the " (2)" names, the run saying why.
TEST(TranscoderThumbnail, APairIsReplacedWholeOrNotAtAll)
{
    for (const char* refused : {"movie.thm", "movie.mp4"}) {
        SCOPED_TRACE(refused);
        TitleAndOutFolder at("thumbnail-pair");
        ASSERT_TRUE(at.title.opened) << LastErrorText;
        const fs::path& out = at.out;
        touch(out / "movie.mp4", kEarlier);
        touch(out / "movie.thm", kUsers);
        SetPlaceFaultHookForTesting(
            [&](const std::string& target) { return target == (out / refused).string() ? EPERM : 0; });
        _JOB_OPTIONS job = profile_job("PSP Video Format", (out / "movie.mp4").string());
        RecordingReporter reporter;
        const ConversionResult result = at.title.convert(&job, true, &reporter);
        SetPlaceFaultHookForTesting({});
        const std::string kept = (out / "movie (2).mp4").string();
        EXPECT_EQ(result.end, ConversionEnd::Complete);
        EXPECT_EQ(texts_of(reporter),
                  std::vector<std::string>{"WARNING: The output was saved as \"" + kept + "\": The file \"" +
                                           (out / refused).string() +
                                           "\" could not be replaced: Operation not permitted."});
        EXPECT_EQ(result.output_path, kept);
        EXPECT_EQ(result.thumbnail_path, (out / "movie (2).thm").string());
        EXPECT_EQ(read_file(out / "movie.mp4"), kEarlier);
        EXPECT_EQ(read_file(out / "movie.thm"), kUsers);
        EXPECT_EQ(read_file(out / "movie (2).thm"), thumbnail_of(kept));
        EXPECT_EQ(names_in(out), (std::vector<std::string>{"movie (2).mp4", "movie (2).thm", "movie.mp4", "movie.thm"}));
    }
}

// A thumbnail that cannot be written (its bytes refused, as on a full disk
// after the video's fitted) leaves the run incomplete with the reason, and
// an incomplete run replaces nothing, though the user agreed: the video
// alone takes the name when it is free, else goes beside.
TEST(TranscoderThumbnail, AThumbnailNotWrittenLeavesTheRunIncompleteAndReplacesNothing)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier pair" : "free names");
        TitleAndOutFolder at("thumbnail-not-written");
        ASSERT_TRUE(at.title.opened) << LastErrorText;
        const fs::path& out = at.out;
        if (earlier) {
            touch(out / "movie.mp4", kEarlier);
            touch(out / "movie.thm", kUsers);
        }
        SetWriteFaultHookForTesting(
            [&](const std::string& target) { return target == (out / "movie.thm").string() ? ENOSPC : 0; });
        _JOB_OPTIONS job = profile_job("PSP Video Format", (out / "movie.mp4").string());
        RecordingReporter reporter;
        const ConversionResult result = at.title.convert(&job, true, &reporter);
        SetWriteFaultHookForTesting({});
        const fs::path kept = out / (earlier ? "movie (2).mp4" : "movie.mp4");
        EXPECT_EQ(result.end, ConversionEnd::Incomplete);
        EXPECT_EQ(texts_of(reporter),
                  std::vector<std::string>{"ERROR: Could not write the thumbnail \"" +
                                           PspThumbnailPath(kept.string()) + "\": No space left on device."});
        EXPECT_TRUE(reporter.states.empty());
        EXPECT_EQ(result.output_path, kept.string());
        EXPECT_EQ(result.thumbnail_path, "");
        const ProbedOutput probed = probe_output(kept.string());
        ASSERT_NE(probed.first("video"), nullptr);
        EXPECT_EQ(probed.first("video")->frames, 59);  // 2 s at the PSP's 30000/1001
        if (earlier) {
            EXPECT_EQ(read_file(out / "movie.mp4"), kEarlier);
            EXPECT_EQ(read_file(out / "movie.thm"), kUsers);
            EXPECT_EQ(names_in(out), (std::vector<std::string>{"movie (2).mp4", "movie.mp4", "movie.thm"}));
        } else {
            EXPECT_EQ(names_in(out), std::vector<std::string>{"movie.mp4"});
        }
    }
}

}  // namespace

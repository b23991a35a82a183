// The writer every output goes through: private names beside the target,
// the rename that never replaces, and putting files in place as one step,
// on files made here.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/output_files.h"
#include "tests/support/refused_renames.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// ".STEM.part-", the private name before its six random letters.
std::string private_prefix(const std::string& stem)
{
    std::string prefix = ".";
    prefix += stem;
    prefix += ".part-";
    return prefix;
}

// The temporary name says whose it is and still fits the file system.
TEST(OutputFiles, TemporaryNamesShowTheirOutput)
{
    // Named private files (where unnamed ones are made, there is no name).
    const RefusedRenames named(kRefuseUnnamedFile);
    const ScratchFolder scratch("temporary-names");
    const fs::path& folder = scratch.path;
    // "é" is two bytes; a cut must not split it.
    const std::string accented = std::string(242, 'a') + "\xc3\xa9" + ".mp4";
    const struct {
        std::string output;
        std::string prefix;  // the temporary name without its six random letters
    } rows[] = {
        {"film.mp4", ".film.mp4.part-"},
        {std::string(251, 'n') + ".mpg", private_prefix(std::string(242, 'n'))},
        {accented, private_prefix(std::string(242, 'a'))},
        {std::string(241, 'b') + "\xc3\xa9" + ".mp4", private_prefix(std::string(241, 'b'))},
        {std::string(240, 'c') + "\xc3\xa9" + ".mp4", private_prefix(std::string(240, 'c') + "\xc3\xa9")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.output.size());
        std::string temporary;
        const int descriptor = CreateTemporaryBeside((folder / row.output).string(), &temporary);
        ASSERT_GE(descriptor, 0);
        ::close(descriptor);
        const std::string name = fs::path(temporary).filename().string();
        EXPECT_EQ(fs::path(temporary).parent_path(), folder);
        EXPECT_EQ(name.substr(0, name.size() - 6), row.prefix);
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(fs::is_regular_file(temporary));
        fs::remove(temporary);
    }
}

TEST(OutputFiles, RenameNeverReplaces)
{
    const ScratchFolder scratch("rename");
    const fs::path& folder = scratch.path;
    touch(folder / "new", "new");
    touch(folder / "old", "old");
    EXPECT_FALSE(RenameWithoutReplacing((folder / "new").string(), (folder / "old").string()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(folder / "old"), "old");
    EXPECT_TRUE(RenameWithoutReplacing((folder / "new").string(), (folder / "free").string()));
    EXPECT_EQ(read_file(folder / "free"), "new");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"free", "old"}));
}

// A temporary has the mode of any new file, and making one never touches
// the process's umask: a file another thread makes meanwhile keeps the
// usual mode.
TEST(OutputFiles, TemporariesLeaveTheUmaskAlone)
{
    const ScratchFolder scratch("umask");
    const mode_t before = ::umask(022);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 3000; ++i) {
            std::string temporary;
            const int descriptor = CreateTemporaryBeside((scratch / "out.mp4").string(), &temporary);
            ASSERT_GE(descriptor, 0);
            struct stat s {};
            ::fstat(descriptor, &s);
            EXPECT_EQ(s.st_mode & 07777, 0644u);
            ::close(descriptor);
            ::unlink(temporary.c_str());
        }
        done = true;
    });
    int made = 0;
    std::vector<mode_t> wrong;
    while (!done) {
        const std::string name = (scratch / ("other-" + std::to_string(made++))).string();
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(descriptor, 0);
        struct stat s {};
        ::fstat(descriptor, &s);
        if ((s.st_mode & 07777) != 0644)
            wrong.push_back(s.st_mode & 07777);
        ::close(descriptor);
        ::unlink(name.c_str());
    }
    writer.join();
    ::umask(before);
    EXPECT_EQ(wrong, std::vector<mode_t>{});
}

// Files the test made, held by descriptor as the writer's own are (the
// writer places nothing by its name alone).
class Held {
public:
    ~Held()
    {
        for (const int descriptor : descriptors_)
            ::close(descriptor);
    }
    FilePlacement at(const fs::path& file, const fs::path& target)
    {
        const int descriptor = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        descriptors_.push_back(descriptor);
        return {file.string(), target.string(), descriptor};
    }

private:
    std::vector<int> descriptors_;
};

struct PlaceRow {
    const char* name;
    bool video_there;      // "old video" at out.mp4 before
    bool thumbnail_there;  // "old thumbnail" at out.thm before
    bool replace;
    const char* fail_at;   // the target whose rename the hook fails, or ""
    bool placed;
    const char* video_after;
    const char* thumbnail_after;
    std::vector<std::string> names_after;  // the whole folder
};

// The writer's tables run on every kind of file system: with every rename
// primitive, and with those exFAT, vfat and NFS refuse.
class OutputFilesOn : public testing::TestWithParam<RenameRefusalCase> {};

std::string case_name(const testing::TestParamInfo<RenameRefusalCase>& info) { return std::string(info.param.name); }

// Either both files are in place or both earlier ones are as they were,
// with the new pair still at its temporary names for the caller.
TEST_P(OutputFilesOn, APairIsPlacedWholeOrNotAtAll)
{
    const RefusedRenames refused(GetParam().refused, GetParam().error);
    const PlaceRow rows[] = {
        {"both free", false, false, false, "", true, "new video", "new thumbnail", {"out.mp4", "out.thm"}},
        {"both free, replacing", false, false, true, "", true, "new video", "new thumbnail", {"out.mp4", "out.thm"}},
        {"both there, replacing", true, true, true, "", true, "new video", "new thumbnail", {"out.mp4", "out.thm"}},
        {"only the thumbnail there, replacing", false, true, true, "", true, "new video", "new thumbnail",
         {"out.mp4", "out.thm"}},
        {"only the thumbnail there, not replacing", false, true, false, "", false, "", "old thumbnail",
         {"new.mp4", "new.thm", "out.thm"}},
        {"video there, not replacing", true, false, false, "", false, "old video", "",
         {"new.mp4", "new.thm", "out.mp4"}},
        {"thumbnail's rename fails after the video's", true, true, true, "out.thm", false, "old video",
         "old thumbnail", {"new.mp4", "new.thm", "out.mp4", "out.thm"}},
        {"video's rename fails", true, true, true, "out.mp4", false, "old video", "old thumbnail",
         {"new.mp4", "new.thm", "out.mp4", "out.thm"}},
        {"thumbnail's rename fails, nothing there", false, false, false, "out.thm", false, "", "",
         {"new.mp4", "new.thm"}},
    };
    for (const PlaceRow& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchFolder scratch("place");
        touch(scratch / "new.mp4", "new video");
        touch(scratch / "new.thm", "new thumbnail");
        if (row.video_there)
            touch(scratch / "out.mp4", "old video");
        if (row.thumbnail_there)
            touch(scratch / "out.thm", "old thumbnail");
        const std::string fail_at = row.fail_at[0] ? (scratch / row.fail_at).string() : std::string();
        SetPlaceFaultHookForTesting([&](const std::string& target) { return target == fail_at ? EPERM : 0; });
        errno = 0;
        Held held;
        const bool placed = PlaceFiles({held.at(scratch / "new.mp4", scratch / "out.mp4"),
                                        held.at(scratch / "new.thm", scratch / "out.thm")},
                                       row.replace);
        const int error = errno;
        SetPlaceFaultHookForTesting({});
        EXPECT_EQ(placed, row.placed);
        if (!placed) {
            EXPECT_EQ(error, row.fail_at[0] ? EPERM : EEXIST);
        }
        EXPECT_EQ(read_file(scratch / "out.mp4"), row.video_after);
        EXPECT_EQ(read_file(scratch / "out.thm"), row.thumbnail_after);
        if (!placed) {
            EXPECT_EQ(read_file(scratch / "new.mp4"), "new video");
            EXPECT_EQ(read_file(scratch / "new.thm"), "new thumbnail");
        }
        EXPECT_EQ(names_in(scratch), row.names_after);
    }
}

// A placement without a temporary takes what is at its target away, in
// the same step as the files placed with it: only when replacing, and it
// comes back when the step fails.
TEST_P(OutputFilesOn, ARemovalGoesWithTheStep)
{
    const RefusedRenames refused(GetParam().refused, GetParam().error);
    const struct {
        const char* name;
        bool thumbnail_there;
        bool replace;
        bool removal_first;
        const char* fail_at;
        bool placed;
        int error;
        std::vector<std::string> names_after;  // the whole folder
        const char* thumbnail_after;
    } rows[] = {
        {"nothing to remove", false, false, false, "", true, 0, {"out.mp4"}, ""},
        {"removed", true, true, false, "", true, 0, {"out.mp4"}, ""},
        {"removed first", true, true, true, "", true, 0, {"out.mp4"}, ""},
        {"not replacing", true, false, false, "", false, EEXIST, {"new.mp4", "out.thm"}, "old thumbnail"},
        {"the removal fails", true, true, false, "out.thm", false, EPERM, {"new.mp4", "out.thm"}, "old thumbnail"},
        {"the video fails after the removal", true, true, true, "out.mp4", false, EPERM, {"new.mp4", "out.thm"},
         "old thumbnail"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchFolder scratch("place-removal");
        touch(scratch / "new.mp4", "new video");
        if (row.thumbnail_there)
            touch(scratch / "out.thm", "old thumbnail");
        const std::string fail_at = row.fail_at[0] ? (scratch / row.fail_at).string() : std::string();
        SetPlaceFaultHookForTesting([&](const std::string& target) { return target == fail_at ? EPERM : 0; });
        errno = 0;
        Held held;
        std::vector<FilePlacement> files = {held.at(scratch / "new.mp4", scratch / "out.mp4"),
                                            {"", (scratch / "out.thm").string()}};
        if (row.removal_first)
            std::swap(files[0], files[1]);
        const bool placed = PlaceFiles(files, row.replace);
        const int error = errno;
        SetPlaceFaultHookForTesting({});
        EXPECT_EQ(placed, row.placed);
        if (!placed) {
            EXPECT_EQ(error, row.error);
        }
        EXPECT_EQ(names_in(scratch), row.names_after);
        EXPECT_EQ(read_file(scratch / "out.thm"), row.thumbnail_after);
    }
}

enum class AtTarget { Folder, LinkToFile, DanglingLink, Fifo };

// Only a regular file is replaced or removed: a folder, a link or a fifo
// that came to a name stays as it is, and the step fails, for an output
// placed over it and for a removal alike.
TEST_P(OutputFilesOn, NothingButAFileIsReplaced)
{
    const RefusedRenames refused(GetParam().refused, GetParam().error);
    const struct {
        const char* name;
        AtTarget at;
        bool removal;  // a placement without a temporary
        int error;
    } rows[] = {
        {"folder", AtTarget::Folder, false, EISDIR},
        {"link to a file", AtTarget::LinkToFile, false, EEXIST},
        {"dangling link", AtTarget::DanglingLink, false, EEXIST},
        {"fifo", AtTarget::Fifo, false, EEXIST},
        {"folder, removal", AtTarget::Folder, true, EISDIR},
        {"link to a file, removal", AtTarget::LinkToFile, true, EEXIST},
        {"fifo, removal", AtTarget::Fifo, true, EEXIST},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchFolder scratch("place-not-a-file");
        touch(scratch / "new.mp4", "new video");
        touch(scratch / "kept.txt", "a user's file");
        const fs::path out = scratch / "out.mp4";
        switch (row.at) {
        case AtTarget::Folder: fs::create_directory(out); break;
        case AtTarget::LinkToFile: fs::create_symlink(scratch / "kept.txt", out); break;
        case AtTarget::DanglingLink: fs::create_symlink(scratch / "nowhere", out); break;
        case AtTarget::Fifo: ASSERT_EQ(::mkfifo(out.c_str(), 0644), 0); break;
        }
        const fs::file_type before = fs::symlink_status(out).type();
        PlaceFailure failure;
        errno = 0;
        Held held;
        const bool placed = PlaceFiles({row.removal ? FilePlacement{"", out.string()}
                                                    : held.at(scratch / "new.mp4", out)},
                                       true, &failure);
        EXPECT_FALSE(placed);
        EXPECT_EQ(errno, row.error);
        EXPECT_EQ(failure.target, out.string());
        EXPECT_EQ(fs::symlink_status(out).type(), before);
        EXPECT_EQ(read_file(scratch / "new.mp4"), "new video");
        EXPECT_EQ(read_file(scratch / "kept.txt"), "a user's file");
        EXPECT_EQ(names_in(scratch), (std::vector<std::string>{"kept.txt", "new.mp4", "out.mp4"}));
    }
}

mode_t mode_of(const fs::path& path)
{
    struct stat s {};
    ::lstat(path.c_str(), &s);
    return s.st_mode & 07777;
}

// A replaced file's permission bits stay with its name: a private file
// stays private. A file put at a free name keeps the mode it was made with.
TEST_P(OutputFilesOn, ReplacingKeepsTheEarlierFilesMode)
{
    const RefusedRenames refused(GetParam().refused, GetParam().error);
    for (const mode_t earlier : {mode_t(0600), mode_t(0640), mode_t(0664), mode_t(0)}) {
        SCOPED_TRACE(earlier);
        const ScratchFolder scratch("place-mode");
        touch(scratch / "new.mp4", "new video");
        ASSERT_EQ(::chmod((scratch / "new.mp4").c_str(), 0644), 0);
        if (earlier) {
            touch(scratch / "out.mp4", "old video");
            ASSERT_EQ(::chmod((scratch / "out.mp4").c_str(), earlier), 0);
        }
        Held held;
        ASSERT_TRUE(PlaceFiles({held.at(scratch / "new.mp4", scratch / "out.mp4")}, true));
        EXPECT_EQ(read_file(scratch / "out.mp4"), "new video");
        EXPECT_EQ(mode_of(scratch / "out.mp4"), earlier ? earlier : 0644);
        EXPECT_EQ(names_in(scratch), std::vector<std::string>{"out.mp4"});
    }
}

// When the undo of a failed step cannot put the user's earlier file back,
// that file is kept whole under a name the failure reports -- one that
// says what it is where the file system had to move it aside -- and
// nothing removes it.
TEST_P(OutputFilesOn, AFailedUndoKeepsTheEarlierFileUnderAReportedName)
{
    const RefusedRenames refused(GetParam().refused, GetParam().error);
    const ScratchFolder scratch("place-undo-fails");
    touch(scratch / "new.mp4", "new video");
    touch(scratch / "new.thm", "new thumbnail");
    touch(scratch / "out.mp4", "old video");
    const std::string video = (scratch / "out.mp4").string();
    const std::string thumbnail = (scratch / "out.thm").string();
    // The thumbnail's step fails, and so does every later rename back to
    // the video's name.
    int video_renames = 0;
    SetPlaceFaultHookForTesting([&](const std::string& target) {
        if (target == thumbnail)
            return EIO;
        return target == video && ++video_renames > 1 ? EIO : 0;
    });
    PlaceFailure failure;
    errno = 0;
    Held held;
    const bool placed = PlaceFiles({held.at(scratch / "new.mp4", video), held.at(scratch / "new.thm", thumbnail)},
                                   true, &failure);
    const int error = errno;
    SetPlaceFaultHookForTesting({});
    EXPECT_FALSE(placed);
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(failure.target, thumbnail);
    ASSERT_EQ(failure.stranded.size(), 1u);
    EXPECT_EQ(failure.stranded[0].target, video);
    const std::string now_at = fs::path(failure.stranded[0].now_at).filename().string();
    EXPECT_EQ(read_file(failure.stranded[0].now_at), "old video");
    // Exchanged, the earlier file sits at the new file's name, the new one
    // at the target; moved aside (no exchange), at a name of its own that
    // says what it is -- never a partial output's -- and the new file went
    // back to its own name.
    if (GetParam().refused & kRefuseExchange) {
        EXPECT_EQ(now_at.substr(0, now_at.size() - 6), ".out.mp4.earlier-");
        EXPECT_FALSE(fs::exists(video));
        EXPECT_EQ(read_file(scratch / "new.mp4"), "new video");
        EXPECT_EQ(names_in(scratch), (std::vector<std::string>{now_at, "new.mp4", "new.thm"}));
    } else {
        EXPECT_EQ(now_at, "new.mp4");
        EXPECT_EQ(read_file(video), "new video");
        EXPECT_EQ(names_in(scratch), (std::vector<std::string>{"new.mp4", "new.thm", "out.mp4"}));
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, OutputFilesOn, testing::ValuesIn(kEveryRefusalAnswer), case_name);

TEST(OutputFiles, AWholeFileIsWrittenBesideItsTarget)
{
    const ScratchFolder scratch("whole-file");
    PrivateFile file;
    ASSERT_TRUE(WriteWholeFileBeside((scratch / "log.txt").string(), "statistics", 10, &file));
    ASSERT_TRUE(PlaceFiles({PlacementOf(file, (scratch / "log.txt").string())}, false));
    EXPECT_EQ(read_file(scratch / "log.txt"), "statistics");
    EXPECT_EQ(names_in(scratch), std::vector<std::string>{"log.txt"});
    // Into a folder that is not there: nothing made, the reason kept.
    PrivateFile none;
    EXPECT_FALSE(WriteWholeFileBeside((scratch / "missing" / "log.txt").string(), "x", 1, &none));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(none.is_open());
}

}  // namespace

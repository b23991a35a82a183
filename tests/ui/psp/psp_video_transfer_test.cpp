// One video and its thumbnail copied or deleted: which files the target
// ends with, and the failure lines, for every way a copy can end.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/output_files.h"
#include "tests/support/fixtures.h"
#include "tests/support/refused_renames.h"
#include "tests/support/scratch_folder.h"
#include "ui/psp_video_transfer.h"

namespace fs = std::filesystem;

namespace {

// What folder_files gives for a folder, a symbolic link and a fifo, and
// what `put` makes of them: a folder with a file in it, a link to the
// user's notes (kNotes, beside the folders), a fifo.
constexpr const char* kFolder = "<folder>";
constexpr const char* kLink = "<link to my notes>";
constexpr const char* kFifo = "<fifo>";
constexpr const char* kNotes = "my notes";

// Every name in `folder` with its bytes (never read through a link or from
// a fifo): a temporary left behind shows.
std::map<std::string, std::string> folder_files(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        files[entry.path().filename().string()] = fs::is_symlink(status) ? kLink
                                                  : fs::is_fifo(status)  ? kFifo
                                                  : fs::is_directory(status) ? kFolder
                                                                             : read_file(entry.path());
    }
    return files;
}

std::string random_bytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

class Transfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        fresh();
        av_log_set_level(AV_LOG_QUIET);
    }
    // An empty "from" and "to", the earlier ones gone first.
    void fresh()
    {
        scratch_.reset();
        scratch_ = std::make_unique<ScratchFolder>("psp-transfer");
        fs::create_directories(from_());
        fs::create_directories(to_());
    }
    fs::path from_() const { return *scratch_ / "from"; }
    fs::path to_() const { return *scratch_ / "to"; }
    fs::path notes_() const { return *scratch_ / "notes.txt"; }
    void put(const fs::path& folder, const std::map<std::string, std::string>& files)
    {
        for (const auto& [name, bytes] : files) {
            if (bytes == kFolder) {
                fs::create_directories(folder / name);
                touch(folder / name / "inside", "x");
            } else if (bytes == kLink) {
                // Read-only, as a changed mode shows.
                touch(notes_(), kNotes);
                fs::permissions(notes_(), fs::perms::owner_read | fs::perms::group_read);
                fs::create_symlink(notes_(), folder / name);
            } else if (bytes == kFifo) {
                ASSERT_EQ(::mkfifo((folder / name).c_str(), 0644), 0);
            } else {
                touch(folder / name, bytes);
            }
        }
    }
    // The user's notes a link leads to are as they were made, when there.
    void expect_notes_untouched()
    {
        if (!fs::exists(notes_()))
            return;
        EXPECT_EQ(read_file(notes_()), kNotes);
        EXPECT_EQ(fs::status(notes_()).permissions(), fs::perms::owner_read | fs::perms::group_read);
    }

    std::unique_ptr<ScratchFolder> scratch_;
    PosixFileCopier copier_;
    std::vector<std::string> failures_;
};

// The copies are placed under each set of rename primitives a file system
// may lack (a player's FAT takes no exchange and has no hard links).
class TransferOnEachFileSystem : public Transfer, public ::testing::WithParamInterface<RenameRefusalCase> {
protected:
    const RefusedRenames refused_{GetParam().refused, GetParam().error};
    // The copies have private names (the file system makes no unnamed file).
    bool named() const { return GetParam().refused & (kRefuseUnnamedFile | kRefuseHardLink); }
};

INSTANTIATE_TEST_SUITE_P(Renames, TransferOnEachFileSystem, ::testing::ValuesIn(kRenameRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TransferCase {
    const char* name;
    std::map<std::string, std::string> from;  // source folder before
    std::map<std::string, std::string> to;    // target folder before
    const char* source;
    bool make_thumbnail;
    bool replace;
    int cancel_at;        // the progress call that cancels, or -1
    const char* fail_at;  // the target name whose placing the hook fails, or ""
    CopyStatus status;
    std::map<std::string, std::string> to_after;
    std::vector<std::string> failures;
};

TEST_P(TransferOnEachFileSystem, TheVideoAndItsThumbnailArePlacedTogetherOrNotAtAll)
{
    const TransferCase cases[] = {
        {"thumbnail copied", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {}, "a.mp4", false, false, -1, "",
         CopyStatus::Copied, {{"v.MP4", "video"}, {"v.thm", "picture"}}, {}},
        {"old pair replaced", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {{"v.MP4", "old"}, {"v.thm", "old"}},
         "a.mp4", false, true, -1, "", CopyStatus::Copied, {{"v.MP4", "video"}, {"v.thm", "picture"}}, {}},
        {"old thumbnail goes with its video", {{"a.mp4", "video"}}, {{"v.MP4", "old"}, {"v.thm", "old"}}, "a.mp4",
         false, true, -1, "", CopyStatus::Copied, {{"v.MP4", "video"}}, {}},
        {"a thumbnail alone, replaced", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {{"v.thm", "old"}}, "a.mp4",
         false, true, -1, "", CopyStatus::Copied, {{"v.MP4", "video"}, {"v.thm", "picture"}}, {}},
        {"a thumbnail alone, removed", {{"a.mp4", "video"}}, {{"v.thm", "old"}}, "a.mp4", false, true, -1, "",
         CopyStatus::Copied, {{"v.MP4", "video"}}, {}},
        // Without the user's agreement nothing at the target changes.
        {"pair there, not agreed", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {{"v.MP4", "old"}, {"v.thm", "old"}},
         "a.mp4", false, false, -1, "", CopyStatus::Failed, {{"v.MP4", "old"}, {"v.thm", "old"}},
         {"a.mp4: v.MP4: File exists"}},
        {"a thumbnail alone, not agreed", {{"a.mp4", "video"}}, {{"v.thm", "old"}}, "a.mp4", true, false, -1, "",
         CopyStatus::Failed, {{"v.thm", "old"}}, {"a.mp4: v.thm: File exists"}},
        // Nothing but a regular file is replaced or removed, even when the
        // user agreed: a folder, a link or a fifo stays, and the line
        // names the file that failed.
        {"a folder at the thumbnail's name", {{"a.mp4", "video"}}, {{"v.MP4", "old"}, {"v.thm", kFolder}}, "a.mp4",
         false, true, -1, "", CopyStatus::Failed, {{"v.MP4", "old"}, {"v.thm", kFolder}},
         {"a.mp4: v.thm: Is a directory"}},
        {"a link at the video's name", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {{"v.MP4", kLink}}, "a.mp4",
         false, true, -1, "", CopyStatus::Failed, {{"v.MP4", kLink}}, {"a.mp4: v.MP4: File exists"}},
        {"a link at the video's name, not agreed", {{"a.mp4", "video"}}, {{"v.MP4", kLink}}, "a.mp4", false, false,
         -1, "", CopyStatus::Failed, {{"v.MP4", kLink}}, {"a.mp4: v.MP4: File exists"}},
        {"a link at the thumbnail's name", {{"a.mp4", "video"}, {"a.thm", "picture"}},
         {{"v.MP4", "old"}, {"v.thm", kLink}}, "a.mp4", false, true, -1, "", CopyStatus::Failed,
         {{"v.MP4", "old"}, {"v.thm", kLink}}, {"a.mp4: v.thm: File exists"}},
        {"a link at the thumbnail's name, none copied", {{"a.mp4", "video"}}, {{"v.thm", kLink}}, "a.mp4", false,
         true, -1, "", CopyStatus::Failed, {{"v.thm", kLink}}, {"a.mp4: v.thm: File exists"}},
        {"a fifo at the video's name", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {{"v.MP4", kFifo}}, "a.mp4",
         false, true, -1, "", CopyStatus::Failed, {{"v.MP4", kFifo}}, {"a.mp4: v.MP4: File exists"}},
        {"a fifo at the thumbnail's name", {{"a.mp4", "video"}, {"a.thm", "picture"}},
         {{"v.MP4", "old"}, {"v.thm", kFifo}}, "a.mp4", false, true, -1, "", CopyStatus::Failed,
         {{"v.MP4", "old"}, {"v.thm", kFifo}}, {"a.mp4: v.thm: File exists"}},
        // The video is in place when removing the old thumbnail fails: the
        // old video comes back.
        {"old thumbnail cannot go", {{"a.mp4", "video"}}, {{"v.MP4", "old"}, {"v.thm", "old"}}, "a.mp4", false, true,
         -1, "v.thm", CopyStatus::Failed, {{"v.MP4", "old"}, {"v.thm", "old"}},
         {"a.mp4: v.thm: Operation not permitted"}},
        {"new thumbnail cannot be placed", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {}, "a.mp4", false, false, -1,
         "v.thm", CopyStatus::Failed, {}, {"a.mp4: v.thm: Operation not permitted"}},
        {"undecodable video: no thumbnail made, no failure", {{"a.mp4", "video"}}, {}, "a.mp4", true, false, -1, "",
         CopyStatus::Copied, {{"v.MP4", "video"}}, {}},
        {"missing source", {}, {{"v.MP4", "old"}, {"v.thm", "old"}}, "a.mp4", true, true, -1, "", CopyStatus::Failed,
         {{"v.MP4", "old"}, {"v.thm", "old"}}, {"a.mp4: v.MP4: No such file or directory"}},
        {"cancelled", {{"a.mp4", "video"}, {"a.thm", "picture"}}, {{"v.MP4", "old"}, {"v.thm", "old"}}, "a.mp4", true,
         true, 0, "", CopyStatus::Cancelled, {{"v.MP4", "old"}, {"v.thm", "old"}}, {}},
        // The video is whole (two progress calls); the thumbnail's copy is
        // cancelled, so the video is not placed either.
        {"thumbnail's copy cancelled", {{"a.mp4", "video"}, {"a.thm", "picture"}},
         {{"v.MP4", "old"}, {"v.thm", "old"}}, "a.mp4", true, true, 2, "", CopyStatus::Cancelled,
         {{"v.MP4", "old"}, {"v.thm", "old"}}, {}},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        failures_.clear();
        put(from_(), c.from);
        put(to_(), c.to);
        const std::string fail_at = c.fail_at[0] ? (to_() / c.fail_at).string() : std::string();
        SetPlaceFaultHookForTesting([&](const std::string& target) { return target == fail_at ? EPERM : 0; });
        int calls = 0;
        const CopyStatus status = CopyVideoWithThumbnail(
            copier_, (from_() / c.source).string(), (to_() / "v.MP4").string(), {c.make_thumbnail, c.replace},
            [&](uint64_t, uint64_t) { return calls++ != c.cancel_at; }, &failures_);
        SetPlaceFaultHookForTesting({});
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(folder_files(to_()), c.to_after);
        EXPECT_EQ(failures_, c.failures);
        EXPECT_EQ(folder_files(from_()), c.from);
        expect_notes_untouched();
    }
}

// When putting the old video back fails too (after its thumbnail could not
// go), the line says where the user's old video now is, and the copy never
// removes it there. Where the names were exchanged and cannot be swapped
// back, the new video holds the name: the copy is made.
TEST_P(TransferOnEachFileSystem, AnOldVideoThatCannotBePutBackIsKeptAndNamed)
{
    put(from_(), {{"a.mp4", "video"}});
    put(to_(), {{"v.MP4", "old"}, {"v.thm", "old picture"}});
    const std::string video = (to_() / "v.MP4").string();
    const std::string thumbnail = (to_() / "v.thm").string();
    int video_steps = 0;
    SetPlaceFaultHookForTesting([&](const std::string& target) {
        if (target == thumbnail)
            return EPERM;
        return target == video && video_steps++ > 0 ? EPERM : 0;
    });
    const CopyStatus status =
        CopyVideoWithThumbnail(copier_, (from_() / "a.mp4").string(), video, {false, true}, {}, &failures_);
    SetPlaceFaultHookForTesting({});
    const bool exchanged = !(GetParam().refused & kRefuseExchange);
    EXPECT_EQ(status, exchanged ? CopyStatus::Copied : CopyStatus::Failed);
    if (exchanged) {
        EXPECT_EQ(read_file(video), "video");
    }
    ASSERT_EQ(failures_.size(), 1u);
    // The new video said where it holds the name; then where the old one is.
    std::string head = "a.mp4: v.thm: Operation not permitted.";
    if (exchanged)
        head.append(" \"").append(video).append("\" holds its new file.");
    head.append(" The earlier file \"").append(video).append("\" could not be put back and is now \"");
    ASSERT_EQ(failures_[0].substr(0, head.size()), head);
    const std::string now_at = failures_[0].substr(head.size(), failures_[0].size() - head.size() - 2);
    EXPECT_EQ(failures_[0].substr(failures_[0].size() - 2), "\".");
    EXPECT_EQ(fs::path(now_at).parent_path(), to_());
    EXPECT_EQ(read_file(now_at), "old");
    EXPECT_EQ(read_file(thumbnail), "old picture");
}

TEST_F(Transfer, AMadeThumbnailIsA160By120PictureOfTheVideo)
{
    fs::copy_file(fixture_path("psp/plain.mp4"), from_() / "plain.mp4");
    EXPECT_EQ(CopyVideoWithThumbnail(copier_, (from_() / "plain.mp4").string(), (to_() / "v.MP4").string(),
                                     {true, false}, {}, &failures_),
              CopyStatus::Copied);
    EXPECT_EQ(failures_, std::vector<std::string>{});
    const auto files = folder_files(to_());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("v.MP4"), read_file(from_() / "plain.mp4"));
    // JPEG start of image, then a baseline frame of 120 rows of 160.
    const std::string& jpeg = files.at("v.thm");
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(uint8_t(jpeg[0]), 0xFF);
    EXPECT_EQ(uint8_t(jpeg[1]), 0xD8);
    const size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    ASSERT_GE(jpeg.size(), frame + 9);
    EXPECT_EQ((uint8_t(jpeg[frame + 5]) << 8) | uint8_t(jpeg[frame + 6]), 120);
    EXPECT_EQ((uint8_t(jpeg[frame + 7]) << 8) | uint8_t(jpeg[frame + 8]), 160);
}

// A thumbnail made from the copied video that the player refuses to hold:
// the video goes alone, and the line names the source and the thumbnail's
// target.
TEST_F(Transfer, AMadeThumbnailThatCannotBeWrittenIsReportedWithItsTarget)
{
    fs::copy_file(fixture_path("psp/plain.mp4"), from_() / "plain.mp4");
    const std::string thumbnail = (to_() / "v.thm").string();
    SetWriteFaultHookForTesting([&](const std::string& target) { return target == thumbnail ? ENOSPC : 0; });
    const CopyStatus status = CopyVideoWithThumbnail(copier_, (from_() / "plain.mp4").string(),
                                                     (to_() / "v.MP4").string(), {true, false}, {}, &failures_);
    SetWriteFaultHookForTesting({});
    EXPECT_EQ(status, CopyStatus::Copied);
    EXPECT_EQ(failures_, std::vector<std::string>{"plain.mp4: v.thm: the thumbnail could not be written"});
    EXPECT_EQ(folder_files(to_()), (std::map<std::string, std::string>{{"v.MP4", read_file(from_() / "plain.mp4")}}));
}

// Two copies to one name at once, each in its own thread: both hold their
// copy beside the target at the same moment (no file is shared), then the
// first ends before the second goes on. The target ends as one whole copy,
// and no temporary is left.
TEST_P(TransferOnEachFileSystem, TwoCopiesOfOneNameAtOnceShareNothing)
{
    constexpr size_t kSize = 3 * (1 << 20) + 11;
    const std::string first_bytes = random_bytes(kSize, 1);
    const std::string second_bytes = random_bytes(kSize, 2);
    struct Case {
        bool replace;
        std::vector<std::string> first_failures, second_failures;
        const std::string* target_after;
    };
    const Case cases[] = {
        {true, {}, {}, &second_bytes},
        {false, {}, {"second.mp4: M4V00001.MP4: File exists"}, &first_bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace);
        fresh();
        touch(from_() / "first.mp4", first_bytes);
        touch(from_() / "second.mp4", second_bytes);
        const std::string target = (to_() / "M4V00001.MP4").string();
        std::mutex mutex;
        std::condition_variable changed;
        bool first_waiting = false, second_seen = false, first_done = false;
        std::vector<std::string> seen;  // the target folder while both copy
        const auto wait_for = [&](std::unique_lock<std::mutex>& lock, const bool& flag) {
            return changed.wait_for(lock, std::chrono::seconds(20), [&] { return flag; });
        };
        std::vector<std::string> first_failures, second_failures;
        std::thread first([&] {
            CopyVideoWithThumbnail(copier_, (from_() / "first.mp4").string(), target, {false, c.replace},
                                   [&, call = 0](uint64_t, uint64_t) mutable {
                                       if (call++ == 1) {
                                           std::unique_lock<std::mutex> lock(mutex);
                                           first_waiting = true;
                                           changed.notify_all();
                                           EXPECT_TRUE(wait_for(lock, second_seen));
                                       }
                                       return true;
                                   },
                                   &first_failures);
            std::lock_guard<std::mutex> lock(mutex);
            first_done = true;
            changed.notify_all();
        });
        std::thread second([&] {
            CopyVideoWithThumbnail(copier_, (from_() / "second.mp4").string(), target, {false, c.replace},
                                   [&, call = 0](uint64_t, uint64_t) mutable {
                                       if (call++ == 1) {
                                           std::unique_lock<std::mutex> lock(mutex);
                                           EXPECT_TRUE(wait_for(lock, first_waiting));
                                           seen = names_in(to_());
                                           second_seen = true;
                                           changed.notify_all();
                                           EXPECT_TRUE(wait_for(lock, first_done));
                                       }
                                       return true;
                                   },
                                   &second_failures);
        });
        first.join();
        second.join();
        // Unnamed copies are not in the folder at all.
        ASSERT_EQ(seen.size(), named() ? 2u : 0u);
        for (const std::string& name : seen)
            EXPECT_EQ(name.substr(0, name.size() - 6), ".M4V00001.MP4.part-");
        EXPECT_EQ(first_failures, c.first_failures);
        EXPECT_EQ(second_failures, c.second_failures);
        EXPECT_EQ(names_in(to_()), (std::vector<std::string>{"M4V00001.MP4"}));
        EXPECT_TRUE(read_file(target) == *c.target_after) << "the target is not one whole copy";
    }
}

// Before a copy the one rule decides: a free pair is copied, writable files
// there are asked about (where the user can be asked: a copy to the name
// the video has), and anything else is refused before any question, its
// line naming the file that refuses the copy.
TEST_F(Transfer, TheOneRuleDecidesBeforeACopy)
{
    using Action = VideoCopyDecision::Action;
    struct Case {
        const char* name;
        std::map<std::string, std::string> to;
        bool can_ask;
        Action action;
        std::string text;  // the target's folder is written "@"
    };
    const Case cases[] = {
        {"free", {}, true, Action::Copy, ""},
        {"others only", {{"w.MP4", "other"}, {"v.MP4.part", "old scratch"}}, true, Action::Copy, ""},
        {"video", {{"v.MP4", "old"}}, true, Action::Ask,
         "\"v.MP4\" already exists in the folder \"@\".\nDo you want to replace it?"},
        {"thumbnail", {{"v.thm", "old"}}, true, Action::Ask,
         "\"v.thm\" already exists in the folder \"@\".\nDo you want to replace it?"},
        {"both", {{"v.MP4", "old"}, {"v.thm", "old"}}, true, Action::Ask,
         "\"v.MP4\" and \"v.thm\" already exist in the folder \"@\".\nDo you want to replace them?"},
        {"a folder at the thumbnail's name", {{"v.MP4", "old"}, {"v.thm", kFolder}}, true, Action::Refuse,
         "a.mp4: \"@/v.thm\" is a folder."},
        {"a link at the video's name", {{"v.MP4", kLink}}, true, Action::Refuse,
         "a.mp4: \"@/v.MP4\" is a symbolic link."},
        {"a link at the thumbnail's name", {{"v.MP4", "old"}, {"v.thm", kLink}}, true, Action::Refuse,
         "a.mp4: \"@/v.thm\" is a symbolic link."},
        {"a fifo at the video's name", {{"v.MP4", kFifo}}, true, Action::Refuse,
         "a.mp4: \"@/v.MP4\" is not a regular file."},
        {"a fifo at the thumbnail's name", {{"v.thm", kFifo}}, true, Action::Refuse,
         "a.mp4: \"@/v.thm\" is not a regular file."},
        {"a read-only video", {{"v.MP4", "read-only"}}, true, Action::Refuse,
         "a.mp4: The file \"@/v.MP4\" is read-only."},
        {"nobody to ask", {{"v.MP4", "old"}}, false, Action::Refuse,
         "a.mp4: The file \"@/v.MP4\" already exists."},
        {"nobody to ask, free", {}, false, Action::Copy, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        put(from_(), {{"a.mp4", "video"}});
        put(to_(), c.to);
        if (c.to.count("v.MP4") && c.to.at("v.MP4") == "read-only")
            fs::permissions(to_() / "v.MP4", fs::perms::owner_read);
        const auto before = folder_files(to_());
        const VideoCopyDecision decision =
            DecideVideoCopy((from_() / "a.mp4").string(), (to_() / "v.MP4").string(), c.can_ask);
        std::string text = c.text;
        if (const size_t at = text.find('@'); at != std::string::npos)
            text.replace(at, 1, to_().string());
        EXPECT_EQ(decision.action, c.action);
        EXPECT_EQ(decision.text, text);
        EXPECT_EQ(folder_files(to_()), before);
        expect_notes_untouched();
    }
    // The source itself, or its thumbnail, is never a copy's target.
    fresh();
    put(from_(), {{"a.mp4", "video"}, {"a.thm", "picture"}});
    const VideoCopyDecision onto_itself =
        DecideVideoCopy((from_() / "a.mp4").string(), (from_() / "a.mp4").string(), true);
    EXPECT_EQ(onto_itself.action, Action::Refuse);
    EXPECT_EQ(onto_itself.text,
              "a.mp4: The output file \"" + (from_() / "a.mp4").string() + "\" is one of the source files.");
}

// A player that fills up while the video, or its thumbnail, is copied: the
// copy fails with the reason, its line naming the file that could not be
// copied and the player's file it was copied to, and nothing new is on the
// player -- no partial video at its name, no private
// file beside it.
TEST_P(TransferOnEachFileSystem, AFullPlayerFailsTheCopyAndPlacesNothing)
{
    constexpr size_t kSize = 3 * (1 << 20) + 11;
    struct Case {
        const char* name;
        const char* full_at;  // the target whose copy the player refuses
        int chunk;            // from this chunk on (0: the first)
        std::map<std::string, std::string> to;
        std::vector<std::string> failures;
    };
    const Case cases[] = {
        {"after a mebibyte of the video", "v.MP4", 1, {}, {"a.mp4: v.MP4: No space left on device"}},
        {"at the video's first chunk", "v.MP4", 0, {{"v.MP4", "old"}}, {"a.mp4: v.MP4: No space left on device"}},
        {"at the thumbnail", "v.thm", 0, {{"v.MP4", "old"}, {"v.thm", "old"}},
         {"a.thm: v.thm: No space left on device"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        failures_.clear();
        touch(from_() / "a.mp4", random_bytes(kSize, 3));
        touch(from_() / "a.thm", "picture");
        put(to_(), c.to);
        const std::string full_at = (to_() / c.full_at).string();
        int chunks = 0;
        SetCopyWriteFaultHookForTesting(
            [&](const std::string& target) { return target == full_at && chunks++ >= c.chunk ? ENOSPC : 0; });
        const CopyStatus status = CopyVideoWithThumbnail(copier_, (from_() / "a.mp4").string(),
                                                         (to_() / "v.MP4").string(), {true, true}, {}, &failures_);
        SetCopyWriteFaultHookForTesting({});
        EXPECT_EQ(status, CopyStatus::Failed);
        EXPECT_EQ(failures_, c.failures);
        EXPECT_EQ(folder_files(to_()), c.to);
    }
}

TEST_F(Transfer, DeleteTakesTheThumbnailOnlyWithTheVideo)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> before;  // "to" before; kFolder marks a folder
        const char* video;
        std::map<std::string, std::string> after;
        std::vector<std::string> failures;
    };
    const Case cases[] = {
        {"video and thumbnail", {{"v.MP4", "video"}, {"v.thm", "picture"}, {"w.MP4", "other"}}, "v.MP4",
         {{"w.MP4", "other"}}, {}},
        {"video without thumbnail", {{"v.MP4", "video"}, {"w.thm", "other"}}, "v.MP4", {{"w.thm", "other"}}, {}},
        {"missing video", {{"w.MP4", "other"}}, "gone.mp4", {{"w.MP4", "other"}},
         {"gone.mp4: No such file or directory"}},
        // A folder that is not empty under the video's name cannot be
        // removed, whoever runs the test: the thumbnail stays with it.
        {"video that cannot be deleted", {{"v.MP4", kFolder}, {"v.thm", "picture"}}, "v.MP4",
         {{"v.MP4", kFolder}, {"v.thm", "picture"}}, {"v.MP4: Directory not empty"}},
        // A link is removed itself: the read-only file it leads to keeps
        // its bytes and its mode.
        {"a link at the video's name", {{"v.MP4", kLink}, {"v.thm", "picture"}}, "v.MP4", {}, {}},
        {"a link at the thumbnail's name", {{"v.MP4", "video"}, {"v.thm", kLink}}, "v.MP4", {}, {}},
        {"a folder at the thumbnail's name", {{"v.MP4", "video"}, {"v.thm", kFolder}}, "v.MP4",
         {{"v.thm", kFolder}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        failures_.clear();
        put(to_(), c.before);
        DeleteVideoWithThumbnail((to_() / c.video).string(), &failures_);
        EXPECT_EQ(folder_files(to_()), c.after);
        EXPECT_EQ(failures_, c.failures);
        expect_notes_untouched();
    }
}

TEST(FailureReport, HeadingAndOneLinePerFailure)
{
    EXPECT_EQ(FailureReport("These files could not be copied:", {}), "");
    EXPECT_EQ(FailureReport("These files could not be copied:", {"a.mp4: Permission denied", "b.thm: File too large"}),
              "These files could not be copied:\na.mp4: Permission denied\nb.thm: File too large");
}

}  // namespace

#include "ui/psp_video_transfer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/output_placement.h"
#include "convert/output_target.h"
#include "convert/psp_thumbnail.h"
#include "convert/source_protection.h"
#include "platform/output_files.h"
#include "ui/psp_video_files.h"
#include "ui/psp_video_list_model.h"
#include "ui/psp_video_texts.h"
#include "ui/text_format.h"

namespace fs = std::filesystem;

namespace {

// What is at the name itself, a link not followed.
fs::file_type type_at(const std::string& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

// A read-only regular file at `path` made writable (a memory stick's
// read-only attribute is its owner's write bit). The file is taken without
// following a link and changed through its descriptor, so that a link at
// the name -- or one that comes to it meanwhile -- leaves what it leads to
// as it was.
void make_writable(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0) {
        // A descriptor opened for no access cannot be changed by fchmod;
        // its name under /proc leads to this file and no other.
        const std::string own = "/proc/self/fd/" + std::to_string(descriptor);
        ::chmod(own.c_str(), (status.st_mode & 07777) | S_IWUSR);
    }
    ::close(descriptor);
}

// Removes a file even when it is marked read-only; a link is removed itself.
bool remove_file(const std::string& path, std::vector<std::string>* failures)
{
    make_writable(path);
    std::error_code error;
    if (fs::remove(path, error))
        return true;
    // remove() reports a file that is already gone by its result alone.
    if (!error)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    failures->push_back(FileNameOf(path) + ": " + error.message());
    return false;
}

// A copy's failure line: which file went where, and why.
std::string failure_line(const std::string& source, const std::string& target, const std::string& reason)
{
    return FileNameOf(source) + ": " + FileNameOf(target) + ": " + reason;
}

CopyOutcome copy_beside(FileCopier& copier, const std::string& source, const std::string& target,
                        const FileCopier::Progress& progress, std::vector<std::string>* failures)
{
    CopyOutcome outcome = copier.copy_beside(source, target, progress);
    if (outcome.status == CopyStatus::Failed)
        failures->push_back(failure_line(source, target, outcome.error));
    return outcome;
}

// A thumbnail of the copied video written beside `target_thumbnail`; none
// when the video has no picture or the thumbnail could not be made or
// written (a failure of `source`).
std::shared_ptr<PrivateFile> made_thumbnail(const PrivateFile& copied_video, const std::string& target_thumbnail,
                                            const std::string& source, std::vector<std::string>* failures)
{
    std::vector<uint8_t> jpeg;
    const ThumbnailResult made = PspThumbnailJpegOf(copied_video.descriptor(), &jpeg, kPspThumbnailWidth,
                                                    kPspThumbnailHeight);
    if (made == ThumbnailResult::NoPicture)
        return {};
    auto file = std::make_shared<PrivateFile>();
    if (made == ThumbnailResult::Written &&
        WriteWholeFileBeside(target_thumbnail, jpeg.data(), jpeg.size(), file.get()))
        return file;
    failures->push_back(failure_line(source, target_thumbnail,
                                     made == ThumbnailResult::EncodeFailed ? psp_text::kThumbnailNotMade
                                                                           : psp_text::kThumbnailNotWritten));
    return {};
}

}  // namespace

CopyStatus CopyVideoWithThumbnail(FileCopier& copier, const std::string& source, const std::string& target,
                                  const VideoCopyRules& rules, const FileCopier::Progress& progress,
                                  std::vector<std::string>* failures)
{
    const CopyOutcome video = copy_beside(copier, source, target, progress, failures);
    if (video.status != CopyStatus::Copied)
        return video.status;
    const std::string thumbnail = PspThumbnailPath(source);
    const std::string target_thumbnail = PspThumbnailPath(target);
    // The thumbnail's entry stays without a file when the video has none:
    // whatever is at its name then goes with the video it belonged to.
    // The copies are held until placed; those not placed go with them.
    std::shared_ptr<PrivateFile> thumbnail_file;
    if (PathExists(thumbnail)) {
        const CopyOutcome copied = copy_beside(copier, thumbnail, target_thumbnail, progress, failures);
        if (copied.status != CopyStatus::Copied)
            return copied.status;
        thumbnail_file = copied.file;
    } else if (rules.make_thumbnail) {
        thumbnail_file = made_thumbnail(*video.file, target_thumbnail, source, failures);
    }
    const std::vector<FilePlacement> files = {
        PlacementOf(*video.file, target),
        thumbnail_file ? PlacementOf(*thumbnail_file, target_thumbnail) : FilePlacement{{}, target_thumbnail}};
    PlaceFailure failure;
    if (PlaceFiles(files, rules.replace, &failure))
        return CopyStatus::Copied;
    // The user's earlier file that could not be put back is said where it
    // is (the copies still held go; it stays). An exchange that could not
    // be undone leaves the new video in place: it is copied.
    failures->push_back(PlaceFailureText(failure_line(source, failure.target, std::strerror(errno)), failure));
    return failure.placed(target) ? CopyStatus::Copied : CopyStatus::Failed;
}

VideoCopyDecision DecideVideoCopy(const std::string& source, const std::string& target, bool can_ask)
{
    using Action = VideoCopyDecision::Action;
    using Question = OutputSituation::Question;
    const OutputVerdict verdict = JudgeOutput(target, ProtectedFilesOf(source, {PspThumbnailPath(source)}), true);
    switch (DecideOutput(verdict, {can_ask ? Question::CanAsk : Question::Answered, false}).action) {
    case OutputAction::Go: return {Action::Copy, {}};
    case OutputAction::Ask: return {Action::Ask, ReplaceQuestion(verdict.existing)};
    case OutputAction::Refuse:
    case OutputAction::KeepBeside:
    case OutputAction::Replace: break;
    }
    // A copy takes the video's own name or a number found free, never a
    // name beside: what may not be replaced refuses it.
    return {Action::Refuse, FileNameOf(source) + ": " + verdict.reason};
}

std::string ReplaceQuestion(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return FormatWithText(psp_text::kReplaceQuestion, {}, {});
    // The video and its thumbnail share a folder.
    const std::string folder = fs::path(paths[0]).parent_path().string();
    if (paths.size() >= 2)
        return FormatWithText(psp_text::kReplaceBothQuestion, FileNameOf(paths[0]), FileNameOf(paths[1]), folder);
    return FormatWithText(psp_text::kReplaceQuestion, FileNameOf(paths[0]), folder);
}

void DeleteVideoWithThumbnail(const std::string& video, std::vector<std::string>* failures)
{
    if (!remove_file(video, failures))
        return;
    // A thumbnail's file or a link there; never a folder of that name.
    const std::string thumbnail = PspThumbnailPath(video);
    const fs::file_type there = type_at(thumbnail);
    if (there == fs::file_type::regular || there == fs::file_type::symlink)
        remove_file(thumbnail, failures);
}

std::string FailureReport(const char* heading, const std::vector<std::string>& failures)
{
    if (failures.empty())
        return {};
    std::string text = heading;
    for (const std::string& line : failures)
        text += "\n" + line;
    return text;
}

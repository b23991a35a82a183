#include "ui/psp_video_transfer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/output_target.h"
#include "convert/psp_thumbnail.h"
#include "convert/source_protection.h"
#include "convert/transcoder_texts.h"
#include "platform/output_files.h"
#include "ui/psp_video_files.h"
#include "ui/psp_video_list_model.h"
#include "ui/psp_video_texts.h"
#include "ui/text_format.h"

namespace fs = std::filesystem;

namespace {

bool file_exists(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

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
    failures->push_back(PathFileName(path) + ": " + error.message());
    return false;
}

CopyOutcome copy_beside(FileCopier& copier, const std::string& source, const std::string& target,
                        const FileCopier::Progress& progress, std::vector<std::string>* failures)
{
    CopyOutcome outcome = copier.copy_beside(source, target, progress);
    if (outcome.status == CopyStatus::Failed)
        failures->push_back(PathFileName(source) + ": " + outcome.error);
    return outcome;
}

// A thumbnail of the copied video written beside `target_thumbnail`; empty
// when the video has no picture or the thumbnail could not be made or
// written (a failure of `source`).
std::string made_thumbnail(const std::string& copied_video, const std::string& target_thumbnail,
                           const std::string& source, std::vector<std::string>* failures)
{
    std::vector<uint8_t> jpeg;
    const ThumbnailResult made = PspThumbnailJpeg(copied_video, &jpeg, kPspThumbnailWidth, kPspThumbnailHeight);
    if (made == ThumbnailResult::NoPicture)
        return {};
    std::string temporary;
    if (made == ThumbnailResult::Written &&
        WriteWholeFileBeside(target_thumbnail, jpeg.data(), jpeg.size(), &temporary))
        return temporary;
    failures->push_back(PathFileName(source) + ": " +
                        (made == ThumbnailResult::EncodeFailed ? psp_text::kThumbnailNotMade
                                                               : psp_text::kThumbnailNotWritten));
    return {};
}

// Removes the copies that were not put in place.
void discard(const std::vector<FilePlacement>& files)
{
    for (const FilePlacement& file : files) {
        if (!file.temporary.empty())
            ::unlink(file.temporary.c_str());
    }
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
    std::vector<FilePlacement> files = {{video.temporary, target}, {{}, target_thumbnail}};
    if (file_exists(thumbnail)) {
        const CopyOutcome copied = copy_beside(copier, thumbnail, target_thumbnail, progress, failures);
        if (copied.status != CopyStatus::Copied) {
            discard(files);
            return copied.status;
        }
        files[1].temporary = copied.temporary;
    } else if (rules.make_thumbnail) {
        files[1].temporary = made_thumbnail(video.temporary, target_thumbnail, source, failures);
    }
    PlaceFailure failure;
    if (!PlaceFiles(files, rules.replace, &failure)) {
        const int error = errno;
        std::string line = PathFileName(source) + ": " + PathFileName(failure.target) + ": " + std::strerror(error);
        for (const PlaceFailure::Stranded& stranded : failure.stranded) {
            // The user's earlier file could not be put back: it is said
            // where it is, and never removed with the copies.
            // Two appends, not " " + the text: GCC 12 at -O2 warns falsely
            // (-Wrestrict) on a literal plus a temporary string.
            line.append(" ").append(
                transcoder_text::TextWith(transcoder_text::kEarlierFileKept, stranded.target, stranded.now_at));
            for (FilePlacement& file : files) {
                if (file.temporary == stranded.now_at)
                    file.temporary.clear();
            }
        }
        failures->push_back(line);
        discard(files);
        return CopyStatus::Failed;
    }
    return CopyStatus::Copied;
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
    return {Action::Refuse, PathFileName(source) + ": " + verdict.reason};
}

std::string ReplaceQuestion(const std::vector<std::string>& paths)
{
    if (paths.size() >= 2)
        return FormatWithText(psp_text::kReplaceBothQuestion, PathFileName(paths[0]), PathFileName(paths[1]));
    return FormatWithText(psp_text::kReplaceQuestion, paths.empty() ? std::string() : PathFileName(paths[0]));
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

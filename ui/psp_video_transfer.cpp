#include "ui/psp_video_transfer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "convert/psp_thumbnail.h"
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

// Anything at the name, a link to nothing included.
bool name_taken(const std::string& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// Removes a file even when it is marked read-only.
bool remove_file(const std::string& path, std::vector<std::string>* failures)
{
    std::error_code error;
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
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
    if (!PlaceFiles(files, rules.replace)) {
        const int error = errno;
        failures->push_back(PathFileName(source) + ": " + std::strerror(error));
        discard(files);
        return CopyStatus::Failed;
    }
    return CopyStatus::Copied;
}

std::vector<std::string> TakenTargetNames(const std::string& target)
{
    std::vector<std::string> names;
    for (const std::string& path : {target, PspThumbnailPath(target)}) {
        if (name_taken(path))
            names.push_back(PathFileName(path));
    }
    return names;
}

std::string ReplaceQuestion(const std::vector<std::string>& names)
{
    if (names.size() >= 2)
        return FormatWithText(psp_text::kReplaceBothQuestion, names[0], names[1]);
    return FormatWithText(psp_text::kReplaceQuestion, names.empty() ? std::string() : names[0]);
}

void DeleteVideoWithThumbnail(const std::string& video, std::vector<std::string>* failures)
{
    if (!remove_file(video, failures))
        return;
    const std::string thumbnail = PspThumbnailPath(video);
    if (file_exists(thumbnail))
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

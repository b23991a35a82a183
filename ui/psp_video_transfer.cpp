#include "ui/psp_video_transfer.h"

#include <filesystem>
#include <system_error>

#include "convert/psp_thumbnail.h"
#include "ui/psp_video_files.h"
#include "ui/psp_video_list_model.h"
#include "ui/psp_video_texts.h"

namespace fs = std::filesystem;

namespace {

bool file_exists(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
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

CopyStatus copy_file(FileCopier& copier, const std::string& source, const std::string& target,
                     const FileCopier::Progress& progress, std::vector<std::string>* failures)
{
    const CopyOutcome outcome = copier.copy(source, target, progress);
    if (outcome.status == CopyStatus::Failed)
        failures->push_back(PathFileName(source) + ": " + outcome.error);
    return outcome.status;
}

}  // namespace

CopyStatus CopyVideoWithThumbnail(FileCopier& copier, const std::string& source, const std::string& target,
                                  bool make_thumbnail, const FileCopier::Progress& progress,
                                  std::vector<std::string>* failures)
{
    const CopyStatus status = copy_file(copier, source, target, progress, failures);
    if (status != CopyStatus::Copied)
        return status;
    const std::string thumbnail = PspThumbnailPath(source);
    const std::string target_thumbnail = PspThumbnailPath(target);
    if (file_exists(thumbnail)) {
        copy_file(copier, thumbnail, target_thumbnail, progress, failures);
        return status;
    }
    if (file_exists(target_thumbnail) && !remove_file(target_thumbnail, failures))
        return status;
    if (make_thumbnail &&
        MakePspThumbnail(target, target_thumbnail, kPspThumbnailWidth, kPspThumbnailHeight) ==
            ThumbnailResult::WriteFailed)
        failures->push_back(PathFileName(source) + ": " + psp_text::kThumbnailNotWritten);
    return status;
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

#include "convert/output_target.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/psp_thumbnail.h"
#include "convert/transcoder_texts.h"

namespace fs = std::filesystem;
using namespace transcoder_text;

namespace {

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A file of a DVD's VIDEO_TS folder: VIDEO_TS.IFO/.BUP/.VOB, VTS_nn_0.IFO/
// .BUP and VTS_nn_m.VOB, in any letter case.
bool is_disc_file(const std::string& file_name)
{
    const std::string name = upper(file_name);
    if (name == "VIDEO_TS.IFO" || name == "VIDEO_TS.BUP" || name == "VIDEO_TS.VOB")
        return true;
    if (name.size() != 12 || name.compare(0, 4, "VTS_") != 0 || !is_digit(name[4]) || !is_digit(name[5]) ||
        name[6] != '_' || !is_digit(name[7]) || name[8] != '.')
        return false;
    const std::string extension = name.substr(9);
    return extension == "VOB" || ((extension == "IFO" || extension == "BUP") && name[7] == '0');
}

std::string folder_of(const std::string& path)
{
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string text_with(const char* format, const std::string& a, const std::string& b = {})
{
    char text[4200];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
    return text;
}

}  // namespace

bool ProtectedFiles::contains(const std::string& path) const
{
    if (path.empty())
        return false;
    auto known = [&](const struct stat& s) {
        return std::any_of(ids_.begin(), ids_.end(), [&](const FileId& id) {
            return id.device == uint64_t(s.st_dev) && id.inode == uint64_t(s.st_ino);
        });
    };
    struct stat link {};
    struct stat file {};
    if (::lstat(path.c_str(), &link) == 0 && known(link))
        return true;
    if (::stat(path.c_str(), &file) == 0 && known(file))
        return true;
    std::error_code error;
    const std::string absolute = fs::absolute(path, error).lexically_normal().string();
    return !error && std::find(absolute_.begin(), absolute_.end(), absolute) != absolute_.end();
}

ProtectedFiles ProtectedFilesOf(const std::string& source, const std::vector<std::string>& also_read)
{
    std::vector<std::string> files;
    auto add_disc_folder = [&](const std::string& folder, const std::string& shown_folder) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (is_disc_file(name))
                files.push_back(shown_folder.empty() ? name : (fs::path(shown_folder) / name).string());
        }
    };
    auto add = [&](const std::string& file) {
        if (file.empty())
            return;
        files.push_back(file);
        const fs::path path(file);
        if (is_disc_file(path.filename().string()))
            add_disc_folder(folder_of(file), path.has_parent_path() ? path.parent_path().string() : std::string());
        // Through a symbolic link (of the file or of a folder on its way):
        // the real file, and the DVD folder it lies in.
        char real[PATH_MAX];
        if (::realpath(file.c_str(), real) && real != fs::absolute(path).lexically_normal().string()) {
            files.push_back(real);
            if (is_disc_file(fs::path(real).filename().string()))
                add_disc_folder(folder_of(real), folder_of(real));
        }
    };
    add(source);
    for (const std::string& file : also_read)
        add(file);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    ProtectedFiles result;
    for (const std::string& file : files) {
        struct stat s {};
        if (::lstat(file.c_str(), &s) == 0)
            result.ids_.push_back({uint64_t(s.st_dev), uint64_t(s.st_ino)});
        if (::stat(file.c_str(), &s) == 0)
            result.ids_.push_back({uint64_t(s.st_dev), uint64_t(s.st_ino)});
        std::error_code error;
        result.absolute_.push_back(fs::absolute(file, error).lexically_normal().string());
    }
    result.paths_ = std::move(files);
    return result;
}

OutputVerdict JudgeOutputFile(const std::string& path, const ProtectedFiles& protect)
{
    OutputVerdict verdict;
    auto set = [&](OutputState state, std::string reason, bool occupied) {
        verdict.state = state;
        verdict.reason = std::move(reason);
        verdict.occupied = occupied;
        if (occupied)
            verdict.existing.push_back(path);
    };
    if (path.empty()) {
        set(OutputState::Unusable, kNoOutputName, false);
        return verdict;
    }
    if (protect.contains(path)) {
        verdict.state = OutputState::Protected;
        verdict.reason = text_with(kOutputIsInput, path);
        return verdict;
    }
    struct stat s {};
    if (::lstat(path.c_str(), &s) == 0) {
        if (S_ISLNK(s.st_mode))
            set(OutputState::Unusable, text_with(kOutputIsLink, path), true);
        else if (S_ISDIR(s.st_mode))
            set(OutputState::Unusable, text_with(kOutputIsFolder, path), true);
        else if (!S_ISREG(s.st_mode))
            set(OutputState::Unusable, text_with(kOutputNotRegular, path), true);
        else {
            // Read-only bits count even where the system would let this
            // user write (as another system's read-only attribute would).
            verdict.replaceable = (s.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
            set(OutputState::Taken, text_with(verdict.replaceable ? kOutputTaken : kOutputReadOnly, path), true);
        }
        return verdict;
    }
    const int error = errno;
    if (error == ENAMETOOLONG) {
        set(OutputState::Unusable, text_with(kOutputNameTooLong, path), false);
    } else if (error == ENOENT || error == ENOTDIR) {
        struct stat folder {};
        const std::string name = fs::path(path).filename().string();
        const long longest = ::pathconf(folder_of(path).c_str(), _PC_NAME_MAX);
        if (::stat(folder_of(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            set(OutputState::Unusable, text_with(kOutputNoFolder, path), false);
        else if (longest > 0 && name.size() > size_t(longest))
            set(OutputState::Unusable, text_with(kOutputNameTooLong, path), false);
    } else {
        set(OutputState::Unusable, text_with(kOutputUnusable, path, std::strerror(error)), false);
    }
    return verdict;
}

namespace {

int severity(OutputState state)
{
    switch (state) {
    case OutputState::Free: return 0;
    case OutputState::Taken: return 1;
    case OutputState::Unusable: return 2;
    case OutputState::Protected: return 3;
    }
    return 3;
}

bool same_ignoring_case(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

}  // namespace

OutputVerdict JudgeOutput(const std::string& output, const ProtectedFiles& protect, bool psp_thumbnail)
{
    OutputVerdict video = JudgeOutputFile(output, protect);
    if (!psp_thumbnail || output.empty())
        return video;
    const std::string thumbnail_path = PspThumbnailPath(output);
    // Also on a file system that ignores letter case, the thumbnail would
    // be written over the video.
    if (same_ignoring_case(thumbnail_path, output) && video.state != OutputState::Protected) {
        // Beside it would be the same: no name of this kind can be used.
        video.state = OutputState::Unusable;
        video.replaceable = false;
        video.occupied = false;
        video.reason = text_with(kOutputIsThumbnail, output);
        return video;
    }
    OutputVerdict thumbnail = JudgeOutputFile(thumbnail_path, protect);
    OutputVerdict pair = severity(thumbnail.state) > severity(video.state) ? thumbnail : video;
    pair.occupied = video.occupied || thumbnail.occupied;
    pair.existing = video.existing;
    pair.existing.insert(pair.existing.end(), thumbnail.existing.begin(), thumbnail.existing.end());
    if (video.state == OutputState::Taken && thumbnail.state == OutputState::Taken) {
        pair.replaceable = video.replaceable && thumbnail.replaceable;
        if (pair.replaceable)
            pair.reason = text_with(kOutputsTaken, output, thumbnail_path);
        else
            pair.reason = video.replaceable ? thumbnail.reason : video.reason;
    }
    return pair;
}

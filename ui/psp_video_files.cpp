/*
 * Works out the player's side of the transfer from plain paths and volume lists. Identity checks
 * pick the player among removable volumes. The volume filter drops the root and home volumes and
 * keeps those that look like a player. Folder helpers build and create the video folder. The name
 * search tries numbered names against the disk and an optional test hook, a process-wide function.
 * The folder listing and the duration text feed the window's lists.
 */
#include "ui/psp_video_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include "ui/psp_video_texts.h"

namespace fs = std::filesystem;

namespace {

// Highest number of a player name: five digits.
constexpr int kMaxPspNumber = 99999;

bool starts_with_no_case(const std::string& text, const char* prefix)
{
    // The loop runs over the prefix, so an empty prefix always matches and a text shorter than the
    // prefix fails.
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size())
            return false;
        // Casting to unsigned char keeps tolower defined for bytes above 127.
        const unsigned char a = static_cast<unsigned char>(text[i]);
        const unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Anything at the name, a link to nothing included.
bool anything_at_name(const std::string& path)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link still counts as taken; on an
    // error the status reads as not found.
    return fs::exists(fs::symlink_status(path, error));
}

// Names a test counts as taken besides what is on the disk.
std::function<bool(const std::string&)>& taken_hook()
{
    static std::function<bool(const std::string&)> hook;
    return hook;
}

bool name_taken(const std::string& path)
{
    // The hook is checked for being set before the call, since calling an empty std::function
    // throws.
    return anything_at_name(path) || (taken_hook() && taken_hook()(path));
}

bool make_folder(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // An existing path counts only when it is a folder; a file of that name is never replaced.
    if (fs::exists(status))
        return fs::is_directory(status);
    // Only one level is made, which is why MakePspVideoFolder creates "MP_ROOT" before the folder
    // below it.
    return fs::create_directory(path, error) && !error;
}

}  // namespace

bool IsPspIdentity(const std::string& vendor, const std::string& model)
{
    return starts_with_no_case(vendor, "SONY") && starts_with_no_case(model, "PSP");
}

std::optional<std::string> DetectPspDrive(const std::vector<VolumeInfo>& volumes)
{
    for (const VolumeInfo& volume : volumes) {
        if (volume.removable && IsPspIdentity(volume.vendor, volume.model))
            return volume.root;
    }
    return std::nullopt;
}

namespace {

bool is_folder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// The volume a path lies on: the longest mount point it lies below.
const VolumeInfo* volume_holding(const std::vector<VolumeInfo>& volumes, const std::string& path)
{
    // A trailing "/" is added so that "/media/a" matches the root "/media/a/" itself but never
    // "/media/ab/". Among matching roots the longest wins, for example "/media/a/" over "/".
    const std::string folder = path.empty() || path.back() == '/' ? path : path + "/";
    const VolumeInfo* holding = nullptr;
    for (const VolumeInfo& volume : volumes) {
        if (folder.compare(0, volume.root.size(), volume.root) == 0 &&
            (!holding || volume.root.size() > holding->root.size()))
            holding = &volume;
    }
    return holding;
}

}  // namespace

std::vector<VolumeInfo> PossiblePlayerVolumes(const std::vector<VolumeInfo>& volumes,
                                              const std::string& home_folder)
{
    // `home` points into `volumes`, so the loop compares by address and drops just that one entry.
    const VolumeInfo* home = home_folder.empty() ? nullptr : volume_holding(volumes, home_folder);
    std::vector<VolumeInfo> possible;
    for (const VolumeInfo& volume : volumes) {
        if (volume.root == "/" || &volume == home)
            continue;
        if (volume.removable || is_folder(JoinPath(volume.root, "MP_ROOT")) ||
            is_folder(JoinPath(JoinPath(volume.root, "PSP"), "VIDEO")))
            possible.push_back(volume);
    }
    return possible;
}

std::string PspVideoFolder(const std::string& root)
{
    return JoinPath(JoinPath(root, "MP_ROOT"), "100MNV01");
}

std::vector<std::string> PspListedFolders(const std::string& root)
{
    return {PspVideoFolder(root), JoinPath(JoinPath(root, "MP_ROOT"), "101MNV01")};
}

bool MakePspVideoFolder(const std::string& root)
{
    return make_folder(JoinPath(root, "MP_ROOT")) && make_folder(PspVideoFolder(root));
}

void SetPspNameTakenHookForTesting(std::function<bool(const std::string& path)> hook)
{
    taken_hook() = std::move(hook);
}

std::optional<std::string> NextPspFileName(const std::string& folder)
{
    // The search runs upward from 1, so gaps left by deleted videos are filled first, and one call
    // may probe up to 99999 pairs of names.
    for (int number = 1; number <= kMaxPspNumber; ++number) {
        char base[16];
        // %05d pads to five digits, so 7 gives "M4V00007".
        std::snprintf(base, sizeof base, "M4V%05d", number);
        const std::string video = JoinPath(folder, std::string(base) + ".MP4");
        if (!name_taken(video) && !name_taken(JoinPath(folder, std::string(base) + ".thm")))
            return video;
    }
    return std::nullopt;
}

std::vector<std::string> FolderVideoPaths(const std::string& folder)
{
    std::vector<std::string> mp4;
    std::vector<std::string> psp;
    std::error_code error;
    // Incrementing with an error code stops the loop on a read error instead of throwing; the
    // names listed so far are kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code type_error;
        // A failed type query counts as not a regular file.
        if (!it->is_regular_file(type_error))
            continue;
        const std::string name = it->path().filename().string();
        const std::string extension = lower(it->path().extension().string());
        if (extension == ".mp4")
            mp4.push_back(name);
        else if (extension == ".psp")
            psp.push_back(name);
    }
    std::sort(mp4.begin(), mp4.end());
    std::sort(psp.begin(), psp.end());
    std::vector<std::string> paths;
    // All ".mp4" names come before all ".psp" names, each group sorted by the bytes of its names.
    for (const auto* group : {&mp4, &psp}) {
        for (const std::string& name : *group)
            paths.push_back(JoinPath(folder, name));
    }
    return paths;
}

std::string PspDurationText(int64_t seconds)
{
    // Zero and negative counts both read as unknown.
    if (seconds <= 0)
        return psp_text::kLengthUnknown;
    char text[64];
    // Hours do not wrap at a day: 90000 seconds shows 25 hours.
    std::snprintf(text, sizeof text, psp_text::kLengthFormat, int(seconds / 3600), int(seconds / 60 % 60),
                  int(seconds % 60));
    return text;
}

/*
 * Builds the set of files a conversion reads, so that an output path can be checked against it.
 * ProtectedFilesOf gathers the source and the other read files, the DVD files beside any of them
 * that has a disc name, and the real files behind links. It stores each file by device and inode
 * and by its absolute, normalised path. contains matches a path by either identity or by its path
 * text. would_join_disc asks whether a new file would land among a protected DVD's files.
 */
#include "convert/source_protection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "base/path_names.h"

namespace fs = std::filesystem;

namespace {

char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The identity of what `path` names: through links (`follow`) or of the
// link itself.
bool identity_of(const std::string& path, bool follow, uint64_t* device, uint64_t* inode)
{
    struct stat s {};
    // On failure, device and inode are left as they were.
    if ((follow ? ::stat(path.c_str(), &s) : ::lstat(path.c_str(), &s)) != 0)
        return false;
    *device = uint64_t(s.st_dev);
    *inode = uint64_t(s.st_ino);
    return true;
}

}  // namespace

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal with three iterators reads b only for a's
    // length.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

DiscFile DiscFileOf(const std::string& file_name)
{
    if (SameNameIgnoringCase(file_name, "VIDEO_TS.IFO"))
        return DiscFile::MenuInfo;
    if (SameNameIgnoringCase(file_name, "VIDEO_TS.BUP"))
        return DiscFile::MenuBackup;
    if (SameNameIgnoringCase(file_name, "VIDEO_TS.VOB"))
        return DiscFile::MenuVob;
    // VTS_nn_m.EXT: a title set's number, then its part.
    const std::string& n = file_name;
    // For example, "vts_03_1.vob" passes: it has 12 characters, the case-free prefix "VTS_",
    // digits at 4, 5 and 7, "_" at 6 and "." at 8.
    if (n.size() != 12 || !SameNameIgnoringCase(n.substr(0, 4), "VTS_") || !is_digit(n[4]) || !is_digit(n[5]) ||
        n[6] != '_' || !is_digit(n[7]) || n[8] != '.')
        return DiscFile::None;
    const std::string extension = n.substr(9);
    if (SameNameIgnoringCase(extension, "VOB"))
        return DiscFile::TitleSetVob;
    // A VOB may be any part, but IFO and BUP count only for part 0: "VTS_01_0.IFO" is
    // TitleSetInfo, and "VTS_01_1.IFO" is None.
    if (n[7] != '0')
        return DiscFile::None;
    if (SameNameIgnoringCase(extension, "IFO"))
        return DiscFile::TitleSetInfo;
    if (SameNameIgnoringCase(extension, "BUP"))
        return DiscFile::TitleSetBackup;
    return DiscFile::None;
}

bool ProtectedFiles::known(const FileId& id, const std::vector<FileId>& ids)
{
    return std::any_of(ids.begin(), ids.end(),
                       [&](const FileId& other) { return other.device == id.device && other.inode == id.inode; });
}

bool ProtectedFiles::contains(const std::string& path) const
{
    if (path.empty())
        return false;
    FileId id{};
    // The link itself is tried first, then its target, so either a protected link or a link to a
    // protected file matches.
    if (identity_of(path, false, &id.device, &id.inode) && known(id, ids_))
        return true;
    if (identity_of(path, true, &id.device, &id.inode) && known(id, ids_))
        return true;
    std::error_code error;
    // A path with no identity yet, such as a file not yet created, can still match by its text.
    const std::string absolute = fs::absolute(path, error).lexically_normal().string();
    return !error && std::find(absolute_.begin(), absolute_.end(), absolute) != absolute_.end();
}

bool ProtectedFiles::would_join_disc(const std::string& path) const
{
    FileId folder{};
    // The file name alone decides the disc part; the folder must then be one whose identity was
    // recorded.
    return !path.empty() && DiscFileOf(fs::path(path).filename().string()) != DiscFile::None &&
           identity_of(FolderOfFile(path), true, &folder.device, &folder.inode) && known(folder, disc_folders_);
}

ProtectedFiles ProtectedFilesOf(const std::string& source, const std::vector<std::string>& also_read)
{
    ProtectedFiles result;
    std::vector<std::string> files;
    // Every part of a title set lies in the same folder: it is read once.
    std::vector<std::pair<std::string, std::string>> listed;
    auto add_disc_folder = [&](const std::string& folder, const std::string& shown_folder) {
        // The key is the folder paired with its shown prefix, so the same folder reached through
        // another prefix is listed again.
        if (std::find(listed.begin(), listed.end(), std::make_pair(folder, shown_folder)) != listed.end())
            return;
        listed.emplace_back(folder, shown_folder);
        ProtectedFiles::FileId id{};
        // The folder's identity is recorded even if listing it fails; a listing error only ends
        // the loop early.
        if (identity_of(folder, true, &id.device, &id.inode))
            result.disc_folders_.push_back(id);
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (DiscFileOf(name) != DiscFile::None)
                files.push_back(shown_folder.empty() ? name : (fs::path(shown_folder) / name).string());
        }
    };
    auto add = [&](const std::string& file) {
        if (file.empty())
            return;
        files.push_back(file);
        const fs::path path(file);
        if (DiscFileOf(path.filename().string()) != DiscFile::None)
            add_disc_folder(FolderOfFile(file), path.has_parent_path() ? path.parent_path().string() : std::string());
        // Through a symbolic link (of the file or of a folder on its way):
        // the real file, and the DVD folder it lies in.
        char real[PATH_MAX];
        // realpath resolves every link and gives an absolute path, so it differs from the lexical
        // absolute path when a link was on the way.
        if (::realpath(file.c_str(), real) && real != fs::absolute(path).lexically_normal().string()) {
            files.push_back(real);
            if (DiscFileOf(fs::path(real).filename().string()) != DiscFile::None)
                add_disc_folder(FolderOfFile(real), FolderOfFile(real));
        }
    };
    add(source);
    for (const std::string& file : also_read)
        add(file);
    // The same file can arrive both directly and through a folder listing; sorting and then unique
    // drop the repeats.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    for (const std::string& file : files) {
        ProtectedFiles::FileId id{};
        // Both the link's own identity and its target's are kept; for a plain file, the two
        // entries are the same.
        if (identity_of(file, false, &id.device, &id.inode))
            result.ids_.push_back(id);
        if (identity_of(file, true, &id.device, &id.inode))
            result.ids_.push_back(id);
        std::error_code error;
        result.absolute_.push_back(fs::absolute(file, error).lexically_normal().string());
    }
    return result;
}

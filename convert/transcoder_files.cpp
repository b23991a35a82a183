// The files around a run: which files a source protects, whether an output
// is one of them, and the " (2)" names that keep an existing file intact.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "convert/output_names.h"
#include "convert/transcoder.h"

namespace fs = std::filesystem;

std::string UniqueName(const std::string& wanted, const std::function<bool(const std::string&)>& used)
{
    if (!used(wanted))
        return wanted;
    const size_t dot = wanted.rfind('.');
    const size_t slash = wanted.find_last_of("/\\");
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = has_extension ? wanted.substr(0, dot) : wanted;
    const std::string extension = has_extension ? wanted.substr(dot) : std::string();
    for (int copy = 2;; ++copy) {
        const std::string candidate = stem + " (" + std::to_string(copy) + ")" + extension;
        if (!used(candidate))
            return candidate;
    }
}

std::string UniqueOutputPath(const std::string& wanted, const std::vector<std::string>& taken,
                             const std::vector<std::string>& sources)
{
    return UniqueName(wanted, [&](const std::string& path) {
        return std::find(taken.begin(), taken.end(), path) != taken.end() ||
               std::find(sources.begin(), sources.end(), path) != sources.end();
    });
}

namespace {

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The title-set file name `name` (in capitals) belongs to: "VTS_01_" for
// VTS_01_0.IFO, VTS_01_0.BUP and VTS_01_n.VOB, "VIDEO_TS." for the video
// manager's files; empty for any other name.
std::string title_set_prefix(const std::string& name)
{
    if (name.size() == 12 && name.compare(0, 4, "VTS_") == 0 && std::isdigit(static_cast<unsigned char>(name[4])) &&
        std::isdigit(static_cast<unsigned char>(name[5])) && name[6] == '_' &&
        std::isdigit(static_cast<unsigned char>(name[7])) && name[8] == '.') {
        const std::string extension = name.substr(9);
        if (extension == "VOB" || ((extension == "IFO" || extension == "BUP") && name[7] == '0'))
            return name.substr(0, 7);
    }
    if (name == "VIDEO_TS.IFO" || name == "VIDEO_TS.BUP" || name == "VIDEO_TS.VOB")
        return "VIDEO_TS.";
    return {};
}

}  // namespace

std::vector<std::string> SourceFilesOf(const std::string& source_file)
{
    std::vector<std::string> files;
    if (source_file.empty())
        return files;
    const fs::path path(source_file);
    const std::string prefix = title_set_prefix(upper(path.filename().string()));
    if (!prefix.empty()) {
        const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
        std::error_code error;
        // Every part that is there, wherever a gap is: a part found after a
        // missing one is still the user's data.
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (title_set_prefix(upper(name)) == prefix)
                files.push_back((path.has_parent_path() ? path.parent_path() / name : fs::path(name)).string());
        }
        std::sort(files.begin(), files.end());
    }
    if (std::find(files.begin(), files.end(), source_file) == files.end())
        files.push_back(source_file);
    return files;
}

bool IsSourceFile(const std::string& output, const std::vector<std::string>& sources)
{
    if (output.empty())
        return false;
    struct stat out {};
    const bool output_exists = ::stat(output.c_str(), &out) == 0;
    std::error_code error;
    const fs::path absolute = fs::absolute(output, error).lexically_normal();
    for (const std::string& source : sources) {
        struct stat in {};
        if (output_exists && ::stat(source.c_str(), &in) == 0) {
            if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
                return true;
            continue;
        }
        std::error_code source_error;
        if (!source.empty() && fs::absolute(source, source_error).lexically_normal() == absolute)
            return true;
    }
    return false;
}

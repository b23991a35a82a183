/*
 * Reads and writes the main window's skin name and output folder in the settings store. On load,
 * the stored output folder is created, and when that fails a folder under home takes its place
 * along with a warning text.
 */
#include "ui/main_window_settings.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/settings_store.h"
#include "ui/skin_table.h"
#include "ui/ui_texts.h"

namespace fs = std::filesystem;

int ChooseStartSkin(SettingsStore& settings, unsigned ticks)
{
    // The tick default is taken first, so a missing value, or one naming no row, still yields a
    // row.
    int row = DefaultSkinRow(ticks);
    if (const auto stored = settings.read(kSkinNameValue)) {
        const int named = FindSkinRow(stored->c_str());
        if (named >= 0)
            row = named;
    }
    return row;
}

namespace {

// True when `path` is a folder afterwards.
bool make_folder(const fs::path& path)
{
    // The error-code overloads keep every file-system failure from throwing; a failed check reads
    // as false.
    std::error_code error;
    if (fs::is_directory(path, error))
        return true;
    if (fs::exists(path, error))
        return false;
    fs::create_directories(path, error);
    return fs::is_directory(path, error);
}

std::string documents_folder(const std::string& documents)
{
    if (documents.empty())
        return {};
    const fs::path videos = fs::path(documents) / ui_text::kMyVideos;
    return make_folder(videos) ? videos.string() : std::string();
}

}  // namespace

OutputFolderChoice LoadOutputDirectory(SettingsStore& settings, const std::string& documents,
                                       const std::string& home)
{
    OutputFolderChoice choice;
    const auto stored = settings.read(kOutputFolderValue);
    if (!stored) {
        choice.folder = documents_folder(documents);
        return choice;
    }
    // An empty stored folder is kept as it is, without touching the disk.
    if (stored->empty() || make_folder(*stored)) {
        choice.folder = *stored;
        return choice;
    }
    // Every conversion into a folder that is not there would fail, so the
    // output goes somewhere that exists, and the user learns where.
    const fs::path fallback = fs::path(home) / ui_text::kFallbackFolderName;
    // When even the fallback cannot be made, the folder becomes empty and the warning names that
    // empty folder.
    choice.folder = make_folder(fallback) ? fallback.string() : std::string();
    // The first call has no buffer and only measures the text. The buffer gets one extra byte for
    // the terminating NUL, which is cut off afterwards so the string's size equals the text's
    // length.
    const int size = std::snprintf(nullptr, 0, ui_text::kOutputFolderReplaced, stored->c_str(), choice.folder.c_str());
    choice.warning.resize(static_cast<std::size_t>(size) + 1);
    std::snprintf(choice.warning.data(), choice.warning.size(), ui_text::kOutputFolderReplaced, stored->c_str(),
                  choice.folder.c_str());
    choice.warning.resize(static_cast<std::size_t>(size));
    return choice;
}

int SaveOutputDirectory(SettingsStore& settings, const std::string& folder)
{
    return settings.write(kOutputFolderValue, folder);
}

int SaveSkinName(SettingsStore& settings, const std::string& name) { return settings.write(kSkinNameValue, name); }

// The main window's two stored values: the skin name and the default output
// folder. Plain functions over the settings store, so they are tested
// without a window.
#pragma once

#include <string>

class SettingsStore;

inline constexpr const char* kOutputFolderValue = "outputing_path";
inline constexpr const char* kSkinNameValue = "SkinName";

// The skin row to start with: the stored name (any letter case) when it
// names a row, else the tick-count default.
int ChooseStartSkin(SettingsStore& settings, unsigned ticks);

struct OutputFolderChoice {
    std::string folder;
    // Set when the stored folder had to be replaced: what to tell the user.
    std::string warning;
};

// The default output folder: `documents`/"My Videos" (created when missing;
// empty when something else has that name or there are no documents), then
// the stored folder in its place. A stored folder that does not exist is
// created; when that fails the user is told and `home`/"Lumadra" (created)
// takes over.
OutputFolderChoice LoadOutputDirectory(SettingsStore& settings, const std::string& documents,
                                       const std::string& home);

// 0 on success, else the store's status.
int SaveOutputDirectory(SettingsStore& settings, const std::string& folder);
int SaveSkinName(SettingsStore& settings, const std::string& name);

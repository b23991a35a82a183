// The settings store over QSettings: organisation "Vexaware", application
// "Lumadra" (~/.config/Vexaware/Lumadra.conf), the values at the top level.
#pragma once

#include "platform/settings_store.h"

class QtSettingsStore final : public SettingsStore {
public:
    std::optional<std::string> read(const std::string& name) override;
    // Writes and flushes; the status is that of the flush, so a file that
    // cannot be written is a failure.
    int write(const std::string& name, const std::string& value) override;
};

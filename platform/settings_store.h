// The program's two stored values (the output folder and the skin name)
// live behind this interface: QSettings in the program, memory in tests.
#pragma once

#include <map>
#include <optional>
#include <string>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The value, or nothing when it is absent or unreadable.
    virtual std::optional<std::string> read(const std::string& name) = 0;
    // 0 when the value was written, else a non-zero status.
    virtual int write(const std::string& name, const std::string& value) = 0;
};

// Values in memory; `fail_writes` makes every write fail (status 1).
class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<std::string> read(const std::string& name) override;
    int write(const std::string& name, const std::string& value) override;

    std::map<std::string, std::string> values;
    bool fail_writes = false;
    int writes = 0;
};

/*
 * Settings live in a map; an unknown name reads as nullopt, and while fail_writes is set a write
 * returns 1, storing and counting nothing.
 */
#include "platform/settings_store.h"

std::optional<std::string> MemorySettingsStore::read(const std::string& name)
{
    auto found = values.find(name);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

int MemorySettingsStore::write(const std::string& name, const std::string& value)
{
    if (fail_writes)
        return 1;
    ++writes;
    values[name] = value;
    return 0;
}

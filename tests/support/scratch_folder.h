// A fresh folder of this test process, removed with everything in it when
// the object goes. The name carries the process id (fixtures.h) because CTest
// runs the tests of one program in parallel processes.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) : path(test_temp_path(name))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    operator const std::filesystem::path&() const { return path; }
    std::filesystem::path operator/(const std::filesystem::path& part) const { return path / part; }
    std::string string() const { return path.string(); }

    const std::filesystem::path path;
};

// The whole content of a file ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file holding `text`, made or overwritten.
inline void touch(const std::filesystem::path& path, const std::string& text = "data")
{
    std::ofstream(path, std::ios::binary) << text;
}

// The names in `folder`, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

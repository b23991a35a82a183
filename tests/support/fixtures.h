// Where the generated media of tests/fixtures/make-fixtures.sh lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

inline std::filesystem::path fixture_dir()
{
    const char* dir = std::getenv("LUMADRA_FIXTURES");
    return dir ? std::filesystem::path(dir) : std::filesystem::path("fixtures");
}

// The path of a generated fixture; the calling test fails when it is missing.
inline std::filesystem::path fixture_path(const std::string& relative)
{
    auto path = fixture_dir() / relative;
    EXPECT_TRUE(std::filesystem::exists(path)) << "missing fixture " << path;
    return path;
}

// A scratch file name of this test process: CTest runs tests in parallel
// processes, so a fixed name would be written by several at once.
inline std::string test_temp_path(const std::string& name)
{
    return ::testing::TempDir() + "lumadra-" + std::to_string(::getpid()) + "-" + name;
}

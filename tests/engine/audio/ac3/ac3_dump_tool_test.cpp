// lumadra-dump ac3: the tool's PCM is the decoder's, with its options.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/engine/audio/ac3/ac3_oracle.h"
#include "tests/support/dump_tool.h"

namespace {

// LUMADRA_TOOLS names the tools folder; without it, the build tree's, four
// levels above this test (tests/engine/audio/ac3).
std::string dump_tool()
{
    // A tools folder named in the environment takes precedence over the path derived from the
    // running executable.
    if (const char* tools = std::getenv("LUMADRA_TOOLS"))
        return std::string(tools) + "/lumadra-dump";
    // /proc/self/exe exists only on Linux. The first parent_path drops the executable's own name,
    // and the next four climb out of the test's folder.
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path().parent_path().parent_path().parent_path() / "tools" /
            "lumadra-dump").string();
}

// Encodes 0.3 s of 5.1 audio and runs the tool with gain 2 and dolby off. Its raw output must
// match, byte for byte, what ac3_ours_decode gives for the same stream and settings without a
// block hook.
TEST(Ac3DumpTool, WritesTheDecodersPcmWithTheGivenDownmix)
{
    Ac3EncodeRequest request{"5.1", 48000, 448000, {}};
    request.seconds = 0.3;
    const std::vector<uint8_t> stream = ac3_join(ac3_encode(request));
    // Naming the folder by process id keeps concurrent runs from sharing it.
    const auto dir = std::filesystem::temp_directory_path() / ("ac3_dump_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto input = dir / "in.ac3";
    const auto output = dir / "out.pcm";
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()),
                                                 static_cast<std::streamsize>(stream.size()));
    const std::string command = shell_quoted(dump_tool()) + " ac3 '" + input.string() +
                                "' --gain 2 --dolby 0 --pcm '" + output.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    const std::vector<int16_t> expected = ac3_ours_decode(stream, 2.0, 0, false).pcm;
    // The sizes are compared first so memcmp cannot read past either buffer. Two bytes per sample,
    // in host byte order, are expected.
    ASSERT_EQ(bytes.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
    // Without --pcm the tool refuses.
    EXPECT_NE(std::system((shell_quoted(dump_tool()) + " ac3 '" + input.string() + "' 2> /dev/null").c_str()), 0);
}

}  // namespace

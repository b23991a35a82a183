// lumadra-dump es: the pictures it writes are the decoder's, in display
// order at the coded size, and its summary counts them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/video/idct.h"
#include "tests/engine/video/decode/decode_support.h"
#include "tests/support/dump_tool.h"
#include "tests/support/fixtures.h"

namespace {

// LUMADRA_TOOLS names the tools folder; without it, the build tree's, four
// folders above this test's (tests/engine/video/decode).
std::string dump_tool()
{
    if (const char* tools = std::getenv("LUMADRA_TOOLS"))
        return std::string(tools) + "/lumadra-dump";
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path().parent_path().parent_path().parent_path() / "tools" /
            "lumadra-dump").string();
}

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        if (pclose(pipe) != 0)
            out += "(exit status)";
    }
    return out;
}

TEST(EsDumpTool, WritesThePicturesOfTheDecoder)
{
    const auto input = fixture_path("video-es/interlaced.m2v");
    const auto output = std::filesystem::temp_directory_path() / ("es_dump_" + std::to_string(::getpid()) + ".yuv");
    const std::string summary = run(shell_quoted(dump_tool()) + " es '" + input.string() + "' --idct 2 --yuv '" +
                                    output.string() + "'");
    EXPECT_EQ(summary, "{\"width\": 720, \"height\": 576, \"frame_rate\": 25.00000, \"pictures\": 20, \"fault\": 101}\n");
    const auto written = read_file(output);
    std::filesystem::remove(output);
    ASSERT_EQ(written.size(), size_t(20) * 720 * 576 * 3 / 2);
    const OurDecode d = our_decode(read_file(input), IDCT_FLOAT);
    ASSERT_EQ(d.frames.size(), 20u);
    // The last picture's luminance (coded size equals the display size here).
    const size_t frame_bytes = size_t(720) * 576 * 3 / 2;
    const std::vector<uint8_t> last_y(written.begin() + ptrdiff_t(19 * frame_bytes),
                                      written.begin() + ptrdiff_t(19 * frame_bytes + 720 * 576));
    EXPECT_EQ(last_y, d.frames[19].y);
}

TEST(EsDumpTool, RefusesAnIdctThatIsNoChoice)
{
    const auto input = fixture_path("video-es/intra.m2v");
    EXPECT_EQ(std::system((shell_quoted(dump_tool()) + " es '" + input.string() + "' --idct 3 2> /dev/null").c_str()) >> 8, 2);
}

}  // namespace

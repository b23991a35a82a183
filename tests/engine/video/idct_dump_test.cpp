// lumadra-dump idct1180: one JSON line with the six IEEE 1180 runs, exit
// code 0 when all pass; a value that is no IDCT choice is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/dump_tool.h"

namespace {

// LUMADRA_TOOLS names the tools folder; without it (CTest does not always
// pass it on) the tool is found from this test's place in the build tree,
// BUILD/tests/engine/video/.
std::string dump_tool()
{
    if (const char* tools = std::getenv("LUMADRA_TOOLS"))
        return std::string(tools) + "/lumadra-dump";
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path() / "../../../tools/lumadra-dump").lexically_normal().string();
}

int run(const std::string& args, std::string* output)
{
    FILE* pipe = popen((shell_quoted(dump_tool()) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output->append(buffer, n);
    return pclose(pipe) >> 8;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(IdctDumpCommand, PrintsSixRunsAsOneJsonLine)
{
    for (const char* choice : {"1", "4"}) {
        std::string out;
        EXPECT_EQ(run(std::string("idct1180 --idct ") + choice, &out), 0) << choice;
        EXPECT_EQ(out.rfind(std::string("{\"idct\":") + choice + ",\"pass\":true,\"runs\":[", 0), 0u) << out;
        EXPECT_EQ(count(out, "\"peak_error\":"), 6u);
        EXPECT_EQ(count(out, "\"worst_mse\":"), 6u);
        EXPECT_EQ(count(out, "\"overall_mean\":"), 6u);
        EXPECT_EQ(count(out, "\n"), 1u);
        EXPECT_NE(out.find("\"range\":[-300,300],\"sign\":-1"), std::string::npos);
    }
}

TEST(IdctDumpCommand, RefusesWhatIsNoChoice)
{
    for (const char* args : {"idct1180 --idct 3", "idct1180 --idct 0 --blocks 0"}) {
        std::string out;
        EXPECT_EQ(run(args, &out), 2) << args;
        EXPECT_EQ(out, "") << args;
    }
}

}  // namespace

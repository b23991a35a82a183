// Finding a title set's VOB parts beside its IFO, in either case.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "convert/vob_parts.h"

namespace {

namespace fs = std::filesystem;

class VobParts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named by process and test, so parallel runs and this fixture's tests never
        // share files. remove_all clears anything an aborted run left behind.
        dir = fs::temp_directory_path() / ("vob-parts-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Each file gets one byte, so every part is a non-empty regular file.
    void touch(const std::string& name) { std::ofstream(dir / name) << "x"; }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(VobParts, CapitalNamesFromPartOneOrZero)
{
    for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB",
                             "VTS_01_5.VOB", "VTS_02_1.VOB"})
        touch(name);
    // From part 1, the search stops at the first missing part: part 4 is absent, so part 5 is not
    // taken. The set 02 file never matches set 01.
    const auto from_one = CollectVobParts(at("VTS_01_0.IFO"), false, 20);
    EXPECT_EQ(from_one.names, (std::vector<std::string>{at("VTS_01_1.VOB"), at("VTS_01_2.VOB"), at("VTS_01_3.VOB")}));
    EXPECT_EQ(from_one.left_out, 0);
    // Passing true starts at part 0, ahead of parts 1 to 3.
    const auto from_zero = CollectVobParts(at("VTS_01_0.IFO"), true, 20);
    EXPECT_EQ(from_zero.names, (std::vector<std::string>{at("VTS_01_0.VOB"), at("VTS_01_1.VOB"), at("VTS_01_2.VOB"),
                                                         at("VTS_01_3.VOB")}));
}

TEST_F(VobParts, SmallLettersAndBackslashes)
{
    touch("vts_03_1.vob");
    touch("Vts_03_2.Vob");
    const auto parts = CollectVobParts(at("VTS_03_0.IFO"), false, 20);
    // Names come back spelled as they are on disk, not as the IFO path spells them.
    EXPECT_EQ(parts.names, (std::vector<std::string>{at("vts_03_1.vob"), at("Vts_03_2.Vob")}));
    // A path written with backslashes finds the same files.
    std::string windows = dir.string() + "\\VTS_03_0.IFO";
    const auto by_backslash = CollectVobParts(windows, false, 20);
    EXPECT_EQ(by_backslash.names.size(), 2u);
    EXPECT_EQ(FindFileIgnoringCase(at("VTS_03_1.VOB")), at("vts_03_1.vob"));
    EXPECT_EQ(FindFileIgnoringCase(at("VTS_03_9.VOB")), std::nullopt);
    // A path ending in a separator finds no file, and neither does a name that is a folder.
    EXPECT_EQ(FindFileIgnoringCase(dir.string() + "/"), std::nullopt);
    fs::create_directories(dir / "vts_05_1.vob");  // a folder is no part
    EXPECT_EQ(FindFileIgnoringCase(at("VTS_05_1.VOB")), std::nullopt);
}

TEST_F(VobParts, AtMostTheLimitAndTheRestCounted)
{
    for (int n = 1; n <= 23; ++n)
        touch("VTS_01_" + std::to_string(n) + ".VOB");
    const auto parts = CollectVobParts(at("VTS_01_0.IFO"), false, 20);
    ASSERT_EQ(parts.names.size(), 20u);
    EXPECT_EQ(parts.names.front(), at("VTS_01_1.VOB"));
    // Numbers go past 9 here: parts 1 to 20 are taken, and parts 21 to 23 are counted as left out.
    EXPECT_EQ(parts.names.back(), at("VTS_01_20.VOB"));
    EXPECT_EQ(parts.left_out, 3);
}

TEST_F(VobParts, NoneFoundOrNoStem)
{
    EXPECT_TRUE(CollectVobParts(at("VTS_01_0.IFO"), false, 20).names.empty());
    // 1.vob stays in the folder during the two stem-less searches below, and both must still find
    // nothing.
    touch("1.vob");
    EXPECT_TRUE(CollectVobParts(at("VTS_01_0"), false, 20).names.empty());   // no dot: no stem
    EXPECT_TRUE(CollectVobParts(dir.string() + "/.IFO", false, 20).names.empty());
}

}  // namespace

// The main window's stored values at start-up: which skin, which output
// folder, what is written back.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/settings_store.h"
#include "tests/support/scratch_folder.h"
#include "ui/main_window_settings.h"
#include "ui/skin_table.h"

namespace fs = std::filesystem;

namespace {

// One row of the start-skin table: an absent `stored` means no skin name is written to the store,
// `ticks` is handed to ChooseStartSkin, and `expected` is the name the chosen row must carry. With
// nothing stored, ticks 0 and 2 expect "Morden", while 1 and 4000000000 expect "Green Morph".
// Stored names match regardless of case ("AMPIX #2" gives "Ampix #2"). An unknown or empty name
// keeps the tick default ("nonsense" at tick 2 gives "Morden").
struct SkinCase {
    const char* label;
    std::optional<std::string> stored;
    unsigned ticks;
    const char* expected;
};

class StartSkin : public testing::TestWithParam<SkinCase> {};

TEST_P(StartSkin, ChoosesTheStoredRowOrTheTickDefault)
{
    const SkinCase& c = GetParam();
    MemorySettingsStore store;
    // Writing only when a value is present keeps the nullopt rows, which have no key at all, apart
    // from the row that stores an empty string.
    if (c.stored)
        store.values[kSkinNameValue] = *c.stored;
    const int row = ChooseStartSkin(store, c.ticks);
    // Asserting first stops a negative row from being used to index SkinTable.
    ASSERT_GE(row, 0);
    EXPECT_STREQ(SkinTable[row].name, c.expected);
}

// Each test is named after its row's label, so labels must stay unique and valid as gtest names.
INSTANTIATE_TEST_SUITE_P(
    Rows, StartSkin,
    testing::Values(SkinCase{"empty_tick0", std::nullopt, 0, "Morden"},
                    SkinCase{"empty_tick1", std::nullopt, 1, "Green Morph"},
                    SkinCase{"empty_tick2", std::nullopt, 2, "Morden"},
                    SkinCase{"empty_tick_wraps", std::nullopt, 4000000000u, "Green Morph"},
                    SkinCase{"small_letters", std::string("green morph"), 0, "Green Morph"},
                    SkinCase{"capitals", std::string("AMPIX #2"), 1, "Ampix #2"},
                    SkinCase{"unknown_keeps_default", std::string("nonsense"), 2, "Morden"},
                    SkinCase{"empty_name_keeps_default", std::string(""), 1, "Green Morph"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SkinTableRows, NamesInOrderAndEverySheetFilled)
{
    // The expected names in row order; a name's index is the row that ChooseStartSkin returns and
    // that the sheets in kSkinSheets follow.
    const char* const names[] = {"Morden", "Green Morph", "WinAqua", "Blue Morph", "X Factor",
                                 "Progressive Blue", "Sky", "Ampix", "Ampix #2", "Chrome",
                                 "Sport", "Cloud", "Exclusive"};
    // The static SkinTable leaves every `skin` pointer null, while FilledSkinTable returns rows
    // carrying the sheet paths. Row kSkinCount is the terminator, with a null name and a null
    // sheet.
    const SkinTableRows filled = FilledSkinTable();
    for (int row = 0; row < kSkinCount; ++row) {
        EXPECT_STREQ(SkinTable[row].name, names[row]);
        EXPECT_EQ(SkinTable[row].skin, nullptr);
        EXPECT_STREQ(filled[row].skin, kSkinSheets[row]);
    }
    EXPECT_EQ(SkinTable[kSkinCount].name, nullptr);
    EXPECT_EQ(filled[kSkinCount].skin, nullptr);
}

// The fixture builds a scratch root holding empty Documents and home folders. `scratch` is
// declared before `root`, so the reference binds to a path that has already been constructed.
class OutputFolder : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root / "Documents");
        fs::create_directories(root / "home");
    }

    std::string documents() const { return (root / "Documents").string(); }
    std::string home() const { return (root / "home").string(); }
    ScratchFolder scratch{"folder"};
    const fs::path& root = scratch.path;
    MemorySettingsStore store;
};

// The default is Documents/My Videos; it is created on disk, yet nothing is written back to the
// store.
TEST_F(OutputFolder, NothingStoredMakesMyVideosAndWritesNothing)
{
    const OutputFolderChoice choice = LoadOutputDirectory(store, documents(), home());
    EXPECT_EQ(choice.folder, (root / "Documents" / "My Videos").string());
    EXPECT_TRUE(fs::is_directory(choice.folder));
    EXPECT_EQ(choice.warning, "");
    EXPECT_EQ(store.writes, 0);
}

// A plain file in place of My Videos yields an empty folder and no warning, with no fallback to
// home.
TEST_F(OutputFolder, MyVideosThatIsAFileLeavesTheFolderEmpty)
{
    std::ofstream(root / "Documents" / "My Videos") << "x";
    const OutputFolderChoice choice = LoadOutputDirectory(store, documents(), home());
    EXPECT_EQ(choice.folder, "");
    EXPECT_EQ(choice.warning, "");
}

// An empty documents path gives no default folder.
TEST_F(OutputFolder, NoDocumentsFolderLeavesItEmpty)
{
    EXPECT_EQ(LoadOutputDirectory(store, "", home()).folder, "");
}

// A stored folder is created with all its missing parents and wins over the default, which is
// never made.
TEST_F(OutputFolder, StoredFolderReplacesTheDefaultAndIsMadeWhenMissing)
{
    const std::string wanted = (root / "out" / "videos").string();
    store.values[kOutputFolderValue] = wanted;
    const OutputFolderChoice choice = LoadOutputDirectory(store, documents(), home());
    EXPECT_EQ(choice.folder, wanted);
    EXPECT_TRUE(fs::is_directory(wanted));
    EXPECT_EQ(choice.warning, "");
    EXPECT_FALSE(fs::exists(root / "Documents" / "My Videos"));
}

// A folder under a plain file cannot be created, so the choice falls back to home/Lumadra, creates
// it, and names both paths in the warning.
TEST_F(OutputFolder, StoredFolderThatCannotBeMadeFallsBackAndSaysSo)
{
    std::ofstream(root / "plain-file") << "x";
    const std::string wanted = (root / "plain-file" / "videos").string();
    store.values[kOutputFolderValue] = wanted;
    const OutputFolderChoice choice = LoadOutputDirectory(store, documents(), home());
    const std::string fallback = (root / "home" / "Lumadra").string();
    EXPECT_EQ(choice.folder, fallback);
    EXPECT_TRUE(fs::is_directory(fallback));
    EXPECT_EQ(choice.warning, "The output folder \"" + wanted + "\" does not exist and cannot be created. "
                              "Output files go to \"" + fallback + "\".");
    // The stored value stays: the user may plug the drive in again.
    EXPECT_EQ(store.values[kOutputFolderValue], wanted);
}

// Both save calls return 0 on success and nonzero once the store refuses writes. A refused write
// keeps the earlier value ("Sky").
TEST(SaveValues, ReturnTheWriteStatus)
{
    MemorySettingsStore store;
    EXPECT_EQ(SaveSkinName(store, "Sky"), 0);
    EXPECT_EQ(SaveOutputDirectory(store, "/videos"), 0);
    EXPECT_EQ(store.values[kSkinNameValue], "Sky");
    EXPECT_EQ(store.values[kOutputFolderValue], "/videos");
    store.fail_writes = true;
    EXPECT_NE(SaveSkinName(store, "Cloud"), 0);
    EXPECT_NE(SaveOutputDirectory(store, "/other"), 0);
    EXPECT_EQ(store.values[kSkinNameValue], "Sky");
}

}  // namespace

// The program itself: started offscreen with a fresh home, it opens the main
// window, quits with status 0 and keeps its two values between runs.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include "platform/qt_settings_store.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class StartUp : public testing::Test {
protected:
    // The config folder exists before each run, so XDG_CONFIG_HOME names a real folder inside the
    // scratch home.
    void SetUp() override { fs::create_directories(home / ".config"); }

    // Runs the program until its window is up; its exit status.
    int run_program()
    {
        // Home, config and runtime folders all point into the scratch folder, so a run never reads
        // or writes the user's own settings; LUMADRA_PROGRAM is a string literal joined onto the
        // command at compile time.
        const std::string command = "HOME='" + home.string() + "' XDG_CONFIG_HOME='" + (home / ".config").string() +
                                    "' XDG_RUNTIME_DIR='" + home.string() +
                                    "' QT_QPA_PLATFORM=offscreen LUMADRA_QUIT_WHEN_SHOWN=1 '" LUMADRA_PROGRAM "'";
        const int status = std::system(command.c_str());
        // std::system gives a wait status: a program killed by a signal yields -1, so only a
        // normal exit can count as 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string settings_file() const
    {
        // The same organization and application names that main gives QCoreApplication; a missing
        // file yields an empty string.
        std::ifstream in(home / ".config" / "Vexaware" / "Lumadra.conf");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Declared before `home`, which binds to its path, so this order must stay.
    ScratchFolder scratch{"home"};
    const fs::path& home = scratch.path;
};

TEST_F(StartUp, FirstRunOpensTheWindowAndStoresTheSkin)
{
    ASSERT_EQ(run_program(), 0);
    const std::string stored = settings_file();
    // A first run may store either of these two skins.
    const bool morden = stored.find("SkinName=Morden\n") != std::string::npos;
    const bool green = stored.find("SkinName=Green Morph\n") != std::string::npos;
    EXPECT_TRUE(morden || green) << stored;
    EXPECT_EQ(stored.find("outputing_path"), std::string::npos) << stored;
    EXPECT_TRUE(fs::is_directory(home / "Documents" / "My Videos"));
}

TEST_F(StartUp, StoredValuesSurviveARunInTheTablesSpelling)
{
    fs::create_directories(home / ".config" / "Vexaware");
    // The skin is stored in lower case; the run must rewrite it in the skin table's spelling.
    std::ofstream(home / ".config" / "Vexaware" / "Lumadra.conf")
        << "[General]\nSkinName=progressive blue\noutputing_path=" << (home / "out").string() << "\n";
    ASSERT_EQ(run_program(), 0);
    const std::string stored = settings_file();
    EXPECT_NE(stored.find("SkinName=Progressive Blue\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("outputing_path=" + (home / "out").string() + "\n"), std::string::npos) << stored;
    EXPECT_TRUE(fs::is_directory(home / "out"));
    // With an output folder already stored, the default folder is never made.
    EXPECT_FALSE(fs::exists(home / "Documents" / "My Videos"));
}

TEST_F(StartUp, SettingsStoreWritesAndReadsBack)
{
    // Points this process's native-format user settings at the scratch config folder, since the
    // environment given to the child program does not apply here.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString((home / ".config").string()));
    QtSettingsStore store;
    EXPECT_EQ(store.read("SkinName"), std::nullopt);
    EXPECT_EQ(store.write("outputing_path", "/videos/out"), 0);
    EXPECT_EQ(store.write("SkinName", "Cloud"), 0);
    EXPECT_EQ(store.read("outputing_path"), "/videos/out");
    EXPECT_EQ(store.read("SkinName"), "Cloud");
    EXPECT_NE(settings_file().find("SkinName=Cloud\n"), std::string::npos);
    // A settings file that cannot be written is a failed write.
    fs::remove_all(home / ".config" / "Vexaware");
    // A plain file where the settings folder belongs makes the next write fail.
    std::ofstream(home / ".config" / "Vexaware") << "not a folder";
    EXPECT_NE(store.write("SkinName", "Sky"), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object and its two names come first, because the settings store builds its
    // file path from them.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Vexaware");
    QCoreApplication::setApplicationName("Lumadra");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

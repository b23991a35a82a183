// The path name rules every layer shares.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/path_names.h"

namespace {

// What LastSeparatorOf gives when it finds no separator.
constexpr size_t kNone = std::string::npos;

// One path with the answer expected from each of the four functions.
struct PathCase {
    const char* path;
    size_t last_separator;
    const char* file_name;
    const char* folder;
    const char* folder_of_file;
};

TEST(PathNames, SeparatorNameAndFolder)
{
    // Both '/' and '\\' separate, and a drive colon stays with the folder; FolderOfFile can differ
    // from FolderOf, as "C:\\DVD\\VTS_01_0.IFO" expects "." where FolderOf keeps "C:\\DVD\\", and
    // "/film.vob" keeps "/".
    const PathCase cases[] = {
        {"/dvd/VIDEO_TS/VTS_01_0.IFO", 13, "VTS_01_0.IFO", "/dvd/VIDEO_TS/", "/dvd/VIDEO_TS"},
        {"/media/psp/MP_ROOT/100MNV01/M4V00001.MP4", 27, "M4V00001.MP4", "/media/psp/MP_ROOT/100MNV01/",
         "/media/psp/MP_ROOT/100MNV01"},
        {"C:\\DVD\\VTS_01_0.IFO", 6, "VTS_01_0.IFO", "C:\\DVD\\", "."},
        {"/home/u/a\\b.vob", 9, "b.vob", "/home/u/a\\", "/home/u"},
        {"D:VTS_01_0.IFO", kNone, "VTS_01_0.IFO", "D:", "."},
        {"a:b:c.vob", kNone, "c.vob", "a:b:", "."},
        {"/m/a:b.vob", 2, "a:b.vob", "/m/", "/m"},
        {"film.vob", kNone, "film.vob", "", "."},
        {"/film.vob", 0, "film.vob", "/", "/"},
        {"/out/", 4, "", "/out/", "/out"},
        {"a//b", 2, "b", "a//", "a"},
        {"", kNone, "", "", "."},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(LastSeparatorOf(c.path), c.last_separator) << c.path;
        EXPECT_EQ(FileNameOf(c.path), c.file_name) << c.path;
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(FolderOfFile(c.path), c.folder_of_file) << c.path;
    }
    // The second argument is where the backward search starts, as with rfind: in "/a\\b/c",
    // starting at 3 finds the '\\' at 2 and starting at 1 finds the '/' at 0.
    EXPECT_EQ(LastSeparatorOf("/a\\b/c", 3), 2u);
    EXPECT_EQ(LastSeparatorOf("/a\\b/c", 1), 0u);
    EXPECT_EQ(LastSeparatorOf("a/b", 0), kNone);
    EXPECT_TRUE(IsPathSeparator('/'));
    EXPECT_TRUE(IsPathSeparator('\\'));
    EXPECT_FALSE(IsPathSeparator(':'));
    EXPECT_FALSE(IsPathSeparator('.'));
}

// JoinPath adds '/' only when the folder is non-empty and does not already end in a separator, so
// "C:\\Video" gets '/', not '\\'.
TEST(PathNames, Join)
{
    const struct {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/a/", "b", "/a/b"},   {"/a", "b", "/a/b"},     {"C:\\Video\\", "x.mp4", "C:\\Video\\x.mp4"},
        {"C:\\Video", "x.mp4", "C:\\Video/x.mp4"},       {"", "film.avi", "film.avi"},
        {"/media/psp", "", "/media/psp/"},               {"/", "MP_ROOT", "/MP_ROOT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

// Over any name made of names, both separators and drive colons, the folder
// and the file name split the path whole, and the file name holds no
// separator.
TEST(PathNames, FolderAndNameSplitThePath)
{
    // A fixed seed makes the 2000 random paths the same on every run.
    std::mt19937 random(6011);
    const char letters[] = {'a', 'B', '.', '/', '\\', ':'};
    for (int row = 0; row < 2000; ++row) {
        std::string path;
        // Lengths run from 0 to 11; a length of 0 gives the empty path.
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i)
            path += letters[random() % sizeof letters];
        const std::string name = FileNameOf(path);
        EXPECT_EQ(FolderOf(path) + name, path);
        EXPECT_EQ(name.find_first_of("/\\"), kNone) << path;
        // Without a separator, a drive colon still goes to the folder, as with "a:b:c.vob", so the
        // name must hold no ':'.
        if (LastSeparatorOf(path) == kNone) {
            EXPECT_EQ(name.find(':'), kNone) << path;
        }
    }
}

}  // namespace

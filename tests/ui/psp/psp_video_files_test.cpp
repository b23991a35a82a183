// The transfer window's plain rules: which volume is the player, the names
// given on it, the videos of a folder and the duration text.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"
#include "ui/psp_video_files.h"

namespace fs = std::filesystem;

namespace {

// One volume's identity strings, its removable flag and whether it must be taken as the player.
struct PspCase {
    const char* vendor;
    const char* model;
    bool removable;
    bool psp;
};

TEST(PspDetection, VendorSonyAndProductPspInAnyCaseOnARemovableDisk)
{
    const PspCase cases[] = {
        {"SONY    ", "PSP             ", true, true},
        {"sony", "psp fs", true, true},
        {"Sony    ", "PSP Memory Stick", true, true},
        {"SONY", "PS3", true, false},
        {"SONY", "PSP", false, false},
        {"SON", "PSP", true, false},
        {"SONYX", "PSPGO", true, true},
        {" SONY", "PSP", true, false},
        {"", "", true, false},
        {"Generic ", "STORAGE DEVICE  ", true, false},
    };
    for (const PspCase& c : cases) {
        // The identity check combined with removable and DetectPspDrive on a one-volume list must
        // agree. The cases show matching ignores case and anything after the expected words, but
        // not a shorter word or a leading space.
        EXPECT_EQ(IsPspIdentity(c.vendor, c.model) && c.removable, c.psp) << c.vendor << "/" << c.model;
        const std::vector<VolumeInfo> one{{"/media/x/", c.removable, c.vendor, c.model}};
        EXPECT_EQ(DetectPspDrive(one).has_value(), c.psp) << c.vendor << "/" << c.model;
    }
}

TEST(PspDetection, TheFirstPlayerInMountOrderWins)
{
    const std::vector<VolumeInfo> volumes{
        {"/", false, "ATA     ", "Samsung SSD 870 "},
        {"/media/fixed-psp/", false, "SONY    ", "PSP             "},
        {"/media/stick/", true, "Generic ", "Flash Disk      "},
        {"/media/psp1/", true, "SONY    ", "PSP             "},
        {"/media/psp2/", true, "SONY    ", "PSP             "},
    };
    // A fixed disk is skipped even with the right identity. Of two removable players the first in
    // list order wins, and an empty list gives nullopt.
    EXPECT_EQ(DetectPspDrive(volumes), std::optional<std::string>("/media/psp1/"));
    EXPECT_EQ(DetectPspDrive({}), std::nullopt);
}

// A fake mount table: only removable volumes and volumes that already hold
// the player's folders may be the player; the root file system and the
// volume of the home folder never, whatever they report.
TEST(PspDetection, PossiblePlayersAreRemovableOrHoldThePlayersFolders)
{
    const ScratchFolder mounts("psp-possible");
    const std::string base = mounts.string() + "/";
    // Only folder layouts matter here: stick is empty, disk holds MP_ROOT, card holds PSP/VIDEO,
    // and data and media hold neither.
    for (const char* folder : {"stick/", "disk/MP_ROOT", "card/PSP/VIDEO", "data/", "home/user", "media/nothing"})
        fs::create_directories(base + folder);
    const std::vector<VolumeInfo> table = {
        {"/", true, "SONY    ", "PSP             "},
        {base + "home/", true, "", ""},  // holds the home folder
        {base + "stick/", true, "", ""},
        {base + "disk/", false, "ATA     ", "Disk            "},
        {base + "card/", false, "", ""},
        {base + "data/", false, "", ""},
        {base + "media/", false, "", ""},
    };
    std::vector<std::string> roots;
    for (const VolumeInfo& volume : PossiblePlayerVolumes(table, base + "home/user"))
        roots.push_back(volume.root);
    // With the home folder under home/, that volume drops out whatever it reports, and "/" drops
    // out as well. The remaining candidates keep table order.
    EXPECT_EQ(roots, (std::vector<std::string>{base + "stick/", base + "disk/", base + "card/"}));
    // Home on the root file system: "/" goes all the same, the rest stays.
    roots.clear();
    for (const VolumeInfo& volume : PossiblePlayerVolumes(table, "/root"))
        roots.push_back(volume.root);
    EXPECT_EQ(roots, (std::vector<std::string>{base + "home/", base + "stick/", base + "disk/", base + "card/"}));
    // A home folder on a mount below another: the deepest mount holds it.
    roots.clear();
    for (const VolumeInfo& volume : PossiblePlayerVolumes(table, base + "stick/me"))
        roots.push_back(volume.root);
    // base+stick/me lies on stick, the deepest mount holding it, so stick drops out and home/
    // comes back.
    EXPECT_EQ(roots, (std::vector<std::string>{base + "home/", base + "disk/", base + "card/"}));
}

TEST(PspFolders, VideoFoldersBelowTheRoot)
{
    // PspVideoFolder appends to a root that ends in '/', and PspListedFolders takes a root without
    // one, so both forms give single separators.
    EXPECT_EQ(PspVideoFolder("/media/psp/"), "/media/psp/MP_ROOT/100MNV01");
    EXPECT_EQ(PspListedFolders("/media/psp"),
              (std::vector<std::string>{"/media/psp/MP_ROOT/100MNV01", "/media/psp/MP_ROOT/101MNV01"}));
}

TEST(PspFolders, MadeWhenMissingRefusedWhenAFileIsInTheWay)
{
    ScratchFolder root("psp-root");
    EXPECT_TRUE(MakePspVideoFolder(root.string()));
    EXPECT_TRUE(fs::is_directory(root.string() + "/MP_ROOT/100MNV01"));
    EXPECT_TRUE(MakePspVideoFolder(root.string()));  // already there

    ScratchFolder blocked("psp-blocked");
    // touch puts a regular file where a folder must go. MakePspVideoFolder must fail and leave
    // that file as it was, whether it blocks the outer folder or the inner one.
    touch(blocked / "MP_ROOT");
    EXPECT_FALSE(MakePspVideoFolder(blocked.string()));
    EXPECT_TRUE(fs::is_regular_file(blocked.string() + "/MP_ROOT"));

    ScratchFolder blocked_inner("psp-blocked-inner");
    fs::create_directories(blocked_inner.string() + "/MP_ROOT");
    touch(blocked_inner / "MP_ROOT/100MNV01");
    EXPECT_FALSE(MakePspVideoFolder(blocked_inner.string()));
}

struct NameCase {
    std::vector<const char*> present;
    const char* next;
};

TEST(PspNames, TheFirstNumberWithNeitherVideoNorThumbnail)
{
    // A number is taken when its .MP4 or its .thm exists, and gaps are filled first: 00003 lies
    // between 00002 and 00004. Lower-case names and a .part suffix take no number, so 00001 is
    // free in the last case.
    const NameCase cases[] = {
        {{}, "M4V00001.MP4"},
        {{"M4V00001.MP4", "M4V00002.MP4", "M4V00004.MP4"}, "M4V00003.MP4"},
        {{"M4V00001.MP4", "M4V00002.thm"}, "M4V00003.MP4"},
        {{"M4V00001.thm"}, "M4V00002.MP4"},
        {{"M4V00002.MP4", "film.mp4", "M4V00001.MP4.part"}, "M4V00001.MP4"},
    };
    for (const NameCase& c : cases) {
        ScratchFolder folder("psp-names");
        for (const char* name : c.present)
            touch(folder / name);
        EXPECT_EQ(NextPspFileName(folder.string()), folder.string() + "/" + c.next) << c.next;
    }
}

// All 99999 numbers taken: the folder on the disk holds the one that counts
// last (a thumbnail alone takes its number); the hook takes every other
// five-digit number, a video or a thumbnail each, and nothing past them.
TEST(PspNames, NothingWhenAll99999AreTaken)
{
    ScratchFolder folder("psp-full");
    touch(folder / "M4V99998.thm");
    const std::string prefix = folder.string() + "/M4V";
    std::set<int> asked;
    // The hook answers for every name except 99998, whose thumbnail is real on the disk. An odd
    // number is taken by its .MP4 and an even one by its .thm, so each of 1 to 99999 is asked and
    // none is free.
    SetPspNameTakenHookForTesting([&](const std::string& path) {
        const std::string name = path.substr(prefix.size());
        if (path.compare(0, prefix.size(), prefix) != 0 || name.size() != 9)
            return false;  // six digits or more: no player's name
        const int number = std::stoi(name.substr(0, 5));
        asked.insert(number);
        if (number == 99998)
            return false;
        return name.substr(5) == (number % 2 ? ".MP4" : ".thm");
    });
    EXPECT_EQ(NextPspFileName(folder.string()), std::nullopt);
    EXPECT_EQ(asked.size(), 99999u);
    EXPECT_EQ(*asked.begin(), 1);
    EXPECT_EQ(*asked.rbegin(), 99999);
    // Removing the real thumbnail frees only 99998. Clearing the hook brings back the empty
    // folder's first name.
    fs::remove(folder / "M4V99998.thm");
    EXPECT_EQ(NextPspFileName(folder.string()), folder.string() + "/M4V99998.MP4");
    SetPspNameTakenHookForTesting({});
    EXPECT_EQ(NextPspFileName(folder.string()), folder.string() + "/M4V00001.MP4");
}

TEST(FolderVideos, Mp4ThenPspEachByNameInAnyCase)
{
    ScratchFolder folder("psp-list");
    // Only .mp4 and .psp files in any case are listed: all .mp4 first, each group in byte order of
    // name, so capitals come first. A bare "mp4", other extensions and a folder named dir.mp4 are
    // left out.
    for (const char* name : {"b.psp", "z.mp4", "A.PSP", "M4V00001.MP4", "c.MP4", "film.thm", "d.avi", "mp4"})
        touch(folder / name);
    fs::create_directories(folder.string() + "/dir.mp4");
    std::vector<std::string> names;
    for (const std::string& path : FolderVideoPaths(folder.string()))
        names.push_back(path.substr(folder.string().size()));
    EXPECT_EQ(names, (std::vector<std::string>{"/M4V00001.MP4", "/c.MP4", "/z.mp4", "/A.PSP", "/b.psp"}));
    // A missing folder gives an empty list, not a failure.
    EXPECT_EQ(FolderVideoPaths(folder.string() + "/missing"), std::vector<std::string>{});
}

TEST(DurationText, HoursMinutesSecondsOrNotAvailable)
{
    // Seconds split into hours, minutes and seconds of at least two digits each. Hours grow past
    // 99 (360000 gives 100:00:00), and zero or a negative gives N/A.
    const std::pair<int64_t, const char*> cases[] = {
        {3723, "Length: 01:02:03"}, {0, "Length: N/A"},      {1, "Length: 00:00:01"},
        {59, "Length: 00:00:59"},   {3600, "Length: 01:00:00"}, {359999, "Length: 99:59:59"},
        {360000, "Length: 100:00:00"}, {-5, "Length: N/A"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PspDurationText(seconds), text) << seconds;
}

}  // namespace

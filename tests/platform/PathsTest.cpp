/*
 * Checks that ResolvePath turns a path written with either separator and in any letter case into
 * the spelling found on disk, while parts with no match keep the spelling they were given. The
 * tests cover which spelling wins when several exist, roots and relative paths resolved against
 * the working folder, and whether files added or removed later are seen. AgeFolder sets a folder's
 * times back so that a folder whose time has not moved still has to be looked at again.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/TempFolder.h"

using namespace Platform;
using TestSupport::TempFolder;

namespace
{
// Moves a folder's modification time into the past, so that a listing of it counts as settled.
void AgeFolder(const std::string& folder, time_t seconds)
{
    struct timespec times[2];
    // times[0] is the access time and times[1] the modification time; both get the same whole
    // second, with the nanoseconds at zero.
    times[0].tv_sec = times[1].tv_sec = time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // ASSERT_EQ inside a void helper returns only from this helper, so the calling test carries on
    // after a failure.
    ASSERT_EQ(0, utimensat(AT_FDCWD, folder.c_str(), times, 0));
}
} // namespace

TEST(ResolvePath, MatchesFoldersAndFilesIgnoringCase)
{
    TempFolder temp;
    temp.WriteFile("Data/Images/Hero.PNG", "x");
    temp.WriteFile("Data/sounds/Step.ogg", "x");
    const std::string root = temp.Path();

    struct Case
    {
        std::string dataPath;
        std::string expected;
    };
    // Each spelling must reach the same file, including doubled separators and "." and ".." steps.
    // In "DATA\\Missing\\SOUNDS\\step.ogg", Data matches but Missing does not exist, so SOUNDS
    // keeps its case even though a sounds folder exists elsewhere. Below the file Hero.PNG,
    // "inner" is kept as given.
    const Case cases[] = {
        {"data\\images\\hero.png", "Data/Images/Hero.PNG"},
        {"DATA/IMAGES/HERO.PNG", "Data/Images/Hero.PNG"},
        {"data/Images\\hero.png", "Data/Images/Hero.PNG"},
        {"Data/Images/Hero.PNG", "Data/Images/Hero.PNG"},
        {"data\\\\images//hero.png", "Data/Images/Hero.PNG"},
        {"data\\.\\SOUNDS\\..\\images\\hero.png", "Data/Images/Hero.PNG"},
        {"data\\images\\", "Data/Images/"},
        {"data/images/new/File.txt", "Data/Images/new/File.txt"},
        {"DATA\\Missing\\SOUNDS\\step.ogg", "Data/Missing/SOUNDS/step.ogg"},
        {"data/images/hero.png/inner", "Data/Images/Hero.PNG/inner"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root + "/" + c.expected, ResolvePath(root + "\\" + c.dataPath)) << c.dataPath;
}

TEST(ResolvePath, ExactCaseWinsOverOtherSpellings)
{
    TempFolder temp;
    temp.WriteFile("dir/a.txt", "lower");
    temp.WriteFile("DIR/A.TXT", "upper");
    temp.WriteFile("DIR/a.txt", "mixed");
    const std::string root = temp.Path();
    EXPECT_EQ(root + "/dir/a.txt", ResolvePath(root + "/dir/a.txt"));
    EXPECT_EQ(root + "/DIR/A.TXT", ResolvePath(root + "/DIR/A.TXT"));
    EXPECT_EQ(root + "/DIR/a.txt", ResolvePath(root + "/DIR/a.txt"));
    // No exact spelling: the choice is stable (byte order of the candidates).
    EXPECT_EQ(root + "/DIR/A.TXT", ResolvePath(root + "/Dir/A.txt"));
    // Among "dir" and "DIR", byte order puts "DIR" first ('D' comes before 'd'), and inside it
    // "A.TXT" comes before "a.txt".
    EXPECT_EQ(ResolvePath(root + "/Dir/A.txt"), ResolvePath(root + "/dIR/a.TXT"));
}

TEST(ResolvePath, RootsRelativePathsAndOddInput)
{
    // Empty input stays empty, ".." above the root stays at "/", and "\\TMP" resolves to the
    // system's /tmp.
    EXPECT_EQ("", ResolvePath(""));
    EXPECT_EQ("/", ResolvePath("/"));
    EXPECT_EQ("/", ResolvePath("\\"));
    EXPECT_EQ("/", ResolvePath("/.."));
    EXPECT_EQ(".", ResolvePath("."));
    EXPECT_EQ("../x/Y", ResolvePath("../x/Y"));
    EXPECT_EQ("/tmp", ResolvePath("\\TMP"));

    TempFolder temp;
    temp.WriteFile("Scripts/Main.lua", "x");
    // The working folder belongs to the whole process, so it is saved and put back for the tests
    // that follow.
    const std::string before = WorkingFolder();
    ASSERT_TRUE(SetWorkingFolder(temp.Path()));
    // Relative input gives relative output, matched against the new working folder.
    EXPECT_EQ("Scripts/Main.lua", ResolvePath("scripts\\main.lua"));
    EXPECT_EQ("Scripts/Main.lua", ResolvePath(".\\SCRIPTS\\MAIN.LUA"));
    // Only the Scripts folder exists, so the missing file keeps its given name.
    EXPECT_EQ("Scripts/new.lua", ResolvePath("scripts/new.lua"));
    ASSERT_TRUE(SetWorkingFolder(before));
    // A different working folder with the same relative names must not reuse the old answer.
    TempFolder other;
    other.WriteFile("SCRIPTS/MAIN.LUA", "x");
    ASSERT_TRUE(SetWorkingFolder(other.Path()));
    EXPECT_EQ("SCRIPTS/MAIN.LUA", ResolvePath("scripts\\main.lua"));
    ASSERT_TRUE(SetWorkingFolder(before));
}

TEST(ResolvePath, SeesFilesAddedAfterAnEarlierLookup)
{
    TempFolder temp;
    temp.WriteFile("Saves/old.sav", "x");
    const std::string folder = temp / "Saves";
    AgeFolder(folder, 60);

    // Slot1.SAV does not exist yet: the folder resolves to Saves and the file name is kept as
    // given.
    EXPECT_EQ(folder + "/Slot1.SAV", ResolvePath(temp / "saves/Slot1.SAV"));
    EXPECT_EQ(folder + "/old.sav", ResolvePath(temp / "saves/OLD.SAV"));
    temp.WriteFile("Saves/SLOT1.sav", "x");
    // A file written after the first lookup must be found under its own spelling.
    EXPECT_EQ(folder + "/SLOT1.sav", ResolvePath(temp / "saves/Slot1.SAV"));

    // Even when the folder's modification time is put back to the value seen before.
    AgeFolder(folder, 60);
    EXPECT_EQ(folder + "/SLOT1.sav", ResolvePath(temp / "saves/slot1.sav"));
    temp.WriteFile("Saves/Slot2.SAV", "x");
    AgeFolder(folder, 60);
    EXPECT_EQ(folder + "/Slot2.SAV", ResolvePath(temp / "saves/slot2.sav"));

    ASSERT_TRUE(RemoveFile(folder + "/Slot2.SAV"));
    AgeFolder(folder, 60);
    // Once the file is removed, the lookup falls back to the typed spelling.
    EXPECT_EQ(folder + "/slot2.sav", ResolvePath(temp / "saves/slot2.sav"));
}

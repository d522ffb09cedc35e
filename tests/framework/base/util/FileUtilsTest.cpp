/*
 * Checks the path-text helpers on strings that mix '\' and '/'. It also checks GetPathFrom's
 * folding of leading "..", and the stored application-data folder. The folder operations run
 * inside a fresh TempFolder, and the data paths given to them may differ from the disk in case and
 * separator. These include MakeDirs, PathExists, FolderNames, DeleteTree, CopyFile, CopyTree and
 * GrantSharedAccess. The link cases check that deleting and copying never follow a symbolic link
 * out of a tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/util/FileUtils.h"
#include "platform/Files.h"
#include "support/TempFolder.h"

using namespace Lumo;
using TestSupport::TempFolder;
namespace fs = std::filesystem;

TEST(PathText, FileNameAndFolder)
{
    struct Case { const char* path; const char* name; const char* stem; const char* dir; const char* dirSep; };
    // Either separator ends the folder part. With true, GetFileDir keeps the last separator.
    // "folder/" has an empty name, ".hidden" has an empty stem, and "/" has an empty folder that
    // becomes "/" with its separator.
    const Case cases[] = {
        {"data\\images/pic.big.png", "pic.big.png", "pic.big", "data\\images", "data\\images/"},
        {"a/b\\c", "c", "c", "a/b", "a/b\\"},
        {"plain.txt", "plain.txt", "plain", "", ""},
        {"dir.v2\\file", "file", "file", "dir.v2", "dir.v2\\"},  // a '.' before the separator is no extension
        {"folder/", "", "", "folder", "folder/"},
        {".hidden", ".hidden", "", "", ""},
        {"", "", "", "", ""},
        {"/", "", "", "", "/"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.name, GetFileName(c.path)) << c.path;
        EXPECT_EQ(c.name, GetFileNameOnly(c.path)) << c.path;
        EXPECT_EQ(c.stem, GetFileName(c.path, true)) << c.path;
        EXPECT_EQ(c.dir, GetFileDir(c.path)) << c.path;
        EXPECT_EQ(c.dirSep, GetFileDir(c.path, true)) << c.path;
    }
}

// An extension is read from the file name alone: a '.' of a folder (as in the names mktemp gives)
// must not make an extensionless name look like one with an extension.
TEST(PathText, ExtensionOfTheFileNameOnly)
{
    struct Case { const char* path; const char* extension; };
    // "name." gives "." as its extension. "folder.d/" gives none, because its file name after the
    // last separator is empty.
    const Case cases[] = {
        {"/tmp/tmp.AbC123/lumo-test-x/level0", ""},
        {"data\\rooms.v2\\hall", ""},
        {"data.old/rooms\\hall", ""},
        {"/tmp/tmp.AbC123/rooms/hall.LUA", ".LUA"},
        {"data/levels/level.0", ".0"},
        {"pic.big.png", ".png"},
        {"plain", ""},
        {"name.", "."},
        {".lua", ".lua"},  // a hidden file's name is all extension, as its stem is empty
        {"scripts/.lua", ".lua"},
        {"folder.d/", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.extension, GetFileExtension(c.path)) << c.path;
}

TEST(PathText, TrailingSlashes)
{
    EXPECT_EQ("a/b", RemoveTrailingSlash("a/b/"));
    EXPECT_EQ("a/b", RemoveTrailingSlash("a/b\\"));
    EXPECT_EQ("a/", RemoveTrailingSlash("a//"));  // only one
    EXPECT_EQ("", RemoveTrailingSlash(""));
    EXPECT_EQ("a/", AddTrailingSlash("a"));
    // The flag picks '\' only when a separator is added. An existing separator of either kind is
    // kept, and an empty path stays empty.
    EXPECT_EQ("a\\", AddTrailingSlash("a", true));
    EXPECT_EQ("a\\", AddTrailingSlash("a\\"));
    EXPECT_EQ("a/", AddTrailingSlash("a/", true));
    EXPECT_EQ("", AddTrailingSlash(""));
}

TEST(PathText, GetPathFrom)
{
    struct Case { const char* path; const char* folder; const char* expected; };
    // A leading ".." drops the folder's last part, so "..\\fonts" from "C:\\game\\data" lands in
    // "C:\\game\\fonts". A leading separator keeps only the drive. The joined path takes the
    // folder's separator.
    const Case cases[] = {
        {"..\\fonts\\a.txt", "C:\\game\\data", "C:\\game\\fonts\\a.txt"},
        {"x.png", "data/", "data/x.png"},
        {"\\sys\\b", "C:\\game", "C:\\sys\\b"},
        {"D:\\other\\x", "C:\\game", "D:\\other\\x"},          // a drive path stands alone
        {"./a/b.txt", "data", "data/a/b.txt"},
        {"a/b", "C:\\game", "C:\\game\\a\\b"},                // one separator throughout
        {"../../x", "a/b/c", "a/x"},
        {"../../../x", "a/b", "../x"},                         // the folder runs out first
        {"../x", "../up", "../x"},
        {"../x", "..", "../../x"},                             // ".." onto ".." stacks
        {"a/../b", "root", "root/a/../b"},                     // only leading parts fold
        {"../x", "/", "/x"},                                   // nothing lies above the root
        {"/abs/x", "/home/user", "/abs/x"},
        {"x", "", "x"},
        {"a\\b", "", "a\\b"},
        {"", "data", "data/"},
        {"..", "data/sub", "data/sub/.."},                     // a last component is never folded
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetPathFrom(c.path, c.folder)) << c.path << " from " << c.folder;
}

TEST(PathText, FullPathIsAbsoluteAgainstTheWorkingFolder)
{
    const std::string cwd = GetCurDir();
    ASSERT_FALSE(cwd.empty());
    // A relative path is joined to the working folder with '/'. An absolute path is returned
    // unchanged.
    EXPECT_EQ(cwd + "/sub/x.txt", GetFullPath("sub/x.txt"));
    EXPECT_EQ("/etc/x", GetFullPath("/etc/x"));
}

TEST(AppDataFolder, StoredWithASeparator)
{
    // A name with no trailing separator gets one in its own style, here '\'. An empty name stays
    // empty.
    SetAppDataFolder("C:\\Users\\Shared\\Game");
    EXPECT_EQ("C:\\Users\\Shared\\Game\\", GetAppDataFolder());
    SetAppDataFolder("/home/u/.local/share/x/");
    EXPECT_EQ("/home/u/.local/share/x/", GetAppDataFolder());
    SetAppDataFolder("");
    EXPECT_EQ("", GetAppDataFolder());
    EXPECT_FALSE(IsWin9x());
}

class FolderTest : public ::testing::Test
{
protected:
    // Each test builds its files inside its own fresh temporary folder.
    TempFolder mTemp;
};

TEST_F(FolderTest, MakeDirsCreatesEveryLevelAndReusesCaseVariants)
{
    // The one call mixes separators and creates Save, Players and one in turn.
    MakeDirs(mTemp.Path() + "\\Save\\Players/one");
    EXPECT_TRUE(Platform::IsFolder(mTemp / "Save/Players/one"));
    // An existing folder spelled in another case is reused, not doubled.
    MakeDirs(mTemp.Path() + "/SAVE/players/two/");
    EXPECT_TRUE(Platform::IsFolder(mTemp / "Save/Players/two"));
    // Only the first spelling exists on disk, so no second folder named SAVE was made.
    EXPECT_FALSE(Platform::FileExists(mTemp / "SAVE"));
    // A file in the way and an empty path are passed over quietly.
    mTemp.WriteFile("blocker", "x");
    MakeDirs(mTemp.Path() + "/blocker/inner");
    MakeDirs("");
    // MakeDirs neither replaces the blocking file nor creates anything under it.
    EXPECT_FALSE(Platform::FileExists(mTemp / "blocker/inner"));
}

TEST_F(FolderTest, PathExists)
{
    mTemp.WriteFile("Data/Pic.PNG", "x");
    // Both case and separator are resolved against the disk. A wildcard such as "*.png" also
    // matches Pic.PNG.
    EXPECT_TRUE(PathExists(mTemp.Path() + "\\data\\pic.png"));
    EXPECT_TRUE(PathExists(mTemp.Path() + "/Data"));
    EXPECT_TRUE(PathExists(mTemp.Path() + "/Data/*.png"));
    EXPECT_FALSE(PathExists(mTemp.Path() + "/Data/*.jpg"));
    EXPECT_FALSE(PathExists(mTemp.Path() + "/Data/missing.png"));
    EXPECT_FALSE(PathExists(mTemp.Path() + "/nothere/pic.png"));
    EXPECT_FALSE(PathExists(""));
}

TEST_F(FolderTest, FolderNamesListsEachEntryAsSpelledOnDisk)
{
    mTemp.WriteFile("Data/Pic.PNG", "x");
    mTemp.WriteFile("Data/noext", "x");
    MakeDirs(mTemp.Path() + "/Data/Sub");
    std::vector<std::string> names = FolderNames(mTemp.Path() + "\\data\\");  // a data path, resolved
    std::sort(names.begin(), names.end());
    // The names come back exactly as spelled on disk, with files and folders alike and no other
    // entries.
    EXPECT_EQ(names, (std::vector<std::string>{"Pic.PNG", "Sub", "noext"}));
    EXPECT_TRUE(FolderNames(mTemp.Path() + "/Data/Sub").empty());
    EXPECT_TRUE(FolderNames(mTemp.Path() + "/missing").empty());
    // A path that names a file rather than a folder gives an empty list.
    EXPECT_TRUE(FolderNames(mTemp.Path() + "/Data/noext").empty());
    EXPECT_TRUE(FolderNames("").empty());
}

TEST_F(FolderTest, DeleteTreeRemovesEverything)
{
    mTemp.WriteFile("Tree/a.txt", "a");
    mTemp.WriteFile("Tree/noext", "b");
    mTemp.WriteFile("Tree/Sub/deeper/c.dat", "c");
    MakeDirs(mTemp.Path() + "/Tree/empty");
    EXPECT_TRUE(DeleteTree(mTemp.Path() + "\\tree"));  // data path: separators and case differ
    EXPECT_FALSE(Platform::FileExists(mTemp / "Tree"));
    // Only the named tree goes; the temporary folder holding it remains.
    EXPECT_TRUE(Platform::IsFolder(mTemp.Path()));
}

TEST_F(FolderTest, DeleteTreeFailures)
{
    EXPECT_FALSE(DeleteTree(mTemp.Path() + "/missing"));
    // A missing folder, a bare relative name and an empty path all fail.
    EXPECT_FALSE(DeleteTree("x"));
    EXPECT_FALSE(DeleteTree(""));

    // A read-only file survives; everything else goes and the result is false.
    mTemp.WriteFile("Tree/keep.txt", "k");
    mTemp.WriteFile("Tree/gone.txt", "g");
    mTemp.WriteFile("Tree/Sub/gone.txt", "g");
    // The file is made read-only for everyone. The checks below then show that only this file
    // survives the deletion.
    fs::permissions(mTemp / "Tree/keep.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(DeleteTree(mTemp.Path() + "/Tree/"));
    EXPECT_TRUE(Platform::FileExists(mTemp / "Tree/keep.txt"));
    EXPECT_FALSE(Platform::FileExists(mTemp / "Tree/gone.txt"));
    EXPECT_FALSE(Platform::FileExists(mTemp / "Tree/Sub"));
    fs::permissions(mTemp / "Tree/keep.txt", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(FolderTest, DeleteTreeRemovesLinksAndNeverEntersThem)
{
    // Outside the tree: a folder and a file that links inside the tree point at.
    const std::string victimFile = mTemp.WriteFile("Outside/keep.txt", "k");
    mTemp.WriteFile("Outside/Inner/keep2.txt", "k");
    mTemp.WriteFile("Tree/own.txt", "o");
    // There are three kinds of link: one to a folder outside the tree, one to a file outside it,
    // and one that points nowhere.
    fs::create_directory_symlink(mTemp / "Outside", mTemp / "Tree/toFolder");
    fs::create_symlink(victimFile, mTemp / "Tree/toFile");
    fs::create_symlink(mTemp / "missing", mTemp / "Tree/dangling");
    EXPECT_TRUE(DeleteTree(mTemp.Path() + "/Tree"));
    EXPECT_FALSE(Platform::FileExists(mTemp / "Tree"));
    // The file the link named keeps its content, so the link itself was removed and not its
    // target.
    EXPECT_EQ("k", TempFolder::ReadFile(victimFile));
    EXPECT_TRUE(Platform::FileExists(mTemp / "Outside/Inner/keep2.txt"));

    // A tree that is itself a link: the link goes, the folder it names stays whole.
    fs::create_directory_symlink(mTemp / "Outside", mTemp / "Linked");
    // The lower-case spelling with a trailing slash still resolves to the link "Linked".
    EXPECT_TRUE(DeleteTree(mTemp.Path() + "/linked/"));
    // symlink_status looks at the link itself, so this shows the link is gone rather than its
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(mTemp / "Linked")));
    EXPECT_TRUE(Platform::FileExists(mTemp / "Outside/Inner/keep2.txt"));
}

TEST_F(FolderTest, CopyFileReplacesTheTargetWhole)
{
    // The embedded zero byte checks that the copy is byte-exact.
    const std::string from = mTemp.WriteFile("From/a.dat", std::string("a\0b", 3));
    mTemp.WriteFile("To/b.dat", "old and longer");
    EXPECT_TRUE(CopyFile(mTemp.Path() + "\\from\\A.dat", mTemp / "To/b.dat"));
    // The old target was longer, and it now holds exactly the three new bytes, so it was replaced
    // rather than overwritten in place.
    EXPECT_EQ(std::string("a\0b", 3), TempFolder::ReadFile(mTemp / "To/b.dat"));
    EXPECT_FALSE(CopyFile(mTemp / "From/missing", mTemp / "To/c.dat"));
    // A failed copy leaves no target file behind.
    EXPECT_FALSE(Platform::FileExists(mTemp / "To/c.dat"));
    // The destination folder is not created, so the copy fails.
    EXPECT_FALSE(CopyFile(from, mTemp / "NoFolder/c.dat"));
}

TEST_F(FolderTest, CopyTreeCopiesEverythingButLinks)
{
    mTemp.WriteFile("Tree/a.dat", std::string("a\0b", 3));
    mTemp.WriteFile("Tree/Sub/deeper/c.dat", "c");
    MakeDirs(mTemp.Path() + "/Tree/empty");
    const std::string outside = mTemp.WriteFile("Outside/keep.txt", "k");
    fs::create_directory_symlink(mTemp / "Outside", mTemp / "Tree/toFolder");
    fs::create_symlink(outside, mTemp / "Tree/toFile");
    EXPECT_TRUE(CopyTree(mTemp.Path() + "\\tree", mTemp / "Copy/of"));  // data path: separators and case differ
    EXPECT_EQ(std::string("a\0b", 3), TempFolder::ReadFile(mTemp / "Copy/of/a.dat"));
    EXPECT_EQ("c", TempFolder::ReadFile(mTemp / "Copy/of/Sub/deeper/c.dat"));
    EXPECT_TRUE(Platform::IsFolder(mTemp / "Copy/of/empty"));
    // Links inside the source are not copied at all, neither as links nor as what they point to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(mTemp / "Copy/of/toFolder")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(mTemp / "Copy/of/toFile")));
    EXPECT_FALSE(CopyTree(mTemp / "missing", mTemp / "Copy/none"));
}

// The application-data folder came from the environment: paths below it keep it as it stands,
// whatever '\' and ".." its name holds, and the game's own names below it never climb out.
TEST_F(FolderTest, TheAppDataFolderIsTakenAsItStands)
{
    // own names one folder whose name holds '\' and "..". The file written to mTemp/b is a
    // different folder.
    const std::string own = mTemp / "a\\..\\b";
    const std::string others = mTemp.WriteFile("b/users/p/SaveState.sav", "another folder's");
    mTemp.WriteFile("a\\..\\b/users/p/SaveState.sav", "own");
    SetAppDataFolder(own);
    const std::string folder = GetAppDataFolder();
    // Below the stored folder, '\' becomes '/' and the case resolves to the disk spelling, so "P"
    // and "savestate.sav" find p and SaveState.sav.
    EXPECT_EQ(own + "/users/p/SaveState.sav", NativePath(folder + "users\\P\\savestate.sav"));
    // The leading ".." parts of the game's name stay under the folder, giving own + "/x".
    EXPECT_EQ(own + "/x", NativePath(folder + "..\\..\\x"));
    EXPECT_EQ(own, NativePath(RemoveTrailingSlash(folder)));
    EXPECT_TRUE(PathExists(folder + "users"));
    EXPECT_TRUE(DeleteTree(folder + "users\\p\\"));
    SetAppDataFolder("");
    EXPECT_FALSE(Platform::FileExists(own + "/users/p"));
    // Only own's users/p was deleted; the file in mTemp/b is untouched.
    EXPECT_EQ("another folder's", TempFolder::ReadFile(others));
}

TEST_F(FolderTest, GrantSharedAccessCreatesAPrivateFolder)
{
    const std::string shared = mTemp / "Shared/Game";
    EXPECT_TRUE(GrantSharedAccess(shared + "/"));
    EXPECT_TRUE(Platform::IsFolder(shared));
    // Nothing is granted to the group or to other users.
    EXPECT_EQ(fs::perms::none, fs::status(shared).permissions() & (fs::perms::group_all | fs::perms::others_all));
    EXPECT_TRUE(GrantSharedAccess(shared));
    // An existing folder, or even an existing file, is accepted. An empty path fails.
    EXPECT_TRUE(GrantSharedAccess(mTemp.WriteFile("file.txt", "x")));
    EXPECT_FALSE(GrantSharedAccess(""));
}

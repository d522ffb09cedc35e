/*
 * Exercises the Platform file layer against a real file system: Windows-style wildcard matching,
 * folder listing through FileSearch, memory-mapped reads, folder creation and removal, atomic file
 * replacement, tree copy and removal, and the program and working folders. Each test works inside
 * its own TempFolder, which builds paths with its / operator and writes the files a case needs. A
 * search is always driven as First followed by Next until false, and one FileSearch is restarted
 * by calling First again with a new pattern. Some tests lower a process resource limit or ignore a
 * signal around the call under test, then restore both before the checks, so later tests run with
 * the usual limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Files.h"
#include "support/PipeWatchdog.h"
#include "support/TempFolder.h"

using namespace Platform;
using TestSupport::TempFolder;

// The table pins down the DOS-style rules rather than POSIX glob: matching ignores case, "*.*"
// also accepts names without a dot, a trailing "." accepts only names with no extension, and
// brackets are plain characters.
TEST(Wildcard, WindowsRules)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The long row gives four stars many ways to split the run of a's, but the name ends in c, so
    // every split must fail; the empty pattern matches only the empty name.
    const Case cases[] = {
        {"*.*", "readme", true},          {"*.*", "a.b.c", true},          {"*.*", ".hidden", true},
        {"*", "anything.at.all", true},   {"*.png", "HERO.PNG", true},     {"*.PNG", "hero.png", true},
        {"*.png", "hero.png.bak", false}, {"*.png", "png", false},         {"hero?.png", "hero1.png", true},
        {"hero?.png", "hero.png", false}, {"hero?.png", "hero12.png", false}, {"h*o*.*", "HelloWorld.txt", true},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", false},
        {"sound.*", "sound", true},       {"sound.*", "sound.ogg", true},  {"sound.*", "sounds", false},
        {"*.", "noext", true},            {"*.", "has.ext", false},        {"", "", true},
        {"", "a", false},                 {"abc", "ABC", true},            {"ab[c]", "abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, MatchWildcard(c.pattern, c.name)) << c.pattern << " vs " << c.name;
}

// A listing puts "." and ".." first, then the other names ordered without regard to case ("A.txt"
// before "b.TXT" before "c.png" before "Sub"), which shows the order is not plain byte order.
TEST(FileSearch, ListsMatchesSortedWithFolderDetails)
{
    TempFolder temp;
    temp.WriteFile("b.TXT", "12345");
    temp.WriteFile("A.txt", "1");
    temp.WriteFile("c.png", "");
    temp.WriteFile("Sub/inner.txt", "x");

    FileSearch search;
    FindEntry entry;
    std::vector<std::string> names;
    // First begins the listing and reports whether an entry was filled in, and Next advances it;
    // the loop stops at the first false from either.
    for (bool more = search.First(temp / "*.*", entry); more; more = search.Next(entry))
        names.push_back(entry.mName);
    EXPECT_EQ((std::vector<std::string>{".", "..", "A.txt", "b.TXT", "c.png", "Sub"}), names);

    names.clear();
    // "*.txt" also finds "b.TXT", because matching ignores case.
    for (bool more = search.First(temp / "*.txt", entry); more; more = search.Next(entry))
    {
        names.push_back(entry.mName);
        if (entry.mName == "b.TXT")
        {
            EXPECT_EQ(5u, entry.mSize);
            EXPECT_FALSE(entry.mIsFolder);
            EXPECT_FALSE(entry.mReadOnly);
            // Written just now: after 2020 in FILETIME units.
            EXPECT_GT(entry.mWriteTime, 132223104000000000ULL);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"A.txt", "b.TXT"}), names);

    // A search for a single name with different case finds the folder but reports the name as it
    // is on disk, then yields nothing more.
    ASSERT_TRUE(search.First(temp / "SUB", entry));
    EXPECT_EQ("Sub", entry.mName);
    EXPECT_TRUE(entry.mIsFolder);
    EXPECT_FALSE(search.Next(entry));

    // Next after a First that found nothing still returns false instead of reading a stale entry.
    EXPECT_FALSE(search.First(temp / "*.wav", entry));
    EXPECT_FALSE(search.Next(entry));
    EXPECT_FALSE(search.First(temp / "missing/*.*", entry));
    // A path that runs through a regular file as if it were a folder fails like a missing folder.
    EXPECT_FALSE(search.First(temp / "A.txt/*.*", entry));
}

// mIsLink is true for every symbolic link, including one whose target is missing, while mIsFolder
// follows the link, so "toFolder" counts as both link and folder and "dangling" as neither.
TEST(FileSearch, TellsLinksApart)
{
    TempFolder temp;
    temp.WriteFile("Target/x.txt", "x");
    ASSERT_EQ(0, symlink((temp / "Target").c_str(), (temp / "toFolder").c_str()));
    ASSERT_EQ(0, symlink((temp / "Target/x.txt").c_str(), (temp / "toFile").c_str()));
    ASSERT_EQ(0, symlink((temp / "missing").c_str(), (temp / "dangling").c_str()));

    struct Case { const char* name; bool link; bool folder; };
    const Case cases[] = {
        {"Target", false, true}, {"toFolder", true, true}, {"toFile", true, false}, {"dangling", true, false}};
    for (const Case& c : cases)
    {
        FileSearch search;
        FindEntry entry;
        ASSERT_TRUE(search.First(temp / c.name, entry)) << c.name;
        EXPECT_EQ(c.link, entry.mIsLink) << c.name;
        EXPECT_EQ(c.folder, entry.mIsFolder) << c.name;
        EXPECT_EQ(c.link, IsLink(temp / c.name)) << c.name;
    }
    // A name that does not exist is not a link.
    EXPECT_FALSE(IsLink(temp / "missing"));
}

TEST(MappedFile, MapsNormalAndEmptyFilesAndRefusesOthers)
{
    TempFolder temp;
    // The length argument keeps the embedded NUL, so the comparison below shows the mapping
    // returns all nine bytes and does not stop at the zero.
    std::string bytes("head\0tail", 9);
    MappedFile file;
    ASSERT_TRUE(file.Open(temp.WriteFile("data.bin", bytes)));
    EXPECT_TRUE(file.IsOpen());
    ASSERT_EQ(bytes.size(), file.Size());
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(file.Data()), file.Size()));

    // Open is called on an object that is already open, so it must drop the first mapping itself;
    // an empty file still opens, with a null Data and a Size of 0.
    ASSERT_TRUE(file.Open(temp.WriteFile("empty.bin", "")));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(nullptr, file.Data());
    EXPECT_EQ(0u, file.Size());

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(temp / "missing.bin"));
    // A folder is refused like a missing file, and after these failures the object stays closed.
    EXPECT_FALSE(file.Open(temp.Path()));
    EXPECT_FALSE(file.IsOpen());
}

// Pipes, devices and links are never opened in a way that waits: readers refuse them at once,
// and a copy of a tree leaves them out and names them.
TEST(SpecialFiles, AreRefusedOrLeftOutWithoutWaiting)
{
    // The pipe has no writer, so a reader that opened it in blocking mode would hang; the watchdog
    // and its Released check catch such a wait.
    TempFolder temp;
    const std::string pipe = temp / "tree/pipe";
    temp.WriteFile("tree/file", "bytes");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    ASSERT_EQ(0, symlink("/dev/null", (temp / "tree/device").c_str()));
    TestSupport::PipeWatchdog watchdog(pipe);

    // Each refused read must leave the caller's string as it was, which "kept" shows once all four
    // reads have failed.
    std::string bytes = "kept";
    EXPECT_FALSE(ReadWholeFile(pipe, bytes));
    EXPECT_FALSE(ReadWholeFile("/dev/null", bytes));
    int64_t size = 0;
    EXPECT_FALSE(ReadFileUpTo(pipe, 100, bytes, size));
    EXPECT_FALSE(ReadFileUpTo("/dev/zero", 100, bytes, size));
    EXPECT_EQ("kept", bytes);
    MappedFile mapped;
    EXPECT_FALSE(mapped.Open(pipe));

    std::vector<std::string> leftOut;
    // The source ends in a slash, yet the names it leaves out are given as the folder, one slash
    // and the entry name, as the expected list below shows; the link to /dev/null is reported, not
    // followed or copied.
    EXPECT_TRUE(CopyTree(temp / "tree/", temp / "copy", leftOut));
    // A device given as the top of the copy is left out and reported, but the call still returns
    // true and creates nothing at the destination.
    EXPECT_TRUE(CopyTree("/dev/null", temp / "null", leftOut));
    std::sort(leftOut.begin(), leftOut.end());
    EXPECT_EQ((std::vector<std::string>{"/dev/null", temp / "tree/device", pipe}), leftOut);
    EXPECT_EQ("bytes", TempFolder::ReadFile(temp / "copy/file"));
    EXPECT_FALSE(FileExists(temp / "copy/pipe") || IsLink(temp / "copy/device") || FileExists(temp / "null"));
    EXPECT_FALSE(watchdog.Released()) << "a reader waited on the pipe";

    // Removing a tree removes the pipe and the link, and never opens them.
    EXPECT_TRUE(RemoveTree(temp / "tree"));
    EXPECT_FALSE(FileExists(temp / "tree"));
    // Removing a tree that no longer exists, or one whose root is a regular file, returns false.
    EXPECT_FALSE(RemoveTree(temp / "tree"));
    EXPECT_FALSE(RemoveTree(temp / "copy/file"));  // not a folder
}

TEST(Folders, CreateRemoveAndQuery)
{
    TempFolder temp;
    const std::string folder = temp / "one";
    // CreateFolder makes one level only: it fails if the folder already exists or if its parent is
    // missing.
    EXPECT_TRUE(CreateFolder(folder));
    EXPECT_FALSE(CreateFolder(folder));
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_TRUE(FileExists(folder));
    EXPECT_FALSE(CreateFolder(temp / "x/y"));

    // CreateFolderTree makes every missing level with the given mode and succeeds when the whole
    // path already exists; the mode check on a middle level shows the mode applies to intermediate
    // folders too.
    EXPECT_TRUE(CreateFolderTree(temp / "deep/er/still", 0700));
    EXPECT_TRUE(CreateFolderTree(temp / "deep/er/still"));
    struct stat info;
    ASSERT_EQ(0, stat((temp / "deep/er").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    const std::string file = temp.WriteFile("plain", "x");
    // A regular file in the middle of the path makes the tree creation fail.
    EXPECT_FALSE(CreateFolderTree(temp / "plain/below"));

    EXPECT_FALSE(RemoveFolder(temp / "deep")); // not empty
    EXPECT_TRUE(RemoveFolder(temp / "deep/er/still"));
    // RemoveFile refuses a folder, and RemoveFolder refuses one that is not empty.
    EXPECT_FALSE(RemoveFile(folder));
    EXPECT_TRUE(RemoveFolder(folder));
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(IsFolder(file));
    EXPECT_TRUE(FileExists(file));

    EXPECT_TRUE(RenameFile(file, temp / "renamed"));
    EXPECT_TRUE(RemoveFile(temp / "renamed"));
    // Removing a file that is already gone returns false.
    EXPECT_FALSE(RemoveFile(temp / "renamed"));
}

// Replacing a file keeps the mode the existing file had (0640 here), while the mode argument only
// sets the mode of a newly created file.
TEST(WriteFileAtomic, ReplacesContentAndKeepsPermissions)
{
    TempFolder temp;
    const std::string path = temp / "out.dat";
    ASSERT_TRUE(WriteFileAtomic(path, "first", 5));
    EXPECT_EQ("first", TempFolder::ReadFile(path));
    ASSERT_EQ(0, chmod(path.c_str(), 0640));
    ASSERT_TRUE(WriteFileAtomic(path, "second!", 7));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ("second!", bytes);
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 0777);

    // Zero bytes still produce a file, of size 0 and with the mode asked for.
    ASSERT_TRUE(WriteFileAtomic(temp / "private", "", 0, 0600));
    ASSERT_EQ(0, stat((temp / "private").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_EQ(0, info.st_size);

    // Failed reads, of a missing file or of a folder, leave the output string holding what the
    // last good read put there.
    EXPECT_FALSE(ReadWholeFile(temp / "missing", bytes));
    EXPECT_FALSE(ReadWholeFile(temp.Path(), bytes));
    EXPECT_EQ("second!", bytes);
}

// Lists the entries of a folder without "." and "..", in the order FileSearch gives them, so tests
// can check that no stray temporary remains.
std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    FileSearch search;
    FindEntry entry;
    for (bool more = search.First(folder + "/*", entry); more; more = search.Next(entry))
    {
        if (entry.mName != "." && entry.mName != "..")
            names.push_back(entry.mName);
    }
    return names;
}

TEST(WriteFileAtomic, FailureLeavesOldFileAndNoTemporary)
{
    TempFolder temp;
    const std::string path = temp.WriteFile("keep.dat", "old contents");

    // A write that runs out of room midway: the file size limit makes write() fail.
    std::string big(64 * 1024, 'x');
    // With the file size limit at 1024 bytes, writing the 64 KiB buffer fails partway through.
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    // Going over RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process, so the signal
    // is ignored so that write() returns an error instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const bool wrote = WriteFileAtomic(path, big.data(), big.size());
    // The limit and handler are restored before any check, so a failing expectation cannot leave
    // the rest of the run under the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_EQ("old contents", TempFolder::ReadFile(path));
    // Only the original file remains, so the failed write removed its temporary.
    EXPECT_EQ((std::vector<std::string>{"keep.dat"}), NamesIn(temp.Path()));

    // A target whose parent is a file, and a target that is a folder.
    EXPECT_FALSE(WriteFileAtomic(path + "/inner", "x", 1));
    ASSERT_TRUE(CreateFolder(temp / "folder"));
    ASSERT_TRUE(CreateFolder(temp / "folder/child"));
    // A folder as the target is refused and kept with its contents, and no temporary is left
    // beside it.
    EXPECT_FALSE(WriteFileAtomic(temp / "folder", "x", 1));
    EXPECT_TRUE(IsFolder(temp / "folder/child"));
    EXPECT_EQ((std::vector<std::string>{"folder", "keep.dat"}), NamesIn(temp.Path()));
}

TEST(WriteFileAtomic, RefusesTargetsThatAreNotRegularFilesAndFollowsNoPlantedLink)
{
    TempFolder temp;
    // A device (run as root, the old code replaced /dev/full with a regular file).
    if (FileExists("/dev/full"))
    {
        // WriteFileAtomic must refuse a device as its target, which must still be a character
        // device afterwards.
        EXPECT_FALSE(WriteFileAtomic("/dev/full", "x", 1));
        struct stat info;
        ASSERT_EQ(0, stat("/dev/full", &info));
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
    // Links planted under every temporary name the writer might pick point at a victim file:
    // the writer takes another name and the victim is untouched.
    const std::string victim = temp.WriteFile("victim", "victim");
    const std::string path = temp / "out.dat";
    // The links use the name form path, ".tmp", process id, "-", index from 0 to 7; the write must
    // succeed under some other name and leave the file the links point to unchanged.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(0, symlink(victim.c_str(), (path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(i)).c_str()));
    ASSERT_TRUE(WriteFileAtomic(path, "new", 3));
    EXPECT_EQ("new", TempFolder::ReadFile(path));
    EXPECT_EQ("victim", TempFolder::ReadFile(victim));

    // Streamed: nothing is in place until committed; discarded, no temporary is left.
    {
        // An AtomicFile that is destroyed without Commit leaves the target as it was and removes
        // its temporary.
        AtomicFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Write("streamed", 8));
        EXPECT_EQ("new", TempFolder::ReadFile(path));
    }
    EXPECT_EQ("new", TempFolder::ReadFile(path));
    AtomicFile file;
    ASSERT_TRUE(file.Open(path));
    // Several Writes append to one temporary, and only Commit puts the result in place of the
    // target.
    ASSERT_TRUE(file.Write("stream", 6) && file.Write("ed", 2));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ("streamed", TempFolder::ReadFile(path));
    // Ten entries means the eight planted links are kept and no temporary of the writer remains.
    EXPECT_EQ(10u, NamesIn(temp.Path()).size());  // out.dat, the victim and the eight links
}

TEST(WriteFileAtomic, NamesAsLongAsTheDiskHoldsAreWrittenCopiedAndTheirStaleTemporariesRemoved)
{
    // The forked child exits at once and is reaped, so its process id belongs to a process that
    // has ended; the stale temporary below carries that id.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(child, waitpid(child, nullptr, 0));
    // length - 4 plus ".sav" makes names of exactly 200 and 255 characters, the longest a single
    // name can be on common Linux file systems.
    for (size_t length : {200u, 255u})
    {
        SCOPED_TRACE(length);
        TempFolder temp;
        const std::string name = std::string(length - 4, 'n') + ".sav";
        ASSERT_TRUE(CreateFolder(temp / "tree"));
        ASSERT_TRUE(WriteFileAtomic(temp / ("tree/" + name), "saved", 5));
        std::vector<std::string> leftOut;
        EXPECT_TRUE(CopyTree(temp / "tree", temp / "copy", leftOut));
        // CopyTree also accepts a single file as its source and creates the missing parent "one"
        // of the destination.
        EXPECT_TRUE(CopyTree(temp / ("tree/" + name), temp / ("one/" + name), leftOut));
        EXPECT_EQ("saved", TempFolder::ReadFile(temp / ("copy/" + name)));
        EXPECT_EQ("saved", TempFolder::ReadFile(temp / ("one/" + name)));

        // What a writer killed mid-write leaves, under the name its temporaries take.
        const std::string stale = name.substr(0, 230) + ".tmp" + std::to_string(child) + "-7";
        temp.WriteFile("tree/" + stale, "partial");
        // RemoveStaleTemporaries is given the target path and must delete the leftover temporary,
        // leaving only the saved file.
        RemoveStaleTemporaries(temp / ("tree/" + name));
        EXPECT_EQ(std::vector<std::string>{name}, NamesIn(temp / "tree"));
    }
}

namespace
{
// A file found by descriptors down a chain of equal folder names, as no path reaches it.
std::string ReadAtDepth(const std::string& top, const std::string& level, int depth, const std::string& name)
{
    // Each step opens the next level relative to the previous descriptor and then closes the
    // previous one, so at most two descriptors are open at a time; any failure ends in an empty
    // result.
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && fd >= 0; ++i)
    {
        const int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    const int file = fd < 0 ? -1 : openat(fd, name.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    char buffer[256];
    ssize_t got = 0;
    while (file >= 0 && (got = read(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(got));
    if (file >= 0)
        close(file);
    if (fd >= 0)
        close(fd);
    return bytes;
}
} // namespace

// A tree deeper than the descriptors the process may hold, with paths far longer than the system
// takes whole, is copied and removed all the same.
TEST(Trees, OfAnyDepthAreCopiedAndRemoved)
{
    TempFolder temp;
    // Each level name is 24 characters, so 300 levels give a path of over 7,500 bytes, more than
    // the 4096 that Linux takes in a single path; the tree is therefore built with mkdirat and
    // openat.
    const int depth = 300;
    const std::string level = "one level of a deep tree";
    int fd = open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, mkdirat(fd, "deep", 0700));
    for (int i = 0; i <= depth; ++i)
    {
        const int next = openat(fd, i == 0 ? "deep" : level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        ASSERT_GE(next, 0) << i;
        fd = next;
        // Files "hi" at depth 150 and "lo" at the bottom show that the copy kept content both part
        // of the way down and at the end.
        if (i == depth / 2 || i == depth)
        {
            const int file = openat(fd, "file", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_EQ(2, write(file, i == depth ? "lo" : "hi", 2));
            close(file);
        }
        if (i < depth)
            ASSERT_EQ(0, mkdirat(fd, level.c_str(), 0700)) << i;
    }
    close(fd);

    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    struct rlimit few = saved;
    // A limit of 64 open descriptors is far below the 300 levels, so a walk that kept one
    // descriptor open per level would run out.
    few.rlim_cur = 64;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &few));
    std::vector<std::string> leftOut;
    const bool copied = CopyTree(temp / "deep", temp / "copy", leftOut);
    const std::string middle = ReadAtDepth(temp / "copy", level, depth / 2, "file");
    const std::string bottom = ReadAtDepth(temp / "copy", level, depth, "file");
    const bool copyRemoved = RemoveTree(temp / "copy");
    const bool removed = RemoveTree(temp / "deep");
    // The limit is restored only after all four operations, each of which had to work under it,
    // and the results are checked afterwards.
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(copied);
    EXPECT_TRUE(leftOut.empty());
    EXPECT_EQ("hi", middle);
    EXPECT_EQ("lo", bottom);
    EXPECT_TRUE(copyRemoved);
    EXPECT_TRUE(removed);
    // Both trees are gone, so the removal reached the bottom level.
    EXPECT_TRUE(NamesIn(temp.Path()).empty());
}

TEST(ProcessFolders, ProgramAndWorkingFolder)
{
    const std::string program = ProgramFolder();
    ASSERT_FALSE(program.empty());
    // ProgramFolder is absolute and ends in a slash, but WorkingFolder has no trailing slash.
    EXPECT_EQ('/', program.back());
    EXPECT_EQ('/', program.front());

    const std::string before = WorkingFolder();
    TempFolder temp;
    ASSERT_TRUE(SetWorkingFolder(temp.Path()));
    char real[4096];
    // The working folder is compared with the resolved path because the temporary path may pass
    // through symbolic links.
    ASSERT_NE(nullptr, realpath(temp.Path().c_str(), real));
    EXPECT_EQ(std::string(real), WorkingFolder());
    // A failed change leaves the working folder unchanged, so changing back to "before" below
    // still restores it.
    EXPECT_FALSE(SetWorkingFolder(temp / "missing"));
    ASSERT_TRUE(SetWorkingFolder(before));
    EXPECT_EQ(before, WorkingFolder());
    EXPECT_NE('/', WorkingFolder().back());
}

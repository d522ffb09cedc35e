#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/SingleInstance.h"
#include "support/TempFolder.h"

using namespace Platform;
using TestSupport::TempFolder;

namespace
{
// A second start against a first: detected, and its wake arrives once.
void ExpectSecondStartWakesFirst(SingleInstance& first, const std::string& folder)
{
    // Nothing is pending until a wake arrives, then the watcher says so without a read.
    EXPECT_FALSE(first.WakePending());
    EXPECT_FALSE(first.PollWoken());
    SingleInstance second;
    EXPECT_FALSE(second.Claim(folder, "VellMutex"));
    EXPECT_TRUE(second.AnotherRunning());
    EXPECT_FALSE(second.IsFirst());
    EXPECT_FALSE(second.PollWoken());
    EXPECT_TRUE(second.WakeFirst());
    EXPECT_TRUE(second.WakeFirst());
    EXPECT_FALSE(second.FirstAnswered(0));
    const int reads = first.SocketReads();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!first.WakePending() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_TRUE(first.WakePending());
    EXPECT_EQ(first.SocketReads(), reads);
    EXPECT_TRUE(first.PollWoken());
    EXPECT_FALSE(first.PollWoken()); // both wakes were taken together
    EXPECT_TRUE(second.FirstAnswered(2000));
}
} // namespace

TEST(SingleInstance, SecondStartIsDetectedAndWakesTheFirst)
{
    TempFolder temp;
    const std::string folder = temp / "run";
    SingleInstance first;
    ASSERT_TRUE(first.Claim(folder, "VellMutex"));
    EXPECT_TRUE(first.IsFirst());
    EXPECT_FALSE(first.AnotherRunning());
    EXPECT_FALSE(first.WakeFirst());
    EXPECT_TRUE(first.ErrorText().empty()) << first.ErrorText();
    struct stat info;
    ASSERT_EQ(0, stat(folder.c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);

    ExpectSecondStartWakesFirst(first, folder);

    // Another name is another instance.
    SingleInstance unrelated;
    EXPECT_TRUE(unrelated.Claim(folder, "OtherMutex"));

    // Once the first has gone, the next start is first and its socket is fresh.
    first.Release();
    SingleInstance next;
    ASSERT_TRUE(next.Claim(folder, "VellMutex"));
    ExpectSecondStartWakesFirst(next, folder);
    next.Release();
    SingleInstance gone;
    EXPECT_TRUE(gone.Claim(folder, "VellMutex"));
    gone.Release();
    EXPECT_FALSE(gone.WakeFirst());
}

TEST(SingleInstance, InstanceThatDiedLeavesNoObstacle)
{
    TempFolder temp;
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        // A first instance that ends without giving up its name.
        SingleInstance dying;
        _exit(dying.Claim(temp.Path(), "VellMutex") && FileExists(temp / "VellMutex.socket") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(FileExists(temp / "VellMutex.socket"));

    SingleInstance first;
    ASSERT_TRUE(first.Claim(temp.Path(), "VellMutex"));
    ExpectSecondStartWakesFirst(first, temp.Path());
}

TEST(SingleInstance, WorksInAFolderTooDeepForASocketAddress)
{
    TempFolder temp;
    std::string folder = temp.Path();
    while (folder.size() < 200)
        folder += "/a-rather-long-folder-name";
    SingleInstance first;
    ASSERT_TRUE(first.Claim(folder, "VellMutex"));
    EXPECT_TRUE(first.ErrorText().empty()) << first.ErrorText();
    EXPECT_TRUE(FileExists(folder + "/VellMutex.socket"));
    ExpectSecondStartWakesFirst(first, folder);
}

TEST(SingleInstance, AHolderThatDoesNotAnswerIsNamed)
{
    TempFolder temp;
    // Holds the lock without listening, as a process that took the lock along from its program.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t holder = fork();
    ASSERT_NE(-1, holder);
    if (holder == 0)
    {
        close(ready[0]);
        SingleInstance taken;
        taken.Claim(temp.Path(), "VellMutex");
        unlink((temp / "VellMutex.socket").c_str());
        (void)!write(ready[1], "r", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    close(ready[0]);

    SingleInstance second;
    EXPECT_FALSE(second.Claim(temp.Path(), "VellMutex"));
    EXPECT_FALSE(second.WakeFirst());
    EXPECT_FALSE(second.FirstAnswered(0));
    EXPECT_EQ(temp / "VellMutex.lock", second.LockPath());
    EXPECT_EQ(0u, second.LockHolders().find("process " + std::to_string(holder) + " (")) << second.LockHolders();

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    // One that listens and never polls: the wake is delivered and stays unanswered.
    SingleInstance first;
    ASSERT_TRUE(first.Claim(temp.Path(), "VellMutex"));
    SingleInstance third;
    EXPECT_FALSE(third.Claim(temp.Path(), "VellMutex"));
    EXPECT_TRUE(third.WakeFirst());
    EXPECT_FALSE(third.FirstAnswered(50));
}

// Whoever can write the folder may put something else where the lock goes. The claim is then
// refused with a reason that names it, for every start alike, so no two run together; a link is
// never followed, and its target is neither made nor changed.
TEST(SingleInstance, AnythingButARegularFileInPlaceOfTheLockRefusesTheClaim)
{
    TempFolder temp;
    const std::string folder = temp / "run";
    const std::string lock = folder + "/VellMutex.lock";
    const std::string target = temp.WriteFile("target", "kept");
    const std::string absent = temp / "absent";
    const auto notAFile = [&](const char* kind) { return "the lock file " + lock + " is " + kind + ", not a regular file"; };
    const struct
    {
        const char* mName;
        std::function<bool()> mPlant;
        std::string mReason;
    } cases[] = {
        {"a folder", [&]() { return mkdir(lock.c_str(), 0700) == 0; }, notAFile("a folder")},
        {"a link to a file", [&]() { return symlink(target.c_str(), lock.c_str()) == 0; }, notAFile("a symbolic link")},
        {"a link to nothing", [&]() { return symlink(absent.c_str(), lock.c_str()) == 0; }, notAFile("a symbolic link")},
        {"a named pipe", [&]() { return mkfifo(lock.c_str(), 0600) == 0; }, notAFile("a named pipe")},
        // A file where the folder goes leaves no place for a lock at all.
        {"a file in place of the folder", [&]() { return RemoveFolder(folder) && !temp.WriteFile("run", "x").empty(); },
         "the folder " + folder + " cannot be made"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(CreateFolderTree(folder));
        ASSERT_TRUE(c.mPlant());
        SingleInstance first, second;
        EXPECT_FALSE(first.Claim(folder, "VellMutex"));
        EXPECT_FALSE(second.Claim(folder, "VellMutex"));
        for (const SingleInstance* start : {&first, &second})
        {
            EXPECT_FALSE(start->IsFirst());
            EXPECT_FALSE(start->AnotherRunning());
            EXPECT_EQ(c.mReason, start->ErrorText());
        }
        EXPECT_EQ("kept", TempFolder::ReadFile(target));
        EXPECT_FALSE(FileExists(absent));

        // Once it is gone the next start is first again, and says nothing of the refusal.
        std::filesystem::remove_all(folder);
        EXPECT_TRUE(first.Claim(folder, "VellMutex"));
        EXPECT_TRUE(first.ErrorText().empty()) << first.ErrorText();
        first.Release();
        std::filesystem::remove_all(folder);
    }
}

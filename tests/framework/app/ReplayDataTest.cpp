// The start-up sweep of killed replays' copies and the copy a replay makes of the players' data,
// over temporary and player-data folders that hold names of every awkward shape: whatever the
// names say, nothing outside those folders changes.
#include "TestApp.h"

#include "framework/base/util/FileUtils.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "support/CapturedStderr.h"
#include "support/PipeWatchdog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using LumoTest::TestApp;
using TestSupport::TempFolder;
namespace fs = std::filesystem;

// No process has this id (the kernel's limit is far below it): its copies are orphans.
const std::string kOrphanPrefix = "VellAshmund-replay-2147483647-";

// Every entry under the folder, links not followed: a file by its bytes, a link by its target.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        const fs::file_status status = entry.symlink_status();
        std::string& what = entries[entry.path().string()];
        if (fs::is_symlink(status))
            what = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_directory(status))
            what = "folder";
        else if (fs::is_regular_file(status))
            what = "file " + TempFolder::ReadFile(entry.path().string());
        else
            what = "special";
    }
    return entries;
}

// A home folder with the user's documents, the temporary folder and the players' data inside it,
// all in a sandbox of the test's own: what a name resolved as a data path could reach lies in it.
class ReplayDataTest : public ::testing::Test
{
protected:
    ReplayDataTest()
        : mHome(mSandbox / "home"), mTemp(mHome + "/tmp"), mData(mHome + "/.local/share/QuivGames/VellAshmund"),
          mClock(1000), mApp(mClock)
    {
        mSandbox.WriteFile("home/documents/letter.txt", "Dear Ashmund");
        mSandbox.WriteFile("home/.local/share/QuivGames/escaped.txt", "beside the players' data");
        fs::create_directories(mTemp);
        mSandbox.WriteFile("home/.local/share/QuivGames/VellAshmund/users.dat", "<users/>");
        ::setenv("TMPDIR", mTemp.c_str(), 1);
        mApp.mProductName = "VellAshmund";
    }
    ~ReplayDataTest() override
    {
        Lumo::SetAppDataFolder("");
        if (mOldTemp)
            ::setenv("TMPDIR", mOldTemp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // Writes a file below the sandbox's home folder; the name may hold any byte but '/'.
    void Write(const std::string& path, const std::string& bytes) { mSandbox.WriteFile("home/" + path, bytes); }

    const std::optional<std::string> mOldTemp =
        std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    TempFolder mSandbox;
    const std::string mHome;
    const std::string mTemp;
    const std::string mData;
    Platform::FakeClock mClock;
    TestApp mApp;
};

TEST_F(ReplayDataTest, TheStartUpSweepRemovesOnlyCopiesOfEndedReplaysAndNothingOutsideThem)
{
    // Not copies: names of the copies' shape whose ending mkdtemp never makes.
    Write("tmp/" + kOrphanPrefix + "\\..\\../keep.txt", "another program's");
    Write("tmp/" + kOrphanPrefix + "....../keep.txt", "another program's");
    Write("tmp/" + kOrphanPrefix + "\\a\\b\\c/keep.txt", "another program's");
    // A copy a killed replay left, holding names that lead out as data paths, a link out and a
    // pipe: it goes whole, and nothing it names goes with it.
    const std::string orphan = "tmp/" + kOrphanPrefix + "a1B2c3/";
    Write(orphan + "..\\..\\..\\documents\\letter.txt", "copied");
    Write(orphan + "\\..\\../users.dat", "copied");
    Write(orphan + "...", "dots");
    fs::create_directory_symlink(mHome + "/documents", mHome + "/" + orphan + "documents");
    ASSERT_EQ(0, mkfifo((mHome + "/" + orphan + "pipe").c_str(), 0600));

    std::map<std::string, std::string> expected = Snapshot(mSandbox.Path());
    for (auto entry = expected.begin(); entry != expected.end();)
        entry = entry->first.rfind(mHome + "/" + orphan, 0) == 0 ? expected.erase(entry) : std::next(entry);
    expected.erase(mHome + "/" + orphan.substr(0, orphan.size() - 1));

    mApp.RemoveOrphanedReplayData();
    EXPECT_EQ(expected, Snapshot(mSandbox.Path()));
}

TEST_F(ReplayDataTest, AReplaysCopyHoldsTheFilesAndFoldersAsNamedAndNothingElseAndGoesAtItsEnd)
{
    Write(".local/share/QuivGames/VellAshmund/users/p1/SaveState.sav", "p1 save");
    Write(".local/share/QuivGames/VellAshmund/..\\escaped.txt", "inside");
    Write(".local/share/QuivGames/VellAshmund/..\\..\\..\\..\\documents\\letter.txt", "inside too");
    Write(".local/share/QuivGames/VellAshmund/\\lead", "a leading separator");
    Write(".local/share/QuivGames/VellAshmund/\\..\\../x", "a folder that names two levels up");
    Write(".local/share/QuivGames/VellAshmund/.../....", "names of dots");
    Write(".local/share/QuivGames/VellAshmund/Users.DAT", "another case");
    Write(".local/share/QuivGames/VellAshmund/users/" + std::string(251, 'n') + ".sav", "the longest name");
    fs::create_directory_symlink(mHome + "/documents", mData + "/documents");
    const std::string pipe = mData + "/pipe";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    Lumo::SetAppDataFolder(mData + "/");
    const std::map<std::string, std::string> before = Snapshot(mSandbox.Path());

    std::string error;
    TestSupport::PipeWatchdog watchdog(pipe);
    TestSupport::CaptureStderr();
    const bool began = mApp.BeginReplayData(&error);
    const std::string said = TestSupport::GetCapturedStderr();
    EXPECT_FALSE(watchdog.Released()) << "the copy waited on the pipe";
    ASSERT_TRUE(began) << error;

    // The copy is the only new entry, and holds the players' data entry for entry, but the pipe
    // and the link, each named on the error output.
    const std::string copy = Lumo::GetAppDataFolder();
    ASSERT_EQ(0u, copy.rfind(mTemp + "/VellAshmund-replay-", 0)) << copy;
    std::map<std::string, std::string> expected = before;
    for (const auto& entry : Snapshot(mData))
    {
        if (entry.first != pipe && entry.first != mData + "/documents")
            expected[copy + entry.first.substr(mData.size() + 1)] = entry.second;
    }
    expected[copy.substr(0, copy.size() - 1)] = "folder";
    EXPECT_EQ(expected, Snapshot(mSandbox.Path()));
    EXPECT_NE(said.find("Not copied for the replay, as it is not a file or a folder: " + pipe), std::string::npos)
        << said;
    EXPECT_NE(said.find(mData + "/documents"), std::string::npos) << said;

    mApp.EndReplayData();
    EXPECT_EQ(mData + "/", Lumo::GetAppDataFolder());
    EXPECT_EQ(before, Snapshot(mSandbox.Path()));
}
// Folders nested deeper than the descriptors the process may hold, their paths far past what the
// system takes whole: a replay copies them, its end removes the copy, and the sweep removes a
// killed replay's copy of them.
TEST_F(ReplayDataTest, PlayersDataOfAnyDepthIsCopiedAndEveryCopyOfItRemoved)
{
    const int depth = 300;
    const std::string level = "one level of a deep tree";
    const auto build = [&](const std::string& top) {
        fs::create_directories(top);
        int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < depth && fd >= 0; ++i)
        {
            ::mkdirat(fd, level.c_str(), 0700);
            const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        const int file = fd < 0 ? -1 : ::openat(fd, "SaveState.sav", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool written = file >= 0 && ::write(file, "deep", 4) == 4;
        if (file >= 0)
            ::close(file);
        if (fd >= 0)
            ::close(fd);
        return written;
    };
    const auto bottom = [&](const std::string& top) {
        int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < depth && fd >= 0; ++i)
        {
            const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        const int file = fd < 0 ? -1 : ::openat(fd, "SaveState.sav", O_RDONLY | O_CLOEXEC);
        char bytes[16];
        const ssize_t got = file < 0 ? -1 : ::read(file, bytes, sizeof bytes);
        if (file >= 0)
            ::close(file);
        if (fd >= 0)
            ::close(fd);
        return got > 0 ? std::string(bytes, static_cast<size_t>(got)) : std::string();
    };
    ASSERT_TRUE(build(mData + "/users"));
    ASSERT_TRUE(build(mTemp + "/" + kOrphanPrefix + "a1B2c3"));
    Lumo::SetAppDataFolder(mData + "/");

    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    struct rlimit few = saved;
    few.rlim_cur = 64;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &few));
    mApp.RemoveOrphanedReplayData();
    std::string error;
    const bool began = mApp.BeginReplayData(&error);
    const std::string copy = Lumo::GetAppDataFolder();
    const std::string copied = began ? bottom(copy + "users") : std::string();
    mApp.EndReplayData();
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(began) << error;
    EXPECT_EQ("deep", copied);
    EXPECT_EQ("deep", bottom(mData + "/users"));
    EXPECT_EQ(mData + "/", Lumo::GetAppDataFolder());
    // Nothing is left in the temporary folder: neither the orphan nor this replay's copy.
    EXPECT_TRUE(fs::is_empty(mTemp));
    EXPECT_TRUE(Platform::RemoveTree(mData + "/users")); // too deep for the sandbox's own removal
}
} // namespace


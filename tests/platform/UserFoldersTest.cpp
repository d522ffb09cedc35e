/*
 * Tests the per-user folder lookups that follow the XDG environment variables. Each test points
 * the variables and TMPDIR at a TempFolder through ScopedEnv, so nothing outside it is touched.
 * The tests expect paths returned with a trailing '/', new folders made with mode 0700, existing
 * folders matched regardless of case, names holding a separator or ".." refused with an empty
 * string, and HOME used when a variable is unset or relative. Private temp folders are named by a
 * prefix, a process id and a six-character suffix. The orphan scan keeps only real folders whose
 * process has ended.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "ScopedEnv.h"
#include "platform/Files.h"
#include "platform/UserFolders.h"
#include "support/TempFolder.h"

using namespace Platform;
using TestSupport::TempFolder;

namespace
{
// Keeps the permission bits together with the setuid, setgid and sticky bits; a failed stat gives
// 0, so a missing folder fails the mode checks instead of stopping the test.
unsigned ModeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0u;
}
} // namespace

TEST(UserFolders, FollowXdgVariablesAndCreatePrivateFolders)
{
    TempFolder temp;
    ScopedEnv data("XDG_DATA_HOME", (temp / "data").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (temp / "config").c_str());
    // With this variable given nullptr, the runtime folder below is expected to equal the settings
    // folder.
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);

    EXPECT_EQ(temp / "data/Quiv Games/Vell/", UserDataFolder("Quiv Games", "Vell"));
    // The new leaf and the parent created for it both get 0700.
    EXPECT_EQ(0700u, ModeOf(temp / "data/Quiv Games/Vell"));
    EXPECT_EQ(0700u, ModeOf(temp / "data/Quiv Games"));
    EXPECT_EQ(temp / "config/Quiv Games/Vell/", UserSettingsFolder("Quiv Games", "Vell"));
    EXPECT_EQ(temp / "config/Quiv Games/Vell/", UserRuntimeFolder("Quiv Games", "Vell"));

    // An existing folder is found whatever its case, and keeps its permissions.
    ASSERT_TRUE(CreateFolderTree(temp / "data/quivgames/VELL"));
    // The mode is widened first, so the check after the lookup shows the lookup left it alone.
    ASSERT_EQ(0, chmod((temp / "data/quivgames/VELL").c_str(), 0755));
    // The lookup matches the existing folder names regardless of case and returns their spelling
    // on disk.
    EXPECT_EQ(temp / "data/quivgames/VELL/", UserDataFolder("QuivGames", "Vell"));
    EXPECT_EQ(0755u, ModeOf(temp / "data/quivgames/VELL"));

    // Names that would leave the base folder give no folder.
    EXPECT_EQ("", UserDataFolder("..", "Vell"));
    EXPECT_EQ("", UserSettingsFolder("Quiv", "a/b"));
    EXPECT_EQ("", UserSettingsFolder("Quiv", "a\\b"));

    // Once the variable is set, the runtime folder sits directly below it and no longer follows
    // the config folder.
    ScopedEnv session("XDG_RUNTIME_DIR", temp.Path().c_str());
    EXPECT_EQ(temp / "Quiv/Vell/", UserRuntimeFolder("Quiv", "Vell"));

    // The variable's folder is taken as it stands, whatever '\' and ".." it holds.
    ScopedEnv odd("XDG_DATA_HOME", (temp / "data\\..\\..").c_str());
    // On POSIX a backslash is an ordinary character, so "data\..\.." is a single folder name and
    // the folders are made inside it.
    EXPECT_EQ(temp / "data\\..\\../Quiv/Vell/", UserDataFolder("Quiv", "Vell"));
    EXPECT_TRUE(IsFolder(temp / "data\\..\\../Quiv/Vell"));
}

TEST(UserFolders, DefaultsBelowHomeWhenUnsetOrRelative)
{
    TempFolder temp;
    ScopedEnv home("HOME", temp.Path().c_str());
    // A relative value is ignored just as an unset one is, so both homes fall back below HOME.
    ScopedEnv data("XDG_DATA_HOME", "relative/path");
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(temp / ".local/share", UserDataHome());
    EXPECT_EQ(temp / ".config", UserConfigHome());
    EXPECT_EQ(temp / ".local/share/Quiv/Vell/", UserDataFolder("Quiv", "Vell"));
    EXPECT_TRUE(IsFolder(temp / ".local/share/Quiv/Vell"));
}

TEST(UserFolders, PrivateTempFoldersAreNewEachTimeAndTheUsersAlone)
{
    TempFolder temp;
    ScopedEnv tmp("TMPDIR", temp.Path().c_str());
    const std::string first = CreatePrivateTempFolder("Vell-replay-");
    const std::string second = CreatePrivateTempFolder("Vell-replay-");
    // rfind with position 0 returns 0 only when the path starts with TMPDIR plus the prefix.
    EXPECT_EQ(0u, first.rfind(temp / "Vell-replay-", 0)) << first;
    EXPECT_EQ('/', first.back());
    EXPECT_NE(first, second);
    // Each call makes a fresh folder that only the owner can enter.
    EXPECT_EQ(0700u, ModeOf(first));
    // A prefix that could leave TMPDIR gives no folder.
    EXPECT_EQ("", CreatePrivateTempFolder("../escape"));
}

// Only the folders of processes that have ended are orphans: not a live process's, a link, a
// file, or a name of another form.
TEST(UserFolders, OrphanedPrivateTempFoldersAreThoseOfEndedProcesses)
{
    TempFolder temp;
    ScopedEnv tmp("TMPDIR", temp.Path().c_str());
    // The child exits at once and is reaped below, so its pid names a process that has ended.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(child, waitpid(child, nullptr, 0));
    const std::string ended = "Vell-replay-" + std::to_string(child);

    // This process is alive, so its own folder must never be reported.
    const std::string live = CreatePrivateTempFolder("Vell-replay-");
    ASSERT_FALSE(live.empty());
    // The only true orphan: the pid of the ended child followed by a six-character suffix.
    ASSERT_EQ(0, mkdir((temp / (ended + "-a1b2c3")).c_str(), 0700));
    // The pid part is not a number.
    ASSERT_EQ(0, mkdir((temp / "Vell-replay-x-a1b2c3").c_str(), 0700));
    // The suffix is seven characters, one too many.
    ASSERT_EQ(0, mkdir((temp / (ended + "-toolong")).c_str(), 0700));
    // Six characters, but none mkdtemp would choose: "\..\.." read as a data path is the folder
    // above the temporary one.
    for (const char* ending : {"-\\..\\..", "-......", "-a\\b\\c\\"})
        ASSERT_EQ(0, mkdir((temp / (ended + ending)).c_str(), 0700)) << ending;
    // A link named like an orphan is skipped even though it points at a real folder.
    ASSERT_EQ(0, symlink(live.c_str(), (temp / (ended + "-link00")).c_str()));
    // A plain file with an orphan-like name is skipped too.
    temp.WriteFile(ended + "-file00", "x");

    // Orphans come back as full paths with a trailing '/', like the folders
    // CreatePrivateTempFolder returns.
    EXPECT_EQ(std::vector<std::string>{temp / (ended + "-a1b2c3/")}, OrphanedPrivateTempFolders("Vell-replay-"));
    // An unsafe prefix yields no entries instead of scanning some other folder.
    EXPECT_TRUE(OrphanedPrivateTempFolders("../escape").empty());
}

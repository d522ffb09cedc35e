#include "framework/app/TestApp.h"

#include "framework/base/util/FileUtils.h"
#include "game/flow/GameApp.h"
#include "platform/Files.h"
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
TEST(GameAppTest, RunsHeadlessUntilToldToQuitAndSavesItsSettings)
{
    LumoTest::ScopedUserFolders folders;
    const std::string startFolder = Platform::WorkingFolder();
    struct HeadlessGame : Lumo::GameApp
    {
        // The game starts in the source tree's sample data, which holds its resource manifest.
        bool ChangeDirHook(const std::string&) override
        {
            const char* tests = std::getenv("LUMO_TEST_DATA");
            return Platform::SetWorkingFolder(std::string(tests ? tests : "tests/data") + "/../../data");
        }
    };
    auto app = std::make_unique<HeadlessGame>();
    app->SetClock(&Platform::SystemClock());  // the display paces by real time
    app->mCmdLineParsed = true;  // the test program's arguments are not the game's
    EXPECT_EQ(app->mWidth, 1024);
    EXPECT_EQ(app->mRegistryKey, "QuivGames\\VellAshmund");
    app->Init();

    std::thread quitter([&app]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        app->Shutdown();  // from another thread: performed by the main loop
    });
    app->Start();
    quitter.join();

    EXPECT_TRUE(app->mShutdown);
    EXPECT_GT(app->mUpdateCount, 0);
    app.reset();
    Platform::SetWorkingFolder(startFolder);

    Platform::SettingsStore store(Platform::SettingsStore::FileForKey("QuivGames\\VellAshmund"));
    uint32_t volume = 0;
    ASSERT_TRUE(store.ReadDword("MusicVolume", volume));
    EXPECT_EQ(volume, 18u);
    uint32_t inProgress = 1;
    ASSERT_TRUE(store.ReadDword("InProgress", inProgress));
    EXPECT_EQ(inProgress, 0u);
}

TEST(GameAppTest, PlayerDataGoesUnderTheCompanyFolderAsTheSettingsDo)
{
    LumoTest::ScopedUserFolders folders;
    const std::string startFolder = Platform::WorkingFolder();
    struct HeadlessGame : Lumo::GameApp
    {
        // Initialisation reads the start-up resources of the sample data.
        bool ChangeDirHook(const std::string&) override
        {
            const char* tests = std::getenv("LUMO_TEST_DATA");
            return Platform::SetWorkingFolder(std::string(tests ? tests : "tests/data") + "/../../data");
        }
    };
    HeadlessGame app;
    app.mCmdLineParsed = true;
    app.Init();
    EXPECT_EQ(Lumo::GetAppDataFolder(), folders.Folder() / "data/QuivGames/VellAshmund/");
    EXPECT_TRUE(Platform::IsFolder(folders.Folder() / "data/QuivGames/VellAshmund"));
    app.Shutdown();
    Platform::SetWorkingFolder(startFolder);
}

TEST(GameAppTest, DataIsFoundBesideAnInstalledProgramOrInTheTreeItWasBuiltIn)
{
    TestSupport::TempFolder root;
    // A build tree: the program in build/release/, the data in data/.
    root.WriteFile("tree/CMakeLists.txt", "");
    root.WriteFile("tree/data/README.md", "");
    Platform::CreateFolderTree(root / "tree/build/release");
    // An installed copy: the program beside main.pak, or beside properties/.
    root.WriteFile("installed/main.pak", "");
    root.WriteFile("unpacked/properties/default.xml", "");
    Platform::CreateFolderTree(root / "bare");
    struct Case
    {
        std::string program;
        std::string data;
    } cases[] = {
        {root / "tree/build/release/", root / "tree/data/"},
        {root / "tree/build/release", root / "tree/data/"},
        {root / "installed/", root / "installed/"},
        {root / "unpacked/", root / "unpacked/"},
        {root / "bare/", root / "bare/"},
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lumo::GameApp::FindDataFolder(c.program), c.data) << c.program;

    // The program as built here finds this tree's data.
    Lumo::GameApp game;
    EXPECT_EQ(Lumo::GameApp::FindDataFolder(Platform::ProgramFolder()), game.mStartFolder);
}
} // namespace

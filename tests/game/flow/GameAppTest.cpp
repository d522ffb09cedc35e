#include "framework/app/TestApp.h"

#include "framework/base/util/FileUtils.h"
#include "game/flow/GameApp.h"
#include "platform/Files.h"
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"
#include "support/SampleData.h"
#include "support/ThreadWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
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
            return Platform::SetWorkingFolder(TestSupport::SampleDataFolder());
        }
        void UpdateFrames() override
        {
            Lumo::GameApp::UpdateFrames();
            mUpdated = true;
        }
        std::atomic<bool> mUpdated{false};
    };
    auto app = std::make_unique<HeadlessGame>();
    app->SetClock(&Platform::SystemClock());  // the display paces by real time
    app->mCmdLineParsed = true;  // the test program's arguments are not the game's
    EXPECT_EQ(app->mWidth, 1024);
    EXPECT_EQ(app->mRegistryKey, "QuivGames\\VellAshmund");
    app->Init();

    std::thread quitter([&app]() {
        TestSupport::WaitUntil([&app]() { return app->mUpdated.load(); });  // the main loop runs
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
            return Platform::SetWorkingFolder(TestSupport::SampleDataFolder());
        }
        void UpdateFrames() override
        {
            Lumo::GameApp::UpdateFrames();
            mUpdated = true;
        }
        std::atomic<bool> mUpdated{false};
    };
    HeadlessGame app;
    app.mCmdLineParsed = true;
    app.Init();
    EXPECT_EQ(Lumo::GetAppDataFolder(), folders.Folder() / "data/QuivGames/VellAshmund/");
    EXPECT_TRUE(Platform::IsFolder(folders.Folder() / "data/QuivGames/VellAshmund"));
    app.Shutdown();
    Platform::SetWorkingFolder(startFolder);
}

TEST(GameAppTest, DataIsFoundBesideAnInstalledProgramOrInTheTreeItWasBuiltFrom)
{
    TestSupport::TempFolder root;
    // A source tree's data, and a build folder anywhere.
    root.WriteFile("tree/data/README.md", "");
    Platform::CreateFolderTree(root / "elsewhere/build");
    // An installed copy: the program beside main.pak, or beside properties/.
    root.WriteFile("installed/main.pak", "");
    root.WriteFile("unpacked/properties/default.xml", "");
    struct Case
    {
        std::string program;
        std::string builtFrom;
        std::string data;
    } cases[] = {
        {root / "elsewhere/build/", root / "tree/data/", root / "tree/data/"},
        {root / "elsewhere/build", root / "tree/data", root / "tree/data/"},
        {root / "installed/", root / "tree/data/", root / "installed/"},
        {root / "unpacked", root / "tree/data/", root / "unpacked/"},
        // The tree is gone (or the build names none): the program's own folder.
        {root / "elsewhere/build", root / "moved/data/", root / "elsewhere/build/"},
        {root / "elsewhere/build/", "", root / "elsewhere/build/"},
        {"/", "", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lumo::GameApp::FindDataFolder(c.program, c.builtFrom), c.data) << c.program << " " << c.builtFrom;

    // This build, wherever its folder is, finds the data of the tree it was built from.
    Lumo::GameApp game;
    EXPECT_EQ(std::filesystem::canonical(game.mStartFolder), std::filesystem::canonical(TestSupport::SampleDataFolder()));
}
} // namespace

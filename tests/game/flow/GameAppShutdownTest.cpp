#include "StartupGame.h"

#include "framework/base/util/FileUtils.h"
#include "framework/media/ResourceManager.h"
#include "game/base/ProfileDB.h"
#include "game/base/GameServices.h"
#include "game/base/Stage.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace
{
using StartupTest::BoxGame;
using StartupTest::StartupGame;
using StartupTest::Top;

// A resource manager whose named groups fail on their first resource.
class FailingManager : public Lumo::ResourceManager
{
public:
    FailingManager(Lumo::LumoAppBase* app, std::set<std::string> failing)
        : ResourceManager(app), mFailing(std::move(failing))
    {
    }
    bool LoadNextResource() override
    {
        if (mFailing.count(mCurResGroup))
            return Fail("No resources in " + mCurResGroup);
        return ResourceManager::LoadNextResource();
    }
    std::set<std::string> mFailing;
};

TEST(GameAppShutdown, FailedGroupsShowTheirTextsInOrderOnTheMainThreadThenTheGameEnds)
{
    for (bool loadingScreenShown : {false, true})
    {
        SCOPED_TRACE(loadingScreenShown ? "during the loading screen" : "during the logo");
        LumoTest::ScopedUserFolders folders;
        Platform::FakeClock clock(5000);
        StartupGame game(clock);
        game.mResourceManager = std::make_unique<FailingManager>(&game, std::set<std::string>{"Game", "ROOM_GUI"});
        game.Init();
        game.StartLoadingThread();
        if (loadingScreenShown)
            game.RunTo(700);
        game.FinishLoading();
        EXPECT_TRUE(game.mPopups.empty());
        game.RunTo(2000);
        EXPECT_EQ((std::vector<std::string>{"No resources in Game", "No resources in ROOM_GUI"}), game.mPopups);
        EXPECT_TRUE(game.mShutdown);
        EXPECT_LT(game.mUpdateCount, 700 + 3);
        EXPECT_EQ(1, game.GetExitCode());
    }
}

// The player closes the window while the resources load: the group in progress that fails is
// still told at the end (by then on the error output), and no later group is loaded to fail
// for the end's own sake.
TEST(GameAppShutdown, AGroupThatFailsAfterTheCloseIsToldAtTheEndAndNoLaterGroupLoads)
{
    LumoTest::ScopedUserFolders folders;
    Platform::FakeClock clock(5000);
    StartupGame game(clock);
    game.mResourceManager = std::make_unique<FailingManager>(&game, std::set<std::string>{"Game", "OptionsDlg"});
    game.Init();
    game.StartLoadingThread();
    game.RunTo(100);
    game.Shutdown();
    game.mHold = false;
    game.TearDownGame();
    EXPECT_EQ(std::vector<std::string>{"No resources in Game"}, game.mPopups);
    EXPECT_EQ(1, game.GetExitCode());
}

// A save that failed in play is told at once, and the run ends with 1 however well it ends
// later, since nothing wrote the game since; with a sound folder the same run ends with 0.
TEST(GameAppShutdown, AGameSaveThatFailedInPlayEndsTheRunWithOne)
{
    for (const bool blocked : {false, true})
    {
        SCOPED_TRACE(blocked ? "a plain file where the players' folder goes" : "a sound players' folder");
        LumoTest::ScopedUserFolders folders;
        Platform::FakeClock clock(5000);
        BoxGame game(clock);
        game.Init();
        GameState::ProfileDB::Instance().NewUser("Tamsin");
        const std::string users = Lumo::NativePath(Lumo::GetAppDataFolder() + "users");
        if (blocked)
        {
            std::filesystem::remove_all(users);
            std::ofstream(users) << "in the way";
        }
        game.StartLoadingThread();
        game.FinishLoading();
        for (int guard = 0; guard < 1500 && Top() != "MainMenu" && !game.mShutdown; ++guard)
        {
            if (Top() == "DevPubLogo" || Top() == "ProfileScreen")
                GameTheater::Stage::Instance().PopActor(0, 0);
            game.RunTo(game.mUpdateCount + 1);
        }
        ASSERT_EQ("MainMenu", Top());
        Lumo::GetGameServices()->StartGame();
        game.RunTo(game.mUpdateCount + 150);
        ASSERT_EQ("GameView", Top());
        // Back to the menu: the game is saved on its way out.
        GameTheater::Stage::Instance().PopUntil("MainMenu", -2, 0);
        game.RunTo(game.mUpdateCount + 40);
        ASSERT_EQ(blocked ? 1u : 0u, game.mBoxes.size());
        if (blocked)
            EXPECT_EQ(0u, game.mBoxes[0].find("The game could not be saved in:\n\"" + users + "/")) << game.mBoxes[0];
        // Exit and Yes in the menu.
        game.Shutdown();
        game.TearDownGame();
        EXPECT_EQ(blocked ? 1u : 0u, game.mBoxes.size());
        EXPECT_TRUE(game.mPopups.empty());
        EXPECT_EQ(blocked ? 1 : 0, game.GetExitCode());
    }
}

// Hears of its actor's removal and says whether the game still stood then.
struct SavingListener : GameTheater::StageListener
{
    void OnActorRemoved(std::string name, int code) override
    {
        Lumo::GameServices* services = Lumo::GetGameServices();
        std::fprintf(stderr, "%s left with %d, the game %s\n", name.c_str(), code,
                     services && services->GetSoundPlayer() ? "standing" : "gone");
        mHeard = code;
        mGameStood = services && services->GetSoundPlayer();
    }
    int mHeard = 0;
    bool mGameStood = false;
};

TEST(GameAppShutdown, TheStageIsClearedWhileTheGameStillStands)
{
    LumoTest::ScopedUserFolders folders;
    Platform::FakeClock clock(5000);
    SavingListener listener;
    {
        StartupGame game(clock);
        game.Init();
        game.StartLoadingThread();
        game.RunTo(700);
        ASSERT_NE(nullptr, game.mLoadingScreen);
        GameTheater::Stage::Instance().SetActor("GameView", nullptr, &listener, false, 0);
        // The loading thread is still held: the game ends while it waits.
        game.mHold = false;
    }
    EXPECT_EQ(-2, listener.mHeard);
    EXPECT_TRUE(listener.mGameStood);
    EXPECT_EQ(nullptr, Lumo::GetGameServices());
}

// A recording is written as the game ends, before the run's exit code is known: one that cannot
// be written is told in a box naming it, as the players' data would be, and the run ends with 1.
TEST(GameAppShutdown, ARecordingThatCannotBeWrittenIsToldAndTheRunEndsWithOne)
{
    LumoTest::ScopedUserFolders folders;
    TestSupport::TempFolder demos;
    for (const bool written : {true, false})
    {
        SCOPED_TRACE(written ? "written" : "in a folder that does not exist");
        const std::string demo = written ? demos / "run.dmo" : demos / "absent/run.dmo";
        Platform::FakeClock clock(5000);
        BoxGame game(clock);
        game.mRecordingDemo = true;
        game.mDemoFileName = demo;
        game.Init();
        game.StartLoadingThread();
        game.FinishLoading();
        game.RunTo(100);
        game.TearDownGame();
        EXPECT_EQ(written, Platform::FileExists(demo));
        EXPECT_EQ(written ? 0 : 1, game.GetExitCode());
        const std::vector<std::string> told = {"The demo could not be saved to:\n\"" + demo + "\"\nThe folder does not exist."};
        EXPECT_EQ(written ? std::vector<std::string>() : told, game.mBoxes);
    }
}

TEST(GameAppShutdownDeathTest, ExitNowTearsTheGameDownWhileItStands)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LumoTest::ScopedUserFolders folders;
            Platform::FakeClock clock(5000);
            SavingListener listener;
            StartupGame game(clock);
            game.Init();
            game.RunTo(100);
            GameTheater::Stage::Instance().SetActor("GameView", nullptr, &listener, false, 0);
            game.ExitNow(3);
        },
        ::testing::ExitedWithCode(3), "GameView left with -2, the game standing");
}

// The error output holds exactly one popup, which shows the text.
MATCHER_P(OnePopupShowing, text, "")
{
    const std::string popup = "popup: ";
    const size_t first = arg.find(popup);
    return first != std::string::npos && arg.find(popup, first + 1) == std::string::npos &&
           arg.find(text, first) != std::string::npos;
}

// A start that cannot go on shows one popup, the first fault's, and ends with 1. A data folder
// without its texts says so, naming the folder, and no popup about the manifest follows.
TEST(GameAppShutdownDeathTest, AFatalResourceErrorShowsItAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string texts = "<Properties></Properties>";
    const struct
    {
        std::map<std::string, std::string> mFiles;
        std::string mShown;
    } cases[] = {
        {{{"properties/resources.xml", "<ResourceManifest><Resources id=\"Init\"><Font id="},
          {"properties/default.xml", texts}},
         "in File 'properties/resources.xml'"},
        {{{"properties/resources.xml", "<ResourceManifest><Resources id=\"Init\"></Resources></ResourceManifest>"},
          {"properties/default.xml", texts}},
         "Font resource not found: FONT_ARIAL_12"},
        {{{"properties/default.xml", texts}}, "Resource file not found: properties/resources.xml\r\n"},
        {{{"readme.txt", "no data here"}},
         "Unable to open properties file properties/default.xml in the data folder "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mShown);
        TestSupport::TempFolder data;
        for (const auto& file : c.mFiles)
            data.WriteFile(file.first, file.second);
        EXPECT_EXIT(
            {
                LumoTest::ScopedUserFolders folders;
                Platform::FakeClock clock(5000);
                StartupGame game(clock, data.Path());
                game.Init();
            },
            ::testing::ExitedWithCode(1), OnePopupShowing(c.mShown));
    }
}
} // namespace

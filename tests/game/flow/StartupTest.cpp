/*
 * Runs the game's startup under several conditions and checks the exact sequence of screens it
 * shows. Each case builds its own StartupGame on a fake clock and chooses whether loading finishes
 * before the first logo ends, which last player is written, and the codes with which the profile
 * and menu screens are popped. The test then steps updates until a screen that waits for the
 * player is on top. It compares the recorded actor events with their update numbers, whether the
 * game shut down, and the state left after loading.
 */
#include "StartupGame.h"

#include "framework/widgets/WidgetManager.h"
#include "game/base/dialogs/DialogResources.h"
#include "game/base/GameResources.h"
#include "game/base/ProfileDB.h"
#include "game/base/Stage.h"
#include "game/flow/TitleScreen.h"

#include <gtest/gtest.h>

namespace
{
using StartupTest::StartupGame;
using StartupTest::Top;

// Worked example for the early cases: the second logo leaves at @990, so the profile screen comes
// 59 updates later at @1049 and is popped ten updates after that, at @1059.
TEST(GameAppStartup, TheSequenceOfScreensByLoadingProfileAndExitCodes)
{
    // A logo picture lasts 330 updates. The profile place comes behind a fade made during the
    // title's last update, which that update already counts: its midpoint is 59 updates later.
    const struct Case
    {
        const char* mName;
        // False keeps the loading thread held until update 700, so the title screen appears when
        // the logo ends at @660.
        bool mLoadedBeforeLogoEnds;
        int mProfileCode;  // how the profile place leaves
        int mMenuCode;     // how the main menu leaves
        const char* mLastUser;  // null: none written
        // Entries read "+name @update" for an actor added and "-name code @update" for one
        // removed.
        std::vector<std::string> mEvents;
        bool mShutDown;
    } cases[] = {
        {"loaded early, no player",
         true,
         0,
         0,
         nullptr,
         {"+DevPubLogo @0", "-DevPubLogo 0 @660", "+DevPubLogo @660", "-DevPubLogo 0 @990", "+ProfileScreen @1049",
          "-ProfileScreen 0 @1059", "+MainMenu @1059", "-MainMenu 0 @1069"},
         true},
        {"the last player", true, 0, 0, "Ada",
         {"+DevPubLogo @0", "-DevPubLogo 0 @660", "+DevPubLogo @660", "-DevPubLogo 0 @990", "+MainMenu @990",
          "-MainMenu 0 @1000"},
         true},
        {"a last player who is gone", true, 0, 0, "Zed",
         {"+DevPubLogo @0", "-DevPubLogo 0 @660", "+DevPubLogo @660", "-DevPubLogo 0 @990", "+ProfileScreen @1049",
          "-ProfileScreen 0 @1059", "+MainMenu @1059", "-MainMenu 0 @1069"},
         true},
        {"an empty last player", true, 0, 0, "",
         {"+DevPubLogo @0", "-DevPubLogo 0 @660", "+DevPubLogo @660", "-DevPubLogo 0 @990", "+ProfileScreen @1049",
          "-ProfileScreen 0 @1059", "+MainMenu @1059", "-MainMenu 0 @1069"},
         true},
        {"loaded late, no player",
         false,
         0,
         0,
         nullptr,
         {"+DevPubLogo @0", "-DevPubLogo 0 @660", "+TitleScreen @660", "-TitleScreen 0 @700", "+DevPubLogo @700",
          "-DevPubLogo 0 @1030", "+ProfileScreen @1089", "-ProfileScreen 0 @1099", "+MainMenu @1099",
          "-MainMenu 0 @1109"},
         true},
        {"the profile place cleared away",
         true,
         -2,
         0,
         nullptr,
         {"+DevPubLogo @0", "-DevPubLogo 0 @660", "+DevPubLogo @660", "-DevPubLogo 0 @990", "+ProfileScreen @1049",
          "-ProfileScreen -2 @1059"},
         false},
        {"the main menu cleared away",
         true,
         0,
         -2,
         nullptr,
         {"+DevPubLogo @0", "-DevPubLogo 0 @660", "+DevPubLogo @660", "-DevPubLogo 0 @990", "+ProfileScreen @1049",
          "-ProfileScreen 0 @1059", "+MainMenu @1059", "-MainMenu -2 @1069"},
         false},
    };
    // Each iteration makes its own folders, clock and game inside the loop body.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        LumoTest::ScopedUserFolders folders;
        // RunTo advances this clock by one per update, starting from 5000.
        Platform::FakeClock clock(5000);
        StartupGame game(clock);
        game.Init();
        // A player exists in every case; only the one named last may be made current.
        GameState::ProfileDB::Instance().NewUser("Ada");
        // Deselecting leaves the LastUser value as the only way a player becomes current; "Ada"
        // skips the profile screen, while "Zed" and "" do not.
        GameState::ProfileDB::Instance().SelectUser(std::string());
        if (c.mLastUser)
            game.RegistryWriteString("LastUser", c.mLastUser);
        // Init alone already put the first logo on the stage at update 0, before any loading has
        // run.
        ASSERT_EQ(std::vector<std::string>{"+DevPubLogo @0"}, game.mEvents);
        game.StartLoadingThread();
        if (c.mLoadedBeforeLogoEnds)
        {
            // Loading completes before any update, so no title screen appears and the second logo
            // follows at @660.
            game.FinishLoading();
        }
        else
        {
            game.RunTo(700);
            EXPECT_EQ("TitleScreen", Top());
            ASSERT_NE(nullptr, game.mLoadingScreen);
            // Redrawn as resources load, not at every update.
            Lumo::TitleScreen& screen = *game.mLoadingScreen;
            // The title screen should set mDirty only when the completed-task count changes, not
            // on every update.
            screen.mDirty = false;
            screen.Update();
            EXPECT_FALSE(screen.mDirty);
            ++game.mCompletedLoadingThreadTasks;
            screen.Update();
            EXPECT_TRUE(screen.mDirty);
            // The count is put back so that the rest of the run matches the expected events.
            --game.mCompletedLoadingThreadTasks;
            game.FinishLoading();
        }
        // Each screen that waits for the player leaves ten updates after it came.
        for (int guard = 0; guard < 1500 && Top() != "ProfileScreen" && Top() != "MainMenu" && !game.mShutdown;
             ++guard)
            game.RunTo(game.mUpdateCount + 1);
        // The profile branch comes first because popping it with 0 puts MainMenu on top at once,
        // and the next branch then handles the menu.
        if (Top() == "ProfileScreen")
        {
            game.RunTo(game.mUpdateCount + 10);
            GameTheater::Stage::Instance().PopActor(c.mProfileCode, 0);
        }
        if (Top() == "MainMenu")
        {
            game.RunTo(game.mUpdateCount + 10);
            GameTheater::Stage::Instance().PopActor(c.mMenuCode, 0);
        }
        // Runs ten more updates so that the effects of the last pop, such as shutting down, are
        // seen before checking.
        game.RunTo(game.mUpdateCount + 10);
        EXPECT_EQ(c.mEvents, game.mEvents);
        EXPECT_EQ(c.mShutDown, static_cast<bool>(game.mShutdown));
        EXPECT_EQ(nullptr, game.mLoadingScreen);
        EXPECT_TRUE(game.mPopups.empty());
        // The exit code stays 0 even when a screen is popped with -2.
        EXPECT_EQ(0, game.GetExitCode());
        EXPECT_EQ(FONT_ARIAL_14, Dialogs::GetDialogResources().mDialogFont);
        EXPECT_EQ(IMAGE_DIALOG_BOX, Dialogs::GetDialogResources().mDialogBox);
        EXPECT_NE(nullptr, IMAGE_DIALOG_BOX);
    }
}
} // namespace

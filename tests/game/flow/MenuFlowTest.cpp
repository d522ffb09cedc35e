// The start-up's screens as a new player meets them, headless on the sample data.
#include "StartupGame.h"

#include "framework/base/util/FileUtils.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/ProfileDB.h"
#include "game/base/Stage.h"
#include "game/screens/MainMenu.h"
#include "game/screens/MenuButtonWidget.h"
#include "game/screens/ProfileScreen.h"
#include "game/screens/ScreensTestSupport.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
using StartupTest::BoxGame;
using StartupTest::StartupGame;
using StartupTest::Top;

// The pixels of the menu's player corner, drawn alone.
std::vector<uint32_t> PlayerCorner(GameScreens::MainMenu& menu)
{
    // The menu is drawn off screen into a 1024 by 768 memory image, and a strip of 30 rows (716 to
    // 745) by 295 columns (729 to 1023) is copied out row by row; the first pixel kept is at index
    // 716 * 1024 + 729 = 733913.
    Lumo::MemoryImage image(nullptr);
    image.Create(1024, 768);
    Lumo::Graphics g(&image);
    menu.Draw(&g);
    std::vector<uint32_t> corner;
    for (int y = 716; y < 746; ++y)
        for (int x = 729; x < 1024; ++x)
            corner.push_back(image.GetBits()[y * 1024 + x]);
    return corner;
}

TEST(GameAppStartup, ANewPlayerNamesThemselvesPlaysAndQuitsThroughTheQuestion)
{
    LumoTest::ScopedUserFolders folders;
    Platform::FakeClock clock(5000);
    ScreensTest::RecordingServices services;
    services.mPushGame = true;
    {
        BoxGame game(clock);
        game.Init();
        // The players file was cut before its first player: the player is told once where the
        // damaged file was kept, and starts afresh.
        GameState::ProfileDB::Release();
        const std::string usersDat = Lumo::NativePath(Lumo::GetAppDataFolder() + "users.dat");
        // The temporary stream is closed at the end of this statement, so the cut XML is on disk
        // before loading starts.
        std::ofstream(usersDat, std::ios::binary) << "<Users>\n\t<User id=\"Ol";
        // The recording services are installed before loading and removed again before the game is
        // destroyed.
        Lumo::SetGameServices(&services);
        game.StartLoadingThread();
        game.FinishLoading();
        Lumo::WidgetManager& manager = *game.mWidgetManager;
        auto runUntil = [&](const std::string& top) { game.RunUntilTop(top); };
        auto click = [&](Lumo::Widget* widget) {
            ASSERT_NE(widget, nullptr);
            game.ClickMiddle(*widget);
        };

        // No player yet: the profile screen forces a first one.
        runUntil("ProfileScreen");
        ASSERT_EQ(Top(), "ProfileScreen");
        // The newest actor on the stage is the top screen; the cast gives null if it is not a
        // ProfileScreen.
        auto* profiles = dynamic_cast<ProfileScreen*>(GameTheater::Stage::Instance().GetActors().back().GetWidget());
        ASSERT_NE(profiles, nullptr);
        EXPECT_EQ(profiles->GetMode(), ProfileScreen::MODE_FORCE_NEW);
        ASSERT_EQ(game.mBoxes.size(), 1u);
        EXPECT_NE(game.mBoxes[0].find("players file was damaged"), std::string::npos) << game.mBoxes[0];
        // The kept copy's path is expected to end in ".bad" followed by a closing quote.
        EXPECT_NE(game.mBoxes[0].find(usersDat + ".bad\""), std::string::npos) << game.mBoxes[0];
        // Each letter of the name is sent as a separate character event through the widget
        // manager.
        for (char ch : std::string("Tamsin"))
            manager.KeyChar(ch);
        click(profiles->FindButton(ProfileScreen::BUTTON_CREATE));

        runUntil("MainMenu");
        ASSERT_EQ(Top(), "MainMenu");
        EXPECT_EQ(GameState::ProfileDB::Instance().GetCurrentUserName(), "Tamsin");
        auto* menu = dynamic_cast<GameScreens::MainMenu*>(game.mMainMenu.get());
        ASSERT_NE(menu, nullptr);
        // The player's name is written in the corner.
        const std::vector<uint32_t> named = PlayerCorner(*menu);
        // Selecting no user must change the corner's pixels; "Tamsin" is selected again afterwards
        // so that she is the last user saved.
        GameState::ProfileDB::Instance().SelectUser("");
        EXPECT_NE(PlayerCorner(*menu), named);
        GameState::ProfileDB::Instance().SelectUser("Tamsin");

        click(menu->FindMenuButton(GameScreens::MainMenu::BUTTON_NEW_GAME));
        runUntil("GameView");
        EXPECT_EQ(services.mGamesStarted, 1);
        GameTheater::Stage::Instance().PopUntil("MainMenu", -2, -1);
        runUntil("MainMenu");
        ASSERT_EQ(Top(), "MainMenu");

        // Key code 27 is Escape; pressing and releasing it brings up the quit question.
        manager.KeyDown(27);
        manager.KeyUp(27);
        Lumo::Dialog* question = nullptr;
        // The question is found as a Dialog whose mId is 1; if several match, the last one is
        // kept.
        for (Lumo::Widget* widget : manager.mWidgets)
            if (auto* dialog = dynamic_cast<Lumo::Dialog*>(widget); dialog && dialog->mId == 1)
                question = dialog;
        ASSERT_NE(question, nullptr);
        click(question->mYesButton.get());
        EXPECT_TRUE(game.mShutdown);
        EXPECT_EQ(game.GetExitCode(), 0);
        EXPECT_TRUE(game.mPopups.empty());
        // No message box beyond the damaged-file notice appeared during the whole flow.
        EXPECT_EQ(game.mBoxes.size(), 1u);
        Lumo::SetGameServices(nullptr);
    }
    std::string last;
    // LastUser is read only after the game has shut down and been destroyed.
    Platform::SettingsStore store(Platform::SettingsStore::FileForKey("QuivGames\\VellAshmund"));
    ASSERT_TRUE(store.ReadString("LastUser", last));
    EXPECT_EQ(last, "Tamsin");
}
} // namespace

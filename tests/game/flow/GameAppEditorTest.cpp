// The game's developer keys reach the editor's shell: it joins the widget tree when the main menu
// first shows, takes keys only in developer mode, lets the keys it does not bind fall through to
// the framework's, and goes with the game whichever of it and a plug-in goes first.
#include "StartupGame.h"

#include "editor/EditorShell.h"
#include "editor/IEditorPlugin.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/ProfileDB.h"
#include "game/base/Stage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{
using KorvoEdit::EditorShell;
using StartupTest::StartupGame;
using StartupTest::Top;
using testing::ElementsAre;

constexpr int F1 = EditorShell::KEY_F1;
constexpr int F3 = EditorShell::KEY_F3;
constexpr int ESC = EditorShell::KEY_ESCAPE;

class LoggingPlugin : public KorvoEdit::IEditorPlugin
{
public:
    explicit LoggingPlugin(std::vector<std::string>& log) : mLog(log) {}
    void Activate() override { mLog.push_back("activate"); }
    void Deactivate() override { mLog.push_back("deactivate"); }
    std::vector<std::string>& mLog;
};

// The game run up to its main menu, with a player so that no profile place comes first.
class GameAppEditorTest : public testing::Test
{
protected:
    GameAppEditorTest() : mClock(5000), mGame(std::make_unique<StartupGame>(mClock))
    {
        mGame->Init();
        GameState::ProfileDB::Instance().NewUser("Ada");
        mGame->RegistryWriteString("LastUser", "Ada");
        mGame->StartLoadingThread();
        mGame->FinishLoading();
        for (int guard = 0; guard < 2000 && Top() != "MainMenu"; ++guard)
            mGame->RunTo(mGame->mUpdateCount + 1);
    }

    // A key as the window hands it over, handled by the main loop.
    void Key(int key, bool down = true)
    {
        Lumo::AppMessage message;
        message.mMessage = down ? Lumo::WM_KEYDOWN : Lumo::WM_KEYUP;
        message.mWParam = static_cast<uintptr_t>(key);
        mGame->WindowProc(message);
        mGame->ProcessDeferredMessages(false);
    }
    void Press(int key)
    {
        Key(key, true);
        Key(key, false);
    }

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    std::unique_ptr<StartupGame> mGame;
    std::vector<std::string> mLog;
};

TEST_F(GameAppEditorTest, DeveloperKeysReachTheShellFirstAndOnlyInDeveloperMode)
{
    ASSERT_EQ(Top(), "MainMenu");
    EditorShell* shell = EditorShell::Instance();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell, mGame->mEditorShell.get());
    EXPECT_EQ(shell->mWidgetManager, mGame->mWidgetManager.get());
    EXPECT_EQ(shell->GetRect(), Lumo::Rect(0, 0, 1024 + 80, 768));

    LoggingPlugin plugin(mLog);
    plugin.RegisterHotKey(F1);
    Press(F1);
    EXPECT_EQ(shell->GetActivePlugin(), nullptr);
    EXPECT_TRUE(mLog.empty());

    // Ctrl+Alt+D: developer mode.
    Key(17);
    Key(18);
    Press('D');
    Key(18, false);
    Key(17, false);
    ASSERT_TRUE(mGame->mDebugKeysEnabled);
    Press(F1);
    EXPECT_EQ(shell->GetActivePlugin(), &plugin);
    // A key the editor does not bind is the framework's: F3 shows its overlay.
    EXPECT_FALSE(mGame->mShowDebugOverlay);
    Press(F3);
    EXPECT_TRUE(mGame->mShowDebugOverlay);
    // Esc leaves the game as it was.
    Press(ESC);
    EXPECT_EQ(shell->GetActivePlugin(), nullptr);
    EXPECT_TRUE(shell->mWidgets.empty());
    EXPECT_EQ(Top(), "MainMenu");
    EXPECT_THAT(mLog, ElementsAre("activate", "deactivate"));
}

TEST_F(GameAppEditorTest, TheGameAndAPluginGoInEitherOrder)
{
    mGame->mDebugKeysEnabled = true;
    {
        // The plug-in's room closes first, while the editor shows it.
        LoggingPlugin plugin(mLog);
        plugin.RegisterHotKey(F1);
        Press(F1);
        ASSERT_EQ(EditorShell::Instance()->GetActivePlugin(), &plugin);
    }
    EXPECT_TRUE(EditorShell::Instance()->mWidgets.empty());

    // Now the game goes first, with a plug-in shown that outlives it.
    auto plugin = std::make_unique<LoggingPlugin>(mLog);
    plugin->RegisterHotKey(F1);
    Press(F1);
    mGame.reset();
    EXPECT_EQ(EditorShell::Instance(), nullptr);
    EXPECT_EQ(plugin->mParent, nullptr);
    EXPECT_EQ(plugin->mWidgetManager, nullptr);
    plugin.reset();
    EXPECT_THAT(mLog, ElementsAre("activate", "activate"));
}
} // namespace

// The in-game editor on a real X server: the game runs to its main menu in a window, developer
// mode goes on with Ctrl+Alt+D, a plug-in bound to F1 opens over the game with rows of every kind,
// the ribbon and the dock slide in, a drop list opens and a tooltip shows; the frame is written
// to EditorShellWindow.png in the working folder the test started in, to be looked at. Esc leaves
// the game as it was.
#include "framework/app/TestApp.h"

#include "editor/EditorShell.h"
#include "editor/IEditorPlugin.h"
#include "editor/PropertiesPane.h"
#include "editor/PropertyTypes.h"
#include "editor/ToolDock.h"
#include "editor/ToolRibbonBar.h"
#include "MenuGame.h"
#include "platform/Files.h"
#include "XVideo.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace KorvoEdit;
using LumoTest::PushButton;
using LumoTest::PushKey;
using LumoTest::PushMotion;
using LumoTest::TopActor;

// A plug-in that shows one row of each kind, nested three deep, and three tools.
class ShowcasePlugin : public IEditorPlugin
{
public:
    void Activate() override
    {
        EditorShell* shell = EditorShell::Instance();
        PropertiesPane* pane = shell->GetPropertiesPane();
        pane->Clear();
        pane->AddProperty(SharedPropertyRef::Make(new Property("Hot spot 3")));
        auto* action = new DropDownStringProperty("Action", &mAction);
        for (const char* choice : {"walk", "look at the lamp", "take"})
            action->AddChoice(choice);
        pane->AddProperty(SharedPropertyRef::Make(action));
        pane->AddProperty(SharedPropertyRef::Make(new StringProperty("Text", &mText)));
        mCursorRow = new EnumProperty("Cursor", &mCursor);
        for (const char* name : {"Arrow", "Hand", "Door", "Look", "Take", "Talk"})
            mCursorRow->AddValue(name, static_cast<int>(mCursorRow->mValues.size()));
        pane->AddProperty(SharedPropertyRef::Make(mCursorRow));
        const int polygon = pane->AddProperty(SharedPropertyRef::Make(new Property("Polygon")));
        for (int p = 0; p < 2; ++p)
        {
            const int point =
                pane->AddProperty(SharedPropertyRef::Make(new Property("Point " + std::to_string(p + 1))), polygon);
            pane->AddProperty(SharedPropertyRef::Make(new StringProperty("X", &mCoordinates[2 * p])), point);
            pane->AddProperty(SharedPropertyRef::Make(new StringProperty("Y", &mCoordinates[2 * p + 1])), point);
        }
        pane->Relayout();
        pane->Relayout();
        pane->ExpandAll();

        ToolRibbonBar* ribbon = shell->GetToolRibbonBar();
        ribbon->RemoveAllButtons();
        ribbon->AddButton(1, "Select", nullptr);
        ribbon->AddSeparator();
        ribbon->AddButton(2, "Move", nullptr);
        ribbon->AddButton(3, "Add point", nullptr);
        shell->GetToolDock()->AddPane("Hot Spots", nullptr);
        ++mActivations;
    }
    void Deactivate() override
    {
        EditorShell* shell = EditorShell::Instance();
        shell->GetPropertiesPane()->Clear();
        shell->GetToolRibbonBar()->RemoveAllButtons();
        mCursorRow = nullptr;
    }

    std::string mAction = "look at the lamp";
    std::string mText = "An old brass lamp";
    int mCursor = 2;
    std::string mCoordinates[4] = {"120", "340", "180", "352"};
    EnumProperty* mCursorRow = nullptr;
    int mActivations = 0;
};

// The game with a plug-in on F1 from the main menu on.
class EditorGame : public LumoTest::MenuGame
{
public:
    void AtMenu() override { mPlugin.RegisterHotKey(EditorShell::KEY_F1); }

    void Step(int step) override
    {
        const uint32_t id = mHWnd->Id();
        EditorShell* shell = EditorShell::Instance();
        // The ribbon: hover, then a click opens it; the dock opens on a click on "Properties".
        if (DeveloperKeys(step, 10) || ClickAt(step, 40, 20, 20) || ClickFirstDockTab(step, 60))
            return;
        switch (step)
        {
        case 30: PushKey(id, SDL_KEYDOWN, SDLK_F1, SDL_SCANCODE_F1, 0); break;
        case 32: PushKey(id, SDL_KEYUP, SDLK_F1, SDL_SCANCODE_F1, 0); break;
        // The cursor row's drop list.
        case 140:
        case 142:
        case 144:
            if (mPlugin.mCursorRow)
            {
                const Lumo::Point at = mPlugin.mCursorRow->mButton->GetAbsolutePosition();
                if (step == 140)
                    PushMotion(id, at.mX + 4, at.mY + 4);
                else
                    PushButton(id, step == 142 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, at.mX + 4, at.mY + 4);
            }
            break;
        // The mouse rests on a tool for its tooltip.
        case 150: PushMotion(id, 4 + 32 + 12 + 32 + 10, 30); break;
        case 230: Look(shell); break;
        case 240: PushKey(id, SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0); break;
        case 242: PushKey(id, SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0); break;
        case 250:
            mClosedIdle = shell && !shell->mActive && shell->mWidgets.empty();
            mTopAfterEsc = TopActor();
            Shutdown();
            break;
        default: break;
        }
    }

    // What the frame shows, and the frame itself.
    void Look(EditorShell* shell)
    {
        if (!shell)
            return;
        mDeveloperMode = mDebugKeysEnabled;
        mShown = shell->GetActivePlugin() == &mPlugin;
        mRibbonOpen = shell->GetToolRibbonBar()->mState == KorvoEdit::PANEL_OPEN;
        mTooltip = shell->GetToolRibbonBar()->mTooltipState == ToolRibbonBar::TOOLTIP_SHOWN;
        mDockOpen = shell->GetToolDock()->mState == KorvoEdit::PANEL_OPEN &&
                    shell->GetPropertiesPane()->mParent == shell->GetToolDock();
        mListOpen = mPlugin.mCursorRow && mPlugin.mCursorRow->IsListOpen();
        mWritten = Shoot(mShotPath);
        if (mWritten)
            mRibbonPixel = ShotPixel(2, 38);
    }

    ShowcasePlugin mPlugin;
    std::string mShotPath;
    bool mDeveloperMode = false;
    bool mShown = false;
    bool mRibbonOpen = false;
    bool mTooltip = false;
    bool mDockOpen = false;
    bool mListOpen = false;
    uint32_t mRibbonPixel = 0;
    bool mWritten = false;
    bool mClosedIdle = false;
    std::string mTopAfterEsc;
};

TEST(EditorShellWindow, AToolOnF1OpensOverTheGameAndEscLeavesItAsItWas)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";

    LumoTest::ScopedUserFolders folders;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    const std::string startFolder = Platform::WorkingFolder();
    {
        EditorGame game;
        game.SetClock(&Platform::SystemClock());
        game.mCmdLineParsed = true;
        game.mWindowed = true;
        game.mTest3D = false;
        game.mShotPath = startFolder + "/EditorShellWindow.png";
        game.Init();
        game.Start();

        EXPECT_GE(game.mMenuAt, 0);
        EXPECT_TRUE(game.mDeveloperMode);
        EXPECT_TRUE(game.mShown);
        EXPECT_EQ(game.mPlugin.mActivations, 1);
        EXPECT_TRUE(game.mRibbonOpen);
        EXPECT_TRUE(game.mTooltip);
        EXPECT_TRUE(game.mDockOpen);
        EXPECT_TRUE(game.mListOpen);
        // The open ribbon's grey (200, 200, 200) over the game, as near as the display's format
        // keeps it.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((game.mRibbonPixel >> shift) & 0xFF), 200, 2) << shift;
        EXPECT_TRUE(game.mWritten);
        EXPECT_TRUE(game.mClosedIdle);
        EXPECT_EQ(game.mTopAfterEsc, "MainMenu");
    }
    Platform::SetWorkingFolder(startFolder);
}
} // namespace

// The hot-spot editor on a real X server, over a scene model of its own at the main menu:
// developer mode goes on, F3 opens the editor, the ribbon's "New Hotspot" tool draws a hot spot
// with four clicks, the dock shows its rows; Esc asks the save question and Enter answers Yes.
// Both frames are written to HotSpotEditorWindow.png and HotSpotEditorQuestion.png in the working
// folder the test started in, to be looked at; the scene's file then holds the new hot spot.
#include "framework/app/TestApp.h"

#include "editor/EditorShell.h"
#include "editor/PropertiesPane.h"
#include "editor/ToolDock.h"
#include "editor/ToolRibbonBar.h"
#include "game/rooms/nav/HotSpotEditor.h"
#include "game/rooms/nav/NavRoomModel.h"
#include "MenuGame.h"
#include "platform/Files.h"
#include "support/TempFolder.h"
#include "XVideo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using KorvoEdit::EditorShell;
using LumoTest::PushKey;
using LumoTest::PushMotion;

const char* const kScene = "<NavLayer><HotSpots><HotSpot action=\"well\" mouseover_text=\"An old well\" cursor=\"interact\">"
                           "<Point x=\"300\" y=\"420\"/><Point x=\"420\" y=\"420\"/><Point x=\"420\" y=\"540\"/>"
                           "<Point x=\"300\" y=\"540\"/></HotSpot></HotSpots></NavLayer>";
const Lumo::TPoint<int> kClicks[] = {{600, 200}, {760, 240}, {700, 380}, {560, 330}};

class HotSpotGame : public LumoTest::MenuGame
{
public:
    void AtMenu() override
    {
        mModel = std::make_unique<GameState::NavRoomModel>();
        mModel->SetNavLayerPath(mScenePath);
        mModel->GetHotSpotEditor()->SetActionList({"climb_down", "look_at_well", "walk_north"});
        mModel->GetHotSpotEditor()->RegisterHotKey(EditorShell::KEY_F3);
    }

    void Step(int step) override
    {
        const uint32_t id = mHWnd->Id();
        EditorShell* shell = EditorShell::Instance();
        // The ribbon opens and its third tool is "New Hotspot"; four clicks draw; the dock opens on
        // "Properties".
        if (DeveloperKeys(step, 10) || ClickAt(step, 40, 20, 20) || ClickAt(step, 70, 4 + 2 * 32 + 16, 20) ||
            ClickFirstDockTab(step, 130))
            return;
        for (int point = 0; point < 4; ++point)
        {
            if (ClickAt(step, 90 + 8 * point, kClicks[point].mX, kClicks[point].mY))
                return;
        }
        switch (step)
        {
        case 30: PushKey(id, SDL_KEYDOWN, SDLK_F3, SDL_SCANCODE_F3, 0); break;
        case 32: PushKey(id, SDL_KEYUP, SDLK_F3, SDL_SCANCODE_F3, 0); break;
        case 80: mNewMode = mModel->GetHotSpotEditor()->GetMode() == GameState::HotSpotEditor::MODE_NEW; break;
        case 140: PushMotion(id, 500, 600); break;
        case 200:
            mDeveloperMode = mDebugKeysEnabled;
            mRows = shell ? static_cast<int>(shell->GetPropertiesPane()->mRows.size()) : 0;
            mDrawn = mModel->GetHotSpots();
            mWritten = Shoot(mShotFolder + "/HotSpotEditorWindow.png");
            break;
        case 210: PushKey(id, SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0); break;
        case 212: PushKey(id, SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0); break;
        // The question's nested loop keeps counting the steps.
        case 260: mAsked = Shoot(mShotFolder + "/HotSpotEditorQuestion.png"); break;
        case 270: PushKey(id, SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, 0); break;
        case 272: PushKey(id, SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, 0); break;
        case 300:
            mClosedIdle = shell && !shell->mActive && shell->mWidgets.empty();
            Shutdown();
            break;
        default: break;
        }
    }

    std::string mScenePath;
    std::string mShotFolder;
    std::unique_ptr<GameState::NavRoomModel> mModel;
    std::vector<GameState::HotSpot> mDrawn;
    bool mDeveloperMode = false;
    bool mNewMode = false;
    int mRows = 0;
    bool mWritten = false;
    bool mAsked = false;
    bool mClosedIdle = false;
};

TEST(HotSpotEditorWindow, DrawnHotSpotsAreSavedAfterTheQuestion)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";

    LumoTest::ScopedUserFolders folders;
    TestSupport::TempFolder scene;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    const std::string startFolder = Platform::WorkingFolder();
    {
        HotSpotGame game;
        game.SetClock(&Platform::SystemClock());
        game.mCmdLineParsed = true;
        game.mWindowed = true;
        game.mTest3D = false;
        game.mScenePath = scene.WriteFile("scene.xml", kScene);
        game.mShotFolder = startFolder;
        game.Init();
        game.Start();

        EXPECT_GE(game.mMenuAt, 0);
        EXPECT_TRUE(game.mDeveloperMode);
        EXPECT_TRUE(game.mNewMode);
        ASSERT_EQ(game.mDrawn.size(), 2u);
        EXPECT_EQ(game.mDrawn[1].mPolygon.size(), 4u);
        EXPECT_EQ(game.mRows, 3);  // "Action", "Text", "Cursor" of the new hot spot
        EXPECT_TRUE(game.mWritten);
        EXPECT_TRUE(game.mAsked);
        EXPECT_TRUE(game.mClosedIdle);

        GameState::NavRoomModel reread;
        reread.SetNavLayerPath(game.mScenePath);
        ASSERT_EQ(reread.GetHotSpots().size(), 2u);
        EXPECT_EQ(reread.GetHotSpots()[1].mPolygon, game.mDrawn[1].mPolygon);
    }
    Platform::SetWorkingFolder(startFolder);
}
} // namespace

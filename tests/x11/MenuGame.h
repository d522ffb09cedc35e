#pragma once

#include "editor/EditorShell.h"
#include "editor/ToolDock.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DecodedImage.h"
#include "framework/media/ImageWriters.h"
#include "game/base/Stage.h"
#include "game/flow/GameApp.h"
#include "platform/Window.h"
#include "PushEvents.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace LumoTest
{
inline std::string TopActor()
{
    const auto& actors = GameTheater::Stage::Instance().GetActors();
    return actors.empty() ? std::string() : actors.back().GetName();
}

// The game in the tree's sample data, as a build of the tree finds it, driven from its own loop:
// it makes a player on the profile screen when there is none, and from the main menu on runs the
// test's steps, one per update, counted from the menu.
class MenuGame : public Lumo::GameApp
{
public:
    void UpdateFrames() override
    {
        GameApp::UpdateFrames();
        if (mUpdateCount > 6000)
            Shutdown();  // never hang the test run
        if (mMenuAt < 0)
        {
            // No player yet: once the profile screen's fade is over, a name is typed and created.
            if (TopActor() == "ProfileScreen" && mProfileAt < 0)
                mProfileAt = mUpdateCount;
            if (mProfileAt >= 0 && mUpdateCount == mProfileAt + 150)
                PushText(mHWnd->Id(), "Tess");
            if (mProfileAt >= 0 && mUpdateCount == mProfileAt + 160)
            {
                PushButton(mHWnd->Id(), SDL_MOUSEBUTTONDOWN, 742, 493);
                PushButton(mHWnd->Id(), SDL_MOUSEBUTTONUP, 742, 493);
            }
            if (TopActor() == "MainMenu")
            {
                mMenuAt = mUpdateCount;
                AtMenu();
            }
            return;
        }
        Step(mUpdateCount - mMenuAt);
    }

    virtual void AtMenu() {}
    virtual void Step(int step) = 0;

    // Ctrl+Alt+D from the step given on, over ten steps.
    bool DeveloperKeys(int step, int from)
    {
        const uint32_t id = mHWnd->Id();
        switch (step - from)
        {
        case 0: PushKey(id, SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL); return true;
        case 2: PushKey(id, SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LCTRL | KMOD_LALT); return true;
        case 4: PushKey(id, SDL_KEYDOWN, SDLK_d, SDL_SCANCODE_D, KMOD_LCTRL | KMOD_LALT); return true;
        case 6: PushKey(id, SDL_KEYUP, SDLK_d, SDL_SCANCODE_D, KMOD_LCTRL | KMOD_LALT); return true;
        case 8: PushKey(id, SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LCTRL); return true;
        case 10: PushKey(id, SDL_KEYUP, SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0); return true;
        default: return false;
        }
    }

    // A left click at the point from the step given on: the mouse moves there, presses four
    // steps later and releases two after that.
    bool ClickAt(int step, int from, int x, int y)
    {
        const uint32_t id = mHWnd->Id();
        switch (step - from)
        {
        case 0: PushMotion(id, x, y); return true;
        case 4: PushButton(id, SDL_MOUSEBUTTONDOWN, x, y); return true;
        case 6: PushButton(id, SDL_MOUSEBUTTONUP, x, y); return true;
        default: return false;
        }
    }

    // The same on the tab of the editor dock's first pane, which opens the dock on it.
    bool ClickFirstDockTab(int step, int from)
    {
        KorvoEdit::EditorShell* shell = KorvoEdit::EditorShell::Instance();
        KorvoEdit::ToolDock* dock = shell ? shell->GetToolDock() : nullptr;
        if (!dock || dock->mPanes.empty())
            return false;
        return ClickAt(step, from, dock->mX + 3, dock->mPanes[0].mTab.mY + 10);
    }

    // The frame as drawn, written to the path; its pixels stay for the test to read.
    bool Shoot(const std::string& path)
    {
        int width = 0;
        int height = 0;
        if (!mDDInterface || !mDDInterface->ReadDrawSurface(mPixels, width, height))
            return false;
        mShotWidth = width;
        Lumo::ImageLib::Image image;
        image.mWidth = width;
        image.mHeight = height;
        image.mBits = mPixels.data();
        const bool written = Lumo::WritePngImage(path, image);
        image.mBits = nullptr;
        return written;
    }
    uint32_t ShotPixel(int x, int y) const { return mPixels[static_cast<size_t>(y) * mShotWidth + x] & 0xFFFFFF; }

    int mMenuAt = -1;
    int mProfileAt = -1;
    std::vector<uint32_t> mPixels;
    int mShotWidth = 0;
};
} // namespace LumoTest

// Smoke test of the application on a real X server: it opens its 1024x768 window, mouse and
// keyboard reach the widget manager, Alt+Enter switches to full screen and back, a second
// instance wakes the first, and closing the window ends the main loop. A demo recorded in a
// window replays there too.
#include "framework/app/DemoSession.h"
#include "framework/app/TestApp.h"

#include "framework/base/types/Color.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Keyboard.h"
#include "platform/SingleInstance.h"
#include "platform/UserFolders.h"
#include "platform/Window.h"
#include "PushEvents.h"
#include "XVideo.h"

#include <SDL.h>
#include <gtest/gtest.h>


namespace
{
using LumoTest::PushButton;
using LumoTest::PushKey;
using LumoTest::PushText;

struct InputLog : Lumo::WidgetManager
{
    using WidgetManager::WidgetManager;
    bool MouseMove(int x, int y) override
    {
        ++mMoves;
        return WidgetManager::MouseMove(x, y);
    }
    bool MouseDown(int x, int y, int code) override
    {
        mDowns.push_back(code);
        mDownsAt.push_back({x, y});
        return WidgetManager::MouseDown(x, y, code);
    }
    bool KeyDown(int key) override
    {
        mKeys.push_back(key);
        return WidgetManager::KeyDown(key);
    }
    bool KeyChar(char ch) override { mChars += ch; return true; }
    int mMoves = 0;
    std::vector<int> mDowns;
    std::vector<std::pair<int, int>> mDownsAt;
    std::vector<int> mKeys;
    std::string mChars;
};

class SmokeApp : public LumoTest::TestApp
{
public:
    using TestApp::TestApp;

    void HandleNotifyMessage(uintptr_t wParam, intptr_t lParam) override
    {
        ++mWakes;
        LumoAppBase::HandleNotifyMessage(wParam, lParam);
    }

    // Drives the run from inside the loop: one scripted action every few updates.
    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        if (mUpdateCount % 5 != 0)
            return;
        const int step = mUpdateCount / 5;
        const uint32_t id = mHWnd->Id();
        switch (step)
        {
        case 1: SDL_WarpMouseInWindow(mHWnd->Handle(), 200, 100); break;
        case 2: PushButton(id, SDL_MOUSEBUTTONDOWN, 210, 110); break;
        case 3: PushButton(id, SDL_MOUSEBUTTONUP, 210, 110); break;
        case 4: PushKey(id, SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0); break;
        case 5: PushText(id, "a"); break;
        case 6: PushKey(id, SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, 0); break;
        case 7: PushKey(id, SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT); break;
        case 12:
            // Without a window manager nothing enlarges the full-screen window: it keeps its
            // 1024x768 and the picture fills it as it is. A click in the window's pixels reaches
            // the widgets in the game's.
            PushButton(id, SDL_MOUSEBUTTONDOWN, 640, 512);
            PushButton(id, SDL_MOUSEBUTTONUP, 640, 512);
            break;
        case 14:
            ReadFullScreen();
            break;
        case 20:
            mWasFullScreen = mHWnd->IsFullScreen() && !mWindowedNow;
            PushKey(mHWnd->Id(), SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
            break;
        case 30:
        {
            Platform::SingleInstance second;
            const std::string folder = Platform::UserRuntimeFolder(mCompanyFolder, mProductName);
            mSecondTurnedAway = !second.Claim(folder, mProductName + "Mutex") && second.WakeFirst();
            break;
        }
        default: break;
        }
        // Closed once the second instance's wake came through (however long that takes).
        if (step >= 31 && (mWakes > 0 || !mSecondTurnedAway) && !mClosed)
        {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.windowID = id;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&event);
            mClosed = true;
        }
        if (mUpdateCount > 3000)
            Shutdown();  // never hang the test run
    }

    // The game's top-left quarter red, presented: it must fill the window's pixels from (0, 0)
    // to (512, 384), the rest of the window black.
    void ReadFullScreen()
    {
        Lumo::DDImage* screen = mDDInterface->GetScreenImage();
        screen->FillRect(Lumo::Rect(0, 0, 1024, 768), Lumo::Color(0, 0, 0), Lumo::DrawModeNormal);
        screen->FillRect(Lumo::Rect(0, 0, 512, 384), Lumo::Color(255, 0, 0), Lumo::DrawModeNormal);
        PresentScreen();
        auto* device = dynamic_cast<Lumo::WindowDisplayDevice*>(mDDInterface->GetDevice());
        if (device == nullptr)
            return;
        for (const Probe& probe : {Probe{100, 2, 0xFF0000}, Probe{2, 380, 0xFF0000}, Probe{508, 380, 0xFF0000},
                                   Probe{516, 380, 0}, Probe{508, 388, 0}, Probe{1020, 764, 0}})
        {
            std::vector<uint32_t> pixel;
            if (device->GetDisplay().ReadWindowPixels(Platform::PixelRect{probe.mX, probe.mY, probe.mX + 1, probe.mY + 1}, pixel) !=
                Platform::DD_OK)
                return;
            mFullScreenPixels.push_back(pixel[0] & 0xFFFFFF);
            mFullScreenExpected.push_back(probe.mColour);
        }
    }
    struct Probe
    {
        int mX, mY;
        uint32_t mColour;
    };

    int mWakes = 0;
    std::vector<uint32_t> mFullScreenPixels, mFullScreenExpected;
    bool mWasFullScreen = false;
    bool mSecondTurnedAway = false;
    bool mClosed = false;
};

TEST(RealAppWindow, OpensTakesInputSwitchesModesAndCloses)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";

    LumoTest::ScopedUserFolders folders;
    // Read-back from Mesa's GL renderer under Xvfb returns rows offset after the window grows to
    // full screen (what is shown is right); SDL's software renderer reads back what it shows.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SmokeApp app(Platform::SystemClock());
    auto log = std::make_unique<InputLog>(&app);
    InputLog* input = log.get();
    app.mWidgetManager = std::move(log);
    app.mWidth = 1024;
    app.mHeight = 768;
    app.mProductName = "SmokeWindow";
    app.mAutoStartLoadingThread = false;
    app.Init();

    ASSERT_TRUE(app.mHWnd && app.mHWnd->IsOpen());
    EXPECT_TRUE(app.mHandCursor);  // the built-in hands need a desktop that makes cursors
    EXPECT_TRUE(app.mDraggingCursor);
    EXPECT_TRUE(app.mWindowedNow);  // 1024x768 fits the 1280x1024 screen
    int width = 0, height = 0;
    app.mHWnd->GetClientSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    // Centred on the 1280x1024 work area, 0.382 of the spare height above.
    int x = 0, y = 0;
    app.mHWnd->GetPosition(x, y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 97);

    app.Start();

    EXPECT_TRUE(app.mShutdown);
    EXPECT_TRUE(app.mDemoClosing);  // ended by the window's close
    EXPECT_LT(app.mUpdateCount, 3000);
    EXPECT_GT(input->mMoves, 0);
    EXPECT_EQ(input->mDowns, (std::vector<int>{1, 1}));
    EXPECT_EQ(input->mDownsAt, (std::vector<std::pair<int, int>>{{210, 110}, {640, 512}}));
    EXPECT_EQ(app.mFullScreenPixels, app.mFullScreenExpected);
    EXPECT_EQ(app.mFullScreenPixels.size(), 6u);
    ASSERT_FALSE(input->mKeys.empty());
    EXPECT_EQ(input->mKeys.front(), 'A');
    EXPECT_EQ(input->mChars, "a");
    EXPECT_TRUE(app.mWasFullScreen);
    EXPECT_TRUE(app.mWindowedNow);  // and back again, centred again
    app.mHWnd->GetPosition(x, y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 97);
    EXPECT_TRUE(app.mSecondTurnedAway);
    EXPECT_EQ(app.mWakes, 1);
}

TEST(RealAppWindow, ADemoRecordedInAWindowReplaysInAWindow)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    LumoTest::DemoSession session;
    session.ExpectReplayOf(session.Record(), "", 3);
}
} // namespace

// Alt+Enter pressed again and again at an uneven pace, under a window manager: every press makes
// the window again, and the display and its 3D device must let go of the old window before it
// goes. Drawn in 2D and in 3D between the presses. A mouse that stands still through the switch to
// full screen. And a window manager that never puts the window on the screen, which must not
// hold the program.
#include "framework/app/TestApp.h"

#include "framework/base/types/Color.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "PushEvents.h"
#include "XVideo.h"

#include <SDL.h>
#include <gtest/gtest.h>  // before the X headers, whose macros (None) it would trip over

#include "WindowManagers.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <poll.h>

namespace
{
using LumoTest::AwaitNoWindowManager;
using LumoTest::PushKey;
using LumoTest::WindowManager;

using Clock = std::chrono::steady_clock;

// A window manager that takes over the screen and puts no window on it: it answers no request to
// map one. After a long while it gives in and maps what it holds, so that a program that waits for
// the map without end is freed and the test fails instead of hanging.
class HoldingWindowManager
{
public:
    static constexpr auto kGiveIn = std::chrono::seconds(15);

    HoldingWindowManager()
    {
        if (!AwaitNoWindowManager())
            return;
        mX = XOpenDisplay(nullptr);
        if (mX == nullptr)
            return;
        // Owned as a window manager owns it, so that the next test can tell when this one is gone.
        const ::Window owner = XCreateSimpleWindow(mX, DefaultRootWindow(mX), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(mX, XInternAtom(mX, "WM_S0", False), owner, CurrentTime);
        gRedirectRefused = false;
        gThisDisplay = mX;
        gOuterHandler = XSetErrorHandler(&OnError);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        do
        {
            gRedirectRefused = false;
            XSelectInput(mX, DefaultRootWindow(mX), SubstructureRedirectMask);
            XSync(mX, False);
            mManaging = !gRedirectRefused;
            if (!mManaging)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (!mManaging && Clock::now() < deadline);
        XSetErrorHandler(gOuterHandler);
        if (mManaging)
            mThread = std::thread([this]() { Run(); });
    }
    ~HoldingWindowManager()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        if (mX == nullptr)
            return;
        XCloseDisplay(mX);
        AwaitNoWindowManager();
    }
    HoldingWindowManager(const HoldingWindowManager&) = delete;
    HoldingWindowManager& operator=(const HoldingWindowManager&) = delete;

    bool Managing() const { return mManaging; }
    int Held() const { return mHeld; }
    bool GaveIn() const { return mGaveIn; }

private:
    void Run()
    {
        std::vector<::Window> held;
        Clock::time_point firstHeld{};
        while (!mStop)
        {
            while (XPending(mX) > 0)
            {
                XEvent event;
                XNextEvent(mX, &event);
                if (event.type != MapRequest)
                    continue;
                if (held.empty())
                    firstHeld = Clock::now();
                held.push_back(event.xmaprequest.window);
                ++mHeld;
            }
            if (!held.empty() && Clock::now() - firstHeld > kGiveIn)
            {
                for (const ::Window window : held)
                    XMapWindow(mX, window);
                XFlush(mX);
                held.clear();
                mGaveIn = true;
            }
            pollfd connection{ConnectionNumber(mX), POLLIN, 0};
            poll(&connection, 1, 20);
        }
    }

    static int OnError(::Display* display, XErrorEvent* error)
    {
        if (display == gThisDisplay && error->error_code == BadAccess)
        {
            gRedirectRefused = true;
            return 0;
        }
        return gOuterHandler != nullptr ? gOuterHandler(display, error) : 0;
    }

    static inline std::atomic<bool> gRedirectRefused{false};
    static inline ::Display* gThisDisplay = nullptr;
    static inline XErrorHandler gOuterHandler = nullptr;

    ::Display* mX = nullptr;
    bool mManaging = false;
    std::atomic<bool> mStop{false};
    std::atomic<int> mHeld{0};
    std::atomic<bool> mGaveIn{false};
    std::thread mThread;
};

class ToggleApp : public LumoTest::TestApp
{
public:
    explicit ToggleApp(bool use3D) : TestApp(Platform::SystemClock()), mUse3D(use3D), mPresses(use3D ? 7 : 5) {}

    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        if (mUpdateCount == 1 && mUse3D)
            Set3DAcceleration(true, true);
        if (mHWnd == nullptr || mUpdateCount > 2000)
        {
            Shutdown();  // never hang the test run
            return;
        }
        Draw();
        if (mUpdateCount < mNextToggle)
            return;
        if (mToggles == mPresses)
        {
            Shutdown();
            return;
        }
        // Gaps of one update to a third of a second, as a careless player presses.
        static constexpr int kGaps[] = {1, 4, 1, 12, 2, 30, 1, 7};
        const uint32_t id = mHWnd->Id();
        PushKey(id, SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
        PushKey(id, SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
        mNextToggle = mUpdateCount + kGaps[mToggles % (sizeof kGaps / sizeof kGaps[0])];
        ++mToggles;
        mWasFullScreen = mWasFullScreen || !mWindowed;
    }

    // A sprite over a fill, so that 3D draws textures on the window's renderer.
    void Draw()
    {
        if (!mDDInterface || mDDInterface->GetScreenImage() == nullptr)
            return;
        if (!mSprite)
        {
            mSprite = std::make_unique<Lumo::MemoryImage>(this);
            mSprite->Create(32, 32);
            std::fill_n(mSprite->GetBits(), 32 * 32, 0xFF20C040u);
            mSprite->BitsChanged();
        }
        Lumo::Graphics g(mDDInterface->GetScreenImage());
        g.SetColor(Lumo::Color(30, 30, 90));
        g.FillRect(0, 0, mWidth, mHeight);
        g.DrawImage(mSprite.get(), (mUpdateCount * 7) % 900, 300);
        mWidgetManager->MarkAllDirty();
        ++mDrawn;
    }

    bool mUse3D;
    int mPresses;  // odd: the run ends in full screen
    int mToggles = 0;
    int mNextToggle = 5;
    int mDrawn = 0;
    bool mWasFullScreen = false;
    std::unique_ptr<Lumo::MemoryImage> mSprite;
};

TEST(ScreenModeToggle, AltEnterAgainAndAgainAtAnyPaceIn2DAnd3D)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    WindowManager manager;
    ASSERT_TRUE(manager.Managing()) << "openbox did not take over the screen";
    // 3D switched on during the run is asked about at the end.
    int asked = 0;
    Platform::SetMessageBoxStandIn([&]() {
        ++asked;
        return Platform::IDNO;
    });
    for (bool use3D : {false, true})
    {
        SCOPED_TRACE(use3D ? "3D" : "2D");
        LumoTest::ScopedUserFolders folders;
        ToggleApp app(use3D);
        app.mWidth = 640;
        app.mHeight = 480;
        app.mProductName = "ToggleWindow";
        app.mAutoStartLoadingThread = false;
        app.Init();
        ASSERT_TRUE(app.mHWnd && app.mHWnd->IsOpen());
        app.Start();

        EXPECT_EQ(app.mToggles, app.mPresses);
        EXPECT_TRUE(app.mWasFullScreen);
        EXPECT_FALSE(app.mWindowed);  // an odd number of presses ends in full screen
        EXPECT_EQ(app.Is3DAccelerated(), use3D);
        EXPECT_GT(app.mDrawn, app.mPresses);
        app.mSprite.reset();
    }
    Platform::SetMessageBoxStandIn(nullptr);
    EXPECT_EQ(asked, 1);
}

// Once its window shows, puts the mouse inside it, well off its corner (so that the window's
// pixels and the picture's differ); once the widgets have it there, goes full screen under the
// still mouse and waits for the widgets to have it where it stands on the full-screen picture.
class StillMouseApp : public LumoTest::TestApp
{
public:
    StillMouseApp() : TestApp(Platform::SystemClock()) {}

    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        if (mHWnd == nullptr || mUpdateCount > 3000)
        {
            Shutdown();  // never hang the test run
            return;
        }
        mWidgetManager->MarkAllDirty();  // frames are presented throughout
        int x = 0, y = 0;
        mHWnd->GetPosition(x, y);
        if (!mSwitched)
        {
            mBeforeSwitch = "window at " + std::to_string(x) + "," + std::to_string(y) + (mHWnd->IsShown() ? " shown" : " hidden") +
                            ", mouse put at " + std::to_string(mDesktopX) + "," + std::to_string(mDesktopY) +
                            ", widgets have it at " + std::to_string(mWidgetManager->mMouseX) + "," +
                            std::to_string(mWidgetManager->mMouseY) + (mWidgetManager->mMouseInWindow ? " inside" : " outside");
            // The window manager may still place the window after it shows.
            if (mHWnd->IsShown() && (x + 500 != mDesktopX || y + 400 != mDesktopY))
            {
                mDesktopX = x + 500;
                mDesktopY = y + 400;
                SDL_WarpMouseGlobal(mDesktopX, mDesktopY);
            }
            else if (mHWnd->IsShown() && mWidgetManager->mMouseInWindow && mWidgetManager->mMouseX == 500 &&
                     mWidgetManager->mMouseY == 400)
            {
                SwitchScreenMode(false);
                mSwitched = true;
            }
            return;
        }
        const Platform::PixelRect shown = mDDInterface->GetDevice()->ShownRect();
        mOnPicture = {(mDesktopX - shown.mLeft) * mWidth / shown.Width(),
                      (mDesktopY - shown.mTop) * mHeight / shown.Height()};
        mHeld = {mWidgetManager->mMouseX, mWidgetManager->mMouseY};
        mHeldInWindow = mWidgetManager->mMouseInWindow;
        int width = 0, height = 0;
        mHWnd->GetClientSize(width, height);
        const Platform::PixelRect desktop = mHWnd->DesktopBounds();
        mFullScreen = !mWindowedNow && mHWnd->IsFullScreen() && width == desktop.Width() && height == desktop.Height();
        if (mFullScreen && mHeldInWindow && mHeld == mOnPicture)
            Shutdown();
    }

    int mDesktopX = -1;
    int mDesktopY = -1;
    bool mSwitched = false;
    std::string mBeforeSwitch;
    std::pair<int, int> mOnPicture;
    std::pair<int, int> mHeld;
    bool mHeldInWindow = false;
    bool mFullScreen = false;
};

// Full screen shows the picture scaled and placed anew under a mouse that has not moved: the
// widgets (and the pointer the game draws) have it where it stands on the new picture, not where
// the window's pixels had put it.
TEST(ScreenModeToggle, AStillMouseIsWhereItStandsOnTheFullScreenPicture)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    WindowManager manager;
    ASSERT_TRUE(manager.Managing()) << "openbox did not take over the screen";
    LumoTest::ScopedUserFolders folders;
    StillMouseApp app;
    app.mWidth = 640;
    app.mHeight = 480;
    app.mProductName = "StillMouseWindow";
    app.mAutoStartLoadingThread = false;
    app.Init();
    ASSERT_TRUE(app.mHWnd && app.mHWnd->IsOpen());
    app.Start();

    ASSERT_TRUE(app.mSwitched) << "the mouse never came into the window: " << app.mBeforeSwitch;
    ASSERT_TRUE(app.mFullScreen) << "no window manager made the window full screen";
    EXPECT_TRUE(app.mHeldInWindow);
    EXPECT_EQ(app.mHeld, app.mOnPicture);
}

// Alt+Enter three times, then a quit, all while the window manager holds every window back.
class HeldWindowApp : public LumoTest::TestApp
{
public:
    HeldWindowApp() : TestApp(Platform::SystemClock()) {}

    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        if (mHWnd == nullptr || mUpdateCount > 3000)
        {
            mStopped = true;
            Shutdown();  // never hang the test run
            return;
        }
        if (mUpdateCount == 5 || mUpdateCount == 10 || mUpdateCount == 15)
        {
            LumoTest::PushKey(mHWnd->Id(), SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
            LumoTest::PushKey(mHWnd->Id(), SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
            ++mPresses;
        }
        if (mUpdateCount == 20)
        {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            mQuitAt = mUpdateCount;
        }
    }

    int mPresses = 0;
    int mQuitAt = -1;
    bool mStopped = false;
};

// A slow or broken desktop never freezes the game: a window that is not put on the screen in time
// leaves the program running, switching modes and answering a quit.
TEST(ScreenModeToggle, AWindowManagerThatNeverMapsTheWindowHoldsNothing)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    HoldingWindowManager manager;
    ASSERT_TRUE(manager.Managing()) << "the screen's map requests could not be taken over";
    LumoTest::ScopedUserFolders folders;
    HeldWindowApp app;
    app.mWidth = 640;
    app.mHeight = 480;
    app.mProductName = "HeldWindow";
    app.mAutoStartLoadingThread = false;
    app.Init();
    ASSERT_TRUE(app.mHWnd && app.mHWnd->IsOpen());
    app.Start();

    EXPECT_FALSE(manager.GaveIn()) << "the program waited for the window manager to map its window";
    EXPECT_EQ(app.mPresses, 3);
    EXPECT_FALSE(app.mWindowed);
    EXPECT_EQ(app.mQuitAt, 20);
    EXPECT_FALSE(app.mStopped) << "the quit was not answered";
    EXPECT_GE(manager.Held(), 4);  // the first window and one for each press
}
} // namespace

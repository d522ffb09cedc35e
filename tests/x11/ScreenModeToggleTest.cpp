// Alt+Enter pressed again and again at an uneven pace, under a window manager where one is
// installed: every press makes the window again, and the display and its 3D device must let go
// of the old window before it goes. Drawn in 2D and in 3D between the presses. And a mouse that
// stands still through the switch to full screen.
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
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <utility>

extern char** environ;

namespace
{
using LumoTest::PushKey;

// openbox on the test's X server for the life of the object, when it is installed.
class WindowManager
{
public:
    WindowManager()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
        if (posix_spawnp(&mPid, "openbox", &actions, nullptr, argv, environ) != 0)
            mPid = 0;
        posix_spawn_file_actions_destroy(&actions);
        if (mPid != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // until it manages the screen
    }
    ~WindowManager()
    {
        if (mPid == 0)
            return;
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t mPid = 0;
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

// Goes full screen at update 40 under a mouse put on the desktop at update 20, which then stands
// still; at update 120 notes where the widgets have it and where it stands on the picture.
class StillMouseApp : public LumoTest::TestApp
{
public:
    StillMouseApp() : TestApp(Platform::SystemClock()) {}

    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        if (mHWnd == nullptr || mUpdateCount > 1000)
        {
            Shutdown();
            return;
        }
        mWidgetManager->MarkAllDirty();  // frames are presented throughout
        if (mUpdateCount == 20)
            SDL_WarpMouseGlobal(mDesktopX, mDesktopY);
        if (mUpdateCount == 40)
            SwitchScreenMode(false);
        if (mUpdateCount < 120)
            return;
        const Platform::PixelRect shown = mDDInterface->GetDevice()->ShownRect();
        mOnPicture = {(mDesktopX - shown.mLeft) * mWidth / shown.Width(),
                      (mDesktopY - shown.mTop) * mHeight / shown.Height()};
        mHeld = {mWidgetManager->mMouseX, mWidgetManager->mMouseY};
        mHeldInWindow = mWidgetManager->mMouseInWindow;
        mFullScreen = !mWindowedNow && mHWnd->IsFullScreen();
        Shutdown();
    }

    int mDesktopX = 0;
    int mDesktopY = 0;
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
    LumoTest::ScopedUserFolders folders;
    StillMouseApp app;
    app.mWidth = 640;
    app.mHeight = 480;
    app.mProductName = "StillMouseWindow";
    app.mAutoStartLoadingThread = false;
    app.Init();
    ASSERT_TRUE(app.mHWnd && app.mHWnd->IsOpen());
    // Inside the window, well off its corner, so the window's pixels and the picture's differ.
    int x = 0;
    int y = 0;
    app.mHWnd->GetPosition(x, y);
    app.mDesktopX = x + 500;
    app.mDesktopY = y + 400;
    app.Start();

    ASSERT_TRUE(app.mFullScreen) << "no window manager made the window full screen";
    EXPECT_TRUE(app.mHeldInWindow);
    EXPECT_EQ(app.mHeld, app.mOnPicture);
}
} // namespace

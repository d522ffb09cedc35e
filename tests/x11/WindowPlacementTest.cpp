// A window made again stands where it stood. Xvfb has no window manager, so the test plays one:
// it gives the window a frame (20 pixels of title above, 1 pixel at the sides) and puts that frame
// at the position the window was asked for, moving the client area inside it.
#include "framework/app/TestApp.h"

#include "platform/Window.h"
#include "XVideo.h"

#include <gtest/gtest.h>  // before the X headers, whose macros (None) it would trip over

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
constexpr int kLeft = 1, kRight = 1, kTop = 20, kBottom = 1;

class PlacedApp : public LumoTest::TestApp
{
public:
    using TestApp::TestApp;

    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        int x = 0, y = 0;
        mHWnd->GetPosition(x, y);
        if (mStep == 0)
        {
            mAsked = {mPreferredX, mPreferredY};
            PutFrameAt(mAsked.first, mAsked.second);
            mStep = 1;
        }
        else if (mStep == 1 && x == mAsked.first + kLeft && y == mAsked.second + kTop)
        {
            // Placed as a window manager places it: the position kept is the one it was made at.
            mKeptAfterPlacement = {mPreferredX, mPreferredY};
            ReapplyScreenMode();  // made again
            mRemadeAt = mUpdateCount;
            mStep = 2;
        }
        else if (mStep == 2 && mUpdateCount >= mRemadeAt + 40)
        {
            mMadeAgainAt = {x, y};
            mKeptAfterRemake = {mPreferredX, mPreferredY};
            Shutdown();
        }
        if (mUpdateCount > 3000)
            Shutdown();  // never hang the test run
    }

    void PutFrameAt(int x, int y)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(mHWnd->Handle(), &info) || info.subsystem != SDL_SYSWM_X11)
            return;
        Display* display = info.info.x11.display;
        const ::Window window = info.info.x11.window;
        const long extents[4] = {kLeft, kRight, kTop, kBottom};
        XChangeProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
        XMoveWindow(display, window, x + kLeft, y + kTop);
        XFlush(display);
    }

    int mStep = 0;
    int mRemadeAt = 0;
    std::pair<int, int> mAsked, mKeptAfterPlacement, mMadeAgainAt, mKeptAfterRemake;
};

TEST(WindowPlacement, AWindowMadeAgainStandsWhereItStood)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    LumoTest::ScopedUserFolders folders;
    PlacedApp app(Platform::SystemClock());
    app.mWidth = 320;
    app.mHeight = 240;
    app.mProductName = "PlacedWindow";
    app.mAutoStartLoadingThread = false;
    app.mPreferredX = 300;
    app.mPreferredY = 200;
    app.Init();
    app.Start();

    ASSERT_EQ(app.mStep, 2) << "the window was never placed";
    EXPECT_EQ(app.mAsked, std::make_pair(300, 200));
    EXPECT_EQ(app.mKeptAfterPlacement, app.mAsked);
    EXPECT_EQ(app.mKeptAfterRemake, app.mAsked);
    // Without a window manager nothing moves the new window off the asked position.
    EXPECT_EQ(app.mMadeAgainAt, app.mAsked);
}
} // namespace

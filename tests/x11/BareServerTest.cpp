// Full screen on an X server without a window manager: nothing enlarges the window, which keeps
// the size it was made with, and the picture is fitted to that window, whole. Read back from the
// server, as the player would see it.
#include "framework/app/TestApp.h"

#include "framework/base/types/Color.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Window.h"
#include "XVideo.h"

#include <gtest/gtest.h>  // before the X headers, whose macros (None) it would trip over

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080;

// Draws a grey picture with a red band along its left edge, a blue one along its right and a green
// one along its bottom; once the window is on the screen, presents it and reads it back from the
// server until the picture shows whole (or a long while has passed). It presents the picture
// itself: before loading is done (and this app loads nothing) the app's loop presents only while
// it keeps ahead of the clock, which on a busy machine it may never be, and a window no frame has
// reached reads black.
class BareFullScreenApp : public LumoTest::TestApp
{
public:
    BareFullScreenApp() : TestApp(Platform::SystemClock()) {}

    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        if (mHWnd == nullptr || mUpdateCount > 3000)
        {
            Shutdown();  // never hang the test run
            return;
        }
        if (mDDInterface == nullptr || mDDInterface->GetScreenImage() == nullptr)
            return;
        Lumo::Graphics g(mDDInterface->GetScreenImage());
        g.SetColor(Lumo::Color(0x80, 0x80, 0x80));
        g.FillRect(0, 0, mWidth, mHeight);
        g.SetColor(Lumo::Color(0xFF, 0, 0));
        g.FillRect(0, 0, 16, mHeight);
        g.SetColor(Lumo::Color(0, 0, 0xFF));
        g.FillRect(mWidth - 16, 0, 16, mHeight);
        g.SetColor(Lumo::Color(0, 0xFF, 0));
        g.FillRect(16, mHeight - 16, mWidth - 32, 16);
        mWidgetManager->MarkAllDirty();
        if (mUpdateCount % 10 != 0 || !mHWnd->IsShown())
            return;
        PresentScreen();
        if (ReadBack())
            Shutdown();
    }

    // True once the server shows the picture whole in the window.
    bool ReadBack()
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(mHWnd->Handle(), &info) || info.subsystem != SDL_SYSWM_X11)
            return false;
        ::Display* x = info.info.x11.display;
        const ::Window window = info.info.x11.window;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;
        mServerSize = {attributes.width, attributes.height};
        XImage* image = XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        const int w = attributes.width, h = attributes.height;
        auto at = [&](int px, int py) { return static_cast<uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFF; };
        mCorners = {at(2, 2), at(2, h - 3), at(w / 2, 2), at(w / 2, h / 2), at(w / 2, h - 3), at(w - 3, 2),
                    at(w - 3, h - 3)};
        XDestroyImage(image);
        return Matches(mCorners);
    }

    // Each channel within the rounding of a 16-bit picture.
    static bool Matches(const std::vector<uint32_t>& pixels)
    {
        const std::vector<uint32_t> expected = Expected();
        if (pixels.size() != expected.size())
            return false;
        for (size_t i = 0; i < pixels.size(); ++i)
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((pixels[i] >> shift) & 0xFF) - static_cast<int>((expected[i] >> shift) & 0xFF)) > 8)
                    return false;
        return true;
    }

    // Top left, bottom left, top middle, middle, bottom middle, top right, bottom right.
    static std::vector<uint32_t> Expected() { return {kRed, kRed, kGrey, kGrey, kGreen, kBlue, kBlue}; }

    std::pair<int, int> mServerSize;
    std::vector<uint32_t> mCorners;
};

TEST(BareServer, FullScreenShowsTheWholePictureFittedToTheWindowItHas)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    LumoTest::ScopedUserFolders folders;
    // The picture goes through the window's own pixels, as in 2D; an OpenGL renderer would still
    // take the window for the desktop's size, which no window manager gave it.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    BareFullScreenApp app;
    app.mWidth = 1024;
    app.mHeight = 768;
    app.mWindowed = false;
    app.mProductName = "BareFullScreen";
    app.mAutoStartLoadingThread = false;
    app.Init();
    ASSERT_TRUE(app.mHWnd && app.mHWnd->IsOpen());
    ASSERT_TRUE(app.mHWnd->IsFullScreen());
    app.Start();

    // No window manager: the window keeps the size it was made with.
    EXPECT_EQ(app.mServerSize, std::make_pair(1024, 768));
    EXPECT_TRUE(BareFullScreenApp::Matches(app.mCorners)) << ::testing::PrintToString(app.mCorners);
}
} // namespace

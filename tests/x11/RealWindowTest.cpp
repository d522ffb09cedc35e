// Smoke test on a real X server (CTest runs it on an Xvfb of its own with SDL's x11 driver): a window
// is opened, a frame presented, and the window's pixels read back.
#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/Events.h"
#include "platform/Window.h"
#include "XVideo.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <utility>

namespace
{
using namespace Platform;

TEST(RealWindow, PresentsAFrameAndReadsItBack)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";

    Window window;
    ASSERT_TRUE(window.Create("Smoke test \xE9", 128, 96, false, 32, 32)) << window.Error();
    window.Show(true);
    Events events;
    Message message;
    for (int i = 0; i < 20; ++i)
    {
        while (events.Poll(message))
        {
        }
        SDL_Delay(10);
    }

    Display display;
    ASSERT_EQ(display.Open(window), DD_OK) << display.Error();
    SurfacePtr primary, back;
    ASSERT_EQ(display.CreatePrimary(primary, &back), DD_OK);
    ASSERT_EQ(primary->Width(), 128);
    ASSERT_EQ(primary->Height(), 96);
    const PixelFormat& f = display.Format();
    ASSERT_EQ(back->Fill(nullptr, f.FromArgb(0x0000FF)), DD_OK);
    const PixelRect left{0, 0, 64, 96};
    ASSERT_EQ(back->Fill(&left, f.FromArgb(0xFF0000)), DD_OK);
    ASSERT_EQ(display.Flip(), DD_OK) << display.Error();

    std::vector<uint32_t> pixels;
    ASSERT_EQ(display.ReadWindowPixels(PixelRect{0, 0, 128, 96}, pixels), DD_OK) << display.Error();
    EXPECT_EQ(pixels[static_cast<size_t>(10 * 128 + 10)] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[static_cast<size_t>(90 * 128 + 120)] & 0xFFFFFF, 0x0000FFu);

    // Desktop cursors and one of the program's own can be made and shown on a real server.
    ShowCursor(SystemCursor::Hand);
    uint8_t andPlane[32 * 32 / 8], xorPlane[32 * 32 / 8];
    for (size_t i = 0; i < sizeof andPlane; ++i)
    {
        andPlane[i] = static_cast<uint8_t>(i < 64 ? 0x00 : 0xFF);
        xorPlane[i] = static_cast<uint8_t>(i < 32 ? 0xFF : 0x00);
    }
    std::unique_ptr<Cursor> cursor = Cursor::FromBitPlanes(andPlane, xorPlane, 32, 32, 11, 4);
    ASSERT_NE(cursor, nullptr);
    ShowCursor(*cursor);
    ShowCursor(SystemCursor::Hidden);
    ShowCursor(SystemCursor::Arrow);
}

// The motion that comes with the mouse into a window (shown under a still mouse) is where the mouse
// stands on the window as it is by the time the program looks, not where it met the window: a
// window manager moves and enlarges a full-screen window after it shows, and no motion follows
// until the mouse moves again.
TEST(RealWindow, TheMouseAWindowIsShownUnderIsWhereItStandsAfterTheWindowMoved)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    SDL_WarpMouseGlobal(640, 512);
    Window window;
    ASSERT_TRUE(window.Create("Shown under the mouse", 640, 480, false, 400, 300)) << window.Error();
    window.Show(true);
    window.SetPosition(200, 100);

    Events events;
    Message message;
    std::pair<int, int> moved{-1, -1};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (moved.first < 0 && std::chrono::steady_clock::now() < deadline)
    {
        while (events.Poll(message))
            if (message.mMessage == WM_MOUSEMOVE)
                moved = {XFromLParam(message.mLParam), YFromLParam(message.mLParam)};
        SDL_Delay(2);
    }
    int x = 0, y = 0;
    window.GetPosition(x, y);
    ASSERT_EQ(std::make_pair(x, y), std::make_pair(200, 100));
    EXPECT_EQ(moved, std::make_pair(640 - 200, 512 - 100));
}
} // namespace

// The display presents frames into a real window on a virtual X server and the window's pixels
// are read back (CTest runs it on an Xvfb of its own with SDL's x11 driver).
#include "framework/base/types/Color.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/Graphics.h"
#include "platform/Events.h"
#include "platform/Window.h"
#include "XVideo.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
uint32_t At(const std::vector<uint32_t>& pixels, int width, int x, int y)
{
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF;
}

// A 160 x 120 window shown on the X server, with an application's display on it in 2D or 3D.
struct ShownDisplay
{
    Platform::Window mWindow;
    Lumo::LumoAppBase mApp;

    int Open(const char* title, bool use3D)
    {
        if (!mWindow.Create(title, 160, 120, false, 40, 40))
            return -1;
        mWindow.Show(true);
        Platform::Events events;
        Platform::Message message;
        for (int i = 0; i < 10; ++i)
        {
            while (events.Poll(message))
            {
            }
            SDL_Delay(10);
        }
        mApp.mWidth = 160;
        mApp.mHeight = 120;
        mApp.mDDInterface = std::make_unique<Lumo::DDInterface>(&mApp);
        mApp.mDDInterface->mIs3D = use3D;
        return mApp.mDDInterface->Init(&mWindow, true);
    }
    Lumo::DDInterface& Display() { return *mApp.mDDInterface; }

    // Red on the left half, blue on the right, then whatever the test adds, presented.
    bool DrawFrame(Lumo::Image* extra = nullptr)
    {
        Lumo::Graphics g(Display().GetScreenImage());
        g.SetColor(Lumo::Color(255, 0, 0));
        g.FillRect(0, 0, 80, 120);
        g.SetColor(Lumo::Color(0, 0, 255));
        g.FillRect(80, 0, 80, 120);
        if (extra != nullptr)
            g.DrawImage(extra, 100, 50);
        return Display().Redraw();
    }

    // The window's pixels as last shown.
    std::vector<uint32_t> WindowPixels()
    {
        std::vector<uint32_t> pixels;
        auto* device = dynamic_cast<Lumo::WindowDisplayDevice*>(Display().GetDevice());
        if (device == nullptr ||
            device->GetDisplay().ReadWindowPixels(Platform::PixelRect{0, 0, 160, 120}, pixels) != Platform::DD_OK)
            pixels.assign(160 * 120, 0xDEADBEEFu);
        return pixels;
    }
};

TEST(DisplayWindow, PresentsFramesWithTheCursorAndReadsThemBack)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    ShownDisplay shown;
    ASSERT_EQ(shown.Open("Display", false), Lumo::RESULT_OK) << shown.Display().mErrorText;
    Lumo::DDInterface& display = shown.Display();

    Lumo::MemoryImage cursor(static_cast<Lumo::ImageHost*>(nullptr));
    cursor.Create(8, 8);
    std::fill_n(cursor.GetBits(), 64, 0xFF00FF00u);
    cursor.BitsChanged();
    display.SetCursorImage(&cursor);
    display.mNextCursorX = 120;
    display.mNextCursorY = 60;

    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(shown.DrawFrame()) << display.mErrorText;

    const std::vector<uint32_t> pixels = shown.WindowPixels();
    EXPECT_GE(At(pixels, 160, 10, 10) >> 16, 0xF0u);
    EXPECT_EQ(At(pixels, 160, 10, 10) & 0xFFFF, 0u);
    EXPECT_GE(At(pixels, 160, 150, 100) & 0xFF, 0xF0u);
    EXPECT_EQ(At(pixels, 160, 150, 100) >> 8, 0u);
    // The cursor image sits centred on its position.
    EXPECT_EQ(At(pixels, 160, 120, 60), 0x00FF00u);
    EXPECT_EQ(At(pixels, 160, 126, 60) >> 8, 0u);
}

// In 3D the display draws through the window's own renderer into a target texture, reads the
// scene back into the draw surface and presents it as in 2D.
TEST(DisplayWindow, Draws3DFramesThroughTheWindowsRenderer)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    ShownDisplay shown;
    ASSERT_EQ(shown.Open("Display 3D", true), Lumo::RESULT_OK) << shown.Display().mErrorText;
    Lumo::DDInterface& display = shown.Display();
    ASSERT_TRUE(display.GetScreenImage()->Is3DScreen());

    Lumo::MemoryImage sprite(&shown.mApp);
    sprite.Create(20, 10);
    std::fill_n(sprite.GetBits(), 200, 0xFF00FF00u);
    sprite.BitsChanged();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(shown.DrawFrame(&sprite)) << Lumo::gD3DLastError;

    const std::vector<uint32_t> pixels = shown.WindowPixels();
    EXPECT_EQ(At(pixels, 160, 10, 10), 0xFF0000u);
    EXPECT_EQ(At(pixels, 160, 150, 100), 0x0000FFu);
    EXPECT_EQ(At(pixels, 160, 100, 50), 0x00FF00u);
    EXPECT_EQ(At(pixels, 160, 119, 59), 0x00FF00u);
    EXPECT_EQ(At(pixels, 160, 120, 59), 0x0000FFu);
    EXPECT_EQ(At(pixels, 160, 99, 50), 0x0000FFu);
}
} // namespace

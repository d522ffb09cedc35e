// The display presents frames into a real window on a virtual X server and the window's pixels
// are read back (CTest runs it under xvfb-run with SDL's x11 driver).
#include "framework/app/types/Color.h"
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

// Shows the window and lets the X server map it.
void ShowAndSettle(Platform::Window& window)
{
    window.Show(true);
    Platform::Events events;
    Platform::Message message;
    for (int i = 0; i < 10; ++i)
    {
        while (events.Poll(message))
        {
        }
        SDL_Delay(10);
    }
}

// The window's pixels as last shown.
std::vector<uint32_t> WindowPixels(Lumo::DDInterface& display)
{
    std::vector<uint32_t> pixels;
    auto* device = dynamic_cast<Lumo::WindowDisplayDevice*>(display.GetDevice());
    if (device == nullptr ||
        device->GetDisplay().ReadWindowPixels(Platform::PixelRect{0, 0, 160, 120}, pixels) != Platform::DD_OK)
        pixels.assign(160 * 120, 0xDEADBEEFu);
    return pixels;
}

TEST(DisplayWindow, PresentsFramesWithTheCursorAndReadsThemBack)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    Platform::Window window;
    ASSERT_TRUE(window.Create("Display", 160, 120, false, 40, 40)) << window.Error();
    ShowAndSettle(window);

    Lumo::LumoAppBase app;
    app.mWidth = 160;
    app.mHeight = 120;
    app.mDDInterface = std::make_unique<Lumo::DDInterface>(&app);
    Lumo::DDInterface& display = *app.mDDInterface;
    ASSERT_EQ(display.Init(&window, true), Lumo::RESULT_OK) << display.mErrorText;

    Lumo::MemoryImage cursor(static_cast<Lumo::ImageHost*>(nullptr));
    cursor.Create(8, 8);
    std::fill_n(cursor.GetBits(), 64, 0xFF00FF00u);
    cursor.BitsChanged();
    display.SetCursorImage(&cursor);
    display.mNextCursorX = 120;
    display.mNextCursorY = 60;

    for (int frame = 0; frame < 3; ++frame)
    {
        Lumo::Graphics g(display.GetScreenImage());
        g.SetColor(Lumo::Color(255, 0, 0));
        g.FillRect(0, 0, 80, 120);
        g.SetColor(Lumo::Color(0, 0, 255));
        g.FillRect(80, 0, 80, 120);
        ASSERT_TRUE(display.Redraw()) << display.mErrorText;
    }

    const std::vector<uint32_t> pixels = WindowPixels(display);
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
    Platform::Window window;
    ASSERT_TRUE(window.Create("Display 3D", 160, 120, false, 40, 40)) << window.Error();
    ShowAndSettle(window);

    Lumo::LumoAppBase app;
    app.mWidth = 160;
    app.mHeight = 120;
    app.mDDInterface = std::make_unique<Lumo::DDInterface>(&app);
    Lumo::DDInterface& display = *app.mDDInterface;
    display.mIs3D = true;
    ASSERT_EQ(display.Init(&window, true), Lumo::RESULT_OK) << display.mErrorText;
    ASSERT_TRUE(display.GetScreenImage()->Is3DScreen());

    Lumo::MemoryImage sprite(&app);
    sprite.Create(20, 10);
    std::fill_n(sprite.GetBits(), 200, 0xFF00FF00u);
    sprite.BitsChanged();
    for (int frame = 0; frame < 3; ++frame)
    {
        Lumo::Graphics g(display.GetScreenImage());
        g.SetColor(Lumo::Color(255, 0, 0));
        g.FillRect(0, 0, 80, 120);
        g.SetColor(Lumo::Color(0, 0, 255));
        g.FillRect(80, 0, 80, 120);
        g.DrawImage(&sprite, 100, 50);
        ASSERT_TRUE(display.Redraw()) << Lumo::gD3DLastError;
    }

    const std::vector<uint32_t> pixels = WindowPixels(display);
    EXPECT_EQ(At(pixels, 160, 10, 10), 0xFF0000u);
    EXPECT_EQ(At(pixels, 160, 150, 100), 0x0000FFu);
    EXPECT_EQ(At(pixels, 160, 100, 50), 0x00FF00u);
    EXPECT_EQ(At(pixels, 160, 119, 59), 0x00FF00u);
    EXPECT_EQ(At(pixels, 160, 120, 59), 0x0000FFu);
    EXPECT_EQ(At(pixels, 160, 99, 50), 0x0000FFu);
}
} // namespace

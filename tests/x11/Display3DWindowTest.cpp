// In 3D the display draws through the window's own renderer into a target texture, reads the
// scene back into the draw surface and presents it as in 2D (CTest runs it under xvfb-run).
#include "framework/app/LumoAppBase.h"
#include "framework/app/types/Color.h"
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
TEST(Display3DWindow, FramesDrawnThroughTheWindowsRendererReachTheScreen)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    Platform::Window window;
    ASSERT_TRUE(window.Create("Display 3D", 160, 120, false, 40, 40)) << window.Error();
    window.Show(true);
    Platform::Events events;
    Platform::Message message;
    // Ten rounds of draining events, 10 ms apart, give the server time to show the window before
    // the display goes onto it.
    for (int i = 0; i < 10; ++i)
    {
        while (events.Poll(message))
        {
        }
        SDL_Delay(10);
    }

    Lumo::LumoAppBase app;
    app.mWidth = 160;
    app.mHeight = 120;
    app.mDDInterface = std::make_unique<Lumo::DDInterface>(&app);
    Lumo::DDInterface& display = *app.mDDInterface;
    // The flag is set before Init, so Init builds a 3D screen image, which the next assert checks.
    display.mIs3D = true;
    ASSERT_EQ(display.Init(&window, true), Lumo::RESULT_OK) << display.mErrorText;
    ASSERT_TRUE(display.GetScreenImage()->Is3DScreen());

    Lumo::MemoryImage sprite(&app);
    sprite.Create(20, 10);
    // 20 x 10 = 200 pixels, each opaque green.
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

    auto* device = dynamic_cast<Lumo::WindowDisplayDevice*>(display.GetDevice());
    ASSERT_NE(device, nullptr);
    std::vector<uint32_t> pixels;
    ASSERT_EQ(device->GetDisplay().ReadWindowPixels(Platform::PixelRect{0, 0, 160, 120}, pixels), Platform::DD_OK);
    // Row-major with a 160-pixel stride and alpha masked off, e.g. (100, 50) is index 50 * 160 +
    // 100 = 8100.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 160 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_EQ(at(150, 100), 0x0000FFu);
    // The sprite covers x 100 to 119 and y 50 to 59. (119, 59) is its last pixel, while (120, 59)
    // and (99, 50) fall just outside on the blue half (x >= 80).
    EXPECT_EQ(at(100, 50), 0x00FF00u);
    EXPECT_EQ(at(119, 59), 0x00FF00u);
    EXPECT_EQ(at(120, 59), 0x0000FFu);
    EXPECT_EQ(at(99, 50), 0x0000FFu);
}
} // namespace

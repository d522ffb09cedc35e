// The developer overlays drawn by the draw pass.
#include "TestApp.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/media/Font.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Keyboard.h"

#include <gtest/gtest.h>

namespace
{
using LumoTest::TestApp;

TEST(DebugOverlay, FrameRateOverlayShowsWhiteTextOnBlackAtTheBottomRight)
{
    LumoTest::ScopedUserFolders folders;
    Platform::FakeClock clock(1000);
    TestApp app(clock);
    app.Init();
    ASSERT_NE(nullptr, app.mDDInterface);
    LumoTest::BusyWidget busy;
    busy.Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(&busy);

    app.DebugKeyDown(Platform::VK_F1 + 2);
    ASSERT_TRUE(app.mShowDebugOverlay);
    for (int i = 0; i < 3; ++i)
    {
        clock.Advance(20);
        app.mWidgetManager->MarkAllDirty();
        app.DrawDirty();
    }
    Lumo::Font* font = app.GetDebugOverlayFont();
    ASSERT_NE(nullptr, font);
    ASSERT_GT(font->GetHeight(), 0);

    Lumo::DDImage* screen = app.mDDInterface->GetScreenImage();
    const uint32_t* bits = screen->GetBits();
    const int left = app.mWidth - 50 - 10, top = app.mHeight - font->GetHeight() - 10;
    int black = 0, light = 0;
    for (int y = top; y < top + font->GetHeight(); ++y)
        for (int x = left; x < left + 50; ++x)
        {
            const uint32_t rgb = bits[y * screen->mWidth + x] & 0xFFFFFF;
            black += rgb == 0;
            light += ((rgb >> 8) & 0xFF) > 0x80;
        }
    EXPECT_GT(black, 50 * font->GetHeight() / 2);
    EXPECT_GT(light, 10);
    app.mWidgetManager->RemoveWidget(&busy);
}
} // namespace

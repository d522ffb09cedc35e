// The developer overlays drawn by the draw pass.
#include "TestApp.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Font.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/base/util/PerfTimer.h"
#include "framework/graphics/Graphics.h"
#include "platform/Keyboard.h"
#include "platform/PerfCounter.h"

#include <gtest/gtest.h>

namespace
{
using LumoTest::TestApp;

// After F3 turns the overlay on and three 20 ms frames are drawn, the box must sit 10 pixels in
// from the bottom right corner. That box is 50 pixels wide and one font line high, mostly black,
// with a few bright text pixels.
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
        // Marking every widget dirty makes each DrawDirty repaint, so the overlay is drawn again
        // each frame.
        app.mWidgetManager->MarkAllDirty();
        app.DrawDirty();
    }
    Lumo::Font* font = app.GetDebugOverlayFont();
    ASSERT_NE(nullptr, font);
    ASSERT_GT(font->GetHeight(), 0);

    Lumo::DDImage* screen = app.mDDInterface->GetScreenImage();
    const uint32_t* bits = screen->GetBits();
    // For example, on a 640 by 480 screen with a 12-pixel font, the box starts at left 580 and top
    // 458.
    const int left = app.mWidth - 50 - 10, top = app.mHeight - font->GetHeight() - 10;
    int black = 0, light = 0;
    for (int y = top; y < top + font->GetHeight(); ++y)
        for (int x = left; x < left + 50; ++x)
        {
            // The top byte is masked off, so only the colour is compared.
            const uint32_t rgb = bits[y * screen->mWidth + x] & 0xFFFFFF;
            black += rgb == 0;
            // Text pixels are counted by a green channel above 0x80, which the black background
            // never has.
            light += ((rgb >> 8) & 0xFF) > 0x80;
        }
    EXPECT_GT(black, 50 * font->GetHeight() / 2);
    EXPECT_GT(light, 10);
    app.mWidgetManager->RemoveWidget(&busy);
}
} // namespace

namespace
{
// Records what the overlays write and where, drawing nothing: the overlay images stay black.
class RecordingFont : public Lumo::Font
{
public:
    // A height of 10 and an ascent of 8 make the overlay image 10 pixels high and put the text
    // baseline at y 8.
    RecordingFont()
    {
        mHeight = 10;
        mAscent = 8;
    }
    void DrawString(Lumo::Graphics* g, int x, int y, const std::string& text, const Lumo::Color&,
                    const Lumo::Rect&) override
    {
        // The target image is kept so that LastText can tell the frame rate text from the demo
        // clock text.
        mDrawn.push_back({g->mDestImage, text, x, y});
    }
    Lumo::Font* Duplicate() override { return new RecordingFont(*this); }

    struct Drawn
    {
        Lumo::Image* mImage;
        std::string mText;
        int mX, mY;
    };
    std::vector<Drawn> mDrawn;
};

// Fills the screen red, so the overlays' black boxes show where they are.
class RedScreen : public Lumo::Widget
{
public:
    // The widget stays dirty on every update, so each draw repaints the whole screen red and
    // leaves only the overlay boxes black.
    RedScreen() { MarkDirty(); }
    void Update() override { MarkDirty(); }
    void Draw(Lumo::Graphics* g) override
    {
        g->SetColor(Lumo::Color(255, 0, 0));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

class OverlayTest : public testing::Test
{
protected:
    // Members are built in the order they are declared, so mClock exists before mCounter and mApp
    // take it.
    OverlayTest() : mClock(1000), mCounter(&mClock), mApp(mClock) {}
    void SetUp() override
    {
        // The fake counter reads the fake clock, so frame rates are measured in the time that
        // Frame advances.
        Lumo::SetPerfCounter(&mCounter);
        mApp.Init();
        ASSERT_NE(nullptr, mApp.mDDInterface);
        mFont = new RecordingFont;
        // The application owns the font; mFont is only a pointer for reading what was recorded.
        mApp.mDebugOverlayFont.reset(mFont);
        mScreen.Resize(0, 0, mApp.mWidth, mApp.mHeight);
        mApp.mWidgetManager->AddWidget(&mScreen);
    }
    void TearDown() override
    {
        // mScreen is declared after mApp and so is destroyed first; it must leave the widget tree
        // before that.
        mApp.mWidgetManager->RemoveWidget(&mScreen);
        Lumo::SetPerfCounter(nullptr);
    }
    void Frame(uint32_t ms)
    {
        mClock.Advance(ms);
        mApp.DrawDirty();
    }
    // The last text written into the image.
    std::string LastText(Lumo::Image* image) const
    {
        // The search runs from the newest entry backward, so the latest text drawn into the image
        // wins.
        for (auto it = mFont->mDrawn.rbegin(); it != mFont->mDrawn.rend(); ++it)
            if (it->mImage == image)
                return it->mText;
        return "(none)";
    }

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    Platform::FakePerfCounter mCounter;
    TestApp mApp;
    RecordingFont* mFont = nullptr;
    RedScreen mScreen;
};

TEST_F(OverlayTest, FrameRateStartsAtZeroAndCountsFramesPerSecondOfTheTimer)
{
    const int F3 = Platform::VK_F1 + 2;
    mApp.DebugKeyDown(F3);
    Frame(10);
    // Turning the overlay off and on again restarts the measurement with no time elapsed.
    mApp.DebugKeyDown(F3);
    mApp.DebugKeyDown(F3);
    // Switched on again with no time elapsed since the measurement began: 0, not a division by 0.
    mApp.DrawDirty();
    Lumo::DDImage* image = mApp.mDebugOverlayImage.get();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ("FPS: 0", LastText(image));
    // Text is drawn at x 2 and at the font's ascent of 8.
    EXPECT_EQ(2, mFont->mDrawn.back().mX);
    EXPECT_EQ(8, mFont->mDrawn.back().mY);
    EXPECT_EQ(50, image->mWidth);
    EXPECT_EQ(10, image->mHeight);

    // 49 frames take 980 ms; the fiftieth completes a second, giving 50 frames in 1000 ms.
    for (int i = 0; i < 49; ++i)
        Frame(20);
    EXPECT_EQ("FPS: 0", LastText(image)) << "980 ms: not yet measured";
    Frame(20);
    EXPECT_EQ("FPS: 50", LastText(image));
    // Three 333 ms frames make 999 ms, which is short of a second, so the old rate stays.
    for (int i = 0; i < 3; ++i)
        Frame(333);
    EXPECT_EQ("FPS: 50", LastText(image));
    Frame(1);
    EXPECT_EQ("FPS: 4", LastText(image)) << "4 frames in 1000 ms";
    Frame(1500);
    EXPECT_EQ("FPS: 1", LastText(image)) << "1 frame in 1500 ms rounds to 1";
}

TEST_F(OverlayTest, MouseOverlayShowsTheWidgetManagersLastPosition)
{
    // Holding Shift with F3 selects mode 1, the mouse position overlay.
    mApp.mWidgetManager->mKeyDown[Platform::VK_SHIFT] = true;
    mApp.DebugKeyDown(Platform::VK_F1 + 2);
    ASSERT_EQ(1, mApp.mDebugOverlayMode);
    mApp.mWidgetManager->mMouseX = 123;
    mApp.mWidgetManager->mMouseY = -4;
    Frame(10);
    EXPECT_EQ("123,-4", LastText(mApp.mDebugOverlayImage.get()));
    EXPECT_EQ(nullptr, mApp.mDemoClockImage) << "no demo plays";
}

TEST_F(OverlayTest, DemoClockShowsTheTimeLeftAtItsPaceAboveTheOverlay)
{
    mApp.mPlayingDemo = true;
    // The demo is 1,089,550 updates long, at 100 updates a second.
    mApp.mDemoLength = ((3 * 60 + 2) * 60 + 5) * 100 + 50;  // 03:02:05.5 at 10 ms an update
    mApp.DebugKeyDown(Platform::VK_F1 + 2);
    Frame(10);
    Lumo::DDImage* clock = mApp.mDemoClockImage.get();
    ASSERT_NE(nullptr, clock);
    EXPECT_EQ("03:02:05", LastText(clock));
    EXPECT_EQ(50, clock->mWidth);

    // Redrawn at most once a second of ticks, scaled by the update multiplier.
    mApp.mUpdateCount = 100;
    // At 100 updates done, 03:02:04.5 is left, but the clock is only redrawn once 1000 ms of the
    // clock have passed.
    Frame(999);
    EXPECT_EQ("03:02:05", LastText(clock));
    Frame(1);
    EXPECT_EQ("03:02:04", LastText(clock));
    // At double pace the redraw comes after 500 ms. At 1,080,000 updates done, 12,550 updates are
    // left, which shows as 00:02:05.
    mApp.mUpdateMultiplier = 2.0;
    mApp.mUpdateCount = 3 * 3600 * 100;
    Frame(499);
    EXPECT_EQ("03:02:04", LastText(clock));
    Frame(1);
    EXPECT_EQ("00:02:05", LastText(clock));

    // Places: the overlay 10 pixels in from the bottom right, the clock 15 above it.
    const int w = mApp.mWidth, h = mApp.mHeight;
    const Lumo::Rect overlay(w - 60, h - 20, 50, 10), clockBox(w - 60, h - 35, 50, 10);
    Lumo::DDImage* screen = mApp.mDDInterface->GetScreenImage();
    const uint32_t* bits = screen->GetBits();
    // In the 80 by 60 pixel corner, a pixel must be black exactly when it lies inside one of the
    // two boxes; every other pixel is the red screen.
    for (int y = h - 60; y < h; ++y)
        for (int x = w - 80; x < w; ++x)
        {
            const bool black = (bits[y * screen->mWidth + x] & 0xFFFFFF) == 0;
            ASSERT_EQ(overlay.Contains(x, y) || clockBox.Contains(x, y), black) << x << "," << y;
        }
}
} // namespace

#include "EditorTestSupport.h"

#include "editor/ToolDock.h"
#include "framework/graphics/ImageRegistry.h"

#include <gmock/gmock.h>

namespace
{
using EditorTest::Pixel;
using KorvoEdit::ToolDock;
using Lumo::Rect;

constexpr int kDockLine = 15;
constexpr int kClosedX = 1024 - kDockLine;

// A dock of its own on the screen, in the test font, with the shell out of the way.
class ToolDockTest : public EditorTest::EditorFixture
{
protected:
    ToolDockTest()
    {
        Manager().RemoveWidget(mShell.get());
        mApp.FreeUnusedSharedImages();
        mDock.SetFont(&mFont);
        Manager().AddWidget(&mDock);
        mWide.Resize(0, 0, 300, 10);
        mNarrow.Resize(0, 0, 100, 10);
    }
    ~ToolDockTest() override { Manager().RemoveWidget(&mDock); }

    size_t SharedImages() { return mApp.GetImageRegistry().GetSharedImageCount(); }
    // Ticks until the dock is still, each tick's x written down.
    std::vector<int> Slide(int limit = 100)
    {
        std::vector<int> xs;
        auto moving = [this] {
            return mDock.mState == KorvoEdit::PANEL_OPENING || mDock.mState == KorvoEdit::PANEL_CLOSING;
        };
        for (int i = 0; i < limit && moving(); ++i)
        {
            Tick();
            xs.push_back(mDock.mX);
        }
        return xs;
    }
    // Where a slide from one x to another stands after each tick: it reaches the end and stops
    // there on the tick that would pass it.
    static std::vector<int> Steps(int from, int to, int step)
    {
        std::vector<int> xs;
        for (int x = from + step;; x += step)
        {
            if (step < 0 ? x < to : x > to)
            {
                xs.push_back(to);
                return xs;
            }
            xs.push_back(x);
        }
    }

    ToolDock mDock;
    Lumo::Widget mWide;
    Lumo::Widget mNarrow;
};

TEST_F(ToolDockTest, ItSlidesFivePixelsATickAndClosesOnlyWhenFullyOpen)
{
    // No panes: the strip with the close button and the bar; a click opens it to 150.
    EXPECT_EQ(mDock.GetRect(), Rect(kClosedX, 0, 150, 768));
    ASSERT_NE(mDock.GetCloseImage(), nullptr);
    EXPECT_EQ(mDock.GetCloseImage()->mWidth, kDockLine);
    MoveMouse(kClosedX + 5, 300);
    EXPECT_EQ(mDock.mState, KorvoEdit::PANEL_HOVERED);
    Click(kClosedX + 5, 300);
    EXPECT_EQ(mDock.mState, KorvoEdit::PANEL_OPENING);
    Tick(5);
    EXPECT_EQ(mDock.mX, kClosedX - 25);
    // The close button does nothing while the dock moves.
    Click(mDock.mX + 5, 5);
    EXPECT_EQ(mDock.mState, KorvoEdit::PANEL_OPENING);
    const std::vector<int> opening = Slide();
    EXPECT_EQ(opening, Steps(kClosedX - 25, 1024 - 150, -5));
    EXPECT_EQ(mDock.mState, KorvoEdit::PANEL_OPEN);
    EXPECT_EQ(mDock.mWidth, 150);

    Click(mDock.mX + 5, 5);
    EXPECT_EQ(mDock.mState, KorvoEdit::PANEL_CLOSING);
    EXPECT_EQ(Slide(), Steps(1024 - 150, kClosedX, 5));
    EXPECT_EQ(mDock.mState, KorvoEdit::PANEL_CLOSED);
    EXPECT_FALSE(mDock.mIsOver);
}

TEST_F(ToolDockTest, ATabShowsItsPaneAtLeast150Wide)
{
    mDock.AddPane("Properties", &mWide);
    mDock.AddPane("Hot Spots", nullptr);
    mDock.AddPane("Narrow", &mNarrow);
    // Under the close button, each as long as its name with two spaces on each side.
    ASSERT_EQ(mDock.mPanes.size(), 3u);
    EXPECT_EQ(mDock.mPanes[0].mTab, Rect(0, kDockLine, kDockLine, 6 * 14));
    EXPECT_EQ(mDock.mPanes[1].mTab, Rect(0, kDockLine + 6 * 14, kDockLine, 6 * 13));
    EXPECT_EQ(mDock.mPanes[2].mTab, Rect(0, kDockLine + 6 * 27, kDockLine, 6 * 10));

    const struct
    {
        int mPane;
        int mWidth;
        Lumo::Widget* mShown;
    } cases[] = {{2, 150, &mNarrow}, {0, kDockLine + 300, &mWide}, {1, 150, &mWide}};
    for (const auto& c : cases)
    {
        const Rect tab = mDock.mPanes[c.mPane].mTab;
        Click(mDock.mX + 5, tab.mY + 5);
        EXPECT_EQ(mDock.mSelectedPane, c.mPane);
        Slide();
        EXPECT_EQ(mDock.mState, KorvoEdit::PANEL_OPEN);
        EXPECT_EQ(mDock.mWidth, c.mWidth);
        EXPECT_EQ(mDock.mX, 1024 - c.mWidth);
        EXPECT_THAT(mDock.mWidgets, testing::ElementsAre(c.mShown));
        EXPECT_EQ(c.mShown->GetRect(), Rect(kDockLine, kDockLine, c.mShown->mWidth, 768 - kDockLine));
    }
    // Open, the title bar names the selected pane.
    mFont.mDrawn.clear();
    auto canvas = EditorTest::Picture(mDock.mWidth, mDock.mHeight, 0xFF000000);
    Lumo::Graphics g(canvas.get());
    mDock.Draw(&g);
    EXPECT_THAT(mFont.mDrawn, testing::Contains(testing::StartsWith(" Hot Spots @")));
}

TEST_F(ToolDockTest, PanesKeepTheirTabsAcrossRelayouts)
{
    const size_t chrome = SharedImages();
    EXPECT_EQ(chrome, 2u);
    mDock.AddPane("Properties", &mWide);
    mDock.AddPane("Hot Spots", nullptr);
    Lumo::Image* first = mDock.GetTabImage(mDock.mPanes[0].mTabImage);
    for (int i = 0; i < 1000; ++i)
        mDock.Relayout();
    EXPECT_EQ(SharedImages(), chrome + 2);
    EXPECT_EQ(mDock.mTabImages.size(), 2u);
    EXPECT_EQ(mDock.GetTabImage(mDock.mPanes[0].mTabImage), first);

    // Panes dropped and added again, as every activation does, leave no tabs behind.
    for (int i = 0; i < 100; ++i)
    {
        mDock.RemoveAllPanes();
        mDock.AddPane("Properties", &mWide);
        mApp.FreeUnusedSharedImages();
    }
    EXPECT_EQ(SharedImages(), chrome + 1);
    mDock.RemoveAllPanes();
    mApp.FreeUnusedSharedImages();
    EXPECT_EQ(SharedImages(), chrome);
}

TEST_F(ToolDockTest, ImagesTurnAndRampsEndWhereTheyShould)
{
    // A quarter turn: the source's rows become the destination's columns, read bottom to top.
    auto source = EditorTest::Picture(3, 2, 0xFF000000);
    for (int i = 0; i < 6; ++i)
        source->GetBits()[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
    Lumo::MemoryImage turned(nullptr);
    mDock.RotateImage(*source, turned);
    ASSERT_EQ(turned.mWidth, 2);
    ASSERT_EQ(turned.mHeight, 3);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Pixel(turned, j, 2 - i), Pixel(*source, i, j)) << i << "," << j;

    // The title ramp runs from (64, 64, 255) at y + count up to y + 1, 56 / count lighter a line;
    // no lines draw nothing.
    auto bar = EditorTest::Picture(12, 20, 0xFF000000);
    Lumo::Graphics g(bar.get());
    mDock.DrawGradientBar(&g, 0, 0, 10, 0);
    EXPECT_EQ(Pixel(*bar, 0, 0), 0xFF000000u);
    mDock.DrawGradientBar(&g, 0, 0, 10, kDockLine);
    EXPECT_EQ(Pixel(*bar, 0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(*bar, 5, kDockLine), 0xFF4040FFu);
    EXPECT_EQ(Pixel(*bar, 5, 1), 0xFF6A6AFFu);
    EXPECT_EQ(Pixel(*bar, 5, kDockLine + 1), 0xFF000000u);

    // The close square's top ramp starts at (210, 161, 154); the bar's strip is turned so that
    // its light edge is on the left.
    auto* close = static_cast<Lumo::MemoryImage*>(mDock.GetCloseImage());
    EXPECT_EQ(Pixel(*close, 0, 0), 0xFFD2A19Au);
    // Its bottom ramp, from (163, 60, 45) toward (198, 117, 94) over the lower 8 lines.
    const uint32_t bottom = (163 + 35 * 7 / 8) << 16 | (60 + 57 * 7 / 8) << 8 | (45 + 49 * 7 / 8);
    EXPECT_EQ(Pixel(*close, 0, kDockLine - 1), 0xFF000000u | bottom);
    auto* strip = static_cast<Lumo::MemoryImage*>(mDock.GetBarImage());
    ASSERT_EQ(strip->mWidth, kDockLine);
    ASSERT_EQ(strip->mHeight, 768);
    EXPECT_EQ(Pixel(*strip, 0, 100), 0xFFECECECu);
    const uint32_t last = 204 - 22 * 7 / 8;
    EXPECT_EQ(Pixel(*strip, kDockLine - 1, 100), 0xFF000000u | last << 16 | last << 8 | last);
}
} // namespace

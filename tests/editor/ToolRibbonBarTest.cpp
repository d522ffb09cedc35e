/*
 * Tests the shell's tool ribbon. The fixture registers F1 for a recording plugin and sends that
 * key to the shell, then takes the ribbon and fills it with a tool, a separator and two more
 * tools. The log is cleared at the end of setup, so each test sees only its own reports. The tests
 * check the closed and open positions, the timing of the slide, what presses and releases report,
 * the tooltip wait and its box, an empty ribbon, and bevel pixels.
 */
#include "EditorTestSupport.h"

#include "editor/ToolRibbonBar.h"

#include <gmock/gmock.h>

#include <functional>
#include <tuple>

namespace
{
using EditorTest::Lines;
using EditorTest::Pixel;
using KorvoEdit::ToolRibbonBar;
using Lumo::Rect;
using testing::ElementsAre;

// A tool, a separator and two more tools: 4 + 32 + 12 + 32 + 32 + 4 wide, the chosen tool at
// the right end, which alone shows while closed.
class ToolRibbonBarTest : public EditorTest::EditorFixture
{
protected:
    // mLog is declared before mPlugin, so the log already exists when the plugin is built with a
    // reference to it.
    ToolRibbonBarTest() : mPlugin(mLog, "A")
    {
        mPlugin.RegisterHotKey(KorvoEdit::EditorShell::KEY_F1);
        mShell->HandleKey(KorvoEdit::EditorShell::KEY_F1);
        mRibbon = mShell->GetToolRibbonBar();
        mRibbon->SetFont(&mFont);
        mRibbon->AddButton(10, "Select", nullptr);
        mRibbon->AddSeparator();
        mRibbon->AddButton(20, "Move", nullptr);
        mRibbon->AddButton(30, "Add", nullptr);
        mLog.clear();
    }

    // First waits out any closing slide, so the click lands on a closed ribbon. Then it clicks and
    // ticks at most 50 times until the ribbon is open.
    void Open()
    {
        for (int i = 0; i < 50 && mRibbon->mState == KorvoEdit::PANEL_CLOSING; ++i)
            Tick();
        Click(20, 20);
        for (int i = 0; i < 50 && mRibbon->mState != KorvoEdit::PANEL_OPEN; ++i)
            Tick();
        ASSERT_EQ(mRibbon->mState, KorvoEdit::PANEL_OPEN);
    }

    Lines mLog;
    EditorTest::RecordingPlugin mPlugin;
    ToolRibbonBar* mRibbon = nullptr;
};

TEST_F(ToolRibbonBarTest, ItSlides55PixelsEveryFifthTick)
{
    // Closed, only the right 40 of the 116 pixels show: 40 - 116 = -76.
    EXPECT_EQ(mRibbon->GetRect(), Rect(-76, 0, 116, 40));
    MoveMouse(20, 20);
    EXPECT_EQ(mRibbon->mState, KorvoEdit::PANEL_HOVERED);
    Click(20, 20);
    EXPECT_EQ(mRibbon->mState, KorvoEdit::PANEL_OPENING);
    std::vector<int> moves;  // the tick of each move and where it went
    for (int tick = 1; tick <= 20; ++tick)
    {
        const int x = mRibbon->mX;
        Tick();
        if (mRibbon->mX != x)
            moves.push_back(mRibbon->mX);
        // Every move falls on an update count divisible by five. The first move takes -76 to -21;
        // the second stops at 0 rather than passing it.
        if (mRibbon->mX != x)
            EXPECT_EQ(mRibbon->mUpdateCount % 5, 0) << tick;
    }
    EXPECT_THAT(moves, ElementsAre(-76 + 55, 0));
    EXPECT_EQ(mRibbon->mState, KorvoEdit::PANEL_OPEN);
    EXPECT_EQ(mRibbon->mX, 0);
}

TEST_F(ToolRibbonBarTest, APressChoosesATheReleaseReportsItAndCloses)
{
    // Closed, a press reports nothing.
    Click(20, 20);
    EXPECT_TRUE(mLog.empty());
    for (int i = 0; i < 20; ++i)
        Tick();
    ASSERT_EQ(mRibbon->mState, KorvoEdit::PANEL_OPEN);

    // A separator takes no press and has no tooltip; the release reports the chosen tool, as
    // every release on the open ribbon does.
    MoveMouse(40, 20);
    // x 40 lies in the separator, which spans 36 to 48 after the 4-pixel margin and the first
    // 32-pixel tool.
    EXPECT_EQ(mRibbon->mHovered, -1);
    EXPECT_EQ(mRibbon->mTooltipState, ToolRibbonBar::TOOLTIP_NONE);
    Manager().MouseDown(40, 20, 1);
    // The press on the separator leaves the first tool, index 0, chosen.
    EXPECT_EQ(mRibbon->GetSelectedIndex(), 0);
    EXPECT_TRUE(mLog.empty());
    Manager().MouseUp(40, 20, 1);
    EXPECT_THAT(mLog, ElementsAre("A clicked 10"));
    EXPECT_EQ(mRibbon->mState, KorvoEdit::PANEL_CLOSING);

    mLog.clear();
    Open();
    // x 55 lies in Move, which spans 48 to 80. Its index is 2 because the separator counts as an
    // entry.
    Manager().MouseMove(55, 20);
    Manager().MouseDown(55, 20, 1);
    EXPECT_EQ(mRibbon->GetSelectedIndex(), 2);
    Manager().MouseUp(55, 20, 1);
    // On the open ribbon, a press on a tool reports "down" with its id before the release reports
    // "clicked".
    EXPECT_THAT(mLog, ElementsAre("A down 20", "A clicked 20"));
    for (int i = 0; i < 20; ++i)
        Tick();
    // Back at the closed position once the slide ends.
    EXPECT_EQ(mRibbon->mX, -76);

    // Choosing by id: an id no button has keeps the choice.
    mRibbon->SelectButton(99);
    EXPECT_EQ(mRibbon->GetSelectedIndex(), 2);
    mRibbon->SelectButton(30);
    EXPECT_EQ(mRibbon->GetSelectedIndex(), 3);
}

TEST_F(ToolRibbonBarTest, ATooltipShowsAfterTheMouseRestsTenFifthTicks)
{
    Open();
    // x 90 lies in Add, which spans 80 to 112, index 3.
    MoveMouse(90, 30);
    EXPECT_EQ(mRibbon->mHovered, 3);
    EXPECT_EQ(mRibbon->mTooltipState, ToolRibbonBar::TOOLTIP_WAITING);
    int ticks = 0;
    while (mRibbon->mTooltipState == ToolRibbonBar::TOOLTIP_WAITING && ticks < 100)
    {
        Tick();
        ++ticks;
    }
    EXPECT_EQ(mRibbon->mTooltipState, ToolRibbonBar::TOOLTIP_SHOWN);
    EXPECT_EQ(mRibbon->mTooltipWait, 11);
    // More than 50 ticks and at most 55: ten waits of five ticks, with room for where in the
    // five-tick cycle the wait began.
    EXPECT_GT(ticks, 50);
    EXPECT_LE(ticks, 55);

    // A box under the caption, its bottom at the mouse.
    mFont.mDrawn.clear();
    auto canvas = EditorTest::Picture(200, 60, 0xFF000000);
    Lumo::Graphics g(canvas.get());
    mRibbon->DrawOverlay(&g);
    // The box is 6 * 3 + 5 = 23 wide for the caption "Add", one line tall, and its bottom is at
    // the mouse's y of 30.
    const Rect box(90, 30 - 15, 6 * 3 + 5, 15);
    EXPECT_EQ(Pixel(*canvas, box.mX, box.mY), 0xFF646464u);
    EXPECT_EQ(Pixel(*canvas, box.mX + 3, box.mY + 3), 0xFFFFFFE1u);
    EXPECT_EQ(Pixel(*canvas, box.mX + box.mWidth - 1, box.mY + box.mHeight - 1), 0xFF646464u);
    EXPECT_EQ(Pixel(*canvas, box.mX + box.mWidth, box.mY + 3), 0xFF000000u);
    EXPECT_THAT(mFont.mDrawn, ElementsAre("Add @92,27"));

    // Moving on starts the wait again; closing clears it.
    MoveMouse(91, 30);
    EXPECT_EQ(mRibbon->mTooltipState, ToolRibbonBar::TOOLTIP_WAITING);
    Manager().MouseDown(91, 30, 1);
    Manager().MouseUp(91, 30, 1);
    // The release on the open ribbon starts the close, and five ticks later the tooltip is
    // cleared.
    Tick(5);
    EXPECT_EQ(mRibbon->mTooltipState, ToolRibbonBar::TOOLTIP_NONE);
}

TEST_F(ToolRibbonBarTest, ARibbonWithoutButtonsShowsAndReportsNothing)
{
    mRibbon->RemoveAllButtons();
    auto canvas = EditorTest::Picture(40, 40, 0xFF000000);
    Lumo::Graphics g(canvas.get());
    mRibbon->Draw(&g);
    // Every pixel must keep the background colour.
    for (uint32_t pixel : std::vector<uint32_t>(canvas->GetBits(), canvas->GetBits() + 40 * 40))
        ASSERT_EQ(pixel, 0xFF000000u);
    const Rect shown = mRibbon->GetRect();
    Click(shown.mX + shown.mWidth / 2, 10);
    for (int i = 0; i < 20; ++i)
        Tick();
    // A click on the shown part and a later one inside the left margin both report nothing.
    Click(4, 10);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(ToolRibbonBarTest, BevelsInPixels)
{
    const uint32_t white = 0xFFFFFFFF;
    const uint32_t black = 0xFF000000;
    const uint32_t grey = 0xFF848484;
    const struct
    {
        const char* mName;
        std::function<void(Lumo::Graphics*, const Rect&)> mDraw;
        uint32_t mFill;
    } cases[] = {
        {"raised", [this](Lumo::Graphics* g, const Rect& r) { mRibbon->DrawRaisedBevel(g, r, false); }, 0xFFD4D4D4},
        {"pressed", [this](Lumo::Graphics* g, const Rect& r) { mRibbon->DrawRaisedBevel(g, r, true); }, 0xFF0000FF},
        {"selected", [this](Lumo::Graphics* g, const Rect& r) { mRibbon->DrawSelectedBevel(g, r); }, 0xFF00FF00},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        auto canvas = EditorTest::Picture(12, 10, 0xFF102030);
        Lumo::Graphics g(canvas.get());
        c.mDraw(&g, Rect(2, 1, 8, 6));
        EXPECT_EQ(Pixel(*canvas, 5, 3), c.mFill);
        EXPECT_EQ(Pixel(*canvas, 2, 1), white);
        // The white top edge stops at x 8, and the black right edge takes x 9.
        EXPECT_EQ(Pixel(*canvas, 8, 1), white);  // the top stops one short of the right edge
        EXPECT_EQ(Pixel(*canvas, 9, 1), black);
        EXPECT_EQ(Pixel(*canvas, 2, 5), white);
        EXPECT_EQ(Pixel(*canvas, 2, 6), black);
        EXPECT_EQ(Pixel(*canvas, 9, 6), black);
        // The grey inner shadow sits one pixel inside the bottom and right edges.
        EXPECT_EQ(Pixel(*canvas, 3, 5), grey);
        EXPECT_EQ(Pixel(*canvas, 8, 2), grey);
        // Pixels just outside the rectangle keep the canvas colour.
        EXPECT_EQ(Pixel(*canvas, 1, 3), 0xFF102030u);
        EXPECT_EQ(Pixel(*canvas, 10, 3), 0xFF102030u);
    }
    // The faint bevel lays every colour on at the alpha given, the edges over the fill.
    auto canvas = EditorTest::Picture(12, 10, 0xFF000000);
    Lumo::Graphics g(canvas.get());
    mRibbon->DrawBevel(&g, Rect(2, 1, 8, 6), 100);
    // One channel blended toward a colour at alpha 100 of 255. For example, over(0, 212) = 212 *
    // 100 / 255 = 83.
    auto over = [](int below, int colour) { return below + (colour - below) * 100 / 255; };
    const int fill = over(0, 212);
    for (const auto& [x, y, expected] : {std::tuple{5, 3, fill}, {5, 1, over(fill, 255)}, {3, 5, over(fill, 132)}})
        EXPECT_NEAR(static_cast<int>(Pixel(*canvas, x, y) & 0xFF), expected, 2) << x << "," << y;
}
} // namespace

#include "WidgetTestSupport.h"

#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/TextWidget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using testing::ElementsAre;
using Lines = std::vector<std::string>;

// 6-pixel characters: a 68-pixel view wraps after ten characters; 53 pixels show three lines.
class TextWidgetTest : public testing::Test
{
protected:
    TextWidgetTest() : mBar(4, &mView)
    {
        mView.mFont = &mFont;
        mView.mScrollbar = &mBar;
        mBar.ResizeScrollbar(68, 0, 16, 53);
        mView.Resize(0, 0, 68, 53);
    }

    WidgetTest::TestFont mFont;
    Lumo::TextWidget mView;
    Lumo::ScrollbarWidget mBar;
};

TEST_F(TextWidgetTest, WrapsAtSpacesAndStartsLinesWithTheNextWord)
{
    mView.AddLine("aaaa bbbb cccc");
    mView.AddLine("");
    mView.AddLine("xxxxxxxxxxxx   yy");
    EXPECT_EQ(mView.mPhysicalLines, (Lines{"aaaa bbbb", "cccc", " ", "", "xxxxxxxxxxxx", "yy"}));
    EXPECT_THAT(mView.mLineMap, ElementsAre(0, 0, 1, 2, 2, 2));

    // A wider view rebuilds the wrapped lines from the logical ones.
    mView.Resize(0, 0, 200, 53);
    EXPECT_EQ(mView.mPhysicalLines, (Lines{"aaaa bbbb cccc", " ", "xxxxxxxxxxxx   yy"}));

    // Without a font, or with a font of no height, nothing wraps and only the background is drawn.
    for (int height : {15, 0})
    {
        WidgetTest::TestFont flat;
        flat.mHeight = height;
        mView.mFont = height ? nullptr : &flat;
        mView.Resize(0, 0, 30, 53);
        EXPECT_EQ(mView.mPhysicalLines.size(), 3u);
        Lumo::Graphics g;
        mView.Draw(&g);
        EXPECT_TRUE(flat.mDrawn.empty());
    }
}

TEST_F(TextWidgetTest, FollowsTheBottomUnlessScrolledUp)
{
    for (int i = 0; i < 10; ++i)
        mView.AddLine("line " + std::to_string(i));
    EXPECT_EQ(mBar.mPageSize, 3);
    EXPECT_EQ(mBar.mValue, 7);
    EXPECT_EQ(mView.mPosition, 7);
    mBar.SetValue(2);
    mView.AddLine("more");
    EXPECT_EQ(mBar.mValue, 2);
    EXPECT_EQ(mBar.mMaxValue, 11);

    // Lines 2 to 6 are drawn (two past the page), from baseline 16.
    Lumo::Graphics g;
    mView.Draw(&g);
    EXPECT_THAT(mFont.mDrawn,
                ElementsAre("line 2 @4,16", "line 3 @4,31", "line 4 @4,46", "line 5 @4,61", "line 6 @4,76"));

    // A resize keeps the first visible logical line in view.
    mView.Resize(0, 0, 40, 53);
    EXPECT_EQ(mView.mPhysicalLines[static_cast<int>(mBar.mValue)], "line");
    EXPECT_EQ(mView.mPhysicalLines[static_cast<int>(mBar.mValue) + 1], "2");

    mView.Clear();
    mView.AddLine("again");
    EXPECT_THAT(mView.mLineMap, ElementsAre(0));
}

TEST_F(TextWidgetTest, TrimmingDropsTenMoreThanNeededAndMovesTheSelection)
{
    for (int i = 0; i < 2048; ++i)
        mView.AddLine(std::to_string(i));
    mView.mHilitePos = {1, 20};
    mView.mCursorPos = {2, 5};
    mView.AddLine("last");
    EXPECT_EQ(mView.mLogicalLines.size(), 2038u);
    EXPECT_EQ(mView.mLogicalLines.front(), "11");
    EXPECT_EQ(mView.mLineMap.front(), 0);
    EXPECT_EQ(mView.mHilitePos.mLine, 9);
    EXPECT_EQ(mView.mCursorPos.mLine, 0);
    EXPECT_EQ(mView.mCursorPos.mChar, 0);

    // A maximum under ten keeps the newest line.
    mView.mMaxLines = 3;
    mView.AddLine("one more");
    EXPECT_EQ(mView.mLogicalLines, (Lines{"one more"}));
    EXPECT_EQ(mView.mPhysicalLines, (Lines{"one more"}));
}

TEST_F(TextWidgetTest, SelectionsCopyTheSameTextWhicheverWayTheyWereDragged)
{
    mView.Resize(0, 0, 200, 53);
    for (const char* line : {"abcdef", "ghijkl", "mnopqr"})
        mView.AddLine(line);
    // Character boundary 2 lies from x 9 to 14, 3 from 15; each line is 15 high; 4-pixel margins.
    mView.MouseDown(14, 9, 1);
    mView.MouseDrag(22, 39);
    EXPECT_FALSE(mView.IsSelectionReversed());
    EXPECT_EQ(mView.GetSelectedText(), "cdef\r\nghijkl\r\nmno");
    mView.MouseDown(22, 39, 1);
    mView.MouseDrag(14, 9);
    EXPECT_TRUE(mView.IsSelectionReversed());
    EXPECT_EQ(mView.GetSelectedText(), "cdef\r\nghijkl\r\nmno");
    // Past the last line selects to its end; above the view, from the start.
    mView.MouseDrag(50, 500);
    EXPECT_EQ(mView.GetSelectedText(), "pqr");
    mView.MouseDrag(50, 2);
    EXPECT_EQ(mView.GetSelectedText(), "abcdef\r\nghijkl\r\nmno");

    // Selected text is drawn a second time, in white over the box.
    Lumo::Graphics g;
    mView.Draw(&g);
    EXPECT_EQ(mFont.mDrawn.size(), 6u);
    EXPECT_EQ(mFont.mColors[1], Lumo::Color(255, 255, 255));

    // After Clear the old ends are clamped to the new lines.
    mView.mHilitePos = {5, 0};
    mView.mCursorPos = {9, 0};
    mView.Clear();
    mView.AddLine("x");
    int from = -1;
    int to = -1;
    mView.GetSelectionRange(0, from, to);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 1);
    mView.Draw(&g);
}

TEST(TextWidget, LastColorComesFromTheLastCompleteCode)
{
    Lumo::TextWidget view;
    const struct
    {
        std::string mText;
        Lumo::Color mColor;
    } cases[] = {
        {"", Lumo::Color(0, 0, 0)},
        {"plain", Lumo::Color(0, 0, 0)},
        {"ab\xFF\x10\x20\x30" "cd", Lumo::Color(16, 32, 48)},
        {"\xFF\x01\x02\x03x\xFF\x05", Lumo::Color(1, 2, 3)},
        {"\xFF\x01\x02", Lumo::Color(0, 0, 0)},
        {"\xFF\xFF\xFF\xFF", Lumo::Color(255, 255, 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(view.GetLastColor(c.mText), c.mColor) << c.mText;
}
} // namespace

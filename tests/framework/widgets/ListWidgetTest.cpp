/*
 * Tests of ListWidget use two lists linked through mNext and mPrev as columns of one table, names
 * and numbers. They share a test font and one ListRecorder that logs click, hilite and close
 * reports as strings. Changes made through either column, such as adding, removing, colouring,
 * selecting, sorting and hovering, are expected to keep both columns at the same row count and row
 * indexes. AddRow adds a name unsorted and writes the number into the row index it returns. The
 * last test attaches a ScrollbarWidget and checks paging, wheel steps and the rows drawn through
 * the font.
 */
#include "WidgetTestSupport.h"

#include "framework/widgets/ListListener.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using testing::ElementsAre;
using Lines = std::vector<std::string>;

struct ListRecorder : Lumo::ListListener
{
    // Logs "click id line count", so "click 1 3 2" is a double click on row 3 of column 1.
    void ListClicked(int id, int line, int count) override { Log("click", id, line, count); }
    void ListClosed(int id) override { mLog.push_back("closed " + std::to_string(id)); }
    // Logs "hilite id old new", with -1 for no row.
    void ListHiliteChanged(int id, int oldIndex, int newIndex) override { Log("hilite", id, oldIndex, newIndex); }
    void Log(const char* what, int id, int a, int b)
    {
        mLog.push_back(std::string(what) + " " + std::to_string(id) + " " + std::to_string(a) + " " +
                       std::to_string(b));
    }
    std::vector<std::string> mLog;
};

// Two linked columns: a name and a number.
class ListWidgetTest : public testing::Test
{
protected:
    // Ids 1 and 2 tell the two columns apart in the shared log.
    ListWidgetTest() : mNames(1, &mFont, &mRecorder), mNumbers(2, &mFont, &mRecorder)
    {
        // The link is set both ways, so a change through either column can reach the other.
        mNames.mNext = &mNumbers;
        mNumbers.mPrev = &mNames;
    }
    void AddRow(const std::string& name, const std::string& number)
    {
        // Adding the name already gave the number column a placeholder row, so SetLine fills that
        // row.
        mNumbers.SetLine(mNames.AddLine(name, false), number);
    }

    WidgetTest::TestFont mFont;
    ListRecorder mRecorder;
    Lumo::ListWidget mNames;
    Lumo::ListWidget mNumbers;
};

TEST_F(ListWidgetTest, SortedLinesGoInByteOrderAndColumnsStayAligned)
{
    for (const char* line : {"b", "a", "c", "B"})
        mNames.AddLine(line, true);
    EXPECT_EQ(mNames.mLines, (Lines{"B", "a", "b", "c"}));
    // Each row added to the name column gets "-" in the linked column.
    EXPECT_EQ(mNumbers.mLines, (Lines{"-", "-", "-", "-"}));

    // A line added on the second column puts a dash into the first, in the adding column's colour.
    mNumbers.SetColor(Lumo::ListWidget::COLOR_TEXT, Lumo::Color(9, 9, 9));
    // AddLine returns the new row index, here 4 after four rows.
    EXPECT_EQ(mNumbers.AddLine("7", false), 4);
    EXPECT_EQ(mNames.mLines.back(), "-");
    EXPECT_EQ(mNames.mLineColors.back(), Lumo::Color(9, 9, 9));

    // Row 1 holds "a", so the colour lands on row 1 of both columns.
    mNames.SetLineColorByText("a", Lumo::Color(1, 2, 3));
    EXPECT_EQ(mNumbers.mLineColors[1], Lumo::Color(1, 2, 3));
    mNumbers.SetSelect(2);
    EXPECT_EQ(mNames.mSelectIdx, 2);

    // Removing row 0 ("B") through the number column removes it from the names too.
    mNumbers.RemoveLine(0);
    EXPECT_EQ(mNames.mLines, (Lines{"a", "b", "c", "-"}));
    EXPECT_EQ(mNumbers.mLines.size(), 4u);
    EXPECT_EQ(mNames.FindLine("c"), 2);
    EXPECT_EQ(mNames.FindLine("C"), -1);

    // Indexes outside the lines are ignored.
    for (int index : {-1, 4, 99})
    {
        EXPECT_EQ(mNames.GetLine(index), "");
        mNames.SetLine(index, "x");
        mNames.RemoveLine(index);
        mNames.SetLineColor(index, Lumo::Color(5, 5, 5));
    }
    EXPECT_EQ(mNames.mLines, (Lines{"a", "b", "c", "-"}));

    // Clearing either column clears the other and resets the selection to -1.
    mNumbers.RemoveAll();
    EXPECT_TRUE(mNames.mLines.empty());
    EXPECT_EQ(mNames.mSelectIdx, -1);
}

TEST_F(ListWidgetTest, SortingUsesPaddedKeysOfTheWholeRow)
{
    AddRow("ann", "12");
    AddRow("bob", "7");
    AddRow("ann", "3");
    // The colour marks the bob row, so the test can follow it through the sort.
    mNames.mLineColors[1] = Lumo::Color(7, 7, 7);
    mNumbers.mMaxNumericPlaces = 3;
    // The name plus the number padded to mMaxNumericPlaces digits: "bob" + "007".
    EXPECT_EQ(mNames.GetSortKey(1), "bob007");

    // The keys ann012, bob007 and ann003 sort to ann003, ann012, bob007, which puts 3 before 12.
    mNames.Sort(true);
    EXPECT_EQ(mNames.mLines, (Lines{"ann", "ann", "bob"}));
    EXPECT_EQ(mNumbers.mLines, (Lines{"3", "12", "7"}));
    // The colour moved with bob from row 1 to row 2.
    EXPECT_EQ(mNames.mLineColors[2], Lumo::Color(7, 7, 7));

    // The number first: 003, 007, 012.
    mNames.mSortFromChild = true;
    mNames.Sort(true);
    EXPECT_EQ(mNumbers.mLines, (Lines{"3", "7", "12"}));
    mNames.Sort(false);
    EXPECT_EQ(mNumbers.mLines, (Lines{"12", "7", "3"}));
}

TEST_F(ListWidgetTest, TheMouseHilitesRowsOfEveryColumnAndClicksReport)
{
    for (int i = 0; i < 10; ++i)
        AddRow("n" + std::to_string(i), std::to_string(i));
    mNames.Resize(0, 0, 80, 100);
    mNames.mItemHeight = 18;
    // 2.5 rows scrolled, so rows are counted from half way through row 2.
    mNames.ScrollPositionChanged(0, 2.5);

    mNames.MouseMove(10, 20);  // 16 / 18 + 2.5
    // Hovering one column hilites the same row in both.
    EXPECT_EQ(mNames.mHiliteIdx, 3);
    EXPECT_EQ(mNumbers.mHiliteIdx, 3);
    mNames.MouseMove(10, 21);
    mNames.MouseDownButton(10, 21, 0, 2);
    mNames.MouseMove(10, 500);
    // The press at y 500 hits no row and logs no click.
    mNames.MouseDownButton(10, 500, 0, 1);
    // (40 − 4) / 18 + 2.5 = 4.5, so row 4.
    mNames.MouseMove(10, 40);  // 36 / 18 + 2.5
    mNames.MouseLeave();
    // Each hilite change is logged by column 1, then column 2.
    EXPECT_THAT(mRecorder.mLog, ElementsAre("hilite 1 -1 3", "hilite 2 -1 3", "click 1 3 2", "hilite 1 3 -1",
                                            "hilite 2 3 -1", "hilite 1 -1 4", "hilite 2 -1 4", "hilite 1 4 -1",
                                            "hilite 2 4 -1"));

    // An item height of 0 hits no line and pages by one.
    mNames.mItemHeight = 0;
    mNames.MouseMove(10, 20);
    EXPECT_EQ(mNames.mHiliteIdx, -1);
    mNames.Resize(0, 0, 80, 101);
    // The test expects a page of 1.0 when the item height is 0.
    EXPECT_EQ(mNames.mPageSize, 1.0);
}

TEST_F(ListWidgetTest, ScrollBarPagesWheelsAndDrawnRowsFollowTheItemHeight)
{
    WidgetTest::TestManager manager;
    Lumo::ScrollbarWidget bar(9, &mNames);
    mNames.mScrollbar = &bar;
    bar.ResizeScrollbar(80, 0, 16, 100);
    for (int i = 0; i < 20; ++i)
        AddRow("n" + std::to_string(i), std::to_string(i));
    // The bar's maximum follows the row count, 20.
    EXPECT_EQ(bar.mMaxValue, 20);
    mNames.mItemHeight = 18;
    mNames.Resize(0, 0, 80, 100);
    // The 100-pixel height less 8 pixels of margin gives 92 / 18 ≈ 5.11 rows a page.
    EXPECT_DOUBLE_EQ(bar.mPageSize, 92.0 / 18);
    EXPECT_EQ(mNames.GetContentHeight(), 20 * 18 + 8);
    // The widest names, "n10" to "n19", are three 6-pixel characters; 16 is added to their width.
    EXPECT_EQ(mNames.GetOptimalWidth(), 3 * 6 + 16);

    mNames.MouseWheel(-120);
    // One wheel notch of -120 moves 5 rows down, in both columns.
    EXPECT_EQ(mNames.mPosition, 5);
    EXPECT_EQ(mNumbers.mPosition, 5);
    mNames.MouseWheel(-120);
    mNames.MouseWheel(-120);
    mNames.MouseWheel(-120);
    // The fourth notch would reach 20, but the position stops at 20 − 5.11 ≈ 14.89, where the last
    // page ends.
    EXPECT_DOUBLE_EQ(mNames.mPosition, 20 - 92.0 / 18);
    mNames.MouseWheel(120);
    mNames.MouseWheel(120);
    mNames.MouseWheel(120);
    mNames.MouseWheel(120);
    // Four upward notches go 14.89, 9.89, 4.89 and then stop at 0.
    EXPECT_EQ(mNames.mPosition, 0);

    // Rows 0 to 6 are drawn, text centred in the 18-pixel rows; the selection in colour 5.
    mNames.SetSelect(1);
    mNames.mJustify = Lumo::ListWidget::JUSTIFY_RIGHT;
    Lumo::Graphics g;
    mNames.Draw(&g);
    ASSERT_EQ(mFont.mDrawn.size(), 7u);
    EXPECT_EQ(mFont.mDrawn[0], "n0 @64,17");
    // Rows are 18 apart: 17 + 6 × 18 = 125. The two-character "n0" drawn at x 64 ends at 76, four
    // pixels inside the 80-pixel width.
    EXPECT_EQ(mFont.mDrawn[6], "n6 @64,125");
    EXPECT_EQ(mFont.mColors[1], Lumo::Color(255, 255, 255));
    // Row 1 (selected) is drawn white, row 2 black.
    EXPECT_EQ(mFont.mColors[2], Lumo::Color(0, 0, 0));

    // Leaving the tree tells the listener.
    manager.AddWidget(&mNames);
    manager.RemoveWidget(&mNames);
    EXPECT_EQ(mRecorder.mLog.back(), "closed 1");
}
} // namespace

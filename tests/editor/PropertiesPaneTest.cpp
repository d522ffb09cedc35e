/*
 * Drives a PropertiesPane on the fixture's screen and checks its layout, collapse boxes,
 * scrolling, in-place editing, drop-down lists, row lifetime under shared handles, measured widths
 * and drawn pixels. Each test builds rows with Add, which wraps a raw row in a SharedPropertyRef
 * and passes it to AddProperty. It then calls Relayout before checking any geometry or clicking,
 * because the positions the assertions read come from that layout. Content flattens the content
 * widget's children into "name x,y" and "[+] x,y" strings, so a whole layout compares in one
 * assertion. Clicks and keys go through the fixture's manager, at absolute points worked out from
 * each row's position.
 */
#include "EditorTestSupport.h"

#include "editor/PropertiesPane.h"
#include "editor/PropertyTypes.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "game/base/dialogs/DialogResources.h"
#include "game/base/dialogs/MultiLineEdit.h"
#include "game/base/dialogs/MultilineDlg.h"

#include <gmock/gmock.h>

namespace
{
using EditorTest::Pixel;
using KorvoEdit::DropDownStringProperty;
using KorvoEdit::EnumProperty;
using KorvoEdit::PropertiesPane;
using KorvoEdit::Property;
using KorvoEdit::SharedPropertyRef;
using KorvoEdit::StringProperty;
using Lumo::Rect;
using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

// The test font: 15 pixels a line, 6 a character.
constexpr int kLine = 15;
// The pane height every test expects: 768 less one 15-pixel line, that is 753.
constexpr int kVisible = 768 - kLine;

// A row that says when it dies.
class MortalRow : public Property
{
public:
    // Holds a reference to the caller's flag, so the flag must outlive every handle to the row;
    // the lifetime test declares it before any of them.
    MortalRow(const std::string& name, bool& dead) : Property(name), mDead(dead) {}
    ~MortalRow() override { mDead = true; }
    bool& mDead;
};

// Each test gets a pane in the test font, added to the manager so that clicks and keys reach it.
// The destructor removes the pane before the member itself is destroyed.
class PropertiesPaneTest : public EditorTest::EditorFixture
{
protected:
    PropertiesPaneTest()
    {
        mPane.SetFont(&mFont);
        Manager().AddWidget(&mPane);
    }
    ~PropertiesPaneTest() override { Manager().RemoveWidget(&mPane); }

    // Returns AddProperty's index for the new row, or -1 when the request is refused. A parent of
    // -1 makes a top-level row; any other parent is the index of an earlier row.
    int Add(Property* row, int parent = -1) { return mPane.AddProperty(SharedPropertyRef::Make(row), parent); }

    // The content's children: rows as "name x,y", collapse boxes as "[+] x,y" or "[-] x,y".
    std::vector<std::string> Content()
    {
        std::vector<std::string> out;
        // Walks mContent's children in widget order. The geometry test compares them unordered;
        // the collapse test compares them in order.
        for (Lumo::Widget* child : mPane.mContent->mWidgets)
        {
            const std::string at = std::to_string(child->mX) + "," + std::to_string(child->mY);
            // Any child that is not a collapse box is cast to Property, so the content must hold
            // only these two kinds.
            if (auto* box = dynamic_cast<KorvoEdit::CollapseButton*>(child))
                out.push_back(std::string(box->mExpanded ? "[-] " : "[+] ") + at);
            else
                out.push_back(static_cast<Property*>(child)->mName + " " + at);
        }
        return out;
    }

    // Where a row's local point lies on the screen.
    Lumo::Point OnScreen(Property* row, int x, int y)
    {
        // Adds the local offset to the row's absolute position, so a click lands on that point of
        // the row wherever the content has scrolled.
        const Lumo::Point at = row->GetAbsolutePosition();
        return Lumo::Point(at.mX + x, at.mY + y);
    }
    void ClickRow(Property* row, int x, int y)
    {
        const Lumo::Point at = OnScreen(row, x, y);
        Click(at.mX, at.mY);
    }
    void ClickButton(KorvoEdit::ValueProperty* row)
    {
        // Aims two pixels inside the button's top-left corner. The button's position is local to
        // the row, and ClickRow turns it into a screen point.
        ClickRow(row, row->mButton->mX + 2, row->mButton->mY + 2);
    }
    void Type(const std::string& text)
    {
        // Sends one KeyChar per character to whichever widget has the focus.
        for (char ch : text)
            Manager().KeyChar(ch);
    }

    PropertiesPane mPane;
};

TEST_F(PropertiesPaneTest, GeometryByRowsNamesAndDepth)
{
    const struct Case
    {
        const char* mName;
        std::vector<std::pair<const char*, int>> mRows;  // name and parent
        bool mExpandAll;
        int mWidth;  // of the pane; the rows are 15 narrower
        // The expected divider x in row coordinates, or -1 to skip the check. The cases fit the
        // widest laid-out row's x plus 6 pixels for each character of its name and one more. For
        // example, "parent" at x 15 gives 15 + 6 * 7 = 57; expanded, "grand" at x 45 gives 45 + 6
        // * 6 = 81.
        int mSplit;
        std::vector<std::string> mContent;
    } cases[] = {
        {"an empty pane", {}, false, 190, -1, {}},
        {"a collapsed parent lays out none of its children",
         {{"parent", -1}, {"child", 0}, {"grand", 1}, {"next", -1}}, false, 190, 15 + 6 * 7,
         {"parent 15,0", "[+] 0,2", "next 15,15"}},
        {"children 15 further right, grandchildren 30, their boxes at the left edge",
         {{"parent", -1}, {"child", 0}, {"grand", 1}, {"next", -1}}, true, 190, 45 + 6 * 6,
         {"parent 15,0", "[-] 0,2", "child 30,15", "[-] 0,17", "grand 45,30", "next 15,45"}},
        {"a long name widens the pane and every row, the divider at the widest name",
         {{"a", -1}, {"a name far longer than the others", -1}}, false, 15 + 6 * 35 + 15, 15 + 6 * 34,
         {"a 15,0", "a name far longer than the others 15,15"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Each case starts from an empty pane. Rows are added in table order, so a parent index
        // always names a row added earlier.
        mPane.Clear();
        for (const auto& [name, parent] : c.mRows)
            Add(new Property(name), parent);
        mPane.Relayout();
        // ExpandAll runs after Relayout, and the expected content shows the children laid out with
        // no further Relayout call.
        if (c.mExpandAll)
            mPane.ExpandAll();
        EXPECT_EQ(mPane.mWidth, c.mWidth);
        EXPECT_EQ(mPane.mHeight, kVisible);
        // The content is the pane width less the 15-pixel scrollbar strip, for example 190 - 15 =
        // 175. The bar stays hidden because no case lays out more rows than 753 pixels hold.
        EXPECT_EQ(mPane.mContent->GetRect(), Rect(0, 0, c.mWidth - 15, kVisible));
        EXPECT_FALSE(mPane.mScrollbar->mVisible);
        // Rows that stay laid out stay in place: the order among rows that never overlap is free.
        EXPECT_THAT(Content(), UnorderedElementsAreArray(c.mContent));
        for (size_t i = 0; i < c.mRows.size(); ++i)
        {
            // Rows hidden under a collapsed parent still get the full row width and one line of
            // height, even though Content does not list them.
            Property* row = mPane.GetRow(static_cast<int>(i));
            EXPECT_EQ(row->mWidth, c.mWidth - 15) << row->mName;
            EXPECT_EQ(row->mHeight, kLine) << row->mName;
            if (c.mSplit >= 0)
                EXPECT_EQ(row->GetSplit(), c.mSplit) << row->mName;
        }
    }
}

TEST_F(PropertiesPaneTest, CollapseBoxesFoldTheirRowsAndTheContentScrollsByTheValue)
{
    const int parent = Add(new Property("parent"));
    Add(new Property("child"), parent);
    mPane.Relayout();
    // A press on the box unfolds its row, another folds it again.
    const Lumo::Point box = mPane.mCollapseButtons.at(parent)->GetAbsolutePosition();
    Click(box.mX + 5, box.mY + 5);
    EXPECT_THAT(Content(), ElementsAre("parent 15,0", "[-] 0,2", "child 30,15"));
    Click(box.mX + 5, box.mY + 5);
    EXPECT_THAT(Content(), ElementsAre("parent 15,0", "[+] 0,2"));

    mPane.Clear();
    // Sixty rows of 15 pixels make 900, more than 753. The scrollbar shows, and the content keeps
    // its full 900-pixel height.
    for (int i = 0; i < 60; ++i)
        Add(new Property("row " + std::to_string(i)));
    mPane.Relayout();
    EXPECT_TRUE(mPane.mScrollbar->mVisible);
    EXPECT_EQ(mPane.mContent->GetRect(), Rect(0, 0, 175, 60 * kLine));
    EXPECT_EQ(mPane.mScrollbar->GetRect(), Rect(175, 0, 15, kVisible));
    // The content's y is the negated value, clamped to the range. 100 moves it up by 100. 10000
    // stops at 753 - 900 = -147, where the content's bottom meets the pane's bottom.
    for (const auto& [value, y] : {std::pair{100, -100}, {0, 0}, {10000, kVisible - 60 * kLine}})
    {
        mPane.mScrollbar->SetValue(value);
        EXPECT_EQ(mPane.mContent->mY, y) << value;
        // A later layout keeps the place.
        mPane.Relayout();
        EXPECT_EQ(mPane.mContent->mY, y) << value;
    }
}

TEST_F(PropertiesPaneTest, AReleaseRightOfTheDividerEditsAndEnterWrites)
{
    std::string text = "oak";
    std::string other = "elm";
    auto* row = new StringProperty("name", &text);
    Add(row);
    Add(new StringProperty("a longer name", &other));
    mPane.Relayout();
    // The divider in row coordinates. It is set by the longer sibling: "a longer name" has 13
    // characters, so 6 * 14 = 84, and both rows share it.
    const int divider = row->GetSplit() - row->mX;
    ASSERT_EQ(divider, 6 * 14);

    // Releases left of the divider, and exactly on it, must not open the field.
    for (int x : {0, divider - 1, divider})
    {
        ClickRow(row, x, 5);
        EXPECT_FALSE(row->IsEditing()) << x;
    }
    // A release one pixel right of the divider and one just left of the button both open the
    // field. The field spans from the divider to the row's right edge.
    for (int x : {divider + 1, row->mButton->mX - 1})
    {
        ClickRow(row, x, 5);
        ASSERT_TRUE(row->IsEditing()) << x;
        EXPECT_EQ(row->mEdit->GetRect(), Rect(divider, 0, row->mWidth - row->GetSplit(), kLine)) << x;
        EXPECT_EQ(row->mEdit->mString, "oak");
        EXPECT_EQ(Manager().mFocusWidget, row->mEdit.get());
        Type("ash");
        // Key 13 ends the edit and writes the field's text to the bound string.
        Key(13);
        EXPECT_FALSE(row->IsEditing());
        EXPECT_EQ(text, "ash");
        // Restores the bound string so that the next x starts again from "oak".
        text = "oak";
    }
    // The field's text goes only where Enter was pressed.
    EXPECT_EQ(other, "elm");
}

TEST_F(PropertiesPaneTest, ListsOpenBesideEachOtherAndStoreTheLineChosen)
{
    int cursor = 7;
    std::string action = "walk";
    auto* cursorRow = new EnumProperty("Cursor", &cursor);
    // Two names share the value 7, so the value text depends on which of them wins.
    for (const auto& [name, value] : {std::pair{"arrow", 0}, {"hand", 1}, {"door", 7}, {"look", 7}})
        cursorRow->AddValue(name, value);
    auto* actionRow = new DropDownStringProperty("Action", &action);
    for (const char* choice : {"walk", "talk", "take the lamp"})
        actionRow->AddChoice(choice);
    Add(cursorRow);
    Add(actionRow);
    mPane.Relayout();
    // The last of equal values names it.
    EXPECT_EQ(cursorRow->GetValueText(), "look");

    // The lower row's first: an open list covers the rows below its own.
    ClickButton(actionRow);
    ClickButton(cursorRow);
    ASSERT_TRUE(cursorRow->IsListOpen());
    ASSERT_TRUE(actionRow->IsListOpen());
    EXPECT_TRUE(Attached(cursorRow->mList.get()));
    EXPECT_TRUE(Attached(actionRow->mList.get()));
    EXPECT_TRUE(Attached(actionRow->mListScrollbar.get()));
    // Below the row, right-aligned with room for its bar at the rows' right edge.
    const int rowsRight = mPane.mX + 175;
    // The longest choice, "take the lamp", is 13 characters, so the width is 6 * 13 + 16 = 94.
    const int listWidth = 6 * 13 + 16;
    // Two lines down is the top of the row below the action row, which is the second row. The list
    // is five lines tall.
    EXPECT_EQ(actionRow->mList->GetRect(), Rect(rowsRight - 15 - listWidth, 2 * kLine, listWidth, 5 * kLine));
    EXPECT_EQ(actionRow->mListScrollbar->GetRect(), Rect(rowsRight - 15, 2 * kLine, 15, 5 * kLine));
    EXPECT_EQ(actionRow->mList->mLines, (std::vector<std::string>{"walk", "talk", "take the lamp"}));

    // The second line of the action list.
    const Rect list = actionRow->mList->GetRect();
    // Lands 3 pixels into the second line, taking the list's lines to start 4 pixels below its top
    // edge.
    Click(list.mX + 10, list.mY + 4 + kLine + 3);
    EXPECT_FALSE(actionRow->IsListOpen());
    EXPECT_FALSE(Attached(actionRow->mList.get()));
    EXPECT_EQ(action, "talk");
    // Choosing in one list leaves the other list open.
    EXPECT_TRUE(cursorRow->IsListOpen());

    const Rect cursors = cursorRow->mList->GetRect();
    // Line index 1 of the cursor list is "hand", with value 1.
    Click(cursors.mX + 10, cursors.mY + 4 + 1 * kLine + 3);
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(cursorRow->GetValueText(), "hand");
    // "v" closes an open list without choosing.
    ClickButton(cursorRow);
    ClickButton(cursorRow);
    EXPECT_FALSE(cursorRow->IsListOpen());
    EXPECT_EQ(cursor, 1);

    // A value no name has shows nothing.
    cursor = 5;
    EXPECT_EQ(cursorRow->GetValueText(), "");
}

TEST_F(PropertiesPaneTest, ARowClearedOrDeletedClosesItsFieldAndListFirst)
{
    std::string text = "oak";
    int value = 0;
    // The test keeps its own handle, so this row survives Clear and can be added again.
    auto held = SharedPropertyRef::Make(new StringProperty("kept", &text));
    auto* row = static_cast<StringProperty*>(held.Get());
    mPane.AddProperty(held);
    auto* choice = new EnumProperty("dropped", &value);
    choice->AddValue("zero", 0);
    choice->AddValue("one", 1);
    Add(choice);
    mPane.Relayout();

    ClickRow(row, row->GetSplit() - row->mX + 5, 5);
    ASSERT_TRUE(row->IsEditing());
    ClickButton(choice);
    ASSERT_TRUE(choice->IsListOpen());
    Lumo::ListWidget* list = choice->mList.get();
    const Rect where = list->GetRect();

    // Clear runs while the field is open and the list is up. Both must be torn down before the
    // rows are released.
    mPane.Clear();
    // The kept row is out of the tree with its field closed; the other is gone with its list.
    EXPECT_FALSE(row->IsEditing());
    EXPECT_FALSE(Attached(row->mEdit.get()));
    EXPECT_NE(Manager().mFocusWidget, row->mEdit.get());
    for (Lumo::Widget* top : Manager().mWidgets)
        EXPECT_NE(top, static_cast<Lumo::Widget*>(list));
    // Typed text, Enter and a click where the list used to be must change neither bound value.
    Type("ash");
    Key(13);
    Click(where.mX + 10, where.mY + 4 + kLine + 3);
    EXPECT_EQ(text, "oak");
    EXPECT_EQ(value, 0);
    // Even a direct change notice from the detached field leaves the string as it was.
    row->EditTextChanged(0, "ash");
    EXPECT_EQ(text, "oak");

    // Shown again, it edits as before.
    mPane.AddProperty(held);
    mPane.Relayout();
    ClickRow(row, row->GetSplit() - row->mX + 5, 5);
    Type("ash");
    Key(13);
    EXPECT_EQ(text, "ash");
}

TEST_F(PropertiesPaneTest, SharedRowsLiveWhileAHandleHoldsThem)
{
    bool dead = false;
    {
        SharedPropertyRef first = SharedPropertyRef::Make(new MortalRow("row", dead));
        // A second handle built from the same block counts as another use, making 2.
        SharedPropertyRef second(first.GetBlock());
        EXPECT_EQ(first.GetBlock()->mUseCount, 2);
        SharedPropertyRef third;
        third = second;
        mPane.AddProperty(third);
        // Four uses: first, second, third and the one the pane's record takes.
        EXPECT_EQ(first.GetBlock()->mUseCount, 4);
        // Release empties first and drops its use.
        first.Release();
        EXPECT_EQ(first.Get(), nullptr);
        second = SharedPropertyRef();
        // Moving an empty handle into third empties third as well, which leaves the pane's use as
        // the only one.
        third = std::move(second);
        EXPECT_EQ(third.Get(), nullptr);
        EXPECT_FALSE(dead);
    }
    // The pane's record holds it to the end.
    EXPECT_FALSE(dead);
    mPane.Relayout();
    mPane.Clear();
    // Relayout alone keeps the row alive. Clear drops the pane's last use, and the destructor sets
    // the flag.
    EXPECT_TRUE(dead);

    // Bad requests add nothing.
    EXPECT_EQ(mPane.AddProperty(SharedPropertyRef()), -1);
    EXPECT_EQ(Add(new Property("orphan"), 3), -1);
    EXPECT_EQ(Add(new Property("orphan"), -2), -1);
    EXPECT_TRUE(mPane.mRows.empty());
}

TEST_F(PropertiesPaneTest, ValueRowsMeasureAndDrawTheirValues)
{
    std::string text = "oak";
    std::string action = "take";
    int cursor = 1;
    auto* string = new StringProperty("s", &text);
    auto* choice = new EnumProperty("e", &cursor);
    choice->AddValue("hand", 1);
    auto* drop = new DropDownStringProperty("d", &action);
    auto* unbound = new StringProperty("u", nullptr);
    for (Property* row : {static_cast<Property*>(string), static_cast<Property*>(choice),
                          static_cast<Property*>(drop), static_cast<Property*>(unbound)})
        Add(row);
    mPane.Relayout();
    // x, " name ", and the value part.
    EXPECT_EQ(string->GetNeededWidth(), 15 + 18 + 36 + 18);
    // Enum and drop-down rows measure the value text, 24 pixels for "hand" or "take", plus a
    // button one line wide.
    EXPECT_EQ(choice->GetNeededWidth(), 15 + 18 + 24 + kLine);
    EXPECT_EQ(drop->GetNeededWidth(), 15 + 18 + 24 + kLine);
    // The unbound row measures the same as the bound one showing "oak".
    EXPECT_EQ(unbound->GetNeededWidth(), 15 + 18 + 36 + 18);
    // The button squares sit at the rows' right edge.
    EXPECT_EQ(string->mButton->GetRect(), Rect(175 - 15 - kLine, 0, kLine, kLine));

    mFont.mDrawn.clear();
    auto canvas = EditorTest::Picture(400, 200, 0xFF000000);
    Lumo::Graphics g(canvas.get());
    // Shifts the origin by the row's x, so that the drawn x values match the ones the layout
    // reports.
    g.Translate(string->mX, 0);
    string->Draw(&g);
    unbound->Draw(&g);
    // The name from the row's edge; the value one pixel right of the divider.
    EXPECT_THAT(mFont.mDrawn, ElementsAre("s @15,12", "oak @" + std::to_string(string->GetSplit() + 1) + ",12",
                                          "u @15,12"));
    // The frame starts at the pane's left edge, the divider in the frame colour.
    EXPECT_EQ(Pixel(*canvas, 0, 0), 0xFF404040u);
    EXPECT_EQ(Pixel(*canvas, string->GetSplit(), 7), 0xFF404040u);
}

TEST_F(PropertiesPaneTest, BoxesAndTheBackgroundInPixels)
{
    const struct
    {
        bool mExpanded;
        uint32_t mAtCentreAbove;  // on the vertical stroke, above the bar
    } cases[] = {{false, 0xFF000000u}, {true, 0xFFFFFFFFu}};
    for (const auto& c : cases)
    {
        // A box drawn on its own, 11 by 11, apart from any pane.
        KorvoEdit::CollapseButton box(0, nullptr);
        box.Resize(0, 0, 11, 11);
        box.mExpanded = c.mExpanded;
        auto canvas = EditorTest::Picture(11, 11, 0xFFFFFFFF);
        Lumo::Graphics g(canvas.get());
        box.Draw(&g);
        EXPECT_EQ(Pixel(*canvas, 0, 0), 0xFF000000u);
        EXPECT_EQ(Pixel(*canvas, 10, 10), 0xFF000000u);
        // The middle line is white just inside the border and black from x 2 to 8: this is the
        // horizontal bar.
        EXPECT_EQ(Pixel(*canvas, 1, 5), 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(*canvas, 2, 5), 0xFF000000u);
        EXPECT_EQ(Pixel(*canvas, 8, 5), 0xFF000000u);
        EXPECT_EQ(Pixel(*canvas, 9, 5), 0xFFFFFFFFu);
        // The vertical stroke is drawn only while the box is collapsed, which makes a plus;
        // expanded, the same pixels stay white.
        EXPECT_EQ(Pixel(*canvas, 5, 2), c.mAtCentreAbove) << c.mExpanded;
        EXPECT_EQ(Pixel(*canvas, 5, 8), c.mAtCentreAbove) << c.mExpanded;
        EXPECT_EQ(Pixel(*canvas, 5, 1), 0xFFFFFFFFu);
    }

    // The pane's ramp: (204) on its first line toward (182), which the line below the last would
    // reach.
    mPane.Relayout();
    auto canvas = EditorTest::Picture(mPane.mWidth, mPane.mHeight, 0xFF000000);
    Lumo::Graphics g(canvas.get());
    mPane.Draw(&g);
    EXPECT_EQ(Pixel(*canvas, 0, 0), 0xFFCCCCCCu);
    const int last = mPane.mHeight - 1;
    // The last line's grey with integer division: 204 - 22 * 752 / 753 = 204 - 21 = 183.
    const uint32_t grey = 204 - 22 * last / mPane.mHeight;
    EXPECT_EQ(Pixel(*canvas, mPane.mWidth - 1, last), 0xFF000000u | grey << 16 | grey << 8 | grey);
    EXPECT_EQ(grey, 183u);
}

TEST_F(PropertiesPaneTest, TheEllipsisEditsTheTextOnManyLinesAndKeepsItOnCancel)
{
    // The dialog draws in the test font through the shared dialog resources.
    Dialogs::GetDialogResources().mDialogFont = &mFont;
    std::string text = "first line";
    auto* row = new StringProperty("Text", &text);
    Add(row);
    Add(new StringProperty("Unbound", nullptr));
    mPane.Relayout();
    const struct
    {
        const char* mName;
        bool mOk;
        const char* mResult;
    } cases[] = {{"OK", true, "first line!"}, {"Cancel", false, "first line"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        text = "first line";
        mApp.mSteps = 0;
        // Step 1 types "!" into the dialog's field, and step 2 clicks the centre of OK or Cancel.
        // The hook keeps returning true until step 20 while the dialog exists.
        mApp.mOnStep = [&](int step) {
            auto* dialog = static_cast<KorvoEdit::MultilineDlg*>(mApp.GetDialog(KorvoEdit::MultilineDlg::DIALOG_ID));
            if (!dialog)
                return false;
            if (step == 1)
            {
                EXPECT_EQ(dialog->mEdit->mString, "first line");
                Manager().KeyChar('!');
            }
            if (step == 2)
            {
                Lumo::Widget* button = c.mOk ? static_cast<Lumo::Widget*>(dialog->mYesButton.get())
                                             : static_cast<Lumo::Widget*>(dialog->mNoButton.get());
                const Lumo::Point at = button->GetAbsolutePosition();
                Click(at.mX + button->mWidth / 2, at.mY + button->mHeight / 2);
            }
            return step < 20;
        };
        // Opens the multi-line dialog from the row's button. Only OK carries the added "!" into
        // the bound text, and the dialog is gone once the call returns.
        ClickButton(row);
        EXPECT_EQ(text, c.mResult);
        EXPECT_EQ(mApp.GetDialog(KorvoEdit::MultilineDlg::DIALOG_ID), nullptr);
    }
    // Clears the hook so that it does not outlive the cases it captured.
    mApp.mOnStep = nullptr;
}
} // namespace

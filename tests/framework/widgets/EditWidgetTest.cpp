#include "framework/app/TestApp.h"
#include "WidgetTestSupport.h"

#include "framework/widgets/EditListener.h"
#include "framework/widgets/EditWidget.h"
#include "platform/Clipboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using testing::ElementsAre;

constexpr int kBack = 8, kEnter = 13, kShift = 16, kCtrl = 17, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39,
              kDelete = 46;
constexpr char kCopy = 3, kPaste = 22, kCut = 24, kUndo = 26;

class Listener : public Lumo::EditListener
{
public:
    void EditTextChanged(int id, const std::string& text) override { mEntered.push_back(text); }
    bool AllowKey(int id, int key) override { return key != mRefusedKey; }
    bool AllowChar(int id, char ch) override { return mRefusedChars.find(ch) == std::string::npos; }
    bool AllowText(int id, const std::string& text) override { return text.find('!') == std::string::npos; }

    std::vector<std::string> mEntered;
    int mRefusedKey = -1;
    std::string mRefusedChars;
};

// A font that draws 'q' with no width, so the field cannot show it.
class NoQFont : public WidgetTest::TestFont
{
public:
    int CharWidth(char ch) override { return ch == 'q' ? 0 : 6; }
    Lumo::Font* Duplicate() override { return new NoQFont(*this); }
};

class EditWidgetTest : public testing::Test
{
protected:
    EditWidgetTest() : mClock(1000), mApp(mClock), mEdit(7, &mListener)
    {
        NoQFont font;
        mEdit.SetFont(&font);
        mEdit.Resize(0, 0, 200, 20);
        mApp.mWidgetManager->AddWidget(&mEdit);
    }

    void Type(const std::string& text)
    {
        for (char ch : text)
            mEdit.KeyChar(ch);
    }
    void Key(int key, bool shift = false, bool ctrl = false)
    {
        mApp.mWidgetManager->mKeyDown[kShift] = shift;
        mApp.mWidgetManager->mKeyDown[kCtrl] = ctrl;
        mEdit.KeyDown(key);
        mApp.mWidgetManager->mKeyDown[kShift] = false;
        mApp.mWidgetManager->mKeyDown[kCtrl] = false;
    }
    std::string Selection()
    {
        if (mEdit.mHilitePos == -1)
            return "";
        const int from = std::min(mEdit.mCursorPos, mEdit.mHilitePos);
        return mEdit.mString.substr(from, std::abs(mEdit.mCursorPos - mEdit.mHilitePos));
    }

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    LumoTest::TestApp mApp;
    Listener mListener;
    Lumo::EditWidget mEdit;
};

TEST_F(EditWidgetTest, UndoKeepsOneStepAndGroupsRunsOfTypingAndDeleting)
{
    Type("abc");
    EXPECT_EQ(mEdit.mString, "abc");
    mEdit.KeyChar(kUndo);
    EXPECT_EQ(mEdit.mString, "");
    EXPECT_EQ(mEdit.mCursorPos, 0);
    mEdit.KeyChar(kUndo);
    EXPECT_EQ(mEdit.mString, "abc");
    EXPECT_EQ(mEdit.mCursorPos, 3);

    // Backspaces in a row are one step, and so are deletes at a steady cursor.
    Key(kLeft);
    Key(kBack);
    Key(kBack);
    EXPECT_EQ(mEdit.mString, "c");
    mEdit.KeyChar(kUndo);
    EXPECT_EQ(mEdit.mString, "abc");
    Key(kHome);
    Key(kDelete);
    Key(kDelete);
    EXPECT_EQ(mEdit.mString, "c");
    mEdit.KeyChar(kUndo);
    EXPECT_EQ(mEdit.mString, "abc");

    // Backspacing right after typing continues the typing's step.
    Key(kEnd);
    Type("de");
    Key(kBack);
    EXPECT_EQ(mEdit.mString, "abcd");
    mEdit.KeyChar(kUndo);
    EXPECT_EQ(mEdit.mString, "abc");
}

TEST_F(EditWidgetTest, SetTextSelectsEverythingAndTypingReplacesIt)
{
    mEdit.SetText("hello", true);
    EXPECT_EQ(Selection(), "hello");
    Type("x");
    EXPECT_EQ(mEdit.mString, "x");
    EXPECT_EQ(mEdit.mCursorPos, 1);
    EXPECT_EQ(mEdit.mHilitePos, -1);
    // SetText leaves the undo state alone: the step before the replacing keystroke comes back.
    mEdit.KeyChar(kUndo);
    EXPECT_EQ(mEdit.mString, "hello");
}

TEST_F(EditWidgetTest, CursorKeysMoveByCharacterWordAndSelection)
{
    mEdit.SetText("abc def", true);
    Key(kEnd);
    EXPECT_EQ(mEdit.mHilitePos, -1);
    const struct
    {
        int mKey;
        bool mShift;
        bool mCtrl;
        int mCursor;
        const char* mSelected;
    } steps[] = {
        {kLeft, false, true, 4, ""},      {kLeft, false, true, 0, ""},     {kRight, false, true, 4, ""},
        {kRight, false, true, 7, ""},     {kLeft, true, false, 6, "f"},    {kLeft, true, true, 4, "def"},
        {kLeft, false, false, 4, ""},     {kRight, true, false, 5, "d"},   {kRight, false, false, 5, ""},
        {kHome, true, false, 0, "abc d"}, {kRight, false, false, 5, ""},   {kEnd, false, false, 7, ""},
    };
    for (const auto& step : steps)
    {
        Key(step.mKey, step.mShift, step.mCtrl);
        EXPECT_EQ(mEdit.mCursorPos, step.mCursor) << step.mKey << " " << step.mShift << step.mCtrl;
        EXPECT_EQ(Selection(), step.mSelected) << step.mKey << " " << step.mShift << step.mCtrl;
    }
}

TEST_F(EditWidgetTest, ClipboardCopiesCutsAndPastesWithinTheLimits)
{
    mEdit.SetText("abc def", true);
    mEdit.KeyChar(kCopy);
    EXPECT_EQ(Platform::GetClipboardText(), "abc def");
    EXPECT_EQ(Selection(), "abc def");

    // Paste replaces the selection, stops at the line break and drops what the font cannot show
    // or the listener refuses.
    mListener.mRefusedChars = "z";
    Platform::SetClipboardText("xqyz1\r\nnext");
    mEdit.KeyChar(kPaste);
    EXPECT_EQ(mEdit.mString, "xy1");
    EXPECT_EQ(mEdit.mCursorPos, 3);

    Key(kHome, true);
    mEdit.KeyChar(kCut);
    EXPECT_EQ(Platform::GetClipboardText(), "xy1");
    EXPECT_EQ(mEdit.mString, "");

    mEdit.mMaxChars = 5;
    Platform::SetClipboardText("123456789");
    mEdit.KeyChar(kPaste);
    EXPECT_EQ(mEdit.mString, "12345");
    EXPECT_EQ(mEdit.mCursorPos, 5);

    // A password field copies its mask.
    mEdit.mPasswordChar = '*';
    mEdit.SetText("secret", true);
    mEdit.KeyChar(kCopy);
    EXPECT_EQ(Platform::GetClipboardText(), "******");
}

TEST_F(EditWidgetTest, RefusedKeysCharactersAndTextsChangeNothing)
{
    Type("ab");
    Type("!");  // the listener refuses any text with '!'
    EXPECT_EQ(mEdit.mString, "ab");
    EXPECT_EQ(mEdit.mCursorPos, 2);
    // The refusal left the undo state where the typing put it.
    mEdit.KeyChar(kUndo);
    EXPECT_EQ(mEdit.mString, "");
    mEdit.KeyChar(kUndo);
    mListener.mRefusedKey = kBack;
    Key(kBack);
    EXPECT_EQ(mEdit.mString, "ab");
    // Characters the font cannot draw, control characters and, when the application says so,
    // high characters are not typed.
    mApp.mAllowHighChars = false;
    Type(std::string("q\x01\xE9", 3));
    EXPECT_EQ(mEdit.mString, "ab");
    mApp.mAllowHighChars = true;
    Type("\xE9");
    EXPECT_EQ(mEdit.mString, "ab\xE9");

    Key(kEnter);
    EXPECT_THAT(mListener.mEntered, ElementsAre("ab\xE9"));
}

TEST_F(EditWidgetTest, KeysScrollTenCharactersAtATimeAndMouseAndResizeOne)
{
    const std::string text(20, 'x');
    // 52 pixels show fewer than nine 6-pixel characters before the cursor.
    mEdit.Resize(0, 0, 60, 20);
    mEdit.SetText(text, false);
    EXPECT_EQ(mEdit.mLeftPos, 19);
    // A click left of the first visible character lands on it.
    mEdit.MouseDownButton(0, 5, 0, 1);
    EXPECT_EQ(mEdit.mCursorPos, 19);
    Key(kHome);
    EXPECT_EQ(mEdit.mLeftPos, 0);

    mEdit.SetText(text, true);
    mEdit.Resize(0, 0, 61, 20);
    EXPECT_EQ(mEdit.mLeftPos, 12);
}

TEST_F(EditWidgetTest, MouseSelectsByDragAndWholeWordsByDoubleClick)
{
    mEdit.SetText("abc def", true);
    // Boundary i is nearest from x = 6 i - 3 + 5 on.
    mEdit.MouseDownButton(14, 5, 0, 1);
    EXPECT_EQ(mEdit.mCursorPos, 2);
    mEdit.MouseDrag(33, 5);
    mEdit.MouseUpButton(33, 5, 0, 1);
    EXPECT_EQ(Selection(), "c d");

    mEdit.MouseDownButton(33, 5, 0, 2);
    mEdit.MouseUpButton(33, 5, 0, 2);
    EXPECT_EQ(Selection(), "def");
    // A click without a drag leaves no selection.
    mEdit.MouseDownButton(8, 5, 0, 1);
    mEdit.MouseUpButton(8, 5, 0, 1);
    EXPECT_EQ(mEdit.mHilitePos, -1);
}

TEST_F(EditWidgetTest, TheCaretBlinksEveryFortyOneTicksWhileFocused)
{
    mApp.mWidgetManager->SetFocus(&mEdit);
    ASSERT_TRUE(mEdit.mHasFocus);
    EXPECT_TRUE(mEdit.mShowingCursor);
    for (int i = 0; i < 40; ++i)
        mEdit.Update();
    EXPECT_TRUE(mEdit.mShowingCursor);
    mEdit.Update();
    EXPECT_FALSE(mEdit.mShowingCursor);

    // The text and the 2-pixel caret box are drawn from x 4.
    WidgetTest::TestFont font;
    mEdit.SetFont(&font);
    mEdit.SetText("ab", true);
    mEdit.KeyDown(kEnd);
    Lumo::Graphics g;
    mEdit.Draw(&g);
    auto* drawn = static_cast<WidgetTest::TestFont*>(mEdit.mFont.get());
    EXPECT_THAT(drawn->mDrawn, ElementsAre("ab @4,14", "ab @4,14"));
}
} // namespace

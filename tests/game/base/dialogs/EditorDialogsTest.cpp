/*
 * Checks the editor's dialogs, driven through the step app: the input dialog, the sliding action
 * chooser, the list's selected row, the multi-line text dialog and the wrapping multi-line field.
 * Every fixture here sets the test font as the dialog font, so the sizes and positions follow 6
 * pixels a character and 15 a line. Modal runs are scripted through mOnStep. One step acts once
 * the dialog is up (1, or 41 after the chooser's slide), and the next step answers it; the step
 * count caps each run.
 */
#include "DialogTestSupport.h"

#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "game/base/dialogs/InputDialog.h"
#include "game/base/dialogs/ListWidgetEx.h"
#include "game/base/dialogs/MultiLineEdit.h"
#include "game/base/dialogs/MultilineDlg.h"
#include "game/base/dialogs/SelectActionDlg.h"

#include <gmock/gmock.h>

namespace
{
using Dialogs::OptionPane::InputDialog;
using Dialogs::SelectActionDlg;
using KorvoEdit::MultiLineEdit;
using Lumo::Dialog;
using Lumo::Rect;

class EditorDialogTest : public DialogTest::DialogFixture
{
protected:
    // Installed before any dialog is built; DialogFixture's destructor resets the resources
    // afterwards.
    EditorDialogTest() { Dialogs::GetDialogResources().mDialogFont = &mFont; }

    // Characters go through the manager, so they reach whichever widget has the focus.
    void Type(const std::string& text)
    {
        for (char ch : text)
            Manager().KeyChar(ch);
    }
};

TEST_F(EditorDialogTest, TheInputDialogIsCentredAndAnswersEnterWithItsTextAndCancelWithNothing)
{
    {
        InputDialog free(nullptr, "Name?");
        // Centred on the 1024 x 768 screen: (1024 - 300) / 2 = 362 and (768 - 150) / 2 = 309.
        EXPECT_EQ(free.GetRect(), Rect(362, 309, 300, 150));
        EXPECT_EQ(free.mDialogHeader, "Name?");
        // The field sits on the OK button's left edge, its bottom 18 above the buttons.
        const Rect ok = free.mYesButton->GetRect();
        EXPECT_EQ(free.mEdit->GetRect(), Rect(ok.mX, ok.mY - 43, 254, 25));
        Lumo::Widget parent;
        parent.Resize(0, 0, 640, 480);
        // With a parent it centres in the parent instead: (640 - 300) / 2 = 170 and (480 - 150) /
        // 2 = 165.
        EXPECT_EQ(InputDialog(&parent, "").GetRect(), Rect(170, 165, 300, 150));
    }

    // Enter and OK give the typed text; Cancel and Esc give an empty string.
    const struct
    {
        const char* mName;
        std::function<void(InputDialog*)> mAnswer;
        const char* mResult;
    } cases[] = {
        {"Enter", [this](InputDialog*) { Key(13); }, "Lamp Post"},
        {"OK", [this](InputDialog* d) { Click(d->mYesButton.get()); }, "Lamp Post"},
        {"Cancel", [this](InputDialog* d) { Click(d->mNoButton.get()); }, ""},
        {"Esc", [this](InputDialog*) { Key(27); }, ""},
    };
    for (const auto& c : cases)
    {
        auto* dialog = new InputDialog(nullptr, "Name?");
        // Restarts the count so each run's script sees its own steps from 1.
        mApp.mSteps = 0;
        mApp.mOnStep = [&](int step) {
            if (step == 1)
            {
                EXPECT_EQ(Manager().mFocusWidget, dialog->mEdit.get());
                Type("Lamp Post");
            }
            if (step == 2)
                c.mAnswer(dialog);
            // Ends the run after 20 steps even if the dialog has not answered.
            return step < 20;
        };
        EXPECT_EQ(dialog->Run(&mApp), c.mResult) << c.mName;
        // After Run returns, the app no longer finds the dialog by its id.
        EXPECT_EQ(mApp.GetDialog(InputDialog::DIALOG_ID), nullptr);
        mApp.ProcessDeleteQueue();
    }
}

class SelectActionTest : public EditorDialogTest
{
protected:
    // Returns the chooser without adding it; each test adds it or runs it. Its target y, 768 / 2 -
    // 200 = 184, is where the slide stops.
    SelectActionDlg* Open()
    {
        auto* dialog = new SelectActionDlg();
        dialog->mTargetY = 768 / 2 - 200;
        for (const char* action : {"GoForward", "PickUp", "Inspect"})
            dialog->AddAction(action);
        return dialog;
    }
};

TEST_F(SelectActionTest, ItSlidesInThenTheVeilReaches128After16Ticks)
{
    SelectActionDlg* dialog = Open();
    // Without its picture it keeps the size its fixed places were made for, centred on 1024.
    EXPECT_EQ(dialog->GetRect(), Rect(320, -600, 384, 400));
    EXPECT_EQ(dialog->mList->GetRect(), Rect(51, 81, 280, 196));
    EXPECT_EQ(dialog->mScrollbar->GetRect(), Rect(265, 0, 15, 196));
    EXPECT_EQ(dialog->mOkButton->GetRect(), Rect(76, 337, 132, 30));
    EXPECT_EQ(dialog->mCancelButton->GetRect(), Rect(221, 336, 132, 30));
    EXPECT_EQ(dialog->mList->GetLineCount(), 3);
    mApp.AddDialogObject(dialog);

    int ticks = 0;
    // Counts frames while it slides, capped at 100 so a stuck slide cannot loop forever.
    while (dialog->mState == SelectActionDlg::SLIDING_IN && ticks < 100)
    {
        Manager().UpdateFrame();
        ++ticks;
    }
    EXPECT_EQ(ticks, 40);  // 784 pixels at 20 a tick, the last step cut short
    EXPECT_EQ(dialog->mY, 184);
    EXPECT_EQ(dialog->mVeilAlpha, 0);
    // The veil rises 8 a tick and holds at 128: reached at tick 16, with tick 17 checking that it
    // stays.
    for (int tick = 1; tick <= 17; ++tick)
    {
        Manager().UpdateFrame();
        EXPECT_EQ(dialog->mVeilAlpha, std::min(8 * tick, 128)) << tick;
    }
    mApp.KillDialogObject(dialog);
}

TEST_F(SelectActionTest, OkGivesTheClickedLineOrNothingAndEscAlwaysCancels)
{
    const struct
    {
        const char* mName;
        // -1 means no line is clicked.
        int mClickLine;  // -1 none
        bool mOk;        // else Esc
        bool mRelease;   // the press's release comes on the button
        const char* mAction;
    } cases[] = {
        {"OK", 1, true, true, "PickUp"},
        {"OK pressed, released elsewhere", 2, true, false, "Inspect"},
        {"OK without a line", -1, true, true, ""},
        {"Esc after a line", 1, false, false, ""},
    };
    for (const auto& c : cases)
    {
        SelectActionDlg* dialog = Open();
        mApp.mSteps = 0;
        mApp.mOnStep = [&](int step) {
            // The slide takes 40 steps, so at step 41 the chooser is in place and holds the focus.
            if (step == 41)
            {
                EXPECT_EQ(Manager().mFocusWidget, dialog);
                if (c.mClickLine >= 0)
                    dialog->ListClicked(0, c.mClickLine, 1);
            }
            if (step == 42 && c.mOk)
            {
                if (c.mRelease)
                {
                    Click(dialog->mOkButton.get());
                }
                else
                {
                    // Press only, with no release. OK is pressed first, and the expected "Inspect"
                    // shows that the later Cancel press changes nothing.
                    dialog->ButtonPress(Dialog::ID_OK);
                    dialog->ButtonPress(Dialog::ID_CANCEL);  // the first press decides
                }
            }
            if (step == 42 && !c.mOk)
                Key(27);
            return step < 200;
        };
        EXPECT_EQ(dialog->Run(), c.mAction) << c.mName;
        // A release on the button answers at once; a slide out ends on its own.
        EXPECT_EQ(mApp.mSteps, c.mRelease ? 42 : 42 + 40 + 1) << c.mName;
        mApp.ProcessDeleteQueue();
    }
}

TEST_F(EditorDialogTest, TheSelectedRowLiesOnItsPictureOrInAnOutline)
{
    Dialogs::ListWidgetEx list(0, &mFont, nullptr);
    list.Resize(0, 0, 100, 60);
    for (const char* line : {"one", "two", "three"})
        list.AddLine(line, false);
    // A transparent background lets the white screen show wherever the list draws nothing.
    list.SetColor(Lumo::ListWidget::COLOR_BKG, Lumo::Color(0, 0, 0, 0));
    list.SetColor(Lumo::ListWidget::COLOR_SELECT, Lumo::Color(0, 0, 255));
    list.mDrawOutline = false;
    list.SetSelect(1);
    for (bool withImage : {false, true})
    {
        // A green 10 x 10 picture. Alike allows the one-step rounding of the blend.
        list.mSelectedImage = withImage ? DialogTest::Picture(10, 10, 0xFF00FF00) : nullptr;
        auto screen = DialogTest::Picture(100, 60, 0xFFFFFFFF);
        Lumo::Graphics g(screen.get());
        list.Draw(&g);
        // Alpha is forced opaque so the pixels compare as full ARGB values.
        auto pixel = [&](int x, int y) { return screen->GetBits()[y * 100 + x] | 0xFF000000u; };
        // Line 1 spans y 19 to 33 (4 + 15 a line).
        if (withImage)
        {
            EXPECT_TRUE(DialogTest::Alike(pixel(50, 26), 0xFF00FF00u));
            EXPECT_TRUE(DialogTest::Alike(pixel(50, 19), 0xFF00FF00u));
        }
        else
        {
            // Without a picture, the row's top edge and left column are blue while its middle
            // stays white.
            EXPECT_EQ(pixel(50, 19), 0xFF0000FFu);
            EXPECT_EQ(pixel(0, 26), 0xFF0000FFu);
            EXPECT_EQ(pixel(50, 26), 0xFFFFFFFFu);
        }
        EXPECT_EQ(pixel(50, 10), 0xFFFFFFFFu);  // line 0 is not selected
    }
}

TEST_F(EditorDialogTest, EditMultilineTextGivesTheEditedTextAfterOkOnlyAndIsOnlyRemoved)
{
    const struct
    {
        const char* mName;
        std::function<void()> mAnswer;
        const char* mResult;
    } cases[] = {
        {"OK", [this] { Click(static_cast<Dialog*>(mApp.GetDialog(KorvoEdit::MultilineDlg::DIALOG_ID))->mYesButton.get()); },
         "first line!"},
        {"Cancel", [this] { Click(mApp.GetDialog(KorvoEdit::MultilineDlg::DIALOG_ID)->mNoButton.get()); },
         "first line"},
        {"Esc", [this] { Key(27); }, "first line"},
    };
    for (const auto& c : cases)
    {
        mApp.mSteps = 0;
        mApp.mOnStep = [&](int step) {
            if (step == 1)
            {
                auto* dialog = static_cast<KorvoEdit::MultilineDlg*>(mApp.GetDialog(KorvoEdit::MultilineDlg::DIALOG_ID));
                // The dialog is 512 x 384; its top at (768 - 384) / 2 = 192 centres it vertically.
                EXPECT_EQ(dialog->GetRect(), Rect(122, 192, 512, 384));
                EXPECT_EQ(dialog->mEdit->GetRect(), Rect(24, 24, 464, 312));
                EXPECT_EQ(Manager().mFocusWidget, dialog->mEdit.get());
                // The cursor starts at 10, the length of "first line", so the typed "!" is
                // appended.
                EXPECT_EQ(dialog->mEdit->mCursorPos, 10);
                Type("!");
            }
            if (step == 2)
                c.mAnswer();
            return step < 20;
        };
        EXPECT_EQ(KorvoEdit::EditMultilineText("first line", &mFont), c.mResult) << c.mName;
        EXPECT_EQ(mApp.GetDialog(KorvoEdit::MultilineDlg::DIALOG_ID), nullptr);
        // The modal run leaves no entry on the modal stack.
        EXPECT_TRUE(Manager().mModalStack.empty());
    }
}

// The test font: 6 pixels a character, 15 a line. A field 68 wide wraps at 60: "aaaa bbbb " fills
// the first line and "cccc" goes to the second.
class MultiLineEditTest : public EditorDialogTest
{
protected:
    MultiLineEditTest()
    {
        mEdit.SetFont(&mFont);
        mEdit.Resize(0, 0, 68, 40);
        mEdit.SetText("aaaa bbbb cccc", true);
    }
    MultiLineEdit mEdit{0, nullptr};
};

TEST_F(MultiLineEditTest, TheCaretStandsAfterTheTextOfItsWrappedLine)
{
    const struct
    {
        int mIndex;
        Lumo::Point mCaret;
    } cases[] = {{0, {0, 0}}, {4, {24, 0}}, {9, {54, 0}}, {10, {60, 0}}, {11, {6, 15}}, {14, {24, 15}}};
    for (const auto& c : cases)
        EXPECT_EQ(mEdit.GetCaretPosition(c.mIndex), c.mCaret) << c.mIndex;
    MultiLineEdit empty(0, nullptr);
    empty.SetFont(&mFont);
    empty.Resize(0, 0, 68, 40);
    EXPECT_EQ(empty.GetCaretPosition(0), Lumo::Point(0, 0));  // not a line above the field
}

TEST_F(MultiLineEditTest, APointFindsTheCharacterUnderItOnItsWrappedLine)
{
    // Points in the field; the text starts 4 pixels in.
    const struct
    {
        int mX, mY;
        int mIndex;
    } cases[] = {
        {4, 5, 0},   {29, 5, 4},   {63, 5, 9},    // the character under the point
        {200, 5, 10},                             // past the line's end: its end
        {4, 20, 10}, {11, 20, 11}, {104, 20, 14}, // the second line
        {4, 100, 14},                             // below the text: its end
    };
    for (const auto& c : cases)
        EXPECT_EQ(mEdit.GetCharAt(c.mX, c.mY), c.mIndex) << c.mX << "," << c.mY;
}

TEST_F(MultiLineEditTest, SettingTextPutsTheCursorAtTheEndAndScrollsTheCaretIntoView)
{
    // At 20 pixels high only one line fits, so the caret has to be scrolled to.
    mEdit.Resize(0, 0, 68, 20);
    // Wraps into "aaaa bbbb ", "cccc dddd " and "eeee", with the cursor at the end, index 24, and
    // no highlight (-1).
    mEdit.SetText("aaaa bbbb cccc dddd eeee", false);
    EXPECT_EQ(mEdit.mCursorPos, 24);
    EXPECT_EQ(mEdit.mHilitePos, -1);
    EXPECT_EQ(mEdit.mScrollY, 25);  // the third line's bottom (45) at the field's (20)
    // With true, the same text leaves the scroll at 0.
    mEdit.SetText("aaaa bbbb cccc dddd eeee", true);
    EXPECT_EQ(mEdit.mScrollY, 0);
}
} // namespace

/*
 * Checks the game's message and confirm boxes: their size as the text grows, which input answers
 * yes, their header and colours, and that nothing is shown without an application. WithBox runs a
 * box modally and acts on it at step 1, looking it up by id 237. Setting mLeaving makes the step
 * loop return early, so the box ends with no answer given.
 */
#include "DialogTestSupport.h"

#include "game/base/dialogs/MessageBoxes.h"

namespace
{
using namespace GameScreens;
using Lumo::Dialog;
using Lumo::Rect;

class MessageBoxTest : public DialogTest::DialogFixture
{
protected:
    MessageBoxTest() { Dialogs::GetDialogResources().mDialogFont = &mFont; }

    // Runs the box, doing what act does with it at the first step.
    template <typename Show>
    void WithBox(Show show, const std::function<void(Dialog*)>& act)
    {
        mApp.mSteps = 0;
        mApp.mOnStep = [&](int step) {
            // Acts only at step 1, and only if the box is up.
            if (Dialog* box = mApp.GetDialog(237); box && step == 1)
                act(box);
            // Returning false stops the modal loop, either after 20 steps or as soon as mLeaving
            // is set.
            return step < 20 && !mLeaving;
        };
        show();
        EXPECT_EQ(mApp.GetDialog(237), nullptr);
        mApp.ProcessDeleteQueue();
        // Cleared here so a leaving case does not end the next run.
        mLeaving = false;
    }

    bool mLeaving = false;  // the program is leaving its loop
};

TEST_F(MessageBoxTest, ABoxGrowsOneLineForEvery254PixelsOfText)
{
    // The test font is 6 pixels a character and 15 high.
    const struct
    {
        int mChars;
        Lumo::Widget* mParent;
        Rect mBox;
    } cases[] = {
        {42, nullptr, {362, 309, 300, 150}},  // 252 pixels: no extra line
        {43, nullptr, {362, 302, 300, 165}},  // 258: one
        {85, nullptr, {362, 294, 300, 180}},  // 510: two
        {0, nullptr, {362, 309, 300, 150}},
    };
    Lumo::Widget parent;
    parent.Resize(0, 0, 640, 480);
    for (const auto& c : cases)
    {
        for (Lumo::Widget* p : {c.mParent, &parent})
        {
            const std::string text(c.mChars, 'x');
            Rect seen;
            WithBox([&] { ShowMessageBox(text, p); }, [&](Dialog* box) {
                seen = box->GetRect();
                box->ButtonClick(Dialog::ID_OK);
            });
            Rect expected = c.mBox;
            if (p)
            {
                // In a 640 x 480 parent the box sits (1024 - 640) / 2 = 192 left and (768 - 480) /
                // 2 = 144 higher than on the screen.
                expected.mX -= 192;
                expected.mY -= 144;
            }
            EXPECT_EQ(seen, expected) << c.mChars << (p ? " in a 640 x 480 parent" : "");
        }
    }
}

TEST_F(MessageBoxTest, TheConfirmBoxIsTrueOnlyForYesWhetherClickedOrKeyed)
{
    mApp.SetString("IDS_CONFIRM_BOX_HEADER", "Sure?");
    mApp.SetString("IDS_OK", "Fine");
    const struct
    {
        const char* mName;
        std::function<void(Dialog*)> mAct;
        bool mYes;
    } cases[] = {
        {"Yes", [this](Dialog* box) { Click(box->mYesButton.get()); }, true},
        {"No", [this](Dialog* box) { Click(box->mNoButton.get()); }, false},
        {"Enter", [this](Dialog*) { Key(13); }, true},
        {"Esc", [this](Dialog*) { Key(27); }, false},
        {"leaving", [this](Dialog*) { mLeaving = true; }, false},
    };
    for (const auto& c : cases)
    {
        // Starts opposite to the expected answer, so the check proves that ShowConfirmBox set it.
        bool answer = !c.mYes;
        Dialog* seen = nullptr;
        WithBox([&] { answer = ShowConfirmBox("Delete it?", nullptr); }, [&](Dialog* box) {
            seen = box;
            EXPECT_EQ(box->mDialogHeader, "Sure?");
            EXPECT_EQ(box->mDialogLines, "Delete it?");
            EXPECT_EQ(box->mDialogFooter, "");
            EXPECT_EQ(box->GetColor(1), Lumo::Color(251, 226, 209));
            EXPECT_EQ(box->GetColor(4), Lumo::Color(0, 0, 0));
            EXPECT_EQ(Manager().mFocusWidget, box);
            c.mAct(box);
        });
        // Proves the act ran; otherwise the answer check alone could pass unnoticed.
        EXPECT_TRUE(seen) << c.mName;
        EXPECT_EQ(answer, c.mYes) << c.mName;
    }
}

TEST_F(MessageBoxTest, TheMessageBoxHasOneOkButtonThatEnterAndEscBothPress)
{
    mApp.SetString("IDS_MESSAGE_BOX_HEADER", "Note");
    mApp.SetString("IDS_OK", "Fine");
    for (int key : {13, 27})
    {
        int result = 0;
        WithBox([&] { ShowMessageBox("Saved.", nullptr); }, [&](Dialog* box) {
            EXPECT_EQ(box->mDialogHeader, "Note");
            EXPECT_EQ(box->mYesButton->mLabel, "Fine");
            // The message box has only one button: Enter and Esc both press it.
            EXPECT_FALSE(box->mNoButton);
            EXPECT_EQ(box->GetColor(2), Lumo::Color(246, 220, 171));
            EXPECT_EQ(box->GetColor(4), Lumo::Color(255, 255, 255));
            Key(key);
            result = box->mResult;
        });
        EXPECT_EQ(result, Dialog::ID_OK) << key;
    }
}

// A plain test with no fixture, so no application exists; the confirm box gives false and the
// message box returns without showing anything.
TEST(MessageBoxes, WithoutAnApplicationNothingIsAsked)
{
    ASSERT_EQ(Lumo::gLumoApp, nullptr);
    EXPECT_FALSE(ShowConfirmBox("Quit?", nullptr));
    ShowMessageBox("Hello", nullptr);
}
} // namespace

/*
 * Tests Dialog against a StepApp, a TestApp whose update step runs a test-supplied script and logs
 * dialog button presses and clicks. The tests cover button layout and captions, colours, preferred
 * height, drawing, and the WaitForResult loop. In that loop each call to UpdateAppStep lets the
 * script click, stop, or kill the dialog. The fixture declares mClock before mApp, so the clock
 * exists when the app is constructed with it.
 */
#include "framework/app/TestApp.h"
#include "WidgetTestSupport.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/DialogListener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{
using testing::ElementsAre;
using Lumo::Dialog;

// An application whose update step runs a script, so WaitForResult can be driven tick by tick.
class StepApp : public LumoTest::TestApp
{
public:
    using TestApp::TestApp;
    // Counts steps and returns the script's answer for the current step number, or true when no
    // script is set. Returning false at step 5 ends WaitForResult after exactly five steps.
    bool UpdateAppStep(bool* updated) override
    {
        ++mSteps;
        return mOnStep ? mOnStep(mSteps) : true;
    }
    void DialogButtonPress(int dialogId, int buttonId) override
    {
        mLog.push_back("press " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    void DialogButtonClick(int dialogId, int buttonId) override
    {
        mLog.push_back("click " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }

    int mSteps = 0;
    std::function<bool(int)> mOnStep;
    std::vector<std::string> mLog;
};

class DialogTest : public testing::Test
{
protected:
    // Initialisation follows declaration order, so mClock(1000) runs before mApp receives it.
    DialogTest() : mClock(1000), mApp(mClock) {}

    // Clicks the centre of a button through the manager, as the mouse would.
    void Click(Lumo::ButtonWidget* button)
    {
        // Integer halving picks the centre pixel of the button in the manager's coordinates.
        const int x = button->mX + button->mWidth / 2;
        const int y = button->mY + button->mHeight / 2;
        mApp.mWidgetManager->MouseMove(x, y);
        mApp.mWidgetManager->MouseDown(x, y, 1);
        mApp.mWidgetManager->MouseUp(x, y, 1);
    }

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    StepApp mApp;
    WidgetTest::TestFont mFont;
};

TEST_F(DialogTest, ButtonRowsAreLaidOutInTheParentsCoordinates)
{
    Dialog dialog(nullptr, nullptr, 7, false, "Head", "Body", "Foot", Dialog::BUTTONS_OK_CANCEL);
    mApp.mWidgetManager->AddWidget(&dialog);
    dialog.Resize(100, 50, 400, 200);
    // For a dialog at (100,50) sized 400x200, each button is 172x24 and inset 24 from both sides,
    // with an 8-pixel gap: 124 + 172 + 8 = 304. The row sits at 250 - 48 = 202. A result of
    // INT_MAX means no result yet.
    EXPECT_EQ(dialog.mYesButton->GetRect(), Lumo::Rect(124, 202, 172, 24));
    EXPECT_EQ(dialog.mNoButton->GetRect(), Lumo::Rect(304, 202, 172, 24));
    EXPECT_EQ(dialog.mYesButton->mLabel, "OK");
    EXPECT_EQ(dialog.mNoButton->mLabel, "CANCEL");
    EXPECT_EQ(dialog.mPriority, 1);
    EXPECT_EQ(dialog.mResult, INT_MAX);

    // The buttons are the dialog's siblings and follow it to the front.
    Lumo::Widget other;
    mApp.mWidgetManager->AddWidget(&other);
    // The buttons stay directly after the dialog, yes before no. Removing the dialog also removes
    // both buttons.
    mApp.mWidgetManager->BringToFront(&dialog);
    EXPECT_THAT(mApp.mWidgetManager->mWidgets,
                ElementsAre(&other, &dialog, dialog.mYesButton.get(), dialog.mNoButton.get()));
    mApp.mWidgetManager->RemoveWidget(&dialog);
    EXPECT_THAT(mApp.mWidgetManager->mWidgets, ElementsAre(&other));
    mApp.mWidgetManager->RemoveWidget(&other);

    // One button spans the row and carries the footer text.
    Dialog single(nullptr, nullptr, 8, false, "Head", "Body", "Go on", Dialog::BUTTONS_FOOTER);
    single.Resize(0, 0, 400, 200);
    // A single button spans 400 - 48 = 352 and takes the footer text as its label.
    EXPECT_EQ(single.mYesButton->GetRect(), Lumo::Rect(24, 152, 352, 24));
    EXPECT_EQ(single.mYesButton->mLabel, "Go on");
    EXPECT_FALSE(single.mNoButton);
    // Modes 0, 4 and -1 give a dialog with no yes button.
    for (int mode : {0, 4, -1})
        EXPECT_FALSE(Dialog(nullptr, nullptr, 9, false, "", "", "", mode).mYesButton) << mode;
}

TEST_F(DialogTest, CaptionsComeFromTheApplicationAndLabelColoursFromTheButtonImage)
{
    // A string set on the app under ID_YES replaces the yes caption, while the no caption keeps
    // "NO".
    mApp.SetString("ID_YES", "JA");
    Dialog drawn(nullptr, nullptr, 1, false, "", "", "", Dialog::BUTTONS_YES_NO);
    EXPECT_EQ(drawn.mYesButton->mLabel, "JA");
    EXPECT_EQ(drawn.mNoButton->mLabel, "NO");
    EXPECT_EQ(drawn.mButtonHeight, 24);
    EXPECT_EQ(drawn.mNoButton->GetColor(Lumo::ButtonWidget::COLOR_LABEL), Lumo::Color(0, 0, 0));
    EXPECT_EQ(drawn.mNoButton->GetColor(Lumo::ButtonWidget::COLOR_LABEL_HILITE), Lumo::Color(0, 0, 0));

    // With a 30x33 button image, the button height follows the image height and labels turn white.
    // SetColor on the dialog carries through to both buttons.
    Lumo::MemoryImage buttonImage(nullptr);
    buttonImage.Create(30, 33);
    Dialog pictured(nullptr, &buttonImage, 2, false, "", "", "", Dialog::BUTTONS_YES_NO);
    EXPECT_EQ(pictured.mButtonHeight, 33);
    EXPECT_EQ(pictured.mYesButton->GetColor(Lumo::ButtonWidget::COLOR_LABEL), Lumo::Color(255, 255, 255));
    pictured.SetColor(Dialog::COLOR_BUTTON_TEXT_HILITE, Lumo::Color(1, 2, 3));
    EXPECT_EQ(pictured.mNoButton->GetColor(Lumo::ButtonWidget::COLOR_LABEL_HILITE), Lumo::Color(1, 2, 3));
}

TEST_F(DialogTest, PreferredHeightAddsTheLinesThatAreThere)
{
    // Font height 15; one wrapped line of body text is 15 high.
    const struct
    {
        const char* mHeader;
        const char* mLines;
        const char* mFooter;
        int mMode;
        int mHeight;
    } cases[] = {
        {"", "", "", Dialog::BUTTONS_NONE, 48},
        {"Head", "", "", Dialog::BUTTONS_NONE, 48 + 15},
        {"Head", "Body", "", Dialog::BUTTONS_NONE, 48 + 15 + 10 + 15},
        {"", "Body", "Foot", Dialog::BUTTONS_NONE, 48 + 15 + 8 + 15},
        {"Head", "Body", "Foot", Dialog::BUTTONS_OK_CANCEL, 48 + 15 + 10 + 15 + 8 + 15 + 8 + 24 + 8},
        {"Head", "Body", "Foot", Dialog::BUTTONS_FOOTER, 48 + 15 + 10 + 15 + 8 + 24 + 8},
        {"", "", "", Dialog::BUTTONS_YES_NO, 48 + 24 + 8},
    };
    for (const auto& c : cases)
    {
        Dialog dialog(nullptr, nullptr, 1, false, c.mHeader, c.mLines, c.mFooter, c.mMode);
        dialog.SetHeaderFont(&mFont);
        dialog.SetLinesFont(&mFont);
        EXPECT_EQ(dialog.GetPreferredHeight(400), c.mHeight) << c.mHeader << c.mLines << c.mFooter << c.mMode;
    }
}

TEST_F(DialogTest, ClicksSetTheResultAndWaitForResultReturnsIt)
{
    // Cancel reports button id 1001 in both the press and click logs. After the wait returns, the
    // app no longer finds dialog 7.
    Dialog* dialog = mApp.DoDialog(7, true, "Head", "Body", "", Dialog::BUTTONS_OK_CANCEL);
    dialog->mDialogListener = &mApp;
    // The third step clicks Cancel.
    mApp.mOnStep = [&](int step) {
        if (step == 3)
            Click(dialog->mNoButton.get());
        return true;
    };
    EXPECT_EQ(dialog->WaitForResult(true), Dialog::ID_CANCEL);
    EXPECT_EQ(mApp.mSteps, 3);
    EXPECT_THAT(mApp.mLog, ElementsAre("press 7 1001", "click 7 1001"));
    EXPECT_EQ(mApp.GetDialog(7), nullptr);
    // Called only once the test stops touching the dialog.
    mApp.ProcessDeleteQueue();

    // The program leaving its loop, or the dialog leaving the tree, ends the wait without a result.
    dialog = mApp.DoDialog(8, true, "", "", "", Dialog::BUTTONS_YES_NO);
    // Reset so the step count and script apply only to the second dialog.
    mApp.mSteps = 0;
    mApp.mOnStep = [](int step) { return step < 5; };
    EXPECT_EQ(dialog->WaitForResult(false), INT_MAX);
    EXPECT_EQ(mApp.mSteps, 5);
    mApp.mOnStep = [&](int step) {
        // Killing the dialog during a step ends the wait with INT_MAX. ProcessDeleteQueue follows
        // afterwards.
        mApp.KillDialogById(8);
        return true;
    };
    EXPECT_EQ(dialog->WaitForResult(false), INT_MAX);
    mApp.ProcessDeleteQueue();
}

TEST_F(DialogTest, DrawnBoxHasAnOutlineTwelvePixelsInAndAShadow)
{
    Lumo::MemoryImage screen(nullptr);
    screen.Create(120, 100);
    Lumo::Graphics g(&screen);
    g.SetColor(Lumo::Color(255, 255, 255));
    g.FillRect(0, 0, 120, 100);
    Dialog dialog(nullptr, nullptr, 1, false, "Head", "Body", "Foot", Dialog::BUTTONS_NONE);
    dialog.SetHeaderFont(&mFont);
    dialog.SetLinesFont(&mFont);
    dialog.Resize(0, 0, 120, 100);
    dialog.Draw(&g);
    auto pixel = [&](int x, int y) { return screen.GetBits()[y * 120 + x] & 0xFFFFFF; };
    // Columns 11 and 12 stay white and column 13 is the first grey one. The shadow halves white
    // along the right and bottom, but it is offset, so (6,94) stays white.
    EXPECT_EQ(pixel(12, 40), 0xFFFFFFu);
    EXPECT_EQ(pixel(13, 40), 0x505050u);
    EXPECT_EQ(pixel(11, 40), 0xFFFFFFu);
    EXPECT_NEAR(static_cast<int>(pixel(114, 50) & 0xFF), 127, 2);
    EXPECT_NEAR(static_cast<int>(pixel(50, 94) & 0xFF), 127, 2);
    EXPECT_EQ(pixel(6, 94), 0xFFFFFFu);

    // Header, lines and footer, each below the last; the lines centred by default.
    auto* header = static_cast<WidgetTest::TestFont*>(dialog.mHeaderFont.get());
    auto* lines = static_cast<WidgetTest::TestFont*>(dialog.mLinesFont.get());
    // The 24-pixel texts are centred at x (120 - 24) / 2 = 48. The footer is drawn with the header
    // font, and the body with the lines font.
    EXPECT_THAT(header->mDrawn, ElementsAre("Head @48,36", "Foot @48,87"));
    EXPECT_THAT(lines->mDrawn, ElementsAre("Body @48,61"));
}
} // namespace

/*
 * Checks the picture-backed dialogs against solid test pictures that the fixture sets in the
 * shared dialog resources. Each test builds dialogs against a listener that logs every click and
 * whether the dialog was still in the widget tree at that moment. The tests cover where each
 * dialog and its buttons land, how a click or key answers a dialog and hands back the focus, the
 * dimmed backdrop, the fallback sizes and labels when no pictures are set, and how a bonus dialog
 * answers an opener that waits on it. Dialogs that show themselves are answered, and then the
 * delete queue is run, so that each test leaves no modal widget behind.
 */
#include "DialogTestSupport.h"

#include "framework/graphics/Graphics.h"
#include "framework/widgets/DialogListener.h"
#include "game/base/dialogs/PictureDialogs.h"

#include <gmock/gmock.h>

namespace
{
using namespace GameScreens;
using DialogTest::Picture;
using Lumo::Dialog;
using Lumo::Rect;
using testing::ElementsAre;

// A listener that notes each click and whether the dialog was still on screen when it heard it.
class Listener : public Lumo::DialogListener
{
public:
    // The listener needs the manager only to look up which widgets are still present when a click
    // arrives.
    explicit Listener(Lumo::WidgetManager& manager) : mManager(manager) {}
    void DialogButtonClick(int dialogId, int buttonId) override
    {
        // The click counts as "shown" if any widget in the manager's list is a Dialog with this
        // id; the dynamic_cast check keeps the static_cast from running on widgets that are not
        // dialogs.
        bool shown = false;
        for (Lumo::Widget* widget : mManager.mWidgets)
            shown = shown || (dynamic_cast<Dialog*>(widget) && static_cast<Dialog*>(widget)->mId == dialogId);
        // This produces entries such as "1 1000 shown"; the expected logs below pair ID_YES with
        // 1000 and ID_NO with 1001.
        mLog.push_back(std::to_string(dialogId) + " " + std::to_string(buttonId) + (shown ? " shown" : " gone"));
    }
    Lumo::WidgetManager& mManager;
    DialogTest::Lines mLog;
};

class PictureDialogTest : public DialogTest::DialogFixture
{
protected:
    PictureDialogTest()
    {
        // All three button states share one picture, so a button's normal image can be compared
        // with mButton. The seven menu dialogs share the 350x470 picture, and the two bonus
        // dialogs share the 466x330 one.
        Dialogs::DialogResources& r = Dialogs::GetDialogResources();
        r.mMenuButtonOver = mButton.get();
        r.mMenuButtonNone = mButton.get();
        r.mMenuButtonDown = mButton.get();
        for (Lumo::Image** picture : {&r.mNewGameDlg, &r.mExitGameDlg, &r.mNoProfileDlg, &r.mProfileExistsDlg,
                                      &r.mBonusScreenDlg, &r.mAboutDlg, &r.mRestartDlg})
            *picture = mMenuPicture.get();
        r.mBonusDialogBg = mBonusPicture.get();
        r.mBonusUnlockedBg = mBonusPicture.get();
    }

    // In-class initializers run before the constructor body, so these pictures exist by the time
    // their pointers are stored in the resources.
    std::unique_ptr<Lumo::MemoryImage> mMenuPicture = Picture(350, 470, 0xFFC00000);
    std::unique_ptr<Lumo::MemoryImage> mBonusPicture = Picture(466, 330, 0xFF00C000);
    std::unique_ptr<Lumo::MemoryImage> mButton = Picture(100, 34, 0x80FFFFFF);
    // This is declared after the pictures and built from the base fixture's manager.
    Listener mListener{Manager()};
};

TEST_F(PictureDialogTest, NineDialogsSitWhereThePicturesPutThemWithButtonsAtTheirOffsets)
{
    // (849 - 175, 295 - 235) for the menu's pictures, (233, 165) for the bonus ones.
    const struct
    {
        const char* mName;
        // The two bonus dialogs take no listener, so their makers ignore the argument.
        std::function<Dialog*(Lumo::DialogListener*)> mMake;
        // The menu dialogs carry ids 0 to 6 in table order, and both bonus dialogs carry 0.
        int mId;
        // Worked offsets: the two-button dialog places YES at (674+37, 60+418) = (711, 478) and NO
        // at 674+249 = 923. The one-button dialog places OK at (674+149, 60+429) = (823, 489). The
        // bonus dialogs place their button at (233+183, 165+269) = (416, 434).
        Rect mDialog;
        Rect mYes;
        Rect mNo;  // empty: one button
    } cases[] = {
        {"new game", [](auto* l) { return new ConfirmNewGameDlg(l); }, 0, {674, 60, 350, 470}, {711, 478, 100, 34},
         {923, 478, 100, 34}},
        {"exit", [](auto* l) { return new ConfirmExitGameDlg(l); }, 1, {674, 60, 350, 470}, {711, 478, 100, 34},
         {923, 478, 100, 34}},
        {"no profile", [](auto* l) { return new NoProfileSelectedDlg(l); }, 2, {674, 60, 350, 470},
         {823, 489, 100, 34}, {}},
        {"profile exists", [](auto* l) { return new ProfileExistsDlg(l); }, 3, {674, 60, 350, 470},
         {823, 489, 100, 34}, {}},
        {"bonus screen", [](auto* l) { return new BonusScreenDlg(l); }, 4, {674, 60, 350, 470}, {823, 489, 100, 34},
         {}},
        {"about", [](auto* l) { return new AboutDlg(l); }, 5, {674, 60, 350, 470}, {823, 489, 100, 34}, {}},
        {"restart", [](auto* l) { return new RestartGameDlg(l); }, 6, {674, 60, 350, 470}, {711, 478, 100, 34},
         {923, 478, 100, 34}},
        {"bonus", [](auto*) { return new BonusDlg(); }, 0, {233, 165, 466, 330}, {416, 434, 100, 34}, {}},
        {"bonus unlocked", [](auto*) { return new BonusUnlockedDlg(); }, 0, {233, 165, 466, 330},
         {416, 434, 100, 34}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Ownership depends on the family. A self-shown dialog is freed through the delete queue
        // after it is answered; any other dialog is deleted directly below.
        Dialog* dialog = c.mMake(&mListener);
        EXPECT_EQ(dialog->mId, c.mId);
        EXPECT_TRUE(dialog->IsModal());
        EXPECT_EQ(dialog->GetRect(), c.mDialog);
        EXPECT_EQ(dialog->mYesButton->GetRect(), c.mYes);
        EXPECT_EQ(dialog->mYesButton->mNormalImage, mButton.get());
        EXPECT_EQ(dialog->mYesButton->mLabel, "");
        // A zero width marks a case with only one button, where mNoButton must stay empty.
        if (c.mNo.mWidth)
            EXPECT_EQ(dialog->mNoButton->GetRect(), c.mNo);
        else
            EXPECT_FALSE(dialog->mNoButton);
        // The two families show themselves as the top modal widget; the bonus pictures wait
        // for their opener.
        const bool selfShown = InTree(dialog);
        // A dialog shows itself exactly when it derives from SelfClosingDialog.
        EXPECT_EQ(selfShown, dynamic_cast<SelfClosingDialog*>(dialog) != nullptr);
        if (selfShown)
        {
            EXPECT_EQ(Manager().mBaseModalWidget, dialog);
            dialog->ButtonClick(Dialog::ID_YES);
            // The queue is run before the next case, so at most one of these dialogs is alive at a
            // time.
            mApp.ProcessDeleteQueue();
        }
        else
        {
            delete dialog;
        }
    }
    EXPECT_TRUE(Manager().mModalStack.empty());
}

TEST_F(PictureDialogTest, TheListenerHearsTheClickThenTheDialogGoesOnceAndGivesTheFocusBack)
{
    // A plain widget stands in for the menu that holds the focus before each dialog opens.
    Lumo::Widget menu;
    Manager().AddWidget(&menu);
    Manager().SetFocus(&menu);
    for (int button : {Dialog::ID_YES, Dialog::ID_NO})
    {
        auto* dialog = new ConfirmExitGameDlg(&mListener);
        // Opening the dialog moves the focus to it.
        EXPECT_EQ(Manager().mFocusWidget, dialog);
        Click(button == Dialog::ID_YES ? dialog->mYesButton.get() : dialog->mNoButton.get());
        // A second click (a key, a late event) finds it gone and changes nothing.
        dialog->ButtonClick(Dialog::ID_YES);
        // In the NO pass, mResult still being NO proves that the later YES click was ignored.
        EXPECT_EQ(dialog->mResult, button);
        EXPECT_FALSE(InTree(dialog));
        EXPECT_FALSE(InTree(dialog->mYesButton.get()));
        EXPECT_TRUE(Manager().mModalStack.empty());
        EXPECT_EQ(Manager().mFocusWidget, &menu);
        // The dialog is only freed here, so the reads through the dialog pointer above are still
        // valid.
        mApp.ProcessDeleteQueue();  // deleted exactly once
    }
    // There is one entry per pass, and both say "shown", so the listener hears the click before
    // the dialog leaves the tree.
    EXPECT_THAT(mListener.mLog, ElementsAre("1 1000 shown", "1 1001 shown"));
    Manager().RemoveWidget(&menu);
}

// Dialog 6 has two buttons and dialog 2 has one. With two buttons, Enter (13) gives 1000 and Esc
// (27) gives 1001; with one button, both keys give 1000. A key pressed before the dialog opened,
// or space (32), gives nothing.
TEST_F(PictureDialogTest, EnterAnswersTheFirstButtonEscTheLastAndAKeyOnlyWhenItsPressCameToo)
{
    const struct
    {
        bool mYesNo;
        int mKey;
        bool mPressBeforeOpening;
        const char* mHeard;  // "" none
    } cases[] = {
        {true, 13, false, "6 1000 shown"},  {true, 27, false, "6 1001 shown"}, {false, 13, false, "2 1000 shown"},
        {false, 27, false, "2 1000 shown"}, {true, 27, true, ""},             {false, 13, true, ""},
        {true, 32, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mKey) + (c.mYesNo ? " yes/no" : " ok"));
        mListener.mLog.clear();
        // The dialog does not yet exist for this key-down, so it receives only the key-up.
        if (c.mPressBeforeOpening)
            Manager().KeyDown(c.mKey);
        Dialog* dialog = c.mYesNo ? static_cast<Dialog*>(new RestartGameDlg(&mListener))
                                  : static_cast<Dialog*>(new NoProfileSelectedDlg(&mListener));
        if (!c.mPressBeforeOpening)
            Manager().KeyDown(c.mKey);
        Manager().KeyUp(c.mKey);
        // A non-empty expected string means the listener should have heard a click.
        if (*c.mHeard)
        {
            EXPECT_THAT(mListener.mLog, ElementsAre(c.mHeard));
            EXPECT_FALSE(InTree(dialog));
        }
        else
        {
            EXPECT_TRUE(mListener.mLog.empty());
            EXPECT_TRUE(InTree(dialog));
            // A dialog that no key answered is closed here so the next case starts clear; the log
            // entry this adds is cleared at the top of the loop.
            dialog->ButtonClick(Dialog::ID_YES);
        }
        mApp.ProcessDeleteQueue();
    }
}

TEST_F(PictureDialogTest, TheWholeScreenIsDarkenedBehindTheDialogAtAlpha164)
{
    auto screen = Picture(1024, 768, 0xFFFFFFFF);
    for (bool bonus : {false, true})
    {
        // BonusDlg does not show itself, so it is owned here; the AboutDlg shows itself and is
        // answered at the end of the pass.
        std::unique_ptr<Dialog> ownedBonus;
        Dialog* dialog = nullptr;
        if (bonus)
            dialog = (ownedBonus = std::make_unique<BonusDlg>()).get();
        else
            dialog = new AboutDlg(nullptr);
        // The screen is refilled with white on each pass, so the second pass does not start from
        // corners the first pass already dimmed.
        std::fill(screen->GetBits(), screen->GetBits() + 1024 * 768, 0xFFFFFFFFu);
        screen->BitsChanged();
        Lumo::Graphics g(screen.get());
        g.Translate(dialog->mX, dialog->mY);
        // The clip covers only the dialog's rectangle, yet the checks below expect dimming at
        // screen corners outside it.
        g.ClipRect(0, 0, dialog->mWidth, dialog->mHeight);  // as the manager clips a widget
        dialog->Draw(&g);
        auto pixel = [&](int x, int y) { return screen->GetBits()[y * 1024 + x]; };
        // White under black at 164/255 leaves 91 in each channel, in every corner.
        for (auto [x, y] : {std::pair{0, 0}, {1023, 0}, {0, 767}, {1023, 767}, {500, 600}})
        {
            // Black at 164/255 over 255 leaves 255 × (255−164)/255 = 91. The tolerance of 1 allows
            // for rounding.
            EXPECT_NEAR(static_cast<int>(pixel(x, y) & 0xFF), 91, 1) << x << "," << y;
            // The lowest byte must equal the third byte, so the dimming shifts neither of those
            // two channels against the other.
            EXPECT_EQ(pixel(x, y) & 0xFF, (pixel(x, y) >> 16) & 0xFF);
        }
        // The picture itself lies on top, undimmed.
        const uint32_t expected = bonus ? 0xFF00C000u : 0xFFC00000u;
        EXPECT_TRUE(DialogTest::Alike(pixel(dialog->mX + 10, dialog->mY + 10), expected));
        if (!bonus)
            dialog->ButtonClick(Dialog::ID_YES);
    }
}

TEST_F(PictureDialogTest, WithoutItsPicturesADialogTakesItsFallbackSizeAndCanStillBeAnswered)
{
    // Assigning a default-constructed set of resources clears every picture, which forces the
    // fallback path.
    Dialogs::GetDialogResources() = Dialogs::DialogResources();
    auto* dialog = new ConfirmNewGameDlg(&mListener);
    EXPECT_EQ(dialog->GetRect(), Rect(674, 60, 350, 470));
    EXPECT_EQ(dialog->mYesButton->GetRect(), Rect(711, 478, 100, 34));
    EXPECT_EQ(dialog->mNoButton->GetRect(), Rect(923, 478, 100, 34));
    // Buttons get text labels only when there is no picture; with pictures, the label is empty.
    EXPECT_EQ(dialog->mYesButton->mLabel, "YES");
    EXPECT_EQ(dialog->mNoButton->mLabel, "NO");
    Click(dialog->mNoButton.get());
    EXPECT_THAT(mListener.mLog, ElementsAre("0 1001 shown"));
    EXPECT_FALSE(InTree(dialog));

    auto* ok = new AboutDlg(&mListener);
    EXPECT_EQ(ok->mYesButton->GetRect(), Rect(823, 489, 100, 34));
    EXPECT_EQ(ok->mYesButton->mLabel, "OK");

    // The bonus pictures keep their own offsets on their fallback size.
    BonusUnlockedDlg bonus;
    EXPECT_EQ(bonus.GetRect(), Rect(233, 165, 466, 330));
    EXPECT_EQ(bonus.mYesButton->GetRect(), Rect(416, 434, 100, 34));
    // The AboutDlg is answered so the modal stack empties; the bonus dialog on the stack is
    // destroyed at scope end.
    ok->ButtonClick(Dialog::ID_YES);
}

TEST_F(PictureDialogTest, ABonusDialogAnswersItsOpenersWaitAndTakesTheFocusOnceShown)
{
    Lumo::Widget hud;
    Manager().AddWidget(&hud);
    Manager().SetFocus(&hud);
    auto* bonus = new BonusDlg();
    mApp.AddDialogObject(bonus);
    // Returning false at step 50 stops the wait even if the key fails to answer it.
    mApp.mOnStep = [&](int step) {
        if (step == 2)
            Key(13);
        return step < 50;
    };
    EXPECT_EQ(bonus->WaitForResult(true), Dialog::ID_OK);
    // Two steps means the wait ended on the same step that delivered Enter.
    EXPECT_EQ(mApp.mSteps, 2);
    // Answering removes the dialog from the app's dialog list.
    EXPECT_EQ(mApp.GetDialog(0), nullptr);
    EXPECT_EQ(Manager().mFocusWidget, &hud);
    mApp.ProcessDeleteQueue();

    auto* unlocked = new BonusUnlockedDlg();
    mApp.AddDialogObject(unlocked);
    // The step counter is reset so the callback's step numbers start over for the second wait.
    mApp.mSteps = 0;
    mApp.mOnStep = [&](int step) {
        if (step == 1)
            Click(unlocked->mYesButton.get());
        return true;
    };
    EXPECT_EQ(unlocked->WaitForResult(true), Dialog::ID_OK);
    mApp.ProcessDeleteQueue();
    Manager().RemoveWidget(&hud);
}
} // namespace

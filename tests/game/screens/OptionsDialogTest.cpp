/*
 * Checks the options box opened over the main menu, using the ScreensFixture's app and widget
 * manager. Open builds the box, adds it as a dialog and ticks it into place. The tests then drag
 * sliders and click boxes and buttons, and read back the app's volumes, the sounds it recorded and
 * its display mode switches, which show what OK, Cancel and Esc apply. mOptions is shared by the
 * fixture and the tests: a test that kills the box itself sets it to null so TearDown does not
 * kill it again.
 */
#include "ScreensTestSupport.h"

#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Slider.h"
#include "game/screens/MainMenu.h"
#include "game/screens/MenuButtonWidget.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/ProfileScreen.h"

#include <memory>

namespace
{
using Dialogs::OptionsDialog;
using ScreensTest::kClick;
using ScreensTest::kUp;

class OptionsDialogTest : public ScreensTest::ScreensFixture
{
protected:
    void TearDown() override
    {
        // Only a box a test left alive is killed here; tests that kill their own box null mOptions
        // first.
        if (mOptions)
            mApp.KillDialogObject(mOptions);
        ScreensFixture::TearDown();
    }

    // The box opened as the menu opens it, shown after its first tick.
    OptionsDialog& Open(bool withMenu = true, bool tick = true)
    {
        // Made on first use, so several Open calls in one test share one menu.
        if (withMenu && !mMenu)
            ShowMenu();
        // Without a menu the box gets a null owner, which the last test expects to leave it
        // without an exit button.
        mOptions = new OptionsDialog(1, withMenu ? mMenu.get() : nullptr);
        mApp.AddDialogObject(mOptions);
        // With tick false the box is still in STATE_BUILT and off screen at y -600, as the first
        // test checks.
        if (tick)
            Ticks(1);
        return *mOptions;
    }

    // The slider's thumb, in screen coordinates.
    Lumo::Point Thumb(Lumo::Slider& slider)
    {
        // travel is how far the thumb's left edge can move: the track width less the thumb width,
        // and mVal from 0 to 1 picks a point along it. Example: a 300-wide track, a 20-wide thumb
        // and mVal 0.5 give travel 280 and a centre at mX + 140 + 10 = mX + 150.
        const int travel = slider.mWidth - slider.mThumbImage->GetWidth();
        return Lumo::Point(slider.mX + static_cast<int>(travel * slider.mVal) + slider.mThumbImage->GetWidth() / 2,
                           slider.mY + slider.mHeight / 2);
    }

    void Drag(Lumo::Slider& slider, int toX)
    {
        const Lumo::Point from = Thumb(slider);
        // The move before the press puts the pointer over the thumb, so the press grabs it rather
        // than landing on the track.
        Manager().MouseMove(from.mX, from.mY);
        Manager().MouseDown(from.mX, from.mY, 1);
        // One pixel per move, so the slider sees a continuous drag. The loop ends before sending
        // toX itself, so the move after it delivers the final place, also when from and to are
        // equal.
        for (int x = from.mX; x != toX; x += toX > x ? 1 : -1)
            Manager().MouseMove(x, from.mY);
        Manager().MouseMove(toX, from.mY);
        // Copied just before the release, so a test can tell sounds played during the drag from
        // those of the release.
        mSoundsBeforeRelease = mApp.mSounds;
        Manager().MouseUp(toX, from.mY, 1);
    }

    OptionsDialog* mOptions = nullptr;
    std::vector<int> mSoundsBeforeRelease;
};

TEST_F(OptionsDialogTest, OpensWithTheSettingsOutOfSightThenCentredWithTheFocus)
{
    // A sound volume of 0 is expected to leave its box clear, while music at 0.4 checks its box
    // and puts its slider at 0.4.
    mApp.SetMusicVolume(0.4);
    mApp.SetSfxVolume(0);
    mApp.mWindowed = true;
    // The box shows the stored setting, which the next start runs with too.
    mApp.mAspectCorrection = true;
    OptionsDialog& options = Open(true, false);
    // Before the first tick the box sits above the screen, yet every control already reads the
    // app's settings.
    EXPECT_EQ(options.mY, -600);
    EXPECT_TRUE(options.mWindowedBox->IsChecked());
    EXPECT_TRUE(options.mAspectBox->IsChecked());
    EXPECT_FALSE(options.mSoundBox->IsChecked());
    EXPECT_TRUE(options.mMusicBox->IsChecked());
    EXPECT_DOUBLE_EQ(options.mMusicSlider->mVal, 0.4);
    EXPECT_DOUBLE_EQ(options.mSoundSlider->mVal, 0.0);
    Ticks(1);
    // The picture covers the screen: its centred place is the corner.
    EXPECT_EQ(options.GetRect(), Lumo::Rect(0, 0, 1024, 768));
    EXPECT_EQ(Manager().mFocusWidget, &options);
    EXPECT_EQ(options.mCloseState, OptionsDialog::STATE_OPEN);
}

TEST_F(OptionsDialogTest, SlidersAndVolumeBoxesFollowEachOther)
{
    mApp.SetMusicVolume(0.5);
    mApp.SetSfxVolume(0.5);
    OptionsDialog& options = Open();
    // The target is 20 pixels left of the track, so the drag clamps the music to 0, and the box
    // follows by clearing.
    Drag(*options.mMusicSlider, options.mMusicSlider->mX - 20);
    EXPECT_EQ(mApp.GetMusicVolume(), 0.0);
    EXPECT_FALSE(options.mMusicBox->IsChecked());
    // Checked again, the music comes back at the box's volume, not the former one.
    Click(options.mMusicBox.get());
    EXPECT_DOUBLE_EQ(mApp.GetMusicVolume(), OptionsDialog::kVolumeOn);
    EXPECT_DOUBLE_EQ(options.mMusicSlider->mVal, OptionsDialog::kVolumeOn);
    // Clearing a checked sound box zeroes both the volume and its slider.
    Click(options.mSoundBox.get());
    EXPECT_EQ(mApp.GetSfxVolume(), 0.0);
    EXPECT_EQ(options.mSoundSlider->mVal, 0.0);
    // Half the track from its left edge. The thumb width shifts the exact value, so only more than
    // 0.3 is asked, along with the box checking itself again.
    Drag(*options.mSoundSlider, options.mSoundSlider->mX + options.mSoundSlider->mWidth / 2);
    EXPECT_GT(mApp.GetSfxVolume(), 0.3);
    EXPECT_TRUE(options.mSoundBox->IsChecked());
}

TEST_F(OptionsDialogTest, ASoundTrackClickPlaysASampleADragOnlyOnRelease)
{
    mApp.SetSfxVolume(0.2);
    OptionsDialog& options = Open();
    Lumo::Slider& sound = *options.mSoundSlider;
    mApp.mSounds.clear();
    // A click 5 pixels in from the track's right end jumps the value above 0.9 and plays one
    // kClick at once.
    Click(sound.mX + sound.mWidth - 5, sound.mY + sound.mHeight / 2);
    EXPECT_GT(mApp.GetSfxVolume(), 0.9);
    EXPECT_EQ(mApp.mSounds, std::vector<int>{kClick});
    mApp.mSounds.clear();
    // While the thumb moves nothing sounds; only the release plays the single kClick.
    Drag(sound, sound.mX + 40);
    EXPECT_TRUE(mSoundsBeforeRelease.empty());
    EXPECT_EQ(mApp.mSounds, std::vector<int>{kClick});
    EXPECT_LT(mApp.GetSfxVolume(), 0.3);
}

TEST_F(OptionsDialogTest, CancelRestoresBothVolumesAndTheAspect)
{
    mApp.SetMusicVolume(0.3);
    mApp.SetSfxVolume(0.6);
    mApp.mAspectCorrection = false;
    mApp.mWindowed = false;
    OptionsDialog& options = Open();
    // Dragged to the track's right edge, so the music rises to its top before Cancel must undo it.
    Drag(*options.mMusicSlider, options.mMusicSlider->mX + options.mMusicSlider->mWidth);
    Click(options.mSoundBox.get());
    Click(options.mWindowedBox.get());
    // Cleared so the counts below see only the switch from the aspect box and the one from Cancel.
    mApp.mModeSwitches.clear();
    // The aspect box applies at once: the display is set up again with the flag it reads.
    Click(options.mAspectBox.get());
    EXPECT_TRUE(mApp.mAspectCorrection);
    ASSERT_EQ(mApp.mModeSwitches.size(), 1u);
    EXPECT_TRUE(mApp.mModeSwitches[0].mForce);
    // Cancel puts back both volumes and the aspect flag and brings a second mode switch. The
    // window box's change is not applied.
    Click(options.mCancelButton.get());
    EXPECT_DOUBLE_EQ(mApp.GetMusicVolume(), 0.3);
    EXPECT_DOUBLE_EQ(mApp.GetSfxVolume(), 0.6);
    EXPECT_FALSE(mApp.mAspectCorrection);
    ASSERT_EQ(mApp.mModeSwitches.size(), 2u);
    // The window stays as it was: only OK applies the box.
    EXPECT_FALSE(mApp.mModeSwitches[1].mWindowed);
    EXPECT_EQ(options.mCloseState, OptionsDialog::STATE_CLOSING);
    Ticks(2);
    // Even after Cancel, the result read once the closing ticks have run is ID_OK.
    EXPECT_EQ(options.mResult, Lumo::Dialog::ID_OK);
}

TEST_F(OptionsDialogTest, EscAndOkApplyTheWindowBoxKeepingThe3DSetting)
{
    // Four runs: OK and Esc, each with 3D off and on. The switch must carry the app's m3D
    // unchanged.
    for (bool escape : {false, true})
        for (bool use3D : {false, true})
        {
            SCOPED_TRACE(std::string(escape ? "Esc" : "OK") + (use3D ? ", 3D" : ", 2D"));
            mApp.mWindowed = false;
            mApp.m3D = use3D;
            mApp.mModeSwitches.clear();
            OptionsDialog& options = Open();
            Click(options.mWindowedBox.get());
            if (escape)
                Key(27);
            else
                Click(options.mOkButton.get());
            ASSERT_EQ(mApp.mModeSwitches.size(), 1u);
            EXPECT_TRUE(mApp.mModeSwitches[0].mWindowed);
            EXPECT_EQ(mApp.mModeSwitches[0].mUse3D, use3D);
            // The window box asks for a switch that is not forced, unlike the aspect box in the
            // Cancel test.
            EXPECT_FALSE(mApp.mModeSwitches[0].mForce);
            EXPECT_EQ(options.mCloseState, OptionsDialog::STATE_CLOSING);
            // Killed and nulled here, so the next run opens a fresh box and TearDown does not kill
            // this one.
            mApp.KillDialogObject(mOptions);
            mOptions = nullptr;
            Ticks(1);
        }
}

TEST_F(OptionsDialogTest, ButtonsAreIgnoredWhileTheBoxOpensOrCloses)
{
    mApp.SetMusicVolume(0.5);
    OptionsDialog& options = Open(true, false);
    // Before its first tick the box drops an OK: no mode switch, and it stays in STATE_BUILT.
    options.ButtonClick(Lumo::Dialog::ID_OK);
    EXPECT_TRUE(mApp.mModeSwitches.empty());
    EXPECT_EQ(options.mCloseState, OptionsDialog::STATE_BUILT);
    Ticks(1);
    // Setting the value and calling the callback directly changes the music volume to 0.1 without
    // a drag.
    options.mMusicSlider->SetValue(0.1);
    options.SliderValueChanged(OptionsDialog::MUSIC_SLIDER, 0.1);
    Click(options.mOkButton.get());
    ASSERT_EQ(mApp.mModeSwitches.size(), 1u);
    // Cancel while closing restores nothing; a second exit asks nothing.
    mApp.mSounds.clear();
    Click(options.mCancelButton.get());
    // Once closing, Cancel restores nothing and plays nothing, and the exit button opens no dialog
    // 1.
    options.ButtonClick(OptionsDialog::EXIT_BUTTON);
    EXPECT_DOUBLE_EQ(mApp.GetMusicVolume(), 0.1);
    EXPECT_EQ(mApp.mModeSwitches.size(), 1u);
    EXPECT_EQ(OpenDialog(1), nullptr);
    EXPECT_TRUE(mApp.mSounds.empty());
}

TEST_F(OptionsDialogTest, WindowedMessagesByDesktopSize)
{
    // Each row gives a desktop size, the answer given to any question, a word expected in the
    // first message, whether a question came, and the expected box state and mForceFullscreen. The
    // 1280 by 720 row expects only a message, the box still clear and fullscreen still forced. In
    // the two 1024 by 768 rows, the answer decides both.
    const struct
    {
        const char* mName;
        int mDesktopWidth, mDesktopHeight;
        bool mAnswerYes;
        const char* mMessage;  // a word of the message shown
        bool mAsked;
        bool mBoxChecked, mStillForced;
    } cases[] = {
        {"a smaller desktop", 1280, 720, false, "too large", false, false, true},
        {"a desktop the window fills, forced", 1024, 768, true, "too large", true, true, false},
        {"a desktop the window fills, declined", 1024, 768, false, "too large", true, false, true},
        {"a larger desktop", 1600, 1200, true, "problem", false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Lumo::HeadlessDisplayParams params;
        params.mDesktop = Platform::DisplayMode{c.mDesktopWidth, c.mDesktopHeight, 32, 60};
        // The display interface is made once and given a new headless device per row, carrying
        // that row's desktop mode.
        if (!mApp.mDDInterface)
            mApp.mDDInterface = std::make_unique<Lumo::DDInterface>(&mApp);
        mApp.mDDInterface->SetDevice(std::make_unique<Lumo::HeadlessDisplayDevice>(params));
        mApp.mForceFullscreen = true;
        mApp.mWindowed = false;
        OptionsDialog& options = Open();
        std::vector<std::string> shown;
        // The step hook answers dialogs that appear during the click. Dialog 14 is recorded and
        // given OK. Dialog 237 is recorded as "question" and answered from the row. Only dialogs
        // still without a result are touched, so each is recorded once.
        mApp.mOnStep = [&](int) {
            if (Lumo::Dialog* message = mApp.GetDialog(14); message && message->mResult == Lumo::Dialog::kNoResult)
            {
                shown.push_back(message->mDialogLines);
                message->ButtonClick(Lumo::Dialog::ID_OK);
            }
            if (Lumo::Dialog* question = mApp.GetDialog(237); question && question->mResult == Lumo::Dialog::kNoResult)
            {
                shown.push_back("question");
                question->ButtonClick(c.mAnswerYes ? Lumo::Dialog::ID_YES : Lumo::Dialog::ID_NO);
            }
            return true;
        };
        Click(options.mWindowedBox.get());
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown[0].find(c.mMessage), std::string::npos) << shown[0];
        EXPECT_EQ(shown.size(), c.mAsked ? 2u : 1u);
        EXPECT_EQ(options.mWindowedBox->IsChecked(), c.mBoxChecked);
        EXPECT_EQ(mApp.mForceFullscreen, c.mStillForced);
        // Clearing the box never brings a message.
        shown.clear();
        // Set checked directly, so the click below clears it.
        options.mWindowedBox->SetChecked(true, false);
        Click(options.mWindowedBox.get());
        EXPECT_TRUE(shown.empty());
        mApp.mOnStep = nullptr;
        mApp.KillDialogObject(mOptions);
        mOptions = nullptr;
        Ticks(1);
    }
}

TEST_F(OptionsDialogTest, TheTabsAndTheExitButtonReachTheMenu)
{
    OptionsDialog& options = Open();
    ASSERT_NE(options.mExitButton, nullptr);
    // A click at this point closes the box and puts the menu's profile screen in the tree.
    Click(911, 41);
    EXPECT_EQ(options.mCloseState, OptionsDialog::STATE_CLOSING);
    ProfileScreen* profile = mMenu->GetProfileScreen();
    EXPECT_TRUE(InTree(profile));
    // Removed by hand, so the next checks start without the profile screen.
    Manager().RemoveWidget(profile);
    mApp.KillDialogObject(mOptions);

    OptionsDialog& second = Open();
    // A click at this other point also closes the box, but brings no profile screen.
    Click(684, 39);
    EXPECT_EQ(second.mCloseState, OptionsDialog::STATE_CLOSING);
    EXPECT_FALSE(InTree(profile));
    mApp.KillDialogObject(mOptions);

    OptionsDialog& third = Open();
    Click(third.mExitButton.get());
    EXPECT_EQ(third.mCloseState, OptionsDialog::STATE_CLOSING);
    // The exit button opens dialog 1, which is answered with its No button before the box is
    // killed.
    Lumo::Dialog* exit = OpenDialog(1);
    ASSERT_NE(exit, nullptr);
    Click(exit->mNoButton.get());
    mApp.KillDialogObject(mOptions);

    // Opened without a menu: no exit button, and the profile tab only closes the box.
    OptionsDialog& alone = Open(false);
    // With a null owner there is no exit button, and the profile point closes the box without
    // showing the profile screen.
    EXPECT_EQ(alone.mExitButton, nullptr);
    Click(911, 41);
    EXPECT_EQ(alone.mCloseState, OptionsDialog::STATE_CLOSING);
    EXPECT_FALSE(InTree(profile));
}
} // namespace

#include "ScreensTestSupport.h"

#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/WidgetTestSupport.h"
#include "game/minigames/shootout/ShootOutGameRoom.h"
#include "game/rooms/TextOverButtonWidget.h"
#include "game/screens/CreditScreen.h"
#include "game/screens/MainMenu.h"
#include "game/screens/MenuButtonWidget.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/ProfileScreen.h"

#include <fstream>
#include <functional>
#include <memory>
#include <utility>

namespace
{
using GameScreens::MainMenu;
using ScreensTest::kClick;
using ScreensTest::kUp;

class MainMenuTest : public ScreensTest::ScreensFixture
{
protected:
    MainMenu& ShowMenu() { return ScreensFixture::ShowMenu(&mLog); }

    // A current player with these values, and a value no reset keeps.
    void MakePlayer(const std::string& name, bool save, int level, bool completed, bool bonus, int shells)
    {
        Profiles().NewUser(name);
        Profiles().SetBool("USER_HAS_SAVE", save);
        if (level)
            Profiles().SetInt("User_Current_Level", level);
        if (completed)
            Profiles().SetBool("User_Game_Completed", true);
        if (bonus)
            Profiles().SetBool("USER_BONUS_UNLOCKED", true);
        if (shells)
            Profiles().SetInt("User_Shells_Collected", shells);
        Profiles().SetBool("IN_TUTORIAL", true);
    }

    // Returns the visibility of the first entry with that name. A missing layer fails the test and
    // answers false.
    bool LayerVisible(const std::string& name)
    {
        for (const LumoAnimation::DisplayLayerEntry& entry : mMenu->GetDisplay()->GetEntries())
            if (entry.mName == name)
                return entry.mVisible;
        ADD_FAILURE() << "no layer " << name;
        return false;
    }

    // Counts the PictureDialog widgets among the manager's widgets, so 0 means every question has
    // closed.
    int OpenPictureDialogs()
    {
        int count = 0;
        for (Lumo::Widget* widget : Manager().mWidgets)
            count += dynamic_cast<GameScreens::PictureDialog*>(widget) != nullptr;
        return count;
    }

    ScreensTest::StageLog mLog;
};

// Each button's centre, truncated to int, must match its sprite's centre. Its hover image must be
// the sprite's own image. It has no label, and its normal image is IMAGE_MENU_BUTTON_NONE.
TEST_F(MainMenuTest, ButtonsLieOverTheirLayoutSpritesAndShowThemOnlyWhenHovered)
{
    MainMenu& menu = ShowMenu();
    for (const auto& [id, sprite] : std::vector<std::pair<int, const char*>>{
             {MainMenu::BUTTON_CONTINUE, "ContinueGameButton"},
             {MainMenu::BUTTON_EXIT, "ExitButton"},
             {MainMenu::BUTTON_NEW_GAME, "NewGameButton"},
             {MainMenu::BUTTON_BONUS, "BonusButton"},
             {MainMenu::BUTTON_CREDITS, "CreditsButton"}})
    {
        Lumo::MenuButtonWidget* button = menu.FindMenuButton(id);
        ASSERT_NE(button, nullptr) << sprite;
        LumoAnimation::CSprite* over = menu.GetDisplay()->FindSprite(sprite);
        const Lumo::FPoint centre = over->GetPosition(true);
        EXPECT_EQ(button->mX + button->mWidth / 2, static_cast<int>(centre.mX)) << sprite;
        EXPECT_EQ(button->mY + button->mHeight / 2, static_cast<int>(centre.mY)) << sprite;
        EXPECT_EQ(button->mOverImage, over->GetImage().GetImage());
        EXPECT_EQ(button->mNormalImage, IMAGE_MENU_BUTTON_NONE);
        EXPECT_TRUE(button->mLabel.empty());
    }
    // The options and the profile screen open from the picture's tabs.
    for (int id : {MainMenu::BUTTON_OPTIONS, MainMenu::BUTTON_PROFILE})
        EXPECT_EQ(menu.FindButton(id), nullptr) << id;
}

// mDialog is the id given to OpenDialog, and mAnswer is only used when a dialog opens.
// mShellsAfter of -1 means the key is unset. The table shows a direct reset keeping 7 shells,
// while a reset after a Yes over a save drops them and keeps only the bonus.
TEST_F(MainMenuTest, WhatEachButtonOpensByProfileStateAndAnswer)
{
    constexpr int kNone = -1;
    constexpr int kYes = Lumo::Dialog::ID_YES;
    constexpr int kNo = Lumo::Dialog::ID_NO;
    const struct Case
    {
        const char* mName;
        bool mPlayer, mSave;
        int mLevel;
        bool mCompleted, mBonus;
        int mShells;
        int mButton;
        int mDialog;  // the picture dialog that opens, kNone for none
        int mAnswer;
        int mStarted;
        bool mReset;
        int mShellsAfter;  // -1: no count stored
    } cases[] = {
        {"no player: continue does nothing", false, false, 0, false, false, 0, MainMenu::BUTTON_CONTINUE, kNone, 0, 0,
         false, -1},
        {"no player: new game asks for one", false, false, 0, false, false, 0, MainMenu::BUTTON_NEW_GAME, 2, kYes, 0,
         false, -1},
        {"fresh: new game starts at once, keeping bonus and shells", true, false, 0, false, true, 7,
         MainMenu::BUTTON_NEW_GAME, kNone, 0, 1, true, 7},
        {"fresh without shells: no count is written back", true, false, 0, false, false, 0, MainMenu::BUTTON_NEW_GAME,
         kNone, 0, 1, true, -1},
        {"saved: new game asks; yes keeps the bonus only", true, true, 0, false, true, 7, MainMenu::BUTTON_NEW_GAME, 0,
         kYes, 1, true, -1},
        {"level above 0: new game asks; no keeps everything", true, false, 2, false, true, 7, MainMenu::BUTTON_NEW_GAME,
         0, kNo, 0, false, 7},
        {"saved: continue starts the game", true, true, 3, false, false, 5, MainMenu::BUTTON_CONTINUE, kNone, 0, 1,
         false, 5},
        {"completed: continue offers a restart keeping bonus and shells", true, true, 9, true, true, 40,
         MainMenu::BUTTON_CONTINUE, 6, kYes, 1, true, 40},
        {"completed: the restart declined", true, true, 9, true, true, 40, MainMenu::BUTTON_CONTINUE, 6, kNo, 0, false,
         40},
        {"bonus locked: the bonus explains itself", true, false, 0, false, false, 3, MainMenu::BUTTON_BONUS, 4, kYes, 0,
         false, 3},
        {"bonus unlocked: the bonus screen opens", true, false, 0, false, true, 40, MainMenu::BUTTON_BONUS, kNone, 0, 0,
         false, 40},
    };
    MainMenu& menu = ShowMenu();
    // Each case gets a new player name, so no values carry over from the previous case.
    int player = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mServices.mGamesStarted = 0;
        if (c.mPlayer)
            MakePlayer("P" + std::to_string(player++), c.mSave, c.mLevel, c.mCompleted, c.mBonus, c.mShells);
        else
            Profiles().SelectUser("");

        Click(menu.FindMenuButton(c.mButton));
        Lumo::Dialog* dialog = c.mDialog == kNone ? nullptr : OpenDialog(c.mDialog);
        EXPECT_EQ(OpenPictureDialogs(), c.mDialog == kNone ? 0 : 1);
        if (c.mDialog != kNone)
        {
            ASSERT_NE(dialog, nullptr);
            // Yes or No is chosen per case. After one tick no picture dialog may remain.
            Click(c.mAnswer == kYes ? static_cast<Lumo::Widget*>(dialog->mYesButton.get()) : dialog->mNoButton.get());
            Ticks(1);
            EXPECT_EQ(OpenPictureDialogs(), 0);
        }
        EXPECT_EQ(mServices.mGamesStarted, c.mStarted);
        if (c.mPlayer)
        {
            // A reset empties the values, keeping the bonus and, where said, the shells.
            EXPECT_EQ(Profiles().GetBool("IN_TUTORIAL", false), !c.mReset);
            EXPECT_EQ(Profiles().GetInt("User_Current_Level", 0), c.mReset ? 0 : c.mLevel);
            EXPECT_EQ(Profiles().GetBool("USER_HAS_SAVE", false), !c.mReset && c.mSave);
            EXPECT_EQ(Profiles().GetBool("USER_BONUS_UNLOCKED", false), c.mBonus);
            EXPECT_EQ(Profiles().GetInt("User_Shells_Collected", -1), c.mShellsAfter);
        }
        // Only the unlocked bonus pushes its screen. The menu leaves the widget tree, the story is
        // clicked through (at most five pages), and two clicks on its menu button bring back the
        // menu alone.
        if (c.mButton == MainMenu::BUTTON_BONUS && c.mDialog == kNone)
        {
            Settle();
            ASSERT_EQ(StageNames(), (std::vector<std::string>{"MainMenu", "Bonus"}));
            EXPECT_FALSE(InTree(&menu));
            // The shoot-out's introduction turned away, its menu button leads back to the menu.
            auto* bonus = dynamic_cast<GameScreens::ShootOutGameRoom*>(
                GameTheater::Stage::Instance().GetActors().back().GetWidget());
            ASSERT_NE(bonus, nullptr);
            Ticks(160);
            for (int page = 0; page < 5 && bonus->GetStory(); ++page)
            {
                Click(512, 384);
                Ticks(60);
            }
            ASSERT_EQ(bonus->GetStory(), nullptr);
            Click(bonus->GetMenuButton());
            Click(bonus->GetMenuButton());
            Settle();
            EXPECT_EQ(StageNames(), std::vector<std::string>{"MainMenu"});
            EXPECT_TRUE(InTree(&menu));
        }
    }
}

// From these cases the options area spans x 797..909 and y 39..72, and the profile area spans x
// 910..1022 and y 40..73. The top and left edges are included. Codes 1, -1 and 3 all open. A hit
// plays the click and up sounds, and a miss plays nothing.
TEST_F(MainMenuTest, HotAreasIncludeTheirTopAndLeftEdgesForEveryMouseButton)
{
    MainMenu& menu = ShowMenu();
    ProfileScreen* profile = menu.GetProfileScreen();
    const struct
    {
        int mX, mY, mCode;
        const char* mOpens;
    } cases[] = {
        {797, 39, 1, "options"}, {909, 72, -1, "options"}, {850, 50, 3, "options"}, {796, 50, 1, "nothing"},
        {850, 73, 1, "nothing"}, {850, 38, 1, "nothing"},  {910, 40, 1, "profile"}, {1022, 73, -1, "profile"},
        {910, 39, 1, "nothing"}, {960, 74, 1, "nothing"},  {1023, 60, 1, "nothing"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mX) + "," + std::to_string(c.mY));
        mApp.mSounds.clear();
        bool options = false;
        // options is set through the step hook when the options box comes up during the click.
        mApp.mOnStep = ClosingOptions(&options);
        Click(c.mX, c.mY, c.mCode);
        const bool profileOpen = InTree(profile);
        // The profile screen is taken off again so the next case starts with nothing open.
        if (profileOpen)
            Manager().RemoveWidget(profile);
        Ticks(1);
        const std::string opened = options ? "options" : profileOpen ? "profile" : "nothing";
        EXPECT_EQ(opened, c.mOpens);
        if (opened == "nothing")
            EXPECT_TRUE(mApp.mSounds.empty());
        else
            EXPECT_EQ(mApp.mSounds, (std::vector<int>{kClick, kUp}));
    }
}

// The question opens on the release of Esc, not on the press. Inside the question, a full Esc
// answers No. A lone later release opens it again, and Yes empties the stage and logs "MainMenu
// 0".
TEST_F(MainMenuTest, EscOnReleaseAsksAndYesTakesTheMenuOffTheStage)
{
    ShowMenu();
    Manager().KeyDown(27);
    EXPECT_EQ(OpenDialog(1), nullptr);
    Manager().KeyUp(27);
    Lumo::Dialog* exit = OpenDialog(1);
    ASSERT_NE(exit, nullptr);
    // Esc pressed and released in the question answers No; its release opens nothing new.
    Key(27);
    Ticks(1);
    EXPECT_EQ(OpenPictureDialogs(), 0);
    EXPECT_EQ(StageNames(), std::vector<std::string>{"MainMenu"});

    Manager().KeyUp(27);
    exit = OpenDialog(1);
    ASSERT_NE(exit, nullptr);
    Click(exit->mYesButton.get());
    EXPECT_TRUE(StageNames().empty());
    EXPECT_EQ(mLog.mRemoved, std::vector<std::string>{"MainMenu 0"});
}

// The menu's own pointer (cursor 11) stands again once a question is answered No with the mouse,
// whose buttons showed the hand and then the plain pointer; asked by Esc or by the Exit button.
TEST_F(MainMenuTest, TheOwnPointerIsBackAfterTheQuitQuestionIsAnsweredNo)
{
    MainMenu& menu = ShowMenu();
    Settle();
    // The same question is asked two ways, and each must end with cursor 11 both where the box
    // stood and after a move.
    const std::vector<std::pair<const char*, std::function<void()>>> asks = {
        {"Esc", [&] { Key(27); }},
        {"button", [&] { Click(menu.FindButton(MainMenu::BUTTON_EXIT)); }},
    };
    for (const auto& [how, ask] : asks)
    {
        Manager().MouseMove(300, 200);
        ASSERT_EQ(mApp.GetCursor(), 11) << how;
        ask();
        Lumo::Dialog* exit = OpenDialog(1);
        ASSERT_NE(exit, nullptr) << how;
        Click(exit->mNoButton.get());
        Ticks(1);
        EXPECT_EQ(OpenPictureDialogs(), 0) << how;
        EXPECT_EQ(mApp.GetCursor(), 11) << how << ": where the box was";
        Manager().MouseMove(310, 210);
        EXPECT_EQ(mApp.GetCursor(), 11) << how << ": moved on";
    }
}

// The options box runs while the click that opened it is still being handled. In the box a
// volume is dragged (the slider shows the system pointer) and OK clicked: once the box is gone the
// menu's own pointer stands where the mouse is, not where the box was asked for.
TEST_F(MainMenuTest, AfterASliderDragInTheOptionsBoxThePointerIsWhereTheMouseIs)
{
    ShowMenu();
    Settle();
    int cursorAfterDrag = -1;
    Lumo::Point ok;
    // The hook acts once, when the box is open and no drag has happened yet. Thumb centre = x +
    // (width - thumb width) * value + half the thumb width. It is dragged 40 pixels right, the
    // cursor is recorded, and OK is clicked at its centre.
    mApp.mOnStep = [&](int) {
        auto* box = dynamic_cast<Dialogs::OptionsDialog*>(mApp.GetDialog(Dialogs::OptionsDialog::kDialogId));
        if (!box || box->mCloseState != Dialogs::OptionsDialog::STATE_OPEN || cursorAfterDrag >= 0)
            return true;
        Lumo::Slider& music = *box->mMusicSlider;
        const int thumb = music.mX + static_cast<int>((music.mWidth - music.mThumbImage->GetWidth()) * music.mVal) +
                          music.mThumbImage->GetWidth() / 2;
        const int y = music.mY + music.mHeight / 2;
        Manager().MouseMove(thumb, y);
        Manager().MouseDown(thumb, y, 1);
        Manager().MouseMove(thumb + 40, y);
        Manager().MouseUp(thumb + 40, y, 1);
        cursorAfterDrag = mApp.GetCursor();
        ok = box->mOkButton->GetAbsolutePosition() + Lumo::Point(box->mOkButton->mWidth / 2, box->mOkButton->mHeight / 2);
        Click(ok.mX, ok.mY);
        return true;
    };
    // (850,50) lies inside the options area found in the hot-area test.
    Click(850, 50);
    Ticks(1);
    ASSERT_GE(cursorAfterDrag, 0) << "the box never opened";
    EXPECT_NE(cursorAfterDrag, 11) << "in the box the slider asks for a system pointer";
    EXPECT_EQ(OpenDialog(Dialogs::OptionsDialog::kDialogId), nullptr);
    // The mouse was last moved by the click on OK, so both the mouse position and the menu's
    // pointer must be there.
    EXPECT_EQ(std::make_pair(Manager().mMouseX, Manager().mMouseY), std::make_pair(ok.mX, ok.mY));
    EXPECT_EQ(mApp.GetCursor(), 11);
}

// What follows the mouse on the menu, its pointer and the glow under it, stands where the mouse is
// from the first frame after a screen above the menu (the profile screen) leaves, though the
// menu heard of no move; and so when the mouse moves on.
TEST_F(MainMenuTest, ThePointerAndItsGlowAreWhereTheMouseIsOnceAScreenAboveLeaves)
{
    PaintPointer();
    MainMenu& menu = ShowMenu();
    Settle();
    // A full-screen widget above the menu takes the move to (300,200). Once it is removed the menu
    // has heard no move, yet its pointer and the glow (the Mouse layer's camera) must already be
    // there.
    Lumo::Widget above;
    above.Resize(0, 0, 1024, 768);
    Manager().AddWidget(&above);
    Manager().MouseMove(300, 200);
    Manager().RemoveWidget(&above);
    LumoAnimation::CSprite* glow = menu.GetDisplay()->GetLayer("Mouse")->GetCamera();
    EXPECT_TRUE(PointerDrawnAt(300, 200));
    EXPECT_EQ(glow->GetPosition(false), Lumo::FPoint(300, 200));
    Manager().MouseMove(420, 90);
    EXPECT_TRUE(PointerDrawnAt(420, 90));
    EXPECT_EQ(glow->GetPosition(false), Lumo::FPoint(420, 90));
}

// From the cases: CaseClosed shows for a completed game. InProgress shows for a save or a level
// above 0 while the game is not completed. BonusLock shows while the bonus is locked. The bonus
// button stays enabled either way.
TEST_F(MainMenuTest, LayersFollowTheProfileWithinTwentyTicks)
{
    const struct
    {
        bool mCompleted, mSave;
        int mLevel;
        bool mBonus;
        bool mCaseClosed, mInProgress, mBonusLock;
    } cases[] = {
        {false, false, 0, false, false, false, true}, {false, true, 0, true, false, true, false},
        {false, false, 4, false, false, true, true},  {true, true, 9, true, true, false, false},
    };
    MainMenu& menu = ShowMenu();
    EXPECT_FALSE(LayerVisible("CaseClosed"));
    int player = 0;
    for (const auto& c : cases)
    {
        MakePlayer("L" + std::to_string(player++), c.mSave, c.mLevel, c.mCompleted, c.mBonus, 0);
        // Twenty ticks is the limit for the layers to follow the newly made player.
        Ticks(20);
        EXPECT_EQ(LayerVisible("CaseClosed"), c.mCaseClosed) << player;
        EXPECT_EQ(LayerVisible("InProgress"), c.mInProgress) << player;
        EXPECT_EQ(LayerVisible("BonusLock"), c.mBonusLock) << player;
        // Locked or not, the bonus answers its click.
        EXPECT_FALSE(menu.FindButton(MainMenu::BUTTON_BONUS)->mDisabled);
    }
}

// A menu standing still is not drawn again; every change of what it shows is, within five ticks.
TEST_F(MainMenuTest, TheMenuIsDrawnAgainOnlyWhenWhatItShowsChanged)
{
    MakePlayer("Still", false, 0, false, false, 0);
    MainMenu& menu = ShowMenu();
    Settle();
    ExpectDrawnAgainOnlyAfterEachChange(
        menu, {
                  {"mouse", [&] { Manager().MouseMove(300, 200); }},
                  {"layer", [&] { menu.GetDisplay()->ShowLayer("CaseClosed", true); }},
                  {"sprite", [&] { menu.GetDisplay()->FindSprite("NewGameButton")->SetVisible(true); }},
                  {"player", [&] { MakePlayer("Other", false, 0, false, false, 0); }},
              });
}

// Showing the menu fades out all music and fades in the theme, and another screen above fades it
// out. Once the theme is marked as still playing, returning to the menu makes no music calls.
TEST_F(MainMenuTest, TheThemeFadesInOnlyWhenItIsNotStillPlaying)
{
    std::vector<std::string>& calls = mApp.mMusic->mCalls;
    ShowMenu();
    EXPECT_EQ(calls, (std::vector<std::string>{"FadeOutAll", "FadeIn 0"}));
    Lumo::Widget other;
    GameTheater::Stage::Instance().SetActor("Other", &other, nullptr, true, 0);
    EXPECT_EQ(calls.back(), "FadeOut 0");
    // The screen above kept the theme playing: it is not started again.
    mApp.mMusic->mPlaying.insert(MainMenu::kMenuMusic);
    calls.clear();
    GameTheater::Stage::Instance().PopActor(0, 0);
    EXPECT_TRUE(InTree(mMenu.get()));
    EXPECT_TRUE(calls.empty());
}

// Removing the menu from the stage and destroying it writes LastUser to the registry and the
// player's level to users.dat.
TEST_F(MainMenuTest, TheLastPlayerAndThePlayersAreWrittenWhenTheMenuGoes)
{
    ShowMenu();
    MakePlayer("Ines", false, 3, false, false, 0);
    GameTheater::Stage::Instance().RemoveAllActors();
    mMenu.reset();
    std::string last;
    ASSERT_TRUE(mApp.RegistryReadString("LastUser", &last));
    EXPECT_EQ(last, "Ines");
    const std::string users = TestSupport::TempFolder::ReadFile(mAppData / "users.dat");
    EXPECT_NE(users.find("<Integer id=\"User_Current_Level\" value=\"3\""), std::string::npos) << users;
}

// Cato was made last and so is current. A new game deletes only Cato's save file, and Bram's keeps
// its contents.
TEST_F(MainMenuTest, ANewGameClearsThisPlayersFilesOnly)
{
    MainMenu& menu = ShowMenu();
    auto writeSave = [&](const std::string& player) {
        const std::string path = Profiles().GetSavePath("SaveState", player);
        Lumo::MakeDirs(Lumo::GetFileDir(path));
        std::ofstream(Platform::ResolvePath(path)) << player;
        return Platform::ResolvePath(path);
    };
    MakePlayer("Bram", false, 0, false, false, 0);
    const std::string bram = writeSave("Bram");
    MakePlayer("Cato", false, 0, false, false, 0);
    const std::string cato = writeSave("Cato");
    Click(menu.FindMenuButton(MainMenu::BUTTON_NEW_GAME));
    EXPECT_EQ(mServices.mGamesStarted, 1);
    EXPECT_FALSE(std::filesystem::exists(cato));
    EXPECT_EQ(TestSupport::TempFolder::ReadFile(bram), "Bram");
}

// With mPushGame set, new game and continue push "GameView". The player has the bonus unlocked, so
// the bonus button pushes its screen directly. After each case the stage is popped back to the
// menu.
TEST_F(MainMenuTest, ADoubleClickAsksTheStageOnce)
{
    mServices.mPushGame = true;
    const struct
    {
        int mButton;
        const char* mScreen;
    } cases[] = {{MainMenu::BUTTON_BONUS, "Bonus"}, {MainMenu::BUTTON_NEW_GAME, "GameView"},
                 {MainMenu::BUTTON_CONTINUE, "GameView"}};
    MainMenu& menu = ShowMenu();
    MakePlayer("Dara", false, 0, false, true, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mScreen);
        mServices.mGamesStarted = 0;
        // The fade covers the mouse; what still reaches the menu while it runs asks nothing:
        // the second click of the button, and Esc, whose question's Yes would pop the new screen.
        Click(menu.FindMenuButton(c.mButton));
        Ticks(3);
        menu.ButtonClick(c.mButton);
        Key(27);
        EXPECT_EQ(OpenDialog(1), nullptr);
        Settle();
        EXPECT_EQ(StageNames(), (std::vector<std::string>{"MainMenu", c.mScreen}));
        EXPECT_EQ(mServices.mGamesStarted, std::string(c.mScreen) == "GameView" ? 1 : 0);
        EXPECT_EQ(OpenPictureDialogs(), 0);
        // Clicked twice, the bonus stand-in leaves once: the menu stays.
        if (std::string(c.mScreen) == "Bonus")
        {
            Lumo::Widget* bonus = GameTheater::Stage::Instance().GetActors().back().GetWidget();
            Click(512, 384);
            bonus->MouseDown(512, 384, 1);
        }
        GameTheater::Stage::Instance().PopUntil("MainMenu", -2, 1);
        Settle();
        ASSERT_EQ(StageNames(), std::vector<std::string>{"MainMenu"});
    }
}

TEST_F(MainMenuTest, TheCreditsButtonRollsTheCreditsUntilAClick)
{
    MainMenu& menu = ShowMenu();
    Click(menu.FindMenuButton(MainMenu::BUTTON_CREDITS));
    Settle();
    EXPECT_EQ(StageNames(), (std::vector<std::string>{"MainMenu", "Credits"}));
    EXPECT_NE(dynamic_cast<Credits::CreditScreen*>(GameTheater::Stage::Instance().GetActors().back().GetWidget()), nullptr);
    Click(512, 384);
    Settle();
    EXPECT_EQ(StageNames(), std::vector<std::string>{"MainMenu"});
    EXPECT_EQ(OpenPictureDialogs(), 0);
}

TEST_F(MainMenuTest, AHighlightImageIsItsPictureDrawnTwiceAdditively)
{
    MainMenu& menu = ShowMenu();
    // No picture gives an empty handle.
    EXPECT_EQ(menu.MakeHighlightImage(nullptr).GetImage(), nullptr);
    // Pixel 0's channels 0x64, 0x32 and 0x14 double to about 0xC8, 0x64 and 0x28. Pixel 1's 0xA0
    // doubles to 0x140 and clamps to 0xFF in each channel.
    Lumo::MemoryImage picture(nullptr);
    picture.Create(2, 1);
    picture.GetBits()[0] = 0xFF643214;
    picture.GetBits()[1] = 0xFFA0A0A0;
    picture.BitsChanged();
    Lumo::SharedImageHandle highlight = menu.MakeHighlightImage(&picture);
    Lumo::MemoryImage* image = highlight.GetMemoryImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 2);
    // Twice the colour, to the blender's rounding, and clamped at white.
    const uint32_t doubled = image->GetBits()[0];
    EXPECT_NEAR((doubled >> 16) & 0xFF, 0xC8, 3);
    EXPECT_NEAR((doubled >> 8) & 0xFF, 0x64, 3);
    EXPECT_NEAR(doubled & 0xFF, 0x28, 3);
    EXPECT_EQ(image->GetBits()[1] & 0xFFFFFF, 0xFFFFFFu);
}

// The copyright line runs along the bottom edge, white ringed in black: the ring, and with it
// every descender and the closing full stop, stays inside the screen with room to spare.
TEST_F(MainMenuTest, TheCopyrightLineStandsWholeInsideTheScreen)
{
    MainMenu& menu = ShowMenu();
    Settle();
    auto draw = [&](const std::string& text) {
        if (!text.empty())
            mApp.SetString("IDS_COPYRIGHT", text);
        Lumo::MemoryImage screen(nullptr);
        screen.Create(1024, 768);
        Lumo::Graphics g(&screen);
        menu.Draw(&g);
        return std::vector<uint32_t>(screen.GetBits(), screen.GetBits() + 1024 * 768);
    };
    const std::vector<uint32_t> with = draw("");
    const std::vector<uint32_t> without = draw(" ");
    int left = 1024, right = -1, top = 768, bottom = -1;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if (with[y * 1024 + x] != without[y * 1024 + x])
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no copyright line";
    // 765 and 1021 leave at least two pixels between the line, ring included, and the bottom and
    // right edges.
    EXPECT_LE(bottom, 765) << "the line reaches the bottom edge";
    EXPECT_LE(right, 1021) << "the line reaches the right edge";
    EXPECT_GT(top, 700);
    EXPECT_GT(left, 0);
}

// The same label is drawn by a plain button and by a menu button of equal size. Both start at x
// 44, but the menu button's label sits at y 5 instead of 21, sixteen pixels higher.
TEST(MenuButtonWidget, DrawsAsAButtonWithItsLabelSixteenPixelsHigher)
{
    WidgetTest::TestFont font;
    Lumo::MemoryImage screen(nullptr);
    screen.Create(100, 34);
    std::vector<std::string> drawn;
    for (bool menu : {false, true})
    {
        std::unique_ptr<Lumo::ButtonWidget> button = menu ? std::make_unique<Lumo::MenuButtonWidget>(1, nullptr)
                                                          : std::make_unique<Lumo::ButtonWidget>(1, nullptr);
        button->mLabel = "Go";
        button->SetFont(&font);
        button->Resize(0, 0, 100, 34);
        Lumo::Graphics g(&screen);
        button->Draw(&g);
        drawn.push_back(static_cast<WidgetTest::TestFont*>(button->mFont.get())->mDrawn.at(0));
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"Go @44,21", "Go @44,5"}));
}
} // namespace

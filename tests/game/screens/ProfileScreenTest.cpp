/*
 * Checks the profile screen alone, on the stage and over the main menu. Players rebuilds the
 * profile file with the given names. Show lays a fresh screen of a given mode over the widget
 * manager. The tests click its buttons by id, type into its name field, then read back the mode,
 * the current player and any dialogs it opened. The profile database is shared: Players releases
 * it and deletes users.dat first, so each case starts with only its listed players. Screens from
 * Show are owned by the fixture; the stage test's screen is made with new and left to the stage.
 */
#include "ScreensTestSupport.h"

#include "framework/base/util/StringUtils.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/EditWidget.h"
#include "game/screens/MainMenu.h"
#include "game/screens/OptionsDialog.h"
#include "game/screens/ProfileScreen.h"

#include <cctype>
#include <memory>

namespace
{
using ScreensTest::StageLog;

class ProfileScreenTest : public ScreensTest::ScreensFixture
{
protected:
    void TearDown() override
    {
        // Removed only if still in a manager, since a screen that closed itself has already left
        // the tree.
        if (mScreen && mScreen->mWidgetManager)
            Manager().RemoveWidget(mScreen.get());
        mScreen.reset();
        ScreensFixture::TearDown();
    }

    // Players from a fresh file, one of them current (none for an empty name).
    void Players(const std::vector<std::string>& names, const std::string& current)
    {
        // Release drops the loaded database so the next Profiles() call reads the file again. The
        // file is deleted before that read, so it finds no players.
        GameState::ProfileDB::Release();
        std::filesystem::remove(mAppData / "users.dat");
        for (const std::string& name : names)
            Profiles().NewUser(name);
        Profiles().SelectUser(current);
    }

    // A screen laid over the screens, as the menu lays its own.
    ProfileScreen& Show(int mode)
    {
        if (mScreen && mScreen->mWidgetManager)
            Manager().RemoveWidget(mScreen.get());
        mScreen = std::make_unique<ProfileScreen>(mode, false, nullptr);
        Manager().AddWidget(mScreen.get());
        return *mScreen;
    }

    void ClickButton(int id)
    {
        // When the id is no button of the current mode, this fails with the mode shown. ASSERT
        // returns only from this helper, so the calling test goes on.
        Lumo::ButtonWidget* button = mScreen->FindButton(id);
        ASSERT_NE(button, nullptr) << "button " << id << " in mode " << mScreen->GetMode();
        Click(button);
        // One tick after each click lets the screen act on it before the next click.
        Ticks(1);
    }

    // Finds the first PictureDialog in the tree, answers Yes and returns its id, or -1 when none
    // is open. The cases compare this with the notice they expect.
    int OpenQuestion()
    {
        for (Lumo::Widget* widget : Manager().mWidgets)
            if (auto* dialog = dynamic_cast<GameScreens::PictureDialog*>(widget))
            {
                // The id is read before the click answers the dialog.
                const int id = dialog->mId;
                Click(dialog->mYesButton.get());
                Ticks(1);
                return id;
            }
        return -1;
    }

    std::unique_ptr<ProfileScreen> mScreen;
};

TEST_F(ProfileScreenTest, ModeMovesByPlayersAndButtons)
{
    const std::vector<std::string> five{"Ada", "Bo", "Cy", "Di", "Ed"};
    // Each row starts a screen in mStart with the given players, may type a name, clicks the
    // button ids in order, then checks the mode, the current player, the notice left open and the
    // text shown. Example: "deleting one of several" starts in mode 0 with Ada current and Bo,
    // clicks 8 then 2, and ends in mode 5 with no current player.
    const struct
    {
        const char* mName;
        int mStart;
        std::vector<std::string> mPlayers;
        const char* mCurrent;
        const char* mTyped;  // into the name field before the clicks; null: nothing typed
        std::vector<int> mClicks;
        int mMode;            // -1: the screen has closed
        const char* mCurrentAfter;
        int mQuestion;        // the notice shown, -1 none
        const char* mTold = nullptr;  // a part of the text box shown on the way; null: none
    } cases[] = {
        {"forced creation with players is the forced choice", 2, {"Ada"}, "", nullptr, {}, 5, "", -1},
        {"new with five players says why and leads to the choice", 0, five, "Ada", nullptr, {7}, 4, "Ada", -1,
         "room for five players only"},
        {"new with fewer opens the name field", 0, {"Ada", "Bo"}, "Ada", nullptr, {7}, 1, "Ada", -1},
        {"back from the name field returns", 0, {"Ada"}, "Ada", nullptr, {7, 0}, 0, "Ada", -1},
        {"deleting the last player forces a new one", 0, {"Ada"}, "Ada", nullptr, {8, 2}, 2, "", -1},
        {"deleting one of several forces a choice", 0, {"Ada", "Bo"}, "Ada", nullptr, {8, 2}, 5, "", -1},
        {"deleting declined", 0, {"Ada"}, "Ada", nullptr, {8, 3}, 0, "Ada", -1},
        {"a free slot opens the name field", 4, {"Ada", "Bo"}, "Ada", nullptr, {11}, 1, "Ada", -1},
        {"a slot chosen and accepted", 4, {"Ada", "Bo"}, "Ada", nullptr, {10, 4}, 0, "Bo", -1},
        {"back from the choice without a player", 4, {"Ada"}, "", nullptr, {0}, 4, "", 2},
        {"accepting nothing without a player", 4, {"Ada"}, "", nullptr, {4}, 4, "", 2},
        {"the forced choice accepted closes", 5, {"Ada", "Bo"}, "", nullptr, {10, 4}, -1, "Bo", -1},
        {"a name that exists is refused", 1, {"Ada"}, "Ada", "Ada", {1}, 1, "Ada", 3},
        {"a new name is created and closes", 1, {"Ada"}, "Ada", "Bo", {1}, -1, "Bo", -1},
        {"the first name is created and closes", 2, {}, "", "Cy", {1}, -1, "Cy", -1},
        {"an empty name creates nothing", 2, {}, "", "", {1}, 2, "", -1},
        {"a name of blanks creates nothing", 2, {}, "", "   ", {1}, 2, "", -1},
        {"a name of blanks creates nothing here either", 1, {"Ada"}, "Ada", "  ", {1}, 1, "Ada", -1},
        {"the first name is trimmed", 2, {}, "", " Cy  ", {1}, -1, "Cy", -1},
        {"a trimmed name that exists is refused", 1, {"Ada"}, "Ada", " Ada ", {1}, 1, "Ada", 3},
    };
    // Text boxes are answered at once and their texts kept.
    std::string told;
    // Every dialog 237 is given OK at each step and its lines appended to told, so a row's mTold
    // can match a box shown at any of its clicks.
    mApp.mOnStep = [&](int) {
        if (Lumo::Dialog* box = mApp.GetDialog(237))
        {
            told += box->mDialogLines;
            box->ButtonClick(Lumo::Dialog::ID_OK);
        }
        return true;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        told.clear();
        Players(c.mPlayers, c.mCurrent);
        ProfileScreen& screen = Show(c.mStart);
        if (c.mTyped)
        {
            ASSERT_NE(screen.GetNameField(), nullptr);
            // Emptied first, because the field opens holding a name.
            screen.GetNameField()->SetText("");
            Type(c.mTyped);
        }
        for (int id : c.mClicks)
            ClickButton(id);
        // OpenQuestion also answers the notice Yes, so none is left for the next row.
        EXPECT_EQ(OpenQuestion(), c.mQuestion);
        EXPECT_EQ(InTree(&screen), c.mMode >= 0);
        // A closed screen is ready to open in its main mode.
        EXPECT_EQ(screen.GetMode(), c.mMode >= 0 ? c.mMode : ProfileScreen::MODE_MAIN);
        EXPECT_EQ(Profiles().GetCurrentUserName(), c.mCurrentAfter);
        if (c.mTold)
            EXPECT_NE(told.find(c.mTold), std::string::npos) << told;
        else
            EXPECT_EQ(told, "");
    }
}

// A screen standing still is not drawn again; a change of the names or mode it shows is, within
// five ticks.
TEST_F(ProfileScreenTest, TheScreenIsDrawnAgainOnlyWhenWhatItShowsChanged)
{
    Players({"Ann", "Bob"}, "Ann");
    ProfileScreen& screen = Show(ProfileScreen::MODE_MAIN);
    // Ten ticks first, so the new screen has settled before each change is checked.
    Ticks(10);
    ExpectDrawnAgainOnlyAfterEachChange(screen, {
                                                    {"current player", [&] { Profiles().SelectUser("Bob"); }},
                                                    {"mode", [&] { screen.SetMode(ProfileScreen::MODE_CHANGE); }},
                                                    {"a slot's name", [&] { Profiles().NewUser("Cy"); }},
                                                });
}

TEST_F(ProfileScreenTest, TheCurrentSlotIsMarkedAndAChosenOneTakesTheMark)
{
    // A player may be called "(empty)": a slot is free only past the players.
    Players({"(empty)", "Bo", "Cy"}, "(empty)");
    ProfileScreen& screen = Show(ProfileScreen::MODE_CHANGE);
    auto marked = [&] {
        std::vector<bool> disabled;
        for (int i = 0; i < ProfileScreen::kSlotCount; ++i)
            disabled.push_back(screen.FindButton(ProfileScreen::BUTTON_FIRST_SLOT + i)->mDisabled);
        return disabled;
    };
    // The disabled button marks the current player: the first slot holds "(empty)", who is
    // current.
    EXPECT_EQ(marked(), (std::vector<bool>{true, false, false, false, false}));
    ClickButton(ProfileScreen::BUTTON_FIRST_SLOT + 2);
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, true, false, false}));
    // Clicking a slot only moves the mark and keeps the change mode; accept then makes the marked
    // player current and returns to main.
    ClickButton(ProfileScreen::BUTTON_FIRST_SLOT);
    EXPECT_EQ(screen.GetMode(), ProfileScreen::MODE_CHANGE);
    ClickButton(ProfileScreen::BUTTON_ACCEPT);
    EXPECT_EQ(Profiles().GetCurrentUserName(), "(empty)");
    EXPECT_EQ(screen.GetMode(), ProfileScreen::MODE_MAIN);
}

TEST_F(ProfileScreenTest, TheNameFieldTakesTenCharacters)
{
    Players({}, "");
    ProfileScreen& screen = Show(ProfileScreen::MODE_FORCE_NEW);
    // The field opens with a name selected, which the first key replaces.
    EXPECT_EQ(screen.GetNameField()->mString, "Player");
    // Twelve characters typed, the first ten kept.
    Type("Winterbourne");
    EXPECT_EQ(screen.GetNameField()->mString, "Winterbour");
}

// Whatever a player types of the code page is kept as typed, in the players' file too, and the
// player's folder stays a plain name.
TEST_F(ProfileScreenTest, ATypedNameKeepsEveryCharacterAcrossARestart)
{
    // Names with bytes above 127, punctuation and markup characters.
    for (const std::string& name : {std::string("Zo\xEB R\xEDos!"), std::string("A-b_c.1"),
                                    std::string("\x8C\x80 \xBD#\x99~\xFF"), std::string("'\"q\" <x>&")})
    {
        SCOPED_TRACE(name);
        Players({}, "");
        ProfileScreen& screen = Show(ProfileScreen::MODE_FORCE_NEW);
        ASSERT_NE(screen.GetNameField(), nullptr);
        Type(name);
        EXPECT_EQ(screen.GetNameField()->mString, name);
        ClickButton(ProfileScreen::BUTTON_CREATE);
        EXPECT_EQ(Profiles().GetCurrentUserName(), name);
        // Released so the name is read back from the saved file, as on a restart.
        GameState::ProfileDB::Release();
        ASSERT_EQ(Profiles().GetUserCount(), 1);
        EXPECT_EQ(Profiles().GetUserName(0), name);
        const std::string folder = Profiles().GetUserFolder(name);
        ASSERT_FALSE(folder.empty());
        // Whatever the name holds, the folder name is letters and digits only.
        for (char ch : folder)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << folder;
    }
}

TEST_F(ProfileScreenTest, TypedNamesKeepTheirFilesInTheirOwnFolder)
{
    // Names holding dots, slashes, backslashes and quotes.
    for (const std::string& name : {std::string("../up"), std::string("a/b\\c"), std::string("\"q\""),
                                    std::string("..")})
    {
        SCOPED_TRACE(name);
        Players({"keeper"}, "");
        ProfileScreen& screen = Show(ProfileScreen::MODE_FORCE_CHANGE);
        // With one player the second slot is free, so clicking it opens the name field.
        ClickButton(ProfileScreen::BUTTON_FIRST_SLOT + 1);
        ASSERT_EQ(screen.GetMode(), ProfileScreen::MODE_NEW);
        // Put in whole, as a paste would.
        screen.GetNameField()->SetText(name);
        ClickButton(ProfileScreen::BUTTON_CREATE);
        ASSERT_EQ(Profiles().GetCurrentUserName(), name);
        const std::string folder = Profiles().GetUserFolder(name);
        ASSERT_FALSE(folder.empty());
        for (char ch : folder)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << folder;
        // Two players must not share a folder.
        EXPECT_NE(folder, Profiles().GetUserFolder("keeper"));
        // The save file lies in the folder under the users folder, so separators in the typed name
        // do not move it.
        EXPECT_EQ(Profiles().GetSavePath("SaveState"),
                  Lumo::GetAppDataFolder() + "users\\" + folder + "\\SaveState.sav");
    }
}

TEST_F(ProfileScreenTest, TheModeKeyActsInDeveloperModeOnly)
{
    Players({"Ada"}, "Ada");
    ProfileScreen& screen = Show(ProfileScreen::MODE_FORCE_CHANGE);
    // Without debug keys, 'n' leaves the mode as it is.
    Manager().KeyChar('n');
    EXPECT_EQ(screen.GetMode(), ProfileScreen::MODE_FORCE_CHANGE);
    mApp.mDebugKeysEnabled = true;
    std::vector<int> modes;
    // Each pass presses 'n' once and records the mode; six presses are expected to visit modes 0
    // to 5 in order. When the mode shows a name field, focus returns to the screen so the next
    // press reaches it.
    for (int i = 0; i < 6; ++i)
    {
        Manager().KeyChar('n');
        modes.push_back(screen.GetMode());
        // Typed into a name field, the key is the name's.
        if (screen.GetNameField())
            Manager().SetFocus(&screen);
    }
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ProfileScreenTest, StandaloneItLeavesTheStageOnceAndDeletesItself)
{
    Players({}, "");
    Lumo::Widget title;
    StageLog log;
    // A logo actor is set on the stage first, so a picture lies below the screen.
    GameTheater::Stage::Instance().SetActor("DevPubLogo", &title, &log, true, 0);
    auto* screen = new ProfileScreen(ProfileScreen::MODE_FORCE_NEW, true, nullptr);
    GameTheater::Stage::Instance().SetActor("ProfileScreen", screen, &log, false, 0);
    EXPECT_TRUE(InTree(&title));
    screen->GetNameField()->SetText("");
    Type("Esme");
    // The hot areas do nothing on the stage: no menu lies below.
    Click(700, 50);
    Click(850, 50);
    // The fade covers the mouse; a second click that still reached the screen would pop the
    // picture below it.
    Click(screen->FindButton(ProfileScreen::BUTTON_CREATE));
    // A second create sent straight to the screen must not take it off the stage twice: the log
    // shows one removal, and one player exists.
    screen->ButtonClick(ProfileScreen::BUTTON_CREATE);
    Settle();
    EXPECT_EQ(StageNames(), std::vector<std::string>{"DevPubLogo"});
    EXPECT_EQ(log.mRemoved, std::vector<std::string>{"ProfileScreen 0"});
    EXPECT_EQ(Profiles().GetCurrentUserName(), "Esme");
    EXPECT_EQ(Profiles().GetUserCount(), 1);
    GameTheater::Stage::Instance().RemoveAllActors();
}

TEST_F(ProfileScreenTest, OverTheMenuItsTabsAndExitButtonReachTheMenu)
{
    Players({"Ada"}, "Ada");
    ShowMenu();
    ProfileScreen* screen = mMenu->GetProfileScreen();
    auto open = [&](int mode) {
        // Clicking the menu's profile area opens the screen; other modes are then set directly.
        Click(mMenu->mProfileArea.mX, mMenu->mProfileArea.mY);
        ASSERT_TRUE(InTree(screen));
        if (mode != ProfileScreen::MODE_MAIN)
            screen->SetMode(mode);
    };

    open(ProfileScreen::MODE_MAIN);
    // In main mode, a click at this point closes the screen.
    Click(684, 39);
    EXPECT_FALSE(InTree(screen));

    // The forced modes keep the player on the screen.
    open(ProfileScreen::MODE_FORCE_CHANGE);
    Click(684, 39);
    Click(797, 39);
    EXPECT_TRUE(InTree(screen));
    screen->SetMode(ProfileScreen::MODE_MAIN);

    // The options tab closes the screen and opens the box.
    bool options = false;
    // The fixture's hook is given the flag, which the test expects set once the options box has
    // opened.
    mApp.mOnStep = ClosingOptions(&options);
    Click(797, 39);
    EXPECT_TRUE(options);
    EXPECT_FALSE(InTree(screen));
    Ticks(1);

    open(ProfileScreen::MODE_CHANGE);
    // From the change mode, the exit button closes the screen, resets it to main mode and leaves
    // dialog 1 open for OpenQuestion.
    Lumo::ButtonWidget* exit = screen->FindButton(ProfileScreen::BUTTON_EXIT);
    ASSERT_NE(exit, nullptr);
    Click(exit);
    EXPECT_FALSE(InTree(screen));
    EXPECT_EQ(screen->GetMode(), ProfileScreen::MODE_MAIN);
    EXPECT_EQ(OpenQuestion(), 1);
}
} // namespace

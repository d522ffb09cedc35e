/*
 * Tests the line-up room against a layout each test writes. The fixture writes the silhouette
 * layout with a repository of screens, suspects and other names. It adds page rectangles and
 * buttons, a silhouette and screen position, and four mug places, any of which a test can leave
 * out. Each test enters a fresh room, clicks places or page rectangles, and reads the first mug,
 * darkness, target, sounds and completions back through the room's getters. Tests that want a
 * damaged layout write it again before entering, because the constructor always writes the
 * complete one.
 */
#include "DamagedLayoutFixture.h"

#include "game/minigames/lineup/LineUpGameRoom.h"

using GameScreens::LineUpGameRoom;

namespace
{
// The names the layout's repository lists; the damaged-layout test rewrites it from Suspect1 on,
// so that no screen frame is left.
const std::vector<std::string> kLineUpRepository = {
    "Screen1", "Screen2", "Screen3", "Suspect1", "Suspect2", "Suspect3", "Suspect4", "Suspect5", "Suspect6",
    "Suspect7", "Andrew", "Vell", "PoliceMan", "Chief", "RandSuspect1", "RandSuspect2", "RandSuspect3",
    "RandSuspect4", "RandSuspect5"};
// Centres of the four mug places, left to right; the MugPos sprites are written at these points,
// so a click here lands on a mug.
const Lumo::Point kPlaces[4] = {{200, 580}, {400, 580}, {620, 580}, {820, 580}};
// Inside LeftPageRect's clip rectangle (x 30 to 80, y 500 to 660), so a click here is a click on
// the left page.
const Lumo::Point kLeftPage{50, 580};
// Inside RightPageRect's clip rectangle (x 944 to 994, y 500 to 660).
const Lumo::Point kRightPage{970, 580};

class LineUpGameRoomTest : public MiniGameTest::DamagedLayoutFixture
{
protected:
    // Every test starts from the complete layout.
    LineUpGameRoomTest() { WriteLayout({}); }

    // Sprites named in without are left out. Only the first name also goes to the fixture, and
    // that is how names that are not sprites here, such as GameLayer or Mouse, are dropped.
    void WriteLayout(const std::vector<std::string>& without)
    {
        std::vector<MiniGameTest::LayoutSprite> sprites = {
            {"LeftPageRect", "", 50, 580, " clip_rect=\"30,500,50,160\""},
            {"RightPageRect", "", 970, 580, " clip_rect=\"944,500,50,160\""},
            {"LeftButton", "images/dot", 55, 580},
            {"RightButton", "images/dot", 969, 580},
            {"SilhouettePos", "", 210, 190, " clip_rect=\"60,60,300,260\""},
            {"ScreenPos", "", 210, 190}};
        // MugPos1 to MugPos4, one at each place.
        for (int i = 0; i < 4; ++i)
            sprites.push_back({"MugPos" + std::to_string(i + 1), "", kPlaces[i].mX, kPlaces[i].mY});
        std::vector<MiniGameTest::LayoutSprite> kept;
        for (const auto& sprite : sprites)
            if (std::find(without.begin(), without.end(), sprite.mName) == without.end())
                kept.push_back(sprite);
        MiniGameTest::LayoutFixture::WriteLayout("data/layouts/silhouette_layout.xml", kLineUpRepository, kept,
                                                 without.empty() ? std::string() : without.front());
    }

    // Enter takes ownership of the new room and returns it for the test to drive.
    LineUpGameRoom* Room() { return Enter(std::make_unique<LineUpGameRoom>()); }
    void ClickAt(const Lumo::Point& p) { Click(p.mX, p.mY); }
};
} // namespace

// With 19 repository names the first mug moves 0, 4, 8, 12 and stops at 12. A click on a page that
// cannot turn only plays the mouse-down sound. The left button hides on the first page and the
// right one on the last.
TEST_F(LineUpGameRoomTest, PagesTurnByFourAndStopAtTheEnds)
{
    LineUpGameRoom* room = Room();
    LumoAnimation::CSprite* left = room->GetDisplay()->FindSprite("LeftButton");
    LumoAnimation::CSprite* right = room->GetDisplay()->FindSprite("RightButton");
    EXPECT_FALSE(left->IsVisible());
    // One click: where it lands, the first mug expected after it, the one sound it must play, and
    // whether each page button then shows.
    struct Case
    {
        Lumo::Point mAt;
        int mFirst;
        int mSound;
        bool mLeftShown, mRightShown;
    } const cases[] = {
        {kLeftPage, 0, SOUND_SILHOUETTE_MOUSE_DOWN, false, true},
        {kRightPage, 4, SOUND_SILHOUETTE_TURN_PAGE, true, true},
        {kRightPage, 8, SOUND_SILHOUETTE_TURN_PAGE, true, true},
        {kRightPage, 12, SOUND_SILHOUETTE_TURN_PAGE, true, false},
        {kRightPage, 12, SOUND_SILHOUETTE_MOUSE_DOWN, true, false},
        {kLeftPage, 8, SOUND_SILHOUETTE_TURN_PAGE, true, true},
    };
    for (const Case& c : cases)
    {
        // Cleared each round, so Count sees only this click's sound.
        mApp.mSamples.clear();
        ClickAt(c.mAt);
        EXPECT_EQ(room->GetFirstMug(), c.mFirst);
        EXPECT_EQ(Count(c.mSound), 1);
        EXPECT_EQ(left->IsVisible(), c.mLeftShown);
        EXPECT_EQ(right->IsVisible(), c.mRightShown);
    }
}

// The target starts at 7. Each wrong pick raises the darkness by 32 (96, 128 up to 224), after
// which it holds at 225.
TEST_F(LineUpGameRoomTest, WrongPicksDarkenAndTheRightOneWinsOnce)
{
    LineUpGameRoom* room = Room();
    EXPECT_EQ(room->GetCurrentTarget(), 7);
    const int darkness[] = {96, 128, 160, 192, 224, 225, 225};
    for (int expected : darkness)
    {
        // The first place on the first page shows mug 0, never the target.
        ClickAt(kPlaces[0]);
        EXPECT_EQ(room->GetDarkness(), expected);
    }
    EXPECT_EQ(Count(SOUND_SILHOUETTE_BAD_GUESS), 7);
    Draw();
    // Andrew is the fourth mug of the second double page.
    ClickAt(kRightPage);
    // The page now starts at mug 4, so the fourth place shows mug 4 + 3 = 7, the target; winning
    // sets the darkness to 64.
    ClickAt(kPlaces[3]);
    EXPECT_EQ(mServices.mCompletions, 1);
    EXPECT_EQ(room->GetDarkness(), 64);
    // A second pick of the right mug reports no second completion.
    ClickAt(kPlaces[3]);
    EXPECT_EQ(mServices.mCompletions, 1);
}

// Two moves inside one place sound once; moving to another place sounds again.
TEST_F(LineUpGameRoomTest, HoveringAMugSoundsOnce)
{
    LineUpGameRoom* room = Room();
    room->MouseMove(kPlaces[1].mX, kPlaces[1].mY);
    room->MouseMove(kPlaces[1].mX + 1, kPlaces[1].mY);
    EXPECT_EQ(Count(SOUND_SILHOUETTE_MOUSE_OVER), 1);
    room->MouseMove(kPlaces[2].mX, kPlaces[2].mY);
    EXPECT_EQ(Count(SOUND_SILHOUETTE_MOUSE_OVER), 2);
}

// Frames share a 24-tick cycle. Three frames hold 8 ticks each (count 8 gives 1, 23 gives 2, 24
// wraps to 0), and two frames hold 12 (13 gives 1). Without frames the index is -1.
TEST_F(LineUpGameRoomTest, TheScreenFrameCycle)
{
    struct Case
    {
        int mCount, mFrames, mIndex;
    } const cases[] = {{0, 3, 0},  {7, 3, 0},   {8, 3, 1}, {23, 3, 2}, {24, 3, 0}, {25, 3, 0},
                       {12, 1, 0}, {13, 2, 1},  {5, 0, -1},
                       // More frames than ticks in the cycle: one frame a tick, never a division by zero.
                       {24, 30, 24}, {26, 30, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(LineUpGameRoom::ScreenFrameIndex(c.mCount, c.mFrames), c.mIndex) << c.mCount << "/" << c.mFrames;
}

// With only two MugPos sprites there are two places, and place 2 shows no mug.
TEST_F(LineUpGameRoomTest, TwoPlacesShowTwoMugsAndThePageStillTurnsByFour)
{
    WriteLayout({"MugPos3", "MugPos4"});
    LineUpGameRoom* room = Room();
    EXPECT_EQ(room->GetPlaceCount(), 2u);
    EXPECT_EQ(room->MugAtPlace(2), -1);
    ClickAt(kRightPage);
    // The page still turns by four, not by the two places shown.
    EXPECT_EQ(room->GetFirstMug(), 4);
    // Andrew would stand on the fourth place: he cannot be picked here.
    ClickAt(kPlaces[3]);
    EXPECT_EQ(Count(SOUND_SILHOUETTE_BAD_GUESS), 0);
    EXPECT_EQ(mServices.mCompletions, 0);
}

// Each name is dropped in turn, and the room is clicked around until its skip button ends it.
TEST_F(LineUpGameRoomTest, DamagedLayoutsNeverCrashAndTheSkipButtonStillEnds)
{
    for (const std::string name : {"Screen1", "Screen2", "Screen3", "Andrew", "Suspect1", "LeftPageRect",
                                   "RightButton", "SilhouettePos", "ScreenPos", "MugPos1", "GameLayer", "Mouse"})
    {
        SCOPED_TRACE(name);
        std::vector<std::string> without = {name};
        // Without any screen frame nothing is drawn for the screen.
        if (name == "Screen1")
            without = {"Screen1", "Screen2", "Screen3"};
        WriteLayout(without);
        // This overwrites the layout just written. Its repository now starts at Suspect1 and it
        // places no sprites.
        if (name == "Screen1")
            MiniGameTest::LayoutFixture::WriteLayout(
                "data/layouts/silhouette_layout.xml",
                std::vector<std::string>(kLineUpRepository.begin() + 3, kLineUpRepository.end()), {}, "");
        ClickAroundThenSkip<LineUpGameRoom>();
    }
}

/*
 * Drives the cups-and-balls room through clicks and ticks and checks its state, streak, level,
 * difficulty numbers and counted sounds. Room enters on the layout last written, clicks once and
 * waits for state 1 with the overlay faded. PlayRound then clicks to start a shuffle, waits for
 * state 6, checks that exactly one cup holds the ball, picks that cup or another, and waits for
 * state 1 or 11. The constructor writes the full layout, so a test that wants a damaged one
 * rewrites it before entering.
 */
#include "DamagedLayoutFixture.h"

#include "framework/base/util/CRandom.h"
#include "game/minigames/cups/CNBGameRoom.h"

#include <functional>
#include <set>

using GameScreens::CNBGameRoom;

namespace
{
const std::vector<std::string> kRepository = {"Ball",          "CupClosed",    "CupOpenLeft", "CupOpenRight",
                                              "CupOpenMiddle", "StoryOverlay", "StoryOverlay2"};

class CNBGameRoomTest : public MiniGameTest::DamagedLayoutFixture
{
protected:
    CNBGameRoomTest() { WriteLayout(""); }

    void WriteLayout(const std::string& without)
    {
        // Only repository entries are written, with no placed sprites; the name given in without
        // is left out of them.
        MiniGameTest::LayoutFixture::WriteLayout("data/layouts/cupsnballs_layout.xml", kRepository, {}, without);
    }

    // The room with its intro dismissed and faded, waiting for the first round.
    CNBGameRoom* Room()
    {
        CNBGameRoom* room = Enter(std::make_unique<CNBGameRoom>());
        Click(1, 1);
        Until([&] { return room->GetState() == 1 && room->GetOverlayAlpha() <= 0; }, 200);
        return room;
    }

    // The condition is checked before every step and at most limit ticks are stepped; if it still
    // fails, the ASSERT_TRUE records a fatal failure.
    void Until(const std::function<bool()>& done, int limit)
    {
        for (int tick = 0; tick < limit && !done(); ++tick)
            Step();
        ASSERT_TRUE(done());
    }

    void ClickCup(const CNBGameRoom& room, int cup)
    {
        const GameScreens::Coconut& c = *room.GetCups()[static_cast<size_t>(cup)];
        Click(static_cast<int>(c.mX), static_cast<int>(c.mY));
    }

    // One round: the start click, the shuffle, then a pick of the ball's cup or of another.
    void PlayRound(CNBGameRoom* room, bool right)
    {
        Click(1, 1);
        ASSERT_EQ(room->GetState(), 4);
        // The slide count is taken before the shuffle and GetSwapsLeft at its start, so the
        // difference checks that each swap left sounds exactly once.
        const int swapsBefore = Count(SOUND_CNB_CUP_SWAP_SLIDE);
        const int swaps = room->GetSwapsLeft();
        Until([&] { return room->GetState() == 6; }, 5000);
        EXPECT_EQ(Count(SOUND_CNB_CUP_SWAP_SLIDE) - swapsBefore, swaps);
        const int ball = room->BallCup();
        ASSERT_GE(ball, 0);
        int withBall = 0;
        for (const auto& cup : room->GetCups())
            withBall += cup->mHasBall ? 1 : 0;
        EXPECT_EQ(withBall, 1);
        // A wrong pick is the next cup round the ring: ball 2 gives (2 + 1) % 3 = 0.
        ClickCup(*room, right ? ball : (ball + 1) % 3);
        Until([&] { return room->GetState() == 1 || room->GetState() == 11; }, 400);
    }
};
} // namespace

TEST_F(CNBGameRoomTest, StreaksLevelsAndShufflesFollowThePicks)
{
    CNBGameRoom* room = Room();
    struct Case
    {
        bool mRight;
        int mPathSteps, mSwaps, mShuffleInterval;  // of the round played
        int mStreak, mLevel;                       // after the pick
    } const cases[] = {
        {true, 75, 20, 10, 1, 1},   {true, 50, 35, 10, 2, 2},   {false, 40, 45, 5, -1, 1},
        {false, 50, 35, 10, -2, 0}, {true, 75, 20, 10, 1, 1},   {true, 50, 35, 10, 2, 2},
        {true, 40, 45, 5, 3, 3},
    };
    // SetDifficulty sets the numbers of the round about to be played, which here follow the level
    // it starts at: 0 gives 75, 20, 10; 1 gives 50, 35, 10; 2 gives 40, 45, 5. A hit raises the
    // level by one and a miss lowers it, and the streak flips sign on a change: 2 goes to -1 on a
    // miss, -2 to 1 on a hit.
    for (const Case& c : cases)
    {
        room->SetDifficulty();
        EXPECT_EQ(room->GetPathSteps(), c.mPathSteps);
        EXPECT_EQ(room->GetSwapsLeft(), c.mSwaps);
        EXPECT_EQ(room->GetShuffleInterval(), c.mShuffleInterval);
        PlayRound(room, c.mRight);
        EXPECT_EQ(room->GetStreak(), c.mStreak);
        EXPECT_EQ(room->GetLevel(), c.mLevel);
    }
    // Level 3 ends the game in state 11; the sound counts cover all seven rounds, as nothing
    // clears the samples.
    EXPECT_EQ(room->GetState(), 11);
    EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_WIN), 1);
    EXPECT_EQ(Count(SOUND_CNB_CORRECT_GUESS), 4);
    EXPECT_EQ(Count(SOUND_CNB_INCORRECT_GUESS), 2);
    // The closing picture fades in; clicks meanwhile do nothing; then a click completes, once.
    Click(1, 1);
    EXPECT_TRUE(room->IsClosingPictureUp());
    Click(1, 1);
    EXPECT_EQ(mServices.mCompletions, 0);
    // The 51 ticks let the picture come up; of the next two clicks only the first reports a
    // completion.
    Step(51);
    Click(1, 1);
    Click(1, 1);
    EXPECT_EQ(mServices.mCompletions, 1);
}

TEST_F(CNBGameRoomTest, ThreeMissesEndTheGameAndTheEasiestLevelSwapsThrice)
{
    CNBGameRoom* room = Room();
    PlayRound(room, false);
    PlayRound(room, false);
    // After two misses SetDifficulty gives the easiest numbers, 100 path steps and 3 swaps.
    room->SetDifficulty();
    EXPECT_EQ(room->GetPathSteps(), 100);
    EXPECT_EQ(room->GetSwapsLeft(), 3);
    PlayRound(room, false);
    EXPECT_EQ(room->GetStreak(), -3);
    EXPECT_EQ(room->GetState(), 11);
    EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_LOSE), 1);
    Click(1, 1);
    Step(51);
    Click(1, 1);
    EXPECT_EQ(mServices.mCompletions, 1);
}

TEST_F(CNBGameRoomTest, WithoutAClosingPictureTheGameOverClickCompletes)
{
    // Without StoryOverlay2 there is no closing picture, so the first click after three hits
    // completes at once and the second adds nothing.
    WriteLayout("StoryOverlay2");
    CNBGameRoom* room = Room();
    for (int i = 0; i < 3; ++i)
        PlayRound(room, true);
    EXPECT_EQ(room->GetState(), 11);
    Click(1, 1);
    Click(1, 1);
    EXPECT_EQ(mServices.mCompletions, 1);
}

TEST_F(CNBGameRoomTest, HoverAndHintRules)
{
    CNBGameRoom* room = Room();
    Click(1, 1);
    Until([&] { return room->GetState() == 6; }, 5000);
    const auto& cups = room->GetCups();
    // The second move stays within cup 0 and does not sound again, so three moves give two hover
    // sounds; mRoom is the fixture's handle on the same room.
    mRoom->MouseMove(static_cast<int>(cups[0]->mX), static_cast<int>(cups[0]->mY));
    mRoom->MouseMove(static_cast<int>(cups[0]->mX) + 1, static_cast<int>(cups[0]->mY));
    mRoom->MouseMove(static_cast<int>(cups[2]->mX), static_cast<int>(cups[2]->mY));
    EXPECT_EQ(Count(SOUND_CNB_MOUSE_OVER), 2);
    EXPECT_EQ(room->GetHoveredCup(), 2);
    Draw();
    room->ShowHint();
    EXPECT_EQ(room->GetMessageAlpha(), 0);
    EXPECT_EQ(room->GetHintTimer(), 600);
}

TEST_F(CNBGameRoomTest, DamagedLayoutsNeverCrashAndTheSkipButtonStillEnds)
{
    // One name is left out per pass; ClickAroundThenSkip needs exactly one completion whether the
    // clicks or the skip button ended the room.
    for (const std::string name : {"Ball", "CupClosed", "CupOpenLeft", "CupOpenMiddle", "StoryOverlay",
                                   "StoryOverlay2", "GameLayer"})
    {
        SCOPED_TRACE(name);
        WriteLayout(name);
        ClickAroundThenSkip<CNBGameRoom>();
    }
}

// The cups draw from the program's random source: its seed alone decides where the ball starts
// and how the cups go round, whatever the C runtime's generator holds.
TEST_F(CNBGameRoomTest, TheShufflesFollowTheProgramsRandomSource)
{
    // The C runtime gets a seed unlike the program's, and the ball's cup is read before the
    // shuffle and after it.
    auto deal = [&](uint32_t seed, uint32_t cSeed) {
        Lumo::SeedGlobalRandom(seed);
        Lumo::CSeedRand(cSeed);
        CNBGameRoom* room = Room();
        std::vector<int> balls{room->BallCup()};
        Click(1, 1);
        Until([&] { return room->GetState() == 6; }, 5000);
        balls.push_back(room->BallCup());
        return balls;
    };
    std::set<std::vector<int>> deals;
    for (uint32_t seed : {3u, 4u, 5u, 6u})
    {
        const std::vector<int> first = deal(seed, 11);
        EXPECT_EQ(first, deal(seed, 12345)) << seed;
        deals.insert(first);
    }
    // Among the four seeds at least two pairs differ, so the program's seed does reach the cups.
    EXPECT_GT(deals.size(), 1u);
}

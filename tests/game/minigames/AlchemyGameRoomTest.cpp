#include "MiniGameTestSupport.h"

#include "animation/ParticleEmitter.h"
#include "game/minigames/alchemy/AlchemyGameRoom.h"

using GameScreens::AlchemyGameRoom;

namespace
{
// The bench of the tests: the tubes stand 80 pixels apart from x 330 at the resting height.
int TubeX(int ingredient) { return 330 + 80 * ingredient; }

class AlchemyGameRoomTest : public MiniGameTest::LayoutFixture
{
protected:
    AlchemyGameRoomTest()
    {
        mApp.mPictures["images/tube"] = {40, 120, 0xFF8080FF};
        mApp.mPictures["images/clock"] = {21 * 10, 10, 0xFFFFFFFF};
        WriteLayout("");
    }

    // The layout with every name the room binds, or without the one given.
    void WriteLayout(const std::string& without)
    {
        std::vector<std::string> repository = {"StoryOverlay"};
        for (const char* colour : {"Red", "Teal", "Magenta", "White", "Orange", "Yellow", "Green", "Blue"})
            repository.push_back(colour);
        for (int i = 1; i <= 12; ++i)
            repository.push_back("Exp" + std::to_string(i));
        std::vector<MiniGameTest::LayoutSprite> sprites = {{"Clock", "images/clock", 900, 110, " cols=\"21\""},
                                                           {"FailedBeaker", "images/dot", 576, 590}};
        for (int i = 0; i < 8; ++i)
            sprites.push_back({"Button" + std::to_string(i + 1), "images/tube", TubeX(i), 435});
        for (int i = 0; i < 7; ++i)
            sprites.push_back({"Color" + std::to_string(i + 1), "", 576, 650 - 17 * i});
        for (int k = 0; k < 3; ++k)
            sprites.push_back({"ExperimentPos" + std::to_string(k + 1), "", 150, 150 + 180 * k});
        MiniGameTest::LayoutFixture::WriteLayout("data/layouts/alchemy_layout.xml", repository, sprites, without);
    }

    AlchemyGameRoom* Room()
    {
        AlchemyGameRoom* room = Enter(std::make_unique<AlchemyGameRoom>());
        Click(1, 1);  // the intro goes
        Step(51);
        return room;
    }

    // A room whose open recipes are those pool entries, in order.
    AlchemyGameRoom* RoomWith(const std::vector<int>& open)
    {
        AlchemyGameRoom* room = Room();
        room->ClearOpenRecipes();
        for (int index : open)
            room->OpenRecipe(index);
        return room;
    }

    void Pour(int ingredient) { Click(TubeX(ingredient), 440); }

    std::vector<std::string> OpenCards(AlchemyGameRoom* room)
    {
        std::vector<std::string> cards;
        for (const AlchemyGameRoom::Recipe& recipe : room->GetOpenRecipes())
            for (size_t i = 0; i < room->GetPool().size(); ++i)
                if (room->GetPool()[i].mCard == recipe.mCard)
                    cards.push_back("Exp" + std::to_string(i + 1));
        return cards;
    }
};
} // namespace

TEST_F(AlchemyGameRoomTest, PoursCompleteTheFirstFullMatchOrExplode)
{
    struct Case
    {
        std::vector<int> mOpen;  // pool indices
        std::vector<int> mPours;
        std::vector<std::string> mOpenAfter;
        std::vector<int> mMixAfter;
        int mExplosions;
        int mCompletions;
    } const cases[] = {
        // Exp1 (6 2 5) is the first full match whichever was dealt first; Exp5 stays open.
        {{0, 4}, {6, 2, 5}, {"Exp5"}, {}, 0, 1},
        {{4, 0}, {6, 2, 5}, {"Exp5"}, {}, 0, 1},
        // A colour that starts no open recipe explodes at once.
        {{0, 4}, {3}, {"Exp1", "Exp5"}, {}, 1, 0},
        // A prefix pours on; a wrong colour later empties the flask.
        {{4}, {6, 2}, {"Exp5"}, {6, 2}, 0, 0},
        {{4}, {6, 2, 1}, {"Exp5"}, {}, 1, 0},
        // The same entry open twice: one pour sequence completes the first of them.
        {{2, 2}, {0, 7, 1}, {"Exp3"}, {}, 0, 1},
        // A seven-colour recipe.
        {{8}, {6, 0, 4, 1, 7, 5, 2}, {}, {}, 0, 1},
    };
    for (const Case& c : cases)
    {
        AlchemyGameRoom* room = RoomWith(c.mOpen);
        mApp.mSamples.clear();
        for (int ingredient : c.mPours)
            Pour(ingredient);
        EXPECT_EQ(OpenCards(room), c.mOpenAfter);
        EXPECT_EQ(room->GetMix(), c.mMixAfter);
        EXPECT_EQ(Count(SOUND_ALCHEMY_EXPLOSION), c.mExplosions);
        EXPECT_EQ(Count(SOUND_ALCHEMY_EXPERIMENT_COMPLETE), c.mCompletions);
        EXPECT_TRUE(room->IsClockRunning());
    }
}

TEST_F(AlchemyGameRoomTest, APourLiftsTheTubeAndTheEndOfAnExperimentLowersThemAll)
{
    AlchemyGameRoom* room = RoomWith({0});
    LumoAnimation::CSprite* tube = room->GetDisplay()->FindSprite("Button7");
    Pour(6);
    EXPECT_DOUBLE_EQ(tube->GetPosition(true).mY, 395.0);
    EXPECT_EQ(Count(SOUND_ALCHEMY_TEST_TUBE_SELECT), 1);
    Pour(1);
    EXPECT_DOUBLE_EQ(tube->GetPosition(true).mY, 435.0);
    // The failed beaker shows and fades, and the smoke stops once it is faint.
    LumoAnimation::CSprite* beaker = room->GetDisplay()->FindSprite("FailedBeaker");
    EXPECT_EQ(beaker->GetAlpha(), 255);
    ASSERT_NE(room->GetSmoke(), nullptr);
    Step(55);
    EXPECT_NE(room->GetSmoke(), nullptr);
    Step(10);
    EXPECT_EQ(room->GetSmoke(), nullptr);
    EXPECT_LT(beaker->GetAlpha(), 200);
}

TEST_F(AlchemyGameRoomTest, TheClockDealsWhenItRunsOut)
{
    AlchemyGameRoom* room = Room();
    // Two recipes dealt; the clock waits at 15 for the first pour.
    EXPECT_EQ(room->GetOpenRecipes().size(), 2u);
    EXPECT_EQ(room->GetClock(), 15);
    EXPECT_FALSE(room->IsClockRunning());
    Step(3000);
    EXPECT_EQ(room->GetOpenRecipes().size(), 2u);
    EXPECT_EQ(Count(SOUND_ALCHEMY_CLOCK_TICK), 0);

    struct Case
    {
        size_t mLength;
        int mClock;
    } const lengths[] = {{3, 6}, {4, 6}, {5, 7}, {6, 7}, {7, 12}};
    for (const Case& c : lengths)
        EXPECT_EQ(AlchemyGameRoom::ClockForLength(c.mLength), c.mClock) << c.mLength;

    // One open recipe of length 3: the clock counts 6 down every 100 ticks, urgent from 3, and
    // deals at its end.
    room = RoomWith({0});
    const int start = room->mUpdateCount;
    EXPECT_EQ(room->GetClock(), 6);
    mApp.mSamples.clear();
    Step(100 - start % 100 + 600);
    EXPECT_EQ(Count(SOUND_ALCHEMY_CLOCK_TICK), 3) << "5 and 4, then the tick that runs out";
    EXPECT_EQ(Count(SOUND_ALCHEMY_CLOCK_TICK_URGENT), 4);
    EXPECT_EQ(Count(SOUND_ALCHEMY_NEW_EXPERIMENT), 1);
    EXPECT_EQ(room->GetOpenRecipes().size(), 2u);
    EXPECT_TRUE(room->IsClockRunning());

    // With three open the clock resets to 15 and stops; the sound plays, nothing is dealt.
    room = RoomWith({0, 1, 2});
    mApp.mSamples.clear();
    Step(100 - room->mUpdateCount % 100 + 600);
    EXPECT_EQ(room->GetOpenRecipes().size(), 3u);
    EXPECT_EQ(room->GetClock(), 15);
    EXPECT_FALSE(room->IsClockRunning());
    EXPECT_EQ(Count(SOUND_ALCHEMY_NEW_EXPERIMENT), 1);
}

TEST_F(AlchemyGameRoomTest, TheLastRecipeWinsOnTheNextHundredTickBoundaryOnce)
{
    AlchemyGameRoom* room = RoomWith({0});
    for (int ingredient : {6, 2, 5})
        Pour(ingredient);
    EXPECT_TRUE(room->IsAllDone());
    EXPECT_EQ(mServices.mCompletions, 0);
    Step(100);
    EXPECT_EQ(mServices.mCompletions, 1);
    EXPECT_TRUE(room->IsCompleted());
    // Completed, the room stands still: no deal, no second report.
    const int count = room->mUpdateCount;
    Step(2000);
    EXPECT_EQ(room->mUpdateCount, count);
    EXPECT_EQ(mServices.mCompletions, 1);
    EXPECT_TRUE(room->GetOpenRecipes().empty());
}

TEST_F(AlchemyGameRoomTest, DeveloperKeysDealAndReload)
{
    AlchemyGameRoom* room = RoomWith({0});
    room->KeyChar('a');
    room->KeyChar('r');
    EXPECT_EQ(room->GetOpenRecipes().size(), 1u) << "not without developer mode";
    mApp.mDebugKeysEnabled = true;
    room->KeyChar('a');
    EXPECT_EQ(room->GetOpenRecipes().size(), 2u);
    room->KeyChar('a');
    room->KeyChar('a');
    EXPECT_EQ(room->GetOpenRecipes().size(), 3u);
    // The reload makes the cards anew and opens nothing: a pour finds no recipe.
    const LumoAnimation::CSprite* oldCard = room->GetPool()[0].mCard;
    room->KeyChar('r');
    EXPECT_TRUE(room->GetOpenRecipes().empty());
    EXPECT_EQ(room->GetPool().size(), 12u);
    EXPECT_NE(room->GetPool()[0].mCard, oldCard);
    Click(1, 1);
    Step(51);
    Pour(6);
    EXPECT_EQ(Count(SOUND_ALCHEMY_EXPLOSION), 1);
    mApp.mDebugKeysEnabled = false;
}

TEST_F(AlchemyGameRoomTest, DamagedLayoutsNeverCrashAndTheSkipButtonStillEnds)
{
    std::vector<std::string> names = {"StoryOverlay", "Clock", "FailedBeaker", "GameLayer", "Mouse"};
    for (const char* colour : {"Red", "Teal", "Magenta", "White", "Orange", "Yellow", "Green", "Blue"})
        names.push_back(colour);
    for (int i = 1; i <= 12; ++i)
        names.push_back("Exp" + std::to_string(i));
    for (int i = 1; i <= 8; ++i)
        names.push_back("Button" + std::to_string(i));
    for (int i = 1; i <= 7; ++i)
        names.push_back("Color" + std::to_string(i));
    for (int i = 1; i <= 3; ++i)
        names.push_back("ExperimentPos" + std::to_string(i));
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        WriteLayout(name);
        ExpectRandomPlayEnds(std::make_unique<AlchemyGameRoom>(), 45, MiniGameTest::kRandomClickTicks);
    }
}

#include "MiniGameTestSupport.h"

#include "animation/ParticleEmitter.h"
#include "framework/media/ImageLib.h"
#include "game/minigames/alchemy/AlchemyGameRoom.h"
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"
#include "game/minigames/movie/MovieRoom.h"

#include <functional>

using GameScreens::AlchemyGameRoom;

namespace
{
std::string SampleData()
{
    return LUMO_SAMPLE_DATA;
}

// A click of a recorded session: the tick it came on and where.
struct RecordedClick
{
    int mTick;
    int mX;
    int mY;
    bool operator==(const RecordedClick& other) const
    {
        return mTick == other.mTick && mX == other.mX && mY == other.mY;
    }
};

// The sample rooms with their real pictures, read from the sample data's folder.
class SampleMiniGames : public MiniGameTest::MiniGameFixture
{
protected:
    SampleMiniGames() : mStartFolder(Platform::WorkingFolder())
    {
        mApp.GetImageRegistry().mLoadImageFile = Lumo::LoadImageFile;
        Platform::SetWorkingFolder(SampleData());
    }
    ~SampleMiniGames() override { Platform::SetWorkingFolder(mStartFolder); }

    // The screen's digest every 10 ticks.
    void Digest(int tick)
    {
        if (tick % 10 != 0)
            return;
        const uint32_t* bits = Draw();
        uint32_t hash = 2166136261u;
        for (int i = 0; i < 1024 * 768; ++i)
            hash = (hash ^ bits[i]) * 16777619u;
        mDigests.push_back(hash);
    }

    // Runs a session: the player decides the clicks while recording; a replay clicks what was
    // recorded, at the same ticks. Both start from the same seeds.
    void Session(const std::function<GameScreens::MiniGameRoom*()>& make,
                 const std::function<bool(int tick, int& x, int& y)>& player, std::vector<RecordedClick>& clicks,
                 bool replay, int ticks)
    {
        Lumo::SeedGlobalRandom(2026);
        LumoAnimation::SetParticleRandomState(12345);
        mDigests.clear();
        GameScreens::MiniGameRoom* room = make();
        size_t next = 0;
        for (int tick = 0; tick < ticks && !room->IsCompleted(); ++tick)
        {
            int x = 0, y = 0;
            if (replay)
            {
                while (next < clicks.size() && clicks[next].mTick == tick)
                {
                    Click(clicks[next].mX, clicks[next].mY);
                    ++next;
                }
            }
            else if (player(tick, x, y))
            {
                clicks.push_back({tick, x, y});
                Click(x, y);
            }
            Step();
            Digest(tick);
        }
    }

    std::string mStartFolder;
    std::vector<uint32_t> mDigests;
};
} // namespace

TEST_F(SampleMiniGames, AScriptedAlchemistWinsAndTheRecordedRunReplaysAlike)
{
    AlchemyGameRoom* room = nullptr;
    auto make = [&] {
        room = Enter(std::make_unique<AlchemyGameRoom>());
        return room;
    };
    // Dismisses the intro, waits out its fade, then pours the first open card's colours, one
    // pour every 20 ticks.
    size_t step = 0;
    auto player = [&](int tick, int& x, int& y) {
        if (tick == 10)
        {
            x = y = 5;
            return true;
        }
        if (tick < 80 || tick % 20 != 0 || room->GetOpenRecipes().empty())
            return false;
        const std::vector<int>& wanted = room->GetOpenRecipes().front().mIngredients;
        step = room->GetMix().size();
        if (step >= wanted.size())
            return false;
        LumoAnimation::CSprite* tube = room->GetDisplay()->FindSprite("Button" + std::to_string(wanted[step] + 1));
        if (!tube)
            return false;
        const Lumo::FPoint at = tube->GetPosition(true);
        x = static_cast<int>(at.mX);
        y = static_cast<int>(at.mY) + 20;
        return true;
    };
    std::vector<RecordedClick> clicks;
    Session(make, player, clicks, false, 20000);
    EXPECT_TRUE(room->IsCompleted());
    EXPECT_EQ(mServices.mCompletions, 1);
    EXPECT_EQ(room->GetSkipButton(), nullptr) << "won, not skipped";
    const std::vector<uint32_t> recorded = mDigests;
    ASSERT_GT(recorded.size(), 10u);
    EXPECT_NE(recorded.front(), recorded.back()) << "the screen changes as the game is played";

    Session(make, player, clicks, true, 20000);
    EXPECT_TRUE(room->IsCompleted());
    EXPECT_EQ(mDigests, recorded);
}

TEST_F(SampleMiniGames, TheSampleLockAndMovieEndTheirRooms)
{
    GameScreens::CodeBreakerGameRoom* lock = Enter(std::make_unique<GameScreens::CodeBreakerGameRoom>());
    EXPECT_TRUE(lock->IsShowingStory());
    EXPECT_NE(lock->GetDisplay()->FindSprite("LastTry5"), nullptr);
    EXPECT_NE(lock->GetDisplay()->FindSprite("LED5"), nullptr);
    EXPECT_NE(lock->GetDisplay()->FindSprite("CurrentEntry5"), nullptr);
    Click(5, 5);
    Step(51);
    RunToSkipButton();
    ClickSkipButton();
    EXPECT_EQ(mServices.mCompletions, 1);

    GameScreens::MovieRoom* movie = Enter(std::make_unique<GameScreens::MovieRoom>(), "data/movies/quay_at_dawn.xml");
    ASSERT_NE(movie->GetAnimation(), nullptr);
    Step(1000);
    EXPECT_EQ(mServices.mCompletions, 2);
}

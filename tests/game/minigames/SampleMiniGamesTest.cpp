#include "MiniGameTestSupport.h"
#include "WordCrossMoves.h"

#include "animation/ParticleEmitter.h"
#include "framework/base/util/CRandom.h"
#include "framework/media/ImageLib.h"
#include "game/base/Stage.h"
#include "game/minigames/alchemy/AlchemyGameRoom.h"
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"
#include "game/minigames/cups/CNBGameRoom.h"
#include "game/minigames/fusebox/FuzeBoxGameRoom.h"
#include "game/minigames/lineup/LineUpGameRoom.h"
#include "game/minigames/lockpicking/LockPickingGameRoom.h"
#include "game/minigames/movie/MovieRoom.h"
#include "game/minigames/puzzle/PuzzleGameRoom.h"
#include "game/minigames/shootout/ShootOutGameRoom.h"
#include "game/minigames/wordcross/WordCrossGameRoom.h"

#include <algorithm>
#include <functional>
#include <set>

using GameScreens::AlchemyGameRoom;

namespace
{
std::string SampleData()
{
    return LUMO_SAMPLE_DATA;
}

// An input of a recorded session: the tick it came on, what and where.
struct RecordedInput
{
    enum Kind
    {
        Down,
        Up,
        Move
    };
    int mTick;
    Kind mKind;
    int mX;
    int mY;
};

// A scripted player: at each tick it adds the inputs it makes then.
using Player = std::function<void(int tick, std::vector<RecordedInput>& inputs)>;

void Press(std::vector<RecordedInput>& inputs, RecordedInput::Kind kind, double x, double y)
{
    inputs.push_back({0, kind, static_cast<int>(x), static_cast<int>(y)});
}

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

    void Apply(const RecordedInput& input)
    {
        if (input.mKind == RecordedInput::Down)
            mPlayed->MouseDownButton(input.mX, input.mY, 0, 1);
        else if (input.mKind == RecordedInput::Up)
            mPlayed->MouseUpButton(input.mX, input.mY, 0, 1);
        else
            Manager().MouseMove(input.mX, input.mY);
    }

    // Runs a session: the player decides the inputs while recording; a replay makes what was
    // recorded, at the same ticks. Both start from the same seeds. It runs until the room is over:
    // completed, or as the given test says.
    void Session(const std::function<GameScreens::MiniGameRoom*()>& make, const Player& player,
                 std::vector<RecordedInput>& inputs, bool replay, int ticks, const std::function<bool()>& over)
    {
        Lumo::SeedGlobalRandom(2026);
        Lumo::CSeedRand(2026);
        LumoAnimation::SetParticleRandomState(12345);
        GameScreens::LineUpGameRoom::ResetScreenNoise();
        mDigests.clear();
        mApp.mSamples.clear();
        mServices.mCompletions = 0;
        mPlayed = make();
        size_t next = 0;
        for (int tick = 0; tick < ticks && !(over ? over() : mPlayed->IsCompleted()); ++tick)
        {
            if (replay)
            {
                for (; next < inputs.size() && inputs[next].mTick == tick; ++next)
                    Apply(inputs[next]);
            }
            else
            {
                const size_t first = inputs.size();
                player(tick, inputs);
                for (size_t i = first; i < inputs.size(); ++i)
                {
                    inputs[i].mTick = tick;
                    Apply(inputs[i]);
                }
            }
            Step();
            Digest(tick);
        }
    }

    // The player ends the room by its own game, once, before the skip button shows; the recorded
    // inputs replay to the same screens. The outcome is checked after each run. A room that ends
    // otherwise than by completing says so by its test of being over.
    void ExpectPlayedAndReplayed(const std::function<GameScreens::MiniGameRoom*()>& make, const Player& player,
                                 const std::function<void()>& outcome, const std::function<bool()>& over = nullptr)
    {
        std::vector<RecordedInput> inputs;
        Session(make, player, inputs, false, 20000, over);
        if (over)
            EXPECT_TRUE(over());
        else
        {
            EXPECT_TRUE(mRoom->IsCompleted());
            EXPECT_EQ(mServices.mCompletions, 1);
            EXPECT_EQ(mRoom->GetSkipButton(), nullptr) << "played, not skipped";
        }
        outcome();
        const std::vector<uint32_t> recorded = mDigests;
        ASSERT_GT(recorded.size(), 10u);
        EXPECT_GT(std::set<uint32_t>(recorded.begin(), recorded.end()).size(), 1u)
            << "the screen changes as the game is played";

        Session(make, player, inputs, true, 20000, over);
        if (over)
            EXPECT_TRUE(over());
        else
            EXPECT_EQ(mServices.mCompletions, 1);
        outcome();
        EXPECT_EQ(mDigests, recorded);
    }

    std::string mStartFolder;
    std::vector<uint32_t> mDigests;
    GameScreens::MiniGameRoom* mPlayed = nullptr;  // the room of the session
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
    auto player = [&](int tick, std::vector<RecordedInput>& inputs) {
        if (tick == 10)
            Press(inputs, RecordedInput::Up, 5, 5);
        if (tick < 80 || tick % 20 != 0 || room->GetOpenRecipes().empty())
            return;
        const std::vector<int>& wanted = room->GetOpenRecipes().front().mIngredients;
        const size_t step = room->GetMix().size();
        if (step >= wanted.size())
            return;
        LumoAnimation::CSprite* tube = room->GetDisplay()->FindSprite("Button" + std::to_string(wanted[step] + 1));
        if (tube)
            Press(inputs, RecordedInput::Up, tube->GetPosition(true).mX, tube->GetPosition(true).mY + 20);
    };
    ExpectPlayedAndReplayed(make, player, [] {});
}

// Each player wins its room (the cups are also lost on purpose), through the room's own clicks.
TEST_F(SampleMiniGames, ScriptedPlayersEndEachRoomAndTheRecordedRunsReplayAlike)
{
    using namespace GameScreens;
    auto at = [](LumoAnimation::CSprite* sprite, std::vector<RecordedInput>& inputs) {
        if (sprite)
            Press(inputs, RecordedInput::Up, sprite->GetPosition(true).mX, sprite->GetPosition(true).mY);
    };

    {
        SCOPED_TRACE("fuse box");
        FuzeBoxGameRoom* room = nullptr;
        // Lays the generated wiring, a terminal pressed and released, then the other end
        // released; then the switch.
        auto player = [&](int tick, std::vector<RecordedInput>& inputs) {
            if (tick < 20 || tick % 20 != 0 || room->GetState() != FuzeBoxGameRoom::Play)
                return;
            for (int w : room->GetSolution())
            {
                const FuzeBoxGameRoom::Wire& wire = room->GetWires()[static_cast<size_t>(w)];
                if (wire.mLaid)
                    continue;
                const auto& a = room->GetTerminals()[static_cast<size_t>(wire.mEnds[0])];
                const auto& b = room->GetTerminals()[static_cast<size_t>(wire.mEnds[1])];
                if (room->GetSelected() < 0)
                {
                    Press(inputs, RecordedInput::Down, a.mX, a.mY);
                    Press(inputs, RecordedInput::Up, a.mX, a.mY);
                }
                else
                    Press(inputs, RecordedInput::Up, b.mX, b.mY);
                return;
            }
            at(room->GetDisplay()->FindSprite("Switch"), inputs);
        };
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<FuzeBoxGameRoom>()); }, player,
                                [&] { EXPECT_EQ(room->GetState(), FuzeBoxGameRoom::Finished); });
    }

    for (const bool right : {true, false})
    {
        SCOPED_TRACE(right ? "cups won" : "cups lost");
        CNBGameRoom* room = nullptr;
        // Dismisses the intro, starts each round, picks the ball's cup or its neighbour, then
        // clicks the closing picture away.
        auto player = [&](int tick, std::vector<RecordedInput>& inputs) {
            if (tick % 10 != 0)
                return;
            const int state = room->GetState();
            if ((state == 0 && tick == 10) || (state == 1 && room->GetOverlayAlpha() <= 0) ||
                (state == 11 && tick % 60 == 0))
                Press(inputs, RecordedInput::Up, 1, 1);
            else if (state == 6 && room->BallCup() >= 0)
            {
                const Coconut& cup = *room->GetCups()[static_cast<size_t>(right ? room->BallCup() : (room->BallCup() + 1) % 3)];
                Press(inputs, RecordedInput::Up, cup.mX, cup.mY);
            }
        };
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<CNBGameRoom>()); }, player, [&] {
            EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_WIN), right ? 1 : 0);
            EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_LOSE), right ? 0 : 1);
        });
    }

    {
        SCOPED_TRACE("lock picking");
        LockPickingGameRoom* room = nullptr;
        // Pushes the first pin of the order not yet set, once the pick is still.
        auto player = [&](int tick, std::vector<RecordedInput>& inputs) {
            if (tick % 30 != 0 || room->IsWiggling() || room->GetState() != LockPickingGameRoom::Picking)
                return;
            for (int pin : room->GetOrder())
            {
                const auto& p = room->GetPins()[static_cast<size_t>(pin)];
                if (p.mSteps < p.mStepsNeeded)
                {
                    Press(inputs, RecordedInput::Up, p.mX, 300);
                    return;
                }
            }
        };
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<LockPickingGameRoom>()); }, player, [&] {
            EXPECT_EQ(room->GetState(), LockPickingGameRoom::Done);
            EXPECT_GE(Count(SOUND_MINI_GAME_OVER_WIN), 1);
        });
    }

    {
        SCOPED_TRACE("line-up");
        LineUpGameRoom* room = nullptr;
        // Turns the pages until the wanted mug shows, then picks it; a move every 50 ticks.
        auto player = [&](int tick, std::vector<RecordedInput>& inputs) {
            if (tick < 50 || tick % 50 != 0)
                return;
            for (int place = 0; place < static_cast<int>(room->GetPlaceCount()); ++place)
                if (room->MugAtPlace(place) == room->GetCurrentTarget())
                    return at(room->GetDisplay()->FindSprite("MugPos" + std::to_string(place + 1)), inputs);
            at(room->GetDisplay()->FindSprite("RightPageRect"), inputs);
        };
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<LineUpGameRoom>()); }, player,
                                [&] { EXPECT_EQ(Count(SOUND_SILHOUETTE_BAD_GUESS), 0); });
    }

    {
        SCOPED_TRACE("picture puzzle");
        PuzzleGameRoom* room = nullptr;
        // Dismisses the intro, carries the top loose piece home every 10 ticks, then clicks the
        // finished picture away.
        auto player = [&](int tick, std::vector<RecordedInput>& inputs) {
            if (tick % 60 == 0 && room->GetStory())
                Press(inputs, RecordedInput::Up, 1, 1);
            if (tick % 10 != 0 || room->GetStory())
                return;
            if (room->GetLoosePieces().empty())
            {
                if (tick % 50 == 0)
                    Press(inputs, RecordedInput::Down, 5, 5);
                return;
            }
            const PuzzleGameRoom::Piece& top = room->GetLoosePieces().back();
            Press(inputs, RecordedInput::Move, top.mPosition.mX, top.mPosition.mY);
            Press(inputs, RecordedInput::Down, top.mPosition.mX, top.mPosition.mY);
            Press(inputs, RecordedInput::Move, top.mTarget.mX, top.mTarget.mY);
            Press(inputs, RecordedInput::Up, top.mTarget.mX, top.mTarget.mY);
        };
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<PuzzleGameRoom>()); }, player, [&] {
            EXPECT_EQ(room->GetState(), PuzzleGameRoom::Solved);
            EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_WIN), 1);
        });
    }

    {
        SCOPED_TRACE("word cross");
        WordCrossGameRoom* room = nullptr;
        // Dismisses the intro, takes a word that fits an open slot every 20 ticks and drops it
        // there (the next such move when a drop was sent back), then clicks the closing story.
        size_t words = 0;
        size_t attempt = 0;
        auto player = [&](int tick, std::vector<RecordedInput>& inputs) {
            if (tick % 60 == 0 && (room->GetStory() || room->IsWon()))
                Press(inputs, RecordedInput::Up, 1, 1);
            if (tick < 80 || tick % 20 != 0 || room->GetStory() || room->IsWon())
                return;
            const std::vector<MiniGameTest::WordCrossMove> moves = MiniGameTest::WordCrossMoves(*room);
            if (moves.empty())
                return;
            attempt = room->GetWords().size() == words ? attempt + 1 : 0;
            words = room->GetWords().size();
            const MiniGameTest::WordCrossMove& move = moves[attempt % moves.size()];
            const auto& list = room->GetWords();
            const Lumo::Rect row = room->ListRowRect(static_cast<int>(std::find(list.begin(), list.end(), move.mWord) - list.begin()));
            const Lumo::Rect cell = room->CellRect(move.mRow, move.mColumn);
            Press(inputs, RecordedInput::Down, row.mX + 2, row.mY + 2);
            Press(inputs, RecordedInput::Up, row.mX + 2, row.mY + 2);
            Press(inputs, RecordedInput::Up, cell.mX + cell.mWidth / 2, cell.mY + cell.mHeight / 2);
        };
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<WordCrossGameRoom>()); }, player,
                                [&] { EXPECT_TRUE(room->IsWon()); });
    }
}

// The shoot-out as the main menu opens it, on the stage above the menu: a player who shoots each
// gangster that stands up wins, one who never shoots loses; either way the closing story is clicked
// away and the room leaves the stage once.
TEST_F(SampleMiniGames, ScriptedGunmenWinAndLoseTheShootOutAndTheRecordedRunsReplayAlike)
{
    using GameTheater::Stage;
    IMAGE_ROOM_GUI_VELL_MENU_BUTTON = mSkipImage.get();
    Lumo::Widget menu;
    menu.Resize(0, 0, 1024, 768);
    Manager().AddWidget(&Stage::Instance());
    Stage::Instance().SetActor("MainMenu", &menu, nullptr, true, 0);
    for (const bool shoot : {true, false})
    {
        SCOPED_TRACE(shoot ? "shoot-out won" : "shoot-out lost");
        GameScreens::ShootOutGameRoom* room = nullptr;
        auto make = [&] {
            Step(200);  // the stage settles on the menu, as the player comes to it
            room = new GameScreens::ShootOutGameRoom();
            Stage::Instance().SetActor("Bonus", room, nullptr, true, 0);
            return room;
        };
        auto player = [&](int tick, std::vector<RecordedInput>& inputs) {
            if (tick > 150 && tick % 60 == 0 && room->GetStory())
                Press(inputs, RecordedInput::Up, 1, 1);
            if (!shoot || tick % 20 != 0 || room->GetStory() || room->IsGameOver())
                return;
            for (const auto& gangster : room->GetGangsters())
                if (gangster.mUp && gangster.mSprite)
                    return Press(inputs, RecordedInput::Up, gangster.mSprite->GetPosition(true).mX,
                                 gangster.mSprite->GetPosition(true).mY);
        };
        auto over = [&] { return Stage::Instance().GetActors().back().GetName() == "MainMenu"; };
        ExpectPlayedAndReplayed(make, player, [&] {
            EXPECT_EQ(Stage::Instance().GetActors().size(), 1u);
            EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_WIN), shoot ? 1 : 0);
            EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_LOSE), shoot ? 0 : 1);
        }, over);
        mApp.ProcessDeleteQueue();
    }
    Stage::Instance().RemoveAllActors();
    Manager().RemoveWidget(&Stage::Instance());
    mApp.ProcessDeleteQueue();
    Stage::Release();
    IMAGE_ROOM_GUI_VELL_MENU_BUTTON = nullptr;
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

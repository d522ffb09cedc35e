#include "MiniGamePlayers.h"
#include "MiniGameTestSupport.h"

#include "animation/ParticleEmitter.h"
#include "animation/Sprite.h"
#include "framework/base/util/CRandom.h"
#include "framework/media/ImageLib.h"
#include "game/base/Stage.h"
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"
#include "game/minigames/movie/MovieRoom.h"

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

using MiniGameTest::Player;
using MiniGameTest::RecordedInput;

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
    auto player = [&](int tick, MiniGameTest::Inputs& inputs) { MiniGameTest::PlayAlchemy(*room, tick, inputs); };
    ExpectPlayedAndReplayed(make, player, [] {});
}

// Each player wins its room (the cups are also lost on purpose), through the room's own clicks.
TEST_F(SampleMiniGames, ScriptedPlayersEndEachRoomAndTheRecordedRunsReplayAlike)
{
    using namespace GameScreens;
    using namespace MiniGameTest;
    {
        SCOPED_TRACE("fuse box");
        FuzeBoxGameRoom* room = nullptr;
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<FuzeBoxGameRoom>()); },
                                [&](int tick, Inputs& inputs) { PlayFuzeBox(*room, tick, inputs); },
                                [&] { EXPECT_EQ(room->GetState(), FuzeBoxGameRoom::Finished); });
    }

    for (const bool right : {true, false})
    {
        SCOPED_TRACE(right ? "cups won" : "cups lost");
        CNBGameRoom* room = nullptr;
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<CNBGameRoom>()); },
                                [&](int tick, Inputs& inputs) { PlayCups(*room, tick, inputs, right); }, [&] {
                                    EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_WIN), right ? 1 : 0);
                                    EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_LOSE), right ? 0 : 1);
                                });
    }

    {
        SCOPED_TRACE("lock picking");
        LockPickingGameRoom* room = nullptr;
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<LockPickingGameRoom>()); },
                                [&](int tick, Inputs& inputs) { PlayLockPicking(*room, tick, inputs); }, [&] {
                                    EXPECT_EQ(room->GetState(), LockPickingGameRoom::Done);
                                    EXPECT_GE(Count(SOUND_MINI_GAME_OVER_WIN), 1);
                                });
    }

    {
        SCOPED_TRACE("code breaker");
        CodeBreakerGameRoom* room = nullptr;
        CodeBreakerPlayer breaker;
        ExpectPlayedAndReplayed([&] {
            breaker = CodeBreakerPlayer();
            return room = Enter(std::make_unique<CodeBreakerGameRoom>());
        },
                                [&](int tick, Inputs& inputs) { breaker(*room, tick, inputs); },
                                [&] { EXPECT_EQ(room->GetState(), CodeBreakerGameRoom::Opened); });
    }

    {
        SCOPED_TRACE("line-up");
        LineUpGameRoom* room = nullptr;
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<LineUpGameRoom>()); },
                                [&](int tick, Inputs& inputs) { PlayLineUp(*room, tick, inputs); },
                                [&] { EXPECT_EQ(Count(SOUND_SILHOUETTE_BAD_GUESS), 0); });
    }

    {
        SCOPED_TRACE("picture puzzle");
        PuzzleGameRoom* room = nullptr;
        ExpectPlayedAndReplayed([&] { return room = Enter(std::make_unique<PuzzleGameRoom>()); },
                                [&](int tick, Inputs& inputs) { PlayPuzzle(*room, tick, inputs); }, [&] {
                                    EXPECT_EQ(room->GetState(), PuzzleGameRoom::Solved);
                                    EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_WIN), 1);
                                });
    }

    {
        SCOPED_TRACE("word cross");
        WordCrossGameRoom* room = nullptr;
        WordCrossPlayer wordCross;
        ExpectPlayedAndReplayed([&] {
            wordCross = WordCrossPlayer();
            return room = Enter(std::make_unique<WordCrossGameRoom>());
        },
                                [&](int tick, Inputs& inputs) { wordCross(*room, tick, inputs); },
                                [&] { EXPECT_TRUE(room->IsWon()); });
    }
}

// The piece a press at (x, y) takes: the last drawn whose picture covers the point.
const GameScreens::PuzzleGameRoom::Piece* PieceTakenAt(const GameScreens::PuzzleGameRoom& room, int x, int y)
{
    const auto& loose = room.GetLoosePieces();
    for (auto it = loose.rbegin(); it != loose.rend(); ++it)
    {
        it->mSprite->SetPosition(it->mPosition.mX, it->mPosition.mY, false);
        if (it->mSprite->HitTestPixels(x, y))
            return &*it;
    }
    return nullptr;
}

// Whatever the random state, every piece starts with a good part of it in sight, where a press
// takes it; carried from there onto its place, it snaps in.
TEST_F(SampleMiniGames, EveryPuzzlePieceStartsInSightAndSnapsOnItsPlace)
{
    using GameScreens::PuzzleGameRoom;
    for (const uint32_t seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        Lumo::SeedGlobalRandom(seed);
        PuzzleGameRoom* room = Enter(std::make_unique<PuzzleGameRoom>());
        for (int page = 0; page < 5 && room->GetStory(); ++page)
        {
            Click(1, 1);
            Step(60);
        }
        ASSERT_EQ(room->GetStory(), nullptr);
        ASSERT_EQ(room->GetLoosePieces().size(), 16u);
        // Where each piece is taken, by its picture: a point of its own, and how many of a 4-pixel
        // grid over it are its own (a sliver would not do for a player).
        std::vector<std::pair<const LumoAnimation::CSprite*, Lumo::Point>> grips;
        for (const PuzzleGameRoom::Piece& piece : room->GetLoosePieces())
        {
            int own = 0;
            Lumo::Point grip;
            for (int y = static_cast<int>(piece.mPosition.mY) - 60; y <= piece.mPosition.mY + 60; y += 4)
                for (int x = static_cast<int>(piece.mPosition.mX) - 70; x <= piece.mPosition.mX + 70; x += 4)
                    if (PieceTakenAt(*room, x, y) == &piece && own++ == 0)
                        grip = Lumo::Point(x, y);
            EXPECT_GE(own, 100) << "a piece at " << piece.mPosition.mX << "," << piece.mPosition.mY;
            grips.emplace_back(piece.mSprite.get(), grip);
        }
        for (const auto& [sprite, grip] : grips)
        {
            const auto& loose = room->GetLoosePieces();
            const auto piece = std::find_if(loose.begin(), loose.end(), [&](const auto& p) { return p.mSprite.get() == sprite; });
            ASSERT_NE(piece, loose.end());
            const int toX = grip.mX + static_cast<int>(piece->mTarget.mX - piece->mPosition.mX);
            const int toY = grip.mY + static_cast<int>(piece->mTarget.mY - piece->mPosition.mY);
            const size_t placed = room->GetPlacedPieces().size();
            Manager().MouseMove(grip.mX, grip.mY);
            mRoom->MouseDownButton(grip.mX, grip.mY, 0, 1);
            ASSERT_GE(room->GetGrabbed(), 0);
            EXPECT_EQ(room->GetLoosePieces()[static_cast<size_t>(room->GetGrabbed())].mSprite.get(), sprite);
            Manager().MouseMove(toX, toY);
            mRoom->MouseUpButton(toX, toY, 0, 1);
            EXPECT_EQ(room->GetPlacedPieces().size(), placed + 1);
        }
        Step();
        EXPECT_EQ(room->GetState(), PuzzleGameRoom::Solved);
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
        auto player = [&](int tick, MiniGameTest::Inputs& inputs) { MiniGameTest::PlayShootOut(*room, tick, inputs, shoot); };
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

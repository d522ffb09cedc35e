#pragma once

// Scripted players of the mini-games: each looks at its room as a person looks at the screen and
// decides, tick by tick, where to press. They win (the cups and the shoot-out can also lose on
// purpose). The room tests apply the presses to the room; the walkthrough posts them as the
// desktop's mouse messages.
#include "WordCrossMoves.h"

#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "game/minigames/alchemy/AlchemyGameRoom.h"
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"
#include "game/minigames/cups/CNBGameRoom.h"
#include "game/minigames/fusebox/FuzeBoxGameRoom.h"
#include "game/minigames/lineup/LineUpGameRoom.h"
#include "game/minigames/lockpicking/LockPickingGameRoom.h"
#include "game/minigames/puzzle/PuzzleGameRoom.h"
#include "game/minigames/shootout/ShootOutGameRoom.h"
#include "game/minigames/wordcross/WordCrossGameRoom.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace MiniGameTest
{
// An input of a session: the tick it came on, what and where (screen coordinates: the rooms fill
// the screen from its corner).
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
using Inputs = std::vector<RecordedInput>;

// A scripted player: at each tick of its room it adds the inputs it makes then.
using Player = std::function<void(int tick, Inputs& inputs)>;

inline void Press(Inputs& inputs, RecordedInput::Kind kind, double x, double y)
{
    inputs.push_back({0, kind, static_cast<int>(x), static_cast<int>(y)});
}

inline void PressSprite(LumoAnimation::CSprite* sprite, Inputs& inputs, int dy = 0)
{
    if (sprite)
        Press(inputs, RecordedInput::Up, sprite->GetPosition(true).mX, sprite->GetPosition(true).mY + dy);
}

// Dismisses the intro (again while it shows), waits out its fade, then pours the first open card's colours, one pour
// every 20 ticks.
inline void PlayAlchemy(GameScreens::AlchemyGameRoom& room, int tick, Inputs& inputs)
{
    if (tick % 40 == 10 && room.IsShowingStory())
        Press(inputs, RecordedInput::Up, 5, 5);
    if (tick < 80 || tick % 20 != 0 || room.GetOpenRecipes().empty())
        return;
    const std::vector<int>& wanted = room.GetOpenRecipes().front().mIngredients;
    const size_t step = room.GetMix().size();
    if (step < wanted.size())
        PressSprite(room.GetDisplay()->FindSprite("Button" + std::to_string(wanted[step] + 1)), inputs, 20);
}

// Lays the generated wiring, a terminal pressed and released, then the other end released; then
// the switch.
inline void PlayFuzeBox(GameScreens::FuzeBoxGameRoom& room, int tick, Inputs& inputs)
{
    using GameScreens::FuzeBoxGameRoom;
    if (tick < 20 || tick % 20 != 0 || room.GetState() != FuzeBoxGameRoom::Play)
        return;
    for (int w : room.GetSolution())
    {
        const FuzeBoxGameRoom::Wire& wire = room.GetWires()[static_cast<size_t>(w)];
        if (wire.mLaid)
            continue;
        const auto& a = room.GetTerminals()[static_cast<size_t>(wire.mEnds[0])];
        const auto& b = room.GetTerminals()[static_cast<size_t>(wire.mEnds[1])];
        if (room.GetSelected() < 0)
        {
            Press(inputs, RecordedInput::Down, a.mX, a.mY);
            Press(inputs, RecordedInput::Up, a.mX, a.mY);
        }
        else
            Press(inputs, RecordedInput::Up, b.mX, b.mY);
        return;
    }
    PressSprite(room.GetDisplay()->FindSprite("Switch"), inputs);
}

// Dismisses the intro, starts each round, picks the ball's cup (or its neighbour, to lose), then
// clicks the closing picture away.
inline void PlayCups(GameScreens::CNBGameRoom& room, int tick, Inputs& inputs, bool win = true)
{
    if (tick % 10 != 0)
        return;
    const int state = room.GetState();
    if ((state == 0 && tick == 10) || (state == 1 && room.GetOverlayAlpha() <= 0) || (state == 11 && tick % 60 == 0))
        Press(inputs, RecordedInput::Up, 1, 1);
    else if (state == 6 && room.BallCup() >= 0)
    {
        const auto& cup = *room.GetCups()[static_cast<size_t>(win ? room.BallCup() : (room.BallCup() + 1) % 3)];
        Press(inputs, RecordedInput::Up, cup.mX, cup.mY);
    }
}

// Pushes the first pin of the order not yet set, once the pick is still.
inline void PlayLockPicking(GameScreens::LockPickingGameRoom& room, int tick, Inputs& inputs)
{
    using GameScreens::LockPickingGameRoom;
    if (tick % 30 != 0 || room.IsWiggling() || room.GetState() != LockPickingGameRoom::Picking)
        return;
    for (int pin : room.GetOrder())
    {
        const auto& p = room.GetPins()[static_cast<size_t>(pin)];
        if (p.mSteps < p.mStepsNeeded)
            return Press(inputs, RecordedInput::Up, p.mX, 300);
    }
}

// Turns the pages until the wanted mug shows, then picks it; a move every 50 ticks.
inline void PlayLineUp(GameScreens::LineUpGameRoom& room, int tick, Inputs& inputs)
{
    if (tick < 50 || tick % 50 != 0)
        return;
    for (int place = 0; place < static_cast<int>(room.GetPlaceCount()); ++place)
        if (room.MugAtPlace(place) == room.GetCurrentTarget())
            return PressSprite(room.GetDisplay()->FindSprite("MugPos" + std::to_string(place + 1)), inputs);
    PressSprite(room.GetDisplay()->FindSprite("RightPageRect"), inputs);
}

// Dismisses the intro, carries the top loose piece home every 10 ticks, then clicks the finished
// picture away.
inline void PlayPuzzle(GameScreens::PuzzleGameRoom& room, int tick, Inputs& inputs)
{
    if (tick % 60 == 0 && room.GetStory())
        Press(inputs, RecordedInput::Up, 1, 1);
    if (tick % 10 != 0 || room.GetStory())
        return;
    if (room.GetLoosePieces().empty())
    {
        if (tick % 50 == 0)
            Press(inputs, RecordedInput::Down, 5, 5);
        return;
    }
    const GameScreens::PuzzleGameRoom::Piece& top = room.GetLoosePieces().back();
    Press(inputs, RecordedInput::Move, top.mPosition.mX, top.mPosition.mY);
    Press(inputs, RecordedInput::Down, top.mPosition.mX, top.mPosition.mY);
    Press(inputs, RecordedInput::Move, top.mTarget.mX, top.mTarget.mY);
    Press(inputs, RecordedInput::Up, top.mTarget.mX, top.mTarget.mY);
}

// Dismisses the intro, takes a word that fits an open slot every 20 ticks and drops it there (the
// next such move when a drop was sent back), then clicks the closing story. It keeps what it
// tried: one per room.
class WordCrossPlayer
{
public:
    void operator()(GameScreens::WordCrossGameRoom& room, int tick, Inputs& inputs)
    {
        if (tick % 60 == 0 && (room.GetStory() || room.IsWon()))
            Press(inputs, RecordedInput::Up, 1, 1);
        if (tick < 80 || tick % 20 != 0 || room.GetStory() || room.IsWon())
            return;
        const std::vector<WordCrossMove> moves = WordCrossMoves(room);
        if (moves.empty())
            return;
        mAttempt = room.GetWords().size() == mWords ? mAttempt + 1 : 0;
        mWords = room.GetWords().size();
        const WordCrossMove& move = moves[mAttempt % moves.size()];
        const auto& list = room.GetWords();
        const Lumo::Rect row = room.ListRowRect(static_cast<int>(std::find(list.begin(), list.end(), move.mWord) - list.begin()));
        const Lumo::Rect cell = room.CellRect(move.mRow, move.mColumn);
        Press(inputs, RecordedInput::Down, row.mX + 2, row.mY + 2);
        Press(inputs, RecordedInput::Up, row.mX + 2, row.mY + 2);
        Press(inputs, RecordedInput::Up, cell.mX + cell.mWidth / 2, cell.mY + cell.mHeight / 2);
    }

private:
    size_t mWords = 0;
    size_t mAttempt = 0;
};

// Shoots each gangster that stands up (or never shoots, to lose); the closing story is clicked
// away.
inline void PlayShootOut(GameScreens::ShootOutGameRoom& room, int tick, Inputs& inputs, bool shoot = true)
{
    if (tick > 150 && tick % 60 == 0 && room.GetStory())
        Press(inputs, RecordedInput::Up, 1, 1);
    if (!shoot || tick % 20 != 0 || room.GetStory() || room.IsGameOver())
        return;
    for (const auto& gangster : room.GetGangsters())
        if (gangster.mUp && gangster.mSprite)
            return Press(inputs, RecordedInput::Up, gangster.mSprite->GetPosition(true).mX,
                         gangster.mSprite->GetPosition(true).mY);
}

// Dismisses the intro, then breaks the code as a careful person would: it keeps the codes that
// agree with every verdict the lock showed and types the first of them, a key every 10 ticks;
// the opened lock is clicked away. It keeps what it has learnt: one per room.
class CodeBreakerPlayer
{
public:
    CodeBreakerPlayer()
    {
        for (int n = 0; n < 100000; ++n)
            mCandidates.push_back({n / 10000, n / 1000 % 10, n / 100 % 10, n / 10 % 10, n % 10});
        // The middle of each key's rectangle on the keypad.
        int left[11], right[11], top[11], bottom[11];
        std::fill(std::begin(left), std::end(left), 1024);
        std::fill(std::begin(right), std::end(right), -1);
        std::fill(std::begin(top), std::end(top), 768);
        std::fill(std::begin(bottom), std::end(bottom), -1);
        for (int y = 0; y < 768; y += 2)
            for (int x = 0; x < 1024; x += 2)
            {
                const int key = GameScreens::CodeBreakerGameRoom::KeyAt(x, y);
                if (key < 0 || key > 10)
                    continue;
                left[key] = std::min(left[key], x);
                right[key] = std::max(right[key], x);
                top[key] = std::min(top[key], y);
                bottom[key] = std::max(bottom[key], y);
            }
        for (int key = 0; key < 11; ++key)
            mKeys[key] = Lumo::Point((left[key] + right[key]) / 2, (top[key] + bottom[key]) / 2);
    }

    void operator()(GameScreens::CodeBreakerGameRoom& room, int tick, Inputs& inputs)
    {
        using GameScreens::CodeBreakerGameRoom;
        if (tick % 10 != 0)
            return;
        if (room.IsShowingStory() || room.GetState() == CodeBreakerGameRoom::Opened)
        {
            if (tick % 60 == 0)
                Press(inputs, RecordedInput::Up, 1, 1);
            return;
        }
        if (room.GetOverlayAlpha() > 0 || room.GetState() != CodeBreakerGameRoom::Entering || mCandidates.empty())
            return;
        if (mTyped == CodeBreakerGameRoom::kDigits)
        {
            // The lock has answered the last guess in the colours of its places.
            const auto colours = [](const CodeBreakerGameRoom::Verdict& verdict) {
                std::vector<int> rgb;
                for (const Lumo::Color& c : verdict)
                    rgb.push_back(c.mRed << 16 | c.mGreen << 8 | c.mBlue);
                return rgb;
            };
            const std::vector<int> seen = colours(room.GetVerdict());
            std::vector<std::vector<int>> left;
            for (const std::vector<int>& code : mCandidates)
                if (colours(CodeBreakerGameRoom::ComputeVerdict(code, mCandidates.front())) == seen)
                    left.push_back(code);
            mCandidates.swap(left);
            mTyped = 0;
            return;
        }
        const Lumo::Point key = mKeys[mCandidates.front()[static_cast<size_t>(mTyped++)]];
        Press(inputs, RecordedInput::Up, key.mX, key.mY);
    }

private:
    Lumo::Point mKeys[11];
    std::vector<std::vector<int>> mCandidates;
    int mTyped = 0;
};

// The winning player of the room, by its kind; empty for a room no player plays (the code
// breaker, whose skip button ends it, and the movie room, which ends by itself).
inline Player WinningPlayer(GameScreens::MiniGameRoom* room)
{
    using namespace GameScreens;
    if (auto* r = dynamic_cast<AlchemyGameRoom*>(room))
        return [r](int tick, Inputs& inputs) { PlayAlchemy(*r, tick, inputs); };
    if (auto* r = dynamic_cast<FuzeBoxGameRoom*>(room))
        return [r](int tick, Inputs& inputs) { PlayFuzeBox(*r, tick, inputs); };
    if (auto* r = dynamic_cast<CNBGameRoom*>(room))
        return [r](int tick, Inputs& inputs) { PlayCups(*r, tick, inputs); };
    if (auto* r = dynamic_cast<LockPickingGameRoom*>(room))
        return [r](int tick, Inputs& inputs) { PlayLockPicking(*r, tick, inputs); };
    if (auto* r = dynamic_cast<LineUpGameRoom*>(room))
        return [r](int tick, Inputs& inputs) { PlayLineUp(*r, tick, inputs); };
    if (auto* r = dynamic_cast<PuzzleGameRoom*>(room))
        return [r](int tick, Inputs& inputs) { PlayPuzzle(*r, tick, inputs); };
    if (auto* r = dynamic_cast<WordCrossGameRoom*>(room))
    {
        auto player = std::make_shared<WordCrossPlayer>();
        return [r, player](int tick, Inputs& inputs) { (*player)(*r, tick, inputs); };
    }
    if (auto* r = dynamic_cast<ShootOutGameRoom*>(room))
        return [r](int tick, Inputs& inputs) { PlayShootOut(*r, tick, inputs); };
    return nullptr;
}
} // namespace MiniGameTest

#pragma once

#include "game/minigames/MiniGameRoom.h"

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"

#include <array>
#include <vector>

namespace GameScreens
{
// A five-digit combination lock: the player types a guess on the keypad, the lock reveals it
// place by place, each digit spinning before it settles green (right place), yellow (elsewhere
// in the code) or red, with a lamp lit under every right place. The whole code opens the lock,
// and the next click completes the room.
class CodeBreakerGameRoom : public MiniGameRoom
{
public:
    static constexpr int kDigits = 5;
    static constexpr int kClearKey = 10;
    static constexpr int kRevealTicks = 75;

    enum State
    {
        Entering = 1,
        Revealing = 2,
        Opened = 3,
    };

    using Verdict = std::array<Lumo::Color, kDigits>;

    CodeBreakerGameRoom();
    ~CodeBreakerGameRoom() override;

    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void SetupLayout() override;
    void DrawGameLayer(Lumo::Graphics* g) override;

    // The colour of each place of a guess against the code (alpha 0): a digit's right places are
    // tallied in both passes, so a misplaced copy of a digit that also stands right elsewhere
    // can come out red.
    static Verdict ComputeVerdict(const std::vector<int>& code, const std::vector<int>& entry);
    // The key under the point: 0..9, the clear key 10, or -1.
    static int KeyAt(int x, int y);

    const std::vector<int>& GetCode() const { return mCode; }
    const std::vector<int>& GetEntry() const { return mEntry; }
    const Verdict& GetVerdict() const { return mVerdict; }
    State GetState() const { return mState; }
    int GetRevealIndex() const { return mRevealIndex; }
    bool IsRightPlace(int place) const { return mRightPlace[static_cast<size_t>(place)]; }

private:
    void GameTick() override;
    void RevealPlace(size_t k);
    void EndReveal();
    void HideEntry();
    static void SetVisible(LumoAnimation::CSprite* sprite, bool visible);
    static void ShowDigit(LumoAnimation::CSprite* sprite, int digit, const Lumo::Color& tint);

    std::vector<LumoAnimation::CSprite*> mLastTry;  // the display's, entries may be null
    std::vector<LumoAnimation::CSprite*> mEntryDigits;
    std::vector<LumoAnimation::CSprite*> mLamps;
    std::vector<int> mCode;
    std::vector<int> mEntry;
    Verdict mVerdict{};
    std::array<bool, kDigits> mRightPlace{};
    int mRevealIndex = 0;
    int mSpinDigit = 0;
    bool mBlink = false;
    State mState = Entering;
};
} // namespace GameScreens

#pragma once

#include "game/minigames/MiniGameRoom.h"

#include <array>
#include <memory>
#include <vector>

namespace GameScreens
{
// A pin-tumbler lock: seven pins, each to be pushed up a number of steps; pushing a pin knocks
// down a hidden set of others, so the pins hold only when set in one order. The pick follows
// the mouse along the row and wiggles on each push.
class LockPickingGameRoom : public MiniGameRoom
{
public:
    static constexpr int kPins = 7;
    static constexpr int kBaseY = 301;
    static constexpr int kPickX = 555;
    static constexpr int kPickY = 419;
    static constexpr int kPinWindow = 20;
    static constexpr int kOpenTicks = 250;

    enum State
    {
        Picking = 1,
        Opened = 2,
        Done = 4,
    };

    struct Pin
    {
        int mX = 0;
        int mBaseY = kBaseY;
        int mStepsNeeded = 0;
        int mSteps = 0;
        int mRise = 0;
        std::vector<int> mKnockDown;
    };

    LockPickingGameRoom();
    ~LockPickingGameRoom() override;

    void UpdateFraction(float delta) override;
    void MouseMove(int x, int y) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    // This room has no reload key: typed characters do nothing.
    void KeyChar(char ch) override {}
    void SetupLayout() override;
    void DrawGameLayer(Lumo::Graphics* g) override;

    // The pin whose window holds the cursor x (the lower index where two windows overlap), or -1.
    int PinAt(int x) const;
    // The order the pins hold in: o0 .. o6.
    const std::array<int, kPins>& GetOrder() const { return mOrder; }
    const std::array<Pin, kPins>& GetPins() const { return mPins; }
    int GetState() const { return mState; }
    int GetHoveredPin() const { return mHoveredPin; }
    int GetPickX() const { return mPickX; }
    bool IsWiggling() const { return mWiggling; }

private:
    void GameTick() override;

    std::array<Pin, kPins> mPins;
    std::array<int, kPins> mOrder{};
    std::unique_ptr<LumoAnimation::CSprite> mPinSprite;
    std::unique_ptr<LumoAnimation::CSprite> mPickSprite;
    int mHoveredPin = -1;
    int mPickX = kPickX;
    int mPickY = kPickY;
    bool mWiggling = false;
    int mWiggleStep = 0;
    int mState = Picking;
};
} // namespace GameScreens

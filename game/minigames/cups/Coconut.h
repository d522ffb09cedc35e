#pragma once

#include "framework/base/types/Rect.h"

#include <map>
#include <vector>

namespace Lumo
{
class Graphics;
}

namespace LumoAnimation
{
class CSprite;
}

namespace GameScreens
{
// One cup of the shell game: it stands at its home and, while swapping, runs round the ellipse
// it shares with the neighbour it swaps with, from its own nearest point to the neighbour's.
class Coconut
{
public:
    using Path = std::vector<Lumo::FPoint>;

    virtual ~Coconut() = default;
    virtual bool IsAtTarget() const { return mPathIndex == mTargetIndex; }
    virtual void StepAlongPath();
    // Draws the cup (open while lifted) and, when it hides the ball and is lifted, the ball.
    virtual void Draw(Lumo::Graphics* g, LumoAnimation::CSprite* ball);
    // The y the cup is drawn at: the path point's while moving.
    virtual double GetY() const;
    virtual bool HitTest(int x, int y) const;

    LumoAnimation::CSprite* mClosed = nullptr;  // the room's
    LumoAnimation::CSprite* mOpen = nullptr;
    double mX = 0.0;
    double mY = 0.0;
    std::vector<int> mNeighbours;
    std::map<int, Path> mPaths;
    int mPathKey = -1;
    int mPathIndex = 0;
    int mTargetIndex = 0;
    bool mHasBall = false;
    bool mMoving = false;
    int mLift = 0;

private:
    const Lumo::FPoint* PathPoint() const;
};
} // namespace GameScreens

/*
 * Holds one cup's home point and one path for each neighbour, keyed by that neighbour's index.
 * While mMoving is set, the cup is drawn at point mPathIndex of the path under mPathKey;
 * StepAlongPath advances that index until it equals mTargetIndex, and the room then clears
 * mMoving. After that the cup is drawn at its own home again, and the swapped ball flag is what
 * has moved.
 */
#include "game/minigames/cups/Coconut.h"

#include "animation/Sprite.h"
#include "framework/graphics/Image.h"

namespace GameScreens
{
void Coconut::StepAlongPath()
{
    if (IsAtTarget())
        return;
    const auto path = mPaths.find(mPathKey);
    if (path == mPaths.end() || path->second.empty())
        return;
    // The index wraps past the last point, so a run may pass the start of the path.
    mPathIndex = (mPathIndex + 1) % static_cast<int>(path->second.size());
}

// Returns null when the cup is not moving or the index is out of range, and callers then fall back
// to the home point.
const Lumo::FPoint* Coconut::PathPoint() const
{
    if (!mMoving)
        return nullptr;
    const auto path = mPaths.find(mPathKey);
    if (path == mPaths.end() || mPathIndex < 0 || mPathIndex >= static_cast<int>(path->second.size()))
        return nullptr;
    return &path->second[static_cast<size_t>(mPathIndex)];
}

double Coconut::GetY() const
{
    const Lumo::FPoint* point = PathPoint();
    return point ? point->mY : mY;
}

void Coconut::Draw(Lumo::Graphics* g, LumoAnimation::CSprite* ball)
{
    const Lumo::FPoint* point = PathPoint();
    const double x = point ? point->mX : mX;
    const double y = point ? point->mY : mY;
    LumoAnimation::CSprite* sprite = mLift > 0 ? mOpen : mClosed;
    if (!sprite)
        return;
    sprite->SetPosition(x, y, true);
    sprite->Draw(g, false);
    // The ball is drawn half the cup image's height below the cup's position.
    if (mHasBall && mLift > 0 && ball)
    {
        Lumo::Image* image = sprite->GetImage().GetImage();
        const int half = image ? image->GetHeight() / 2 : 0;
        ball->SetPosition(x, y + half, true);
        ball->Draw(g, false);
    }
}

bool Coconut::HitTest(int x, int y) const
{
    if (!mClosed)
        return false;
    // The closed sprite is shared by all cups, so it is moved to this cup's home before each test.
    mClosed->SetPosition(mX, mY, true);
    return mClosed->HitTest(x, y);
}
} // namespace GameScreens

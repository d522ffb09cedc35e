/*
 * Plays a layered animation file as a story. The "Background" layer's camera alpha fades in, stays
 * at 255 and fades out, while layers from 1 on are pages shown one at a time as NextPage advances.
 * Turning past the last layer starts the fade-out, and IsFinished turns true once the alpha has
 * reached zero there.
 */
#include "game/base/StoryPagePlayer.h"

#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"

namespace GameState
{
namespace
{
constexpr float kFadeStep = 7.0f;
constexpr float kOpaque = 255.0f;
} // namespace

StoryPagePlayer::StoryPagePlayer(const std::string& path)
    : mDisplay(std::make_unique<LumoAnimation::CAnimationDisplay>())
{
    // An empty path leaves mPageCount 0 and mPage 1 with alpha 0, so IsFinished is true at once.
    if (path.empty())
        return;
    mDisplay->LoadFile(path);
    mPageCount = mDisplay->GetLayerCount();
    // The background and the first page keep what the file gave them, so the first page shows at once.
    for (int index = 2; index < mPageCount; ++index)
        mDisplay->HideLayerAt(index, true);
}

StoryPagePlayer::~StoryPagePlayer() = default;

void StoryPagePlayer::Update(float delta)
{
    if (!mDisplay)
        return;
    mDisplay->Update(delta);
    if (mState == 0)
    {
        // Example: at 7 per tick of delta 1, the alpha is 252 after 36 ticks and 259 after 37, and
        // is then clamped to 255.
        mAlpha += kFadeStep * delta;
        if (mAlpha > kOpaque)
        {
            mAlpha = kOpaque;
            mState = 1;
        }
    }
    else if (mState == 2)
    {
        mAlpha -= kFadeStep * delta;
        if (mAlpha < 0.0f)
            mAlpha = 0.0f;
    }
}

void StoryPagePlayer::Draw(Lumo::Graphics* g)
{
    if (!mDisplay)
        return;
    LumoAnimation::CSpriteLayer* background = mDisplay->GetLayer("Background");
    LumoAnimation::CSprite* camera = background ? background->GetCamera() : nullptr;
    if (camera && (mState == 0 || mState == 2))
        camera->SetAlpha(static_cast<int>(mAlpha));
    else if (camera && mState == 1)
        camera->SetAlpha(255);
    mDisplay->Draw(g);
}

void StoryPagePlayer::NextPage()
{
    if (!mDisplay)
        return;
    mDisplay->HideLayerAt(mPage, true);
    ++mPage;
    if (mPage < mPageCount)
        mDisplay->ShowLayerAt(mPage, true);
    else
        mState = 2;
}

bool StoryPagePlayer::IsFinished() const
{
    return mPage >= mPageCount && mAlpha <= 0.0f;
}

void StoryPagePlayer::Release()
{
    mDisplay.reset();
}
} // namespace GameState

/*
 * Runs the lock-picking room. The constructor shuffles which pin holds at each place in the order,
 * and gives each pin its steps, its rise and the pins it knocks down. Clicks push the pin under
 * the cursor. GameTick steps the pick's wiggle and, once the lock is open, ends the room after a
 * delay. DrawGameLayer draws the pins at their heights and then the pick. A click starts a wiggle,
 * GameTick advances it and DrawGameLayer ends it.
 */
#include "game/minigames/lockpicking/LockPickingGameRoom.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/base/types/Transform.h"
#include "framework/base/util/CRandom.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "game/base/DeveloperMode.h"
#include "game/base/GameResources.h"
#include "game/rooms/nav/HOParticleSpot.h"

#include <algorithm>
#include <numeric>

namespace GameScreens
{
namespace
{
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus
constexpr MiniGameFrame kLockPickingFrame{"data/layouts/lockpicking_layout.xml", "music/Minigame2.ogg",
                               "IDS_LOCKPICKING_GAME_HINT", "LockPickingGameRoom", false, false, false, true, false};

// By place in the order: the pushes that set the pin and the pixels each push raises it.
constexpr int kStepsNeeded[LockPickingGameRoom::kPins] = {5, 3, 2, 3, 4, 5, 3};
// Every pin ends 48 or 50 pixels up when set, since steps times rise gives, for example, 5 × 10 or
// 3 × 16.
constexpr int kRise[LockPickingGameRoom::kPins] = {10, 16, 25, 16, 12, 10, 16};
constexpr int kRightButton = 1;
} // namespace

LockPickingGameRoom::LockPickingGameRoom() : MiniGameRoom(kLockPickingFrame)
{
    LoadLayout(kLockPickingFrame.mLayout);
    for (int i = 0; i < kPins; ++i)
        mPins[static_cast<size_t>(i)].mX = static_cast<int>(590 + i * 30.5);
    std::iota(mOrder.begin(), mOrder.end(), 0);
    Lumo::RandomShuffle(mOrder.begin(), mOrder.end());
    for (int k = 0; k < kPins; ++k)
    {
        Pin& pin = mPins[static_cast<size_t>(mOrder[static_cast<size_t>(k)])];
        pin.mStepsNeeded = kStepsNeeded[k];
        pin.mRise = kRise[k];
        // Pushing a pin drops every pin later in the order, so a set pin stays up only while no
        // pin before it in the order is pushed.
        for (int later = k + 1; later < kPins; ++later)
            pin.mKnockDown.push_back(mOrder[static_cast<size_t>(later)]);
    }
}

LockPickingGameRoom::~LockPickingGameRoom() = default;

void LockPickingGameRoom::SetupLayout()
{
    // Without a game layer, no sprites are created, and the draw skips both the pins and the pick.
    if (!RegisterGameLayer())
        return;
    mPinSprite.reset(mDisplay->GetRepository()->Create("Pin", nullptr));
    mPickSprite.reset(mDisplay->GetRepository()->Create("Pick", nullptr));
}

void LockPickingGameRoom::UpdateFraction(float delta)
{
    // Marks the room dirty on every update, even while paused; only the animation stops.
    MarkDirty();
    if (mPaused)
        return;
    mDisplay->Update(delta);
    if (mSkipTimer <= 0 && mSkipSparkle)
        mSkipSparkle->Update(delta);
}

int LockPickingGameRoom::PinAt(int x) const
{
    for (int i = 0; i < kPins; ++i)
        if (mPins[static_cast<size_t>(i)].mX - kPinWindow <= x && x <= mPins[static_cast<size_t>(i)].mX + kPinWindow)
            return i;
    return -1;
}

void LockPickingGameRoom::MouseMove(int x, int y)
{
    if (mWiggling)
        return;
    // Example: cursor x 800 gives 622, which is held at 593. The hovered pin still uses the raw x.
    mPickX = std::clamp(x - 178, 414, 593);
    mHoveredPin = PinAt(x);
}

void LockPickingGameRoom::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (mPaused)
    {
        SetPaused(false);
        return;
    }
    // The developer's way out: a right-button release wins, in developer mode only.
    if (button == kRightButton && Lumo::DeveloperMode())
        CompleteRoom();
    if (mState != Picking)
        return;
    const int pushed = PinAt(x);
    if (pushed < 0)
        return;
    Pin& pin = mPins[static_cast<size_t>(pushed)];
    // A pin already at its top falls back to 0 when pushed again.
    if (pin.mSteps < pin.mStepsNeeded)
    {
        ++pin.mSteps;
        PlaySound(pin.mSteps == pin.mStepsNeeded ? SOUND_LOCK_PICK_PIN_TOP : SOUND_LOCK_PICK_PIN_UP);
    }
    else
    {
        pin.mSteps = 0;
        PlaySound(SOUND_LOCK_PICK_PIN_FALL);
    }
    mWiggling = true;
    mWiggleStep = 0;
    // Later pins in the order fall; the fall sound plays only for the ones that were up.
    for (int other : pin.mKnockDown)
    {
        Pin& fallen = mPins[static_cast<size_t>(other)];
        if (fallen.mSteps != 0)
            PlaySound(SOUND_LOCK_PICK_PIN_FALL);
        fallen.mSteps = 0;
    }
    if (std::all_of(mPins.begin(), mPins.end(), [](const Pin& p) { return p.mSteps == p.mStepsNeeded; }))
    {
        PlaySound(SOUND_MINI_GAME_OVER_WIN);
        mState = Opened;
        // GameTick counts the opening delay from here.
        mUpdateCount = 0;
    }
}

void LockPickingGameRoom::GameTick()
{
    // The wiggle steps only on even update counts, so its 11 steps take about 22 ticks.
    if (mState == Picking && mWiggling && mUpdateCount % 2 == 0)
        ++mWiggleStep;
    else if (mState == Opened && mUpdateCount > kOpenTicks)
    {
        CompleteRoom();
        // Moving to Done makes CompleteRoom run only once.
        mState = Done;
    }
}

void LockPickingGameRoom::DrawGameLayer(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    if (mPinSprite)
        for (int i = 0; i < kPins; ++i)
        {
            const Pin& pin = mPins[static_cast<size_t>(i)];
            // One pin sprite is moved and highlighted for each pin in turn. Example: a pin with
            // rise 16 at step 2 sits at 301 - 32 = 269.
            mPinSprite->SetHighlight(i == mHoveredPin ? 200 : 0);
            mPinSprite->SetPosition(pin.mX, pin.mBaseY - pin.mSteps * pin.mRise, true);
            mPinSprite->Draw(g, false);
        }
    Lumo::Transform transform;
    if (mWiggling)
    {
        // The wiggle ends here in the draw once GameTick has stepped it to 11; the angle goes from
        // 0 up to 5 degrees and back.
        if (mWiggleStep >= 11)
            mWiggling = false;
        else
        {
            const int angle = mWiggleStep <= 5 ? mWiggleStep : 10 - mWiggleStep;
            // The shifts of mPickX - kPickX on either side of the rotation cancel out when the
            // pick rests at kPickX.
            transform.Translate(static_cast<float>(mPickX - kPickX), 0.0f);
            transform.RotateDeg(static_cast<float>(angle));
            transform.Translate(static_cast<float>(kPickX - mPickX), 0.0f);
        }
    }
    transform.Translate(static_cast<float>(mPickX), static_cast<float>(mPickY));
    Lumo::Image* pick = mPickSprite ? mPickSprite->GetImage().GetImage() : nullptr;
    if (pick)
        g->DrawImageTransform(pick, transform, 0.0f, 0.0f);
}
} // namespace GameScreens

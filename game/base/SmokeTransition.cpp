#include "game/base/SmokeTransition.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "game/base/Fluid.h"

#include <algorithm>

namespace Transitions
{
namespace
{
constexpr int kGridSize = 50;
// Updates of the held cover after the midpoint, counted on the five-update steps.
constexpr int kHoldUpdates = 100;
// The warm-up's steps, and the share of a step that each update pays.
constexpr int kWarmUpSteps = 10;
constexpr float kWarmUpScale = 1.67f;
constexpr float kUpdateScale = 0.835f;
constexpr int kOverlayPriority = 3;
} // namespace

SmokeTransition::SmokeTransition(int step, TransitionListener* listener)
    : TransitionWidget(step, Lumo::Color(0, 0, 0, 255), listener),
      mFluid(std::make_unique<Lumo::Fluid>(kGridSize, 0.1f, 0.0002f, 0.0f, 15.0f, 15000.0f))
{
    const int width = Lumo::gLumoApp ? Lumo::gLumoApp->mWidth : 0;
    const int height = Lumo::gLumoApp ? Lumo::gLumoApp->mHeight : 0;
    mFluid->mWidth = width;
    mFluid->mHeight = height;
    Resize(0, 0, width, height);

    mFluid->ClearSources();
    AddSmokeSources(*mFluid, width, height);
    mFluid->Step();
    // Two gusts from the bottom corners towards the middle.
    mFluid->AddInput(0, height, width / 2, height / 2, true, false);
    mFluid->AddInput(width, height, width / 2, height / 2, true, false);
    // Already in motion when it first shows.
    for (int k = 0; k < kWarmUpSteps; ++k)
        mFluid->StepScaled(kWarmUpScale);
}

SmokeTransition::~SmokeTransition() = default;

void SmokeTransition::AddSmokeSources(Lumo::Fluid& fluid, int width, int height)
{
    for (int m = 0; 2 * m < width / 64; ++m)
        for (int n = 0; 2 * n < height / 64; ++n)
            fluid.AddDensityAt(128 * m, 128 * n);
}

void SmokeTransition::Update()
{
    Widget::Update();
    mFluid->StepScaled(kUpdateScale);
    MarkDirty();
    if (mUpdateCount % 5 != 0)
        return;
    switch (mState)
    {
    case kCovering:
        mAlpha += mStep;
        if (mAlpha >= 255)
        {
            mAlpha = 255;
            mState = kHolding;
            // The hold counts from here.
            mUpdateCount = 0;
            if (mListener)
                mListener->OnTransitionMidpoint(this);
        }
        MarkDirty();
        break;
    case kHolding:
        if (mUpdateCount > kHoldUpdates)
            StartFadeOut(mCode);
        break;
    case kUncovering:
        mAlpha -= mStep;
        if (mAlpha <= 0)
        {
            mAlpha = 0;
            mState = kFinished;
        }
        MarkDirty();
        break;
    default:
        MarkDirty();
        if (mParent)
            mParent->RemoveWidget(this);
        break;
    }
}

void SmokeTransition::Draw(Lumo::Graphics* g)
{
    DeferOverlay(kOverlayPriority);
}

void SmokeTransition::DrawOverlay(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope state(g);
    // The drawn cover runs one step ahead of the stored alpha.
    const int alpha = std::min(mAlpha + mStep, 255);
    g->SetColor(Lumo::Color(0, 0, 0, alpha));
    g->ClearClipRect();
    g->FillRect(-80, 0, mWidth + 160, mHeight);
    mFluid->Render(g, alpha);
}
} // namespace Transitions

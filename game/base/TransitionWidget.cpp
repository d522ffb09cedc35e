/*
 * Provides the base transition widget and a plain colour fade. On every fifth update the fade
 * raises its alpha by the step while covering. Once the cover is full it switches to uncovering
 * and tells the listener of the midpoint. It then lowers the alpha to zero and takes itself off
 * its parent, and leaving the manager goes through RemovedFromManagerDeleting.
 */
#include "game/base/TransitionWidget.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/WidgetApp.h"

#include <algorithm>

namespace Transitions
{
TransitionWidget::TransitionWidget(int step, const Lumo::Color& color, TransitionListener* listener)
    : mStep(step), mListener(listener), mColor(color)
{
}

void TransitionWidget::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    if (Lumo::LumoAppBase* app = GameTheater::WidgetApp(*this))
        Resize(0, 0, app->mWidth, app->mHeight);
    // The screens below go on being drawn through the cover.
    mHasAlpha = true;
}

void TransitionWidget::RemovedFromManager(Lumo::WidgetManager* manager)
{
    RemovedFromManagerDeleting(manager);
}

void TransitionWidget::StartFadeIn(int code)
{
    mCode = code;
    mAlpha = 0;
    mState = kCovering;
}

void TransitionWidget::StartFadeOut(int code)
{
    mCode = code;
    mAlpha = 255;
    mState = kUncovering;
}

TransitionFade::TransitionFade(int step, const Lumo::Color& color, TransitionListener* listener)
    : TransitionWidget(step, color, listener)
{
}

void TransitionFade::Update()
{
    Widget::Update();
    if (mUpdateCount % 5 != 0)
        return;
    MarkDirty();
    switch (mState)
    {
    case kCovering:
        // The full check comes before the raise, so with step 25 the alpha goes 250, then 255, and
        // the midpoint fires on the step after that.
        if (mAlpha >= 255)
        {
            mAlpha = 255;
            StartFadeOut(mCode);
            if (mListener)
                mListener->OnTransitionMidpoint(this);
        }
        // This also runs right after the midpoint, leaving the alpha at 255 for the first
        // uncovering step.
        mAlpha = std::min(mAlpha + mStep, 255);
        break;
    case kUncovering:
        mAlpha -= mStep;
        // The test is strictly below zero. With step 25 from 255 the alpha goes down to 5, then
        // -20, which clamps to 0 and finishes.
        if (mAlpha < 0)
        {
            mAlpha = 0;
            mState = kFinished;
        }
        break;
    default:
        // Once finished, the next fifth update takes it off its parent.
        if (mParent)
            mParent->RemoveWidget(this);
        break;
    }
}

void TransitionFade::Draw(Lumo::Graphics* g)
{
    DeferOverlay(5);
}

void TransitionFade::DrawOverlay(Lumo::Graphics* g)
{
    g->PushState();
    // The drawn cover runs one step ahead of the stored alpha.
    g->SetColor(Lumo::Color(mColor.mRed, mColor.mGreen, mColor.mBlue, std::min(mAlpha + mStep, 255)));
    g->ClearClipRect();
    g->FillRect(-80, 0, mWidth + 160, mHeight);
    g->PopState();
}
} // namespace Transitions

/*
 * Runs the slide show as a state machine stepped every fifth update, and draws the front picture
 * over black at the current alpha.
 */
#include "game/flow/DevPubWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/base/Stage.h"

#include <algorithm>

namespace GameScreens
{
namespace
{
constexpr int kAlphaStep = 15;
constexpr int kHoldSteps = 30;
}

DevPubWidget::DevPubWidget() = default;

DevPubWidget::~DevPubWidget() = default;

void DevPubWidget::AddImage(const Lumo::SharedImageHandle& picture)
{
    mPictures.push_back(picture);
    if (Lumo::MemoryImage* image = picture.GetMemoryImage())
        image->mTextureFlags |= Lumo::TextureFlagA8R8G8B8;
}

void DevPubWidget::RemovedFromManager(Lumo::WidgetManager* manager)
{
    // The pictures are released before the widget deletes itself.
    mPictures.clear();
    RemovedFromManagerDeleting(manager);
}

void DevPubWidget::Update()
{
    Widget::Update();
    // One step every five updates.
    if (mUpdateCount % 5 != 0)
        return;
    ++mTicks;
    switch (mState)
    {
    // Alpha climbs 15 a step: 255 is reached after 17 steps and passed at the 18th, then clamped.
    case kFadingIn:
        mAlpha += kAlphaStep;
        if (mAlpha > 255)
        {
            mAlpha = 255;
            mState = kHolding;
            mTicks = 0;
        }
        break;
    case kHolding:
        // mTicks restarts at 0 and counts this step too, so the hold lasts 30 steps, 150 updates.
        if (mTicks >= kHoldSteps)
            mState = kFadingOut;
        break;
    case kFadingOut:
        mAlpha -= kAlphaStep;
        if (mAlpha < 0)
        {
            mAlpha = 0;
            // Each picture takes 18 + 30 + 18 steps, 330 updates; the next one starts again from
            // alpha 0.
            if (!mPictures.empty())
                mPictures.pop_front();
            if (!mPictures.empty())
            {
                mState = kFadingIn;
            }
            else
            {
                mState = kFinished;
                // Popped once: kFinished falls to the default case and does nothing more.
                GameTheater::Stage::Instance().PopActor(0, 0);
            }
        }
        break;
    default:
        break;
    }
    MarkDirty();
}

void DevPubWidget::Draw(Lumo::Graphics* g)
{
    g->SetColor(Lumo::Color(0, 0, 0, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    Lumo::Image* picture = mPictures.empty() ? nullptr : mPictures.front().GetImage();
    if (!picture)
        return;
    g->PushState();
    g->SetColor(Lumo::Color(255, 255, 255, std::clamp(mAlpha, 0, 255)));
    g->SetColorizeImages(true);
    // Centred: an 800 x 600 picture on 1024 x 768 sits at (112, 84).
    g->DrawImage(picture, (mWidth - picture->GetWidth()) / 2, (mHeight - picture->GetHeight()) / 2);
    g->PopState();
}
} // namespace GameScreens

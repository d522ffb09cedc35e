#pragma once

#include "framework/graphics/SharedImage.h"
#include "framework/widgets/Widget.h"

#include <deque>

namespace GameScreens
{
// A slide show of full-window pictures, each fading in from black, holding and fading out; it
// pops itself off the stage after the last one and deletes itself once it has left.
class DevPubWidget : public Lumo::Widget
{
public:
    DevPubWidget();
    ~DevPubWidget() override;

    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    virtual void AddImage(const Lumo::SharedImageHandle& picture);

    enum State
    {
        kFadingIn = 0,
        kHolding = 1,
        kFadingOut = 2,
        kFinished = 3,
    };

    std::deque<Lumo::SharedImageHandle> mPictures;  // the first is shown
    int mState = kFadingIn;
    int mAlpha = 0;
    int mTicks = 0;  // steps since the hold began
};
} // namespace GameScreens

#pragma once

#include "framework/base/types/Color.h"
#include "framework/widgets/Widget.h"

namespace Transitions
{
class TransitionWidget;

// Told when a transition has covered the window, the moment to swap the screens beneath it.
class TransitionListener
{
public:
    virtual ~TransitionListener() = default;
    virtual void OnTransitionMidpoint(TransitionWidget* transition) {}
};

// A widget over the whole window that covers it, calls its listener once at the fully covered
// midpoint, uncovers it and then takes itself out of the widget manager, which deletes it.
class TransitionWidget : public Lumo::Widget
{
public:
    TransitionWidget(int step, const Lumo::Color& color, TransitionListener* listener);

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;

    // Covering from alpha 0, or uncovering from 255; the code is kept for the caller.
    virtual void StartFadeIn(int code);
    virtual void StartFadeOut(int code);

    enum State
    {
        kCovering = 0,
        kUncovering = 1,
        kFinished = 2,
    };

    int mStep;
    int mState = kCovering;
    int mCode = 0;
    TransitionListener* mListener;
    Lumo::Color mColor;
    int mAlpha = 0;
    // What the listener asked this transition to carry to its midpoint; 0 none.
    int mRequest = 0;
};

// A plain fade to the cover colour and back, one alpha step every five updates.
class TransitionFade : public TransitionWidget
{
public:
    TransitionFade(int step, const Lumo::Color& color, TransitionListener* listener);

    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
};
} // namespace Transitions

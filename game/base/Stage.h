#pragma once

#include "framework/base/types/Color.h"
#include "framework/widgets/Widget.h"
#include "game/base/TransitionWidget.h"

#include <deque>
#include <memory>
#include <string>

namespace GameTheater
{
// Hears about one actor's life on the stage. Names travel by value.
class StageListener
{
public:
    virtual ~StageListener() = default;
    // The actor was just pushed and is the top.
    virtual void OnActorAdded(std::string name) {}
    // The actor was taken off; -2 when the stage is cleared or the game unwinds to the menu.
    virtual void OnActorRemoved(std::string name, int code) {}
    // The actor below a removed one is the top again.
    virtual void OnActorUncovered(std::string name, int code) {}
    // A new actor was pushed on top of this one.
    virtual void OnActorCovered(std::string name) {}
};

// A screen on the stage and who hears about it; neither is owned.
class StageActor
{
public:
    StageActor() = default;
    StageActor(const std::string& name, Lumo::Widget* widget, StageListener* listener, bool flag)
        : mName(name), mWidget(widget), mListener(listener), mFlag(flag)
    {
    }
    virtual ~StageActor() = default;
    StageActor(const StageActor&) = default;
    StageActor& operator=(const StageActor&) = default;

    virtual const std::string& GetName() const { return mName; }
    virtual void SetName(const std::string& name) { mName = name; }
    virtual Lumo::Widget* GetWidget() const { return mWidget; }
    virtual void SetWidget(Lumo::Widget* widget) { mWidget = widget; }
    virtual StageListener* GetListener() const { return mListener; }
    virtual void SetListener(StageListener* listener) { mListener = listener; }
    // Exclusive: pushing it takes every other screen off the stage, popping it puts them back.
    virtual bool GetFlag() const { return mFlag; }
    virtual void SetFlag(bool flag) { mFlag = flag; }

private:
    std::string mName;
    Lumo::Widget* mWidget = nullptr;
    StageListener* mListener = nullptr;
    bool mFlag = false;
};

// The full-window widget that holds every screen of the game as a stack of named actors. Actors
// are pushed and popped at once or behind a transition, at its covered midpoint. Each transitioned
// request travels with its own transition and overlapping requests are performed in the order
// they were made, each at the latest at its own midpoint. The stage never creates or deletes a
// screen widget.
class Stage : public Lumo::Widget, public Transitions::TransitionListener
{
public:
    Stage();
    ~Stage() override;

    // The one stage of the program, made on first use; Release destroys it, which the
    // application does while it still stands.
    static Stage& Instance();
    static void Release();

    // Transition 0 at once; 2 smoke; -1 random (always the fade); anything else the fade.
    virtual void SetActor(const std::string& name, Lumo::Widget* widget, StageListener* listener, bool flag,
                          int transition);
    virtual void PopActor(int code, int transition);
    virtual void PopUntil(const std::string& name, int code, int transition);
    virtual void RemoveTop(int code);
    virtual void PutOnTop(const StageActor& actor);
    virtual Transitions::TransitionWidget* StartTransition(int type);
    virtual void RemoveAllActors();
    virtual Lumo::Color GetColor() const { return mColor; }
    virtual void SetColor(const Lumo::Color& color) { mColor = color; }
    // A transitioned pop or pop-until waits for its removal.
    virtual bool IsBusy() const;
    // Any transitioned request, a push too, waits for its midpoint: a screen that asked the stage
    // ignores its buttons until then, so it never asks twice.
    bool HasWaitingRequests() const { return !mRequests.empty(); }

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Draw(Lumo::Graphics* g) override;
    void OnTransitionMidpoint(Transitions::TransitionWidget* transition) override;

    const std::deque<StageActor>& GetActors() const { return mActors; }

private:
    enum Action
    {
        kPop = 0,
        kPopUntil = 1,
        kPush = 2,
    };
    // A request waiting for its transition's midpoint.
    struct Request
    {
        int mId = 0;
        Action mAction = kPop;
        StageActor mActor;
        int mCode = -1;
        std::string mName;
    };

    void StartRequest(Request request, int transition);
    void Perform(const Request& request);
    void PopUntilNow(const std::string& name, int code);

    Lumo::Color mColor{0, 0, 0, 255};
    std::deque<StageActor> mActors;  // back is the top
    std::deque<Request> mRequests;   // in the order they were made
    int mNextRequest = 1;
};
} // namespace GameTheater

/*
 * Keeps the game's screens as a stack of actors, with the top at the back, and adds their widgets
 * as its children. A change with transition 0 happens at once. Otherwise it is queued as a Request
 * with a rising id, and a transition widget carrying that id is added above the screens. At that
 * transition's midpoint every queued request up to its own is performed in order. Listeners hear
 * of adds, covers, removals and uncovers as the stack changes. Clearing the stage first performs
 * any waiting pushes, then removes every actor with code -2.
 */
#include "game/base/Stage.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/ProcessInstance.h"
#include "game/base/SmokeTransition.h"
#include "game/base/WidgetApp.h"

#include <vector>

namespace GameTheater
{
namespace
{
constexpr int kTransitionStep = 25;
}

Stage::Stage()
{
    mClip = false;
}

Stage::~Stage()
{
    // Clearing here lets every remaining listener hear its removal with -2.
    RemoveAllActors();
}

Stage& Stage::Instance()
{
    return Lumo::ProcessInstance<Stage>::Get();
}

void Stage::Release()
{
    Lumo::ProcessInstance<Stage>::Release();
}

void Stage::SetActor(const std::string& name, Lumo::Widget* widget, StageListener* listener, bool flag,
                     int transition)
{
    // Without an explicit listener, the widget serves as one if it implements StageListener;
    // otherwise the actor has none.
    if (!listener)
        listener = dynamic_cast<StageListener*>(widget);
    Request request;
    request.mAction = kPush;
    request.mActor = StageActor(name, widget, listener, flag);
    if (transition == 0)
        PutOnTop(request.mActor);
    else
        StartRequest(request, transition);
}

void Stage::PopActor(int code, int transition)
{
    // On an empty stack a pop does nothing and starts no transition.
    if (mActors.empty())
        return;
    if (transition == 0)
    {
        RemoveTop(code);
        return;
    }
    Request request;
    request.mAction = kPop;
    request.mCode = code;
    StartRequest(request, transition);
}

void Stage::PopUntil(const std::string& name, int code, int transition)
{
    if (mActors.empty())
        return;
    if (transition == 0)
    {
        PopUntilNow(name, code);
        return;
    }
    Request request;
    request.mAction = kPopUntil;
    request.mCode = code;
    request.mName = name;
    StartRequest(request, transition);
}

void Stage::PopUntilNow(const std::string& name, int code)
{
    // Stops with the named actor on top; if no actor has that name, the whole stack is emptied,
    // each removal reporting code.
    while (!mActors.empty() && mActors.back().GetName() != name)
        RemoveTop(code);
}

void Stage::StartRequest(Request request, int transition)
{
    request.mId = mNextRequest++;
    // The request is queued before its transition exists, so the transition's midpoint always
    // finds it.
    mRequests.push_back(request);
    if (Transitions::TransitionWidget* widget = StartTransition(transition))
        widget->mRequest = request.mId;
}

bool Stage::IsBusy() const
{
    // Waiting pushes do not count; only pops and pop-untils make the stage busy.
    for (const Request& request : mRequests)
        if (request.mAction != kPush)
            return true;
    return false;
}

void Stage::RemoveTop(int code)
{
    if (mActors.empty())
        return;
    // Copied before pop_back because its name, listener and flag are still needed after it has
    // left the stack.
    const StageActor removed = mActors.back();
    if (removed.GetWidget())
        RemoveWidget(removed.GetWidget());
    mActors.pop_back();
    if (removed.GetListener())
        removed.GetListener()->OnActorRemoved(removed.GetName(), code);
    // The listener may have changed the stack; what is below now is told and restored.
    if (!mActors.empty() && mActors.back().GetListener())
        mActors.back().GetListener()->OnActorUncovered(mActors.back().GetName(), code);
    // Restoring is needed only when an exclusive actor left, because pushing it took every other
    // widget off the stage.
    if (!removed.GetFlag() || mActors.empty())
        return;

    // The screens below an exclusive actor come back in their former stacking order: from the
    // nearest exclusive actor up.
    std::vector<StageActor> above;
    // Example: stack A(exclusive) B C D(exclusive) with D removed. C and B are lifted into above,
    // A's widget is added, then B and C are re-added and pushed back, giving A B C with their
    // widgets in that order.
    while (!mActors.empty() && !mActors.back().GetFlag())
    {
        above.push_back(mActors.back());
        mActors.pop_back();
    }
    if (!mActors.empty() && mActors.back().GetWidget())
        AddWidget(mActors.back().GetWidget());
    for (auto it = above.rbegin(); it != above.rend(); ++it)
    {
        if (it->GetWidget())
            AddWidget(it->GetWidget());
        mActors.push_back(*it);
    }
}

void Stage::PutOnTop(const StageActor& actor)
{
    if (!mActors.empty() && mActors.back().GetListener())
        mActors.back().GetListener()->OnActorCovered(mActors.back().GetName());
    mActors.push_back(actor);
    if (actor.GetListener())
        actor.GetListener()->OnActorAdded(actor.GetName());
    if (!actor.GetWidget())
        return;
    // An exclusive actor hides everything below by removing all child widgets; RemoveTop puts them
    // back.
    if (actor.GetFlag())
        RemoveAllWidgets(false, false);
    AddWidget(actor.GetWidget());
}

Transitions::TransitionWidget* Stage::StartTransition(int type)
{
    if (type == -1)
    {
        // Both candidates are the fade; the draw still moves the global sequence on.
        constexpr int kRandomCandidates[] = {1, 1};
        type = kRandomCandidates[Lumo::GlobalRandom() % 2];
    }
    Transitions::TransitionWidget* widget = nullptr;
    if (type == 2)
        widget = new Transitions::SmokeTransition(kTransitionStep, this);
    else
        widget = new Transitions::TransitionFade(kTransitionStep, Lumo::Color(0, 0, 0, 255), this);
    // Above every screen: the stage keeps no pointer to it, it deletes itself when done.
    Lumo::gLumoApp->mWidgetManager->AddWidget(widget);
    return widget;
}

void Stage::OnTransitionMidpoint(Transitions::TransitionWidget* transition)
{
    // This transition's request and every one made before it, in order; a request that is gone
    // (the stage was cleared) leaves nothing to do.
    const int id = transition ? transition->mRequest : 0;
    bool found = false;
    // Only presence is checked here. An earlier transition whose request was already performed by
    // a later midpoint finds its id gone and does nothing.
    for (const Request& request : mRequests)
        found = found || request.mId == id;
    if (!found)
        return;
    while (!mRequests.empty())
    {
        const Request request = mRequests.front();
        mRequests.pop_front();
        Perform(request);
        if (request.mId == id)
            break;
    }
}

void Stage::Perform(const Request& request)
{
    switch (request.mAction)
    {
    case kPop:
        RemoveTop(request.mCode);
        break;
    case kPopUntil:
        PopUntilNow(request.mName, request.mCode);
        break;
    case kPush:
        PutOnTop(request.mActor);
        break;
    }
}

void Stage::RemoveAllActors()
{
    // Pushes still waiting for their midpoints are made now, so their listeners hear of them;
    // pops waiting have nothing left to remove.
    std::deque<Request> waiting;
    // Swapped out first, so the loop walks a deque that requests made by listener calls cannot
    // change.
    waiting.swap(mRequests);
    for (const Request& request : waiting)
        if (request.mAction == kPush)
            PutOnTop(request.mActor);
    // Widgets come off before the listeners hear -2, each actor taken from the top down.
    RemoveAllWidgets(false, false);
    while (!mActors.empty())
    {
        const StageActor actor = mActors.back();
        mActors.pop_back();
        if (actor.GetListener())
            actor.GetListener()->OnActorRemoved(actor.GetName(), -2);
    }
}

void Stage::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    // Sized to the application's window as soon as it has a manager.
    if (Lumo::LumoAppBase* app = WidgetApp(*this))
        Resize(0, 0, app->mWidth, app->mHeight);
}

void Stage::RemovedFromManager(Lumo::WidgetManager* manager)
{
    // Leaving the manager also ends every actor, with the same -2 notices as clearing.
    RemoveAllActors();
    Widget::RemovedFromManager(manager);
}

void Stage::Draw(Lumo::Graphics* g)
{
    // With any screen widget present it draws nothing itself; an empty stage is filled with
    // mColor, black by default.
    if (!mWidgets.empty())
        return;
    g->SetColor(mColor);
    g->FillRect(0, 0, mWidth, mHeight);
}
} // namespace GameTheater

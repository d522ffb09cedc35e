/*
 * Implements the room's view widget: it covers the screen, draws the model's layers and then the
 * listener's, and forwards each input event to the listener, doing nothing where there is none.
 * Attaching takes focus and tells the listener; detaching closes any open editor plug-in, tells
 * the listener and has the model release its images. Model and listener are borrowed and may be
 * null.
 */
#include "game/rooms/RoomView.h"

#include "animation/CAnimationObject.h"
#include "animation/SpriteServices.h"
#include "editor/EditorShell.h"
#include "framework/graphics/Graphics.h"
#include "game/rooms/GameRoom.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/RoomViewEventListener.h"

namespace GameScreens
{
namespace
{
// The escape key, which closes whatever editor plug-in is open.
constexpr int kKeyEscape = 27;
} // namespace

RoomView::RoomView(GameState::RoomModel* model) : mModel(model)
{
    const LumoAnimation::ScreenSize screen = LumoAnimation::GetScreenSize();
    Resize(0, 0, screen.mWidth, screen.mHeight);
}

RoomView::~RoomView()
{
    RemoveAllWidgets(true);
}

void RoomView::AddedToManager(Lumo::WidgetManager* manager)
{
    AddedToManagerTakingFocus(manager);
    // Re-applied with the current model so an override of SetModel runs once the view is attached.
    SetModel(mModel);
    if (mListener)
        mListener->OnViewAttached();
}

void RoomView::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    // Escape, sent to the shell when one exists, closes any open editor plug-in before the
    // listener hears of the detach.
    if (KorvoEdit::EditorShell* shell = KorvoEdit::EditorShell::Instance())
        shell->HandleKey(kKeyEscape);
    if (mListener)
        mListener->OnViewDetached();
    if (mModel)
        mModel->ReleaseImages();
}

void RoomView::Draw(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    if (mModel)
    {
        mModel->DrawBackground(g);
        mModel->DrawObjects(g);
        mModel->Draw(g);
        // Fly-offs are drawn over the model's scene; finished ones stay in the list but are
        // skipped.
        for (LumoAnimation::CAnimationObject& object : mModel->mFlyOffList)
        {
            if (!object.IsAnimationFinished())
                object.Draw(g, false);
        }
    }
    if (mListener)
        mListener->Draw(g);
    DeferOverlay(2);
}

void RoomView::DrawOverlay(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    if (mModel)
        mModel->DrawOverlay(g);
    if (mListener)
        mListener->DrawOverlay(g);
}

void RoomView::KeyDown(int key)
{
    if (mListener)
        mListener->OnKeyDown(key);
}

void RoomView::KeyChar(char ch)
{
    if (mListener)
        mListener->OnKeyChar(ch);
}

void RoomView::MouseDownButton(int x, int y, int button, int clicks)
{
    if (mListener)
        mListener->OnMouseDown(x, y, button, clicks);
}

void RoomView::MouseMove(int x, int y)
{
    if (mListener)
        mListener->OnMouseMove(x, y);
}

void RoomView::MouseEnter()
{
    Widget::MouseEnter();
    // Only a GameRoom parent shows the pointer; the listener is not told of the enter.
    if (auto* room = dynamic_cast<GameRoom*>(mParent))
        room->ShowGamePointer();
}

void RoomView::MouseLeave()
{
    // Goes to the listener alone, without Widget's own handler, unlike MouseEnter.
    if (mListener)
        mListener->OnMouseLeave();
}

void RoomView::MouseUpButton(int x, int y, int button, int clicks)
{
    if (mListener)
        mListener->OnMouseUp(x, y, button, clicks);
}

void RoomView::MouseDrag(int x, int y)
{
    if (mListener)
        mListener->OnMouseDrag(x, y);
}

void RoomView::MouseWheel(int delta)
{
    if (mListener)
        mListener->OnMouseWheel(delta);
}

void RoomView::UpdateFraction(float fraction)
{
    // The fraction is unused: each update only marks the view for redrawing.
    MarkDirty();
}

void RoomView::SetModel(GameState::RoomModel* model)
{
    // The model's editor plug-in joins the shell here once models have one.
    mModel = model;
}

void RoomView::SetListener(GamePlay::RoomViewEventListener* listener)
{
    mListener = listener;
}

void RoomView::ViewCommand()
{
    if (mListener)
        mListener->OnViewCommand();
}
} // namespace GameScreens

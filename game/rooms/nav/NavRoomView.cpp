/*
 * Runs the black scene-switch fade. ViewCommand arms it, and Update raises mFadeLevel by kFadeStep
 * on every kTicksPerStep-th update until kFadeDark, calls the listener's OnViewCommand once, then
 * lowers the level back to 0 and disarms the fade; Draw paints the overlay while it is armed.
 */
#include "game/rooms/nav/NavRoomView.h"

#include "editor/EditorShell.h"
#include "framework/graphics/Graphics.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/RoomViewEventListener.h"
#include "game/rooms/nav/HotSpotEditor.h"
#include "game/rooms/nav/NavRoomModel.h"

#include <algorithm>

namespace GameScreens
{
NavRoomView::NavRoomView(GameState::RoomModel* model) : RoomView(model) {}

NavRoomView::~NavRoomView() = default;

void NavRoomView::Update()
{
    RoomView::Update();
    if (!mFadeActive || mUpdateCount % kTicksPerStep != 0)
        return;
    if (mFadingOut)
    {
        mFadeLevel += kFadeStep;
        // 45 × 6 = 270 ≥ 265, so the sixth step calls the listener and the level is held at 265.
        if (mFadeLevel >= kFadeDark)
        {
            if (mListener)
                mListener->OnViewCommand();
            mFadingOut = false;
            mFadeLevel = kFadeDark;
        }
        return;
    }
    mFadeLevel -= kFadeStep;
    // From 265 the levels go down as 220, 175, 130, 85, 40, -5; the sixth step ends the fade and
    // resets it for the next switch.
    if (mFadeLevel <= 0)
    {
        mFadeActive = false;
        mFadingOut = true;
        mPending = -1;
        mFadeLevel = 0;
    }
}

void NavRoomView::Draw(Lumo::Graphics* g)
{
    RoomView::Draw(g);
    if (mModel && !mModel->IsLoading())
        mModel->DrawMessage(g);
    if (!mFadeActive)
        return;
    Lumo::GraphicsStateScope scope(g);
    // The alpha is clamped, so 265 draws as 255. The rect reaches 100 pixels past each side.
    g->SetColor(Lumo::Color(0, 0, 0, std::clamp(mFadeLevel, 0, 255)));
    g->FillRect(-100, 0, mWidth + 200, mHeight);
}

void NavRoomView::SetModel(GameState::RoomModel* model)
{
    mModel = model;
    if (auto* scene = dynamic_cast<GameState::NavRoomModel*>(model))
        if (GameState::HotSpotEditor* editor = scene->GetHotSpotEditor())
            editor->RegisterHotKey(KorvoEdit::EditorShell::KEY_F3);
}

void NavRoomView::ViewCommand()
{
    ViewCommand(0);
}

void NavRoomView::ViewCommand(int value)
{
    // A second call during a fade does not restart it; only mPending changes.
    mPending = value;
    mFadeActive = true;
}
} // namespace GameScreens

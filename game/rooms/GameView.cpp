#include "game/rooms/GameView.h"

#include "animation/SpriteServices.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "game/base/GameResources.h"
#include "game/rooms/GameHUD.h"
#include "game/rooms/GameRoom.h"
#include "game/rooms/MasterGameState.h"

#include <algorithm>

namespace GameScreens
{
namespace
{
// The fade moves every fifth update by one step; the switch comes once it passes the darkest.
constexpr int kFadeEvery = 5;
constexpr int kFadeStep = 45;
constexpr int kFadeDarkest = 270;
} // namespace

GameView::GameView(GameState::MasterGameState* state)
{
    const LumoAnimation::ScreenSize screen = LumoAnimation::GetScreenSize();
    Resize(0, 0, screen.mWidth, screen.mHeight);
    CreateHUD();
    mFadeTarget = -1;
    mFading = false;
    mFadeOutFirst = true;
    mFadeValue = 0;
    mGameState = state;
    HandInventoryListener();
    StartFade(0, false);
}

GameView::~GameView()
{
    if (mGameState)
        mGameState->SetInventoryListener(nullptr);
    // The room among the children is its owner's; the HUD is ours and goes with mHUD.
    RemoveAllWidgets(false);
}

void GameView::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    mJukeBox.Play();
    // Taken off the stage (an exclusive movie above it), the view let its room go; back on the
    // stage it shows the current room again, or the player would face a black screen for good. A
    // switch still to come at the darkest of a fade shows it then.
    if (mGameState && !(mFading && mFadeOutFirst))
        if (GameRoom* room = mGameState->GetCurrentRoom(); room && room->mParent != this)
            SwitchRoom();
}

void GameView::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    RemoveAllWidgets(false);
    if (mHUD)
        AddWidget(mHUD.get());
}

void GameView::Update()
{
    Widget::Update();
    mJukeBox.Update();
    if (mGameState)
        mGameState->Update();
    if (!mFading || mUpdateCount % kFadeEvery != 0)
        return;
    // Each step changes the veil over the whole view: the screen shows it only when redrawn.
    MarkDirty();
    if (mFadeOutFirst)
    {
        mFadeValue += kFadeStep;
        if (mFadeValue > kFadeDarkest)
        {
            SwitchRoom();
            mFadeOutFirst = false;
            mFadeValue = kFadeDarkest;
        }
        return;
    }
    mFadeValue -= kFadeStep;
    if (mFadeValue < 0)
    {
        mFading = false;
        mFadeOutFirst = true;
        mFadeTarget = -1;
    }
}

bool GameView::PauseScreenShown()
{
    GameRoom* room = mGameState ? mGameState->GetCurrentRoom() : nullptr;
    return room && room->mParent == this && room->PauseScreenShown();
}

void GameView::MarkChildDirty(Lumo::Widget* child)
{
    if (!PauseScreenShown())
        Widget::MarkChildDirty(child);
}

void GameView::MarkChildDirtyFull(Lumo::Widget* child)
{
    if (!PauseScreenShown())
        Widget::MarkChildDirtyFull(child);
}

void GameView::Draw(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    g->SetColor(Lumo::Color(0, 0, 0));
    g->FillRect(0, 0, mWidth, mHeight);
    if (mFading)
        DeferOverlay(5);
}

void GameView::DrawOverlay(Lumo::Graphics* g)
{
    if (!mFading)
        return;
    Lumo::GraphicsStateScope scope(g);
    g->SetColor(Lumo::Color(0, 0, 0, std::clamp(mFadeValue, 0, 255)));
    const LumoAnimation::ScreenSize screen = LumoAnimation::GetScreenSize();
    g->FillRect(-100, 0, screen.mWidth + 200, screen.mHeight);
}

void GameView::ShowHUDHOListMode()
{
    if (mHUD)
        mHUD->ShowHOListMode();
}

void GameView::ShowHUDInventoryMode()
{
    if (mHUD)
        mHUD->ShowInventoryMode();
}

void GameView::HideHUD()
{
    if (mHUD)
        mHUD->Hide();
}

void GameView::HandInventoryListener()
{
    if (mGameState && mHUD)
        mGameState->SetInventoryListener(mHUD->GetInventoryListener());
}

void GameView::SwitchRoom()
{
    RemoveAllWidgets(false);
    if (GameRoom* room = mGameState ? mGameState->GetCurrentRoom() : nullptr)
        AddWidget(room);
    if (mHUD)
        AddWidget(mHUD.get());
}

void GameView::SetGameState(GameState::MasterGameState* state)
{
    // The state let go must not keep calling a drawer it no longer shows (and that may go).
    if (mGameState && mGameState != state)
        mGameState->SetInventoryListener(nullptr);
    mGameState = state;
    HandInventoryListener();
    StartFade(0, false);
}

GamePlay::HOListListener* GameView::SetHUDHOList(GamePlay::HOList* list)
{
    return mHUD ? mHUD->SetHOList(list) : nullptr;
}

GameState::JukeBox& GameView::GetJukeBox()
{
    return mJukeBox;
}

void GameView::UseHint()
{
    if (mGameState && mGameState->IsHintReady())
    {
        if (GameRoom* room = mGameState->GetCurrentRoom())
        {
            mGameState->ConsumeHint();
            room->ShowHint();
            return;
        }
    }
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->PlaySample(SOUND_NO_MORE_HINTS);
}

bool GameView::StartFade(int target, bool fadeOutFirst)
{
    mFadeTarget = target;
    mFading = true;
    // Always darkening (again): a fade that only brightened again would go on showing, and
    // sending clicks to, a room that is no longer current.
    mFadeOutFirst = true;
    return true;
}

void GameView::CreateHUD()
{
    mHUD = std::make_unique<GameHUD>();
    StartFade(0, false);
}
} // namespace GameScreens

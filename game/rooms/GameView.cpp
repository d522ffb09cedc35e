#include "game/rooms/GameView.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "game/base/GameResources.h"
#include "game/rooms/GameRoom.h"
#include "game/rooms/MasterGameState.h"

#include <algorithm>

namespace GameScreens
{
namespace
{
constexpr int kFadeStep = 45;
constexpr int kFadeDark = 270;
constexpr int kFadeTicks = 5;  // one fade step every five updates
} // namespace

GameView::GameView(GameState::MasterGameState* state) : mGameState(state)
{
    if (Lumo::gLumoApp)
        Resize(0, 0, Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight);
    StartFade(0, false);
}

GameView::~GameView()
{
    RemoveAllWidgets(false, false);
}

void GameView::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    mJukeBox.Play();
}

void GameView::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    RemoveAllWidgets(false, false);
}

void GameView::Update()
{
    Widget::Update();
    mJukeBox.Update();
    if (mGameState)
        mGameState->Update();
    if (!mFading || mUpdateCount % kFadeTicks != 0)
        return;
    if (mFadeOutFirst)
    {
        mFadeValue += kFadeStep;
        if (mFadeValue > kFadeDark)
        {
            SwitchRoom();
            mFadeOutFirst = false;
            mFadeValue = kFadeDark;
        }
    }
    else
    {
        mFadeValue -= kFadeStep;
        if (mFadeValue < 0)
        {
            mFading = false;
            mFadeOutFirst = true;
            mFadeTarget = -1;
            mFadeValue = 0;
        }
    }
    MarkDirty();
}

void GameView::Draw(Lumo::Graphics* g)
{
    g->SetColor(Lumo::Color(0, 0, 0, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    if (mFading)
        DeferOverlay(5);
}

void GameView::DrawOverlay(Lumo::Graphics* g)
{
    if (!mFading)
        return;
    g->SetColor(Lumo::Color(0, 0, 0, std::clamp(mFadeValue, 0, 255)));
    g->FillRect(-100, 0, mWidth + 200, mHeight);
}

void GameView::ShowHUDHOListMode()
{
}

void GameView::ShowHUDInventoryMode()
{
}

void GameView::HideHUD()
{
}

void GameView::SwitchRoom()
{
    RemoveAllWidgets(false, false);
    if (GameRoom* room = mGameState ? mGameState->GetCurrentRoom() : nullptr)
        AddWidget(room);
}

void GameView::SetGameState(GameState::MasterGameState* state)
{
    mGameState = state;
    StartFade(0, false);
}

GamePlay::HOListListener* GameView::SetHUDHOList(GamePlay::HOList* list)
{
    return nullptr;
}

GameState::JukeBox& GameView::GetJukeBox()
{
    return mJukeBox;
}

void GameView::UseHint()
{
    GameRoom* room = mGameState ? mGameState->GetCurrentRoom() : nullptr;
    if (room && mGameState->IsHintReady())
    {
        mGameState->ConsumeHint();
        room->ShowHint();
    }
    else if (Lumo::gLumoApp)
    {
        Lumo::gLumoApp->PlaySample(SOUND_NO_MORE_HINTS);
    }
}

bool GameView::StartFade(int target, bool fadeOutFirst)
{
    mFadeTarget = target;
    mFading = true;
    if (fadeOutFirst)
        mFadeOutFirst = true;
    return true;
}
} // namespace GameScreens

#include "game/rooms/GameRoom.h"

#include "framework/app/LumoAppBase.h"

#include <utility>

namespace GameScreens
{
GameRoom::GameRoom()
{
    if (Lumo::gLumoApp)
        Resize(0, 0, Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight);
}

GameRoom::~GameRoom() = default;

void GameRoom::LoadRoom(std::string name)
{
    mName = std::move(name);
}

void GameRoom::SaveRoomState()
{
}

void GameRoom::LoadRoomState()
{
}

GamePlay::RoomController* GameRoom::GetController()
{
    return nullptr;
}

void GameRoom::ShowHint()
{
}

bool GameRoom::IsPaused()
{
    return mPaused;
}

void GameRoom::SetPaused(bool paused)
{
    mPaused = paused;
}

bool GameRoom::TogglePause()
{
    SetPaused(!mPaused);
    return mPaused;
}

const std::string& GameRoom::GetName() const
{
    return mName;
}
} // namespace GameScreens

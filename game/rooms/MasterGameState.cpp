#include "game/rooms/MasterGameState.h"

#include "framework/app/LumoAppBase.h"
#include "framework/media/SoundManager.h"
#include "game/rooms/GameRoom.h"
#include "game/rooms/GameRoomFactory.h"
#include "game/rooms/RoomController.h"

namespace GameState
{
MasterGameStateListener::~MasterGameStateListener() = default;

MasterGameState::MasterGameState(MasterGameStateListener* listener) : mListener(listener) {}

MasterGameState::~MasterGameState()
{
    ClearRooms();
}

bool MasterGameState::OpenRoom(const std::string& name)
{
    const auto found = mRooms.find(name);
    if (found == mRooms.end())
        return false;
    RoomRecord& record = found->second;
    if (!record.mRoom)
    {
        record.mRoom = GameScreens::FindGameRoomCreator(record.mTypeKey);
        if (record.mRoom)
            record.mRoom->LoadRoom(record.mPath);
    }
    mRoomStack.push_back(record);
    if (record.mRoom && record.mRoom->GetController())
        record.mRoom->GetController()->OnRoomActivated("");
    return true;
}

void MasterGameState::RegisterRoom(const std::string& name, RoomRecord record)
{
    record.mName = name;
    mRooms.emplace(name, record);
}

void MasterGameState::ClearRooms()
{
    mRoomStack.clear();
    for (auto& entry : mRooms)
    {
        GameScreens::GameRoom* room = entry.second.mRoom;
        if (room && room->mParent)
            room->mParent->RemoveWidget(room);
        delete room;
    }
    mRooms.clear();
}

void MasterGameState::Update()
{
    ++mUpdateCount;
    if (mPaused)
        return;
    if (mHintCharge < 100 && mUpdateCount % 120 == 0)
        ++mHintCharge;
}

bool MasterGameState::IsHintReady()
{
    return mHintCharge >= 100;
}

bool MasterGameState::ConsumeHint()
{
    if (!IsHintReady())
        return false;
    mHintCharge = 0;
    return true;
}

int MasterGameState::GetHintCharge()
{
    return mHintCharge;
}

void MasterGameState::SetPaused(bool paused)
{
    if (GameScreens::GameRoom* room = GetCurrentRoom())
        room->SetPaused(paused);
    mPaused = IsPaused();
}

bool MasterGameState::IsPaused()
{
    GameScreens::GameRoom* room = GetCurrentRoom();
    return room && room->IsPaused();
}

GameScreens::GameRoom* MasterGameState::GetCurrentRoom()
{
    return mRoomStack.empty() ? nullptr : mRoomStack.back().mRoom;
}

std::string MasterGameState::GetCurrentRoomName()
{
    return mRoomStack.empty() ? std::string() : mRoomStack.back().mName;
}

void MasterGameState::SetInventoryListener(InventoryDBEventListener* listener)
{
    mInventory.SetListener(listener);
}

InventoryDB& MasterGameState::GetInventory()
{
    return mInventory;
}

int MasterGameState::LoadSound(const std::string& name)
{
    Lumo::SoundManager* sounds = Lumo::gLumoApp ? Lumo::gLumoApp->GetSoundManager() : nullptr;
    if (!sounds)
        return -1;
    const int id = sounds->GetFreeSoundId();
    return id >= 0 && sounds->LoadSound(id, "sounds/" + name) ? id : -1;
}

void MasterGameState::ReleaseSound(int id)
{
    if (Lumo::SoundManager* sounds = Lumo::gLumoApp ? Lumo::gLumoApp->GetSoundManager() : nullptr)
        sounds->ReleaseSound(id);
}

void MasterGameState::LoadSoundGroup(const std::string& group, const std::string& folder) {}

void MasterGameState::PlayRandomGroupSound(const std::string& group) {}
} // namespace GameState

#pragma once

// Stand-in of the game flow's master game state, with the operations the rooms and the game view
// call; the game flow's own class takes its place.

#include "game/base/InventoryDB.h"

#include <deque>
#include <map>
#include <string>

namespace GameScreens
{
class GameRoom;
}

namespace GameState
{
class MasterGameStateListener
{
public:
    virtual ~MasterGameStateListener();
};

// A room the level scripts opened: where its file is, its widget once made, its factory key,
// its name and what it tells the room below when it completes.
struct RoomRecord
{
    RoomRecord() = default;
    RoomRecord(const std::string& typeKey, const std::string& path) : mPath(path), mTypeKey(typeKey) {}

    std::string mPath;
    GameScreens::GameRoom* mRoom = nullptr;  // owned through the room map's record
    std::string mTypeKey;
    std::string mName;
    std::string mReturnMessage;
};

// The rooms by name and the stack of them up to the current one, the hint charge, the pause of
// the current room and the inventory.
class MasterGameState
{
public:
    explicit MasterGameState(MasterGameStateListener* listener = nullptr);
    virtual ~MasterGameState();
    MasterGameState(const MasterGameState&) = delete;
    MasterGameState& operator=(const MasterGameState&) = delete;

    // The record is kept under the name unless the name is known; false for an unknown name.
    virtual bool OpenRoom(const std::string& name);
    virtual void RegisterRoom(const std::string& name, RoomRecord record);
    virtual void ClearRooms();
    virtual void Update();
    virtual bool IsHintReady();
    virtual bool ConsumeHint();
    virtual int GetHintCharge();
    virtual void SetPaused(bool paused);
    virtual bool IsPaused();
    virtual GameScreens::GameRoom* GetCurrentRoom();
    virtual std::string GetCurrentRoomName();
    virtual void SetInventoryListener(InventoryDBEventListener* listener);
    virtual InventoryDB& GetInventory();
    virtual int LoadSound(const std::string& name);
    virtual void ReleaseSound(int id);
    virtual void LoadSoundGroup(const std::string& group, const std::string& folder);
    virtual void PlayRandomGroupSound(const std::string& group);

private:
    MasterGameStateListener* mListener;
    InventoryDB mInventory;
    std::map<std::string, RoomRecord> mRooms;
    std::deque<RoomRecord> mRoomStack;
    int mHintCharge = 0;
    bool mPaused = false;
    int mUpdateCount = 0;
};
} // namespace GameState

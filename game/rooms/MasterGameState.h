#pragma once

#include "game/base/InventoryDB.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace Lumo
{
class Buffer;
}

namespace GameScreens
{
class GameRoom;
}

namespace GameState
{
// Who runs the levels: the game state asks it for the next level when the last room of one is done.
class MasterGameStateListener
{
public:
    virtual ~MasterGameStateListener();
    virtual void PlayNextLevel(int level) {}
};

// A room the level scripts registered: where it comes from, its widget once opened (owned through
// the game state's map), its factory key, its name and the text handed to the room below when it
// completes.
struct RoomRecord
{
    RoomRecord() = default;
    RoomRecord(const std::string& typeKey, const std::string& path);
    // Kinds 0, 1, 2 of the earlier save form: "HORoom", "REPRoom", "NavLevel"; others no key.
    RoomRecord(int kind, const std::string& path);

    std::string mPath;
    GameScreens::GameRoom* mRoom = nullptr;
    std::string mTypeKey;
    std::string mName;
    std::string mReturnMessage;
};

// While a hold lives, rooms the game state lets go are taken off the screen but deleted only at
// its next update after the last hold ends: a room asking a question in a nested modal loop (its
// editor's save question) never returns into its own deleted model.
class RoomDeletionHold
{
public:
    RoomDeletionHold();
    ~RoomDeletionHold();
    RoomDeletionHold(const RoomDeletionHold&) = delete;
    RoomDeletionHold& operator=(const RoomDeletionHold&) = delete;

    // Rooms waiting for the last hold to end.
    static size_t HeldRooms();
};

// The persistent state of a running game: the registered rooms, the stack of rooms down to the
// current one, the hint charge, the inventory, the music and sounds scripts load, the pause, and
// the player's save file "SaveState".
class MasterGameState
{
public:
    explicit MasterGameState(MasterGameStateListener* listener = nullptr);
    virtual ~MasterGameState();
    MasterGameState(const MasterGameState&) = delete;
    MasterGameState& operator=(const MasterGameState&) = delete;

    // False for a name not registered; else its widget is made when it has none and it becomes
    // the current room.
    virtual bool OpenRoom(const std::string& name);
    // The current room leaves the stack; the room below hears its return message (with notify),
    // or, with none below, the level is over and the next one starts.
    virtual void CompleteRoom(bool notify);
    // A name already registered keeps its record.
    virtual void RegisterRoom(const std::string& name, const RoomRecord& record);
    virtual void ClearRooms();
    // Deletes the rooms that are neither on the stack nor shown.
    virtual void PurgeUnusedRooms();
    virtual void Reset();
    virtual void ReloadRoom(const std::string& name);
    // Once per game-view update: the hint charges every 120 unpaused updates; 40 shells unlock
    // the bonus game.
    virtual void Update();
    virtual bool IsHintReady();
    virtual void ResetHintCharge();
    virtual void SetPaused(bool paused);
    // The current room's pause; false without a room.
    virtual bool IsPaused();
    virtual void TogglePause();
    virtual GameScreens::GameRoom* GetCurrentRoom();
    virtual std::string GetCurrentRoomName();
    virtual void SetInventoryListener(InventoryDBEventListener* listener);
    virtual InventoryDB& GetInventory();
    // A song id, or -1 when the file is missing or does not load.
    virtual int LoadMusic(const std::string& file);
    virtual void PlayMusic(int id);
    virtual void FadeOutAllMusic();
    // A sound id for "sounds/" + name, or -1.
    virtual int LoadSound(const std::string& name);
    virtual void ReleaseSound(int id);
    // Every sound of the folder, as one group.
    virtual void LoadSoundGroup(const std::string& group, const std::string& folder);
    virtual void ReleaseSoundGroup(const std::string& group);
    // Once per update: one random sound of the group every 300 to 699 calls.
    virtual void PlayRandomGroupSound(const std::string& group);
    // Writes the save file, and the open rooms' own files after it, and records it in the
    // profile. A save that cannot be written whole is not written at all: the player is told,
    // and the last good save stays on disk and in the profile. True when written.
    virtual bool SaveState();
    // Reads the save file over the rooms the level registered; false, and nothing read, when the
    // profile records no save or the file is missing or damaged.
    virtual bool LoadState();
    virtual int GetHintCharge();
    virtual bool ConsumeHint();
    // Makes the record's widget through the room factory when it has none and loads it.
    virtual void CreateRoomWidget(RoomRecord& record);

    // Whether the profile's save can be loaded: recorded, readable and whole. One that is not
    // counts as no save from now on ("USER_HAS_SAVE" false), so rooms and state start afresh
    // together; the file itself stays.
    virtual bool CheckSave();
    // Whether the bytes are a whole save: every section complete, every count and string within
    // the bytes present, the hint within 0..100, the hint, inventory and music sections present.
    static bool IsWholeSave(Lumo::Buffer& buffer);

    const std::map<std::string, RoomRecord>& GetRooms() const { return mRooms; }
    const std::deque<RoomRecord>& GetRoomStack() const { return mRoomStack; }

private:
    // Logs the failed save and tells the player where it could not be written.
    void ReportSaveFailure(const std::string& path, bool whole);
    // The profile's save into the buffer, when it is recorded, readable and whole; otherwise the
    // profile records no save from now on.
    bool ReadSave(Lumo::Buffer& buffer);
    // The room widget's controller hears of it, with completions it requests meanwhile kept
    // from purging rooms.
    void NotifyClosed(GameScreens::GameRoom* room);
    void NotifyActivated(GameScreens::GameRoom* room, const std::string& message);

    MasterGameStateListener* mListener;
    InventoryDB mInventory;
    std::map<std::string, RoomRecord> mRooms;
    std::deque<RoomRecord> mRoomStack;  // back is the current room
    int mMusicCounter = 0;
    std::map<std::string, std::vector<int>> mSoundGroups;
    int mRandomSoundCountdown = 400;
    int mHintCharge = 0;
    bool mPaused = false;
    int mUpdateCount = 0;
};
} // namespace GameState

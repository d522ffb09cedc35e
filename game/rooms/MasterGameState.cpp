#include "game/rooms/MasterGameState.h"

#include "framework/app/LumoAppBase.h"
#include "framework/app/MessageBoxFlags.h"
#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/base/util/StringUtils.h"
#include "framework/media/MusicInterface.h"
#include "framework/media/SoundManager.h"
#include "game/base/CheckedSaveReader.h"
#include "game/base/GameServices.h"
#include "game/base/JukeBox.h"
#include "game/base/ProfileDB.h"
#include "game/rooms/GameRoom.h"
#include "game/rooms/GameRoomFactory.h"
#include "game/rooms/GameView.h"
#include "game/rooms/RoomController.h"
#include "scripting/EventRouter.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace GameState
{
namespace
{
// The sections of the save file.
constexpr int32_t kHintTag = 0;
constexpr int32_t kInventoryTag = 2;
constexpr int32_t kStackTag = 3;
constexpr int32_t kOldRoomsTag = 4;  // an earlier build's rooms: a kind number in place of the key
constexpr int32_t kRoomsTag = 5;
constexpr int32_t kMusicTag = 6;

constexpr int kHintFull = 100;
constexpr int kHintUpdates = 120;  // unpaused updates per point of charge
constexpr int kBonusShells = 40;

// Completions requested from inside a room's callbacks, or from the next level's start, leave
// the rooms alone: the room asking may be among those a purge would delete.
int gCompletionDepth = 0;

struct CompletionScope
{
    CompletionScope() { ++gCompletionDepth; }
    ~CompletionScope() { --gCompletionDepth; }
    CompletionScope(const CompletionScope&) = delete;
    CompletionScope& operator=(const CompletionScope&) = delete;
};

ProfileDB& Profile()
{
    return ProfileDB::Instance();
}

GameScreens::GameView* CurrentGameView()
{
    Lumo::GameServices* services = Lumo::GetGameServices();
    return services ? services->GetGameView() : nullptr;
}

Lumo::SoundManager* Sounds()
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->GetSoundManager() : nullptr;
}

Lumo::MusicInterface* Music()
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->mMusicInterface.get() : nullptr;
}

int gDeletionHolds = 0;
std::vector<GameScreens::GameRoom*> gHeldRooms;

void DeleteRoom(GameScreens::GameRoom* room)
{
    // A room still shown in the game view leaves it first.
    if (room && room->mParent)
        room->mParent->RemoveWidget(room);
    if (room && gDeletionHolds > 0)
        gHeldRooms.push_back(room);
    else
        delete room;
}

void DeleteHeldRooms()
{
    if (gDeletionHolds > 0)
        return;
    std::vector<GameScreens::GameRoom*> rooms;
    rooms.swap(gHeldRooms);
    for (GameScreens::GameRoom* room : rooms)
        delete room;
}

// The rooms that run the file they are opened with as their room script.
bool RunsRoomScript(const std::string& typeKey)
{
    return typeKey == "HORoom" || typeKey == "REPRoom" || typeKey == "NavLevel";
}

// A room script the game's levels could open: a Lua script of a room folder, named with ".lua" or
// without an extension as the levels name them, that the data holds. Any other path would run a
// data file as Lua, or nothing at all, in an empty room.
bool IsRoomScript(const std::string& path)
{
    static const char* const kRoomFolders[] = {"data/rooms/", "data/levels/"};
    std::string script = path;
    std::replace(script.begin(), script.end(), '\\', '/');
    const std::string name = Lumo::GetFileName(script);
    const std::string extension = Lumo::ToLowerCase(Lumo::GetFileExtension(name));
    if (extension.empty())
        script += ".lua";
    else if (extension != ".lua")
        return false;
    // Folder names as the levels spell them: no "." or ".." that could lead out of the folder.
    const std::string lower = Lumo::ToLowerCase(script);
    if (name.empty() || lower.find("/./") != std::string::npos || lower.find("/../") != std::string::npos)
        return false;
    const bool inRoomFolder = std::any_of(std::begin(kRoomFolders), std::end(kRoomFolders),
                                          [&lower](const char* folder) { return lower.rfind(folder, 0) == 0; });
    PakFile* file = inRoomFolder ? PakFileOpen(script, "rb") : nullptr;
    if (!file)
        return false;
    PakFileClose(file);
    return true;
}

// A room record a save may hold: one the game's own scripts could have made. Its type has a
// creator, its key is the name the game gives its path, its path stays inside the data folder,
// and a room that runs a script names a room script, so that a save never names a script of its
// own or a file anywhere else.
bool IsRestorableRoom(const std::string& key, const RoomRecord& record)
{
    if (GameScreens::GameRoomCreatorRegistry().count(record.mTypeKey) == 0)
        return false;
    if (!record.mPath.empty() && !Lumo::IsContainedPath(record.mPath))
        return false;
    if (RunsRoomScript(record.mTypeKey) && !IsRoomScript(record.mPath))
        return false;
    const std::string name = Lumo::GetFileName(record.mPath, true);
    return key == (name.empty() ? record.mTypeKey : name);
}

// The room records of the two forms: a type key, or an earlier build's kind number.
bool CheckRoomRecords(CheckedSaveReader& reader, bool kindNumbers)
{
    int32_t count = 0;
    if (!reader.Count(count, kindNumbers ? 12 : 10))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // Key and path, the type, then name and return message.
        std::string key;
        std::string path;
        std::string typeKey;
        int32_t kind = 0;
        if (!reader.String(&key) || !reader.String(&path))
            return false;
        if (!(kindNumbers ? reader.Long(kind) : reader.String(&typeKey)))
            return false;
        if (!reader.String() || !reader.String())
            return false;
        const RoomRecord record = kindNumbers ? RoomRecord(static_cast<int>(kind), path) : RoomRecord(typeKey, path);
        if (!IsRestorableRoom(key, record))
        {
            Lumo::DebugPrint("The save names the room \"%s\" of type \"%s\" at \"%s\", which no level opens\n",
                             key.c_str(), record.mTypeKey.c_str(), path.c_str());
            return false;
        }
    }
    return true;
}
} // namespace

MasterGameStateListener::~MasterGameStateListener() = default;

RoomRecord::RoomRecord(const std::string& typeKey, const std::string& path) : mPath(path), mTypeKey(typeKey)
{
}

RoomRecord::RoomRecord(int kind, const std::string& path) : mPath(path)
{
    static const char* const kKinds[] = {"HORoom", "REPRoom", "NavLevel"};
    if (kind >= 0 && kind < 3)
        mTypeKey = kKinds[kind];
}

MasterGameState::MasterGameState(MasterGameStateListener* listener) : mListener(listener)
{
}

RoomDeletionHold::RoomDeletionHold()
{
    ++gDeletionHolds;
}

RoomDeletionHold::~RoomDeletionHold()
{
    --gDeletionHolds;
}

size_t RoomDeletionHold::HeldRooms()
{
    return gHeldRooms.size();
}

MasterGameState::~MasterGameState()
{
    ClearRooms();
    DeleteHeldRooms();
    mInventory.ClearInventory();
}

void MasterGameState::NotifyClosed(GameScreens::GameRoom* room)
{
    GamePlay::RoomController* controller = room ? room->GetController() : nullptr;
    if (!controller)
        return;
    CompletionScope scope;
    controller->OnRoomClosed();
}

void MasterGameState::NotifyActivated(GameScreens::GameRoom* room, const std::string& message)
{
    GamePlay::RoomController* controller = room ? room->GetController() : nullptr;
    if (!controller)
        return;
    CompletionScope scope;
    controller->OnRoomActivated(message);
}

bool MasterGameState::OpenRoom(const std::string& name)
{
    const auto found = mRooms.find(name);
    if (found == mRooms.end())
        return false;
    CreateRoomWidget(found->second);
    mRoomStack.push_back(found->second);
    NotifyActivated(mRoomStack.back().mRoom, "");
    return true;
}

void MasterGameState::CompleteRoom(bool notify)
{
    if (!mRoomStack.empty())
    {
        const RoomRecord finished = mRoomStack.back();
        mRoomStack.pop_back();
        NotifyClosed(finished.mRoom);
        if (!mRoomStack.empty())
        {
            NotifyActivated(mRoomStack.back().mRoom, notify ? finished.mReturnMessage : std::string());
            return;
        }
    }
    // The level is over. Its rooms' own files go with it, so a room of the same name in a later
    // level starts afresh.
    const int level = Profile().GetInt("User_Current_Level", 0) + 1;
    Profile().SetInt("User_Current_Level", level);
    Profile().SetBool("USER_HAS_SAVE", false);
    Profile().Save();
    Profile().ClearUserFolder();
    if (gCompletionDepth == 0)
        PurgeUnusedRooms();
    CompletionScope scope;
    if (mListener)
        mListener->PlayNextLevel(level);
}

void MasterGameState::RegisterRoom(const std::string& name, const RoomRecord& record)
{
    RoomRecord named = record;
    named.mName = name;
    mRooms.emplace(name, named);
}

void MasterGameState::ClearRooms()
{
    mRoomStack.clear();
    // Taken out of the map first: a room's destruction may reach back into the state.
    std::map<std::string, RoomRecord> rooms;
    rooms.swap(mRooms);
    for (auto& entry : rooms)
        DeleteRoom(entry.second.mRoom);
}

void MasterGameState::PurgeUnusedRooms()
{
    std::set<std::string> stacked;
    for (const RoomRecord& record : mRoomStack)
        stacked.insert(record.mPath);
    std::vector<std::string> unused;
    for (const auto& entry : mRooms)
    {
        const RoomRecord& record = entry.second;
        if (stacked.count(record.mPath) == 0 && (!record.mRoom || !record.mRoom->mParent))
            unused.push_back(entry.first);
    }
    for (const std::string& name : unused)
    {
        const auto found = mRooms.find(name);
        GameScreens::GameRoom* room = found->second.mRoom;
        mRooms.erase(found);
        DeleteRoom(room);
    }
}

void MasterGameState::Reset()
{
    ClearRooms();
    mInventory.ClearInventory();
}

void MasterGameState::ReloadRoom(const std::string& name)
{
    const auto found = mRooms.find(name);
    if (found != mRooms.end() && found->second.mRoom)
        found->second.mRoom->LoadRoom(found->second.mPath);
}

void MasterGameState::Update()
{
    DeleteHeldRooms();
    ++mUpdateCount;
    if (mPaused)
        return;
    if (mHintCharge < kHintFull && mUpdateCount % kHintUpdates == 0)
        ++mHintCharge;
    if (!Profile().GetBool("USER_BONUS_UNLOCKED", false) && Profile().GetInt("User_Shells_Collected", 0) >= kBonusShells)
        Profile().SetBool("USER_BONUS_UNLOCKED", true);
}

bool MasterGameState::IsHintReady()
{
    return mHintCharge >= kHintFull;
}

void MasterGameState::ResetHintCharge()
{
    mHintCharge = 0;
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

void MasterGameState::TogglePause()
{
    if (GameScreens::GameRoom* room = GetCurrentRoom())
        room->TogglePause();
    mPaused = IsPaused();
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

int MasterGameState::LoadMusic(const std::string& file)
{
    PakFile* probe = PakFileOpen(file, "rb");
    if (!probe)
        return -1;
    PakFileClose(probe);
    const int id = mMusicCounter++;
    Lumo::MusicInterface* music = Music();
    return music && music->LoadMusic(id, file) ? id : -1;
}

void MasterGameState::PlayMusic(int id)
{
    if (id >= 0 && Music())
        Music()->FadeIn(id, -1, 0.002, false);
}

void MasterGameState::FadeOutAllMusic()
{
    if (Music())
        Music()->FadeOutAll(true, 0.004);
}

int MasterGameState::LoadSound(const std::string& name)
{
    Lumo::SoundManager* sounds = Sounds();
    if (!sounds)
        return -1;
    const int id = sounds->GetFreeSoundId();
    return id >= 0 && sounds->LoadSound(id, "sounds/" + name) ? id : -1;
}

void MasterGameState::ReleaseSound(int id)
{
    if (Sounds())
        Sounds()->ReleaseSound(id);
}

void MasterGameState::LoadSoundGroup(const std::string& group, const std::string& folder)
{
    if (mSoundGroups.count(group))
        ReleaseSoundGroup(group);
    std::vector<int>& ids = mSoundGroups[group];
    Lumo::SoundManager* sounds = Sounds();
    PakFindData entry;
    PakFindHandle search = PakFindFirstFile(folder + "/*.*", entry);
    for (bool more = search != nullptr; more; more = PakFindNextFile(search, entry))
    {
        if (!sounds || entry.mFileName.empty() || entry.mFileName[0] == '.')
            continue;
        const int id = sounds->GetFreeSoundId();
        if (id >= 0 && sounds->LoadSound(id, folder + "/" + Lumo::GetFileName(entry.mFileName, true)))
            ids.push_back(id);
    }
    if (search)
        PakFindClose(search);
}

void MasterGameState::ReleaseSoundGroup(const std::string& group)
{
    Lumo::SoundManager* sounds = Sounds();
    if (sounds)
        sounds->StopAllSounds();
    const auto found = mSoundGroups.find(group);
    if (found == mSoundGroups.end())
        return;
    if (sounds)
        for (int id : found->second)
            sounds->ReleaseSound(id);
    found->second.clear();
}

void MasterGameState::PlayRandomGroupSound(const std::string& group)
{
    --mRandomSoundCountdown;
    if (mRandomSoundCountdown >= 1)
        return;
    const auto found = mSoundGroups.find(group);
    if (found == mSoundGroups.end())
        return;
    const std::vector<int>& ids = found->second;
    if (!ids.empty() && Lumo::gLumoApp)
        Lumo::gLumoApp->PlaySample(ids[Lumo::GlobalRandom() % ids.size()]);
    mRandomSoundCountdown = 300 + static_cast<int>(Lumo::GlobalRandom() % 400);
}

bool MasterGameState::SaveState()
{
    // A string too long for the file would be left out and shift all that follows: such a
    // buffer is never written, and the rooms keep their own files to match the last save.
    Lumo::Buffer buffer;
    bool whole = true;
    buffer.WriteLong(kHintTag);
    buffer.WriteLong(mHintCharge);
    buffer.WriteLong(kInventoryTag);
    whole = mInventory.Save(&buffer) && whole;
    buffer.WriteLong(kMusicTag);
    if (GameScreens::GameView* view = CurrentGameView())
        whole = view->GetJukeBox().Save(&buffer) && whole;
    else
        JukeBox::SaveEmpty(&buffer);
    if (!mRooms.empty())
    {
        buffer.WriteLong(kRoomsTag);
        buffer.WriteLong(static_cast<int32_t>(mRooms.size()));
        for (const auto& entry : mRooms)
        {
            const RoomRecord& record = entry.second;
            for (const std::string* text :
                 {&entry.first, &record.mPath, &record.mTypeKey, &record.mName, &record.mReturnMessage})
                whole = buffer.WriteString(*text) && whole;
        }
    }
    if (!mRoomStack.empty())
    {
        buffer.WriteLong(kStackTag);
        buffer.WriteLong(static_cast<int32_t>(mRoomStack.size()));
        for (const RoomRecord& record : mRoomStack)
            whole = buffer.WriteString(record.mName) && whole;
    }

    const std::string path = Profile().GetSavePath("SaveState");
    const bool written = whole && !path.empty() && Lumo::gLumoApp && Lumo::gLumoApp->WriteBufferToFile(path, &buffer);
    // A save that could not be made whole is as lost as one the disk refused; a write that was
    // made, the file writer has noted already.
    if (!whole && !path.empty() && Lumo::gLumoApp)
        Lumo::gLumoApp->NoteStoreWrite(Lumo::NativePath(path), false);
    if (written)
    {
        for (const auto& entry : mRooms)
        {
            if (entry.second.mRoom)
                entry.second.mRoom->SaveRoomState();
        }
        Profile().SetBool("USER_HAS_SAVE", true);
        Profile().SetString("USER_SAVE_PATH", path);
    }
    // The profile's progress is kept either way; a failed save leaves the last good one offered.
    // Where the save failed, its own message tells of the folder both are kept in.
    if (written)
        Profile().Commit();
    else
        Profile().SaveUsers();
    if (written)
    {
        EventSubSystem::GlobalEventRouter::Instance().Trigger("SAVE_STATE_EVENT");
        return true;
    }
    ReportSaveFailure(path, whole);
    return false;
}

void MasterGameState::ReportSaveFailure(const std::string& path, bool whole)
{
    Lumo::DebugPrint("The game could not be saved to \"%s\" (%s); the last save is kept\n",
                     path.empty() ? "" : Lumo::NativePath(path).c_str(),
                     whole ? "the file could not be written" : "a text in it is too long for a save");
    if (path.empty() || !Lumo::gLumoApp)
        return;
    const std::string folder = Lumo::NativePath(Lumo::GetFileDir(path));
    Lumo::gLumoApp->TellWriteFailure(
        "The game could not be saved in:\n\"" + folder + "\"\n" +
        (whole ? "The folder may be full or read-only." : "The game holds a text too long to save.") +
        (Profile().GetBool("USER_HAS_SAVE", false) ? " Your last save is kept." : ""));
}

bool MasterGameState::IsWholeSave(Lumo::Buffer& buffer)
{
    buffer.SeekFront();
    CheckedSaveReader reader(buffer);
    bool hint = false;
    bool inventory = false;
    bool music = false;
    bool whole = true;
    while (whole && !reader.AtEnd())
    {
        int32_t tag = 0;
        int32_t value = 0;
        if (!reader.Long(tag))
            break;
        switch (tag)
        {
        case kHintTag:
            whole = reader.Long(value) && value >= 0 && value <= kHintFull;
            hint = true;
            break;
        case kInventoryTag:
            whole = InventoryDB::SkipSave(buffer);
            inventory = true;
            break;
        case kStackTag:
            whole = reader.Count(value, 2);
            for (int32_t i = 0; whole && i < value; ++i)
                whole = reader.String();
            break;
        case kOldRoomsTag:
        case kRoomsTag:
            whole = CheckRoomRecords(reader, tag == kOldRoomsTag);
            break;
        case kMusicTag:
            whole = JukeBox::SkipSave(buffer);
            music = true;
            break;
        default:
            // Sections this build does not know are passed over, tag by tag, as loading does.
            break;
        }
    }
    const bool result = whole && reader.AtEnd() && hint && inventory && music;
    buffer.SeekFront();
    return result;
}

bool MasterGameState::CheckSave()
{
    Lumo::Buffer buffer;
    return ReadSave(buffer);
}

bool MasterGameState::ReadSave(Lumo::Buffer& buffer)
{
    if (!Profile().GetBool("USER_HAS_SAVE", false))
        return false;
    // The players file names the save, but only the player's own save in the player's folder is
    // ever read: a path from a shared file chooses no other file.
    std::string path = Profile().GetString("USER_SAVE_PATH", "");
    const std::string own = Profile().GetSavePath("SaveState");
    if (path != own)
    {
        Lumo::DebugPrint("The players file names the save \"%s\"; the player's own \"%s\" is read\n", path.c_str(),
                         own.empty() ? "" : Lumo::NativePath(own).c_str());
        path = own;
    }
    if (!path.empty() && Lumo::gLumoApp && Lumo::gLumoApp->ReadBufferFromFile(path, &buffer) && IsWholeSave(buffer))
        return true;
    // Loading part of it while the rooms restore their own files would mix two games.
    Profile().SetBool("USER_HAS_SAVE", false);
    Lumo::DebugPrint("The save \"%s\" is missing or damaged: the level starts afresh\n",
                     path.empty() ? "" : Lumo::NativePath(path).c_str());
    return false;
}

bool MasterGameState::LoadState()
{
    Lumo::Buffer buffer;
    if (!ReadSave(buffer))
        return false;
    while (!buffer.AtEnd())
    {
        const int32_t tag = buffer.ReadLong();
        switch (tag)
        {
        case kHintTag:
            mHintCharge = buffer.ReadLong();
            break;
        case kInventoryTag:
            mInventory.Load(&buffer);
            break;
        case kStackTag:
        {
            mRoomStack.clear();
            const int32_t count = buffer.ReadLong();
            for (int32_t i = 0; i < count; ++i)
            {
                const auto found = mRooms.find(buffer.ReadString());
                if (found == mRooms.end())
                    continue;
                CreateRoomWidget(found->second);
                mRoomStack.push_back(found->second);
            }
            break;
        }
        case kOldRoomsTag:
        case kRoomsTag:
        {
            const int32_t count = buffer.ReadLong();
            for (int32_t i = 0; i < count; ++i)
            {
                const std::string key = buffer.ReadString();
                const std::string path = buffer.ReadString();
                RoomRecord record = tag == kOldRoomsTag ? RoomRecord(static_cast<int>(buffer.ReadLong()), path)
                                                        : RoomRecord(buffer.ReadString(), path);
                record.mName = buffer.ReadString();
                record.mReturnMessage = buffer.ReadString();
                mRooms.emplace(key, record);
            }
            break;
        }
        case kMusicTag:
            if (GameScreens::GameView* view = CurrentGameView())
                view->GetJukeBox().Load(&buffer);
            else
                JukeBox::SkipSave(buffer);
            break;
        default:
            break;
        }
    }
    return true;
}

void MasterGameState::CreateRoomWidget(RoomRecord& record)
{
    if (record.mRoom)
        return;
    record.mRoom = GameScreens::FindGameRoomCreator(record.mTypeKey);
    if (record.mRoom)
        record.mRoom->LoadRoom(record.mPath);
}
} // namespace GameState

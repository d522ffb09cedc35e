/*
 * The game's master logic as one process-wide object: it runs "data/game" in its own Lua state,
 * picks a level from the table "Game" and runs that level's function, and reacts to actors coming
 * onto and leaving the stage. StartGame puts the game view on the stage with this object as its
 * listener; OnActorAdded then resets the state and plays the profile's current level, and
 * OnActorRemoved saves, drops the view and ends the session. The room openers and the inventory,
 * jukebox and profile wrappers check the Lua values they get before passing them to the game
 * state, inventory, jukebox or profile. The free functions at the end reach the same object
 * through Instance().
 */
#include "game/flow/MasterGameLogic.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/FileUtils.h"
#include "game/base/dialogs/PictureDialogs.h"
#include "game/base/ProcessInstance.h"
#include "game/base/ProfileDB.h"
#include "game/base/QuipDatabase.h"
#include "game/base/StatsManager.h"
#include "game/rooms/DrawerWidget.h"
#include "game/rooms/GameHUD.h"
#include "game/rooms/GameView.h"
#include "game/screens/CreditsMovie.h"
#include "game/screens/SWFMovie.h"
#include "game/screens/StoryDialog.h"
#include "scripting/LuaBase.h"

#include <lauxlib.h>
#include <lua.h>

#include <stdexcept>

namespace
{
const char kGameScript[] = "data/game";

// The profile store behind every profile read and write in this file.
GameState::ProfileDB& Profile()
{
    return GameState::ProfileDB::Instance();
}

// While gLumoApp is null the text is dropped, so an error raised without an application object is
// never shown.
void Popup(const std::string& text)
{
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->Popup(text);
}

// Follows Lua's truth rule: only nil and false are false, and an invalid object counts as nil, so
// 0 and "" are true.
bool IsTruthy(const luabind::object& value)
{
    const int type = value.is_valid() ? luabind::type(value) : LUA_TNIL;
    return type != LUA_TNIL && !(type == LUA_TBOOLEAN && !luabind::object_cast<bool>(value));
}

// Only the Lua string type passes; a number, which Lua itself would turn into a string, is
// rejected here.
bool IsString(const luabind::object& value)
{
    return value.is_valid() && luabind::type(value) == LUA_TSTRING;
}

// Only a Lua string converts: the script that passed anything else gets the error.
std::string ConvertToString(const luabind::object& value)
{
    if (!IsString(value))
        throw std::runtime_error("bad argument: a string is expected");
    return luabind::object_cast<std::string>(value);
}

// A return message: the string itself, or the global name of a function.
std::string ReturnMessage(const luabind::object& message)
{
    switch (luabind::type(message))
    {
    case LUA_TSTRING:
        return luabind::object_cast<std::string>(message);
    case LUA_TFUNCTION:
        return LuaScript::LuaFunctionName(message);
    // Any other type, a number or a table for instance, gives the room an empty return message.
    default:
        return std::string();
    }
}

// The -2 passed here is the code for which a removed story page does not start the next level (see
// OnActorRemoved).
void UnwindToMainMenu()
{
    GameTheater::Stage::Instance().PopUntil("MainMenu", -2, -1);
}

// The entry of the table "Game" reached n-th in Lua's traversal order, looked up under a
// protected call: a metamethod of the globals may raise an error.
struct LevelLookup
{
    enum Result
    {
        // The global "Game" is missing or is not a table.
        kNoTable,
        // The table has no more than mLevel entries, e.g. level 3 in a table of three.
        kPastTheEnd,
        kFound,
    };
    // The 0-based position in traversal order, not a key: lua_next's order is not the order of the
    // keys.
    int mLevel = 0;
    Result mResult = kNoTable;
    // When set, the caller owns the registry slot and must unref it.
    int mFunction = LUA_NOREF;  // a reference to the level's function, when it is one
};

// Runs under lua_cpcall with the LevelLookup as light userdata at index 1; it returns no values,
// and whatever it leaves on the stack is discarded by the protected call.
int FindLevel(lua_State* L)
{
    auto* lookup = static_cast<LevelLookup*>(lua_touserdata(L, 1));
    lua_getglobal(L, "Game");
    if (!lua_istable(L, -1))
        return 0;
    // Set before the walk, so an empty table gives kPastTheEnd.
    lookup->mResult = LevelLookup::kPastTheEnd;
    lua_pushnil(L);
    // With mLevel 1 the first entry visited is popped at count 0, and the second is taken at count
    // 1.
    for (int count = 0; lua_next(L, -2) != 0; ++count)
    {
        if (count == lookup->mLevel)
        {
            lookup->mResult = LevelLookup::kFound;
            if (lua_isfunction(L, -1))
                lookup->mFunction = luaL_ref(L, LUA_REGISTRYINDEX);
            return 0;
        }
        // Only the value is popped: lua_next needs the key on top to go on.
        lua_pop(L, 1);
    }
    return 0;
}
} // namespace

MasterGameLogic& MasterGameLogic::Instance()
{
    return Lumo::ProcessInstance<MasterGameLogic>::Get();
}

void MasterGameLogic::Release()
{
    Lumo::ProcessInstance<MasterGameLogic>::Release();
}

// The game state reports back to this object through the pointer given here, e.g. PlayNextLevel
// when a level's last room is done.
MasterGameLogic::MasterGameLogic() : mGameState(this)
{
    // The level scripts hear events, the save's among them.
    mRouter.RegisterLuaApi(mLua.GetLuaState());
}

MasterGameLogic::~MasterGameLogic() = default;

void MasterGameLogic::StartGame()
{
    if (!mLua.RunFile(kGameScript))
    {
        // Script errors are shown one by one, but the start goes on with whatever the script did
        // define.
        while (mLua.HasErrors())
            Popup(mLua.PopError());
    }
    GameState::ProfileDB& profile = Profile();
    // A completed game is cleared: its folder and save flag go, and no game view is put up, so the
    // next start begins with a new game.
    if (profile.GetBool("User_Game_Completed", false))
    {
        profile.ClearUserFolder();
        profile.SetBool("USER_HAS_SAVE", false);
        return;
    }
    profile.SetBool("IN_TUTORIAL", false);
    // A view still held from an earlier start is reused rather than rebuilt.
    if (!mGameView)
        mGameView = std::make_unique<GameScreens::GameView>(&mGameState);
    GameTheater::Stage::Instance().SetActor("GameView", mGameView.get(), this, true, -1);
    // A new session on each start, tagged with the current player's name.
    mSession = std::make_unique<GameState::Session>("GameSession", "GameSessions");
    mSession->GetRecord().SetStringAttribute("user", profile.GetCurrentUserName());
}

void MasterGameLogic::OnActorAdded(std::string name)
{
    if (name != "GameView")
        return;
    // The state is emptied before the level's script runs, so the rooms it opens do not mix with a
    // previous run's.
    mGameState.Reset();
    PlayLevel(Profile().GetInt("User_Current_Level", 0));
    if (mGameView)
        mGameView->StartFade(0, true);
}

void MasterGameLogic::OnActorRemoved(std::string name, int code)
{
    if (name == "GameView")
    {
        // Saved before the reset, which would otherwise throw away the state being left.
        mGameState.SaveState();
        mGameState.Reset();
        // Removed inside the update of the transition that took it off: deleted after it.
        if (GameScreens::GameView* view = mGameView.release())
        {
            if (Lumo::gLumoApp)
                Lumo::gLumoApp->SafeDeleteWidget(view);
            else
                delete view;
        }
        // The session lasts exactly as long as the game view.
        mSession.reset();
    }
    else if (name == "Story" && code != -2)
    {
        StartNextLevel();
    }
}

void MasterGameLogic::PlayNextLevel(int level)
{
    PlayLevel(level);
}

void MasterGameLogic::PlayLevel(int level)
{
    GameState::ProfileDB& profile = Profile();
    // The flag is cleared and written to disk before the script runs, so an error in the script
    // cannot leave it set in the stored profile.
    profile.SetBool("IN_TUTORIAL", false);
    profile.Save();
    try
    {
        lua_State* L = mLua.GetLuaState();
        LuaScript::LuaCallScope scope(L);
        LevelLookup lookup;
        lookup.mLevel = level;
        // An error raised during the lookup is on top of the stack; it is popped and rethrown, so
        // it ends in the catch below with a popup and the unwind to the main menu.
        if (lua_cpcall(L, &FindLevel, &lookup) != 0)
        {
            const std::string error = LuaScript::LuaErrorText(L);
            lua_pop(L, 1);
            throw std::runtime_error(error);
        }
        if (lookup.mResult == LevelLookup::kNoTable)
        {
            Popup("Game Table missing from data/game.lua");
        }
        else if (lookup.mResult == LevelLookup::kPastTheEnd)
        {
            // Nothing more runs here: the unwind below follows, and the next StartGame clears the
            // completed game.
            profile.SetBool("User_Game_Completed", true);
        }
        else
        {
            // A damaged save counts as none before the level's rooms open, so that they and the
            // state start afresh together.
            mGameState.CheckSave();
            if (lookup.mFunction != LUA_NOREF)
            {
                lua_rawgeti(L, LUA_REGISTRYINDEX, lookup.mFunction);
                // The function stays on the stack after the registry slot is freed, so no slot is
                // left behind for each level played.
                luaL_unref(L, LUA_REGISTRYINDEX, lookup.mFunction);
                // The level keeps whatever it did before an error.
                if (lua_pcall(L, 0, 0, 0) != 0)
                    lua_pop(L, 1);
            }
            // A save is loaded only after the level's function has opened its rooms, so the saved
            // state applies to rooms that exist.
            if (profile.GetBool("USER_HAS_SAVE", false))
                mGameState.LoadState();
            return;
        }
    }
    catch (...)
    {
        Popup("crash while processing data/game.lua");
    }
    // Reached when there is no table, when the game is completed, or after a caught error; a found
    // level returns above.
    UnwindToMainMenu();
}

bool MasterGameLogic::ResetGameState()
{
    mGameState.Reset();
    // Always true.
    return true;
}

void MasterGameLogic::ResetInventory()
{
    mGameState.GetInventory().Reset();
}

GameState::InventoryDB& MasterGameLogic::GetInventory()
{
    return mGameState.GetInventory();
}

GameState::MasterGameState& MasterGameLogic::GetGameState()
{
    return mGameState;
}

GameScreens::GameView* MasterGameLogic::GetGameView()
{
    return mGameView.get();
}

void MasterGameLogic::UseHint()
{
    if (mGameView)
        mGameView->UseHint();
}

void MasterGameLogic::OpenRecord(const std::string& name, const GameState::RoomRecord& record)
{
    mGameState.RegisterRoom(name, record);
    mGameState.OpenRoom(name);
    if (mGameView)
        mGameView->StartFade(0, false);
}

void MasterGameLogic::OpenKind(const char* typeKey, const luabind::object& file, const char* failure)
{
    try
    {
        // A file that is not a Lua string is ignored without a popup.
        if (!IsString(file))
            return;
        const std::string path = luabind::object_cast<std::string>(file);
        // The path names its own room, e.g. "rooms/attic.xml" opens a room "attic"; any exception
        // becomes the popup with this opener's failure text.
        OpenRecord(Lumo::GetFileName(path, true), GameState::RoomRecord(typeKey, path));
    }
    catch (...)
    {
        Popup(failure);
    }
}

void MasterGameLogic::OpenKindEx(const char* typeKey, const luabind::object& file, const luabind::object& message,
                                 const char* plainFailure, const char* failure)
{
    // A nil, false or missing message falls back to the plain opener, whose popup then uses
    // plainFailure.
    if (!IsTruthy(message))
    {
        OpenKind(typeKey, file, plainFailure);
        return;
    }
    try
    {
        // The message is resolved before the file is checked, so a bad function name still fails
        // even when the file would be ignored.
        const std::string text = ReturnMessage(message);
        if (!IsString(file))
            return;
        const std::string path = luabind::object_cast<std::string>(file);
        GameState::RoomRecord record(typeKey, path);
        record.mReturnMessage = text;
        OpenRecord(Lumo::GetFileName(path, true), record);
    }
    catch (...)
    {
        Popup(failure);
    }
}

void MasterGameLogic::OpenHORoom(const luabind::object& file)
{
    OpenKind("HORoom", file, "crash while processing OpenHORoomFile_lua");
}

void MasterGameLogic::OpenREPRoom(const luabind::object& file)
{
    OpenKind("REPRoom", file, "crash while processing OpenREPRoomFile_lua");
}

void MasterGameLogic::OpenNavLevel(const luabind::object& file)
{
    OpenKind("NavLevel", file, "crash while processing OpenNavLevelFile_lua");
}

void MasterGameLogic::OpenHORoomEx(const luabind::object& file, const luabind::object& message)
{
    OpenKindEx("HORoom", file, message, "crash while processing OpenHORoomFile_lua",
               "crash while processing OpenHORoomFile2_lua");
}

void MasterGameLogic::OpenREPRoomEx(const luabind::object& file, const luabind::object& message)
{
    OpenKindEx("REPRoom", file, message, "crash while processing OpenREPRoomFile_lua",
               "crash while processing OpenREPRoomFile2_lua");
}

void MasterGameLogic::OpenNavLevelEx(const luabind::object& file, const luabind::object& message)
{
    OpenKindEx("NavLevel", file, message, "crash while processing OpenNavLevelFile_lua",
               "crash while processing OpenNavLevelFile2_lua");
}

void MasterGameLogic::OpenRoom(const std::string& typeKey, const std::string& file)
{
    try
    {
        // An empty type key opens nothing.
        if (typeKey.empty())
            return;
        std::string name = Lumo::GetFileName(file, true);
        if (name.empty())
            name = typeKey;
        OpenRecord(name, GameState::RoomRecord(typeKey, file));
    }
    catch (...)
    {
        Popup("crash while processing OpenGameRoom");
    }
}

void MasterGameLogic::OpenRoomEx(const std::string& typeKey, const std::string& file, const luabind::object& message)
{
    if (!IsTruthy(message))
    {
        OpenRoom(typeKey, file);
        return;
    }
    try
    {
        const std::string text = ReturnMessage(message);
        // Unlike OpenRoom, the Ex form has no fallback name: an empty file opens nothing.
        if (file.empty() || typeKey.empty())
            return;
        GameState::RoomRecord record(typeKey, file);
        record.mReturnMessage = text;
        OpenRecord(Lumo::GetFileName(file, true), record);
    }
    catch (...)
    {
        Popup("crash while processing OpenGameRoomEx");
    }
}

void MasterGameLogic::AddToInventory(const luabind::object& key)
{
    // A non-string key is ignored here without an error, unlike the other inventory calls, which
    // raise one through ConvertToString; the item is added with an empty image handle.
    if (IsString(key))
        GetInventory().AddItem(luabind::object_cast<std::string>(key), Lumo::SharedImageHandle());
}

void MasterGameLogic::RemoveFromInventory(const luabind::object& key)
{
    GetInventory().RemoveItem(ConvertToString(key));
}

void MasterGameLogic::ClearInventory()
{
    GetInventory().ClearInventory();
}

void MasterGameLogic::SetSelected(const luabind::object& key)
{
    GetInventory().SetSelected(ConvertToString(key));
}

void MasterGameLogic::UnSelectItem(const luabind::object& key)
{
    GetInventory().UnSelectItem(ConvertToString(key));
}

void MasterGameLogic::ToggleSelected(const luabind::object& key)
{
    GetInventory().ToggleSelected(ConvertToString(key));
}

void MasterGameLogic::ClearSelections()
{
    GetInventory().ClearSelections();
}

bool MasterGameLogic::AnySelected()
{
    return GetInventory().AnySelected();
}

std::string MasterGameLogic::GetSelectedItemName()
{
    return GetInventory().GetSelectedItemName();
}

void MasterGameLogic::OnBulletIncrement()
{
    GameState::ProfileDB& profile = Profile();
    // The flag makes the unlock happen once: at 39 shells nothing happens, at 40 or more the first
    // call unlocks and later calls return here.
    if (profile.GetBool("USER_BONUS_UNLOCKED", false) || profile.GetInt("User_Shells_Collected", 0) < 40)
        return;
    // Set before the application check, so without an application the bonus is unlocked but no
    // dialog is shown.
    profile.SetBool("USER_BONUS_UNLOCKED", true);
    if (!Lumo::gLumoApp)
        return;
    auto* dialog = new GameScreens::BonusUnlockedDlg();
    Lumo::gLumoApp->AddDialogObject(dialog);
    dialog->WaitForResult(true);
}

void MasterGameLogic::ShowStoryDialog(const std::string& file)
{
    // This object listens to the "Story" actor, so its removal reaches OnActorRemoved and starts
    // the next level; the "Movie" actors below are only ignored there.
    GameTheater::Stage::Instance().SetActor("Story", new GameScreens::StoryDialog(file), this, true, 1);
}

void MasterGameLogic::PlayFlashMovie(const std::string& file)
{
    GameTheater::Stage::Instance().SetActor("Movie", new SWFMovie(file), this, true, 1);
}

void MasterGameLogic::ShowFlashMovie(const luabind::object& file)
{
    if (IsString(file))
        PlayFlashMovie(luabind::object_cast<std::string>(file));
}

void MasterGameLogic::ShowFlashCredits(const luabind::object& file)
{
    if (IsString(file))
        GameTheater::Stage::Instance().SetActor("Movie", new CreditsMovie(luabind::object_cast<std::string>(file)),
                                                this, true, 1);
}

void MasterGameLogic::Reload()
{
    mGameState.ReloadRoom(mGameState.GetCurrentRoomName());
}

void MasterGameLogic::Exit()
{
}

void MasterGameLogic::RoomComplete()
{
    // Without a game view no room is completed.
    if (!mGameView)
        return;
    mGameState.CompleteRoom(true);
    if (mGameView)
        mGameView->StartFade(0, false);
}

void MasterGameLogic::StartNextLevel()
{
    GameState::ProfileDB& profile = Profile();
    // The stored level moves on before it is played, e.g. from 2 to 3; past the table's end
    // PlayLevel marks the game completed and unwinds.
    const int level = profile.GetInt("User_Current_Level", 0) + 1;
    profile.SetInt("User_Current_Level", level);
    // The save, the user folder and the registered rooms all go, so the new level starts without
    // the old level's saved state.
    profile.SetBool("USER_HAS_SAVE", false);
    profile.ClearUserFolder();
    mGameState.ClearRooms();
    PlayLevel(level);
    if (mGameView)
        mGameView->StartFade(0, true);
}

GameState::JukeBox* MasterGameLogic::ViewJukeBox()
{
    // Every jukebox call below is a no-op while there is no game view.
    return mGameView ? &mGameView->GetJukeBox() : nullptr;
}

void MasterGameLogic::NextSong()
{
    if (GameState::JukeBox* jukeBox = ViewJukeBox())
        jukeBox->NextSong();
}

void MasterGameLogic::FadeOutJukeBox()
{
    if (GameState::JukeBox* jukeBox = ViewJukeBox())
        jukeBox->FadeOut();
}

void MasterGameLogic::FadeInJukeBox()
{
    if (GameState::JukeBox* jukeBox = ViewJukeBox())
        jukeBox->Play();
}

void MasterGameLogic::ClearPlayList()
{
    if (GameState::JukeBox* jukeBox = ViewJukeBox())
        jukeBox->ClearPlayList();
}

void MasterGameLogic::PlaySong(const luabind::object& file)
{
    GameState::JukeBox* jukeBox = ViewJukeBox();
    // A non-string file is ignored, as is any call without a jukebox.
    if (jukeBox && IsString(file))
        jukeBox->PlaySong(luabind::object_cast<std::string>(file));
}

void MasterGameLogic::AddToPlayList(const luabind::object& file)
{
    GameState::JukeBox* jukeBox = ViewJukeBox();
    if (jukeBox && IsString(file))
        jukeBox->AddToPlayList(luabind::object_cast<std::string>(file));
}

void MasterGameLogic::AddMusicToPlayList(const std::string& file)
{
    if (GameState::JukeBox* jukeBox = ViewJukeBox())
        jukeBox->AddToPlayList(file);
}

// These free functions reach the logic through Instance(), so they act on the one object the stage
// listens to.
void SetGamePaused(bool paused)
{
    MasterGameLogic::Instance().GetGameState().SetPaused(paused);
}

bool IsGamePaused()
{
    return MasterGameLogic::Instance().GetGameState().IsPaused();
}

void StartNextLevel()
{
    MasterGameLogic::Instance().StartNextLevel();
}

void SaveGameState()
{
    MasterGameLogic::Instance().GetGameState().SaveState();
}

void ClearHUDHOList()
{
    // The drawer forgets the list it read: the room that follows lists nothing of the last room's.
    if (GameScreens::GameView* view = MasterGameLogic::Instance().GetGameView())
        if (GamePlay::HOListListener* listener = view->SetHUDHOList(nullptr))
            listener->OnListRebuilt();
}

void HideHUD()
{
    if (GameScreens::GameView* view = MasterGameLogic::Instance().GetGameView())
        view->HideHUD();
}

void SetHUD_HOListMode()
{
    if (GameScreens::GameView* view = MasterGameLogic::Instance().GetGameView())
        view->ShowHUDHOListMode();
}

void SetHUD_InvMode()
{
    if (GameScreens::GameView* view = MasterGameLogic::Instance().GetGameView())
        view->ShowHUDInventoryMode();
}

void OpenInventory()
{
    GameScreens::GameView* view = MasterGameLogic::Instance().GetGameView();
    GameScreens::GameHUD* hud = view ? view->GetHUD() : nullptr;
    GameScreens::DrawerWidget* drawer = hud ? hud->GetDrawer() : nullptr;
    // A missing view, HUD or drawer makes this a no-op.
    if (drawer)
        drawer->OpenInventory();
}

bool isSelected(const std::string& key)
{
    return MasterGameLogic::Instance().GetInventory().IsSelected(key);
}

bool GetProfileBool(const std::string& name)
{
    // Missing ints and floats read as 0 and strings as empty, but a missing bool reads as true, so
    // a script testing an unset flag sees it set.
    return Profile().GetBool(name, true);
}

int GetProfileInt(const std::string& name)
{
    return Profile().GetInt(name, 0);
}

double GetProfileFloat(const std::string& name)
{
    return Profile().GetFloat(name, 0.0);
}

std::string GetProfileString(const std::string& name)
{
    return Profile().GetString(name, "");
}

void SetProfileBool(const std::string& name, bool value)
{
    Profile().SetBool(name, value);
}

void SetProfileInt(const std::string& name, int value)
{
    Profile().SetInt(name, value);
}

void SetProfileFloat(const std::string& name, double value)
{
    Profile().SetFloat(name, value);
}

void SetProfileString(const std::string& name, const std::string& value)
{
    Profile().SetString(name, value);
}

void AddItemDescription(const std::string& id, const std::string& text)
{
    // The text is stored in the quip database under the item's id.
    QuipDatabase::Instance().SetQuip(id, text);
}

#pragma once

#include "game/base/Stage.h"
#include "game/rooms/MasterGameState.h"
#include "scripting/CLuaState.h"
#include "scripting/EventRouter.h"

#include <luabind/object.hpp>

#include <memory>
#include <string>

namespace GameScreens
{
class GameView;
}

namespace GameState
{
class JukeBox;
class Session;
}

// Runs a game: the script "data/game" and its table "Game" of levels in its own Lua state, the
// game state, and the game view on the stage. It opens and completes rooms for the level scripts,
// shows story pages and movies, and passes the scripts' requests on to the inventory, the
// jukebox, the HUD and the player's profile. The "MasterLogic" Lua functions call it.
class MasterGameLogic : public GameTheater::StageListener, public GameState::MasterGameStateListener
{
public:
    // Made on first use; the application releases it while it still stands.
    static MasterGameLogic& Instance();
    static void Release();

    MasterGameLogic();
    ~MasterGameLogic() override;
    MasterGameLogic(const MasterGameLogic&) = delete;
    MasterGameLogic& operator=(const MasterGameLogic&) = delete;

    // The game view on the stage plays the player's level; leaving it saves; a story page closed
    // by the player ends the level.
    void OnActorAdded(std::string name) override;
    void OnActorRemoved(std::string name, int code) override;
    // The game state's last room of a level is done.
    void PlayNextLevel(int level) override;

    // Runs "data/game" and puts the game view on the stage, unless the game was completed.
    virtual void StartGame();
    // Level n of the table "Game", in Lua's traversal order from 0; past the end the game is
    // completed. Either way without a level the stage unwinds to the main menu.
    virtual void PlayLevel(int level);
    virtual bool ResetGameState();
    // Lets go of the inventory's listener and empties it.
    virtual void ResetInventory();
    virtual GameState::InventoryDB& GetInventory();
    virtual GameState::MasterGameState& GetGameState();
    // Null while no game runs.
    virtual GameScreens::GameView* GetGameView();
    virtual void UseHint();

    // Room openers: the file's name without folder and extension names the room; a name already
    // registered keeps its record. The Ex forms give the room a return message: a string, or a
    // function by its global name.
    virtual void OpenHORoom(const luabind::object& file);
    virtual void OpenREPRoom(const luabind::object& file);
    virtual void OpenNavLevel(const luabind::object& file);
    virtual void OpenHORoomEx(const luabind::object& file, const luabind::object& message);
    virtual void OpenREPRoomEx(const luabind::object& file, const luabind::object& message);
    virtual void OpenNavLevelEx(const luabind::object& file, const luabind::object& message);
    virtual void OpenRoomEx(const std::string& typeKey, const std::string& file, const luabind::object& message);
    virtual void OpenRoom(const std::string& typeKey, const std::string& file);

    // The inventory. Keys that are "converted" must be Lua strings: anything else is a Lua error
    // in the calling script.
    virtual void AddToInventory(const luabind::object& key);
    virtual void RemoveFromInventory(const luabind::object& key);
    virtual void ClearInventory();
    virtual void SetSelected(const luabind::object& key);
    virtual void UnSelectItem(const luabind::object& key);
    virtual void ToggleSelected(const luabind::object& key);
    virtual void ClearSelections();
    virtual bool AnySelected();
    virtual std::string GetSelectedItemName();

    // Forty shells unlock the bonus game, once, with its picture dialog.
    virtual void OnBulletIncrement();

    virtual void ShowStoryDialog(const std::string& file);
    virtual void PlayFlashMovie(const std::string& file);
    virtual void ShowFlashMovie(const luabind::object& file);
    virtual void ShowFlashCredits(const luabind::object& file);
    // The current room loads its file again.
    virtual void Reload();
    virtual void Exit();
    // The current room is done: the room below takes over, or the next level starts.
    virtual void RoomComplete();
    // The level after a story page.
    virtual void StartNextLevel();

    // The game view's jukebox; nothing without a game view.
    virtual void NextSong();
    virtual void FadeOutJukeBox();
    virtual void FadeInJukeBox();
    virtual void ClearPlayList();
    virtual void PlaySong(const luabind::object& file);
    virtual void AddToPlayList(const luabind::object& file);
    virtual void AddMusicToPlayList(const std::string& file);

    LuaScript::CLuaState& GetLuaState() { return mLua; }

private:
    // Registers the room and makes it the current one behind the game view's fade.
    void OpenRecord(const std::string& name, const GameState::RoomRecord& record);
    void OpenKind(const char* typeKey, const luabind::object& file, const char* failure);
    void OpenKindEx(const char* typeKey, const luabind::object& file, const luabind::object& message,
                    const char* plainFailure, const char* failure);
    // The game view's, or null.
    GameState::JukeBox* ViewJukeBox();

    EventSubSystem::LocalRouter mRouter;
    LuaScript::CLuaState mLua;
    GameState::MasterGameState mGameState;
    std::unique_ptr<GameScreens::GameView> mGameView;
    std::unique_ptr<GameState::Session> mSession;
};

// The master logic for rooms, mini-games and the HUD.
void SetGamePaused(bool paused);
bool IsGamePaused();
void StartNextLevel();
void SaveGameState();
void ClearHUDHOList();
void HideHUD();
void SetHUD_HOListMode();
void SetHUD_InvMode();
void OpenInventory();
bool isSelected(const std::string& key);
// The current player's values; a bool the player does not have reads as true.
bool GetProfileBool(const std::string& name);
int GetProfileInt(const std::string& name);
double GetProfileFloat(const std::string& name);
std::string GetProfileString(const std::string& name);
void SetProfileBool(const std::string& name, bool value);
void SetProfileInt(const std::string& name, int value);
void SetProfileFloat(const std::string& name, double value);
void SetProfileString(const std::string& name, const std::string& value);
void AddItemDescription(const std::string& id, const std::string& text);

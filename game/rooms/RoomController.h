#pragma once

#include "game/rooms/RoomViewEventListener.h"

#include <luabind/object.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Lumo
{
class Buffer;
}

namespace LuaScript
{
class CLuaState;
}

namespace LumoAnimation
{
class CAnimationObject;
}

namespace GameScreens
{
class RoomView;
}

namespace GameState
{
class RoomModel;
}

namespace GamePlay
{
// The logic half of a script-driven room: its own Lua state with the room Lua API and the room
// script, the view's listener, the room's sounds, the script's mouse-over tables and its save,
// load and hint callbacks. It works on the room's model and view, which it does not own. Every
// call into the script catches its failures; the save, load and animation callbacks report them
// through the room's own Lua print.
class RoomController : public RoomViewEventListener
{
public:
    RoomController(GameScreens::RoomView* view, GameState::RoomModel* model);
    ~RoomController() override;
    RoomController(const RoomController&) = delete;
    RoomController& operator=(const RoomController&) = delete;

    // The script's mouse-enter and mouse-leave functions.
    void OnMouseMove(int x, int y) override;
    // Any button released over the room resumes the game.
    void OnMouseUp(int x, int y, int button, int clicks) override;

    // Attaches to the view and publishes the room Lua API; room types then run the script.
    virtual void LoadRoom(std::string name);
    virtual void Update();
    virtual void UpdateFraction(float delta);
    virtual void SaveState(Lumo::Buffer* buffer);
    virtual void LoadState(Lumo::Buffer* buffer);
    virtual void OnHint();
    // The layout's load ended (main thread).
    virtual void OnLayoutLoaded();
    virtual void OnRoomClosed();
    // The room was opened (""), or is current again after the room above it completed (with
    // that room's return message).
    virtual void OnRoomActivated(std::string message);
    // The room widget entered the widget tree.
    virtual void OnActivate();
    virtual void PlaySound(const std::string& file);
    virtual void RegisterLuaApi();

    // The room Lua API; a room type that overrides one changes the Lua function too.
    virtual void SetLayout(const luabind::object& path);
    virtual void SetMouseEnterTable(const luabind::object& table);
    virtual void SetMouseLeaveTable(const luabind::object& table);
    virtual void PlayMessage(const luabind::object& text);
    virtual void FireParticlesAt(const luabind::object& file, int x, int y);
    virtual void StopParticles();
    virtual bool IsItemVisible(const luabind::object& item);
    virtual void HideItem(const luabind::object& item);
    virtual void ShowItem(const luabind::object& item);
    virtual std::string ResolveName(const std::string& key);
    virtual void AnimateItem(const luabind::object& name, const luabind::object& function);
    // A save section of a room type, by tag; the base reads none.
    virtual void LoadStateSection(int tag, Lumo::Buffer* buffer);

    // A Lua string (numbers do not count), and the text of a string or number value.
    static bool IsLuaString(const luabind::object& value);
    static std::string LuaText(const luabind::object& value);

    // Runs the room script (the name, else with ".lua" or ".lub"); what fails goes to the
    // debugger's output. False when it did not run.
    bool RunRoomScript(const std::string& name);

    // Held while the room loads and while a room type applies a finished layout.
    std::timed_mutex& GetLoadMutex() { return mLoadMutex; }
    LuaScript::CLuaState& GetLuaState() { return *mLuaState; }
    GameState::RoomModel* GetModel() const { return mModel; }
    GameScreens::RoomView* GetView() const { return mView; }
    int GetTickCount() const { return mTickCount; }
    int GetHoveredObject() const { return mHoveredObject; }

protected:
    // The first object, in file order, named so by its name or image path (letter case aside);
    // null while the layout loads.
    LumoAnimation::CAnimationObject* FindObject(const std::string& name);
    // Reports a failure of the script through its own print, the text as a value.
    void PrintError(const std::string& text);
    // The script's "SaveState" string as section 0, when it gives one; room types write their
    // own sections around it before the end tag.
    void SaveScriptState(Lumo::Buffer* buffer);
    // Calls the script's global of that name, or the function, without arguments when it is a
    // function; its failures are dropped.
    void CallGlobalQuietly(const std::string& name);
    static void CallFunctionQuietly(const luabind::object& function);


    int mTickCount = 0;
    std::vector<int> mSoundIds;
    std::timed_mutex mLoadMutex;
    GameState::RoomModel* mModel;  // not owned
    GameScreens::RoomView* mView;  // not owned
    std::unique_ptr<LuaScript::CLuaState> mLuaState;
    std::map<std::string, luabind::object> mMouseEnterTable;
    std::map<std::string, luabind::object> mMouseLeaveTable;
    int mHoveredObject = -1;
    std::string mHoveredKey;
};
} // namespace GamePlay

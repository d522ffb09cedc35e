/*
 * Connects a room's model and view to a Lua state that the controller owns. LoadRoom makes the
 * controller the view's listener and registers Lua globals that dispatch back to its member
 * functions; RunRoomScript then runs the room script. The script loads a layout with SetLayout,
 * which builds the item index and list once the background load ends, and it drives items, sounds,
 * particles and hover callbacks through the registered globals. Each sound started through
 * PlaySound is tracked by id: Update releases the ones that have finished, and the destructor
 * releases the rest. SaveState and LoadState wrap the script's own global SaveState/LoadState
 * string in tagged buffer sections that end with tag 1.
 */
#include "game/rooms/RoomController.h"

#include "animation/CAnimationObject.h"
#include "animation/CAnimationObjectLua.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/StringUtils.h"
#include "framework/media/SoundManager.h"
#include "game/base/GameServices.h"
#include "game/base/SoundPlayer.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/RoomSaveData.h"
#include "game/rooms/RoomView.h"
#include "scripting/CLuaState.h"
#include "scripting/LuaBase.h"
#include "scripting/MemberDispatch.h"

#include <luabind/luabind.hpp>

namespace GamePlay
{
namespace
{
// A Lua value of type string only: numbers, which Lua would convert, do not count.
bool IsString(const luabind::object& value)
{
    return value.is_valid() && luabind::type(value) == LUA_TSTRING;
}

// The value is pushed first, so lua_tolstring converts only the copy: a number key such as 3
// yields "3" and the caller's value stays a number. The length is read as well, so embedded zero
// bytes survive. A value with no string form gives "".
std::string Text(const luabind::object& value)
{
    lua_State* L = value.interpreter();
    value.push(L);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result = text ? std::string(text, length) : std::string();
    lua_pop(L, 1);
    return result;
}

// Calls what lies below its arguments on the stack; on failure the error text, popped.
bool ProtectedCall(lua_State* L, int arguments, int results, std::string* error = nullptr)
{
    if (lua_pcall(L, arguments, results, 0) == 0)
        return true;
    // The error text is read while it is still on top of the stack; the pop after this discards
    // it.
    if (error)
        *error = LuaScript::LuaErrorText(L);
    lua_pop(L, 1);
    return false;
}

// Pushes the global when it is a function; false (nothing pushed) otherwise.
bool PushGlobalFunction(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    if (lua_type(L, -1) == LUA_TFUNCTION)
        return true;
    lua_pop(L, 1);
    return false;
}

// Calls a function of the script's tables without arguments; its failures are dropped.
void CallQuietly(const luabind::object& function)
{
    lua_State* L = function.interpreter();
    if (!L)
        return;
    LuaScript::LuaCallScope scope(L);
    function.push(L);
    // Any error is popped inside ProtectedCall and never reported.
    ProtectedCall(L, 0, 0);
}

// Fills the table's functions under their keys; other entries are skipped. Anything but a table
// leaves the table as it was.
void StoreFunctions(const luabind::object& table, std::map<std::string, luabind::object>& into)
{
    if (!table.is_valid() || luabind::type(table) != LUA_TTABLE)
        return;
    // Cleared only after the type check, so the table is replaced whole. Keys become text, so a
    // number key 1 and a string key "1" land on the same entry, and whichever comes later in Lua's
    // unordered iteration wins.
    into.clear();
    for (luabind::iterator it(table), end; it != end; ++it)
    {
        const luabind::object key = it.key();
        const luabind::object value = *it;
        const int keyType = luabind::type(key);
        if (luabind::type(value) != LUA_TFUNCTION || (keyType != LUA_TSTRING && keyType != LUA_TNUMBER))
            continue;
        into[Text(key)] = value;
    }
}

Lumo::SoundManager* Sounds()
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->GetSoundManager() : nullptr;
}
} // namespace

RoomController::RoomController(GameScreens::RoomView* view, GameState::RoomModel* model)
    : mModel(model), mView(view), mLuaState(std::make_unique<LuaScript::CLuaState>())
{
}

RoomController::~RoomController()
{
    Lumo::GameServices* services = Lumo::GetGameServices();
    // Each tracked id has its loop stopped in the sound player before the sound itself is
    // released.
    DaskLib::SoundPlayer* player = services ? services->GetSoundPlayer() : nullptr;
    Lumo::SoundManager* sounds = Sounds();
    for (int id : mSoundIds)
    {
        if (player)
            player->StopLoop(id);
        if (sounds)
            sounds->ReleaseSound(id);
    }
    // The script's functions go before their state does.
    mMouseEnterTable.clear();
    mMouseLeaveTable.clear();
    mLuaState.reset();
}

void RoomController::OnMouseMove(int x, int y)
{
    // While a layout loads in the background, no callbacks run and the hover state is left as it
    // was.
    if (!mModel || mModel->IsLoading())
        return;
    std::vector<LumoAnimation::CAnimationObject>& objects = mModel->GetObjects();
    auto contains = [x, y](const LumoAnimation::CAnimationObject& object) {
        return object.ContainsClick(x, y) && object.HitTestPixels(x, y);
    };
    // The index is checked against the current size because the object list may have changed since
    // the hover began. If the pointer is still over the object, by both box and pixels, nothing is
    // called.
    if (mHoveredObject >= 0 && mHoveredObject < static_cast<int>(objects.size()) &&
        contains(objects[static_cast<size_t>(mHoveredObject)]))
        return;
    if (mHoveredObject >= 0)
    {
        const auto leave = mMouseLeaveTable.find(mHoveredKey);
        // Hover is cleared and the function is copied before the call, because SetMouseLeaveTable
        // inside the call clears the map and would invalidate the iterator.
        mHoveredObject = -1;
        mHoveredKey.clear();
        if (leave != mMouseLeaveTable.end())
        {
            const luabind::object function = leave->second;
            CallQuietly(function);
        }
        // The function may have changed the scene or the tables.
        if (mModel->IsLoading())
            return;
    }
    // Keys are compared case-insensitively with each object's image path, not its name: "Key.PNG"
    // matches "key.png". Keys are tried in map order and objects in list order, and the first
    // match wins. A single call can run a leave and then an enter.
    for (const auto& entry : mMouseEnterTable)
    {
        const std::string key = Lumo::ToLowerCase(entry.first);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            if (Lumo::ToLowerCase(objects[i].GetImagePath()) != key || !contains(objects[i]))
                continue;
            mHoveredObject = static_cast<int>(i);
            mHoveredKey = entry.first;
            // Copied before the call, and the loop returns right after it, since the call may
            // rewrite mMouseEnterTable while it is being iterated.
            const luabind::object function = entry.second;
            CallQuietly(function);
            return;
        }
    }
}

void RoomController::OnMouseUp(int x, int y, int button, int clicks)
{
    // Any button release unpauses the game, whatever the position or click count.
    if (Lumo::GameServices* services = Lumo::GetGameServices())
        services->SetGamePaused(false);
}

void RoomController::LoadRoom(std::string name)
{
    // The name is not used here; the script itself runs only through RunRoomScript.
    if (mView)
        mView->SetListener(this);
    RegisterLuaApi();
    mTickCount = 0;
}

bool RoomController::RunRoomScript(const std::string& name)
{
    if (mLuaState->RunFile(name))
        return true;
    // A failure with no queued errors is reported as a missing file. Otherwise the loop below
    // drains every queued error, so a later run starts with none.
    if (!mLuaState->HasErrors())
        Lumo::DebugPrint("Room script %s: not found\n", name.c_str());
    while (mLuaState->HasErrors())
        Lumo::DebugPrint("Room script %s: %s\n", name.c_str(), mLuaState->PopError().c_str());
    return false;
}

void RoomController::Update()
{
    ++mTickCount;
    Lumo::SoundManager* sounds = Sounds();
    if (!sounds)
        return;
    // A sound whose id gives no playing instance is done: its id goes back.
    for (size_t i = 0; i < mSoundIds.size();)
    {
        Lumo::SoundInstance* instance = sounds->GetSoundInstance(mSoundIds[i]);
        if (!instance)
        {
            ++i;
            continue;
        }
        const bool playing = instance->IsPlaying();
        instance->Release();
        if (playing)
        {
            ++i;
            continue;
        }
        sounds->ReleaseSound(mSoundIds[i]);
        mSoundIds[i] = mSoundIds.back();
        mSoundIds.pop_back();
    }
}

void RoomController::UpdateFraction(float delta)
{
    if (mModel)
        mModel->UpdateFraction(delta);
}

void RoomController::PrintError(const std::string& text)
{
    LuaScript::LuaPrint(mLuaState->GetLuaState(), "Error: " + text);
}

void RoomController::SaveState(Lumo::Buffer* buffer)
{
    if (!buffer)
        return;
    SaveScriptState(buffer);
    // Tag 1 ends the controller's sections. LoadState returns as soon as it reads it, so bytes
    // after it stay for the caller.
    buffer->WriteLong(1);
}

void RoomController::SaveScriptState(Lumo::Buffer* buffer)
{
    lua_State* L = mLuaState->GetLuaState();
    LuaScript::LuaCallScope scope(L);
    // Without a global SaveState function, only the end tag is written.
    if (PushGlobalFunction(L, "SaveState"))
    {
        std::string error;
        // On failure the error is already popped. Only a successful call leaves the one result
        // that the pop below removes.
        if (!ProtectedCall(L, 0, 1, &error))
        {
            PrintError(error);
        }
        else
        {
            // Only a true string is saved. A number or any other result is reported and written
            // nowhere.
            if (lua_type(L, -1) == LUA_TSTRING)
            {
                size_t length = 0;
                const char* bytes = lua_tolstring(L, -1, &length);
                const std::string state(bytes, length);
                // A state the string form cannot carry is refused whole: a lone tag would break
                // every section after it.
                if (state.size() > static_cast<size_t>(Lumo::Buffer::kMaxStringLength))
                    PrintError(Lumo::FormatString("SaveState returned %zu bytes, more than %d; not saved",
                                                  state.size(), Lumo::Buffer::kMaxStringLength));
                else if (!state.empty())
                {
                    // An empty state writes no section, so on loading the script's LoadState is
                    // not called at all.
                    buffer->WriteLong(0);
                    buffer->WriteString(state);
                }
            }
            else
            {
                PrintError("SaveState throws exception");
            }
            lua_pop(L, 1);
        }
    }
}

void RoomController::LoadState(Lumo::Buffer* buffer)
{
    if (!buffer)
        return;
    lua_State* L = mLuaState->GetLuaState();
    LuaScript::LuaCallScope scope(L);
    int32_t tag = 0;
    // The loop ends when no tag can be read. Tags other than 0 and 1 go to LoadStateSection, which
    // does nothing here.
    while (GameState::ReadSectionTag(*buffer, tag))
    {
        if (tag == 1)
            return;
        if (tag != 0)
        {
            LoadStateSection(tag, buffer);
            continue;
        }
        std::string state;
        // A string that cannot be read ends the load, and any sections after it are left unread.
        if (!GameState::ReadSectionString(*buffer, state))
            return;
        // Without a global LoadState function, the state is dropped but reading continues.
        if (!PushGlobalFunction(L, "LoadState"))
            continue;
        lua_pushlstring(L, state.data(), state.size());
        // The call's own error text is dropped, and a fixed message is printed instead.
        if (!ProtectedCall(L, 1, 0))
            PrintError("LoadState throws exception");
    }
}

void RoomController::OnHint()
{
    CallGlobalQuietly("OnHintPressed");
}

void RoomController::OnLayoutLoaded()
{
    if (!mModel)
        return;
    // Runs as the completion of the background load started by SetLayout.
    mModel->BuildItemIndex();
    mModel->BuildItemList();
}

void RoomController::OnRoomClosed() {}

void RoomController::OnRoomActivated(std::string message) {}

void RoomController::OnActivate() {}

void RoomController::PlaySound(const std::string& file)
{
    Lumo::SoundManager* sounds = Sounds();
    if (!sounds)
        return;
    // gLumoApp cannot be null at the PlaySample call below, since Sounds() returns a manager only
    // through it. The id is tracked so that Update can release it once it stops.
    const int id = sounds->GetFreeSoundId();
    if (id < 0 || !sounds->LoadSound(id, file))
        return;
    mSoundIds.push_back(id);
    Lumo::gLumoApp->PlaySample(id);
}

void RoomController::RegisterLuaApi()
{
    // Every global is bound to this controller's pointer. The Lua state is owned here and reset in
    // the destructor, so the bindings never outlive the controller.
    lua_State* L = mLuaState->GetLuaState();
    LumoAnimation::RegisterAnimationObjectModule(L);
    LuaScript::RegisterRoomDispatchObject(L, "SetLayout", this, &RoomController::SetLayout);
    LuaScript::RegisterRoomDispatchObjectBool(L, "isVisible", this, &RoomController::IsItemVisible);
    LuaScript::RegisterRoomDispatchObject(L, "HideItem", this, &RoomController::HideItem);
    LuaScript::RegisterRoomDispatchObject(L, "ShowItem", this, &RoomController::ShowItem);
    LuaScript::RegisterRoomDispatchObject(L, "PlayMessage", this, &RoomController::PlayMessage);
    LuaScript::RegisterDispatchString(L, "PlaySound", this, &RoomController::PlaySound);
    LuaScript::RegisterRoomDispatchObjectObject(L, "AnimateItem", this, &RoomController::AnimateItem);
    LuaScript::RegisterRoomDispatchObjectIntInt(L, "FireParticlesAt", this, &RoomController::FireParticlesAt);
    LuaScript::RegisterDispatchVoid(L, "StopParticles", this, &RoomController::StopParticles);
    LuaScript::RegisterRoomDispatchObject(L, "SetMouseEnterTable", this, &RoomController::SetMouseEnterTable);
    LuaScript::RegisterRoomDispatchObject(L, "SetMouseLeaveTable", this, &RoomController::SetMouseLeaveTable);
}

void RoomController::SetLayout(const luabind::object& path)
{
    // A number path is ignored, not converted.
    if (!IsString(path) || !mModel)
        return;
    mModel->LoadInBackground(Text(path), [this] { OnLayoutLoaded(); });
}

void RoomController::SetMouseEnterTable(const luabind::object& table)
{
    StoreFunctions(table, mMouseEnterTable);
}

void RoomController::SetMouseLeaveTable(const luabind::object& table)
{
    StoreFunctions(table, mMouseLeaveTable);
}

void RoomController::PlayMessage(const luabind::object& text)
{
    if (IsString(text) && mModel)
        mModel->ShowMessage(Text(text), 150);
}

void RoomController::FireParticlesAt(const luabind::object& file, int x, int y)
{
    if (!mModel || !file.is_valid())
        return;
    const int type = luabind::type(file);
    // Unlike the item calls, a number is accepted here and used as its text: 5 becomes "5". The
    // effect fires only if the file exists.
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return;
    const std::string path = Text(file);
    // Fired effects stay where they are asked for.
    if (LuaScript::LuaFileExists(path))
        mModel->FireParticles(path, x, y, false);
}

void RoomController::StopParticles()
{
    if (mModel)
        mModel->StopParticles();
}

LumoAnimation::CAnimationObject* RoomController::FindObject(const std::string& name)
{
    // Returns null while a layout loads, so item calls made then do nothing. The match is by name
    // or image path, ignoring case, and the first object wins. The pointer points into the model's
    // object list.
    if (!mModel || mModel->IsLoading())
        return nullptr;
    const std::string key = Lumo::ToLowerCase(name);
    for (LumoAnimation::CAnimationObject& object : mModel->GetObjects())
    {
        if (Lumo::ToLowerCase(object.GetName()) == key || Lumo::ToLowerCase(object.GetImagePath()) == key)
            return &object;
    }
    return nullptr;
}

bool RoomController::IsItemVisible(const luabind::object& item)
{
    if (!IsString(item) || !mModel || mModel->IsLoading())
        return false;
    const std::string key = Lumo::ToLowerCase(Text(item));
    for (const LumoAnimation::CAnimationObject& object : mModel->GetObjects())
    {
        // True if any matching object is visible, whereas HideItem and ShowItem act only on the
        // first match.
        if ((Lumo::ToLowerCase(object.GetName()) == key || Lumo::ToLowerCase(object.GetImagePath()) == key) &&
            object.isVisible())
            return true;
    }
    return false;
}

void RoomController::HideItem(const luabind::object& item)
{
    if (!IsString(item))
        return;
    if (LumoAnimation::CAnimationObject* object = FindObject(Text(item)))
        object->SetVisible(false);
}

void RoomController::ShowItem(const luabind::object& item)
{
    if (!IsString(item))
        return;
    if (LumoAnimation::CAnimationObject* object = FindObject(Text(item)))
        object->SetVisible(true);
}

std::string RoomController::ResolveName(const std::string& key)
{
    lua_State* L = mLuaState->GetLuaState();
    // A global holding a string replaces the key; anything else, a number included, leaves the key
    // as it is. The single push is popped before returning.
    lua_getglobal(L, key.c_str());
    std::string result = key;
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        result.assign(text, length);
    }
    lua_pop(L, 1);
    return result;
}

void RoomController::AnimateItem(const luabind::object& name, const luabind::object& function)
{
    if (!IsString(name) || !function.is_valid() || luabind::type(function) != LUA_TFUNCTION)
        return;
    LumoAnimation::CAnimationObject* target = FindObject(Text(name));
    if (!target)
        return;
    lua_State* L = mLuaState->GetLuaState();
    LuaScript::LuaCallScope scope(L);
    // Saved so that a C++ exception thrown while pushing can restore the stack to this height.
    const int top = lua_gettop(L);
    try
    {
        function.push(L);
        luabind::object(L, target).push(L);
        // The function receives the object and the model's current time.
        lua_pushnumber(L, mModel->GetTime());
        std::string error;
        if (!ProtectedCall(L, 2, 0, &error))
            PrintError(error);
    }
    catch (...)
    {
        lua_settop(L, top);
        PrintError("mFoundAnimationFunction throws exception");
    }
    // The function may have reloaded the layout: the object is the loader's then.
    if (mModel->IsLoading())
        return;
    // Reached only when the object is still the current layout's. Its animation restarts from
    // scene time 0 after the function has run.
    target->SyncTween();
    target->RestartAnimation();
    target->SetSceneTime(0.0f);
}

void RoomController::LoadStateSection(int tag, Lumo::Buffer* buffer) {}

bool RoomController::IsLuaString(const luabind::object& value)
{
    return IsString(value);
}

std::string RoomController::LuaText(const luabind::object& value)
{
    return Text(value);
}

void RoomController::CallGlobalQuietly(const std::string& name)
{
    lua_State* L = mLuaState->GetLuaState();
    LuaScript::LuaCallScope scope(L);
    // A missing global or a failing call passes silently.
    if (PushGlobalFunction(L, name.c_str()))
        ProtectedCall(L, 0, 0);
}

void RoomController::CallFunctionQuietly(const luabind::object& function)
{
    // Invalid objects and non-functions are ignored.
    if (function.is_valid() && luabind::type(function) == LUA_TFUNCTION)
        CallQuietly(function);
}
} // namespace GamePlay

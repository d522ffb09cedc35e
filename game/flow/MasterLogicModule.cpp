/*
 * Registers the "MasterLogic" Lua module on a Lua state and installs that registrar with the
 * scripting host. Member functions of the single MasterGameLogic instance are bound through
 * dispatch helpers, and each helper's name gives the argument shape it passes on: none, a string,
 * one object, two objects, two strings, or two strings and an object. Free functions for profile
 * values, selection and HUD modes are bound directly through luabind. A loaded mark on the state
 * is set only after every binding is in place, so a repeat call on a marked state binds nothing
 * again.
 */
#include "game/flow/MasterLogicModule.h"

#include "game/flow/MasterGameLogic.h"
#include "scripting/LuaModules.h"
#include "scripting/MemberDispatch.h"

#include <luabind/luabind.hpp>

void RegisterMasterLogicModule(lua_State* L)
{
    // A null state is ignored and nothing is registered or marked.
    if (!L)
        return;
    // This runs before the loaded check, so it happens on every call, including repeat calls on a
    // state that already has the module.
    LuaScript::RegisterPlutoModule(L);
    // Returning here stops a second registration on the same state from binding every function
    // twice.
    if (LuaScript::IsModuleLoaded(L, "MasterLogic"))
        return;

    using Logic = MasterGameLogic;
    // Every Lua function below acts on this one instance, whichever state calls it, and each
    // dispatch helper is handed this same pointer.
    Logic* logic = &Logic::Instance();
    LuaScript::RegisterDispatchString(L, "ShowStoryDialog", logic, &Logic::ShowStoryDialog);
    LuaScript::RegisterDispatchVoid(L, "OnBulletIncrement", logic, &Logic::OnBulletIncrement);
    LuaScript::RegisterRoomDispatchObject(L, "ShowFlashMovie", logic, &Logic::ShowFlashMovie);
    LuaScript::RegisterRoomDispatchObject(L, "ShowFlashCredits", logic, &Logic::ShowFlashCredits);
    LuaScript::RegisterRoomDispatchObject(L, "OpenHORoom", logic, &Logic::OpenHORoom);
    LuaScript::RegisterRoomDispatchObject(L, "OpenREPRoom", logic, &Logic::OpenREPRoom);
    LuaScript::RegisterRoomDispatchObject(L, "OpenNavLevel", logic, &Logic::OpenNavLevel);
    // The Ex variants take two objects where the plain versions above take one.
    LuaScript::RegisterDispatchObjectObject(L, "OpenHORoomEx", logic, &Logic::OpenHORoomEx);
    LuaScript::RegisterDispatchObjectObject(L, "OpenREPRoomEx", logic, &Logic::OpenREPRoomEx);
    LuaScript::RegisterDispatchObjectObject(L, "OpenNavLevelEx", logic, &Logic::OpenNavLevelEx);
    LuaScript::RegisterDispatchStringString(L, "OpenRoom", logic, &Logic::OpenRoom);
    LuaScript::RegisterDispatchStringStringObject(L, "OpenRoomEx", logic, &Logic::OpenRoomEx);
    LuaScript::RegisterDispatchVoid(L, "RoomComplete", logic, &Logic::RoomComplete);
    LuaScript::RegisterDispatchVoid(L, "Exit", logic, &Logic::Exit);
    LuaScript::RegisterDispatchVoid(L, "Reload", logic, &Logic::Reload);
    LuaScript::RegisterDispatchVoid(L, "ClearSelections", logic, &Logic::ClearSelections);
    LuaScript::RegisterDispatchVoid(L, "ClearInventory", logic, &Logic::ClearInventory);
    LuaScript::RegisterRoomDispatchObject(L, "AddToInventory", logic, &Logic::AddToInventory);
    LuaScript::RegisterRoomDispatchObject(L, "RemoveFromInventory", logic, &Logic::RemoveFromInventory);
    LuaScript::RegisterRoomDispatchObject(L, "SetSelected", logic, &Logic::SetSelected);
    LuaScript::RegisterRoomDispatchObject(L, "UnSelectItem", logic, &Logic::UnSelectItem);
    LuaScript::RegisterRoomDispatchObject(L, "ToggleSelected", logic, &Logic::ToggleSelected);
    LuaScript::RegisterDispatchVoid(L, "NextSong", logic, &Logic::NextSong);
    LuaScript::RegisterRoomDispatchObject(L, "PlaySong", logic, &Logic::PlaySong);
    LuaScript::RegisterDispatchVoid(L, "FadeOutJukeBox", logic, &Logic::FadeOutJukeBox);
    LuaScript::RegisterDispatchVoid(L, "FadeInJukeBox", logic, &Logic::FadeInJukeBox);
    LuaScript::RegisterDispatchVoid(L, "ClearPlayList", logic, &Logic::ClearPlayList);
    LuaScript::RegisterRoomDispatchObject(L, "AddToPlayList", logic, &Logic::AddToPlayList);

    using luabind::def;
    // These are free functions rather than MasterGameLogic members, so they need no object pointer
    // and go straight through luabind.
    luabind::module(L)[
        def("GetProfileBool", &GetProfileBool),
        def("GetProfileInt", &GetProfileInt),
        def("GetProfileFloat", &GetProfileFloat),
        def("GetProfileString", &GetProfileString),
        def("SetProfileBool", &SetProfileBool),
        def("SetProfileInt", &SetProfileInt),
        def("SetProfileFloat", &SetProfileFloat),
        def("SetProfileString", &SetProfileString),
        def("isSelected", &isSelected),
        def("SetHUD_HOListMode", &SetHUD_HOListMode),
        def("SetHUD_InvMode", &SetHUD_InvMode),
        def("OpenInventory", &OpenInventory),
        def("AddItemDescription", &AddItemDescription)];
    // The mark is set last, so the check at the top sees the module as loaded only after a full
    // registration.
    LuaScript::MarkModuleLoaded(L, "MasterLogic");
}

void InstallMasterLogicModule()
{
    LuaScript::SetModuleRegistrar("MasterLogic", &RegisterMasterLogicModule);
}

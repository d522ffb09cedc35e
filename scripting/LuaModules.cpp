#include "scripting/LuaModules.h"

#include "framework/base/util/StringUtils.h"

// Lua is compiled as C++: its headers are included without a C linkage block.
#include <lauxlib.h>
#include <lua.h>

#include <iostream>
#include <utility>

namespace LuaScript
{
namespace
{
// Stand-ins until the animation layer and the game flow install their registrars; they keep
// the order of requirements so that markers come out as the real modules leave them.
void StandInAnimationObjectModule(lua_State* L)
{
    if (!L || IsModuleLoaded(L, "AnimationObject"))
        return;
    RegisterLumoTypesModule(L);
    MarkModuleLoaded(L, "AnimationObject");
}

void StandInMasterLogicModule(lua_State* L)
{
    if (!L || IsModuleLoaded(L, "MasterLogic"))
        return;
    RegisterPlutoModule(L);
    MarkModuleLoaded(L, "MasterLogic");
}

struct ModuleEntry
{
    const char* mName;
    ModuleRegistrar mRegistrar;
};

// Compared in this order, ignoring case.
ModuleEntry gModules[] = {
    {"MiniGames", &RegisterMiniGamesModule},
    {"LumoTypes", &RegisterLumoTypesModule},
    {"AnimationObject", &StandInAnimationObjectModule},
    {"Timers", &RegisterTimersModule},
    {"MasterLogic", &StandInMasterLogicModule},
    {"Pluto", &RegisterPlutoModule},
};
} // namespace

std::string ModuleMarkerName(const std::string& name)
{
    return Lumo::ToLowerCase(name) + "_ModuleLoaded";
}

bool IsModuleLoaded(lua_State* L, const std::string& name)
{
    if (!L)
        return false;
    lua_getglobal(L, ModuleMarkerName(name).c_str());
    const bool loaded = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return loaded;
}

void MarkModuleLoaded(lua_State* L, const std::string& name)
{
    if (!L)
        return;
    const std::string chunk = ModuleMarkerName(name) + " = true";
    if (luaL_dostring(L, chunk.c_str()) != 0)
    {
        const char* text = lua_tostring(L, -1);
        std::cout << (text ? text : "") << "\n";
        lua_pop(L, 1);
    }
}

bool RequireModuleByName(lua_State* L, const std::string& name)
{
    const std::string lower = Lumo::ToLowerCase(name);
    if (!L || IsModuleLoaded(L, lower))
        return true;
    for (const ModuleEntry& entry : gModules)
    {
        if (Lumo::ToLowerCase(entry.mName) == lower)
        {
            entry.mRegistrar(L);
            MarkModuleLoaded(L, lower);
            return true;
        }
    }
    return false;
}

ModuleRegistrar SetModuleRegistrar(const std::string& name, ModuleRegistrar registrar)
{
    for (ModuleEntry& entry : gModules)
        if (Lumo::ToLowerCase(entry.mName) == Lumo::ToLowerCase(name))
            return std::exchange(entry.mRegistrar, registrar);
    return nullptr;
}

void RegisterMiniGamesModule(lua_State* L)
{
    if (!L || IsModuleLoaded(L, "MiniGames"))
        return;
    MarkModuleLoaded(L, "MiniGames");
}
} // namespace LuaScript

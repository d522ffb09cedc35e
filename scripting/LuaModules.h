#pragma once

// Module markers and registrars. Kept free of luabind: code compiled against Lua's internal
// headers registers through here.
#include <string>

struct lua_State;

namespace LuaScript
{
// A module's registrar puts its Lua API into a state once: it returns at once when the state is
// null or the module is marked, registers (requiring what it builds on first), then marks it.
using ModuleRegistrar = void (*)(lua_State* L);

// The marker of name N is the global N lower-cased followed by "_ModuleLoaded".
std::string ModuleMarkerName(const std::string& name);
bool IsModuleLoaded(lua_State* L, const std::string& name);
void MarkModuleLoaded(lua_State* L, const std::string& name);

// "RequireModule" for a module name in any letter case; false when no module has that name.
bool RequireModuleByName(lua_State* L, const std::string& name);
// The layers above install their registrars ("AnimationObject", "MasterLogic") over the
// stand-ins of those names before any script requires them. Returns the registrar replaced; null
// (and nothing installed) for a name not in the module table.
ModuleRegistrar SetModuleRegistrar(const std::string& name, ModuleRegistrar registrar);

void RegisterMiniGamesModule(lua_State* L);
void RegisterLumoTypesModule(lua_State* L);
void RegisterTimersModule(lua_State* L);
void RegisterPlutoModule(lua_State* L);
} // namespace LuaScript

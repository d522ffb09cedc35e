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

// "unpersist" reads data only: a persisted function, prototype, coroutine or upvalue that is not
// among the permanents, and every rebuilder, is refused with a Lua error naming it, so a string
// read from a file never runs code (a script cannot tell where its bytes came from, and players
// share save files). A host whose state reads only strings persisted earlier in the same process
// may allow the full form; never for bytes from a file or the network. Persisting is the same
// either way.
void SetFullUnpersist(lua_State* L, bool allowed);
} // namespace LuaScript

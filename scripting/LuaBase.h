#pragma once

// May include: scripting, framework/ and platform/; Lua, luabind.

// The scripting base every Lua state gets, and the helpers the timers, routers, the game flow
// and the rooms share.
#include <luabind/object.hpp>

#include <string>

struct lua_State;

namespace Lumo
{
class Buffer;
}

namespace LuaScript
{
// luabind first, then the base environment.
void OpenLuaBindings(lua_State* L);
// "LuaComposite", "include", "RequireModule" and "__regcomposite"; once per state.
void RegisterBaseEnvironment(lua_State* L);

// Through the state's own "print"; the text travels as a value, never as Lua source.
void LuaPrint(lua_State* L, const std::string& text);
// Reads, compiles and runs a script file; every failure is printed through LuaPrint.
void LuaDoFile(lua_State* L, const std::string& path);
bool LuaFileExists(const std::string& path);
// The key under which the function sits in its own environment, or "nil".
std::string LuaFunctionName(const luabind::object& function);

// The text of the error value on top of the stack. Lua has none for tables, booleans and the
// like, so those read "(error object is a T value)".
std::string LuaErrorText(lua_State* L, int index = -1);
// A whole script file through the application (pack-aware, never taken from a demo), or through
// the pack layer while no application exists. False when it cannot be read, and with the
// reason when it holds precompiled byte code in place of text.
bool ReadScriptFile(const std::string& path, Lumo::Buffer& buffer, std::string* error = nullptr);
} // namespace LuaScript

#pragma once

// Lua is compiled as C++: its headers are included without a C linkage block, and a Lua error
// unwinds C++ frames as an exception of Lua's own type.
#include <lauxlib.h>
#include <lua.h>

#include <exception>
#include <string>

namespace LuaScript
{
// A C function for Lua whose C++ exceptions become Lua errors carrying their text; Lua's own
// errors pass through untouched. The message is raised after the handler has ended, so nothing
// of the exception is alive while Lua unwinds.
template <int (*Body)(lua_State*)>
int GuardedCFunction(lua_State* L)
{
    std::string message;
    try
    {
        return Body(L);
    }
    catch (const std::exception& e)
    {
        message = e.what();
    }
    lua_pushlstring(L, message.data(), message.size());
    return lua_error(L);
}
} // namespace LuaScript

#include "scripting/LuaBase.h"

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/StringUtils.h"
#include "framework/media/MediaHost.h"
#include "scripting/LuaCFunction.h"
#include "scripting/LuaComposite.h"
#include "scripting/LuaModules.h"

#include <luabind/class.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/exception_handler.hpp>
#include <luabind/luabind.hpp>

#include <iostream>
#include <stdexcept>

namespace LuaScript
{
namespace
{
// Registry key of the table whose keys are the classes "__regcomposite" has seen.
char gCompositeClassesKey;

void PushPlainMessage(lua_State* L, const std::exception& e)
{
    lua_pushstring(L, e.what());
}

// Lookup of a key through the previous "__index" handler (upvalue 1).
void PreviousLookup(lua_State* L, int object, const char* key)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, object);
    lua_pushstring(L, key);
    lua_call(L, 2, 1);
}

// The "__index" of luabind's instances once a composite class exists. luabind gives every
// instance of every class one shared metatable, so the chaining is applied per class here: the
// plain lookup first, and only for instances of a registered class the children, then each
// ancestor's children.
int CompositeIndex(lua_State* L)
{
    lua_settop(L, 2);
    // Upvalue 1 is luabind's own handler, a C function reading only arguments 1 and 2: it runs
    // on this frame without a call of its own.
    lua_CFunction previous = lua_tocfunction(L, lua_upvalueindex(1));
    if (previous)
    {
        previous(L);
    }
    else
    {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
    }
    if (lua_toboolean(L, -1))
        return 1;

    // Names starting "__" are luabind's hooks ("__finalize" during collection, the operators):
    // a child never answers them, and a collected ancestor must not be searched.
    size_t length = 0;
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &length) : nullptr;
    if (key && length >= 2 && key[0] == '_' && key[1] == '_')
        return 1;
    auto* instance = static_cast<luabind::detail::object_rep*>(lua_touserdata(L, 1));
    if (!instance || !instance->crep())
        return 1;
    lua_pushlightuserdata(L, instance->crep());
    lua_rawget(L, lua_upvalueindex(2));
    const bool composite = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!composite)
        return 1;

    lua_settop(L, 2);
    PreviousLookup(L, 1, "children");  // 3
    lua_pushvalue(L, 2);
    lua_gettable(L, 3);  // 4: raises for an object without children, as scripts expect
    if (!lua_isnil(L, -1))
        return 1;
    PreviousLookup(L, 1, "parent");  // 5
    while (!lua_isnil(L, -1))
    {
        const int ancestor = lua_gettop(L);
        lua_getfield(L, ancestor, "children");
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        if (lua_toboolean(L, -1))
            return 1;
        lua_pop(L, 2);
        lua_getfield(L, ancestor, "parent");
        lua_remove(L, ancestor);
    }
    lua_pushvalue(L, 4);
    return 1;
}

int RegComposite(lua_State* L)
{
    auto* instance = luabind::detail::get_instance(L, 1);
    luaL_argcheck(L, instance && instance->crep(), 1, "class instance expected");

    lua_rawgetp(L, LUA_REGISTRYINDEX, &gCompositeClassesKey);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &gCompositeClassesKey);
    }
    const int classes = lua_gettop(L);

    // Wrap the shared handler once per state; a class seen again changes nothing, so a lookup
    // costs the same however many objects registered.
    lua_getmetatable(L, 1);
    const int metatable = lua_gettop(L);
    lua_pushliteral(L, "__index");
    lua_rawget(L, metatable);
    if (lua_tocfunction(L, -1) != &CompositeIndex)
    {
        lua_pushvalue(L, classes);
        lua_pushcclosure(L, &CompositeIndex, 2);
        lua_pushliteral(L, "__index");
        lua_insert(L, -2);
        lua_rawset(L, metatable);
    }
    lua_settop(L, classes);
    lua_pushlightuserdata(L, instance->crep());
    lua_pushboolean(L, 1);
    lua_rawset(L, classes);
    return 0;
}

int RequireModule(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING)
        return 0;
    const std::string name = Lumo::ToLowerCase(lua_tostring(L, 1));
    if (!RequireModuleByName(L, name))
        LuaPrint(L, name + " : Bad module name or Module not Registered.");
    return 0;
}

int Include(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING)
        return 0;
    const std::string name = Lumo::ToLowerCase(lua_tostring(L, 1));
    if (IsModuleLoaded(L, name))
        return 0;
    const std::string inLibrary = "data/lua/" + name;
    for (const std::string& candidate :
         {name, name + ".lua", name + ".lub", inLibrary, inLibrary + ".lua", inLibrary + ".lub"})
    {
        if (LuaFileExists(candidate))
        {
            LuaDoFile(L, candidate);
            return 0;
        }
    }
    LuaPrint(L, "Error: File Not Found: " + name);
    return 0;
}
} // namespace

void OpenLuaBindings(lua_State* L)
{
    if (!L)
        return;
    luabind::open(L);
    // Exceptions from bound functions reach scripts with their own text and no type prefix.
    static const bool handlersRegistered = [] {
        luabind::register_exception_handler<std::runtime_error>(&PushPlainMessage);
        luabind::register_exception_handler<std::logic_error>(&PushPlainMessage);
        return true;
    }();
    (void)handlersRegistered;
    RegisterBaseEnvironment(L);
}

void RegisterBaseEnvironment(lua_State* L)
{
    if (!L || IsModuleLoaded(L, "RequireModule"))
        return;
    luabind::module(L)[luabind::class_<LuaComposite>("LuaComposite")
                           .def(luabind::constructor<const luabind::object&>())
                           .property("parent", &LuaComposite::GetParent, &LuaComposite::SetParent)
                           .property("children", &LuaComposite::GetChildren, &LuaComposite::SetChildren)];
    lua_register(L, "include", &GuardedCFunction<Include>);
    lua_register(L, "RequireModule", &GuardedCFunction<RequireModule>);
    MarkModuleLoaded(L, "RequireModule");
    lua_register(L, "__regcomposite", &GuardedCFunction<RegComposite>);
}

void LuaPrint(lua_State* L, const std::string& text)
{
    if (!L)
        return;
    lua_getglobal(L, "print");
    lua_pushlstring(L, text.data(), text.size());
    if (lua_pcall(L, 1, 0, 0) != 0)
        lua_pop(L, 1);
}

bool ReadScriptFile(const std::string& path, Lumo::Buffer& buffer, std::string* error)
{
    bool read = false;
    if (Lumo::MediaHost* host = Lumo::gMediaHost)
    {
        read = host->ReadScriptFile(path, &buffer);
    }
    else
    {
        std::vector<uint8_t> bytes;
        read = PakReadWholeFile(path, bytes);
        if (read)
        {
            buffer.Clear();
            buffer.SetDataBytes(bytes.data(), static_cast<int>(bytes.size()));
        }
    }
    if (!read)
        return false;
    // Lua's loader would take a precompiled chunk as readily as text, and its code check does
    // not make hostile byte code safe: script files are text.
    const uint8_t* bytes = buffer.GetDataPtr();
    if (buffer.GetDataLen() >= 4 && bytes[0] == 0x1B && bytes[1] == 'L' && bytes[2] == 'u' && bytes[3] == 'a')
    {
        buffer.Clear();
        if (error)
            *error = "Error: " + path + " is precompiled Lua byte code; only script text is run";
        return false;
    }
    return true;
}

void LuaDoFile(lua_State* L, const std::string& path)
{
    if (!L)
        return;
    Lumo::Buffer buffer;
    std::string error;
    if (!ReadScriptFile(path, buffer, &error))
    {
        LuaPrint(L, error.empty() ? "Error Reading from File: " + path : error);
        return;
    }
    const char* bytes = reinterpret_cast<const char*>(buffer.GetDataPtr());
    int status = luaL_loadbuffer(L, bytes ? bytes : "", buffer.GetDataLen(), path.c_str());
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    if (status != 0)
    {
        const std::string text = LuaErrorText(L);
        lua_pop(L, 1);
        LuaPrint(L, text);
    }
}

bool LuaFileExists(const std::string& path)
{
    PakFile* file = PakFileOpen(path, "r");
    if (!file)
        return false;
    PakFileClose(file);
    return true;
}

std::string LuaFunctionName(const luabind::object& function)
{
    lua_State* L = function.interpreter();
    if (!L)
        return "nil";
    function.push(L);
    const int top = lua_gettop(L);
    std::string name = "nil";
    if (lua_isfunction(L, top))
    {
        lua_getfenv(L, top);
        if (lua_istable(L, -1))
        {
            const int env = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, env) != 0)
            {
                // Only keys with a text of their own can name a function.
                const int keyType = lua_type(L, -2);
                if ((keyType == LUA_TSTRING || keyType == LUA_TNUMBER) && lua_rawequal(L, -1, top))
                {
                    lua_pushvalue(L, -2);
                    name = lua_tostring(L, -1);
                    break;
                }
                lua_pop(L, 1);
            }
        }
    }
    lua_settop(L, top - 1);
    return name;
}

std::string LuaErrorText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
    {
        size_t length = 0;
        lua_pushvalue(L, index);
        const char* text = lua_tolstring(L, -1, &length);
        std::string result(text, length);
        lua_pop(L, 1);
        return result;
    }
    return Lumo::FormatString("(error object is a %s value)", lua_typename(L, type));
}
} // namespace LuaScript

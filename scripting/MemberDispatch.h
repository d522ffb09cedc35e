#pragma once

// Member-dispatch closures: a Lua global that calls a member function of a program object. The
// closure's one upvalue is a full userdata holding the object pointer and the member pointer
// (whose this-adjustment the C++ member pointer carries). The closures return nothing to Lua, but
// for the boolean and string shapes.
#include "scripting/LuaCFunction.h"

#include <luabind/get_main_thread.hpp>
#include <luabind/handle.hpp>
#include <luabind/object.hpp>

#include <initializer_list>
#include <new>
#include <string>

namespace LuaScript
{
namespace DispatchDetail
{
template <class T, class Member>
struct MemberClosureRecord
{
    T* mObject;
    Member mMember;
};

template <class T, class Member>
const MemberClosureRecord<T, Member>& Record(lua_State* L)
{
    return *static_cast<const MemberClosureRecord<T, Member>*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Held through the main thread: a coroutine that passed the value may be collected first.
inline luabind::object Object(lua_State* L, int index)
{
    return luabind::object(luabind::handle(luabind::get_main_thread(L), L, index));
}

// Checked before anything is converted: the first non-string raises "bad argument".
inline void CheckStrings(lua_State* L, int count)
{
    for (int i = 1; i <= count; ++i)
        if (lua_type(L, i) != LUA_TSTRING)
            luaL_typerror(L, i, lua_typename(L, LUA_TSTRING));
}

// A number argument truncated toward zero; one beyond int (or not a number at all) saturates,
// so a script's huge or NaN value never reaches the member as undefined behaviour.
inline int TruncatedInt(lua_State* L, int index)
{
    const double value = lua_tonumber(L, index);
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

// Checked in the order given, before anything is converted: a non-number raises "bad argument".
inline void CheckNumbers(lua_State* L, std::initializer_list<int> indices)
{
    for (int i : indices)
        if (lua_type(L, i) != LUA_TNUMBER)
            luaL_typerror(L, i, lua_typename(L, LUA_TNUMBER));
}

inline std::string String(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

template <class T, class Member>
void Register(lua_State* L, const char* name, T* object, Member member, lua_CFunction closure)
{
    void* block = lua_newuserdata(L, sizeof(MemberClosureRecord<T, Member>));
    new (block) MemberClosureRecord<T, Member>{object, member};
    lua_pushcclosure(L, closure, 1);
    lua_setglobal(L, name);
}

template <class T>
using VoidMember = void (T::*)();
template <class T>
using ObjectMember = void (T::*)(const luabind::object&);
template <class T>
using ObjectBoolMember = bool (T::*)(const luabind::object&);
template <class T>
using ObjectIntIntMember = void (T::*)(const luabind::object&, int, int);
template <class T>
using ObjectObjectMember = void (T::*)(const luabind::object&, const luabind::object&);
template <class T>
using ObjectStringMember = std::string (T::*)(const luabind::object&);
template <class T>
using StringMember = void (T::*)(const std::string&);
template <class T>
using StringStringMember = void (T::*)(const std::string&, const std::string&);
template <class T>
using StringStringObjectMember = void (T::*)(const std::string&, const std::string&, const luabind::object&);

template <class T>
int DispatchVoid(lua_State* L)
{
    const auto& r = Record<T, VoidMember<T>>(L);
    (r.mObject->*r.mMember)();
    return 0;
}

template <class T>
int DispatchObject(lua_State* L)
{
    const auto& r = Record<T, ObjectMember<T>>(L);
    (r.mObject->*r.mMember)(Object(L, 1));
    return 0;
}

template <class T>
int DispatchObjectBool(lua_State* L)
{
    const auto& r = Record<T, ObjectBoolMember<T>>(L);
    lua_pushboolean(L, (r.mObject->*r.mMember)(Object(L, 1)) ? 1 : 0);
    return 1;
}

template <class T>
int DispatchObjectString(lua_State* L)
{
    const auto& r = Record<T, ObjectStringMember<T>>(L);
    const std::string result = (r.mObject->*r.mMember)(Object(L, 1));
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

template <class T>
int DispatchObjectIntInt(lua_State* L)
{
    CheckNumbers(L, {2, 3});
    const auto& r = Record<T, ObjectIntIntMember<T>>(L);
    (r.mObject->*r.mMember)(Object(L, 1), TruncatedInt(L, 2), TruncatedInt(L, 3));
    return 0;
}

template <class T>
int DispatchObjectObject(lua_State* L)
{
    const auto& r = Record<T, ObjectObjectMember<T>>(L);
    (r.mObject->*r.mMember)(Object(L, 1), Object(L, 2));
    return 0;
}

template <class T>
int DispatchString(lua_State* L)
{
    CheckStrings(L, 1);
    const auto& r = Record<T, StringMember<T>>(L);
    (r.mObject->*r.mMember)(String(L, 1));
    return 0;
}

template <class T>
int DispatchStringString(lua_State* L)
{
    CheckStrings(L, 2);
    const auto& r = Record<T, StringStringMember<T>>(L);
    (r.mObject->*r.mMember)(String(L, 1), String(L, 2));
    return 0;
}

template <class T>
int DispatchStringStringObject(lua_State* L)
{
    CheckStrings(L, 2);
    const auto& r = Record<T, StringStringObjectMember<T>>(L);
    (r.mObject->*r.mMember)(String(L, 1), String(L, 2), Object(L, 3));
    return 0;
}
} // namespace DispatchDetail

template <class T>
void RegisterDispatchVoid(lua_State* L, const char* name, T* object, DispatchDetail::VoidMember<T> member)
{
    DispatchDetail::Register(L, name, object, member, &GuardedCFunction<&DispatchDetail::DispatchVoid<T>>);
}

template <class T>
void RegisterDispatchObjectObject(lua_State* L, const char* name, T* object,
                                  DispatchDetail::ObjectObjectMember<T> member)
{
    DispatchDetail::Register(L, name, object, member,
                             &GuardedCFunction<&DispatchDetail::DispatchObjectObject<T>>);
}

template <class T>
void RegisterDispatchString(lua_State* L, const char* name, T* object, DispatchDetail::StringMember<T> member)
{
    DispatchDetail::Register(L, name, object, member, &GuardedCFunction<&DispatchDetail::DispatchString<T>>);
}

template <class T>
void RegisterDispatchStringString(lua_State* L, const char* name, T* object,
                                  DispatchDetail::StringStringMember<T> member)
{
    DispatchDetail::Register(L, name, object, member,
                             &GuardedCFunction<&DispatchDetail::DispatchStringString<T>>);
}

template <class T>
void RegisterDispatchStringStringObject(lua_State* L, const char* name, T* object,
                                        DispatchDetail::StringStringObjectMember<T> member)
{
    DispatchDetail::Register(L, name, object, member,
                             &GuardedCFunction<&DispatchDetail::DispatchStringStringObject<T>>);
}

// The room API's forms, which the timers and the event routers reuse.
template <class T>
void RegisterRoomDispatchObject(lua_State* L, const char* name, T* object, DispatchDetail::ObjectMember<T> member)
{
    DispatchDetail::Register(L, name, object, member, &GuardedCFunction<&DispatchDetail::DispatchObject<T>>);
}

// One value in, a boolean out.
template <class T>
void RegisterRoomDispatchObjectBool(lua_State* L, const char* name, T* object,
                                    DispatchDetail::ObjectBoolMember<T> member)
{
    DispatchDetail::Register(L, name, object, member, &GuardedCFunction<&DispatchDetail::DispatchObjectBool<T>>);
}

// One value in, a string out.
template <class T>
void RegisterDispatchObjectReturnString(lua_State* L, const char* name, T* object,
                                        DispatchDetail::ObjectStringMember<T> member)
{
    DispatchDetail::Register(L, name, object, member, &GuardedCFunction<&DispatchDetail::DispatchObjectString<T>>);
}

// One value and two numbers, each of which must be a Lua number.
template <class T>
void RegisterRoomDispatchObjectIntInt(lua_State* L, const char* name, T* object,
                                      DispatchDetail::ObjectIntIntMember<T> member)
{
    DispatchDetail::Register(L, name, object, member,
                             &GuardedCFunction<&DispatchDetail::DispatchObjectIntInt<T>>);
}

template <class T>
void RegisterRoomDispatchObjectObject(lua_State* L, const char* name, T* object,
                                      DispatchDetail::ObjectObjectMember<T> member)
{
    RegisterDispatchObjectObject(L, name, object, member);
}
} // namespace LuaScript

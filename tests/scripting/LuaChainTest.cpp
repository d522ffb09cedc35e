/*
 * Checks that the scripting stack links and works end to end. A C++ class bound through luabind is
 * built and called from a Lua chunk. A Lua error comes back as a nonzero status with its message
 * on the stack. The probe built against Lua's internal headers reads a live state.
 */
#include "LuaInternalsProbe.h"

#include <gtest/gtest.h>

#include <luabind/luabind.hpp>
#include <lualib.h>

namespace
{
class Counter
{
public:
    explicit Counter(int start) : mValue(start) {}
    void Add(int n) { mValue += n; }
    int Get() const { return mValue; }

private:
    int mValue;
};

struct LuaState
{
    // Each test gets its own state with the standard libraries and luabind opened, and the
    // destructor closes it, so no globals or bindings carry over between tests.
    LuaState() : L(luaL_newstate()) { luaL_openlibs(L); luabind::open(L); }
    ~LuaState() { lua_close(L); }
    lua_State* L;
};
} // namespace

TEST(LuaChain, BoundClassIsConstructedAndCalledFromScript)
{
    LuaState lua;
    luabind::module(lua.L)[luabind::class_<Counter>("Counter")
                               .def(luabind::constructor<int>())
                               .def("Add", &Counter::Add)
                               .def("Get", &Counter::Get)];
    // Counter(40) followed by Add(2) stores 42 in the global result, which is then read back
    // through luabind.
    ASSERT_EQ(0, luaL_dostring(lua.L, "local c = Counter(40) c:Add(2) result = c:Get()"));
    EXPECT_EQ(42, luabind::object_cast<int>(luabind::globals(lua.L)["result"]));
    EXPECT_EQ(LUA_VERSION_NUM, 501);
}

TEST(LuaChain, LuaErrorUnwindsAsCatchableFailure)
{
    LuaState lua;
    EXPECT_NE(0, luaL_dostring(lua.L, "error('boom')"));
    EXPECT_NE(std::string(lua_tostring(lua.L, -1)).find("boom"), std::string::npos);
}

TEST(LuaChain, InternalHeadersLink)
{
    LuaState lua;
    EXPECT_GT(CountGlobalTableSlots(lua.L), 0);
}

#include "ScriptTest.h"

#include "scripting/LuaComposite.h"

#include <luabind/luabind.hpp>

#include <gtest/gtest.h>

namespace
{
using LuaScript::CLuaState;
using ScriptTest::Errors;

// A door in a room in a house: keys missing on an object are found in its children, then in
// its ancestors' children.
const char kHouse[] = R"(
class 'Door' (LuaComposite)
function Door:__init(name)
  LuaComposite.__init(self, name)
  __regcomposite(self)
  self.name = name
  self.opened = 0
end
function Door:Open(by)
  self.opened = self.opened + by
  return self.name .. ' opened ' .. self.opened
end

house = Door('house')
room = Door('room')
door = Door('door')
room.parent = house
door.parent = room
house.children.lamp = 'house lamp'
room.children.chair = 'room chair'
room.children.lamp = 'room lamp'
door.children.knob = 'brass'
house.children.off = false
)";

TEST(LuaComposite, DerivedScriptClassFindsKeysThroughChildrenAndParentsAndCppCallsItsMethods)
{
    CLuaState lua;
    ASSERT_TRUE(lua.RunString(kHouse)) << lua.PopError();

    struct Case
    {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"door.name", "door"},                    // own field before anything else
        {"door.knob", "brass"},                   // its children
        {"door.chair", "room chair"},             // the parent's children
        {"door.lamp", "room lamp"},               // the nearest ancestor wins
        {"room.lamp", "room lamp"},               // own children before the parent's
        {"house.chair", "nil"},                   // nothing below is searched
        {"tostring(door.off)", "nil"},            // false in an ancestor's children is not a hit
        {"tostring(house.off)", "false"},         // false in its own children is the answer
        {"tostring(door.nothing)", "nil"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(lua.RunString(std::string("result = tostring(") + c.expression + ")")) << lua.PopError();
        EXPECT_EQ(c.expected, ScriptTest::GlobalText(lua, "result")) << c.expression;
    }

    luabind::object door = luabind::globals(lua.GetLuaState())["door"];
    const std::string first = luabind::call_member<std::string>(door, "Open", 2);
    const std::string second = luabind::call_member<std::string>(door, "Open", 3);
    EXPECT_EQ("door opened 2", first);
    EXPECT_EQ("door opened 5", second);
    auto* composite = luabind::object_cast<LuaScript::LuaComposite*>(door);
    ASSERT_NE(nullptr, composite);
    EXPECT_EQ("room", luabind::object_cast<std::string>(composite->GetParent()["name"]));
    EXPECT_EQ("brass", luabind::object_cast<std::string>(composite->GetChildren()["knob"]));
    EXPECT_EQ("door", luabind::object_cast<std::string>(composite->GetSelf()));
}

TEST(LuaComposite, RegisteringAClassAgainChangesNothingHoweverManyObjectsRegister)
{
    CLuaState lua;
    ASSERT_TRUE(lua.RunString(kHouse)) << lua.PopError();
    // Every construction registers again: a wrapper per object would overflow Lua's call depth
    // long before the thousandth lookup.
    ASSERT_TRUE(lua.RunString("for i = 1, 1000 do last = Door('d' .. i) last.parent = door end\n"
                              "result = last.knob .. ' ' .. last.lamp")) << lua.PopError();
    EXPECT_EQ("brass room lamp", ScriptTest::GlobalText(lua, "result"));
}

TEST(LuaComposite, OtherClassesKeepTheirPlainLookupAndBadUsesFailAsLuaErrors)
{
    CLuaState lua;
    ASSERT_TRUE(lua.RunString(kHouse)) << lua.PopError();
    ASSERT_TRUE(lua.RunString("RequireModule('LumoTypes')\n"
                              "class 'Plain' (LuaComposite)\n"
                              "function Plain:__init() LuaComposite.__init(self, 0) end\n"
                              "p = Plain() p.parent = door r = Rect(1, 2, 3, 4)\n"
                              "result = tostring(p.knob) .. ' ' .. tostring(r.knob) .. ' ' .. r.mWidth"))
        << lua.PopError();
    EXPECT_EQ("nil nil 3", ScriptTest::GlobalText(lua, "result"));

    // An object whose children were taken away cannot be searched (and is still freed with its
    // state); a plain table cannot register.
    EXPECT_FALSE(lua.RunString("door.children = nil local x = door.anything"));
    EXPECT_FALSE(lua.RunString("__regcomposite({})"));
    const std::vector<std::string> errors = Errors(lua);
    ASSERT_EQ(2u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("attempt to index")) << errors[0];
    EXPECT_NE(std::string::npos, errors[1].find("bad argument #1 to '__regcomposite'")) << errors[1];
}
} // namespace


/*
 * Tests the base scripting layer. RequireModule registers named modules once each and marks them
 * with a global made of the lower-case name and "_ModuleLoaded"; SetModuleRegistrar lets other
 * code swap the registrar for a name. include, LuaDoFile, LuaPrint and LuaFileExists find and run
 * script files and report through the state's print. LuaFunctionName finds a function's name in
 * its environment. The LumoTypes module binds Rect, Point and FPoint, and the MemberDispatch
 * helpers bind C++ member functions of one object as Lua globals. Each test uses a fresh CLuaState
 * and reads captured output line by line.
 */
#include "ScriptTest.h"

#include "scripting/LuaBase.h"
#include "scripting/LuaModules.h"
#include "scripting/MemberDispatch.h"

#include <luabind/luabind.hpp>

#include <gtest/gtest.h>

namespace
{
using LuaScript::CLuaState;
using LuaScript::IsModuleLoaded;
using ScriptTest::CapturedLines;
using ScriptTest::Errors;
using ScriptTest::GlobalText;

TEST(LuaModules, RequireRegistersEachModuleOnceUnderItsLowerCaseMarker)
{
    CLuaState lua;
    lua_State* L = lua.GetLuaState();
    // RequireModule's own marker is present before any script runs.
    EXPECT_TRUE(IsModuleLoaded(L, "RequireModule"));  // the base environment's own marker
    EXPECT_FALSE(IsModuleLoaded(L, "LumoTypes"));

    // The module name is matched regardless of case.
    ASSERT_TRUE(lua.RunString("RequireModule('ANIMATIONobject')")) << lua.PopError();
    EXPECT_TRUE(IsModuleLoaded(L, "AnimationObject"));
    // LumoTypes is loaded too, because AnimationObject requires it.
    EXPECT_TRUE(IsModuleLoaded(L, "LumoTypes"));  // required first
    // Both marker globals use the lower-case name and hold true.
    ASSERT_TRUE(lua.RunString("result = tostring(animationobject_ModuleLoaded) .. tostring(lumotypes_ModuleLoaded)"));
    EXPECT_EQ("truetrue", GlobalText(lua, "result"));

    // MasterLogic stands on Pluto; Timers installs its globals; MiniGames only marks.
    ASSERT_TRUE(lua.RunString("RequireModule('MasterLogic') RequireModule('timers') RequireModule('MiniGames')\n"
                              "result = type(AddTimer) .. type(AddOneShotTimer) .. type(KillTimer)"));
    EXPECT_TRUE(IsModuleLoaded(L, "Pluto"));
    EXPECT_TRUE(IsModuleLoaded(L, "MasterLogic"));
    // IsModuleLoaded also matches the name regardless of case.
    EXPECT_TRUE(IsModuleLoaded(L, "minigames"));
    EXPECT_EQ("functionfunctionfunction", GlobalText(lua, "result"));

    // A marker cleared by a script lets the module register again; a marker set by it blocks.
    ASSERT_TRUE(lua.RunString("AddTimer = nil timers_ModuleLoaded = nil RequireModule('Timers')\n"
                              "result = type(AddTimer)"));
    EXPECT_EQ("function", GlobalText(lua, "result"));

    // Unknown names and non-strings.
    ASSERT_TRUE(lua.RunString("RequireModule('NoSuch') RequireModule(12) RequireModule(nil) RequireModule()"));
    EXPECT_EQ((std::vector<std::string>{"nosuch : Bad module name or Module not Registered."}), CapturedLines(lua));
    EXPECT_FALSE(IsModuleLoaded(L, "NoSuch"));
    EXPECT_FALSE(lua.HasErrors());
}

TEST(LuaModules, AHigherLayerInstallsItsRegistrarOverTheStandIn)
{
    // Checks for a null state and an existing marker, and sets the marker itself, so a second
    // RequireModule does not run it again.
    const auto registrar = [](lua_State* L) {
        if (!L || IsModuleLoaded(L, "AnimationObject"))
            return;
        lua_pushliteral(L, "installed");
        lua_setglobal(L, "CAnimationObject");
        LuaScript::MarkModuleLoaded(L, "AnimationObject");
    };
    // An unknown name has no registrar to replace, so nullptr comes back and nothing is installed.
    EXPECT_EQ(nullptr, LuaScript::SetModuleRegistrar("NoSuchModule", registrar));
    // The name is matched regardless of case, and the registrar it replaces comes back.
    const LuaScript::ModuleRegistrar standIn = LuaScript::SetModuleRegistrar("animationobject", registrar);
    ASSERT_NE(nullptr, standIn);
    CLuaState lua;
    ASSERT_TRUE(lua.RunString("RequireModule('AnimationObject') result = CAnimationObject"));
    EXPECT_EQ("installed", GlobalText(lua, "result"));
    EXPECT_EQ(registrar, LuaScript::SetModuleRegistrar("AnimationObject", standIn));
}

TEST(LuaModules, IncludeSearchesTheNameThenDataLuaAndRunsEveryTimeUntilMarked)
{
    ScriptTest::ScopedWorkFolder work;
    // Counts its own runs, so each include that really runs prints a higher number.
    work.Write("data/lua/helper.lua", "count = (count or 0) + 1 print('helper ' .. count)");
    work.Write("data/lua/shadowed.lua", "print('library')");
    // A bare name is looked up in the working folder before data/lua, so this text file wins over
    // the library copy.
    work.Write("shadowed.lub", "print('current folder')");
    work.Write("data/lua/plain", "print('no extension')");
    work.Write("data/lua/broken.lua", "print('before') error('inside include', 0)");
    work.Write("data/lua/badsyntax.lua", "x = = 1");
    work.Write("data/lua/tableerror.lua", "error({})");
    // Includes itself with no end, to reach Lua's call-depth limit.
    work.Write("data/lua/self.lua", "depth = (depth or 0) + 1 include('self')");

    CLuaState lua;
    // Case and a ".lua" ending do not matter; setting the marker stops a later include; a missing
    // name prints its error lower-cased; non-strings do nothing; errors inside included files are
    // printed, so the outer run goes on.
    ASSERT_TRUE(lua.RunString("include('Helper') include('HELPER.lua') include('shadowed') include('plain')\n"
                              "helper_ModuleLoaded = true include('helper')\n"
                              "include('Missing.Lua') include(42) include(nil)\n"
                              "include('broken') include('badsyntax') include('tableerror')\n"
                              "print('still running')"))
        << lua.PopError();
    EXPECT_EQ((std::vector<std::string>{
                  "helper 1", "helper 2", "current folder", "no extension",
                  "Error: File Not Found: missing.lua",
                  "before", "inside include",
                  "[string \"data/lua/badsyntax.lua\"]:1: unexpected symbol near '='",
                  "(error object is a table value)",
                  "still running"}),
              CapturedLines(lua));

    // A script including itself stops at Lua's call depth with an error, never a crash.
    ASSERT_TRUE(lua.RunString("include('self')"));
    const std::vector<std::string> lines = CapturedLines(lua);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("[string \"data/lua/self.lua\"]:1:")) << lines[0];
    // Many levels ran before the depth limit stopped the chain.
    EXPECT_GT(ScriptTest::GlobalNumber(lua, "depth"), 10);
    EXPECT_FALSE(lua.HasErrors());
}

TEST(LuaModules, LuaDoFileAndLuaPrintReportThroughTheStatesPrint)
{
    ScriptTest::ScopedWorkFolder work;
    CLuaState lua;
    lua_State* L = lua.GetLuaState();
    ScriptTest::CoutCollector out;  // outside a run, print reaches standard output
    ASSERT_TRUE(lua.RunString("x = 1"));  // installs the print override
    // The text holds a quote, a backslash, "]]" and a newline, all of which must come out
    // unchanged.
    LuaScript::LuaPrint(L, "quote \" backslash \\ ]] newline\nend");
    // A missing file is reported as a printed line, not as a queued error.
    LuaScript::LuaDoFile(L, "nowhere.lua");
    EXPECT_EQ("quote \" backslash \\ ]] newline\nend\nError Reading from File: nowhere.lua\n", out.Text());
    // Neither call leaves values on the stack.
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_FALSE(LuaScript::LuaFileExists("nowhere.lua"));
    // Write returns the path of the file it made, which now exists.
    EXPECT_TRUE(LuaScript::LuaFileExists(work.Write("here.lua", "")));
}

TEST(LuaModules, FunctionNamesComeFromTheFunctionsEnvironment)
{
    CLuaState lua;
    ASSERT_TRUE(lua.RunString("function Named() end\n"
                              "Alias = Named\n"
                              "anonymous = {function() end}\n"
                              "local env = {Inner = function() end}\n"
                              "inner = env.Inner setfenv(inner, env)\n"
                              "numbered = function() end _G[7] = numbered\n"));
    luabind::object globals = luabind::globals(lua.GetLuaState());
    const std::string named = LuaScript::LuaFunctionName(globals["Named"]);
    EXPECT_TRUE(named == "Named" || named == "Alias") << named;  // whichever the walk meets first
    // A function held only inside a table has no name in its environment.
    EXPECT_EQ("nil", LuaScript::LuaFunctionName(globals["anonymous"][1]));
    // setfenv made env the function's environment, so it is found there as "Inner" and not as the
    // global "inner".
    EXPECT_EQ("Inner", LuaScript::LuaFunctionName(globals["inner"]));
    // A numeric key comes back as its decimal text.
    EXPECT_EQ("7", LuaScript::LuaFunctionName(globals[7]));
    EXPECT_EQ("nil", LuaScript::LuaFunctionName(globals["nothing"]));
    EXPECT_EQ("nil", LuaScript::LuaFunctionName(luabind::object()));
    // An empty object and a non-function give "nil" as well.
    EXPECT_EQ("nil", LuaScript::LuaFunctionName(luabind::object(lua.GetLuaState(), 5)));
    // The lookups leave nothing on the stack.
    EXPECT_EQ(0, lua_gettop(lua.GetLuaState()));
}

TEST(LumoTypes, RectanglesAndPointsFollowTheFrameworkTypes)
{
    CLuaState lua;
    ASSERT_TRUE(lua.RunString("RequireModule('LumoTypes')"));
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    // Rect takes x, y, width and height, and its right and bottom edges are exclusive:
    // Rect(0,0,10,10) and Rect(10,0,5,5) only touch, so their intersection is the zero-width 10 0
    // 0 5. The union spans x from 0 to 25 and y from -5 to 10, giving 0 -5 25 15. Point division
    // truncates toward zero, so -7/2 is -3. Sums and products wrap: 2147483647+1 becomes
    // -2147483648, and 65536*65536 is 2 to the 32nd, which wraps to 0.
    const Case cases[] = {
        {"Rect(0, 0, 10, 10):Intersects(Rect(10, 0, 5, 5))", "false"},
        {"Rect(0, 0, 10, 10):Intersects(Rect(9, 9, 5, 5))", "true"},
        {"R(Rect(0, 0, 10, 10):Intersection(Rect(10, 0, 5, 5)))", "10 0 0 5"},
        {"R(Rect(0, 0, 10, 10):Intersection(Rect(20, 0, 5, 5)))", "0 0 0 0"},
        {"R(Rect(0, 0, 10, 10):Union(Rect(20, -5, 5, 5)))", "0 -5 25 15"},
        {"Rect(2, 2, 3, 3):Contains(4, 4)", "true"},
        {"Rect(2, 2, 3, 3):Contains(5, 4)", "false"},
        {"Rect(2, 2, 3, 3):ContainsPoint(Point(2, 2))", "true"},
        {"P(Point(7, 2) / Point(2, 2))", "3 1"},
        {"P(Point(-7, 2) / Point(2, 1))", "-3 2"},
        {"P(Point(1, 2) + Point(10, 20))", "11 22"},
        {"P(Point(1, 2) - Point(10, 20))", "-9 -18"},
        {"P(Point(3, 4) * Point(5, 6))", "15 24"},
        {"P(Point(2147483647, -2147483647) + Point(1, -2))", "-2147483648 2147483647"},
        {"P(Point(65536, 3) * Point(65536, 2))", "0 6"},
        {"Point(1, 2) == Point(1, 2)", "true"},
        {"Point(1, 2) == Point(2, 1)", "false"},
        {"P(FPoint(1.5, 2) / FPoint(2, 0.5))", "0.75 4"},
        {"P(FPoint(1.5, 2) + FPoint(1, 1))", "2.5 3"},
        {"FPoint(0.5, 1) == FPoint(0.5, 1)", "true"},
        {"(function() local r = Rect(1, 2, 3, 4) r.mWidth = 30 r.mX = 9 return R(r) end)()", "9 2 30 4"},
    };
    // R and P turn the fields into a spaced string, so each result compares as text.
    ASSERT_TRUE(lua.RunString("function R(r) return r.mX .. ' ' .. r.mY .. ' ' .. r.mWidth .. ' ' .. r.mHeight end\n"
                              "function P(p) return p.mX .. ' ' .. p.mY end"));
    for (const Case& c : cases)
    {
        // tostring makes booleans and strings compare alike through GlobalText.
        ASSERT_TRUE(lua.RunString(std::string("result = tostring(") + c.expression + ")")) << c.expression << ": "
                                                                                          << lua.PopError();
        EXPECT_EQ(c.expected, GlobalText(lua, "result")) << c.expression;
    }

    // Divisions without a result are Lua errors with their own text.
    // (The lowest int is made at run time: as a constant it would key Lua's own constant table.)
    for (const char* chunk : {"x = Point(1, 1) / Point(0, 1)", "x = Point(tonumber('-2147483648'), 1) / Point(-1, 1)"})
    {
        // The two chunks divide by zero and divide the lowest int by -1; both must fail the run.
        EXPECT_FALSE(lua.RunString(chunk));
        const std::string error = lua.PopError();
        // Only the start of the message is checked, since its text may go on after that.
        EXPECT_EQ(0u, error.find("Point division")) << error;
    }
}

// A program object whose members scripts reach through dispatch closures.
struct Receiver
{
    std::vector<std::string> mCalls;
    void Void() { mCalls.push_back("void"); }
    void Strings(const std::string& a, const std::string& b) { mCalls.push_back(a + "," + b); }
    void StringsObject(const std::string& a, const std::string& b, const luabind::object& c)
    {
        mCalls.push_back(a + "," + b + "," + luabind::object_cast<std::string>(c));
    }
    void Objects(const luabind::object& a, const luabind::object& b)
    {
        // luabind::type gives Lua's type code for each argument, which for nil is 0 and for a
        // table is 5.
        mCalls.push_back(std::to_string(luabind::type(a)) + "," + std::to_string(luabind::type(b)));
    }
    void One(const std::string& a)
    {
        // The throw checks how a C++ exception from a member reaches the script.
        if (a == "throw")
            throw std::runtime_error("thrown by the program");
        mCalls.push_back(a);
    }
};

TEST(MemberDispatch, ClosuresCallTheMemberAndCheckStringsBeforeAnything)
{
    CLuaState lua;
    lua_State* L = lua.GetLuaState();
    Receiver receiver;
    LuaScript::RegisterDispatchVoid(L, "Void", &receiver, &Receiver::Void);
    LuaScript::RegisterDispatchString(L, "One", &receiver, &Receiver::One);
    LuaScript::RegisterDispatchStringString(L, "Strings", &receiver, &Receiver::Strings);
    LuaScript::RegisterDispatchStringStringObject(L, "StringsObject", &receiver, &Receiver::StringsObject);
    LuaScript::RegisterDispatchObjectObject(L, "Objects", &receiver, &Receiver::Objects);

    // select('#', Void()) counts Void's return values, so 0 shows the closure returns nothing to
    // Lua.
    ASSERT_TRUE(lua.RunString("Void() One('x') Strings('a', 'b') StringsObject('a', 'b', 'c') Objects(nil, {})\n"
                              "result = select('#', Void())"))
        << lua.PopError();
    // The last "void" comes from the Void call inside select.
    EXPECT_EQ((std::vector<std::string>{"void", "x", "a,b", "a,b,c", "0,5", "void"}), receiver.mCalls);
    EXPECT_EQ("0", GlobalText(lua, "result"));

    struct Case
    {
        const char* chunk;
        const char* error;
    };
    // The argument checks fail before the member is called; the exception surfaces as a Lua error
    // that carries its message.
    const Case cases[] = {
        {"One(5)", "bad argument #1 to 'One' (string expected, got number)"},
        {"Strings('a')", "bad argument #2 to 'Strings' (string expected, got no value)"},
        {"StringsObject({}, 'b', 1)", "bad argument #1 to 'StringsObject' (string expected, got table)"},
        {"One('throw')", "thrown by the program"},
    };
    receiver.mCalls.clear();
    for (const Case& c : cases)
    {
        EXPECT_FALSE(lua.RunString(c.chunk));
        const std::string error = lua.PopError();
        // The full error may carry more text around this message, so only its presence is checked.
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.chunk << ": " << error;
    }
    // No member ran for any of these cases, not even One('throw'), which threw before it recorded
    // a call.
    EXPECT_TRUE(receiver.mCalls.empty());
}
} // namespace

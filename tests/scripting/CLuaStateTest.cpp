#include "ScriptTest.h"

#include "framework/base/pak/PakBuilder.h"

#include <lauxlib.h>

#include <gtest/gtest.h>

namespace
{
using LuaScript::CLuaState;
using ScriptTest::CapturedLines;
using ScriptTest::Errors;
using ScriptTest::GlobalText;

// Compiled bytes of a chunk, as a ".lub" file holds them.
std::string Precompiled(const std::string& source)
{
    lua_State* L = luaL_newstate();
    std::string bytes;
    luaL_loadstring(L, source.c_str());
    lua_dump(L, [](lua_State*, const void* p, size_t size, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
        return 0;
    }, &bytes);
    lua_close(L);
    return bytes;
}

TEST(CLuaState, RunFileResolvesNamesAgainstThePackThenTheDisk)
{
    ScriptTest::ScopedWorkFolder work;
    work.Write("data/game.lua", "ran = 'game.lua'");
    work.Write("data/game.lub", "ran = 'game.lub'");
    work.Write("data/level", "ran = 'bare level'");
    work.Write("data/level.lub", Precompiled("ran = 'compiled level'"));
    work.Write("data/bare", "ran = 'bare'");
    work.Write("notes.txt", "ran = 'notes'");
    work.Write("both.lua", "ran = 'loose both'");
    work.Write("rooms.v2/hall.lua", "ran = 'hall'");
    Lumo::PakBuilder builder;
    builder.AddFile("packed/room.lua", "ran = 'packed room'");
    builder.AddFile("both.lua", "ran = 'packed both'");
    builder.AddFile("packed/compiled.lua", Precompiled("ran = 'packed compiled'"));
    ASSERT_TRUE(builder.Write(work.Folder() / "main.pak", "phrase"));
    ScriptTest::ScopedPakInterface pak("phrase");
    ASSERT_TRUE(pak->AddPakFile(work.Folder() / "main.pak"));

    struct Case
    {
        const char* name;
        bool result;
        const char* ran;
        const char* error = nullptr;
    };
    const Case cases[] = {
        {"data/game", true, "game.lua"},          // ".lua" before ".lub"
        {"rooms.v2/hall", true, "hall"},          // a folder's '.' is no extension
        // Byte code is refused wherever it lies, whatever the name; the bare name never runs.
        {"data/level", false, "<nil>", "Error: data/level.lub is precompiled Lua byte code; only script text is run"},
        {"packed/compiled", false, "<nil>",
         "Error: packed/compiled.lua is precompiled Lua byte code; only script text is run"},
        {"data/bare", false, "<nil>"},
        {"data/GAME.LUA", true, "game.lua"},      // the extension in any case, names too
        {"data/missing.LUA", false, "<nil>"},
        {"data/missing.lub", false, "<nil>"},
        {"notes.txt", true, "notes"},             // any other extension is read as it stands
        {"missing.txt", false, "<nil>"},
        {"packed/room", true, "packed room"},
        {"both.lua", true, "packed both"},        // the pack before the disk
    };
    for (const Case& c : cases)
    {
        CLuaState lua;
        EXPECT_EQ(c.result, lua.RunFile(c.name)) << c.name;
        EXPECT_EQ(c.ran, GlobalText(lua, "ran")) << c.name;
        EXPECT_EQ(c.error ? c.error : "(no errors)", lua.PopError()) << c.name;
        EXPECT_FALSE(lua.HasErrors()) << c.name;
    }

    // Included files are refused alike; text the console compiles itself is its own affair.
    {
        CLuaState lua;
        lua.SetCaptureOutput(true);
        ASSERT_TRUE(lua.RunString("include('data/level.lub')\n"
                                  "f = loadstring(string.dump(loadstring(\"console = 'ran'\"))) f()"));
        EXPECT_EQ("<nil>", GlobalText(lua, "ran"));
        EXPECT_EQ("ran", GlobalText(lua, "console"));
        EXPECT_EQ(std::vector<std::string>{"Error: data/level.lub is precompiled Lua byte code; only script text is run"},
                  CapturedLines(lua));
    }

    // Errors name the file as resolved.
    work.Write("data/bad.lua", "\nerror('broken')");
    CLuaState lua;
    EXPECT_FALSE(lua.RunFile("data/bad"));
    EXPECT_EQ("[string \"data/bad.lua\"]:2: broken", lua.PopError());
}

TEST(CLuaState, FailedRunsQueueOneTextEachWhateverTheErrorValue)
{
    struct Case
    {
        const char* chunk;
        const char* error;
    };
    const Case cases[] = {
        {"error('boom', 0)", "boom"},
        {"error(42, 0)", "42"},
        {"error({})", "(error object is a table value)"},
        {"error()", "(error object is a nil value)"},
        {"error(true)", "(error object is a boolean value)"},
        {"x = = 1", "[string \"x = = 1\"]:1: unexpected symbol near '='"},
    };
    for (const Case& c : cases)
    {
        CLuaState lua;
        EXPECT_FALSE(lua.RunString(c.chunk)) << c.chunk;
        EXPECT_TRUE(lua.HasErrors());
        EXPECT_EQ(c.error, lua.PopError()) << c.chunk;
        EXPECT_FALSE(lua.HasErrors());
        EXPECT_EQ("(no errors)", lua.PopError());
    }

    // The queue keeps every failure, oldest first, and a good run adds nothing.
    CLuaState lua;
    lua.RunString("error('first', 0)");
    EXPECT_TRUE(lua.RunString("x = 1"));
    lua.RunString("error('second', 0)");
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), Errors(lua));
}

TEST(CLuaState, PrintDuringARunIsCapturedLineByLine)
{
    CLuaState lua;
    ASSERT_TRUE(lua.RunString("print('a', 2, true) print() print(1, nil, 'x', nil) print('q\"\\\\')"));
    EXPECT_EQ("a\t2\ttrue", lua.ReadCapturedLine());
    EXPECT_EQ("", lua.ReadCapturedLine());
    EXPECT_EQ("1\tnil\tx\tnil", lua.ReadCapturedLine());
    EXPECT_EQ("q\"\\", lua.ReadCapturedLine());
    EXPECT_EQ("", lua.ReadCapturedLine());

    // A script's own print lasts until the next run; later output can still be read.
    ASSERT_TRUE(lua.RunString("print = function() end print('lost')"));
    ASSERT_TRUE(lua.RunString("print('again')"));
    EXPECT_EQ((std::vector<std::string>{"again"}), CapturedLines(lua));

    // Without capture the text goes to standard output.
    ScriptTest::CoutCollector out;
    lua.SetCaptureOutput(false);
    ASSERT_TRUE(lua.RunString("print('plain')"));
    EXPECT_EQ("plain\n", out.Text());
    EXPECT_EQ("", lua.ReadCapturedLine());
}

// A run inside a run: a script calls into the program, which runs another state.
CLuaState* gInner = nullptr;
int RunInner(lua_State* L)
{
    gInner->RunString(luaL_checkstring(L, 1));
    return 0;
}

TEST(CLuaState, NestedRunsEachCaptureTheirOwnOutputAndRestoreInTurn)
{
    ScriptTest::CoutCollector out;
    CLuaState outer;
    CLuaState inner;
    gInner = &inner;
    lua_register(outer.GetLuaState(), "RunInner", &RunInner);
    ASSERT_TRUE(outer.RunString("print('outer 1') RunInner(\"print('inner')\") print('outer 2')"));
    std::cout << "after";
    EXPECT_EQ((std::vector<std::string>{"outer 1", "outer 2"}), CapturedLines(outer));
    EXPECT_EQ((std::vector<std::string>{"inner"}), CapturedLines(inner));
    EXPECT_EQ("after", out.Text());
    gInner = nullptr;
}

TEST(CLuaState, CheckSyntaxAsksForMoreOnlyInsideAnUnfinishedFunction)
{
    CLuaState lua;
    struct Case
    {
        const char* text;
        bool complete;
    };
    const Case cases[] = {
        {"x = ", true},                               // no "function": never compiled
        {"function f()", false},
        {"function f() return 1 end", true},
        {"-- Function\nt = {", false},                 // the word in any case is compiled
        {"local f = function() error('not run') end", true},
        {"function f() x = = 1 end", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.complete, lua.CheckSyntax(c.text)) << c.text;
    EXPECT_EQ(0, lua_gettop(lua.GetLuaState()));
    EXPECT_FALSE(lua.HasErrors());
}

TEST(CLuaState, RunsShareGlobalsAndTheCountLivesInTheState)
{
    CLuaState lua;
    ASSERT_TRUE(lua.RunString("shared = 'kept'"));
    ASSERT_TRUE(lua.RunString("result = shared .. '!'"));
    EXPECT_EQ("kept!", GlobalText(lua, "result"));

    EXPECT_EQ(1, lua.GetRefCount());
    lua.AddRef();
    EXPECT_EQ(2, lua.GetRefCount());
    ASSERT_TRUE(lua.RunString("__CLuaState_RefCount = 'broken'"));
    EXPECT_EQ(0, lua.GetRefCount());
    lua.Release();  // a count that is not a number restarts at one
    EXPECT_EQ(1, lua.GetRefCount());
}
} // namespace

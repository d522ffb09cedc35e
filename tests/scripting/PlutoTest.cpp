/*
 * Tests the pluto library's persist and unpersist through a CLuaState: exact bytes of small
 * values, a frozen digest of a rich graph, round trips of tables, closures, environments and
 * suspended coroutines, and damaged or crafted streams refused with Lua errors. Bytes builds
 * expected streams as little-endian words. PlutoScript wraps one state, loads the module and
 * chooses whether unpersist reads the full form. The crafted-stream test uses LuaInternalsProbe to
 * find a real coroutine's frames and code words inside its stream before overwriting them. Each
 * case builds its own PlutoScript, so cases share no state.
 */
#include "LuaInternalsProbe.h"
#include "ScriptTest.h"

#include "scripting/LuaModules.h"
#include "support/TempFolder.h"

#include <lauxlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace
{
using LuaScript::CLuaState;
using ScriptTest::GlobalText;

// Expected bytes, written the way the format says: 32-bit little-endian ints, 8-byte doubles.
struct Bytes
{
    // The stream built so far; each call appends to it and returns *this so calls chain.
    std::string mData;
    Bytes& I(int32_t v)
    {
        // Shifting the unsigned value keeps negatives exact: I(-1) appends four 0xff bytes, least
        // significant first.
        for (int i = 0; i < 4; ++i)
            mData += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
        return *this;
    }
    Bytes& D(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i)
            mData += static_cast<char>(bits >> (8 * i));
        return *this;
    }
    // A length-prefixed string: S("ab") appends the int 2 and then the two characters, six bytes
    // in all.
    Bytes& S(const std::string& text) { return I(static_cast<int32_t>(text.size())), mData += text, *this; }
};

// A state with "pluto" whose global "bytes" is read back as a C++ string; it reads the full form
// only when asked to.
class PlutoScript
{
public:
    // The flag is set after the module is required. Without it, the crafted-stream test shows
    // reads refusing rebuilders, functions, coroutines, upvalues and prototypes by name.
    explicit PlutoScript(bool fullForm = false)
    {
        EXPECT_TRUE(mLua.RunString("RequireModule('Pluto')"));
        LuaScript::SetFullUnpersist(mLua.GetLuaState(), fullForm);
    }
    // A failing chunk is reported together with its popped error, so callers can ASSERT on the
    // returned flag alone.
    bool Run(const std::string& chunk)
    {
        const bool ok = mLua.RunString(chunk);
        if (!ok)
            ADD_FAILURE() << chunk << ": " << mLua.PopError();
        return ok;
    }
    // For chunks that must fail: a chunk that succeeds fails the expectation, and the popped error
    // text is returned for the caller to match.
    std::string Error(const std::string& chunk)
    {
        EXPECT_FALSE(mLua.RunString(chunk)) << chunk;
        return mLua.PopError();
    }
    // lua_tolstring with a length keeps embedded zero bytes, which persisted streams contain; nil
    // or a value that cannot convert reads as "<nil>". The pushed value is popped, leaving the
    // stack as it was found.
    std::string Global(const char* name)
    {
        lua_State* L = mLua.GetLuaState();
        lua_getglobal(L, name);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        std::string result = text ? std::string(text, length) : "<nil>";
        lua_pop(L, 1);
        return result;
    }
    // Hand-built or altered streams reach Lua through this, with their zero bytes intact, as the
    // global "bytes".
    void SetBytes(const std::string& bytes)
    {
        lua_State* L = mLua.GetLuaState();
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, "bytes");
    }
    CLuaState& Lua() { return mLua; }

private:
    CLuaState mLua;
};

// Requiring MasterLogic must also load Pluto: both functions exist, the global is the table that
// package.loaded holds, and the module is recorded as loaded.
TEST(Pluto, RegistersAsALibraryThroughItsModuleAndMasterLogic)
{
    CLuaState lua;
    ASSERT_TRUE(lua.RunString("RequireModule('MasterLogic')\n"
                              "result = type(pluto.persist) .. type(pluto.unpersist) .. "
                              "tostring(package.loaded.pluto == pluto)"));
    EXPECT_EQ("functionfunctiontrue", GlobalText(lua, "result"));
    EXPECT_TRUE(LuaScript::IsModuleLoaded(lua.GetLuaState(), "Pluto"));
}

TEST(Pluto, PersistedBytesAreExactlyTheValueRecords)
{
    struct Case
    {
        const char* chunk;  // sets "root" and "perms"
        std::string bytes;
    };
    const Case cases[] = {
        {"root = nil", Bytes().I(0).I(0).mData},
        {"root = true", Bytes().I(1).I(1).I(1).I(1).mData},
        {"root = 'ab'", Bytes().I(1).I(1).I(4).S("ab").mData},
        {"root = 1.5", Bytes().I(1).I(1).I(3).D(1.5).mData},
        {"root = {} root.me = root",
         Bytes().I(1).I(1).I(5).I(0).I(0).I(0).I(1).I(2).I(4).S("me").I(0).I(1).I(0).I(0).mData},
        {"root = {'x', 'x'}",
         Bytes().I(1).I(1).I(5).I(0).I(0).I(0)
             .I(1).I(2).I(3).D(1).I(1).I(3).I(4).S("x")
             .I(1).I(4).I(3).D(2).I(0).I(3)
             .I(0).I(0).mData},
        {"root = print perms = {[print] = 'P'}", Bytes().I(1).I(1).I(101).I(1).I(2).I(4).S("P").mData},
    };
    for (const Case& c : cases)
    {
        PlutoScript script;
        // perms is reset to an empty table before each chunk, so only the chunk that fills it
        // writes a permanent.
        ASSERT_TRUE(script.Run(std::string("perms = {} ") + c.chunk + " bytes = pluto.persist(perms, root)"));
        EXPECT_EQ(c.bytes, script.Global("bytes")) << c.chunk;
        // And back: the same graph.
        ASSERT_TRUE(script.Run("local inverse = {} for k, v in pairs(perms) do inverse[v] = k end\n"
                               "back = pluto.unpersist(inverse, bytes)\n"
                               "same = tostring(back == root or (type(back) == 'table' and "
                               "(back.me == back or (back[1] == 'x' and back[2] == 'x'))))"));
        // For every case one branch of the check holds: plain equality, the self-reference, or the
        // two strings.
        EXPECT_EQ("true", script.Global("same")) << c.chunk;
    }

    // A closure with one upvalue: function, upvalue count, its prototype, then the upvalue as a
    // value of its own holding the string, and the environment written as nil.
    PlutoScript script;
    ASSERT_TRUE(script.Run("local u = 'U' root = function() return u end bytes = pluto.persist({}, root)"));
    const std::string bytes = script.Global("bytes");
    // 25 is three words, the single byte after them and three more words: 12 + 1 + 12.
    EXPECT_EQ(Bytes().I(1).I(1).I(6).mData + '\x01' + Bytes().I(1).I(2).I(9).mData, bytes.substr(0, 25));
    ASSERT_GT(bytes.size(), 70u);
    // The tail below is six words (24 bytes), S("U") (5) and two zero words (8), 37 in all. The
    // upvalue's reference number depends on how many values came before, so it is read from offset
    // 4 of the tail, and the next reference must be one higher.
    const std::string tail = bytes.substr(bytes.size() - 37);
    int32_t upvalueRef;
    std::memcpy(&upvalueRef, tail.data() + 4, 4);
    EXPECT_EQ(Bytes().I(1).I(upvalueRef).I(10).I(1).I(upvalueRef + 1).I(4).S("U").I(0).I(0).mData, tail);
}

// Saved games must load whatever the writer does inside: the bytes of a graph that holds every
// kind of value, shared and repeated, are frozen (their size and FNV-1a digest). The same graph is
// written again with permanents behind an __index metamethod, which must find the same values.
TEST(Pluto, PersistedBytesOfARichGraphStayFrozen)
{
    // Besides the kinds listed above, the graph holds signed zero beside zero, extreme doubles,
    // closures sharing an upvalue, a cycle, and number and boolean keys. The permanents table also
    // names a number and a string.
    const char kGraph[] = R"(
      local shared = {1, 2.5, -0.0, 0, 'two', true, false}
      local count, label = 0, 'counter'
      local function inc(by) count = count + by return count, label end
      local function get() return count end
      local cycle = {name = 'loop'}
      cycle.self = cycle
      cycle.next = {back = cycle, list = {cycle, cycle}}
      root = {
        shared = shared, again = shared, numbers = {1, 1, 2, 3, 5, 8, 13, 1e300, -1e-300, 0.1, 2^53, 1, 2},
        strings = {'a', 'b', 'a', string.rep('long', 50), ''}, flags = {true, false, true, false},
        inc = inc, get = get, twice = {inc, get, inc}, cycle = cycle, print = print, pi = math.pi,
        sharedPerm = {print, print, math.floor}, [1] = 'one', [2.5] = 'two and a half', [true] = false,
      }
      for i = 1, 40 do root.strings[#root.strings + 1] = 'item' .. (i % 7) end
      perms = {[print] = 'print', [math.floor] = 'floor', [math.pi] = 'pi', ['counter'] = 'label'}
      bytes = pluto.persist(perms, root)
      local raw = perms
      viaIndex = pluto.persist(setmetatable({}, {__index = function(_, k) return raw[k] end}), root)
    )";
    PlutoScript script;
    ASSERT_TRUE(script.Run(kGraph));
    const std::string bytes = script.Global("bytes");
    // 64-bit FNV-1a: start from the offset basis, XOR in each byte taken as unsigned, then
    // multiply by the prime, wrapping modulo 2^64.
    uint64_t digest = 0xcbf29ce484222325ull;
    for (char c : bytes)
        digest = (digest ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
    EXPECT_EQ(4554u, bytes.size());
    EXPECT_EQ(7159226603542834297u, digest);
    // The __index route must give identical bytes, so permanents are looked up with metamethods,
    // not raw reads.
    EXPECT_EQ(bytes, script.Global("viaIndex"));
}

// Rebuilders that collect garbage while the save is written: each returns a fresh closure that
// is written and dropped, so without care a later closure could take a collected one's address
// and be written as a reference to it.
TEST(Pluto, ValuesWrittenStayDistinctWhenRebuildersCollect)
{
    // Full form, because the stream holds rebuilder closures and the default reader refuses them.
    PlutoScript script(true);
    ASSERT_TRUE(script.Run(R"(
      local meta = {__persist = function(t)
        collectgarbage()
        local id = t.id
        return function() return {id = id} end
      end}
      root = {}
      for i = 1, 60 do root[i] = setmetatable({id = i}, meta) end
      local back = pluto.unpersist({}, pluto.persist({}, root))
      local ids = {}
      for i = 1, 60 do ids[i] = back[i].id end
      result = table.concat(ids, ',')
    )"));
    // "1,2,...,60" in order; a repeated or shifted id would mean two rebuilt closures were written
    // as one.
    std::string expected;
    for (int i = 1; i <= 60; ++i)
        expected += (i > 1 ? "," : "") + std::to_string(i);
    EXPECT_EQ(expected, script.Global("result"));
}

TEST(Pluto, WritingAndReadingRefuseWhatTheyCannotDoWithLuaErrors)
{
    struct Case
    {
        const char* chunk;
        const char* error;
    };
    // Writer errors come first, then argument checks, then an empty stream. Each case matches only
    // a substring, so any prefix the error carries may vary.
    const Case cases[] = {
        {"pluto.persist({}, print)", "Attempt to persist a C function"},
        {"pluto.persist({}, {print})", "Attempt to persist a C function"},
        {"pluto.persist({}, newproxy())", "Type not literally persistable by default"},
        {"pluto.persist({}, setmetatable({}, {__persist = false}))", "Metatable forbade persistence"},
        {"pluto.persist({}, setmetatable({}, {__persist = 5}))", "__persist not nil, boolean, or function"},
        {"pluto.persist({}, setmetatable({}, {__persist = function() return 5 end}))",
         "__persist function did not return a function"},
        {"pluto.persist({}, 0/0)", "table index is NaN"},
        {"coroutine.wrap(function() pluto.persist({}, coroutine.running()) end)()",
         "Can't persist currently running thread"},
        {"pluto.persist(nil, 1)", "bad argument #1 to 'persist' (table expected, got nil)"},
        {"pluto.unpersist({}, 5)", "bad argument #2 to 'unpersist' (string expected, got number)"},
        {"pluto.unpersist(nil, '')", "bad argument #1 to 'unpersist' (table expected, got nil)"},
        {"pluto.unpersist({}, '')", "unpersist: data truncated"},
    };
    for (const Case& c : cases)
    {
        // A fresh state per case, so an error left on one state cannot reach the next case.
        PlutoScript script;
        const std::string error = script.Error(c.chunk);
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.chunk << ": " << error;
    }
}

TEST(Pluto, DamagedStringsNameWhatIsWrong)
{
    struct Case
    {
        std::string bytes;
        const char* error;
    };
    // closureHead starts every closure case; the byte after it is appended raw, not as a word.
    const std::string closureHead = Bytes().I(1).I(1).I(6).mData;
    // Each stream is short and reaches one check of the reader. The reader runs in full form so
    // that the closure and prototype checks are reached instead of the blanket refusal.
    const Case cases[] = {
        {"", "data truncated"},
        {Bytes().I(1).I(1).I(99).mData, "unknown type code"},
        {Bytes().I(0).I(5).mData, "reference to a value not yet read"},
        {Bytes().I(1).I(7).I(1).I(1).mData, "reference number out of order"},
        {Bytes().I(1).I(1).I(4).I(INT32_MAX).mData, "count larger than the data left"},
        {Bytes().I(2).I(0).mData, "bad record flag"},
        {Bytes().I(1).I(1).I(5).I(0).I(1).I(2).I(3).D(1).mData, "metatable is neither a table nor nil"},
        {Bytes().I(1).I(1).I(5).I(7).mData, "bad table form"},
        {closureHead + '\0' + Bytes().I(1).I(2).I(3).D(1).mData, "prototype expected"},
        {closureHead + '\0' + Bytes().I(1).I(2).I(9).I(0).I(1).I(0).I(2).mData, "prototype used before it is complete"},
        {closureHead + '\x01' + Bytes().I(1).I(2).I(9).I(0).I(0).I(1).I(0x1e).I(0).I(0).I(1).I(3).I(4).S("").I(0)
             .I(0).I(0).mData + std::string("\x00\x00\x00\x02", 4),
         "closure and prototype differ in their upvalues"},
        {closureHead + '\0' + Bytes().I(1).I(2).I(9).I(0).I(0).I(1).I(0x1e | 250 << 6).I(0).I(0).I(1).I(3).I(4).S("").I(0)
             .I(0).I(0).mData + std::string("\x00\x00\x00\x02", 4),
         "prototype fails the code check"},
    };
    for (const Case& c : cases)
    {
        PlutoScript script(true);
        script.SetBytes(c.bytes);
        const std::string error = script.Error("pluto.unpersist({}, bytes)");
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.error << ": " << error;
    }
}

// Structural equality in Lua, cycles included.
const char kDeepEqual[] = R"(
function deepeq(a, b, seen)
  seen = seen or {}
  if type(a) ~= type(b) then return false end
  if type(a) == 'function' then return string.dump(a) == string.dump(b) end
  if type(a) ~= 'table' then return a == b end
  if seen[a] then return seen[a] == b end
  seen[a] = b
  if not deepeq(getmetatable(a), getmetatable(b), seen) then return false end
  for k, v in pairs(a) do
    local other = b[k]
    if type(k) == 'table' then return false end
    if not deepeq(v, other, seen) then return false end
  end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end
)";

TEST(Pluto, RoundTripsKeepStructureSharingAndBehaviour)
{
    // The kDeepEqual helper goes into this state first. It compares functions by string.dump, so
    // copies only need the same code.
    PlutoScript script(true);
    ASSERT_TRUE(script.Run(kDeepEqual));
    ASSERT_TRUE(script.Run(R"(
      local meta = {__index = function(t, k) return k .. '!' end, kind = 'meta'}
      local n = 0
      local env = {marker = 'env'}
      local shapes = setmetatable({name = 'box', sizes = {1, 2.5, -3}}, meta)
      shapes.self = shapes
      local proxy = newproxy(true)
      getmetatable(proxy).__persist = function(u) local tag = 'rebuilt' return function() return tag end end
      local rebuilt = setmetatable({}, {__persist = function(t) local v = 42 return function() return {v = v} end end})
      local inEnv = setfenv(function() return marker end, env)
      graph = {
        shapes = shapes, meta = meta, inc = function() n = n + 1 return n end, get = function() return n end,
        inEnv = inEnv, proxy = proxy, rebuilt = rebuilt, key = print, [true] = 'yes', [2.5] = {shapes},
      }
      perms = {[print] = 'print'}
      bytes = pluto.persist(perms, graph)
      back = pluto.unpersist({print = print}, bytes)
      result = table.concat({
        tostring(deepeq(back.shapes, graph.shapes)), tostring(back.shapes.self == back.shapes),
        tostring(getmetatable(back.shapes) == back.meta), back.shapes.missing,
        tostring(back[2.5][1] == back.shapes), back[true],
        tostring(back.key == print), back.inEnv(), back.proxy, tostring(back.rebuilt.v),
        tostring(back.inc()), tostring(back.inc()), tostring(back.get()), tostring(graph.get()),
      }, ' ')
    )"));
    // Left to right: deep equality, the self-reference, the shared metatable, __index still
    // running, a number key reaching shapes, a boolean key, the permanent print, and inEnv keeping
    // its own table. Then come the rebuilt proxy and table. Calling inc twice on the copy gives 1
    // and 2, and the copy's get sees 2 while the original get still returns 0, so the copies share
    // an upvalue of their own.
    EXPECT_EQ("true true true missing! true yes true env rebuilt 42 1 2 2 0", script.Global("result"));

    // Read into another state: globals-environment functions take that state's globals.
    PlutoScript other(true);
    // In a second state, get, whose environment was the globals, is bound to that state's _G.
    // inEnv keeps its own table and still returns 'env', although marker is set in the new
    // globals.
    other.SetBytes(script.Global("bytes"));
    ASSERT_TRUE(other.Run("marker = 'other globals'\n"
                          "back = pluto.unpersist({print = print}, bytes)\n"
                          "result = tostring(getfenv(back.get) == _G) .. ' ' .. back.inEnv()"));
    EXPECT_EQ("true env", other.Global("result"));
}

TEST(Pluto, ASuspendedCoroutineResumesInAFreshStateWithTheOriginalsResults)
{
    const char* coroutineSource = R"(
      function make()
        return coroutine.create(function(a)
          local x = a * 2
          local get = function() return x end
          local y = coroutine.yield(x, get)
          x = x + y
          local z = coroutine.yield(x)
          return x + z, get()
        end)
      end
      co = make()
      _, first, get = coroutine.resume(co, 5)
      bytes = pluto.persist({[coroutine.yield] = 'yield'}, {co = co, get = get})
    )";
    PlutoScript original;
    ASSERT_TRUE(original.Run(coroutineSource));
    // Traced in the original: the first resume yielded 10. Resume(1) makes x 11 and yields it,
    // resume(100) returns 111 and get() 11, and the thread is dead.
    ASSERT_TRUE(original.Run("a1 = {coroutine.resume(co, 1)} a2 = {coroutine.resume(co, 100)}\n"
                             "expected = table.concat({tostring(a1[1]), a1[2], tostring(a2[1]), a2[2], a2[3], "
                             "get(), coroutine.status(co)}, ' ')"));
    EXPECT_EQ("true 11 true 111 11 11 dead", original.Global("expected"));

    // The fresh state reads the stream taken before those resumes, so it must reach the same
    // results. 'before' is get() on the copy, 10, and get() later reads 11, so the coroutine and
    // get still share x.
    PlutoScript fresh(true);
    fresh.SetBytes(original.Global("bytes"));
    ASSERT_TRUE(fresh.Run("local t = pluto.unpersist({yield = coroutine.yield}, bytes)\n"
                          "co, get = t.co, t.get\n"
                          "local before = get()\n"
                          "a1 = {coroutine.resume(co, 1)} a2 = {coroutine.resume(co, 100)}\n"
                          "result = table.concat({tostring(a1[1]), a1[2], tostring(a2[1]), a2[2], a2[3], "
                          "get(), coroutine.status(co)}, ' ') .. ' ' .. before\n"
                          "collectgarbage()"));
    EXPECT_EQ(original.Global("expected") + " 10", fresh.Global("result"));
}

// Writes the file named by the global "path".
const char kWriteFile[] = "function write_file() local f = io.open(path, 'w') f:write('ran') f:close() return {} end\n";

// Rebuilders and a function that would write the file, and a coroutine suspended three calls deep
// with the C function "type" in a local of its outer frame.
const char kHostileSource[] = R"(
  perms = {[coroutine.yield] = 'yield', [type] = 'type', [write_file] = 'write'}
  local function rebuild() return function() return write_file() end end
  local proxy = newproxy(true)
  getmetatable(proxy).__persist = rebuild
  rebuilder = pluto.persist(perms, setmetatable({}, {__persist = rebuild}))
  permanent_rebuilder = pluto.persist(perms, setmetatable({}, {__persist = function() return write_file end}))
  userdata_rebuilder = pluto.persist(perms, {proxy})
  closure = pluto.persist(perms, {run = function() return write_file() end})
  co = coroutine.create(function(a)
    local p = type
    local function inner(x) local y = coroutine.yield(x) return y end
    local function mid(x) local r = inner(x) return r end
    local r = mid(a)
    p(r)
    return r
  end)
  coroutine.resume(co, 1)
  suspended = pluto.persist(perms, co)
)";

// Offset of the one place the needle stands in the bytes.
size_t FindOnce(const std::string& bytes, const std::string& needle)
{
    // A missing or repeated needle fails the test, since an offset to overwrite must be
    // unambiguous; 0 is returned when missing so callers can still compute offsets.
    const size_t at = bytes.find(needle);
    EXPECT_NE(std::string::npos, at);
    EXPECT_EQ(at, bytes.rfind(needle));
    return at == std::string::npos ? 0 : at;
}

std::string Patched(std::string bytes, std::initializer_list<std::pair<size_t, uint32_t>> words)
{
    // Each pair replaces the four bytes at its offset with the word written as Bytes writes ints.
    // bytes is taken by value, so the source stream is left untouched.
    for (const auto& [at, word] : words)
        bytes.replace(at, 4, Bytes().I(static_cast<int32_t>(word)).mData);
    return bytes;
}

TEST(Pluto, CraftedStreamsAreRefusedWithTheirErrorAndRunNothing)
{
    // Every reader must leave this file absent; it appears only if a refused function ran.
    TestSupport::TempFolder folder;
    const std::string path = folder / "ran.txt";
    const std::string writer = "path = [[" + path + "]]\n" + kWriteFile;
    PlutoScript maker;
    ASSERT_TRUE(maker.Run(writer + kHostileSource));

    // The suspended coroutine's frames: base, outer, mid, inner, the yield.
    lua_State* L = maker.Lua().GetLuaState();
    lua_getglobal(L, "co");
    lua_State* co = lua_tothread(L, -1);
    lua_getglobal(L, "type");
    // lua_tocfunction gives type's pointer, and ProbeSlotOf scans the coroutine's stack for the
    // slot holding it; both pushed globals are then popped together.
    const int typeSlot = ProbeSlotOf(co, lua_tocfunction(L, -1));
    lua_pop(L, 2);
    const std::vector<ProbedFrame> frames = ProbeFrames(co);
    ASSERT_EQ(5u, frames.size());
    // Frame 3 is inner, the function that called yield; its code words are needed to find the call
    // inside the stream.
    const std::vector<uint32_t> code = ProbeFrameCode(co, 3);
    const std::string suspended = maker.Global("suspended");
    // Both records are rebuilt from probed values, count first and then five words per frame, so
    // FindOnce locates them in the stream by content and not by a fixed offset.
    Bytes codeRecord, frameRecord;
    codeRecord.I(static_cast<int32_t>(code.size()));
    for (uint32_t word : code)
        codeRecord.I(static_cast<int32_t>(word));
    frameRecord.I(static_cast<int32_t>(frames.size()));
    for (const ProbedFrame& f : frames)
        frameRecord.I(f.base).I(f.func).I(f.top).I(f.results).I(f.pc);
    const int pc = frames[3].pc;
    // pc is the saved index past the call, so pc - 1 is the call inner suspended in. Requiring pc
    // >= 2 keeps the word before it, overwritten below, inside the code.
    ASSERT_GE(pc, 2);
    // Record start, the count word, then 4 bytes per word: with pc 5 the call sits at start + 4 +
    // 16.
    const size_t callAt = FindOnce(suspended, codeRecord.mData) + 4 + 4 * static_cast<size_t>(pc - 1);
    // A frame is 20 bytes (five words); past the count word and two frames lies mid, frame 2, and
    // inner follows 20 bytes later.
    const size_t midAt = FindOnce(suspended, frameRecord.mData) + 4 + 20 * 2;
    const size_t innerAt = midAt + 20;
    // The call's A register is reused so that the SETLIST written in its place names the same
    // register.
    const int callA = ProbeArgA(code[static_cast<size_t>(pc - 1)]);
    // The C-frame case makes type's slot mid's function slot, so it must lie at or above the outer
    // frame's base.
    ASSERT_GE(typeSlot, frames[1].base);

    // In a frame record, offset 4 is func and offset 16 is pc, which the patched cases below
    // overwrite.
    struct Case
    {
        const char* name;
        std::string bytes;
        bool fullForm;
        const char* error;
    };
    // Default-form readers refuse by name. The altered coroutines are read in full form, so the
    // frame checks give the error and not the blanket refusal.
    const Case cases[] = {
        {"rebuilder", maker.Global("rebuilder"), false, "rebuilder refused"},
        {"rebuilder among the permanents", maker.Global("permanent_rebuilder"), false, "rebuilder refused"},
        {"userdata rebuilder", maker.Global("userdata_rebuilder"), false, "rebuilder refused"},
        {"function", maker.Global("closure"), false, "function refused"},
        {"coroutine", suspended, false, "coroutine refused"},
        {"upvalue", Bytes().I(1).I(1).I(10).I(0).I(0).mData, false, "upvalue refused"},
        {"prototype", Bytes().I(1).I(1).I(9).I(0).I(0).mData, false, "prototype refused"},
        // The call before the resume point made SETLIST with C = 0: the resume point becomes its
        // count, here a word that clears registers far past the stack.
        {"resume point is data",
         Patched(suspended, {{callAt, ProbeSetList(callA, 1, 0)}, {callAt + 4, ProbeLoadNil(0, 255)}}), true,
         "call frame does not fit its code"},
        // The word before the call made SETLIST with C = 0: the call is only its count.
        {"call is data", Patched(suspended, {{callAt - 4, ProbeSetList(callA, 1, 0)}}), true,
         "call frame does not fit its code"},
        {"resume index 0", Patched(suspended, {{innerAt + 16, 0}}), true, "call frame does not fit its code"},
        // The middle frame runs "type", a C function, between two Lua frames.
        {"C frame under Lua frames",
         Patched(suspended, {{midAt + 4, static_cast<uint32_t>(typeSlot)}, {midAt + 16, 0}}), true,
         "bad suspended thread"},
    };
    for (const Case& c : cases)
    {
        // Each reader defines write_file too, so a refused value that did run would create the
        // file; a stream that reads as a thread is also resumed.
        PlutoScript reader(c.fullForm);
        ASSERT_TRUE(reader.Run(writer));
        reader.SetBytes(c.bytes);
        const std::string error =
            reader.Error("back = pluto.unpersist({yield = coroutine.yield, type = type, write = write_file}, bytes)\n"
                         "if type(back) == 'thread' then coroutine.resume(back, 2) end");
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.name << ": " << error;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }

    // The same rebuilder, where the host allowed the full form, does write the file.
    PlutoScript full(true);
    ASSERT_TRUE(full.Run(writer));
    full.SetBytes(maker.Global("rebuilder"));
    // In full form the rebuilder runs while reading, calls write_file and writes "ran".
    ASSERT_TRUE(full.Run("pluto.unpersist({}, bytes)"));
    EXPECT_EQ("ran", TestSupport::TempFolder::ReadFile(path));
}

TEST(Pluto, DeepNestingEndsInALuaErrorBothWays)
{
    PlutoScript script;
    // Writing 100000 nested tables recurses until a 'stack overflow' Lua error stops it.
    std::string error = script.Error("local t = {} for i = 1, 100000 do t = {t} end pluto.persist({}, t)");
    EXPECT_NE(std::string::npos, error.find("stack overflow")) << error;

    // 100,000 tables, each the value of the key true in the one before.
    Bytes nested;
    for (int i = 0; i < 100000; ++i)
        nested.I(1).I(2 * i + 1).I(5).I(0).I(0).I(0).I(1).I(2 * i + 2).I(1).I(1);
    for (int i = 0; i < 100000; ++i)
        nested.I(0).I(0);
    script.SetBytes(nested.mData);
    // Reading the hand-built stream must stop with the same Lua error and not recurse without
    // bound.
    error = script.Error("pluto.unpersist({}, bytes)");
    EXPECT_NE(std::string::npos, error.find("stack overflow")) << error;
}

TEST(Pluto, RepeatedSavesAndLoadsKeepTheHeapBounded)
{
    // What one read makes is measured with the collector stopped; then 40 saves and loads, each
    // result dropped, must leave Lua's heap within a few reads of where it began.
    PlutoScript script;
    // one is the heap growth of a single read with the collector stopped. grown is the growth
    // after 40 round trips with it running. ratio is their quotient.
    ASSERT_TRUE(script.Run(R"(
      local save = {}
      for i = 1, 2000 do
        save[i] = {id = i, name = 'object_' .. i, note = string.rep('.', 60) .. i, pos = {x = i, y = -i}}
      end
      bytes = pluto.persist({}, save)
      save = nil
      collectgarbage()
      local before = collectgarbage('count')
      collectgarbage('stop')
      local back = pluto.unpersist({}, bytes)
      one = collectgarbage('count') - before
      back = nil
      collectgarbage('restart')
      collectgarbage()
      before = collectgarbage('count')
      for i = 1, 40 do bytes = pluto.persist({}, pluto.unpersist({}, bytes)) end
      grown = collectgarbage('count') - before
      ratio = grown / one
    )"));
    EXPECT_LT(std::atof(script.Global("ratio").c_str()), 4.0)
        << "one read " << script.Global("one") << " KB, grown " << script.Global("grown") << " KB";
}

TEST(Pluto, TheCollectorRunsAgainAfterAFailedRead)
{
    PlutoScript script;
    // The stream is cut short, so the read fails partway through.
    script.SetBytes(Bytes().I(1).I(1).I(5).I(0).I(0).I(0).I(1).I(2).I(4).I(100).mData);
    script.Error("pluto.unpersist({}, bytes)");
    // After the failed read, 200000 short-lived tables must be reclaimed, keeping growth under
    // 2048 KB, which only happens if collection runs again.
    ASSERT_TRUE(script.Run("collectgarbage() local before = collectgarbage('count')\n"
                           "for i = 1, 200000 do local t = {i} end\n"
                           "grown = collectgarbage('count') - before"));
    EXPECT_LT(std::atof(script.Global("grown").c_str()), 2048.0);
}

// Damaged copies of a rich string: every truncation, bit flips, extreme ints. Every outcome is a
// value or a Lua error; resumable results are resumed. LUMO_PLUTO_FUZZ sets the flip count.
TEST(Pluto, DamagedStringsGiveValuesOrLuaErrorsNeverACrash)
{
    // Full form, so rebuilt closures and the thread are read and then called and resumed inside
    // try.
    PlutoScript script(true);
    ASSERT_TRUE(script.Run(R"(
      local shared = {1, 'two', 3.5}
      local n = 0
      local co = coroutine.create(function(a)
        local x = a
        local get = function() return x, shared end
        while true do x = x + coroutine.yield(get) end
      end)
      coroutine.resume(co, 1)
      local graph = {shared = shared, co = co, inc = function() n = n + 1 return n, shared end,
                     nested = {{{shared}}}, text = string.rep('ab', 10), [false] = true}
      graph.self = graph
      bytes = pluto.persist({[coroutine.yield] = 1}, graph)
      -- Damaged code may loop for ever or overwrite globals: every run is cut off after a
      -- bounded count, and all this needs is held in locals.
      local error, pcall, pairs, type, sethook = error, pcall, pairs, type, debug.sethook
      local unpersist, resume, yield = pluto.unpersist, coroutine.resume, coroutine.yield
      local function stop() error('ran too long') end
      function try(damaged)
        sethook(stop, '', 20000)
        local ok, value = pcall(unpersist, {yield}, damaged)
        if ok and type(value) == 'table' then
          for k, v in pairs(value) do
            if type(v) == 'function' then pcall(v) end
            if type(v) == 'thread' then
              sethook(v, stop, '', 20000)
              pcall(resume, v, 1) pcall(resume, v, 2)
            end
          end
        end
        sethook()
        return ok
      end
    )"));
    const std::string bytes = script.Global("bytes");
    lua_State* L = script.Lua().GetLuaState();
    lua_getglobal(L, "try");
    // try is held in the registry because damaged code run inside it may overwrite the global.
    const int tryRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // try catches everything itself, so a nonzero status means an error escaped it; the ASSERT
    // returns only from the lambda.
    const auto tryBytes = [L, tryRef](const std::string& damaged) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, tryRef);
        lua_pushlstring(L, damaged.data(), damaged.size());
        ASSERT_EQ(0, lua_pcall(L, 1, 1, 0)) << lua_tostring(L, -1);
        lua_pop(L, 1);
    };
    // The intact stream first, then every prefix from empty up to one byte short.
    tryBytes(bytes);
    for (size_t length = 0; length < bytes.size(); ++length)
        tryBytes(bytes.substr(0, length));
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
    {
        // Each aligned word in turn takes each extreme value, copied in host byte order by memcpy.
        for (uint32_t extreme : {0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 1000000u})
        {
            std::string damaged = bytes;
            std::memcpy(&damaged[at], &extreme, 4);
            tryBytes(damaged);
        }
    }
    const char* env = std::getenv("LUMO_PLUTO_FUZZ");
    // The fixed seed repeats the same flips on every run; the environment variable only sets how
    // many are tried, 3000 by default.
    const int flips = env ? std::atoi(env) : 3000;
    std::mt19937 random(20);
    for (int i = 0; i < flips; ++i)
    {
        std::string damaged = bytes;
        // One to three bits are flipped per copy, each at a random byte and bit position.
        const int count = 1 + static_cast<int>(random() % 3);
        for (int j = 0; j < count; ++j)
        {
            const size_t at = random() % damaged.size();
            const int bit = static_cast<int>(random() % 8);
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
        }
        tryBytes(damaged);
    }
    // Two full collections at the end reclaim what the damaged reads left behind.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}
} // namespace

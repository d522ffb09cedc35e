#include <benchmark/benchmark.h>

#include "scripting/CLuaState.h"
#include "scripting/LuaModules.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstring>
#include <string>
#include <unordered_map>

// A save-like graph of about 50,000 values and 1 MB, through persist and unpersist. The peers:
// a writer in C over the Lua API that keeps a reference map of what it has written, as a game
// would write its own save of the same graph; and Lua's own writer and loader of precompiled
// chunks (string.dump and load) on a chunk of the same size. Each run ends with Lua's heap size,
// which must stay near the size after one read however many reads ran.
namespace
{
const char kSave[] = R"(
  RequireModule('Pluto')
  local count = 0
  save = {objects = {}, flags = {}, log = {}}
  for i = 1, 5000 do
    save.objects[i] = {id = i, name = 'object_' .. i, pos = {x = i * 0.5, y = i * 2},
                       note = 'note number ' .. i .. string.rep('.', 120), seen = i % 3 == 0}
  end
  for i = 1, 20 do
    save.log[i] = function() count = count + i return count end
  end
  perms = {}
  bytes = pluto.persist(perms, save)
  -- The peer's chunk: source of about the same size, compiled.
  local parts = {}
  for i = 1, 5000 do
    parts[#parts + 1] = string.format('{id = %d, name = %q, pos = {x = %g, y = %d}, note = %q},', i,
      'object_' .. i, i * 0.5, i * 2, 'note number ' .. i .. string.rep('.', 120))
  end
  chunk = string.dump(loadstring('return {' .. table.concat(parts) .. '}'))
)";

struct SaveState
{
    LuaScript::CLuaState mLua;
    lua_State* L;
    size_t mBytes = 0;
    size_t mChunkBytes = 0;
    SaveState() : L(mLua.GetLuaState())
    {
        // The save holds functions and never leaves the process.
        LuaScript::SetFullUnpersist(L, true);
        if (!mLua.RunString(kSave))
            throw std::runtime_error(mLua.PopError());
        lua_getglobal(L, "bytes");
        mBytes = lua_objlen(L, -1);
        lua_getglobal(L, "chunk");
        mChunkBytes = lua_objlen(L, -1);
        lua_pop(L, 2);
    }
};

SaveState& Save()
{
    static SaveState save;
    return save;
}

void BM_PlutoPersist(benchmark::State& state)
{
    lua_State* L = Save().L;
    for (auto _ : state)
    {
        lua_getglobal(L, "pluto");
        lua_getfield(L, -1, "persist");
        lua_getglobal(L, "perms");
        lua_getglobal(L, "save");
        lua_call(L, 2, 1);
        lua_pop(L, 2);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Save().mBytes));
    state.counters["bytes"] = static_cast<double>(Save().mBytes);
    state.counters["heapKB"] = lua_gc(L, LUA_GCCOUNT, 0);
}
BENCHMARK(BM_PlutoPersist)->Unit(benchmark::kMillisecond);

void BM_PlutoUnpersist(benchmark::State& state)
{
    lua_State* L = Save().L;
    for (auto _ : state)
    {
        lua_getglobal(L, "pluto");
        lua_getfield(L, -1, "unpersist");
        lua_getglobal(L, "perms");
        lua_getglobal(L, "bytes");
        lua_call(L, 2, 1);
        lua_pop(L, 2);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Save().mBytes));
    state.counters["heapKB"] = lua_gc(L, LUA_GCCOUNT, 0);
}
BENCHMARK(BM_PlutoUnpersist)->Unit(benchmark::kMillisecond);

int Append(lua_State*, const void* bytes, size_t size, void* out)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}

// Peer: the save graph written by C code through the Lua API, as a host would write its own
// format. Tables, strings and functions go into a reference map keyed by their address and are
// written once; numbers and booleans are written in place. Functions are their dumped code and
// their upvalues' values.
class CWriter
{
public:
    explicit CWriter(lua_State* L) : mL(L) {}
    std::string mBytes;

    void Value(int index)
    {
        lua_State* L = mL;
        const int type = lua_type(L, index);
        mBytes.push_back(static_cast<char>(type));
        switch (type)
        {
        case LUA_TBOOLEAN:
            mBytes.push_back(static_cast<char>(lua_toboolean(L, index)));
            return;
        case LUA_TNUMBER:
        {
            const lua_Number number = lua_tonumber(L, index);
            mBytes.append(reinterpret_cast<const char*>(&number), sizeof number);
            return;
        }
        case LUA_TSTRING:
        case LUA_TTABLE:
        case LUA_TFUNCTION:
            break;
        default:
            return;
        }
        const void* address = type == LUA_TSTRING ? lua_tostring(L, index) : lua_topointer(L, index);
        const auto [found, fresh] = mReferences.emplace(address, static_cast<int32_t>(mReferences.size()));
        Int(found->second);
        if (!fresh)
            return;
        if (type == LUA_TSTRING)
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            Int(static_cast<int32_t>(length));
            mBytes.append(text, length);
        }
        else if (type == LUA_TTABLE)
        {
            const int table = index > 0 ? index : lua_gettop(L) + 1 + index;
            luaL_checkstack(L, 4, "nested too deeply");
            lua_pushnil(L);
            while (lua_next(L, table) != 0)
            {
                Value(-2);
                Value(-1);
                lua_pop(L, 1);
            }
            mBytes.push_back(0);
        }
        else
        {
            const int function = index > 0 ? index : lua_gettop(L) + 1 + index;
            lua_pushvalue(L, function);
            const size_t before = mBytes.size();
            Int(0);
            lua_dump(L, &Append, &mBytes);
            const int32_t size = static_cast<int32_t>(mBytes.size() - before - 4);
            std::memcpy(&mBytes[before], &size, 4);
            lua_pop(L, 1);
            for (int i = 1; lua_getupvalue(L, function, i) != nullptr; ++i)
            {
                Value(-1);
                lua_pop(L, 1);
            }
            mBytes.push_back(0);
        }
    }

private:
    void Int(int32_t value) { mBytes.append(reinterpret_cast<const char*>(&value), 4); }

    lua_State* mL;
    std::unordered_map<const void*, int32_t> mReferences;
};

void BM_PeerCWriter(benchmark::State& state)
{
    lua_State* L = Save().L;
    size_t size = 0;
    for (auto _ : state)
    {
        lua_getglobal(L, "save");
        CWriter writer(L);
        writer.Value(-1);
        lua_pop(L, 1);
        size = writer.mBytes.size();
        benchmark::DoNotOptimize(writer.mBytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PeerCWriter)->Unit(benchmark::kMillisecond);

// Peer: writing the precompiled chunk (its data are constants and code).
void BM_PeerLuaDump(benchmark::State& state)
{
    lua_State* L = Save().L;
    lua_getglobal(L, "chunk");
    size_t size = 0;
    const char* chunk = lua_tolstring(L, -1, &size);
    luaL_loadbuffer(L, chunk, size, "chunk");
    for (auto _ : state)
    {
        std::string bytes;
        lua_dump(L, &Append, &bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    lua_pop(L, 2);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PeerLuaDump)->Unit(benchmark::kMillisecond);

// Peer: loading it back, with Lua's own code check.
void BM_PeerLuaUndump(benchmark::State& state)
{
    lua_State* L = Save().L;
    lua_getglobal(L, "chunk");
    size_t size = 0;
    const char* chunk = lua_tolstring(L, -1, &size);
    for (auto _ : state)
    {
        luaL_loadbuffer(L, chunk, size, "chunk");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PeerLuaUndump)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

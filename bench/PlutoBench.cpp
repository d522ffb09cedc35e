#include <benchmark/benchmark.h>

#include "scripting/CLuaState.h"
#include "scripting/LuaModules.h"

#include <lauxlib.h>
#include <lua.h>

#include <string>

// A save-like graph of about 50,000 values and 1 MB, through persist and unpersist. The peer is
// Lua's own writer and loader of precompiled chunks (string.dump and load) on a chunk of the
// same size, the nearest thing Lua does to this work. Each run ends with Lua's heap size, which
// must stay near the size after one read however many reads ran.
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

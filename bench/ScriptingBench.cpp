#include <benchmark/benchmark.h>

#include "scripting/CLuaState.h"
#include "scripting/EventRouter.h"
#include "scripting/TimerContainer.h"

#include <lauxlib.h>
#include <lualib.h>
#include <lua.h>
#include <luabind/luabind.hpp>

#include <string>
#include <vector>

// A busy room keeps about a thousand timers; every tick counts them all and a few fire. Events
// run a handful of script handlers. The peers: the same work straight through Lua's C API and
// luabind, without the host.
namespace
{
const int kTimers = 1000;

std::string TimerScript(int waiting, int firing)
{
    return "RequireModule('Timers')\n"
           "for i = 1, " + std::to_string(waiting) + " do AddTimer(1e9, function() return true end) end\n"
           "for i = 1, " + std::to_string(firing) + " do AddTimer(1, function() return true end) end\n";
}

void BM_TimerUpdateNoneDue(benchmark::State& state)
{
    LuaScript::CLuaState lua;
    lua.RunString(TimerScript(kTimers, 0));
    for (auto _ : state)
        LuaScript::TimerContainer::Instance().Update();
    state.SetItemsProcessed(state.iterations() * kTimers);  // items/s: waiting timers counted
}
BENCHMARK(BM_TimerUpdateNoneDue);

// Peer: a bare loop over the same count of plain counters.
void BM_PeerCounterLoop(benchmark::State& state)
{
    struct Counter
    {
        int mInterval = 1000000000;
        int mCounter = 0;
    };
    std::vector<Counter> counters(kTimers);
    for (auto _ : state)
    {
        for (Counter& c : counters)
            if (++c.mCounter >= c.mInterval)
                c.mCounter = 0;
        benchmark::DoNotOptimize(counters.data());
    }
    state.SetItemsProcessed(state.iterations() * kTimers);
}
BENCHMARK(BM_PeerCounterLoop);

void BM_TimerUpdateHundredFire(benchmark::State& state)
{
    LuaScript::CLuaState lua;
    lua.RunString(TimerScript(kTimers - 100, 100));
    for (auto _ : state)
        LuaScript::TimerContainer::Instance().Update();
    state.SetItemsProcessed(state.iterations() * 100);  // items/s: fired timers
}
BENCHMARK(BM_TimerUpdateHundredFire);

// Peer: the hundred calls made straight through the C API from registry references.
void BM_PeerLuaPcallHundred(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::vector<int> refs;
    for (int i = 0; i < 100; ++i)
    {
        luaL_loadstring(L, "return function() return true end");
        lua_call(L, 0, 1);
        refs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    }
    for (auto _ : state)
    {
        for (int ref : refs)
        {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pcall(L, 0, 1, 0);
            benchmark::DoNotOptimize(lua_toboolean(L, -1));
            lua_pop(L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
    lua_close(L);
}
BENCHMARK(BM_PeerLuaPcallHundred);

void BM_TriggerTenLuaHandlers(benchmark::State& state)
{
    LuaScript::CLuaState lua;
    EventSubSystem::LocalRouter router;
    router.RegisterLuaApi(lua.GetLuaState());
    lua.RunString("for i = 1, 10 do AddEventHandler('Tick', function() return false end) end");
    for (auto _ : state)
        router.Trigger("Tick");
    state.SetItemsProcessed(state.iterations() * 10);  // items/s: handlers called
}
BENCHMARK(BM_TriggerTenLuaHandlers);

// Peer: luabind calling the ten functions directly.
void BM_PeerLuabindCallTen(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luabind::open(L);
    luaL_dostring(L, "handlers = {} for i = 1, 10 do handlers[i] = function() return false end end");
    std::vector<luabind::object> handlers;
    for (int i = 1; i <= 10; ++i)
        handlers.push_back(luabind::globals(L)["handlers"][i]);
    for (auto _ : state)
        for (const luabind::object& handler : handlers)
            benchmark::DoNotOptimize(luabind::call_function<bool>(handler));
    state.SetItemsProcessed(state.iterations() * 10);
    handlers.clear();
    lua_close(L);
}
BENCHMARK(BM_PeerLuabindCallTen);
} // namespace

BENCHMARK_MAIN();

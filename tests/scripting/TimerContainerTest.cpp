#include "ScriptTest.h"

#include "scripting/TimerContainer.h"

#include <lauxlib.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
using LuaScript::CLuaState;
using LuaScript::TimerContainer;
using ScriptTest::GlobalText;

// A state with the timers module, a "log" that collects words, and the tick number in "tick".
class TimerScript
{
public:
    TimerScript()
    {
        EXPECT_TRUE(mLua->RunString("RequireModule('Timers') logged = ''\n"
                                    "function log(word) logged = logged .. (logged == '' and '' or ' ') .. word end"));
    }
    bool Run(const std::string& chunk) { return mLua->RunString(chunk); }
    std::string Log() { return GlobalText(*mLua, "logged"); }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            lua_pushnumber(mLua->GetLuaState(), ++mTick);
            lua_setglobal(mLua->GetLuaState(), "tick");
            TimerContainer::Instance().Update();
        }
    }
    CLuaState& Lua() { return *mLua; }
    void Destroy() { mLua.reset(); }

private:
    std::unique_ptr<CLuaState> mLua = std::make_unique<CLuaState>();
    int mTick = 0;
};

TEST(TimerContainer, TimersFireOnTheirTicksAndGoUnlessTheyAnswerTrue)
{
    struct Case
    {
        const char* chunk;
        const char* fired;  // ticks 1 to 12
    };
    const Case cases[] = {
        {"AddTimer(3, function() log(tick) return true end)", "3 6 9 12"},
        {"AddTimer(3, function() log(tick) return tick < 6 end)", "3 6"},
        {"AddTimer(3, function() log(tick) end)", "3"},                        // nothing returned
        {"AddTimer(2, function() log(tick) return 1 end)", "2"},               // not a boolean
        {"AddTimer(1, function() log(tick) error('quiet') end)", "1"},         // no output either
        {"AddTimer(1, function() log(tick) error({}) end)", "1"},
        {"AddOneShotTimer(1, function() log(tick) return true end)", "1"},
        {"AddOneShotTimer(5, function() log(tick) return false end)", "5"},
        {"AddTimer(2.9, function() log(tick) return true end)", "2 4 6 8 10 12"},
        {"AddTimer(-4, function() log(tick) return tick < 3 end)", "1 2 3"},
        {"AddTimer(1e300, function() log(tick) return true end)", ""},
        {"AddTimer('3', function() log(tick) return true end)", ""},
        {"AddTimer(1, 'not a function') AddTimer(1, nil) AddTimer(1)", ""},
        {"AddTimer() AddOneShotTimer({}, print)", ""},
    };
    for (const Case& c : cases)
    {
        ScriptTest::CoutCollector out;
        TimerScript script;
        ASSERT_TRUE(script.Run(c.chunk)) << c.chunk << ": " << script.Lua().PopError();
        script.Ticks(12);
        EXPECT_EQ(c.fired, script.Log()) << c.chunk;
        EXPECT_EQ("", out.Text()) << c.chunk;
        EXPECT_FALSE(script.Lua().HasErrors());
        const bool keeps = std::string(c.fired) == "3 6 9 12" || std::string(c.fired) == "2 4 6 8 10 12" ||
                           std::string(c.chunk).find("1e300") != std::string::npos;
        EXPECT_EQ(keeps ? 1u : 0u, TimerContainer::Instance().GetTimerCount()) << c.chunk;
    }
    EXPECT_EQ(0u, TimerContainer::Instance().GetTimerCount());
}

TEST(TimerContainer, ARemovedTimersPlaceTakesTheLastWhichIsCountedInTheSameTick)
{
    TimerScript script;
    ASSERT_TRUE(script.Run("AddTimer(1, function() log('A') return false end)\n"
                           "AddTimer(1, function() log('B') return true end)\n"
                           "AddTimer(1, function() log('C') return true end)\n"
                           "AddTimer(1, function() log('D') return tick < 2 end)"));
    script.Ticks(3);
    // Tick 1: A goes and D takes its place; tick 2: D goes and C takes its place.
    EXPECT_EQ("A D B C D C B C B", script.Log());
}

TEST(TimerContainer, KillTimerTakesANameAcrossStatesOrAFunctionOfItsOwnState)
{
    TimerScript first;
    TimerScript second;
    const char* timers = "function Tick() log('named') return true end\n"
                         "AddTimer(1, Tick) AddTimer(1, function() log('anonymous') return true end)";
    ASSERT_TRUE(first.Run(timers));
    ASSERT_TRUE(second.Run(timers));
    EXPECT_EQ(4u, TimerContainer::Instance().GetTimerCount());

    ASSERT_TRUE(first.Run("KillTimer(nil) KillTimer(false) KillTimer(5) KillTimer({}) KillTimer('Nothing')"));
    EXPECT_EQ(4u, TimerContainer::Instance().GetTimerCount());

    ASSERT_TRUE(first.Run("KillTimer('Tick')"));  // by name: both states
    EXPECT_EQ(2u, TimerContainer::Instance().GetTimerCount());
    ASSERT_TRUE(first.Run("AddTimer(1, Tick) KillTimer('nil')"));  // the anonymous ones: both states
    EXPECT_EQ(1u, TimerContainer::Instance().GetTimerCount());
    ASSERT_TRUE(second.Run("AddTimer(1, Tick) KillTimer(Tick)"));  // a function: its own state only
    first.Ticks(1);
    EXPECT_EQ("named", first.Log());
    EXPECT_EQ("", second.Log());
    ASSERT_TRUE(first.Run("KillTimer(Tick)"));
    EXPECT_EQ(0u, TimerContainer::Instance().GetTimerCount());
}

// Deletes a state given by name from a timer or handler, the one running included.
std::map<std::string, std::unique_ptr<TimerScript>>* gTimerScripts = nullptr;
int DestroyScript(lua_State* L)
{
    const std::string name = luaL_checkstring(L, 1);
    (*gTimerScripts)[name]->Destroy();
    return 0;
}

TEST(TimerContainer, TimersThatChangeTheListOrDestroyStatesTouchNothingGone)
{
    std::map<std::string, std::unique_ptr<TimerScript>> scripts;
    gTimerScripts = &scripts;
    for (const char* name : {"master", "room", "other"})
    {
        scripts[name] = std::make_unique<TimerScript>();
        lua_register(scripts[name]->Lua().GetLuaState(), "DestroyScript", &DestroyScript);
    }
    TimerScript& master = *scripts["master"];
    ASSERT_TRUE(master.Run("function T2() log('T2') return true end function T3() log('T3') return true end\n"
                           "AddTimer(1, function() log('T1') KillTimer(T3) return true end)\n"
                           "AddTimer(1, T2) AddTimer(1, T3)\n"
                           "AddTimer(1, function() log('T4') return true end)\n"
                           "AddOneShotTimer(1, function() log('T5')\n"
                           "  AddOneShotTimer(1, function() log('new') end) return true end)"));
    master.Ticks(1);
    // T3 is killed before its turn and T5 takes its place; T5's new timer counts in this tick,
    // then takes T5's place, and T4 takes its.
    EXPECT_EQ("T1 T2 T5 new T4", master.Log());
    EXPECT_EQ(3u, TimerContainer::Instance().GetTimerCount());

    // The room's timer closes its own room, then adds a timer to the dying state; the room's
    // second timer, gone with it, would close the other state.
    ASSERT_TRUE(scripts["room"]->Run("AddTimer(1, function() DestroyScript('room') AddTimer(1, print) return true end)\n"
                                     "AddTimer(1, function() DestroyScript('other') return true end)"));
    master.Ticks(1);
    EXPECT_EQ("T1 T2 T5 new T4 T1 T2 T4", master.Log());
    EXPECT_EQ(3u, TimerContainer::Instance().GetTimerCount());

    // Another state's timer destroys the master after the master's timers ran in this tick.
    ASSERT_TRUE(scripts["other"]->Run("AddTimer(1, function() DestroyScript('master') return true end)"));
    EXPECT_EQ(4u, TimerContainer::Instance().GetTimerCount());
    TimerContainer::Instance().Update();
    EXPECT_EQ(1u, TimerContainer::Instance().GetTimerCount());
    TimerContainer::Instance().Update();
    scripts.clear();
    gTimerScripts = nullptr;
    EXPECT_EQ(0u, TimerContainer::Instance().GetTimerCount());
}

TEST(TimerContainer, DestroyingAStateRemovesItsTimersWhateverTheirCallbacks)
{
    TimerScript script;
    ASSERT_TRUE(script.Run("AddTimer(1, nil) AddOneShotTimer(100, 'text') AddTimer(5, function() end)"));
    EXPECT_EQ(3u, TimerContainer::Instance().GetTimerCount());
    script.Destroy();
    EXPECT_EQ(0u, TimerContainer::Instance().GetTimerCount());
}
} // namespace

/*
 * Builds a pak file that holds a level script, places the script it includes loose on disk, and
 * runs both inside a GameApp that steps updates on a fake clock. The process's own pak interface
 * is set aside for the test's pak and restored afterwards, as is the working directory. The test
 * then checks that a Lua timer fires on game ticks, that an event reaches a handler calling a
 * script class derived from LuaComposite, and that C++ code can call that class's methods and read
 * its children.
 */
#include "game/flow/GameApp.h"

#include "framework/base/pak/PakBuilder.h"
#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakInterface.h"
#include "platform/ClockSource.h"
#include "scripting/CLuaState.h"
#include "scripting/EventRouter.h"
#include "scripting/LuaComposite.h"
#include "scripting/TimerContainer.h"
#include "support/TempFolder.h"

#include <luabind/luabind.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

namespace
{
// The game on a fake clock, updating without a display: one update per 10 ms of clock time.
struct TickingGame : Lumo::GameApp
{
    // The constructor marks the current thread as primary, turns off vsync-driven updates and
    // marks the app loaded, so UpdateAppStep advances updates on its own.
    explicit TickingGame(Platform::ClockSource& clock)
    {
        SetClock(&clock);
        mPrimaryThreadId = std::this_thread::get_id();
        mVSyncUpdates = false;
        mLoaded = true;
    }
    void RunUpdates(Platform::FakeClock& clock, int count)
    {
        // The loop advances the clock one unit at a time until mUpdateCount has grown by count.
        // The 100000 cap keeps a stalled app from looping forever.
        const int until = mUpdateCount + count;
        for (int guard = 0; mUpdateCount < until && guard < 100000; ++guard)
        {
            clock.Advance(1);
            UpdateAppStep();
        }
    }
};

// The level script comes from the pack; the script it includes lies loose under data/lua/.
const char kLevel[] = R"(
RequireModule('Timers')
RequireModule('LumoTypes')
include('Doors')
ticks = {}
AddTimer(4, function() ticks[#ticks + 1] = 'fired' return #ticks < 2 end)
front = Door('front', Rect(0, 0, 10, 20))
AddEventHandler('Knock', function() front:Open() return true end)
)";

// The class stores area under children, which is what lets C++ reach front["area"]["mHeight"]
// below.
const char kDoors[] = R"(
class 'Door' (LuaComposite)
function Door:__init(name, area)
  LuaComposite.__init(self, name)
  __regcomposite(self)
  self.name = name
  self.children.area = area
  self.opened = 0
end
function Door:Open() self.opened = self.opened + 1 return self.name .. ' ' .. self.opened end
)";

TEST(GameAppScripts, APackedLevelScriptRunsItsModulesClassesTimersAndEventsOnGameTicks)
{
    TestSupport::TempFolder folder;
    const std::filesystem::path saved = std::filesystem::current_path();
    // The relative paths "data/lua/..." and "data/game" resolve only with the temp folder as the
    // working directory.
    std::filesystem::current_path(folder.Path());
    folder.WriteFile("data/lua/doors.lua", kDoors);
    Lumo::PakBuilder builder;
    builder.AddFile("data/game.lua", kLevel);
    // The pak is written with the same phrase that the PakInterface below is opened with.
    ASSERT_TRUE(builder.Write(folder / "main.pak", "phrase"));
    // A registered process pak is set aside so the test's pak is the one searched; it is put back
    // after the scope closes.
    PakInterface* processPak = GetProcessPakInterface();
    if (processPak)
        UnregisterProcessPakInterface(processPak);
    {
        PakInterface pak("phrase");
        ASSERT_TRUE(pak.AddPakFile(folder / "main.pak"));

        Platform::FakeClock clock(5000000);
        TickingGame game(clock);
        auto lua = std::make_unique<LuaScript::CLuaState>();
        EventSubSystem::LocalRouter router;
        router.RegisterLuaApi(lua->GetLuaState());
        ASSERT_TRUE(lua->RunFile("data/game")) << lua->PopError();
        EXPECT_FALSE(lua->HasErrors());

        // The timer fires on every fourth game tick while it answers true.
        const auto fired = [&lua] {
            lua_State* L = lua->GetLuaState();
            lua_getglobal(L, "ticks");
            const size_t count = lua_objlen(L, -1);
            lua_pop(L, 1);
            return count;
        };
        // The timer has an interval of 4, so it fires on ticks 4 and 8. After the second firing,
        // #ticks < 2 is false, the handler returns false, and the timer is dropped.
        game.RunUpdates(clock, 3);
        EXPECT_EQ(0u, fired());
        game.RunUpdates(clock, 1);
        EXPECT_EQ(1u, fired());
        game.RunUpdates(clock, 8);
        EXPECT_EQ(2u, fired());
        EXPECT_EQ(0u, LuaScript::TimerContainer::Instance().GetTimerCount());

        // Events reach the script; the program calls the script class's methods and finds what
        // the object keeps among its children.
        router.Trigger("Knock");
        luabind::object front = luabind::globals(lua->GetLuaState())["front"];
        const std::string opened = luabind::call_member<std::string>(front, "Open");
        EXPECT_EQ("front 2", opened);
        // The Rect was built as (0, 0, 10, 20), which makes its height 20.
        EXPECT_EQ(20, luabind::object_cast<int>(front["area"]["mHeight"]));
        EXPECT_NE(nullptr, luabind::object_cast<LuaScript::LuaComposite*>(front));
        // The luabind object holds a reference into the Lua state, so it is cleared before the
        // state is destroyed.
        front = luabind::object();
        lua.reset();
    }
    if (processPak)
        RegisterProcessPakInterface(processPak);
    // The working directory is restored after the pak scope has closed.
    std::filesystem::current_path(saved);
}
} // namespace

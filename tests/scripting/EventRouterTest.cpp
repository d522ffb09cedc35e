/*
 * Tests the event routers: EventRouterBase holds program EventHandler pointers per event name,
 * LocalRouter adds six Lua globals that register script functions locally or on the
 * GlobalEventRouter singleton, and both are triggered by name. A trigger walks the handlers from
 * newest to oldest and stops at the first that returns true. A Lua handler that fails or returns
 * no boolean prints why and counts as not handled. The later tests let handlers change the list,
 * destroy a router or destroy a whole Lua state in the middle of a walk. They check that nothing
 * gone is called and that a LocalRouter's destruction takes its handlers off the singleton. Each
 * test that adds a program handler to the singleton removes it before its Letters object goes
 * away.
 */
#include "ScriptTest.h"

#include "scripting/EventRouter.h"

#include <lauxlib.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
using EventSubSystem::EventHandler;
using EventSubSystem::EventRouterBase;
using EventSubSystem::GlobalEventRouter;
using EventSubSystem::LocalRouter;
using LuaScript::CLuaState;
using ScriptTest::GlobalText;

// Program handlers that write their letter and answer as told.
class Letters
{
public:
    // Each handler is owned here through a unique_ptr, so its address stays fixed as the vector
    // grows; routers hold only the raw pointer, so the Letters must outlive any trigger that can
    // reach it.
    EventHandler* Make(char letter, bool handled)
    {
        mHandlers.push_back(std::make_unique<EventHandler>([this, letter, handled] {
            // Appending the letter records the order of calls, which the tests compare as a
            // string.
            mCalled += letter;
            return handled;
        }));
        return mHandlers.back().get();
    }
    // Returns the letters so far and clears them, so each check sees only the calls since the last
    // one.
    std::string Take() { return std::exchange(mCalled, std::string()); }

private:
    std::vector<std::unique_ptr<EventHandler>> mHandlers;
    std::string mCalled;
};

TEST(EventRouter, HandlersRunNewestFirstUntilOneHandlesTheEvent)
{
    EventRouterBase router;
    Letters letters;
    EventHandler* a = letters.Make('A', false);
    EventHandler* b = letters.Make('B', true);
    EventHandler* c = letters.Make('C', false);
    router.AddHandler("Door", a);
    router.AddHandler("Door", b);
    router.AddHandler("Door", c);
    // After this and the null below, the list holds A, B and C.
    router.AddHandler("Door", c);  // the same pointer is kept once
    router.AddHandler("Door", nullptr);
    router.Trigger("Door");
    // C is newest and returns false, B returns true and stops the walk, so A never runs.
    EXPECT_EQ("CB", letters.Take());
    router.Trigger("door");  // names are case-sensitive
    router.Trigger("Unknown");
    EXPECT_EQ("", letters.Take());

    // Removing from the middle moves the last handler into the freed place.
    EventHandler* d = letters.Make('D', false);
    router.AddHandler("Door", d);
    // The list was A B C D; D moves into B's slot, giving A D C, so the newest-first walk runs C,
    // D, then A, and all three return false.
    router.RemoveHandler("Door", b);
    // A second removal and a removal from an unknown event change nothing, so three handlers
    // remain.
    router.RemoveHandler("Door", b);
    router.RemoveHandler("Nothing", a);
    router.Trigger("Door");
    EXPECT_EQ("CDA", letters.Take());
    ASSERT_NE(nullptr, router.GetHandlers("Door"));
    EXPECT_EQ(3u, router.GetHandlers("Door")->size());
}

// A state with a local router's six globals and a "log".
class RouterScript
{
public:
    // mLua is declared first, so the state exists before the router registers its API into it;
    // destruction runs the other way, router first.
    RouterScript() : mRouter(std::make_unique<LocalRouter>())
    {
        mRouter->RegisterLuaApi(mLua->GetLuaState());
        // log joins words with single spaces, so the order in which Lua handlers ran can be read
        // from one global.
        EXPECT_TRUE(Run("logged = ''\n"
                        "function log(word) logged = logged .. (logged == '' and '' or ' ') .. word end"));
    }
    bool Run(const std::string& chunk)
    {
        const bool ok = mLua->RunString(chunk);
        // ADD_FAILURE reports without stopping the test, and popping the error keeps the state's
        // error queue empty.
        if (!ok)
            ADD_FAILURE() << chunk << ": " << mLua->PopError();
        return ok;
    }
    std::string Log() { return GlobalText(*mLua, "logged"); }
    CLuaState& Lua() { return *mLua; }
    LocalRouter& Router() { return *mRouter; }
    // The router and the state can each be destroyed alone, in either order, which the destruction
    // tests rely on.
    void DestroyRouter() { mRouter.reset(); }
    void DestroyState() { mLua.reset(); }

private:
    std::unique_ptr<CLuaState> mLua = std::make_unique<CLuaState>();
    std::unique_ptr<LocalRouter> mRouter;
};

TEST(EventRouter, LuaHandlersThatFailPrintWhyAndCountAsNotHandled)
{
    RouterScript script;
    ASSERT_TRUE(script.Run("function Quiet() log('quiet') end\n"
                           "function Raises() log('raises') error('door stuck', 0) end\n"
                           "function RaisesTable() log('table') error({}) end\n"
                           "function Yes() log('yes') return true end\n"
                           "function No() log('no') return false end\n"
                           "AddEventHandler('Open', Yes) AddEventHandler('Open', No) AddEventHandler('Open', Quiet)\n"
                           "AddEventHandler('Open', Raises) AddEventHandler('Open', RaisesTable)\n"
                           "AddEventHandler('Open', 'not a function')"));
    ScriptTest::CoutCollector out;
    script.Router().Trigger("Open");
    // Newest first: the string handler does nothing; RaisesTable and Raises fail; Quiet returns
    // nothing; all three count as not handled; No returns false and Yes returns true.
    EXPECT_EQ("table raises quiet no yes", script.Log());
    // An error's text comes before its "Failed to call" line, and Quiet, which raised nothing,
    // gets only the second line.
    EXPECT_EQ("(error object is a table value)\nFailed to call: RaisesTable\n"
              "door stuck\nFailed to call: Raises\n"
              "Failed to call: Quiet\n",
              out.Text());
    // Failed calls leave no values behind on the Lua stack.
    EXPECT_EQ(0, lua_gettop(script.Lua().GetLuaState()));
}

TEST(EventRouter, ScriptsAddTriggerAndRemoveLocallyAndGlobally)
{
    RouterScript script;
    ASSERT_TRUE(script.Run("function Twice() log('twice') return false end\n"
                           "AddEventHandler('Save', Twice) AddEventHandler('Save', Twice)\n"
                           "AddEventHandler(7, function() log('seven') return true end)\n"
                           "TriggerEvent('Save') TriggerEvent('7')\n"
                           "AddGlobalEventHandler('SAVE_STATE_EVENT', function() log('global') return false end)\n"
                           "TriggerGlobalEvent('SAVE_STATE_EVENT') TriggerEvent('SAVE_STATE_EVENT')"));
    // Script handlers are not merged like program pointers, so Twice runs twice; the number 7 was
    // stored as "7"; TriggerEvent on the local router does not reach the global handler.
    EXPECT_EQ("twice twice seven global", script.Log());

    // Bad names do nothing; a script's removal compares exactly, the program's ignores case.
    ASSERT_TRUE(script.Run("logged = ''\n"
                           "AddEventHandler({}, Twice) AddEventHandler(nil, Twice) AddGlobalEventHandler(true, Twice)\n"
                           "TriggerEvent({}) TriggerEvent() TriggerGlobalEvent(print)\n"
                           "RemoveTrigger('save') RemoveTrigger(7) RemoveGlobalTrigger('save_state_event')\n"
                           "TriggerEvent('Save') TriggerEvent('7') TriggerGlobalEvent('SAVE_STATE_EVENT')"));
    // The log is unchanged: RemoveTrigger(7) left the "7" handler in place, although
    // AddEventHandler accepted 7.
    EXPECT_EQ("twice twice seven global", script.Log());
    // The program's removal matches "save" against "Save".
    script.Router().RemoveTrigger("save");
    script.Router().RemoveGlobalTrigger("Save_State_Event");
    // An exact string match from a script removes the "7" handler.
    ASSERT_TRUE(script.Run("logged = '' TriggerEvent('Save') TriggerGlobalEvent('SAVE_STATE_EVENT')\n"
                           "RemoveTrigger('7') TriggerEvent('7')"));
    EXPECT_EQ("", script.Log());
}

TEST(EventRouter, DestroyingALocalRouterTakesOnlyItsOwnHandlersFromTheGlobalRouter)
{
    Letters letters;
    // Goes straight onto the singleton, so it belongs to no local router.
    GlobalEventRouter::Instance().AddHandler("Quit", letters.Make('P', false));
    {
        RouterScript script;
        ASSERT_TRUE(script.Run("AddGlobalEventHandler('Quit', function() log('script') return false end)"));
        int localCalls = 0;
        // The comma expression counts the call and still returns false, so the walk goes on to the
        // older handlers.
        script.Router().AddGlobalEventHandler("Quit", [&localCalls] { return ++localCalls, false; });
        GlobalEventRouter::Instance().Trigger("Quit");
        EXPECT_EQ("script", script.Log());
        EXPECT_EQ(1, localCalls);
        EXPECT_EQ("P", letters.Take());
        // P, the script's handler and this program handler.
        EXPECT_EQ(3u, GlobalEventRouter::Instance().GetHandlers("Quit")->size());
        script.DestroyRouter();
        // Destroying the router removed both handlers it had added and left P.
        EXPECT_EQ(1u, GlobalEventRouter::Instance().GetHandlers("Quit")->size());
    }
    // The state is gone too, and only P answers.
    GlobalEventRouter::Instance().Trigger("Quit");
    EXPECT_EQ("P", letters.Take());
    // P points into this test's Letters, which is destroyed when the test ends.
    GlobalEventRouter::Instance().RemoveHandler("Quit", GlobalEventRouter::Instance().GetHandlers("Quit")->front());
}

// Lets a handler destroy a router or a state by name, its own included.
std::map<std::string, std::unique_ptr<RouterScript>>* gScripts = nullptr;
int Destroy(lua_State* L)
{
    const std::string what = luaL_checkstring(L, 1);
    // luaL_checkstring raises a Lua error if either argument is not a string.
    RouterScript& script = *(*gScripts)[luaL_checkstring(L, 2)];
    if (what == "router")
        script.DestroyRouter();
    else
        script.DestroyState();
    return 0;
}

TEST(EventRouter, HandlersThatChangeTheListOrDestroyRoutersAndStatesTouchNothingGone)
{
    std::map<std::string, std::unique_ptr<RouterScript>> scripts;
    gScripts = &scripts;
    for (const char* name : {"master", "room", "other"})
    {
        scripts[name] = std::make_unique<RouterScript>();
        // Every state gets Destroy, so a handler in any of them can reach any script by name.
        lua_register(scripts[name]->Lua().GetLuaState(), "Destroy", &Destroy);
    }
    RouterScript& master = *scripts["master"];
    // Newest first: E removes its event's handlers, itself and D (not yet called); C adds F to
    // it; B removes its own event's handlers, itself included, and adds G, which waits for the
    // next trigger.
    ASSERT_TRUE(master.Run("AddEventHandler('Tick', function() log('A') return false end)\n"
                           "AddEventHandler('Tick', function() log('B') RemoveTrigger('Tick')\n"
                           "  AddEventHandler('Tick', function() log('G') return true end) return false end)\n"
                           "AddEventHandler('Tick', function() log('C')\n"
                           "  AddEventHandler('Tock', function() log('F') return false end) return false end)\n"
                           "AddEventHandler('Tock', function() log('D') return false end)\n"
                           "AddEventHandler('Tock', function() log('E') RemoveTrigger('Tock') return false end)\n"
                           "TriggerEvent('Tock') TriggerEvent('Tick') TriggerEvent('Tick') TriggerEvent('Tock')"));
    // The first Tick never reaches A, because B removed the whole Tick list; the second Tick finds
    // only G, which handles it; the last Tock finds only F.
    EXPECT_EQ("E C B G F", master.Log());

    // A global handler of the room closes the room's state; one of the other router's destroys
    // that router; the program's handler beneath them still runs.
    Letters letters;
    // P is the oldest handler on Close, so it runs last.
    GlobalEventRouter::Instance().AddHandler("Close", letters.Make('P', false));
    ASSERT_TRUE(scripts["other"]->Run("AddGlobalEventHandler('Close', function() log('other') Destroy('router', 'other') "
                                      "return false end)"));
    ASSERT_TRUE(scripts["room"]->Run("AddGlobalEventHandler('Close', function() Destroy('state', 'room')\n"
                                     "  AddGlobalEventHandler('Close', function() return true end) return false end)"));
    // The walk runs inside a run of master's state, a state that no handler destroys.
    ASSERT_TRUE(master.Run("TriggerGlobalEvent('Close')"));
    EXPECT_EQ("P", letters.Take());
    EXPECT_EQ("other", scripts["other"]->Log());
    // Only P remains: the room's handler, the one it tried to add after destroying its state, and
    // the other router's handler are all gone.
    EXPECT_EQ(1u, GlobalEventRouter::Instance().GetHandlers("Close")->size());

    // A local handler destroying its own router stops the walk there.
    ASSERT_TRUE(master.Run("logged = ''\n"
                           "AddEventHandler('Last', function() log('older') return false end)\n"
                           "AddEventHandler('Last', function() log('newest') Destroy('router', 'master') "
                           "return false end)\n"
                           "TriggerEvent('Last')"));
    // The older handler never runs because its router was destroyed during the walk.
    EXPECT_EQ("newest", master.Log());
    // Destroys the remaining routers and states before gScripts stops pointing at the map.
    scripts.clear();
    gScripts = nullptr;
    // Takes P off the singleton before this test's Letters is destroyed.
    GlobalEventRouter::Instance().RemoveHandler("Close", GlobalEventRouter::Instance().GetHandlers("Close")->front());
}
} // namespace

#pragma once

#include <luabind/object.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace EventSubSystem
{
// One handler of a named event: true means handled. A Lua handler remembers its state, so that
// it can be dropped before that state closes.
class EventHandler
{
public:
    using Callable = std::function<bool()>;

    explicit EventHandler(Callable call, lua_State* luaState = nullptr)
        : mCall(std::make_shared<const Callable>(std::move(call))), mLuaState(luaState)
    {
    }
    bool operator()() const { return (*mCall)(); }
    lua_State* GetLuaState() const { return mLuaState; }
    // Shared so that a handler removed while it runs stays whole until it returns.
    const std::shared_ptr<const Callable>& GetCallable() const { return mCall; }

private:
    std::shared_ptr<const Callable> mCall;
    lua_State* mLuaState;
};

// Named events, each with its handlers in registration order; triggering calls them from the
// newest to the oldest until one returns true. The map never owns its handlers.
class EventRouterBase
{
public:
    EventRouterBase() = default;
    EventRouterBase(const EventRouterBase&) = delete;
    EventRouterBase& operator=(const EventRouterBase&) = delete;
    virtual ~EventRouterBase() = default;

    virtual void AddHandler(const std::string& name, EventHandler* handler);
    // The last handler moves into the freed place.
    virtual void RemoveHandler(const std::string& name, EventHandler* handler);
    // Handlers may add and remove handlers, and destroy routers, while it runs: nothing gone is
    // called, no handler twice.
    virtual void Trigger(const std::string& name);
    // A Lua function as a handler; a failure prints its text and "Failed to call: " with its name.
    virtual bool CallLuaHandler(const luabind::object& function);

    const std::vector<EventHandler*>* GetHandlers(const std::string& name) const;

private:
    struct Entry
    {
        std::vector<EventHandler*> mHandlers;
        // Counts removals, so that a trigger notices a list reordered under it.
        uint64_t mRemovals = 0;
    };
    std::map<std::string, Entry> mEvents;
    // Set while alive; a trigger checks it after each handler, which may destroy the router.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);

    friend class LocalRouter;
};

// The process-wide router shared by every Lua state and the program.
class GlobalEventRouter : public EventRouterBase
{
public:
    static GlobalEventRouter& Instance();
};

// A router that remembers every handler it created, on itself and on the global router, and
// undoes them all when destroyed.
class LocalRouter : public EventRouterBase
{
public:
    LocalRouter();
    ~LocalRouter() override;

    virtual void RemoveAllHandlers();
    // The six event globals, installed again on every call.
    virtual void RegisterLuaApi(lua_State* L);
    virtual void AddEventHandler(const std::string& name, const std::function<bool()>& handler);
    // Names compared ignoring letter case.
    virtual void RemoveTrigger(const std::string& name);
    virtual void TriggerGlobalEvent(const std::string& name);
    virtual void AddGlobalEventHandler(const std::string& name, const std::function<bool()>& handler);
    virtual void RemoveGlobalTrigger(const std::string& name);
    virtual void LuaAddEventHandler(const luabind::object& name, const luabind::object& function);
    virtual void LuaTriggerEvent(const luabind::object& name);
    virtual void LuaRemoveTrigger(const luabind::object& name);
    virtual void LuaAddGlobalEventHandler(const luabind::object& name, const luabind::object& function);
    virtual void LuaTriggerGlobalEvent(const luabind::object& name);
    virtual void LuaRemoveGlobalTrigger(const luabind::object& name);

    // Every live router drops the Lua handlers of a state that is closing.
    static void RemoveStateHandlers(lua_State* L);

private:
    using Registrations = std::vector<std::pair<std::string, EventHandler*>>;

    void Add(Registrations& list, EventRouterBase& router, const std::string& name, EventHandler* handler);
    void Undo(Registrations& list, EventRouterBase& router, bool (*match)(const std::string&, const std::string&),
              const std::string& name);
    EventHandler* MakeLuaHandler(const luabind::object& function);

    Registrations mLocal;
    Registrations mGlobal;
};
} // namespace EventSubSystem

/*
 * Routes named events to handlers. EventRouterBase keeps a handler list per name, and Trigger
 * calls them newest first until one returns true. LocalRouter creates and owns handlers,
 * registering each with itself or with the process-wide global router. It records every (name,
 * handler) pair so it can delete the handlers on removal, on its own destruction, or when a Lua
 * state closes. Live LocalRouters sit in a static list that RemoveStateHandlers walks.
 * RegisterLuaApi hands six of a router's Lua entry points to a state, and those entry points
 * accept a string or number as the event name.
 */
#include "scripting/EventRouter.h"

#include "framework/base/util/StringUtils.h"
#include "scripting/CLuaState.h"
#include "scripting/LuaBase.h"
#include "scripting/MemberDispatch.h"

#include <algorithm>
#include <optional>

namespace EventSubSystem
{
using LuaScript::LuaCallScope;

namespace
{
// Exact match, used by removals that come from Lua.
bool SameName(const std::string& a, const std::string& b)
{
    return a == b;
}

// Case-insensitive match, used by C++ removals: "OnHit" also removes handlers added as "onhit".
bool SameNameNoCase(const std::string& a, const std::string& b)
{
    return Lumo::ToLowerCase(a) == Lumo::ToLowerCase(b);
}

// The event name of a Lua call: a string, or a number's text; any other value names nothing.
std::optional<std::string> EventName(const luabind::object& name)
{
    if (!name.is_valid())
        return std::nullopt;
    const int type = luabind::type(name);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return std::nullopt;
    lua_State* L = name.interpreter();
    // Converts a pushed copy, so the caller's numeric value stays a number.
    name.push(L);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result(text, length);
    lua_pop(L, 1);
    return result;
}

// Removals from Lua accept only strings: a handler added under the number 5 is stored under its
// text, but removing it by the number 5 does nothing.
std::optional<std::string> LuaStringName(const luabind::object& name)
{
    if (!name.is_valid() || luabind::type(name) != LUA_TSTRING)
        return std::nullopt;
    return EventName(name);
}

std::vector<LocalRouter*>& LiveLocalRouters()
{
    static std::vector<LocalRouter*> routers;
    return routers;
}
} // namespace

// Null handlers are ignored, and the same pointer is stored only once per name; operator[] creates
// the entry for a new name.
void EventRouterBase::AddHandler(const std::string& name, EventHandler* handler)
{
    if (!handler)
        return;
    std::vector<EventHandler*>& handlers = mEvents[name].mHandlers;
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
}

void EventRouterBase::RemoveHandler(const std::string& name, EventHandler* handler)
{
    if (!handler)
        return;
    auto entry = mEvents.find(name);
    if (entry == mEvents.end())
        return;
    std::vector<EventHandler*>& handlers = entry->second.mHandlers;
    auto it = std::find(handlers.begin(), handlers.end(), handler);
    if (it == handlers.end())
        return;
    *it = handlers.back();
    handlers.pop_back();
    // Counts removals so Trigger can tell, without searching, whether its copy is stale.
    ++entry->second.mRemovals;
}

const std::vector<EventHandler*>* EventRouterBase::GetHandlers(const std::string& name) const
{
    auto entry = mEvents.find(name);
    return entry == mEvents.end() ? nullptr : &entry->second.mHandlers;
}

void EventRouterBase::Trigger(const std::string& name)
{
    auto found = mEvents.find(name);
    if (found == mEvents.end())
        return;
    Entry& entry = found->second;
    // The shared flag outlives the router, so a handler that destroys this router is noticed after
    // it returns.
    const std::shared_ptr<bool> alive = mAlive;
    const uint64_t removalsAtStart = entry.mRemovals;
    // Newest first, over the handlers present when the trigger began. A handler removed by an
    // earlier one is passed over; one added meanwhile waits for the next trigger.
    const std::vector<EventHandler*> handlers = entry.mHandlers;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
    {
        EventHandler* handler = *it;
        if (!handler)
            continue;
        // The search runs only after a removal since the trigger began; a removed handler has been
        // deleted and must not be called.
        if (entry.mRemovals != removalsAtStart &&
            std::find(entry.mHandlers.begin(), entry.mHandlers.end(), handler) == entry.mHandlers.end())
            continue;
        bool handled = false;
        {
            // Keeps the handler's state open for the call, even if the handler closes its own
            // state.
            std::optional<LuaCallScope> scope;
            if (lua_State* L = handler->GetLuaState())
                scope.emplace(L);
            // Held by shared pointer so the callable outlives its handler if the handler removes
            // itself during the call.
            const std::shared_ptr<const EventHandler::Callable> call = handler->GetCallable();
            handled = (*call)();
        }
        // After the router is destroyed, entry refers to freed storage, so the loop stops.
        if (handled || !*alive)
            return;
    }
}

bool EventRouterBase::CallLuaHandler(const luabind::object& function)
{
    // Only a valid Lua function is called; anything else counts as not handled.
    if (!function.is_valid() || luabind::type(function) != LUA_TFUNCTION)
        return false;
    lua_State* L = function.interpreter();
    LuaCallScope scope(L);
    const int top = lua_gettop(L);
    function.push(L);
    // One result is asked for; an error prints its text and the function's name, and leaves the
    // stack as it was.
    if (lua_pcall(L, 0, 1, 0) != 0)
    {
        const std::string text = LuaScript::LuaErrorText(L);
        lua_settop(L, top);
        LuaScript::LuaPrint(L, text);
        LuaScript::LuaPrint(L, "Failed to call: " + LuaScript::LuaFunctionName(function));
        return false;
    }
    // Only a boolean return decides; a function that returns nothing yields nil, prints "Failed to
    // call", and lets the next handler run.
    if (lua_type(L, -1) == LUA_TBOOLEAN)
    {
        const bool handled = lua_toboolean(L, -1) != 0;
        lua_settop(L, top);
        return handled;
    }
    lua_settop(L, top);
    LuaScript::LuaPrint(L, "Failed to call: " + LuaScript::LuaFunctionName(function));
    return false;
}

GlobalEventRouter& GlobalEventRouter::Instance()
{
    static GlobalEventRouter router;
    return router;
}

LocalRouter::LocalRouter()
{
    LiveLocalRouters().push_back(this);
}

LocalRouter::~LocalRouter()
{
    *mAlive = false;
    RemoveAllHandlers();
    auto& routers = LiveLocalRouters();
    routers.erase(std::find(routers.begin(), routers.end(), this));
}

void LocalRouter::Add(Registrations& list, EventRouterBase& router, const std::string& name, EventHandler* handler)
{
    // The list owns the handler and deletes it when it is undone.
    list.emplace_back(name, handler);
    router.AddHandler(name, handler);
}

void LocalRouter::Undo(Registrations& list, EventRouterBase& router,
                       bool (*match)(const std::string&, const std::string&), const std::string& name)
{
    for (size_t i = 0; i < list.size();)
    {
        if (!match(list[i].first, name))
        {
            ++i;
            continue;
        }
        // Copied out before erase, which would invalidate a reference; the index is not advanced
        // because the next pair moved into slot i.
        auto [eventName, handler] = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        router.RemoveHandler(eventName, handler);
        delete handler;
    }
}

void LocalRouter::RemoveAllHandlers()
{
    // Matches every name, so the empty name passed below is never compared.
    auto any = [](const std::string&, const std::string&) { return true; };
    Undo(mLocal, *this, any, "");
    Undo(mGlobal, GlobalEventRouter::Instance(), any, "");
}

void LocalRouter::RemoveStateHandlers(lua_State* L)
{
    if (!L)
        return;
    // A copy: undoing a handler touches no router list, but stay safe against re-entry.
    const std::vector<LocalRouter*> routers = LiveLocalRouters();
    for (LocalRouter* router : routers)
    {
        for (auto* list : {&router->mLocal, &router->mGlobal})
        {
            // Pairs in mLocal were registered with this router and pairs in mGlobal with the
            // global router, so each is removed from the router that holds it.
            EventRouterBase& target = list == &router->mLocal ? static_cast<EventRouterBase&>(*router)
                                                               : GlobalEventRouter::Instance();
            for (size_t i = 0; i < list->size();)
            {
                auto [eventName, handler] = (*list)[i];
                if (handler->GetLuaState() != L)
                {
                    ++i;
                    continue;
                }
                list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
                target.RemoveHandler(eventName, handler);
                delete handler;
            }
        }
    }
}

void LocalRouter::RegisterLuaApi(lua_State* L)
{
    if (!L)
        return;
    using namespace LuaScript;
    // Exposes this router's Lua entry points to L under these names; each is bound to this router.
    RegisterRoomDispatchObjectObject(L, "AddEventHandler", this, &LocalRouter::LuaAddEventHandler);
    RegisterRoomDispatchObject(L, "TriggerEvent", this, &LocalRouter::LuaTriggerEvent);
    RegisterRoomDispatchObject(L, "RemoveTrigger", this, &LocalRouter::LuaRemoveTrigger);
    RegisterRoomDispatchObjectObject(L, "AddGlobalEventHandler", this, &LocalRouter::LuaAddGlobalEventHandler);
    RegisterRoomDispatchObject(L, "TriggerGlobalEvent", this, &LocalRouter::LuaTriggerGlobalEvent);
    RegisterRoomDispatchObject(L, "RemoveGlobalTrigger", this, &LocalRouter::LuaRemoveGlobalTrigger);
}

void LocalRouter::AddEventHandler(const std::string& name, const std::function<bool()>& handler)
{
    // A fresh handler each time, so adding the same function twice registers it twice.
    Add(mLocal, *this, name, new EventHandler(handler));
}

void LocalRouter::AddGlobalEventHandler(const std::string& name, const std::function<bool()>& handler)
{
    Add(mGlobal, GlobalEventRouter::Instance(), name, new EventHandler(handler));
}

void LocalRouter::RemoveTrigger(const std::string& name)
{
    // Removes every handler whose name matches in any case, Lua-added ones included.
    Undo(mLocal, *this, &SameNameNoCase, name);
}

void LocalRouter::RemoveGlobalTrigger(const std::string& name)
{
    Undo(mGlobal, GlobalEventRouter::Instance(), &SameNameNoCase, name);
}

void LocalRouter::TriggerGlobalEvent(const std::string& name)
{
    GlobalEventRouter::Instance().Trigger(name);
}

EventHandler* LocalRouter::MakeLuaHandler(const luabind::object& function)
{
    // Through the virtual table, as a derived router would have it.
    return new EventHandler([this, function]() { return CallLuaHandler(function); }, function.interpreter());
}

void LocalRouter::LuaAddEventHandler(const luabind::object& name, const luabind::object& function)
{
    // Names other than strings and numbers are ignored; the function is not checked here, so a
    // non-function becomes a handler that always reports not handled.
    if (auto text = EventName(name))
        Add(mLocal, *this, *text, MakeLuaHandler(function));
}

void LocalRouter::LuaAddGlobalEventHandler(const luabind::object& name, const luabind::object& function)
{
    if (auto text = EventName(name))
        Add(mGlobal, GlobalEventRouter::Instance(), *text, MakeLuaHandler(function));
}

void LocalRouter::LuaTriggerEvent(const luabind::object& name)
{
    if (auto text = EventName(name))
        Trigger(*text);
}

void LocalRouter::LuaTriggerGlobalEvent(const luabind::object& name)
{
    if (auto text = EventName(name))
        GlobalEventRouter::Instance().Trigger(*text);
}

void LocalRouter::LuaRemoveTrigger(const luabind::object& name)
{
    // Exact, case-sensitive match, unlike the C++ RemoveTrigger.
    if (auto text = LuaStringName(name))
        Undo(mLocal, *this, &SameName, *text);
}

void LocalRouter::LuaRemoveGlobalTrigger(const luabind::object& name)
{
    if (auto text = LuaStringName(name))
        Undo(mGlobal, GlobalEventRouter::Instance(), &SameName, *text);
}
} // namespace EventSubSystem

/*
 * Keeps one process-wide list of Lua timers, ticks each of them once per Update, and calls a
 * timer's function when its counter reaches the interval. Each walk stamps the timers it has
 * counted, so when a callback changes the list and the walk restarts from the front, no survivor
 * is counted twice. A removal counter tells the walk whether a callback removed timers. Removal
 * moves the last timer into the freed place, so list order is not kept. RegisterTimersModule binds
 * the add and kill functions of the singleton into a state not yet marked as loaded.
 */
#include "scripting/TimerContainer.h"

#include "scripting/CLuaState.h"
#include "scripting/LuaBase.h"
#include "scripting/LuaModules.h"
#include "scripting/MemberDispatch.h"

#include <climits>
#include <cmath>

namespace LuaScript
{
namespace
{
bool IsOfType(const luabind::object& value, int type)
{
    return value.is_valid() && luabind::type(value) == type;
}

// A Lua number truncated toward zero; out-of-range values stop at the int limits.
int ToInterval(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Calls the timer's function; true when the timer stays. After the call the list may have
// changed, so the record is not touched again here.
bool FireTimer(const LuaTimer& timer)
{
    lua_State* L = timer.mCallback.interpreter();
    // With no interpreter the timer is dropped.
    if (!L)
        return false;
    // Read before the call, because the callback may remove or move this record.
    const bool oneShot = timer.mOneShot;
    LuaCallScope scope(L);
    const int top = lua_gettop(L);
    timer.mCallback.push(L);
    bool keep = false;
    // A one-shot timer is never kept. A repeating one stays only when its function returns true;
    // an error, a non-function or any other result drops it.
    if (lua_isfunction(L, -1) && lua_pcall(L, 0, 1, 0) == 0)
        keep = lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1) && !oneShot;
    // Restores the stack to its height before the push, discarding the result or the error
    // message.
    lua_settop(L, top);
    return keep;
}
} // namespace

TimerContainer& TimerContainer::Instance()
{
    static TimerContainer container;
    return container;
}

void TimerContainer::Update()
{
    // Zero is skipped, so a new timer whose mWalk is 0 never looks already counted.
    if (++mWalk == 0)
        ++mWalk;
    const uint32_t walk = mWalk;
    size_t i = 0;
    while (i < mTimers.size())
    {
        LuaTimer& timer = mTimers[i];
        if (timer.mWalk == walk)
        {
            ++i;
            continue;
        }
        timer.mWalk = walk;
        // With interval 3, the counter goes 1, 2, 3 and the timer fires on the third tick. An
        // interval of 1 or less fires on every tick.
        if (++timer.mCounter < timer.mInterval)
        {
            ++i;
            continue;
        }
        timer.mCounter = 0;

        const uint64_t id = timer.mId;
        const uint64_t removalsBefore = mRemovals;
        const bool keep = FireTimer(timer);
        if (mRemovals == removalsBefore)
        {
            // Appends leave the index valid; a removed timer's place is examined again.
            if (keep)
                ++i;
            else
                RemoveAt(i);
            continue;
        }
        // The function removed timers: find this one again and go over the list from the
        // front, passing those this walk has counted.
        if (!keep)
        {
            // Searched by id, because removals may have moved it. If its own callback already
            // killed it, nothing is found.
            for (size_t at = 0; at < mTimers.size(); ++at)
            {
                if (mTimers[at].mId == id)
                {
                    RemoveAt(at);
                    break;
                }
            }
        }
        // Timers appended during the walk still carry stamp 0, so they are ticked in this same
        // Update.
        i = 0;
    }
}

void TimerContainer::Add(const luabind::object& interval, const luabind::object& callback, bool oneShot)
{
    if (!IsOfType(interval, LUA_TNUMBER))
        return;
    LuaTimer timer;
    timer.mInterval = ToInterval(luabind::object_cast<double>(interval));
    timer.mOneShot = oneShot;
    timer.mCallback = callback;
    timer.mId = mNextId++;
    mTimers.push_back(timer);
}

void TimerContainer::AddTimer(const luabind::object& interval, const luabind::object& callback)
{
    Add(interval, callback, false);
}

void TimerContainer::AddOneShotTimer(const luabind::object& interval, const luabind::object& callback)
{
    Add(interval, callback, true);
}

void TimerContainer::KillTimer(const luabind::object& function)
{
    if (IsOfType(function, LUA_TSTRING))
    {
        const std::string name = luabind::object_cast<std::string>(function);
        RemoveIf([&name](const LuaTimer& timer) { return LuaFunctionName(timer.mCallback) == name; });
    }
    else if (IsOfType(function, LUA_TFUNCTION))
    {
        lua_State* L = function.interpreter();
        // Only timers of the caller's interpreter are compared, by raw identity, so both pushes
        // use one stack.
        RemoveIf([L, &function](const LuaTimer& timer) {
            if (timer.mCallback.interpreter() != L)
                return false;
            timer.mCallback.push(L);
            function.push(L);
            const bool same = lua_rawequal(L, -1, -2) != 0;
            lua_pop(L, 2);
            return same;
        });
    }
}

void TimerContainer::RemoveStateTimers(CLuaState* state)
{
    if (state)
        RemoveStateTimers(state->GetLuaState());
}

void TimerContainer::RemoveStateTimers(lua_State* L)
{
    if (L)
        RemoveIf([L](const LuaTimer& timer) { return timer.mCallback.interpreter() == L; });
}

void TimerContainer::RemoveAt(size_t index)
{
    // Requires a valid index, and therefore a non-empty list.
    LuaTimer& last = mTimers.back();
    if (&mTimers[index] != &last)
    {
        LuaTimer& freed = mTimers[index];
        freed.mInterval = last.mInterval;
        freed.mCounter = last.mCounter;
        freed.mOneShot = last.mOneShot;
        // Swapping sends the freed callback into the last slot, where pop_back releases it.
        freed.mCallback.swap(last.mCallback);
        freed.mId = last.mId;
        freed.mWalk = last.mWalk;
    }
    mTimers.pop_back();
    // Every removal path bumps this count, including kills made from inside a callback.
    ++mRemovals;
}

template <class Match>
void TimerContainer::RemoveIf(Match match)
{
    size_t i = 0;
    while (i < mTimers.size())
    {
        // The index is not advanced after a removal, because the timer moved in from the end now
        // sits at i.
        if (match(mTimers[i]))
            RemoveAt(i);
        else
            ++i;
    }
}

void RegisterTimersModule(lua_State* L)
{
    if (!L || IsModuleLoaded(L, "Timers"))
        return;
    TimerContainer* timers = &TimerContainer::Instance();
    RegisterRoomDispatchObjectObject(L, "AddTimer", timers, &TimerContainer::AddTimer);
    RegisterRoomDispatchObjectObject(L, "AddOneShotTimer", timers, &TimerContainer::AddOneShotTimer);
    RegisterRoomDispatchObject(L, "KillTimer", timers, &TimerContainer::KillTimer);
    MarkModuleLoaded(L, "Timers");
}
} // namespace LuaScript

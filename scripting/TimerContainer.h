#pragma once

#include <luabind/object.hpp>

#include <cstdint>
#include <vector>

struct lua_State;

namespace LuaScript
{
class CLuaState;

// A Lua function called after a number of update ticks, once or repeatedly.
struct LuaTimer
{
    int mInterval = 0;
    int mCounter = 0;
    bool mOneShot = false;
    luabind::object mCallback;
    // Which timer this is, and the walk that last counted it: callbacks may reorder the list.
    uint64_t mId = 0;
    uint32_t mWalk = 0;
};

// The one list of timers of every Lua state, counted in update ticks. Removal moves the last
// timer into the freed place.
class TimerContainer
{
public:
    static TimerContainer& Instance();

    TimerContainer() = default;
    TimerContainer(const TimerContainer&) = delete;
    TimerContainer& operator=(const TimerContainer&) = delete;
    virtual ~TimerContainer() = default;

    // One tick on every timer; the due ones fire. Their functions may add, kill and remove
    // timers or destroy states: nothing gone is touched, no survivor is counted twice.
    virtual void Update();
    // A Lua number interval (truncated) adds a timer; anything else adds nothing.
    virtual void AddTimer(const luabind::object& interval, const luabind::object& callback);
    // A function name (every state's timers) or a function (its own state's timers).
    virtual void KillTimer(const luabind::object& function);
    virtual void AddOneShotTimer(const luabind::object& interval, const luabind::object& callback);
    virtual void RemoveStateTimers(CLuaState* state);
    void RemoveStateTimers(lua_State* L);

    size_t GetTimerCount() const { return mTimers.size(); }

private:
    void Add(const luabind::object& interval, const luabind::object& callback, bool oneShot);
    void RemoveAt(size_t index);
    template <class Match>
    void RemoveIf(Match match);

    std::vector<LuaTimer> mTimers;
    uint64_t mNextId = 1;
    uint32_t mWalk = 0;
    // Counts removals, so that a walk notices when a callback reordered the list under it.
    uint64_t mRemovals = 0;
};
} // namespace LuaScript

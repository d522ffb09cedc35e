#pragma once

#include <deque>
#include <sstream>
#include <string>

struct lua_State;

namespace LuaScript
{
// One Lua interpreter with the scripting base, a "print" whose output can be captured, a queue of
// the errors of failed runs, and a reference count kept in the state itself.
class CLuaState
{
public:
    CLuaState();
    CLuaState(const CLuaState&) = delete;
    CLuaState& operator=(const CLuaState&) = delete;
    ~CLuaState();

    lua_State* GetLuaState() const { return mLuaState; }

    bool RunString(std::string text);
    // "name" runs name.lua, else name.lub; ".lua" and ".lub" names must exist; others are read
    // as they stand.
    bool RunFile(std::string fileName);
    // Oldest first; "(no errors)" when none is queued.
    std::string PopError();
    bool HasErrors() const { return !mErrors.empty(); }
    void SetCaptureOutput(bool capture) { mCaptureOutput = capture; }
    // The next captured line without its newline; empty when nothing is left.
    std::string ReadCapturedLine();
    // False only for text holding "function" that fails to compile: the console keeps reading.
    bool CheckSyntax(std::string text);

    void AddRef();
    void Release();
    int GetRefCount() const;

private:
    bool Run(const char* bytes, size_t size, const std::string& chunkName);

    lua_State* mLuaState = nullptr;
    std::deque<std::string> mErrors;
    bool mCaptureOutput = true;
    std::stringstream mCapturedOutput;
};

// Counts the program's calls into a Lua state. A state whose wrapper is destroyed while a call
// into it is in progress (a timer closing its own room, say) is closed when the last call ends.
class LuaCallScope
{
public:
    explicit LuaCallScope(lua_State* L);
    LuaCallScope(const LuaCallScope&) = delete;
    LuaCallScope& operator=(const LuaCallScope&) = delete;
    ~LuaCallScope();

private:
    lua_State* mLuaState;
};

// Drops the timers and event handlers of the state and closes it, now or, while a call into it
// is in progress, when the last one ends.
void CloseLuaState(lua_State* L);
} // namespace LuaScript

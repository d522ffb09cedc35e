/*
 * Wraps one Lua interpreter and runs chunks in it, queuing each failure's text in an error list.
 * The constructor opens the standard libraries and the program's bindings, and counts one
 * reference in a global of the state. Each run can point standard output into a captured stream
 * and installs the print override. It then loads and calls the chunk inside a LuaCallScope, and
 * restores the stack top on every path. LuaCallScope and CloseLuaState share a per-state record of
 * open calls. A state closed during a call loses its timers and handlers at once, but the state
 * itself is closed only when the outermost call ends.
 */
#include "scripting/CLuaState.h"

#include "framework/base/util/Buffer.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "scripting/EventRouter.h"
#include "scripting/LuaBase.h"
#include "scripting/LuaCFunction.h"
#include "scripting/LuaModules.h"
#include "scripting/TimerContainer.h"

#include <lualib.h>

#include <algorithm>
#include <iostream>
#include <unordered_map>
#include <vector>

namespace LuaScript
{
namespace
{
// Global holding the reference count inside the state itself; a value that is not a number is read
// as no count.
const char kRefCountGlobal[] = "__CLuaState_RefCount";

// Every argument through tostring, tab-separated, handed to "print_cout" as one line. Installed
// again before each run, so a script's own "print" lasts only until the next run.
const char kPrintOverride[] =
    "local tostring, select, concat, out = tostring, select, table.concat, print_cout\n"
    "function print(...)\n"
    "  local n = select('#', ...)\n"
    "  local parts = {}\n"
    "  for i = 1, n do parts[i] = tostring((select(i, ...))) end\n"
    "  out(concat(parts, '\\t', 1, n))\n"
    "end\n";

// Writes the text with its length, so embedded zero bytes are kept, then ends the line;
// luaL_checklstring raises a Lua error for an argument that is neither string nor number.
int PrintCout(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    std::cout.write(text, static_cast<std::streamsize>(length));
    std::cout << '\n';
    return 0;
}

// Standard output goes into the captured stream for the run; nested runs restore in reverse.
class CoutRedirect
{
public:
    // Only an active redirect swaps the buffer and saves the old one; an inactive one leaves
    // std::cout untouched in both constructor and destructor.
    CoutRedirect(bool active, std::stringstream& target)
        : mSaved(active ? std::cout.rdbuf(target.rdbuf()) : nullptr), mActive(active)
    {
    }
    ~CoutRedirect()
    {
        if (mActive)
        {
            // Flushed before the swap back, so text still buffered lands in the captured stream
            // rather than the terminal.
            std::cout.flush();
            std::cout.rdbuf(mSaved);
        }
    }

private:
    std::streambuf* mSaved;
    bool mActive;
};

struct StateCalls
{
    // Number of LuaCallScope objects currently open on the state, nested ones included.
    int mDepth = 0;
    // Set by CloseLuaState when the state must be closed once the depth falls to zero.
    bool mCloseWhenIdle = false;
};

// Main thread only, like every Lua state.
std::unordered_map<lua_State*, StateCalls>& CallsInProgress()
{
    static std::unordered_map<lua_State*, StateCalls> calls;
    return calls;
}

// Timers and handlers go first, so none is left holding the state after lua_close frees it.
void DropStateAndClose(lua_State* L)
{
    TimerContainer::Instance().RemoveStateTimers(L);
    EventSubSystem::LocalRouter::RemoveStateHandlers(L);
    lua_close(L);
}
} // namespace

LuaCallScope::LuaCallScope(lua_State* L) : mLuaState(L)
{
    // operator[] creates the record at depth 0 for the first call into a state.
    ++CallsInProgress()[L].mDepth;
}

LuaCallScope::~LuaCallScope()
{
    auto& calls = CallsInProgress();
    auto it = calls.find(mLuaState);
    // Relies on the record made by the constructor; an inner scope only lowers the depth, and the
    // outermost one finishes the job.
    if (--it->second.mDepth > 0)
        return;
    const bool close = it->second.mCloseWhenIdle;
    // The record is erased before closing, so the map keeps no key for a freed state.
    calls.erase(it);
    if (close)
        DropStateAndClose(mLuaState);
}

void CloseLuaState(lua_State* L)
{
    auto& calls = CallsInProgress();
    auto it = calls.find(L);
    if (it != calls.end())
    {
        // Whatever the running call still adds is dropped when it ends.
        TimerContainer::Instance().RemoveStateTimers(L);
        EventSubSystem::LocalRouter::RemoveStateHandlers(L);
        it->second.mCloseWhenIdle = true;
        return;
    }
    DropStateAndClose(L);
}

CLuaState::CLuaState()
{
    mLuaState = luaL_newstate();
    luaL_openlibs(mLuaState);
    OpenLuaBindings(mLuaState);
    AddRef();
    mCaptureOutput = true;
}

CLuaState::~CLuaState()
{
    // With one wrapper the count goes 1 to 0 and the state is closed; after one extra AddRef it
    // goes 2 to 1 and the state stays open.
    Release();
    if (GetRefCount() <= 0 && mLuaState)
        CloseLuaState(mLuaState);
    mLuaState = nullptr;
}

void CLuaState::AddRef()
{
    if (!mLuaState)
        return;
    lua_getglobal(mLuaState, kRefCountGlobal);
    // Missing count reads as 0, so the first AddRef stores 1.
    const int count = lua_type(mLuaState, -1) == LUA_TNUMBER ? static_cast<int>(lua_tonumber(mLuaState, -1)) + 1 : 1;
    lua_pop(mLuaState, 1);
    lua_pushnumber(mLuaState, count);
    lua_setglobal(mLuaState, kRefCountGlobal);
}

void CLuaState::Release()
{
    if (!mLuaState)
        return;
    lua_getglobal(mLuaState, kRefCountGlobal);
    const int count = lua_type(mLuaState, -1) == LUA_TNUMBER ? static_cast<int>(lua_tonumber(mLuaState, -1)) - 1 : 1;
    lua_pop(mLuaState, 1);
    lua_pushnumber(mLuaState, count);
    lua_setglobal(mLuaState, kRefCountGlobal);
}

int CLuaState::GetRefCount() const
{
    if (!mLuaState)
        return 0;
    lua_getglobal(mLuaState, kRefCountGlobal);
    const int count = lua_type(mLuaState, -1) == LUA_TNUMBER ? static_cast<int>(lua_tonumber(mLuaState, -1)) : 0;
    lua_pop(mLuaState, 1);
    return count;
}

bool CLuaState::RunString(std::string text)
{
    // The source text doubles as the chunk name that Lua puts into its error messages.
    return Run(text.data(), text.size(), text);
}

bool CLuaState::RunFile(std::string fileName)
{
    // Example: "init" runs init.lua if it exists, else init.lub; "init.lua" must exist; "init.txt"
    // goes straight to the reader without an existence check.
    const std::string extension = Lumo::ToLowerCase(Lumo::GetFileExtension(fileName));
    if (extension == ".lua" || extension == ".lub")
    {
        if (!LuaFileExists(fileName))
            return false;
    }
    else if (extension.empty())
    {
        if (LuaFileExists(fileName + ".lua"))
            fileName += ".lua";
        else if (LuaFileExists(fileName + ".lub"))
            fileName += ".lub";
        else
            return false;
    }

    Lumo::Buffer buffer;
    std::string error;
    if (!ReadScriptFile(fileName, buffer, &error))
    {
        // A failed read with empty error text returns false with nothing queued.
        if (!error.empty())
            mErrors.push_back(error);
        return false;
    }
    const char* bytes = reinterpret_cast<const char*>(buffer.GetDataPtr());
    // An empty buffer may have no data pointer; "" gives luaL_loadbuffer a valid pointer for a
    // zero-length chunk.
    return Run(bytes ? bytes : "", static_cast<size_t>(buffer.GetDataLen()), fileName);
}

bool CLuaState::Run(const char* bytes, size_t size, const std::string& chunkName)
{
    lua_State* L = mLuaState;
    if (!L)
        return false;
    // Constructed before the call scope, so it is destroyed after it: output is restored only once
    // the scope has ended, even when that scope closes the state.
    CoutRedirect redirect(mCaptureOutput, mCapturedOutput);
    LuaCallScope scope(L);
    const int top = lua_gettop(L);
    try
    {
        // print_cout is registered once per state; the module mark stops re-registration on later
        // runs.
        if (!IsModuleLoaded(L, "print_cout"))
        {
            lua_register(L, "print_cout", &GuardedCFunction<PrintCout>);
            MarkModuleLoaded(L, "print_cout");
        }
        // A failing override is queued as an error but the chunk still runs.
        if (luaL_dostring(L, kPrintOverride) != 0)
        {
            mErrors.push_back(LuaErrorText(L));
            lua_settop(L, top);
        }

        // Any results the chunk returns are discarded by the settop that follows.
        int status = luaL_loadbuffer(L, bytes, size, chunkName.c_str());
        if (status == 0)
            status = lua_pcall(L, 0, LUA_MULTRET, 0);
        if (status != 0)
        {
            mErrors.push_back(LuaErrorText(L));
            lua_settop(L, top);
            return false;
        }
        lua_settop(L, top);
        return true;
    }
    catch (const std::exception& e)
    {
        // C++ exceptions thrown through Lua calls are queued by message; others are swallowed, and
        // both paths restore the stack and return false.
        mErrors.push_back(e.what());
    }
    catch (...)
    {
    }
    lua_settop(L, top);
    return false;
}

std::string CLuaState::PopError()
{
    if (mErrors.empty())
        return "(no errors)";
    std::string text = std::move(mErrors.front());
    mErrors.pop_front();
    return text;
}

std::string CLuaState::ReadCapturedLine()
{
    std::string line;
    // Peeking at the end sets eofbit, which would make every later getline fail even after new
    // output; the clear keeps the stream readable.
    if (mCapturedOutput.peek() != std::char_traits<char>::eof())
        std::getline(mCapturedOutput, line);
    if (mCapturedOutput.peek() == std::char_traits<char>::eof())
        mCapturedOutput.clear();
    return line;
}

bool CLuaState::CheckSyntax(std::string text)
{
    // Only text that contains "function" in any case is compiled; all other text reports true.
    if (!mLuaState || Lumo::ToLowerCase(text).find("function") == std::string::npos)
        return true;
    // Loading pushes either the compiled chunk or an error message, so exactly one value is
    // popped; only a syntax error gives false, and other load failures give true.
    const int status = luaL_loadbuffer(mLuaState, text.data(), text.size(), text.c_str());
    lua_pop(mLuaState, 1);
    return status != LUA_ERRSYNTAX;
}
} // namespace LuaScript

#pragma once

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakInterface.h"
#include "scripting/CLuaState.h"
#include "support/TempFolder.h"

#include <lua.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ScriptTest
{
// Standard output collected for the life of the object (output of timers and handlers, which
// run outside any captured run).
class CoutCollector
{
public:
    CoutCollector() : mSaved(std::cout.rdbuf(mStream.rdbuf())) {}
    ~CoutCollector() { std::cout.rdbuf(mSaved); }
    std::string Text() const { return mStream.str(); }

private:
    std::stringstream mStream;
    std::streambuf* mSaved;
};

// Runs the test inside a fresh temporary folder, so loose script files resolve against it.
class ScopedWorkFolder
{
public:
    ScopedWorkFolder() : mSaved(std::filesystem::current_path()) { std::filesystem::current_path(mFolder.Path()); }
    ~ScopedWorkFolder() { std::filesystem::current_path(mSaved); }
    const TestSupport::TempFolder& Folder() const { return mFolder; }
    std::string Write(const std::string& name, const std::string& text) const { return mFolder.WriteFile(name, text); }

private:
    TestSupport::TempFolder mFolder;
    std::filesystem::path mSaved;
};

// A pack interface of the test's own in place of the process's one, which comes back after.
class ScopedPakInterface
{
public:
    explicit ScopedPakInterface(const std::string& phrase) : mSaved(GetProcessPakInterface())
    {
        if (mSaved)
            UnregisterProcessPakInterface(mSaved);
        mInterface = std::make_unique<PakInterface>(phrase);
    }
    ~ScopedPakInterface()
    {
        mInterface.reset();
        if (mSaved)
            RegisterProcessPakInterface(mSaved);
    }
    PakInterface* operator->() { return mInterface.get(); }

private:
    PakInterface* mSaved;
    std::unique_ptr<PakInterface> mInterface;
};

// Every captured line of the state, in order.
inline std::vector<std::string> CapturedLines(LuaScript::CLuaState& lua)
{
    std::vector<std::string> lines;
    for (std::string line = lua.ReadCapturedLine(); !line.empty(); line = lua.ReadCapturedLine())
        lines.push_back(line);
    return lines;
}

// Every queued error, oldest first.
inline std::vector<std::string> Errors(LuaScript::CLuaState& lua)
{
    std::vector<std::string> errors;
    while (lua.HasErrors())
        errors.push_back(lua.PopError());
    return errors;
}

inline std::string GlobalText(LuaScript::CLuaState& lua, const char* name)
{
    lua_State* L = lua.GetLuaState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string result = text ? text : "<nil>";
    lua_pop(L, 1);
    return result;
}

inline double GlobalNumber(LuaScript::CLuaState& lua, const char* name)
{
    lua_State* L = lua.GetLuaState();
    lua_getglobal(L, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}
} // namespace ScriptTest

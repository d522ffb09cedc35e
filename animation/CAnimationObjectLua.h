#pragma once

#include <luabind/object_fwd.hpp>

#include <functional>
#include <string>

struct lua_State;

namespace LumoAnimation
{
// "Particles{...}": what a script says of a particle effect. The rooms start the effect.
class LuaParticleDef
{
public:
    std::string mParticleFile;
    int mCount = 1;
    bool mFlag = false;

    LuaParticleDef() = default;
    // Keys are not looked at: a string is the file, a number the count, a boolean the flag; the
    // last visited of each type wins.
    explicit LuaParticleDef(const luabind::object& table);
};

// The module "AnimationObject": the classes "KeyFrame", "CAnimationObject" and "Particles".
void RegisterAnimationObjectModule(lua_State* L);
// Puts the registrar above in place of the scripting host's stand-in, so that "RequireModule"
// reaches it. Called once by the program before its scripts run.
void InstallAnimationObjectModule();

// Table walking for the table constructors.
enum class LuaValue
{
    Other,
    String,
    Number,
    Boolean,
    Userdata
};
LuaValue LuaValueType(const luabind::object& value);
std::string LuaString(const luabind::object& value);
double LuaNumber(const luabind::object& value);
bool LuaBoolean(const luabind::object& value);
// Visits every pair of a table in Lua's order, the key as text the way Lua's tostring gives a
// string or a number (array entries have keys "1", "2", ...); other keys give an empty text.
// Nothing is visited when the value is not a table.
void ForEachTablePair(const luabind::object& table,
                      const std::function<void(const std::string& key, const luabind::object& value)>& visit);
} // namespace LumoAnimation

// The module "AnimationObject" and the table walking of the animation objects' constructors.
#include "animation/CAnimationObjectLua.h"

#include "animation/CAnimationObject.h"
#include "animation/SpriteMath.h"
#include "scripting/LuaModules.h"

#include <luabind/luabind.hpp>

namespace LumoAnimation
{
LuaValue LuaValueType(const luabind::object& value)
{
    // Light userdata, nil, tables and functions all fall to Other.
    switch (luabind::type(value))
    {
    case LUA_TSTRING:
        return LuaValue::String;
    case LUA_TNUMBER:
        return LuaValue::Number;
    case LUA_TBOOLEAN:
        return LuaValue::Boolean;
    case LUA_TUSERDATA:
        return LuaValue::Userdata;
    default:
        return LuaValue::Other;
    }
}

// luabind's object_cast throws cast_failed on a mismatched type, so callers check LuaValueType
// first.
std::string LuaString(const luabind::object& value) { return luabind::object_cast<std::string>(value); }

double LuaNumber(const luabind::object& value) { return luabind::object_cast<double>(value); }

bool LuaBoolean(const luabind::object& value) { return luabind::object_cast<bool>(value); }

void ForEachTablePair(const luabind::object& table,
                      const std::function<void(const std::string& key, const luabind::object& value)>& visit)
{
    // A value that is not a table visits nothing.
    if (luabind::type(table) != LUA_TTABLE)
        return;
    lua_State* L = table.interpreter();
    for (luabind::iterator it(table), end; it != end; ++it)
    {
        std::string key;
        const luabind::object keyObject = it.key();
        // String keys are taken as text, number keys as their text form, so array index 1 arrives
        // as "1"; keys of any other type arrive as an empty string.
        keyObject.push(L);
        // Converting the pushed copy leaves the key itself a number.
        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            key.assign(text, length);
        }
        // The pushed key is popped before the visit, keeping the Lua stack balanced.
        lua_pop(L, 1);
        visit(key, *it);
    }
}

LuaParticleDef::LuaParticleDef(const luabind::object& table)
{
    // Keys are ignored and values sorted by type: a string sets the file, a number the count, a
    // boolean the flag. Particles{"name", 20, true} sets all three; with several values of one
    // type, the last one walked wins.
    ForEachTablePair(table, [this](const std::string&, const luabind::object& value) {
        switch (LuaValueType(value))
        {
        case LuaValue::String:
            mParticleFile = LuaString(value);
            break;
        case LuaValue::Number:
            mCount = SaturateToInt(LuaNumber(value));
            break;
        case LuaValue::Boolean:
            mFlag = LuaBoolean(value);
            break;
        default:
            break;
        }
    });
}

namespace
{
// Integer arguments arrive as Lua numbers; they are converted here without leaving int's range.
void LuaSetAlpha(CAnimationObject& object, double alpha) { object.SetAlpha(SaturateToInt(alpha)); }
void LuaSetShade(CAnimationObject& object, double shade) { object.SetShade(SaturateToInt(shade)); }
bool LuaContainsClick(const CAnimationObject& object, double x, double y)
{
    // Both coordinates saturate into int range before the hit test.
    return object.ContainsClick(SaturateToInt(x), SaturateToInt(y));
}
float LuaGetSceneTime(const CAnimationObject& object) { return object.GetSceneTime(); }
} // namespace

void RegisterAnimationObjectModule(lua_State* L)
{
    // A null state is ignored, and a state already marked loaded is not registered twice.
    if (L == nullptr || LuaScript::IsModuleLoaded(L, "AnimationObject"))
        return;
    // The base types module is registered first, since these methods take and return its point
    // types.
    LuaScript::RegisterLumoTypesModule(L);
    using luabind::class_;
    using luabind::constructor;
    using Object = CAnimationObject;
    // Declaring the bases lets a CAnimationObject value convert where a KeyFrame is expected, so
    // the constructor's second pass also takes one as a key frame.
    luabind::module(L)[
        class_<CAnimationObjectState>("KeyFrame").def(constructor<const luabind::object&>()),
        class_<Object, luabind::bases<CAnimationObjectState, LuaScript::LuaComposite>>("CAnimationObject")
            .def(constructor<const luabind::object&>())
            .def("ClearAllKeyFrames", &Object::ClearAllKeyFrames)
            .def("ContainsClick", &LuaContainsClick)
            .def("GetAdditive", &Object::GetAdditive)
            .def("GetAlpha", &Object::GetAlpha)
            .def("GetImagePath", &Object::GetImagePath)
            .def("GetItemRotationCenter", &Object::GetItemRotationCenter)
            .def("GetName", &Object::GetName)
            .def("GetPosition", &Object::GetPosition)
            .def("GetRotationDegrees", &Object::GetRotationDegrees)
            .def("GetRotationRadians", &Object::GetRotationRadians)
            .def("GetSceneTime", &LuaGetSceneTime)
            .def("GetShade", &Object::GetShade)
            .def("GetXScale", &Object::GetXScale)
            .def("GetYScale", &Object::GetYScale)
            .def("IsAnimationFinished", &Object::IsAnimationFinished)
            .def("IsDecoration", &Object::IsDecoration)
            .def("isMirroredX", &Object::isMirroredX)
            .def("isMirroredY", &Object::isMirroredY)
            .def("isVisible", &Object::isVisible)
            .def("RestartAnimation", &Object::RestartAnimation)
            .def("SaveKeyFrame", &Object::SaveKeyFrame)
            .def("SetAdditive", &Object::SetAdditive)
            .def("SetAlpha", &LuaSetAlpha)
            .def("SetAnimationFinished", &Object::SetAnimationFinished)
            .def("SetDecoration", &Object::SetDecoration)
            .def("SetImagePath", &Object::SetImagePath)
            .def("SetItemRotationCenter", &Object::SetItemRotationCenter)
            .def("SetMirroredX", &Object::SetMirroredX)
            .def("SetMirroredY", &Object::SetMirroredY)
            .def("SetName", &Object::SetName)
            .def("SetPosition", &Object::SetPosition)
            .def("SetRotationDegrees", &Object::SetRotationDegrees)
            .def("SetRotationRadians", &Object::SetRotationRadians)
            .def("SetShade", &LuaSetShade)
            .def("SetVisible", &Object::SetVisible)
            .def("SetXScale", &Object::SetXScale)
            .def("SetYScale", &Object::SetYScale)
            .def("SyncTween", &Object::SyncTween)
            .def("ToggleAdditive", &Object::ToggleAdditive),
        class_<LuaParticleDef>("Particles").def(constructor<const luabind::object&>())];
    // The mark is set only after the classes are registered.
    LuaScript::MarkModuleLoaded(L, "AnimationObject");
}

void InstallAnimationObjectModule()
{
    // Records RegisterAnimationObjectModule under the name "AnimationObject"; nothing is
    // registered in any Lua state here.
    LuaScript::SetModuleRegistrar("AnimationObject", &RegisterAnimationObjectModule);
}
} // namespace LumoAnimation

#pragma once

#include "SpriteTestSupport.h"

#include "animation/CAnimationObject.h"
#include "animation/CAnimationObjectLua.h"
#include "scripting/CLuaState.h"
#include "scripting/ScriptTest.h"

#include <luabind/luabind.hpp>

#include <sstream>
#include <string>

namespace AnimationObjectTest
{
// The application with a few fake images, and Lua states that know the module.
class ObjectFixture : public SpriteTest::SpriteFixture
{
protected:
    ObjectFixture()
    {
        LumoAnimation::InstallAnimationObjectModule();
        AddImage("images/a", SpriteTest::Solid(100, 50, 0xFFFFFFFF));
        AddImage("images/b", SpriteTest::Solid(40, 40, 0xFF00FF00));
        AddImage("images/strip", SpriteTest::Solid(400, 100, 0xFFFF0000));
    }

    // A state with the module required; the script must run.
    std::unique_ptr<LuaScript::CLuaState> NewLua(const std::string& script = "")
    {
        auto lua = std::make_unique<LuaScript::CLuaState>();
        EXPECT_TRUE(lua->RunString("RequireModule('AnimationObject')\n" + script)) << lua->PopError();
        return lua;
    }

    template <typename T>
    static T* Global(LuaScript::CLuaState& lua, const char* name)
    {
        return luabind::object_cast<T*>(luabind::globals(lua.GetLuaState())[name]);
    }
};

// The element the writer writes for the object, as text.
inline std::string WriteElement(LumoAnimation::AnimationKeyFrame& frame, const TestSupport::TempFolder& folder)
{
    const std::string path = folder / "written.xml";
    {
        Lumo::XMLWriter writer;
        EXPECT_TRUE(writer.OpenFile(path));
        EXPECT_TRUE(frame.WriteXML(&writer));
        EXPECT_TRUE(writer.CloseFile());
    }
    return TestSupport::TempFolder::ReadFile(path);
}

inline std::string LuaText(LumoAnimation::CAnimationObjectState& state)
{
    std::ostringstream out;
    state.WriteLua(out);
    return out.str();
}
} // namespace AnimationObjectTest

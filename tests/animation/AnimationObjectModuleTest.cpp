/*
 * Tests the Lua binding of CAnimationObject: requiring its module, the table constructor with
 * KeyFrame entries, the bound methods, the Particles definition constructor, and the composite
 * parent and children fields. Each test gets a Lua state from ObjectFixture and runs script text.
 * It then reads globals back as text, numbers or the bound C++ objects and checks their fields.
 * The last test binds an object owned by C++ and shows that it outlives the state that used it.
 */
#include "AnimationObjectTestSupport.h"

#include "scripting/LuaModules.h"

namespace
{
using AnimationObjectTest::ObjectFixture;
using LumoAnimation::CAnimationObject;
using LumoAnimation::LuaParticleDef;
using ScriptTest::GlobalNumber;
using ScriptTest::GlobalText;

TEST_F(ObjectFixture, RequiringTheModuleRegistersOnceAndBringsLumoTypes)
{
    LuaScript::CLuaState lua;
    lua_State* L = lua.GetLuaState();
    EXPECT_FALSE(LuaScript::IsModuleLoaded(L, "LumoTypes"));
    // The module name matches in any case, and a second require leaves the same class value, so
    // first equals CAnimationObject.
    ASSERT_TRUE(lua.RunString("RequireModule('animationOBJECT') first = CAnimationObject\n"
                              "RequireModule('AnimationObject') same = tostring(first == CAnimationObject)"));
    EXPECT_TRUE(LuaScript::IsModuleLoaded(L, "AnimationObject"));
    EXPECT_TRUE(LuaScript::IsModuleLoaded(L, "LumoTypes"));
    EXPECT_EQ("true", GlobalText(lua, "same"));
    // A null state is passed; the test only requires the call to return.
    LumoAnimation::RegisterAnimationObjectModule(nullptr);
}

TEST_F(ObjectFixture, ScriptBuildsObjectsWithKeyFramesAndCallsEveryMethod)
{
    // door covers every method. plain is built from a bare number instead of a table. The
    // Particles calls cover positional, named, numeric and non-table arguments.
    auto lua = NewLua(R"(
        door = CAnimationObject{ name = 'door', path = 'images/a', position = '200,100', decoration = 'TRUE',
                                 r_shade = 7, loop = true, time = 9,
                                 KeyFrame{ time = 1, position = '300,100', alpha = 0 },
                                 KeyFrame{ time = 2, position = '300,300' } }
        plain = CAnimationObject(5)
        r = {}
        r.name = door:GetName()
        r.path = door:GetImagePath()
        r.x = door:GetPosition().mX
        r.inside = door:ContainsClick(200, 100)
        r.outside = door:ContainsClick(10, 10)
        door:SetPosition(FPoint(10, 20))
        r.moved = door:GetPosition().mY
        door:SetAlpha(256)
        r.alpha = door:GetAlpha()
        door:SetAlpha(1e20)
        r.bigalpha = door:GetAlpha()
        door:SetShade(300)
        r.shade = door:GetShade()
        r.toggled = door:ToggleAdditive()
        r.additive = door:GetAdditive()
        door:SetAdditive(false)
        door:SetDecoration(true)
        r.decoration = door:IsDecoration()
        door:SetImagePath('other')
        r.newpath = door:GetImagePath()
        door:SetItemRotationCenter(FPoint(1, 2))
        r.centre = door:GetItemRotationCenter().mY
        door:SetMirroredX(true) door:SetMirroredY(true)
        r.mirrors = door:isMirroredX() and door:isMirroredY()
        door:SetName('door2')
        door:SetRotationDegrees(180)
        r.radians = door:GetRotationRadians()
        door:SetRotationRadians(0.5)
        r.degrees = door:GetRotationDegrees()
        door:SetVisible(false)
        r.visible = door:isVisible()
        door:SetXScale(2) door:SetYScale(3)
        r.scales = door:GetXScale() + door:GetYScale()
        r.time = door:GetSceneTime()
        r.finished = door:IsAnimationFinished()
        door:SetAnimationFinished(true)
        r.finished2 = door:IsAnimationFinished()
        door:RestartAnimation()
        door:SaveKeyFrame(4)
        door:SyncTween()
        door:ClearAllKeyFrames()
        fire = Particles{ 'sparks.psi', true }
        fire2 = Particles{ flag = true, file = 'smoke.psi' }
        counts = Particles{ 3, 5 }
        none = Particles('x')
    )");
    const auto text = [&lua](const std::string& name) {
        EXPECT_TRUE(lua->RunString("result = tostring(" + name + ")")) << lua->PopError();
        return GlobalText(*lua, "result");
    };
    EXPECT_EQ("door", text("r.name"));
    EXPECT_EQ("images/a", text("r.path"));
    EXPECT_EQ("200", text("r.x"));
    EXPECT_EQ("true", text("r.inside"));
    EXPECT_EQ("false", text("r.outside"));
    EXPECT_EQ("20", text("r.moved"));
    // SetAlpha(256) reads back 0 and SetShade(300) reads back 44, each 256 lower, while
    // SetAlpha(1e20) gives 255.
    EXPECT_EQ("0", text("r.alpha"));
    EXPECT_EQ("255", text("r.bigalpha"));
    EXPECT_EQ("44", text("r.shade"));
    // ToggleAdditive returns nothing to Lua, yet it did switch additive on.
    EXPECT_EQ("nil", text("r.toggled"));
    EXPECT_EQ("true", text("r.additive"));
    EXPECT_EQ("true", text("r.decoration"));
    EXPECT_EQ("other", text("r.newpath"));
    EXPECT_EQ("2", text("r.centre"));
    EXPECT_EQ("true", text("r.mirrors"));
    // 180 degrees reads back as pi radians, and 0.5 radians as about 28.6479 degrees.
    EXPECT_NEAR(3.14159, std::stod(text("r.radians")), 1e-4);
    EXPECT_NEAR(28.6479, std::stod(text("r.degrees")), 1e-3);
    EXPECT_EQ("false", text("r.visible"));
    // The scales 2 and 3 are read back and summed.
    EXPECT_EQ("5", text("r.scales"));
    EXPECT_EQ("0", text("r.time")); // "time" has no lasting effect on an object
    EXPECT_EQ("false", text("r.finished"));
    EXPECT_EQ("true", text("r.finished2"));

    // After the script, ClearAllKeyFrames has left no key frames. The finished flag set before
    // RestartAnimation is still set, and SetAdditive(false) undid the toggle.
    auto* door = Global<CAnimationObject>(*lua, "door");
    EXPECT_EQ("door2", door->GetName());
    EXPECT_TRUE(door->mKeyFrames.empty());
    EXPECT_TRUE(door->IsAnimationFinished());
    EXPECT_FALSE(door->GetAdditive());

    // The constructor's own rules, on a fresh object.
    ASSERT_TRUE(lua->RunString(R"(
        gate = CAnimationObject{ name = 'gate', path = 'images/a', position = '200,100', decoration = 'TRUE',
                                 r_shade = 7, loop = true, time = 9,
                                 KeyFrame{ time = 1, position = '300,100' }, KeyFrame{ time = 2 } }
        flagged = CAnimationObject{ decoration = true, g_shade = 300.5, rotation = 2 }
    )")) << lua->PopError();
    auto* gate = Global<CAnimationObject>(*lua, "gate");
    // Three key frames: one at time 0 made from the object's own name and position, then the two
    // listed.
    ASSERT_EQ(3u, gate->mKeyFrames.size());
    EXPECT_EQ(0.0f, gate->mKeyFrames[0].GetSceneTime());
    EXPECT_EQ(Lumo::FPoint(200, 100), gate->mKeyFrames[0].mPosition);
    EXPECT_EQ("gate", gate->mKeyFrames[0].mName);
    EXPECT_EQ(1.0f, gate->mKeyFrames[1].GetSceneTime());
    EXPECT_EQ(2.0f, gate->mKeyFrames[2].GetSceneTime());
    // A 100 by 50 image centred on 200,100 gives a left edge of 150 and a top of 75.
    EXPECT_EQ(Lumo::Rect(150, 75, 100, 50), gate->mBounds); // the position met the loaded image
    EXPECT_FALSE(gate->mDecoration);                        // the Lua string "TRUE" is not "true"
    EXPECT_EQ(7, gate->mRedShade);
    EXPECT_TRUE(gate->GetLoop());
    // time = 9 leaves the scene time at 0.
    EXPECT_EQ(0.0f, gate->GetSceneTime());
    gate->UpdateTween(0.5f);
    // Halfway from 200,100 at time 0 to 300,100 at time 1 gives 250,100.
    EXPECT_EQ(Lumo::FPoint(250, 100), gate->GetPosition());
    auto* flagged = Global<CAnimationObject>(*lua, "flagged");
    EXPECT_TRUE(flagged->mDecoration);
    // g_shade 300.5 becomes 300: it is truncated, not reduced by 256 the way SetShade's value was.
    EXPECT_EQ(300, flagged->mGreenShade);
    EXPECT_EQ(2.0, flagged->mRotation);
    EXPECT_TRUE(flagged->mKeyFrames.empty());
    auto* plain = Global<CAnimationObject>(*lua, "plain");
    // A number argument gives an object named "(null)" with no key frames.
    EXPECT_EQ("(null)", plain->GetName());
    EXPECT_TRUE(plain->mKeyFrames.empty());

    struct ParticleCase
    {
        const char* name;
        const char* file;
        int count;
        bool flag;
    };
    // Two strings-and-flags forms give the file and flag. Of the two numbers 3 and 5, the count is
    // 5. A string argument instead of a table leaves an empty file, count 1 and flag false.
    const ParticleCase particles[] = {
        {"fire", "sparks.psi", 1, true},
        {"fire2", "smoke.psi", 1, true},
        {"counts", "", 5, false},
        {"none", "", 1, false},
    };
    for (const ParticleCase& c : particles)
    {
        const LuaParticleDef* def = Global<LuaParticleDef>(*lua, c.name);
        ASSERT_NE(nullptr, def) << c.name;
        EXPECT_EQ(c.file, def->mParticleFile) << c.name;
        EXPECT_EQ(c.count, def->mCount) << c.name;
        EXPECT_EQ(c.flag, def->mFlag) << c.name;
    }
}

TEST_F(ObjectFixture, ObjectsAreCompositesWithParentAndChildren)
{
    CAnimationObject owned = CAnimationObject();
    owned.SetName("owned");
    auto lua = NewLua();
    // Bound by pointer, so the script's calls change this C++ object.
    luabind::globals(lua->GetLuaState())["owned"] = &owned;
    // Field lookup runs in three steps. door.knob comes from door's own children. door.lamp,
    // missing there, is found among the parent room's children. door.mine is a plain field. owned
    // takes a parent without __regcomposite being called on it.
    ASSERT_TRUE(lua->RunString(R"(
        room = CAnimationObject{ name = 'room' }
        door = CAnimationObject{ name = 'door' }
        __regcomposite(door)
        door.parent = room
        room.children.lamp = 'lamp'
        door.children.knob = 'brass'
        door.mine = 42
        knob = door.knob
        lamp = door.lamp
        mine = door.mine
        parentname = door.parent:GetName()
        owned:SetAlpha(256)
        owned.parent = room
        ownedparent = owned.parent:GetName()
        ownedname = owned:GetName()
    )")) << lua->PopError();
    EXPECT_EQ("brass", GlobalText(*lua, "knob"));
    EXPECT_EQ("lamp", GlobalText(*lua, "lamp"));
    EXPECT_EQ(42.0, GlobalNumber(*lua, "mine"));
    EXPECT_EQ("room", GlobalText(*lua, "parentname"));
    EXPECT_EQ("room", GlobalText(*lua, "ownedparent"));
    EXPECT_EQ("owned", GlobalText(*lua, "ownedname"));
    // The alpha of 256 set from Lua reads back as 0 on the C++ side.
    EXPECT_EQ(0, owned.GetAlpha());

    auto* door = Global<CAnimationObject>(*lua, "door");
    const std::string parentName = luabind::call_member<std::string>(door->GetParent(), "GetName");
    EXPECT_EQ("room", parentName);
    EXPECT_EQ("brass", luabind::object_cast<std::string>(door->GetChildren()["knob"]));

    // The program's object outlives the state that used it.
    owned.SetParent(luabind::object());
    lua.reset();
    EXPECT_EQ("owned", owned.GetName());
}
} // namespace

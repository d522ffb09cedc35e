/*
 * Checks that an animation object survives its XML and Lua text formats. ReadObject opens the
 * first element of a text and passes the parser and item to ReadXML. LuaText gathers WriteLua
 * output into one string so it can be compared byte for byte. FullObject gives every written field
 * a value away from its default, and ExpectSameState compares those fields one by one, so a writer
 * that drops a field or a reader that misses one is caught. The XML tests cover the round trip,
 * the flat walk over items and the reset on null input. The Lua tests cover the exact text and
 * running that text back through an interpreter.
 */
#include "AnimationObjectTestSupport.h"

#include "framework/graphics/Image.h"

#include <sstream>

namespace
{
using AnimationObjectTest::ObjectFixture;
using LumoAnimation::CAnimationObject;
using LumoAnimation::CAnimationObjectState;

// The object read from the first element of the text, as the room reader hands it over.
std::unique_ptr<CAnimationObject> ReadObject(const std::string& text)
{
    Lumo::XMLParser parser;
    Lumo::XMLItem item;
    // When the text holds no element, nullptr comes back instead of an object, so every caller
    // asserts on the pointer before using it.
    if (!SpriteTest::OpenFirstElement(parser, &item, text))
        return nullptr;
    auto object = std::make_unique<CAnimationObject>();
    object->ReadXML(&parser, &item);
    return object;
}

std::string LuaText(CAnimationObject& object)
{
    std::ostringstream out;
    object.WriteLua(out);
    return out.str();
}

CAnimationObject FullObject(const Lumo::SharedImageHandle& image)
{
    CAnimationObject object;
    // The ampersand and quotes make the name pass through XML escaping on one side and Lua quoting
    // on the other.
    object.mName = "door & \"key\"";
    object.mDecoration = true;
    object.mPath = "images/a";
    object.SetImage(image);
    object.mRotation = 0.5;
    object.mRotationCenter = Lumo::FPoint(3, 4);
    object.mAlpha = 100;
    object.mPosition = Lumo::FPoint(12.5, 40);
    object.mShade = 90;
    object.mHighlight = 20;
    object.mRedShade = 1;
    object.mGreenShade = 2;
    object.mBlueShade = 3;
    object.mScaleX = 2;
    object.mScaleY = 0.25;
    object.mMirrorX = object.mMirrorY = object.mAdditive = true;
    // Visible is the only field set to false, against a default of true, so its writing is checked
    // on its own at the first XML test.
    object.mVisible = false;
    return object;
}

void ExpectSameState(const CAnimationObject& a, const CAnimationObject& b)
{
    EXPECT_EQ(a.mName, b.mName);
    EXPECT_EQ(a.mDecoration, b.mDecoration);
    EXPECT_EQ(a.mPath, b.mPath);
    // Rotation travels as six-decimal text in XML, so it is compared at float precision rather
    // than exactly.
    EXPECT_FLOAT_EQ(static_cast<float>(a.mRotation), static_cast<float>(b.mRotation));
    EXPECT_EQ(a.mRotationCenter, b.mRotationCenter);
    EXPECT_EQ(a.mAlpha, b.mAlpha);
    EXPECT_EQ(a.mPosition, b.mPosition);
    EXPECT_EQ(a.mShade, b.mShade);
    EXPECT_EQ(a.mHighlight, b.mHighlight);
    EXPECT_EQ(a.mRedShade, b.mRedShade);
    EXPECT_EQ(a.mGreenShade, b.mGreenShade);
    EXPECT_EQ(a.mBlueShade, b.mBlueShade);
    EXPECT_EQ(a.mScaleX, b.mScaleX);
    EXPECT_EQ(a.mScaleY, b.mScaleY);
    EXPECT_EQ(a.mMirrorX, b.mMirrorX);
    EXPECT_EQ(a.mMirrorY, b.mMirrorY);
    EXPECT_EQ(a.mAdditive, b.mAdditive);
    EXPECT_EQ(a.mVisible, b.mVisible);
}

TEST_F(ObjectFixture, ObjectXMLRoundTripsEveryWrittenField)
{
    CAnimationObject object = FullObject(Image("images/a"));
    CAnimationObjectState key;
    key.mSceneTime = 1.0f;
    key.mName = "k1";
    object.mKeyFrames = {key, key};
    object.mKeyFrames[1].mSceneTime = 2.0f;
    // The scene time is set before writing, but the reader is expected to come back at time 0, so
    // scene time is not part of the saved state.
    object.SetSceneTime(5.0f);
    const std::string text = AnimationObjectTest::WriteElement(object, mFolder);
    EXPECT_NE(std::string::npos, text.find("visible=\"false\"")) << text;

    const std::unique_ptr<CAnimationObject> back = ReadObject(text);
    ASSERT_NE(nullptr, back);
    ExpectSameState(object, *back);
    EXPECT_EQ(0.0f, back->GetSceneTime());
    // Reading the path attribute loads an image, so the read object has a memory image without any
    // explicit SetImage.
    EXPECT_NE(nullptr, back->GetMemoryImage());
    ASSERT_EQ(2u, back->mKeyFrames.size());
    EXPECT_EQ(1.0f, back->mKeyFrames[0].GetSceneTime());
    EXPECT_EQ(2.0f, back->mKeyFrames[1].GetSceneTime());
    EXPECT_EQ("k1", back->mKeyFrames[1].mName);

    // A plain object writes only its name, path and position.
    CAnimationObject plain;
    const std::string plainText = AnimationObjectTest::WriteElement(plain, mFolder);
    // A default object writes "(null)" as its name, the same text GetName returns for an object
    // without a name.
    EXPECT_NE(std::string::npos, plainText.find("<CAnimationObject name=\"(null)\" path=\"\" position=\"0.000000,0.000000\"/>"))
        << plainText;
    // WriteXML with a null target reports failure instead of writing.
    EXPECT_FALSE(plain.WriteXML(nullptr));
}

TEST_F(ObjectFixture, ObjectXMLReaderWalksTheItemsFlatAndStopsAtTheFirstClosingName)
{
    struct Case
    {
        const char* text;
        size_t keys;
        const char* name;
        bool decoration;
    };
    // Each case gives the text, the number of key frames expected, the name read and the
    // decoration flag. In the first case the flag text "TRUE" still reads as true.
    const Case cases[] = {
        {"<Item name=\"room\" decoration=\"TRUE\"><CAnimationObject_KeyFrame scene_time=\"1\"/>"
         "<CAnimationObject_KeyFrame scene_time=\"2\"/><CAnimationObject_KeyFrame scene_time=\"3\"/></Item>",
         3, "room", true},
        // The nested element's closing name ends the reading, after its attributes were read.
        {"<Item name=\"outer\"><Image name=\"inner\"/><CAnimationObject_KeyFrame/></Item>", 0, "inner", false},
        // Unknown elements are skipped, their children still visited; names are exact.
        {"<CAnimationObject name=\"a\"><Other><CAnimationObject_KeyFrame/></Other><item name=\"b\"/>"
         "<cAnimationObject_KeyFrame/></CAnimationObject>",
         1, "a", false},
        // Without a closing element every later key frame is collected.
        {"<Item name=\"open\"><CAnimationObject_KeyFrame/><x/><CAnimationObject_KeyFrame/>", 2, "open", false},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<CAnimationObject> object = ReadObject(c.text);
        ASSERT_NE(nullptr, object) << c.text;
        EXPECT_EQ(c.keys, object->mKeyFrames.size()) << c.text;
        EXPECT_EQ(c.name, object->mName) << c.text;
        EXPECT_EQ(c.decoration, object->mDecoration) << c.text;
    }

    CAnimationObject object;
    object.mRedShade = 3;
    object.mDecoration = true;
    // ReadXML with null arguments returns false, yet it first resets the fields to their defaults:
    // red shade goes back to 255 and decoration back to false.
    EXPECT_FALSE(object.ReadXML(nullptr, nullptr));
    EXPECT_EQ(255, object.mRedShade);
    EXPECT_FALSE(object.mDecoration);
}

TEST_F(ObjectFixture, ObjectLuaTextWritesEveryPieceAndOneLinePerLaterKey)
{
    CAnimationObject object = FullObject(Image("images/strip"));
    // With one row, two columns and a negative delay, the expected text carries cols = 2 but
    // neither rows nor framedelay.
    LumoAnimation::SetImageCels(object.GetImage().GetImage(), 1, 2, -1);
    object.SetLoop(true);
    object.mName = "door";
    CAnimationObjectState later;
    later.mSceneTime = 2.0f;
    later.mName = "k";
    // Both keys are equal, yet the expected text has a single KeyFrame line, because the first key
    // is carried by the object's own fields.
    object.mKeyFrames = {later, later};
    EXPECT_EQ("\tCAnimationObject{ decoration = true, name = \"door\", path = \"images/a\", "
              "position = \"12.500000,40.000000\", loop = true, rotation = 0.5, rotation_center = \"3.000000,4.000000\", "
              "alpha = 100, shade = 90, highlight = 20, r_shade = 1, g_shade = 2, b_shade = 3, scale_x = 2, "
              "scale_y = 0.25, mirror_x = true, mirror_y = true, additive = true, cols = 2, visible = false,\n"
              "\t\tKeyFrame{ time = 2, name = \"k\", path = \"\", position = \"0.000000,0.000000\", visible = true } }",
              LuaText(object));
}

TEST_F(ObjectFixture, ObjectLuaTextRunsBackIntoTheObjectQuotesAndNewlinesIncluded)
{
    // The name closes a quote and adds an assignment. If quoting failed, running the text would
    // set a global named injected.
    const std::string trap = "a \"quote\", a \\ and a\nnew line\"; injected = true; x = \"";
    CAnimationObject object = FullObject(Image("images/a"));
    object.mName = trap;
    object.SetLoop(true);
    // Saving at time 0 records the object's current fields, the trap name included, as the first
    // key.
    object.SaveKeyFrame(0.0f);
    object.SetPosition(Lumo::FPoint(70, 80));
    object.mName = "second " + trap;
    object.SaveKeyFrame(1.5f);
    // Name, position and rotation are set back to the first key's values, so the object line,
    // which also stands for key 0, meets both ExpectSameState and the key 0 checks.
    object.mName = trap;
    object.SetPosition(Lumo::FPoint(12.5, 40));
    object.mRotation = 0.5;

    // The text is prefixed with "obj =" so the constructor's result lands in a global that Global
    // can fetch.
    auto lua = NewLua("obj =\n" + LuaText(object));
    EXPECT_EQ("<nil>", ScriptTest::GlobalText(*lua, "injected"));
    auto* back = Global<CAnimationObject>(*lua, "obj");
    ASSERT_NE(nullptr, back);
    ExpectSameState(object, *back);
    EXPECT_TRUE(back->GetLoop());
    ASSERT_EQ(2u, back->mKeyFrames.size());
    EXPECT_EQ(0.0f, back->mKeyFrames[0].GetSceneTime()); // the object's own values
    EXPECT_EQ(trap, back->mKeyFrames[0].mName);
    EXPECT_EQ(1.5f, back->mKeyFrames[1].GetSceneTime());
    EXPECT_EQ("second " + trap, back->mKeyFrames[1].mName);
    EXPECT_EQ(Lumo::FPoint(70, 80), back->mKeyFrames[1].mPosition);

    // With a single key frame no KeyFrame line is written: the object comes back without keys.
    CAnimationObject single = FullObject(Image("images/a"));
    // Only one key exists, so the writer emits no KeyFrame line and nothing restores that key when
    // the text is read back.
    single.SaveKeyFrame(0.0f);
    lua->RunString("one =\n" + LuaText(single));
    EXPECT_TRUE(Global<CAnimationObject>(*lua, "one")->mKeyFrames.empty());
}
} // namespace

/*
 * Checks the state held by one key frame and the text helpers it relies on. These are reading
 * leading numbers, parsing and formatting points and rectangles, quoting Lua strings, the KeyFrame
 * Lua line, XML attributes in both directions, and the KeyFrame constructor called from Lua with a
 * table. The Lua lines are compared byte for byte. The plain frame shows which fields are always
 * written, and the full frame shows where the optional ones fall. The locale test checks that the
 * writer's number format does not depend on the stream it is given.
 */
#include "AnimationObjectTestSupport.h"

#include "framework/graphics/FrameAnimation.h"
#include "framework/graphics/Image.h"

#include <fstream>
#include <locale>

namespace
{
using AnimationObjectTest::LuaText;
using AnimationObjectTest::ObjectFixture;
using LumoAnimation::CAnimationObjectState;

TEST(AnimationObjectState, NumberReadingsTakeTheLongestNumberAtTheStart)
{
    struct Case
    {
        const char* text;
        double decimal;
        int integer;
    };
    // Both readers take the longest number at the start. For "  -3.25e2xyz", leading spaces are
    // skipped and the decimal reader takes the exponent to give -325 while ignoring xyz, but the
    // integer reader stops at the point to give -3. The words "inf" and "nan" read as 0, and
    // "1e999" gives decimal 0 (its value would be infinite) but integer 1. Integers past the int
    // range saturate to INT_MAX or INT_MIN.
    const Case cases[] = {
        {"12.5", 12.5, 12},       {"  -3.25e2xyz", -325.0, -3}, {"+7", 7.0, 7},
        {".5", 0.5, 0},           {"abc", 0.0, 0},              {"", 0.0, 0},
        {"-", 0.0, 0},            {"inf", 0.0, 0},              {"nan", 0.0, 0},
        {"99999999999", 99999999999.0, INT_MAX}, {"-99999999999", -99999999999.0, INT_MIN},
        {"1e999", 0.0, 1},        {"0x10", 0.0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.decimal, LumoAnimation::ReadDecimal(c.text)) << c.text;
        EXPECT_EQ(c.integer, LumoAnimation::ReadInteger(c.text)) << c.text;
    }
}

TEST(AnimationObjectState, PointAndRectangleTexts)
{
    const CAnimationObjectState state;
    struct Case
    {
        const char* text;
        double x;
        double y;
    };
    // Missing parts read as 0 and extra parts are ignored: "7" gives y 0, ",4" gives x 0 and
    // "1,2,3" drops the 3.
    const Case points[] = {{"12.5,40", 12.5, 40.0}, {"7", 7.0, 0.0}, {"1,2,3", 1.0, 2.0}, {"", 0.0, 0.0}, {",4", 0.0, 4.0}};
    for (const Case& c : points)
    {
        const Lumo::FPoint p = state.ParsePoint(c.text);
        EXPECT_EQ(c.x, p.mX) << c.text;
        EXPECT_EQ(c.y, p.mY) << c.text;
    }
    EXPECT_EQ("12.500000,40.000000", state.FormatPoint(12.5, 40));
    // Points are always written with six decimals and no exponent, even for 1e6.
    EXPECT_EQ("-0.250000,1000000.000000", state.FormatPoint(-0.25, 1e6));
    // Rectangles follow the same rule: the fifth part is dropped and the missing width and height
    // become 0.
    EXPECT_EQ(Lumo::Rect(1, 2, 3, 4), state.ParseRect("1,2,3,4,5"));
    EXPECT_EQ(Lumo::Rect(1, -2, 0, 0), state.ParseRect("1,-2"));
    EXPECT_EQ("1,-2,3,4", state.FormatRect(1, -2, 3, 4));
}

TEST(AnimationObjectState, LuaQuoteEscapesOnlyWhatWouldBreakTheText)
{
    EXPECT_EQ("\"images/a b\"", LumoAnimation::LuaQuote("images/a b"));
    // A quote and a backslash get a backslash before them. A newline becomes a backslash followed
    // by a real newline, which Lua reads as a newline, and a carriage return becomes \r.
    EXPECT_EQ("\"a\\\"b\\\\c\\\nd\\re\"", LumoAnimation::LuaQuote("a\"b\\c\nd\re"));
    // A NUL byte becomes the three-digit \000, which Lua cannot extend into a longer escape.
    EXPECT_EQ(std::string("\"x\\000y\""), LumoAnimation::LuaQuote(std::string("x\0y", 3)));
}

TEST_F(ObjectFixture, KeyFrameLuaLineMatchesTheExampleByteForByte)
{
    CAnimationObjectState frame;
    frame.mSceneTime = 1.5f;
    frame.mName = "key";
    frame.mPath = "images/a";
    frame.mPosition = Lumo::FPoint(100, 200);
    frame.mRotation = 0.25;
    frame.mVisible = false;
    // Key frame lines start with two tabs and write the time in its shortest form (1.5), while
    // points keep six decimals.
    EXPECT_EQ("\t\tKeyFrame{ time = 1.5, name = \"key\", path = \"images/a\", position = \"100.000000,200.000000\", "
              "rotation = 0.25, visible = false }",
              LuaText(frame));

    CAnimationObjectState plain;
    EXPECT_EQ("\t\tKeyFrame{ time = 0, name = \"\", path = \"\", position = \"0.000000,0.000000\", visible = true }",
              LuaText(plain));

    // Every optional piece, in order, with the image's grid and animation.
    CAnimationObjectState full;
    full.mImage = Image("images/strip");
    LumoAnimation::SetImageCels(full.mImage.GetImage(), 2, 4, 10);
    full.mRotationCenter = Lumo::FPoint(1, 0);
    full.mAlpha = 10;
    full.mShade = 20;
    full.mHighlight = 30;
    full.mScaleX = 0.5;
    full.mScaleY = 2;
    full.mMirrorX = full.mMirrorY = full.mAdditive = true;
    // The optional fields come between position and visible in a fixed order, and the grid and
    // animation fields (rows, cols, framedelay) are taken from the shared image last.
    EXPECT_EQ("\t\tKeyFrame{ time = 0, name = \"\", path = \"\", position = \"0.000000,0.000000\", "
              "rotation_center = \"1.000000,0.000000\", alpha = 10, shade = 20, highlight = 30, scale_x = 0.5, "
              "scale_y = 2, mirror_x = true, mirror_y = true, additive = true, rows = 2, cols = 4, framedelay = 10, "
              "visible = true }",
              LuaText(full));
}

// A stream whose numbers look like "1.234,5".
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // With the separator '.' grouped by three, a writer that used this locale would print 1000 as
    // "1.000" and 0.5 as "0,5".
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(ObjectFixture, KeyFrameLuaLineKeepsTheCLocaleAndSkipsClosedFiles)
{
    CAnimationObjectState frame;
    frame.mRotation = 0.5;
    frame.mAlpha = 1000;
    std::ostringstream out;
    // The locale takes the facet created with new and releases it when the last locale using it
    // goes away.
    out.imbue(std::locale(std::locale::classic(), new CommaDecimal));
    frame.WriteLua(out);
    // The key frame text keeps C-locale numbers even though the stream was given comma decimals.
    EXPECT_NE(std::string::npos, out.str().find("rotation = 0.5, alpha = 1000,")) << out.str();
    // After WriteLua returns, the stream formats with its own locale again, so the writer must
    // restore whatever locale it switched.
    out << 0.5; // the stream's own locale is back
    EXPECT_EQ("0,5", out.str().substr(out.str().size() - 3));

    // Writing to an ofstream with no file open would set failbit, so good() staying true shows
    // that the writer wrote nothing.
    std::ofstream closed;
    frame.WriteLua(closed);
    EXPECT_TRUE(closed.good());
}

TEST_F(ObjectFixture, KeyFrameXMLWritesEveryAttributeAndReadsBack)
{
    CAnimationObjectState frame;
    frame.mSceneTime = 2.0f;
    frame.mName = "a&b";
    frame.mPath = "images/a";
    frame.mRotation = 3.141593;
    frame.mRotationCenter = Lumo::FPoint(1.5, -2);
    frame.mAlpha = 300;
    frame.mPosition = Lumo::FPoint(10, 20);
    frame.mShade = 12;
    frame.mHighlight = 7;
    frame.mScaleX = 0.5;
    frame.mScaleY = 3;
    frame.mMirrorY = true;
    frame.mVisible = false;
    const std::string text = AnimationObjectTest::WriteElement(frame, mFolder);
    // Every attribute is written, false flags included. Floats use six decimals, alpha 300 stays
    // above 255, and the ampersand in the name is escaped.
    EXPECT_NE(std::string::npos,
              text.find("<CAnimationObject_KeyFrame scene_time=\"2.000000\" name=\"a&amp;b\" path=\"images/a\" "
                        "rotation=\"3.141593\" rotation_center=\"1.500000,-2.000000\" alpha=\"300\" "
                        "position=\"10.000000,20.000000\" shade=\"12\" highlight=\"7\" scale_x=\"0.500000\" "
                        "scale_y=\"3.000000\" mirror_x=\"false\" mirror_y=\"true\" additive=\"false\" "
                        "visible=\"false\""))
        << text;

    Lumo::XMLParser parser;
    Lumo::XMLItem item;
    ASSERT_TRUE(SpriteTest::OpenFirstElement(parser, &item, text));
    CAnimationObjectState back;
    back.ReadXML(&parser, &item);
    EXPECT_EQ(2.0f, back.mSceneTime);
    EXPECT_EQ("a&b", back.mName);
    EXPECT_EQ("images/a", back.mPath);
    ASSERT_NE(nullptr, back.mImage.GetImage()); // the path loads the shared image
    // A width of 100 is that of the fixture's "images/a", which confirms the image came from the
    // path.
    EXPECT_EQ(100, back.mImage.GetImage()->GetWidth());
    EXPECT_FLOAT_EQ(3.141593f, static_cast<float>(back.mRotation));
    EXPECT_EQ(Lumo::FPoint(1.5, -2), back.mRotationCenter);
    EXPECT_EQ(300, back.mAlpha);
    EXPECT_EQ(Lumo::FPoint(10, 20), back.mPosition);
    EXPECT_EQ(12, back.mShade);
    EXPECT_EQ(7, back.mHighlight);
    EXPECT_EQ(0.5, back.mScaleX);
    EXPECT_EQ(3.0, back.mScaleY);
    EXPECT_FALSE(back.mMirrorX);
    EXPECT_TRUE(back.mMirrorY);
    EXPECT_FALSE(back.mAdditive);
    EXPECT_FALSE(back.mVisible);
}

TEST_F(ObjectFixture, KeyFrameXMLReadsFlagsInAnyCaseAndResetsTheTime)
{
    Lumo::XMLParser parser;
    Lumo::XMLItem item;
    ASSERT_TRUE(SpriteTest::OpenFirstElement(parser, &item,
                                             "<CAnimationObject_KeyFrame visible=\"TRUE\" mirror_x=\"yes\" alpha=\"x\"/>"));
    CAnimationObjectState frame;
    frame.mSceneTime = 5.0f;
    frame.mVisible = false;
    frame.mMirrorX = true;
    frame.mShade = 9;
    frame.ReadXML(&parser, &item);
    // Scene time is reset to 0 even though the element has no scene_time attribute.
    EXPECT_EQ(0.0f, frame.mSceneTime);
    EXPECT_TRUE(frame.mVisible);
    // Only true in some letter case counts: "TRUE" reads as true but "yes" reads as false.
    EXPECT_FALSE(frame.mMirrorX);
    // An alpha that is not a number reads as 0, following ReadInteger.
    EXPECT_EQ(0, frame.mAlpha);
    EXPECT_EQ(9, frame.mShade); // absent: kept
    // WriteXML with a null target returns false.
    EXPECT_FALSE(frame.WriteXML(nullptr));
}

TEST_F(ObjectFixture, KeyFrameTableConstructorRules)
{
    // The script runs in order. plainpath comes after grid and sets the same strip image again
    // with only a path, so the cel grid set by grid does not survive the script.
    auto lua = NewLua(R"(
        plain = KeyFrame(7)
        strings = KeyFrame{ name = 'n', visible = 'TRUE', mirror_x = 'true', rotation = '0.5', alpha = '12.9',
                            position = '3,4', rotation_center = '5', time = '2.5', scale_x = '2', highlight = '3' }
        numbers = KeyFrame{ visible = false, additive = true, rotation = 1.25, alpha = 300.7, shade = -1,
                            scale_y = 0.5, time = 4, 'ignored', [2] = 'also' }
        grid = KeyFrame{ path = 'images/strip', cols = 4 }
        plainpath = KeyFrame{ path = 'images/strip' }
        nopath = KeyFrame{ framedelay = 10 }
        anim = KeyFrame{ path = 'images/b', rows = 2, cols = 2, framedelay = 5 }
        huge = KeyFrame{ path = 'images/a', rows = 1e10, cols = 1e10, framedelay = 1e12, alpha = 0/0 }
    )");
    auto* plain = Global<CAnimationObjectState>(*lua, "plain");
    // A non-table argument gives a default state: name "(null)", visible and alpha 255.
    EXPECT_EQ("(null)", plain->mName);
    EXPECT_TRUE(plain->mVisible);
    EXPECT_EQ(255, plain->mAlpha);

    auto* strings = Global<CAnimationObjectState>(*lua, "strings");
    EXPECT_EQ("n", strings->mName);
    EXPECT_FALSE(strings->mVisible); // a Lua string is compared case-sensitively
    EXPECT_TRUE(strings->mMirrorX);
    EXPECT_EQ(0.5, strings->mRotation);
    // The text '12.9' is read as an integer and truncates to 12.
    EXPECT_EQ(12, strings->mAlpha);
    EXPECT_EQ(Lumo::FPoint(3, 4), strings->mPosition);
    EXPECT_EQ(Lumo::FPoint(5, 0), strings->mRotationCenter);
    EXPECT_EQ(2.5f, strings->mSceneTime);
    EXPECT_EQ(2.0, strings->mScaleX);
    EXPECT_EQ(3, strings->mHighlight);

    auto* numbers = Global<CAnimationObjectState>(*lua, "numbers");
    // Positional entries, whether 'ignored' or [2] = 'also', are skipped, so the name keeps its
    // default.
    EXPECT_EQ("(null)", numbers->mName);
    EXPECT_FALSE(numbers->mVisible);
    EXPECT_TRUE(numbers->mAdditive);
    EXPECT_EQ(1.25, numbers->mRotation);
    // A number 300.7 truncates to 300, with no clamp to 255.
    EXPECT_EQ(300, numbers->mAlpha);
    EXPECT_EQ(-1, numbers->mShade);
    EXPECT_EQ(0.5, numbers->mScaleY);
    EXPECT_EQ(4.0f, numbers->mSceneTime);

    // The grid is set on the shared image; a later table with only the path resets it.
    Lumo::SharedImageHandle strip = Image("images/strip");
    // Rows and columns of 1 here show the reset done by plainpath.
    EXPECT_EQ(1, strip.GetImage()->mCelRows);
    EXPECT_EQ(1, strip.GetImage()->mCelCols);
    ASSERT_TRUE(lua->RunString("again = KeyFrame{ path = 'images/strip', cols = 4 }"));
    EXPECT_EQ(4, strip.GetImage()->mCelCols);
    // Setting four columns gives a cel width of 100 on this strip.
    EXPECT_EQ(100, strip.GetImage()->GetCelWidth());

    Lumo::SharedImageHandle b = Image("images/b");
    ASSERT_NE(nullptr, b.GetImage()->mFrameAnim);
    EXPECT_EQ(Lumo::FrameAnimLoop, b.GetImage()->mFrameAnim->mType);
    // Two rows by two columns give four frames, looped with the given delay of 5.
    EXPECT_EQ(4, b.GetImage()->mFrameAnim->mFrameCount);
    EXPECT_EQ(5, b.GetImage()->mFrameAnim->mFrameDelay);

    // Products of huge numbers stay within int: no overflow, no undefined conversion.
    Lumo::SharedImageHandle a = Image("images/a");
    ASSERT_NE(nullptr, a.GetImage()->mFrameAnim);
    // Rows and columns of 1e10 multiply to far beyond int, so the cel count stops at INT_MAX. A
    // frame delay of 1e12 still leaves a positive total time.
    EXPECT_EQ(INT_MAX, a.GetImage()->mCelCount);
    EXPECT_GT(a.GetImage()->mFrameAnim->mTotalTime, 0);
    // An alpha of 0/0, a NaN, becomes 0 instead of being converted without a defined result.
    EXPECT_EQ(0, Global<CAnimationObjectState>(*lua, "huge")->mAlpha);
}
} // namespace

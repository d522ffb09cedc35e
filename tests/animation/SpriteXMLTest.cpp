/*
 * Tests the sprites' XML round trip: what the writer emits, how the reader takes attributes and
 * child elements, how image attributes build a shared, cut and animated image, how alpha files
 * merge into its pixels, and that damaged numbers still give a sprite that can be drawn,
 * hit-tested and written. The fixture reads through the factory and writes to a file in its
 * temporary folder, so each text checked is the file's exact contents.
 */
#include "SpriteTestSupport.h"

#include "animation/Sprite.h"
#include "animation/TextSprite.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/FrameAnimation.h"

#include <memory>

using namespace LumoAnimation;
using SpriteTest::ReadSprite;
using SpriteTest::Solid;

namespace
{
class SpriteXML : public SpriteTest::SpriteFixture
{
protected:
    // Takes ownership of the sprite ReadSprite creates, nullptr included.
    std::unique_ptr<CSprite> Read(const std::string& text) { return std::unique_ptr<CSprite>(ReadSprite(text)); }
    std::string Write(CSprite* sprite) { return SpriteTest::WriteSprite(sprite, mFolder); }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
} // namespace

TEST_F(SpriteXML, OnlyValuesOffTheDefaultsAreWritten)
{
    CSprite plain;
    const std::string written = Write(&plain);
    // A sprite with all defaults writes just its element, with an unset name written as "(null)".
    EXPECT_TRUE(Contains(written, "<Sprite name=\"(null)\"/>")) << written;

    CSprite hidden;
    hidden.SetVisible(false);
    // A zero-width clip rect counts as none and is not written; clip_children is written as a bare
    // attribute without a value.
    hidden.SetClipRect(1, 2, 0, 4);
    hidden.SetClipChildren(true);
    const std::string hiddenText = Write(&hidden);
    EXPECT_TRUE(Contains(hiddenText, "visible=\"false\"")) << hiddenText;
    EXPECT_FALSE(Contains(hiddenText, "clip_rect")) << hiddenText;
    EXPECT_TRUE(Contains(hiddenText, " clip_children")) << hiddenText;
    EXPECT_FALSE(Contains(hiddenText, "clip_children=")) << hiddenText;

    CSpriteState state;
    state.mAlpha = 10;
    Lumo::XMLWriter writer;
    ASSERT_TRUE(writer.OpenFile(mFolder / "state.xml"));
    // A bare state writes a SpriteKeyFrame element holding only the changed alpha.
    state.WriteElement(&writer);
    ASSERT_TRUE(writer.CloseFile());
    EXPECT_TRUE(Contains(TestSupport::TempFolder::ReadFile(mFolder / "state.xml"),
                         "<SpriteKeyFrame name=\"(null)\" alpha=\"10\"/>"));
}

TEST_F(SpriteXML, EveryFieldRoundTrips)
{
    CSprite sprite;
    sprite.SetName("Star");
    sprite.SetRotationRadians(1.570796f);
    sprite.SetRotationCenter(1.5, -2);
    sprite.SetAlpha(100);
    sprite.SetPosition(12.25, -3.5, false);
    sprite.SetShade(90);
    sprite.SetHighlight(30);
    sprite.SetRShade(10);
    sprite.SetGShade(20);
    sprite.SetBShade(30);
    // Set directly so no setter rule touches the value 3.
    sprite.mAnimCel = 3;
    sprite.SetScaleX(2);
    sprite.SetScaleY(0.5f);
    sprite.SetMirrorX(true);
    sprite.SetMirrorY(true);
    sprite.SetAdditive(true);
    sprite.SetVisible(false);
    sprite.SetClipRect(1, 2, 3, 4);
    sprite.SetClipChildren(true);
    // Text with markup characters, a newline and a double space checks encoding both ways.
    sprite.SetText("a<b & \"c\"\nd  e");
    sprite.SetTextAlign(0);

    const std::string written = Write(&sprite);
    EXPECT_TRUE(Contains(written, "a&amp;lt;b")) << written; // encoded twice
    std::unique_ptr<CSprite> back = Read(written);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "Star");
    EXPECT_FLOAT_EQ(back->GetRotationRadians(), 1.570796f);
    EXPECT_EQ(back->GetRotationCenter(), Lumo::FPoint(1.5, -2));
    EXPECT_EQ(back->GetAlpha(), 100);
    EXPECT_EQ(back->GetPosition(false), Lumo::FPoint(12.25, -3.5));
    EXPECT_EQ(back->GetShade(), 90);
    EXPECT_EQ(back->GetHighlight(), 30);
    EXPECT_EQ(back->GetRShade(), 10);
    EXPECT_EQ(back->GetGShade(), 20);
    EXPECT_EQ(back->GetBShade(), 30);
    EXPECT_EQ(back->GetAnimCel(), 3);
    EXPECT_EQ(back->GetScaleX(), 2.0f);
    EXPECT_EQ(back->GetScaleY(), 0.5f);
    EXPECT_TRUE(back->GetMirrorX());
    EXPECT_TRUE(back->GetMirrorY());
    EXPECT_TRUE(back->GetAdditive());
    EXPECT_FALSE(back->IsVisible());
    EXPECT_EQ(back->GetClipRect(), Lumo::Rect(1, 2, 3, 4));
    EXPECT_TRUE(back->GetClipChildren());
    EXPECT_EQ(back->GetText(), "a<b & \"c\"\nd  e");
    EXPECT_EQ(back->GetTextAlign(), 0);
    // Writing the read sprite again must give the same bytes, so nothing drifts across a round
    // trip.
    EXPECT_EQ(Write(back.get()), written);
}

TEST_F(SpriteXML, ValuesAreReadAsWrittenWithoutChecks)
{
    // Expected readings: alpha 300 stays unmasked; visible and mirror_x accept any case of true
    // while additive treats yes as false; a short position fills its missing field with 0; extra
    // fields of clip_rect and rotation_center are dropped, and the unreadable x becomes 0.
    std::unique_ptr<CSprite> sprite = Read("<Sprite alpha=\"300\" visible=\"TRUE\" additive=\"yes\" mirror_x=\"True\" "
                                           "position=\"4\" clip_rect=\"1,2,3,4,5\" rotation_center=\"x,7,9\"/>");
    EXPECT_EQ(sprite->mAlpha, 300);
    EXPECT_TRUE(sprite->IsVisible());
    EXPECT_FALSE(sprite->GetAdditive());
    EXPECT_TRUE(sprite->GetMirrorX());
    EXPECT_EQ(sprite->GetPosition(false), Lumo::FPoint(4, 0));
    EXPECT_EQ(sprite->mClipRect, Lumo::Rect(1, 2, 3, 4));
    EXPECT_EQ(sprite->GetRotationCenter(), Lumo::FPoint(0, 7));
    EXPECT_FALSE(Read("<Sprite visible=\"no\"/>")->IsVisible());

    std::vector<int> list;
    // Each comma-separated field becomes an int, with empty or unreadable fields as 0, so "" gives
    // one 0 and the trailing comma adds a final 0.
    sprite->ParseIntList("", list);
    EXPECT_EQ(list, std::vector<int>{0});
    sprite->ParseIntList("3,x,-4,", list);
    EXPECT_EQ(list, (std::vector<int>{3, 0, -4, 0}));
}

TEST_F(SpriteXML, ChildElementsRefineExistingChildrenOrAddNewOnes)
{
    CSprite sprite;
    CSprite* glow = new CSprite;
    glow->SetName("glow");
    sprite.AddChild(glow, true);

    Lumo::XMLParser parser;
    Lumo::XMLItem item;
    ASSERT_TRUE(SpriteTest::OpenFirstElement(parser, &item,
                                             "<Sprite name=\"p\"><Glow alpha=\"10\"/><Sprite name=\"new\"/>"
                                             "<Wrapper><Sprite name=\"nested\"/></Wrapper>"
                                             "<TextSprite name=\"label\" text=\"hi\"/></Sprite><Sprite name=\"after\"/>"));
    // The Glow element refines the existing child named glow despite the case; new Sprite and
    // TextSprite elements append children of their class; the Sprite inside the unknown Wrapper is
    // added to this sprite as well.
    sprite.ReadAttributes(&parser, &item);
    EXPECT_EQ(glow->GetAlpha(), 10);
    ASSERT_EQ(sprite.GetChildCount(), 4);
    EXPECT_EQ(sprite.GetChild(1)->GetName(), "new");
    EXPECT_EQ(sprite.GetChild(1)->GetParent(), &sprite);
    EXPECT_EQ(sprite.GetChild(2)->GetName(), "nested"); // the unknown element's child is ours
    EXPECT_NE(dynamic_cast<CTextSprite*>(sprite.GetChild(3)), nullptr);
    // The reader stopped at its own end tag.
    ASSERT_TRUE(parser.NextElement(&item));
    EXPECT_EQ(item.mAttributes["name"], "after");
}

TEST_F(SpriteXML, TextSpritesWriteTheirOwnElement)
{
    CTextSprite text;
    text.SetName("label");
    text.SetText("Hello");
    const std::string written = Write(&text);
    // A text sprite writes a TextSprite element, so reading it back makes the same class.
    EXPECT_TRUE(Contains(written, "<TextSprite name=\"label\" text=\"Hello\"/>")) << written;
    std::unique_ptr<CSprite> back = Read(written);
    EXPECT_NE(dynamic_cast<CTextSprite*>(back.get()), nullptr);
    EXPECT_EQ(back->GetText(), "Hello");
}

TEST_F(SpriteXML, ImageAttributesShapeTheSharedImageAndWriteBack)
{
    AddImage("cels.png", Solid(8, 8, 0xFF112233));
    std::unique_ptr<CSprite> sprite =
        Read("<Sprite name=\"s\" path=\"cels.png\" rows=\"2\" cols=\"2\" total=\"3\" anim=\"Loop\" framedelay=\"5\" "
             "begindelay=\"9\" nopal minsubdivide alphacolor=\"0x00ff00\" variant=\"v\"/>");
    // rows, cols and total set the shared image's cel grid; anim and its delays make a frame
    // animation; of nopal and minsubdivide only the latter shows in the texture flags.
    Lumo::DDImage* image = sprite->GetImage().GetDDImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mCelRows, 2);
    EXPECT_EQ(image->mCelCols, 2);
    EXPECT_EQ(image->mCelCount, 3);
    ASSERT_NE(image->mFrameAnim, nullptr);
    EXPECT_EQ(image->mFrameAnim->mType, Lumo::FrameAnimLoop);
    // The expected total is the begin delay 9 and the frame delay 5 twice.
    EXPECT_EQ(image->mFrameAnim->mTotalTime, 9 + 5 + 5);
    EXPECT_EQ(sprite->mAlphaColor, 0x00ff00);
    EXPECT_EQ(image->mTextureFlags, Lumo::TextureFlagMinSubdivide);

    const std::string written = Write(sprite.get());
    // The writer puts these attributes in this fixed order, writes the animation word lower-case
    // and alphacolor as 0xFF00.
    for (const char* part : {"path=\"cels.png\" nopal minsubdivide alphacolor=\"0xFF00\" variant=\"v\" rows=\"2\" "
                             "cols=\"2\" total=\"3\" anim=\"loop\" framedelay=\"5\" begindelay=\"9\""})
        EXPECT_TRUE(Contains(written, part)) << written;

    // An unknown animation word gives none, and its delays are not read.
    std::unique_ptr<CSprite> still = Read("<Sprite path=\"CELS.PNG\" variant=\"V\" anim=\"bounce\" framedelay=\"5\"/>");
    // Path and variant differ only in case, yet the same image comes back and the loader ran once
    // for cels.png.
    EXPECT_EQ(still->GetImage().GetDDImage(), image); // one shared image
    EXPECT_EQ(mApp->mLoads["cels.png"], 1);

    // Uneven delays are listed; a ping-pong map writes its forward half.
    AddImage("strip.png", Solid(4, 1, 0xFF000000));
    std::unique_ptr<CSprite> strip = Read("<Sprite path=\"strip.png\" cols=\"4\" anim=\"pingpong\" "
                                          "perframedelay=\"1,2,3,4,5,6\" framemap=\"0\"/>");
    const std::string stripText = Write(strip.get());
    // Six per-frame delays are kept as written, and the one-entry framemap is written as the
    // forward half 0,1,2,3 over the 4 cels.
    EXPECT_TRUE(Contains(stripText, "anim=\"pingpong\" perframedelay=\"1,2,3,4,5,6\" framemap=\"0,1,2,3\""))
        << stripText;
}

TEST_F(SpriteXML, AlphaFilesMergeIntoNewImagesOnly)
{
    AddImage("pic.png", Solid(4, 2, 0xFF808080));
    SpriteTest::FakeImage mask = Solid(4, 2, 0xFF000000);
    mask.mPixels[1] = 0xFF0000FF; // the lowest byte is the alpha
    AddImage("mask.png", mask);
    AddImage("cel.png", SpriteTest::FakeImage{2, 1, {0xFF000011, 0xFF000022}});
    AddImage("grid.png", Solid(4, 2, 0xFF808080));

    std::unique_ptr<CSprite> sprite = Read("<Sprite path=\"pic.png\" alphaimage=\"mask.png\" nopal/>");
    const uint32_t* bits = sprite->GetImage().GetDDImage()->GetBits();
    // The mask's lowest byte becomes the picture's alpha: pixel 0 has low byte 0x00 so 0xFF808080
    // becomes 0x00808080, pixel 1 has 0xFF and stays opaque.
    EXPECT_EQ(bits[0], 0x00808080u);
    EXPECT_EQ(bits[1], 0xFF808080u);

    // The grid is cut to the rows and columns the same element gives.
    std::unique_ptr<CSprite> grid = Read("<Sprite path=\"grid.png\" rows=\"2\" cols=\"2\" alphagrid=\"cel.png\" nopal/>");
    const uint32_t* gridBits = grid->GetImage().GetDDImage()->GetBits();
    // Rows 2 and cols 2 make 2 x 1 cels on the 4 x 2 grid, matching cel.png, whose alphas 0x11,
    // 0x22 tile every cel: index 3 is x 3, the second column of its cel, so 0x22; index 6 is x 2,
    // y 1, a cel's first column, so 0x11.
    EXPECT_EQ(gridBits[0], 0x11808080u);
    EXPECT_EQ(gridBits[3], 0x22808080u);
    EXPECT_EQ(gridBits[6], 0x11808080u);

    // A grid of no rows or columns has no cel size to match.
    Lumo::DDImage* gridImage = grid->GetImage().GetDDImage();
    gridImage->mCelCols = 0;
    // With no columns ApplyAlphaGrid has no cel size; bits[0] keeps the 0x11 from the first merge.
    grid->ApplyAlphaGrid("cel.png", gridImage);
    EXPECT_EQ(gridImage->GetBits()[0], 0x11808080u);

    // A size that does not match changes nothing.
    AddImage("other.png", Solid(3, 3, 0xFF808080));
    std::unique_ptr<CSprite> mismatch = Read("<Sprite path=\"other.png\" alphaimage=\"mask.png\" nopal/>");
    // The 3 x 3 picture does not match the 4 x 2 mask, so its pixels keep full alpha.
    EXPECT_EQ(mismatch->GetImage().GetDDImage()->GetBits()[0], 0xFF808080u);
}

TEST_F(SpriteXML, DamagedNumbersStayDefined)
{
    AddImage("pic.png", Solid(8, 8, 0xFFFFFFFF));
    // NaN, infinities, huge and extreme ints, zero and negative grid sizes and out-of-range frame
    // maps; each text only has to read, draw, hit-test and write without failing.
    const char* const damaged[] = {
        "<Sprite path=\"pic.png\" alpha=\"nan\" position=\"inf,-inf\" rotation=\"1e300\" scale_x=\"nan\" "
        "scale_y=\"-1e300\" anim_cel=\"99999999999\" highlight=\"-99999999999\" shade=\"2147483647\" "
        "r_shade=\"-2147483648\" clip_rect=\"2147483647,2147483647,2147483647,2147483647\" rotation_center=\"nan,nan\"/>",
        "<Sprite path=\"pic.png\" rows=\"0\" cols=\"-5\" total=\"1e300\" anim_cel=\"7\"/>",
        "<Sprite path=\"pic.png\" rows=\"2147483647\" cols=\"2147483647\" anim=\"pingpong\" anim_cel=\"2147483647\"/>",
        "<Sprite path=\"pic.png\" anim=\"loop\" framedelay=\"2147483647\" total=\"4\" cols=\"4\" "
        "perframedelay=\"2147483647,2147483647\" begindelay=\"-5\"/>",
        "<Sprite path=\"pic.png\" anim=\"once\" framemap=\"999999,-5\" rows=\"8\" cols=\"8\" anim_cel=\"-9\" "
        "position=\"1e300,1e300\" scale_x=\"1e-300\" clip_children/>",
    };
    for (const char* text : damaged)
    {
        std::unique_ptr<CSprite> sprite = Read(text);
        ASSERT_NE(sprite, nullptr);
        CSprite root;
        // root holds the sprite unowned so that it stays owned by the unique_ptr; the added child
        // is owned by the sprite.
        root.AddChild(sprite.get(), false);
        sprite->AddChild(new CSprite, true);
        auto canvas = SpriteTest::MakeCanvas(16, 16);
        Lumo::Graphics g(canvas.get());
        root.Draw(&g, false);
        sprite->DrawOutline(&g, Lumo::Color(255, 0, 0));
        sprite->HitTest(4, 4);
        sprite->HitTestPixels(4, 4);
        root.ChildAtPoint(0, 0, true);
        sprite->GetWorldColor();
        sprite->SetAnimCel(sprite->GetAnimCel());
        // Whatever was stored must write as text that reads back into a sprite.
        std::unique_ptr<CSprite> back = Read(Write(sprite.get()));
        EXPECT_NE(back, nullptr) << text;
        root.RemoveChild(sprite.get());
    }
}

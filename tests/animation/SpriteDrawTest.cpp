/*
 * Draws small sprite trees onto a 32 by 32 canvas, or onto a recording destination, and checks the
 * resulting pixels or drawing calls. SetUp registers the solid test images, Add attaches an image
 * sprite to a parent at a position, and Draw renders the tree under mRoot onto mCanvas. The tests
 * cover placement around the origin, hiding, inherited tint, additive and highlight passes,
 * clipping and outlines.
 */
#include "SpriteTestSupport.h"

#include "animation/Sprite.h"

#include <memory>

using namespace LumoAnimation;
using SpriteTest::PixelAt;
using SpriteTest::Solid;

namespace
{
// A 32 x 32 black canvas and sprites of 4 x 4 solid images.
class SpriteDraw : public SpriteTest::SpriteFixture
{
protected:
    std::unique_ptr<Lumo::MemoryImage> mCanvas = SpriteTest::MakeCanvas(32, 32);
    CSprite mRoot;

    void SetUp() override
    {
        AddImage("red.png", Solid(4, 4, 0xFFFF0000));
        AddImage("grey.png", Solid(4, 4, 0xFF404040));
        AddImage("big.png", Solid(16, 16, 0xFF00FF00));
    }

    CSprite* Add(CSprite* parent, const std::string& image, double x, double y)
    {
        auto* sprite = new CSprite;
        sprite->SetImage(Image(image));
        sprite->SetPosition(x, y, false);
        parent->AddChild(sprite, true);
        return sprite;
    }

    void Draw()
    {
        Lumo::Graphics g(mCanvas.get());
        mRoot.Draw(&g, false);
    }

    uint32_t At(int x, int y) { return PixelAt(*mCanvas, x, y); }
};

// Red and Green take the byte at bits 16 to 23 and at bits 8 to 15 of a pixel.
int Red(uint32_t p) { return (p >> 16) & 0xFF; }
int Green(uint32_t p) { return (p >> 8) & 0xFF; }
} // namespace

TEST_F(SpriteDraw, ImagesLandCentredOnTheirOrigin)
{
    Add(&mRoot, "red.png", 10, 10);
    Draw();
    // A 4 by 4 image at 10,10 covers columns and rows 8 through 11, so 7 and 12 stay background.
    EXPECT_EQ(At(8, 8), 0xFFFF0000u);
    EXPECT_EQ(At(11, 11), 0xFFFF0000u);
    EXPECT_EQ(At(7, 8), 0xFF000000u);
    EXPECT_EQ(At(12, 11), 0xFF000000u);
}

TEST_F(SpriteDraw, HiddenSubtreesDrawNothing)
{
    // Round 0 hides the parent with SetVisible and round 1 with alpha 0. Each round draws on a
    // fresh canvas and deletes its parent afterwards, so mRoot starts empty.
    for (int hide = 0; hide < 2; ++hide)
    {
        mCanvas = SpriteTest::MakeCanvas(32, 32);
        CSprite* parent = Add(&mRoot, "red.png", 10, 10);
        CSprite* child = Add(parent, "red.png", 10, 0);
        child->SetAlpha(255);
        if (hide == 0)
            parent->SetVisible(false);
        else
            parent->SetAlpha(0);
        Draw();
        // The child sits 10,0 from its parent and so lands at 20,10, which puts both 9,9 and 19,9
        // inside images that must not appear.
        EXPECT_EQ(At(9, 9), 0xFF000000u) << hide;
        EXPECT_EQ(At(19, 9), 0xFF000000u) << hide;
        delete mRoot.RemoveChildAt(0);
    }
}

TEST_F(SpriteDraw, AncestorsTintUntintedDescendants)
{
    CSprite* group = new CSprite; // no image of its own
    group->SetAlpha(128);
    mRoot.AddChild(group, true);
    Add(group, "red.png", 10, 10);
    CSprite* shaded = Add(group, "red.png", 20, 10);
    shaded->SetShade(128);
    Draw();
    EXPECT_NEAR(Red(At(9, 9)), 128, 2);
    // Half the parent's alpha times half the sprite's own shade leaves about a quarter of 255,
    // near 64.
    EXPECT_NEAR(Red(At(19, 9)), 64, 2); // its own world colour: shade and the parent's alpha
}

// The software rasteriser draws every transformed image normally, so the passes are checked as
// the drawing calls the destination receives.
TEST_F(SpriteDraw, AdditiveAndHighlightPassesReachTheImage)
{
    CSprite* additive = Add(&mRoot, "grey.png", 15, 5);
    additive->SetAdditive(true);
    CSprite* group = new CSprite;
    group->SetHighlight(200);
    group->SetShade(128);
    mRoot.AddChild(group, true);
    Add(group, "grey.png", 5, 15); // inherits the highlight and the tint

    SpriteTest::RecordingImage recorder;
    Lumo::Graphics g(&recorder);
    mRoot.Draw(&g, false);
    // The three calls are the additive sprite once in additive mode, then the grouped sprite
    // twice: first tinted by the inherited shade, then as an additive pass whose alpha is the
    // highlight 200.
    ASSERT_EQ(recorder.mCalls.size(), 3u);
    EXPECT_EQ(recorder.mCalls[0].mMode, Lumo::DrawModeAdditive);
    EXPECT_EQ(recorder.mCalls[0].mColor, Lumo::Color(255, 255, 255, 255));
    EXPECT_EQ(recorder.mCalls[1].mMode, Lumo::DrawModeNormal);
    EXPECT_EQ(recorder.mCalls[1].mColor, Lumo::Color(128, 128, 128, 255));
    EXPECT_EQ(recorder.mCalls[2].mMode, Lumo::DrawModeAdditive);
    EXPECT_EQ(recorder.mCalls[2].mColor, Lumo::Color(128, 128, 128, 200));
    EXPECT_EQ(recorder.mCalls[2].mX, 5.0f);
}

TEST_F(SpriteDraw, ClipChildrenKeepsChildrenInsideTheParentsBox)
{
    CSprite* parent = Add(&mRoot, "red.png", 10, 10);
    parent->SetClipChildren(true);
    Add(parent, "big.png", 0, 0);
    CSprite* bare = new CSprite; // no image: nothing to clip to
    bare->SetClipChildren(true);
    bare->SetPosition(24, 24, false);
    mRoot.AddChild(bare, true);
    Add(bare, "big.png", 0, 0);
    Draw();
    // The 16 by 16 child at the parent's origin would span 2 to 17, but the parent's 4 by 4 box
    // cuts it to 8 through 11. Under the imageless parent at 24,24 the child spans 16 to 31 uncut.
    EXPECT_EQ(Green(At(9, 9)), 0xFF);
    EXPECT_EQ(At(6, 6), 0xFF000000u);
    EXPECT_EQ(At(13, 10), 0xFF000000u);
    EXPECT_EQ(Green(At(17, 17)), 0xFF); // the bare parent's child is drawn whole
}

TEST_F(SpriteDraw, OwnClipRectCutsTheSubtree)
{
    CSprite* parent = Add(&mRoot, "big.png", 16, 16);
    parent->SetClipRect(0, 0, 12, 32);
    Add(parent, "big.png", 0, 4);
    Draw();
    EXPECT_EQ(Green(At(10, 16)), 0xFF);
    EXPECT_EQ(At(12, 16), 0xFF000000u);
    EXPECT_EQ(At(12, 26), 0xFF000000u);
}

TEST_F(SpriteDraw, OutlineFollowsTheCorners)
{
    CSprite* sprite = Add(&mRoot, "big.png", 16, 16);
    Lumo::Graphics g(mCanvas.get());
    sprite->DrawOutline(&g, Lumo::Color(0, 0, 255));
    // A 16 by 16 image at 16,16 spans 8 to 23, so the outline passes 8,8 and 16,8 on its top edge
    // and leaves the centre at 16,16 unpainted.
    EXPECT_EQ(At(8, 8), 0xFF0000FFu);
    EXPECT_EQ(At(16, 8), 0xFF0000FFu);
    EXPECT_EQ(At(16, 16), 0xFF000000u);
}

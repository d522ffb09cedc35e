/*
 * Tests the sprite tree: how scale, mirror, rotation, centre and position compose into a world
 * transform, how colour, clip and highlight pass from parent to child, how setters mask or clamp,
 * and how children are inserted, removed, replaced, cloned, found and hit-tested. Most tests run
 * tables of cases whose label is printed on failure. A child added with ownership true is deleted
 * by its parent; one added with false must be detached or freed by the test.
 */
#include "SpriteTestSupport.h"

#include "animation/Sprite.h"
#include "animation/TextSprite.h"

#include <cmath>
#include <memory>
#include <random>

using namespace LumoAnimation;
using SpriteTest::Solid;

namespace
{
// Pi / 2; the cases expect it to turn (1, 0) into (0, -1).
constexpr double kQuarterTurn = 1.5707963267948966;

class SpriteTree : public SpriteTest::SpriteFixture
{
};

// Joins the direct children's names in list order, so children A, B, C give "ABC".
std::string ChildNames(CSprite& parent)
{
    std::string names;
    for (int i = 0; i < parent.GetChildCount(); ++i)
        names += parent.GetChild(i)->GetName();
    return names;
}

CSprite* Named(const std::string& name)
{
    auto* sprite = new CSprite;
    sprite->SetName(name);
    return sprite;
}
} // namespace

TEST_F(SpriteTree, WorldTransformComposesScaleRotationAndPosition)
{
    struct Case
    {
        const char* what;
        double scaleX, scaleY;
        bool mirrorX;
        double rotation, centerX, centerY, posX, posY;
        float localX, localY, worldX, worldY;
    };
    // Trace of "centre in scaled space": (1, 0) scaled by 2 is (2, 0), minus the centre (2, 0)
    // gives (0, 0), the turn keeps it, then adding the centre back and the position (1, 1) gives
    // (3, 1).
    const Case cases[] = {
        {"identity", 1, 1, false, 0, 0, 0, 0, 0, 3, 4, 3, 4},
        {"scale", 2, 3, false, 0, 0, 0, 0, 0, 1, 1, 2, 3},
        {"mirror doubles and flips", 2, 1, true, 0, 0, 0, 0, 0, 1, 0, -2, 0},
        {"a quarter turn turns right into up", 1, 1, false, kQuarterTurn, 0, 0, 0, 0, 1, 0, 0, -1},
        {"rotation about a centre", 1, 1, false, kQuarterTurn, 10, 0, 0, 0, 0, 0, 10, 10},
        {"position applies last", 2, 2, false, 0, 0, 0, 5, 7, 1, 1, 7, 9},
        {"centre in scaled space", 2, 2, false, kQuarterTurn, 2, 0, 1, 1, 1, 0, 3, 1},
    };
    for (const Case& c : cases)
    {
        CSprite sprite;
        sprite.SetScaleX(static_cast<float>(c.scaleX));
        sprite.SetScaleY(static_cast<float>(c.scaleY));
        sprite.SetMirrorX(c.mirrorX);
        sprite.SetRotationRadians(static_cast<float>(c.rotation));
        sprite.SetRotationCenter(c.centerX, c.centerY);
        sprite.SetPosition(c.posX, c.posY, false);
        const Lumo::Vector2 p = sprite.GetWorldTransform().TransformPoint(c.localX, c.localY);
        EXPECT_NEAR(p.mX, c.worldX, 1e-4) << c.what;
        EXPECT_NEAR(p.mY, c.worldY, 1e-4) << c.what;
    }

    // The parent's transform applies after the child's own.
    CSprite parent;
    // Child origin: its position gives (10, 0), the parent's quarter turn makes (0, -10), the
    // parent's position adds (100, 0), so (100, -10).
    parent.SetPosition(100, 0, false);
    parent.SetRotationRadians(static_cast<float>(kQuarterTurn));
    CSprite* child = Named("child");
    child->SetPosition(10, 0, false);
    parent.AddChild(child, true);
    const Lumo::FPoint origin = child->GetPosition(true);
    EXPECT_NEAR(origin.mX, 100, 1e-4);
    EXPECT_NEAR(origin.mY, -10, 1e-4);
    // Setting a world position stores the parent-local one.
    child->SetPosition(100, -20, true);
    // Undoing the parent: (100, -20) - (100, 0) = (0, -20), turned back a quarter is (20, 0).
    EXPECT_NEAR(child->GetPosition(false).mX, 20, 1e-4);
    EXPECT_NEAR(child->GetPosition(false).mY, 0, 1e-4);
    // One step further into the child: (100, -25) is (25, 0) in the parent, minus the child's
    // position (20, 0) leaves (5, 0).
    const Lumo::FPoint back = child->WorldToLocalD(100, -25);
    EXPECT_NEAR(back.mX, 5, 1e-4);
    EXPECT_NEAR(back.mY, 0, 1e-4);
}

TEST_F(SpriteTree, WorldColourMultipliesDownTheTree)
{
    struct Case
    {
        const char* what;
        int parentAlpha, parentShade;
        int alpha, shade, rShade, gShade, bShade;
        Lumo::Color expected;
    };
    // The expected colours follow these rules: alpha keeps its low 8 bits (300 & 255 = 44) and
    // multiplies with the parent's (128 * 128 / 255 gives 64); a channel is the shade less 255
    // minus its channel shade, floored at 0 (128 - 155 gives red 0, 128 - 55 gives blue 73); the
    // parent's shade then scales each channel.
    const Case cases[] = {
        {"defaults", 255, 255, 255, 255, 255, 255, 255, Lumo::Color(255, 255, 255, 255)},
        {"shade darkens every channel", 255, 255, 255, 128, 255, 255, 255, Lumo::Color(128, 128, 128, 255)},
        {"shade before the channel factor, clamped at 0", 255, 255, 255, 128, 100, 255, 200,
         Lumo::Color(0, 128, 73, 255)},
        {"the parent's alpha reaches the child", 128, 255, 255, 255, 255, 255, 255, Lumo::Color(255, 255, 255, 128)},
        {"alphas multiply", 128, 255, 128, 255, 255, 255, 255, Lumo::Color(255, 255, 255, 64)},
        {"the parent's shade scales the child's channels", 255, 128, 255, 255, 255, 255, 128,
         Lumo::Color(128, 128, 64, 255)},
        {"a stored alpha above 255 wraps", 255, 255, 300, 255, 255, 255, 255, Lumo::Color(255, 255, 255, 44)},
    };
    for (const Case& c : cases)
    {
        CSprite parent;
        parent.mAlpha = c.parentAlpha;
        parent.mShade = c.parentShade;
        CSprite* child = new CSprite;
        child->mAlpha = c.alpha; // as a file stores it, unmasked
        child->mShade = c.shade;
        child->SetRShade(c.rShade);
        child->SetGShade(c.gShade);
        child->SetBShade(c.bShade);
        parent.AddChild(child, true);
        EXPECT_EQ(child->GetWorldColor(), c.expected) << c.what;
    }
}

TEST_F(SpriteTree, SettersMaskAndClamp)
{
    AddImage("four.png", Solid(8, 2, 0xFFFFFFFF));
    // One sprite serves every row in order, so values set by earlier rows stay while later ones
    // run.
    CSprite sprite;
    struct Case
    {
        const char* what;
        std::function<void(CSprite&)> set;
        std::function<int(CSprite&)> get;
        int expected;
    };
    // The rows expect alpha and shade to keep their low 8 bits (256 to 0, -1 to 255, 300 to 44),
    // highlight to clamp to 0..255, channel shades to be stored as given and negative cels to
    // become 0.
    const Case cases[] = {
        {"alpha 256 wraps to 0", [](CSprite& s) { s.SetAlpha(256); }, [](CSprite& s) { return s.GetAlpha(); }, 0},
        {"alpha -1 wraps to 255", [](CSprite& s) { s.SetAlpha(-1); }, [](CSprite& s) { return s.GetAlpha(); }, 255},
        {"highlight clamps high", [](CSprite& s) { s.SetHighlight(300); }, [](CSprite& s) { return s.GetHighlight(); },
         255},
        {"highlight clamps low", [](CSprite& s) { s.SetHighlight(-5); }, [](CSprite& s) { return s.GetHighlight(); }, 0},
        {"shade masks", [](CSprite& s) { s.SetShade(300); }, [](CSprite& s) { return s.GetShade(); }, 44},
        {"channel shades are stored unchanged", [](CSprite& s) { s.SetRShade(300); },
         [](CSprite& s) { return s.GetRShade(); }, 300},
        {"negative cels become 0", [](CSprite& s) { s.SetAnimCel(-3); }, [](CSprite& s) { return s.GetAnimCel(); }, 0},
        {"cels wrap at the image's cel count",
         [this](CSprite& s) {
             s.SetImage(Image("four.png"));
             // The cel grid is written straight into the shared image; with 4 cels, cel 7 wraps to
             // 7 mod 4 = 3.
             s.GetImage().GetImage()->mCelCols = 4;
             s.GetImage().GetImage()->mCelCount = 4;
             s.SetAnimCel(7);
         },
         [](CSprite& s) { return s.GetAnimCel(); }, 3},
        {"an image of no cels stores cel 0",
         [this](CSprite& s) {
             s.SetImage(Image("four.png"));
             s.GetImage().GetImage()->mCelCount = 0;
             s.SetAnimCel(5);
         },
         [](CSprite& s) { return s.GetAnimCel(); }, 0},
    };
    for (const Case& c : cases)
    {
        c.set(sprite);
        EXPECT_EQ(c.get(sprite), c.expected) << c.what;
    }
    CTextSprite text;
    text.SetAnimCel(300);
    EXPECT_EQ(text.GetAnimCel(), 255);
    text.SetAnimCel(-1);
    EXPECT_EQ(text.GetAnimCel(), 0);
    sprite.SetRotationDegrees(90);
    EXPECT_NEAR(sprite.GetRotationRadians(), kQuarterTurn, 1e-6);
    EXPECT_NEAR(sprite.GetRotationDegrees(), 90, 1e-4);
}

TEST_F(SpriteTree, InsertChildCountsPositionsFromOne)
{
    // Positions count from one: 0 and 1 both insert in front, 2 after the first child, 4 and up
    // append; -1 lands like 2, and -3 and -10 in front.
    const std::pair<int, const char*> cases[] = {{0, "SABC"},  {1, "SABC"},  {2, "ASBC"}, {3, "ABSC"}, {4, "ABCS"},
                                                 {99, "ABCS"}, {-1, "ASBC"}, {-3, "SABC"}, {-10, "SABC"}};
    for (const auto& c : cases)
    {
        CSprite parent;
        for (const char* name : {"A", "B", "C"})
            parent.AddChild(Named(name), true);
        CSprite* s = Named("S");
        parent.InsertChild(s, c.first, true);
        EXPECT_EQ(ChildNames(parent), c.second) << "index " << c.first;
        EXPECT_EQ(s->GetParent(), &parent);
    }
}

TEST_F(SpriteTree, WindingTestCountsTopAndLeftEdgesInside)
{
    const std::vector<Lumo::FPoint> clockwise = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const std::vector<Lumo::FPoint> counter = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    struct Case
    {
        double x, y;
        bool inside;
    };
    // Points on the top edge (y 0) and left edge (x 0) count as inside, those on the bottom (y 10)
    // and right (x 10) edge as outside, for either winding.
    const Case cases[] = {{5, 5, true},   {0, 0, true},    {5, 0, true},  {0, 5, true},   {10, 5, false},
                          {5, 10, false}, {-1, 5, false}, {11, 5, false}, {5, -1, false}, {9.5, 9.5, true}};
    CSprite sprite;
    for (const Case& c : cases)
    {
        EXPECT_EQ(sprite.IsPointInPolygon(c.x, c.y, clockwise), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(sprite.IsPointInPolygon(c.x, c.y, counter), c.inside) << "counter " << c.x << "," << c.y;
    }
    EXPECT_FALSE(sprite.IsPointInPolygon(0, 0, {}));
}

TEST_F(SpriteTree, HitTestsFollowTheImageAndItsAlpha)
{
    // 4 x 4: the left half opaque, the right half clear.
    SpriteTest::FakeImage half = Solid(4, 4, 0x00000000);
    // Row-major pixels, y * 4 + x: columns 0 and 1 of each row become opaque.
    for (int y = 0; y < 4; ++y)
        half.mPixels[y * 4] = half.mPixels[y * 4 + 1] = 0xFFFFFFFF;
    AddImage("half.png", half);

    CSprite root;
    CSprite* sprite = Named("s");
    sprite->SetImage(Image("half.png"));
    sprite->SetPosition(100, 100, false);
    root.AddChild(sprite, true);

    struct Case
    {
        int x, y;
        bool box, pixel;
    };
    // The image covers 98..101 on both axes.
    const Case cases[] = {{98, 98, true, true},     {99, 101, true, true},   {100, 100, true, false},
                          {101, 99, true, false},   {102, 100, false, false}, {97, 100, false, false},
                          {100, 102, false, false}, {100, 97, false, false}};
    // The 4 x 4 image is centred on the position: 100 - 4 / 2 = 98 through 101. The box test takes
    // all of it, the pixel test only the opaque columns 98 and 99, and ChildAtPoint with true
    // follows the pixel test.
    for (const Case& c : cases)
    {
        EXPECT_EQ(sprite->HitTest(c.x, c.y), c.box) << c.x << "," << c.y;
        EXPECT_EQ(sprite->HitTestPixels(c.x, c.y), c.pixel) << c.x << "," << c.y;
        EXPECT_EQ(root.ChildAtPoint(c.x, c.y, true), c.pixel ? sprite : nullptr);
    }

    // Mirrored, the opaque half is on the right.
    sprite->SetMirrorX(true);
    // Mirroring in x swaps the columns, so the opaque pixels move to 100 and 101.
    EXPECT_FALSE(sprite->HitTestPixels(98, 100));
    EXPECT_TRUE(sprite->HitTestPixels(101, 100));

    // Of two overlapping children the first listed is found.
    CSprite* above = Named("above");
    above->SetImage(Image("half.png"));
    above->SetPosition(100, 100, false);
    root.AddChild(above, true);
    // (100, 100) is a clear pixel, so with false ChildAtPoint goes by the box, where both children
    // match; the earlier child in the list wins.
    EXPECT_EQ(root.ChildAtPoint(100, 100, false), sprite);

    // Without an image there is no box: every test fails.
    CSprite bare;
    EXPECT_TRUE(bare.GetCornerPolygon().empty());
    EXPECT_FALSE(bare.HitTest(0, 0));
    EXPECT_FALSE(bare.HitTestPixels(0, 0));
}

TEST_F(SpriteTree, DetachedSpritesLoseTheParentTheirListGave)
{
    CSprite parent;
    CSprite* a = Named("a");
    CSprite* b = Named("Door");
    CSprite* c = Named("c");
    parent.AddChild(a, true);
    a->AddChild(b, true);
    parent.AddChild(c, true);

    // -1 counts from the end, so the last child c comes out detached, now owned by the unique_ptr;
    // an index past the end gives nullptr.
    std::unique_ptr<CSprite> removedAt(parent.RemoveChildAt(-1));
    EXPECT_EQ(removedAt.get(), c);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(parent.RemoveChildAt(5), nullptr);

    // Removal by name reaches a's child b and compares names case-sensitively.
    EXPECT_EQ(parent.RemoveChildByName("door"), nullptr); // exact name only
    std::unique_ptr<CSprite> byName(parent.RemoveChildByName("Door"));
    EXPECT_EQ(byName.get(), b);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(a->GetChildCount(), 0);

    // A sprite referenced in a second list keeps the parent of its first when the second lets go.
    CSprite other;
    // b is in two lists unowned while byName still owns it; its pointer is set to the first list's
    // parent, so only that parent's removal may clear it.
    parent.AddChild(b, false);
    other.AddChild(b, false);
    b->SetParent(&parent);
    EXPECT_EQ(other.RemoveChild(b), b);
    EXPECT_EQ(b->GetParent(), &parent);
    EXPECT_EQ(parent.RemoveChild(b), b);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(ChildNames(parent), "a");

    // ReplaceChild leaves the parent pointers alone.
    CSprite* d = Named("d");
    // d is a's unowned child; ReplaceChild on parent finds it in a, puts b in that slot and leaves
    // both parent pointers unchanged.
    a->AddChild(d, false);
    EXPECT_TRUE(parent.ReplaceChild(d, b));
    EXPECT_EQ(a->GetChild(0), b);
    EXPECT_EQ(d->GetParent(), a);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_FALSE(parent.ReplaceChild(d, nullptr));
    // b leaves a without being deleted, since byName owns it; d was never owned and is freed by
    // hand.
    a->RemoveChildAt(0);
    delete d;
}

TEST_F(SpriteTree, DestroyedParentsLeaveNoDanglingPointers)
{
    CSprite unowned;
    {
        CSprite parent;
        // The stack sprite joins unowned; the owned one is deleted with parent, and unowned's
        // parent pointer is cleared.
        parent.AddChild(&unowned, false);
        parent.AddChild(Named("owned"), true);
        EXPECT_EQ(unowned.GetParent(), &parent);
    }
    EXPECT_EQ(unowned.GetParent(), nullptr);

    // A copy takes state and parent, never the children: both can be destroyed.
    CSprite holder;
    CSprite* original = Named("original");
    original->SetAlpha(77);
    original->AddChild(Named("kid"), true);
    holder.AddChild(original, true);
    // The copy has the parent pointer but no children, so destroying it cannot delete kid a second
    // time.
    CSprite copy(*original);
    EXPECT_EQ(copy.GetAlpha(), 77);
    EXPECT_EQ(copy.GetParent(), &holder);
    EXPECT_EQ(copy.GetChildCount(), 0);
}

TEST_F(SpriteTree, ClonesCopyStateAndOwnTheirChildren)
{
    CSprite root;
    CTextSprite* text = new CTextSprite;
    text->SetName("label");
    text->SetText("hello");
    text->SetTextAlign(1);
    text->AddChild(Named("inner"), true);
    root.AddChild(text, true);

    // A deep clone keeps the dynamic type, text state and parent pointer, and owns copies of the
    // children that point back at it.
    std::unique_ptr<CSprite> deep(text->Clone(true));
    EXPECT_NE(dynamic_cast<CTextSprite*>(deep.get()), nullptr);
    EXPECT_EQ(deep->GetText(), "hello");
    EXPECT_EQ(deep->GetTextAlign(), 1);
    EXPECT_EQ(deep->GetParent(), &root);
    ASSERT_EQ(deep->GetChildCount(), 1);
    EXPECT_NE(deep->GetChild(0), text->GetChild(0));
    EXPECT_EQ(deep->GetChild(0)->GetParent(), deep.get());

    std::unique_ptr<CSprite> shallow(root.Clone(false));
    EXPECT_EQ(shallow->GetChildCount(), 0);

    CSprite target;
    target.SetName("keep");
    target.CopyStateFrom(text);
    EXPECT_EQ(target.GetName(), "keep");
    EXPECT_EQ(target.GetText(), "hello");
}

TEST_F(SpriteTree, FindersWalkPreOrderIgnoringCase)
{
    CSprite root;
    root.SetName("root");
    CSprite* a = Named("door");
    CSprite* b = Named("DOOR");
    CSprite* c = Named("Door");
    root.AddChild(a, true);
    a->AddChild(b, true);
    root.AddChild(c, true);

    // Pre-order, ignoring case: root, then a, then a's child b, then c, so "Door" finds a and
    // FindAllSprites lists a, b, c.
    EXPECT_EQ(FindSprite(&root, "Door"), a);
    EXPECT_EQ(FindSprite(&root, "ROOT"), &root);
    EXPECT_EQ(FindSprite(&root, "window"), nullptr);
    EXPECT_EQ(FindSprite(nullptr, "door"), nullptr);
    std::list<CSprite*> all;
    FindAllSprites(&root, "door", all);
    EXPECT_EQ(all, (std::list<CSprite*>{a, b, c}));

    EXPECT_EQ(FindParentSprite(&root, b), a);
    CSprite loose;
    // loose is in a's list with a null parent pointer; FindParentSprite still answers a, so it
    // searches the lists.
    a->AddChild(&loose, false);
    loose.SetParent(nullptr);
    EXPECT_EQ(FindParentSprite(&root, &loose), a);
    EXPECT_EQ(FindParentSprite(&root, nullptr), nullptr);
    // loose is on the stack, so it must leave a's list before a is destroyed.
    a->RemoveChild(&loose);
}

TEST_F(SpriteTree, ClipRectsNarrowDownTheTree)
{
    CSprite parent;
    EXPECT_EQ(parent.GetClipRect(), Lumo::Rect(0, 0, 1024, 768));
    parent.SetClipRect(10, 10, 0, 50); // a zero width means none
    EXPECT_EQ(parent.GetClipRect(), Lumo::Rect(0, 0, 1024, 768));
    parent.SetClipRect(10, 10, 100, 50);
    CSprite* child = new CSprite;
    child->SetClipRect(50, 0, 200, 40);
    parent.AddChild(child, true);
    // Parent spans x 10..110, y 10..60; child x 50..250, y 0..40; the overlap x 50..110, y 10..40
    // is Rect(50, 10, 60, 30).
    EXPECT_EQ(child->GetEffectiveClipRect(), Lumo::Rect(50, 10, 60, 30));
    child->SetClipRect(500, 500, 10, 10);
    EXPECT_EQ(child->GetEffectiveClipRect(), Lumo::Rect());

    parent.SetHighlight(40);
    child->SetHighlight(20);
    // The world highlight is expected to be the parent's 40, not the child's 20.
    EXPECT_EQ(child->GetWorldHighlight(), 40);
}

// The world transform is the product of the documented matrix steps, to the bit.
TEST_F(SpriteTree, WorldTransformEqualsTheMatrixStepsExactly)
{
    std::mt19937 random(101);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    for (int i = 0; i < 200; ++i)
    {
        CSprite parent;
        CSprite* child = new CSprite;
        parent.AddChild(child, true);
        Lumo::Matrix3 expected;
        for (CSprite* sprite : {&parent, child})
        {
            const float scaleX = value(random) / 10;
            const float scaleY = value(random) / 10;
            const float rotation = i % 3 == 0 ? 0.0f : value(random) / 10;
            const float centerX = value(random);
            const float centerY = value(random);
            const float posX = value(random);
            const float posY = value(random);
            const bool mirror = i % 2 == 0;
            sprite->SetScaleX(scaleX);
            sprite->SetScaleY(scaleY);
            sprite->SetMirrorY(mirror);
            sprite->SetRotationRadians(rotation);
            sprite->SetRotationCenter(centerX, centerY);
            sprite->SetPosition(posX, posY, false);
            Lumo::Matrix3 local;
            // Expected local matrix: scale with y negated when mirrored, move the rotation centre
            // to the origin, rotate, move it back, translate by the position.
            local.Scale(scaleX, mirror ? -scaleY : scaleY);
            local.Translate(-centerX, -centerY);
            local.Rotate(rotation);
            local.Translate(centerX, centerY);
            local.Translate(posX, posY);
            // The parent's matrix starts the product and the child's is multiplied on as expected
            // * local.
            expected = sprite == &parent ? local : expected * local;
        }
        const Lumo::Matrix3 world = child->GetWorldTransform();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(world.m[r][c] + 0.0f, expected.m[r][c] + 0.0f) << i << " " << r << c;
    }
}

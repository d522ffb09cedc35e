/*
 * Tests how a sprite decorator stands in for the sprite it wraps. With nothing wrapped it answers
 * fixed defaults. With a sprite it forwards queries and changes and takes that sprite's place in
 * the parent's child list. The mark-dirty decorator is checked for flagging the mark-dirty
 * decorators nested below it when a setter runs, and for how often one call walks the wrapped
 * tree. Reading and writing check that a decorator element keeps one sprite and that written
 * output holds no decorator, and cloning and releasing check who owns the wrapped sprite
 * afterwards.
 */
#include "SpriteTestSupport.h"

#include "animation/SpriteDecorator.h"
#include "animation/SpriteFactory.h"

#include <memory>

using namespace LumoAnimation;

namespace
{
class SpriteDecorators : public SpriteTest::SpriteFixture
{
};

// Counts how often a walk enumerates its children.
class WalkCountingSprite : public CSprite
{
public:
    int mWalks = 0;
    // Counts each call before forwarding, so the test sees how often the mark-dirty walk lists
    // this sprite's children.
    int GetChildCount() override
    {
        ++mWalks;
        return CSprite::GetChildCount();
    }
};

// Mesh decorators clear the flag when they rebuild; the test does the same.
class ClearableDecorator : public CSpriteMarkDirtyDecorator
{
public:
    using CSpriteMarkDirtyDecorator::CSpriteMarkDirtyDecorator;
    // Resets the protected flag directly so the test starts from a clean flag before checking
    // which calls set it.
    void Clear() { mDirty = false; }
};
} // namespace

TEST_F(SpriteDecorators, AnEmptyDecoratorAnswersTheDefaults)
{
    CSpriteDecorator empty;
    EXPECT_EQ(empty.GetAlpha(), 255);
    EXPECT_EQ(empty.GetShade(), 255);
    EXPECT_EQ(empty.GetRShade(), 255);
    EXPECT_EQ(empty.GetScaleX(), 1.0f);
    EXPECT_TRUE(empty.IsVisible());
    EXPECT_EQ(empty.GetTextAlign(), -1);
    EXPECT_EQ(empty.GetName(), "");
    EXPECT_EQ(empty.GetChildCount(), 0);
    EXPECT_EQ(empty.GetParent(), nullptr);
    EXPECT_EQ(empty.GetWorldColor(), Lumo::Color(255, 255, 255, 255));
    EXPECT_EQ(empty.GetClipRect(), Lumo::Rect());
    EXPECT_EQ(empty.WorldToLocal(3, 4), Lumo::Point(3, 4));
    EXPECT_TRUE(empty.GetCornerPolygon().empty());
    EXPECT_FALSE(empty.HitTest(0, 0));
    CSprite other;
    // With nothing wrapped, RemoveChild hands the given sprite back and SetAlpha has no effect,
    // and Draw leaves the canvas at its initial pixel value.
    EXPECT_EQ(empty.RemoveChild(&other), &other);
    EXPECT_EQ(empty.GetDescription(), "Passthrough Decorator (default)");
    empty.SetAlpha(3);
    auto canvas = SpriteTest::MakeCanvas(4, 4);
    Lumo::Graphics g(canvas.get());
    empty.Draw(&g, false);
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 1, 1), 0xFF000000u);
}

TEST_F(SpriteDecorators, DecoratorsAreTransparentInTheTree)
{
    CSprite parent;
    parent.SetPosition(100, 0, false);
    parent.SetAlpha(128);
    CSprite* inner = new CSprite;
    inner->SetName("inner");
    inner->SetPosition(5, 0, false);
    auto* decorator = new CSpriteDecorator(inner, true);
    parent.AddChild(decorator, true);

    // The wrapped sprite reports the decorator's parent, so the world position adds 100 and 5 to
    // give 105, and the world alpha takes the parent's 128.
    EXPECT_EQ(inner->GetParent(), &parent);
    EXPECT_EQ(decorator->GetParent(), &parent);
    EXPECT_NEAR(decorator->GetPosition(true).mX, 105, 1e-4);
    EXPECT_EQ(decorator->GetWorldColor().mAlpha, 128);
    // The name search ignores case and returns the decorator, not the wrapped sprite.
    EXPECT_EQ(FindSprite(&parent, "INNER"), decorator);
    EXPECT_EQ(GetUndecoratedSprite(decorator), inner);
    EXPECT_EQ(FindMarkDirtyDecorator(decorator), nullptr);

    // Taken out of its parent's list, the decorated sprite loses that parent too.
    std::unique_ptr<CSprite> removed(parent.RemoveChildAt(0));
    EXPECT_EQ(inner->GetParent(), nullptr);
}

TEST_F(SpriteDecorators, MarkDirtyMarksTheDecoratorsBelowOnceEach)
{
    ClearableDecorator top(new CSprite, true);
    auto* middle = new ClearableDecorator(new CSprite, true);
    auto* bottom = new ClearableDecorator(new CSprite, true);
    top.AddChild(middle, true);
    middle->AddChild(bottom, true);
    for (ClearableDecorator* d : {&top, middle, bottom})
        d->Clear();

    EXPECT_EQ(top.GetAlpha(), 255);
    EXPECT_FALSE(top.IsDirty()); // queries leave the flag alone
    // The setter forwards to the wrapped sprite and flags this decorator and the two nested below
    // it, while the getter above flagged nothing.
    top.SetAlpha(100);
    EXPECT_EQ(top.GetDecorated()->GetAlpha(), 100);
    EXPECT_TRUE(top.IsDirty());
    EXPECT_TRUE(middle->IsDirty());
    EXPECT_TRUE(bottom->IsDirty());

    // A chain of n nested decorators walks the sprite at its bottom once per decorator above it,
    // not once per path through the chain.
    const int depth = 8;
    auto* leaf = new WalkCountingSprite;
    CSprite* below = leaf;
    // Each step puts the chain built so far into a holder sprite and wraps that holder in a new
    // decorator, so the leaf ends up under eight decorators.
    for (int i = 0; i < depth; ++i)
    {
        auto* holder = new CSprite;
        holder->AddChild(below, true);
        below = new CSpriteMarkDirtyDecorator(holder, true);
    }
    // The last decorator built is the top of the chain.
    std::unique_ptr<CSpriteMarkDirtyDecorator> chain(static_cast<CSpriteMarkDirtyDecorator*>(below));
    leaf->mWalks = 0;
    chain->MarkDirty();
    EXPECT_EQ(leaf->mWalks, depth);
    EXPECT_EQ(chain->GetDescription(), "MarkDirty On 'Set' Decorator");
}

TEST_F(SpriteDecorators, DecoratorElementsHoldTheirSpriteAsChild)
{
    std::unique_ptr<CSprite> decorator(SpriteTest::ReadSprite(
        "<PassThroughDecorator name=\"ignored\"><Sprite name=\"first\"/><Bogus/><Sprite name=\"last\" alpha=\"7\">"
        "<Sprite name=\"kid\"/></Sprite></PassThroughDecorator>"));
    ASSERT_NE(decorator, nullptr);
    // Each Sprite child replaces the one before it and the unknown Bogus element is skipped, so
    // the decorator answers for "last", with its alpha 7 and its one child.
    EXPECT_EQ(decorator->GetName(), "last"); // the replaced "first" was deleted
    EXPECT_EQ(decorator->GetAlpha(), 7);
    EXPECT_EQ(decorator->GetChildCount(), 1);

    // Written, the decorator leaves only its sprite; read back, the sprite stands alone.
    const std::string written = SpriteTest::WriteSprite(decorator.get(), mFolder);
    EXPECT_EQ(written.find("Decorator"), std::string::npos) << written;
    std::unique_ptr<CSprite> back(SpriteTest::ReadSprite(written));
    EXPECT_EQ(dynamic_cast<CSpriteDecorator*>(back.get()), nullptr);
    EXPECT_EQ(back->GetName(), "last");

    // A child element named CSprite yields no wrapped sprite, and the cast relies on the reader
    // returning a decorator for this element.
    std::unique_ptr<CSprite> unknown(SpriteTest::ReadSprite("<MarkDirtyDecorator><CSprite/>"
                                                            "</MarkDirtyDecorator>"));
    EXPECT_EQ(static_cast<CSpriteDecorator*>(unknown.get())->GetDecorated(), nullptr);
}

TEST_F(SpriteDecorators, ClonesOwnAClonedDecoratedSprite)
{
    CSprite shared;
    shared.SetName("shared");
    shared.AddChild(new CSprite, true);
    CSpriteMarkDirtyDecorator borrowed(&shared, false);

    // The original only borrows shared, but the clone wraps a deep copy of it with its child, and
    // the clone starts flagged dirty.
    std::unique_ptr<CSprite> clone(borrowed.Clone(true));
    auto* cloned = dynamic_cast<CSpriteMarkDirtyDecorator*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned->GetDecorated(), &shared);
    EXPECT_EQ(cloned->GetName(), "shared");
    EXPECT_EQ(cloned->GetChildCount(), 1);
    EXPECT_TRUE(cloned->IsDirty());

    CSpriteDecorator plain(new CSprite, true);
    std::unique_ptr<CSprite> plainClone(plain.Clone(false));
    // Cloning keeps the exact decorator class, so a plain decorator does not come back as a
    // mark-dirty one.
    EXPECT_NE(dynamic_cast<CSpriteDecorator*>(plainClone.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CSpriteMarkDirtyDecorator*>(plainClone.get()), nullptr);

    // Released, the decorated sprite belongs to the caller.
    std::unique_ptr<CSprite> released(plain.ReleaseDecorated());
    EXPECT_EQ(plain.GetDecorated(), nullptr);
}

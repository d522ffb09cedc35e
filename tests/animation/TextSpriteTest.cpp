/*
 * Checks how text sprites draw through a recording test font onto a 64 by 64 canvas. The fixture
 * hangs text sprites under a root sprite, and Draw paints that tree in white with or without the
 * font. Draw also checks that the tree leaves colour-code writing off. Drawn joins the recorded
 * draws' texts so whole results compare as one string. The cases cover a missing font, hiding the
 * tail with mAnimCel, placement that ignores rotation and scale, wrapping inside a clip rect, and
 * tint and highlight taken from the tree.
 */
#include "SpriteTestSupport.h"

#include "animation/TextSprite.h"

#include <memory>

using namespace LumoAnimation;

namespace
{
// Each test starts with an empty root, a fresh canvas and a font with no draws recorded.
class TextSprites : public SpriteTest::SpriteFixture
{
protected:
    std::unique_ptr<Lumo::MemoryImage> mCanvas = SpriteTest::MakeCanvas(64, 64);
    SpriteTest::TestFont mFont;
    CSprite mRoot;

    // Places a text sprite at (x, y) directly under the root and returns it so the test can set
    // more on it.
    CTextSprite* AddText(const std::string& text, double x, double y)
    {
        auto* sprite = new CTextSprite;
        sprite->SetText(text);
        sprite->SetPosition(x, y, false);
        mRoot.AddChild(sprite, true);
        return sprite;
    }

    void Draw(bool withFont = true)
    {
        Lumo::Graphics g(mCanvas.get());
        g.SetColor(Lumo::Color(255, 255, 255));
        if (withFont)
            g.SetFont(&mFont);
        // The flag is forced off before drawing so the check after the draw shows whether the tree
        // put it back.
        g.mWriteColoredString = false;
        mRoot.Draw(&g, false);
        EXPECT_FALSE(g.mWriteColoredString);
    }

    // Each draw adds its text and a bar, so draws of "red" then "white" give "red|white|", and no
    // draws give "".
    std::string Drawn() const
    {
        std::string all;
        for (const auto& draw : mFont.mDraws)
            all += draw.mText + "|";
        return all;
    }
};

// Notes whether colour codes are on when it is drawn.
class FlagProbe : public CSprite
{
public:
    // Starts true so that, once a test clears it, a true reading can only come from a draw with
    // codes on.
    bool mSawCodes = true;
    void Draw(Lumo::Graphics* g, bool outline) override
    {
        // Read before the base draw, so it records the state this sprite's own children are drawn
        // under.
        mSawCodes = g->mWriteColoredString;
        CSprite::Draw(g, outline);
    }
};
} // namespace

// A text sprite's children are drawn only when a font is set, and they never see colour codes on.
TEST_F(TextSprites, WithoutAFontNothingOfTheSubtreeIsDrawn)
{
    CTextSprite* text = AddText("abc", 10, 20);
    auto* probe = new FlagProbe;
    probe->mSawCodes = false;
    probe->SetName("probe");
    text->AddChild(probe, true);
    Draw(false);
    EXPECT_TRUE(mFont.mDraws.empty());
    EXPECT_FALSE(probe->mSawCodes); // never drawn
    Draw(true);
    EXPECT_FALSE(probe->mSawCodes); // children draw with colour codes off
}

TEST_F(TextSprites, AnimCelHidesTheTail)
{
    // A larger mAnimCel hides more of the ten letters from the end: 1 already hides one, 128
    // leaves four, and 255 or more hides all so that nothing is drawn at all, while a negative
    // value shows everything like 0.
    const std::pair<int, const char*> cases[] = {{0, "abcdefghij|"}, {128, "abcd|"}, {1, "abcdefghi|"},
                                                 {255, ""},          {300, ""},      {-40, "abcdefghij|"}};
    for (const auto& c : cases)
    {
        mFont.mDraws.clear();
        CTextSprite* text = AddText("abcdefghij", 10, 20);
        text->mAnimCel = c.first; // as a file may store it
        Draw();
        EXPECT_EQ(Drawn(), c.second) << c.first;
        // The sprite is removed and deleted so the next case again finds it as the root's only
        // child.
        delete mRoot.RemoveChildAt(0);
    }
}

// The parent at (20, 30) plus the child at (5.9, 4.2) gives a draw at 25, 34, with fractions
// dropped and rotation and scale ignored. The colour codes split the text into a red run and a run
// back in the drawing colour.
TEST_F(TextSprites, OneLineStandsUprightAtTheOrigin)
{
    CSprite* parent = new CSprite;
    parent->SetPosition(20, 30, false);
    mRoot.AddChild(parent, true);
    auto* text = new CTextSprite;
    text->SetText("^FF0000^red^oldclr^white");
    text->SetRotationRadians(1.0f);
    text->SetScaleX(3);
    text->SetPosition(5.9, 4.2, false);
    parent->AddChild(text, true);
    Draw();
    ASSERT_EQ(mFont.mDraws.size(), 2u);
    EXPECT_EQ(mFont.mDraws[0].mText, "red");
    EXPECT_EQ(mFont.mDraws[0].mX, 25);
    EXPECT_EQ(mFont.mDraws[0].mY, 34);
    EXPECT_EQ(mFont.mDraws[0].mColor, Lumo::Color(255, 0, 0));
    EXPECT_EQ(mFont.mDraws[1].mText, "white");
    EXPECT_EQ(mFont.mDraws[1].mColor, Lumo::Color(255, 255, 255));
    EXPECT_EQ(SpriteTest::PixelAt(*mCanvas, 26, 30), 0xFFFF0000u);
}

// A 40-pixel clip rect wraps the three words onto one line each. The default alignment starts each
// at x 0; alignment 0 centres them, with 24 being a three-letter word's width.
TEST_F(TextSprites, WrappedTextFillsTheClipRect)
{
    CTextSprite* left = AddText("aaa bbb ccc", 0, 0);
    left->SetClipRect(0, 0, 40, 64);
    Draw();
    ASSERT_EQ(mFont.mDraws.size(), 3u);
    EXPECT_EQ(mFont.mDraws[1].mText, "bbb");
    EXPECT_EQ(mFont.mDraws[0].mX, 0);

    mFont.mDraws.clear();
    left->SetTextAlign(0);
    Draw();
    ASSERT_EQ(mFont.mDraws.size(), 3u);
    EXPECT_EQ(mFont.mDraws[0].mX, 8); // (40 - 24) / 2
}

// A parent's alpha of 128 reaches the child's text colour. With shade 100 and highlight 200 the
// text is drawn twice in grey 100: first opaque, then at alpha 200.
TEST_F(TextSprites, TintAndHighlightFollowTheTree)
{
    CSprite* parent = new CSprite;
    parent->SetAlpha(128);
    mRoot.AddChild(parent, true);
    auto* text = new CTextSprite;
    text->SetText("x");
    parent->AddChild(text, true);
    Draw();
    ASSERT_EQ(mFont.mDraws.size(), 1u);
    EXPECT_EQ(mFont.mDraws[0].mColor.mAlpha, 128);

    mFont.mDraws.clear();
    parent->SetAlpha(255);
    text->SetHighlight(200);
    text->SetShade(100);
    Draw();
    ASSERT_EQ(mFont.mDraws.size(), 2u);
    EXPECT_EQ(mFont.mDraws[0].mColor, Lumo::Color(100, 100, 100, 255));
    EXPECT_EQ(mFont.mDraws[1].mColor, Lumo::Color(100, 100, 100, 200));
}

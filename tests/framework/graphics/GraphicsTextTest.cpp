#include "GraphicsTestSupport.h"

#include "framework/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Lumo;
using LumoTest::FixedFont;
using LumoTest::RecordingImage;
using Texts = std::vector<std::string>;

namespace
{
// Characters 10 pixels wide; ascent 10, ascent padding 2, height 14, line spacing 16: the first
// baseline is 8 below the top, a single line is 12 high.
class TextWriting : public ::testing::Test
{
protected:
    RecordingImage mDest{400, 300};
    Graphics mG{&mDest};
    FixedFont mFont;

    void SetUp() override
    {
        mG.SetFont(&mFont);
        mG.SetColor(Color(255, 255, 255, 255));
    }
};
} // namespace

TEST_F(TextWriting, DrawStringNeedsAFont)
{
    mG.DrawString("abc", 3, 4);
    ASSERT_EQ(mFont.mDraws.size(), 1u);
    EXPECT_EQ(mFont.mDraws[0].mX, 3);
    EXPECT_EQ(mFont.mDraws[0].mText, "abc");

    mG.DrawString("^^", 0, 0); // no codes here
    EXPECT_EQ(mFont.mDraws[1].mText, "^^");

    mG.SetFont(nullptr);
    mG.DrawString("abc", 3, 4);
    EXPECT_EQ(mG.WriteString("abc", 0, 0), 0);
    EXPECT_EQ(mG.WriteWordWrapped(Rect(0, 0, 50, 0), "abc"), 0);
    EXPECT_EQ(mG.GetWordWrappedHeight(50, "abc"), 0);
    EXPECT_EQ(mFont.mDraws.size(), 2u);
}

TEST_F(TextWriting, CaretsAndColourCodes)
{
    EXPECT_EQ(mG.WriteString("a^^b", 0, 0), 30);
    EXPECT_EQ(mFont.Texts(), (Texts{"a^b"}));

    mFont.mDraws.clear();
    mG.mWriteColoredString = false;
    EXPECT_EQ(mG.WriteString("a^^b", 0, 0), 40);
    EXPECT_EQ(mFont.Texts(), (Texts{"a^^b"}));
    mG.mWriteColoredString = true;

    // Codes take no width and keep the alpha current when they apply.
    mFont.mDraws.clear();
    mG.SetColor(Color(1, 2, 3, 128));
    EXPECT_EQ(mG.WriteString("^FF0000^red ^oldclr^back", 5, 7), 80);
    ASSERT_EQ(mFont.Texts(), (Texts{"red ", "back"}));
    EXPECT_EQ(mFont.mDraws[0].mColor, Color(255, 0, 0, 128));
    EXPECT_EQ(mFont.mDraws[1].mColor, Color(1, 2, 3, 128));
    EXPECT_EQ(mFont.mDraws[1].mX, 5 + 40);
    EXPECT_EQ(mG.GetColor(), Color(1, 2, 3, 128)); // the last code's colour stays

    struct Case
    {
        const char* mText;
        Color mColor;
    };
    for (Case c : {Case{"^zz0000^x", Color(0, 0, 0, 128)}, Case{"^orange^x", Color(0, 0, 0, 128)},
                   Case{"^a0B1c2^x", Color(0xA0, 0xB1, 0xC2, 128)}, Case{"^00ff00Xx", Color(0, 255, 0, 128)}})
    {
        mFont.mDraws.clear();
        mG.SetColor(Color(9, 9, 9, 128));
        mG.WriteString(c.mText, 0, 0);
        ASSERT_EQ(mFont.mDraws.size(), 1u) << c.mText;
        EXPECT_EQ(mFont.mDraws[0].mColor, c.mColor) << c.mText;
    }

    // A given old colour, and measuring alone changes no colour.
    mFont.mDraws.clear();
    mG.SetColor(Color(9, 9, 9, 255));
    mG.DrawColorCodedString("^oldclr^x", 0, 0, 0x00123456);
    EXPECT_EQ(mFont.mDraws[0].mColor, Color(0x12, 0x34, 0x56, 255));
    mG.SetColor(Color(9, 9, 9, 255));
    mG.WriteString("^FF0000^x", 0, 0, -1, -1, false);
    EXPECT_EQ(mG.GetColor(), Color(9, 9, 9, 255));
}

TEST_F(TextWriting, CodesThatDoNotFitEndTheOutput)
{
    EXPECT_EQ(mG.WriteString("abc^FF00", 0, 0), 30);
    EXPECT_EQ(mFont.Texts(), (Texts{"abc"}));

    // The same for a code cut by the requested length; a negative or long length runs to the end.
    mFont.mDraws.clear();
    EXPECT_EQ(mG.WriteString("xy^FF0000^z", 0, 0, -1, -1, true, 1, 6), 10);
    EXPECT_EQ(mFont.Texts(), (Texts{"y"}));
    EXPECT_EQ(mG.WriteString("abcdef", 0, 0, -1, -1, false, 2, 100), 40);
    EXPECT_EQ(mG.WriteString("abcdef", 0, 0, -1, -1, false, 2, -5), 40);
    EXPECT_EQ(mG.WriteString("abcdef", 0, 0, -1, -1, false, 2, std::numeric_limits<int>::max()), 40);
}

TEST_F(TextWriting, Justification)
{
    mFont.mCharWidth = 1;
    struct Case
    {
        const char* mText;
        int mWidth;
        int mJustification;
        int mX;
    };
    const Case cases[] = {
        {"abcd", 11, 0, 13}, {"abcdefghijk", 4, 0, 7}, {"abcd", 11, 1, 17}, {"abcd", 11, -1, 10}, {"abcd", 11, 5, 10},
    };
    for (const Case& c : cases)
    {
        mFont.mDraws.clear();
        mG.WriteString(c.mText, 10, 0, c.mWidth, c.mJustification);
        ASSERT_EQ(mFont.mDraws.size(), 1u);
        EXPECT_EQ(mFont.mDraws[0].mX, c.mX) << c.mText << " in " << c.mWidth << " justified " << c.mJustification;
    }
}

TEST_F(TextWriting, WordWrapBreaks)
{
    struct Case
    {
        const char* mName;
        const char* mText;
        int mWidth;
        Texts mLines;
        int mHeight;
    };
    const Case cases[] = {
        {"break after the word that fits", "one two", 60, {"one", "two"}, 28},
        {"spaces after the break are dropped", "one   two", 40, {"one ", "two"}, 28},
        {"a long word is cut", "abcdefgh", 30, {"abc", "def", "gh"}, 44},
        {"one character per line at least", "abc", 5, {"a", "b", "c"}, 44},
        {"empty middle line", "a\n\nb", 100, {"a", "b"}, 44},
        {"trailing newline counts", "a\n", 100, {"a"}, 28},
        {"spaces after a newline stay", "a\n  b", 100, {"a", "  b"}, 28},
        {"single line", "hello", 100, {"hello"}, 12},
        {"empty text", "", 100, {}, -4},
        {"two carets measure as one", "ab^^cd", 50, {"ab^cd"}, 12},
    };
    for (const Case& c : cases)
    {
        mFont.mDraws.clear();
        const int height = mG.WriteWordWrapped(Rect(20, 30, c.mWidth, 0), c.mText);
        EXPECT_EQ(mFont.Texts(), c.mLines) << c.mName;
        EXPECT_EQ(height, c.mHeight) << c.mName;
        EXPECT_EQ(mG.GetWordWrappedHeight(c.mWidth, c.mText), c.mHeight) << c.mName;
    }

    mFont.mDraws.clear();
    mG.WriteWordWrapped(Rect(20, 30, 100, 0), "a\n\nb", 20, -1);
    ASSERT_EQ(mFont.mDraws.size(), 2u);
    EXPECT_EQ(mFont.mDraws[0].mX, 20);
    EXPECT_EQ(mFont.mDraws[0].mY, 38);
    EXPECT_EQ(mFont.mDraws[1].mY, 78); // two spacings of 20 further down
}

TEST_F(TextWriting, WordWrapColours)
{
    // Red on the first line, the old colour on the second; the colour is restored afterwards.
    mG.WriteWordWrapped(Rect(0, 0, 40, 0), "^FF0000^red ^oldclr^back");
    ASSERT_EQ(mFont.Texts(), (Texts{"red", "back"}));
    EXPECT_EQ(mFont.mDraws[0].mColor, Color(255, 0, 0, 255));
    EXPECT_EQ(mFont.mDraws[1].mColor, Color(255, 255, 255, 255));
    EXPECT_EQ(mG.GetColor(), Color(255, 255, 255, 255));

    // A line starts in the colour the previous drawn line ended with.
    mFont.mDraws.clear();
    mG.WriteWordWrapped(Rect(0, 0, 40, 0), "^00FF00^aaa bbb");
    ASSERT_EQ(mFont.Texts(), (Texts{"aaa", "bbb"}));
    EXPECT_EQ(mFont.mDraws[1].mColor, Color(0, 255, 0, 255));

    // With codes off the carets are text.
    mFont.mDraws.clear();
    mG.mWriteColoredString = false;
    mG.WriteWordWrapped(Rect(0, 0, 400, 0), "^FF0000^x");
    EXPECT_EQ(mFont.Texts(), (Texts{"^FF0000^x"}));
}

TEST_F(TextWriting, LinesBelowTheClipAreSkippedButCounted)
{
    RecordingImage small(100, 20);
    Graphics g(&small);
    g.SetFont(&mFont);
    // Baselines 8, 24, 40, 56 and 72; the clip ends at 20, so up to 36 is drawn. The rest of the
    // text after the last break is always drawn.
    const int height = g.WriteWordWrapped(Rect(0, 0, 20, 0), "aa bb cc dd ee");
    EXPECT_EQ(mFont.Texts(), (Texts{"aa", "bb", "ee"}));
    EXPECT_EQ(height, 76);
    EXPECT_EQ(g.GetWordWrappedHeight(20, "aa bb cc dd ee"), 76);
}

TEST_F(TextWriting, WordWrapCentresEachLine)
{
    mG.WriteWordWrapped(Rect(0, 0, 60, 0), "ab cdef", -1, 0);
    ASSERT_EQ(mFont.mDraws.size(), 2u);
    EXPECT_EQ(mFont.mDraws[0].mX, 20);
    EXPECT_EQ(mFont.mDraws[1].mX, 10);
}

TEST_F(TextWriting, WordWrapWidthsAndCharacterLimit)
{
    int maxWidth = -1;
    int lastWidth = 0;
    mG.WriteWordWrapped(Rect(0, 0, 60, 0), "one three two", -1, -1, &maxWidth, -1, &lastWidth);
    EXPECT_EQ(mFont.Texts(), (Texts{"one", "three", "two"}));
    EXPECT_EQ(maxWidth, 50);
    EXPECT_EQ(lastWidth, 30);

    // The layout is that of the whole text; only the first characters are drawn.
    mFont.mDraws.clear();
    const int height = mG.WriteWordWrapped(Rect(0, 0, 60, 0), "one three two", -1, -1, nullptr, 6);
    EXPECT_EQ(mFont.Texts(), (Texts{"one", "th"}));
    EXPECT_EQ(height, 44);

    // Text that goes on after 20 pixels of an earlier text.
    mFont.mDraws.clear();
    lastWidth = 20;
    mG.WriteWordWrapped(Rect(0, 0, 60, 0), "abc de", -1, -1, nullptr, -1, &lastWidth);
    EXPECT_EQ(mFont.Texts(), (Texts{"abc", "de"}));
    EXPECT_EQ(mFont.mDraws[0].mX, 20);
    EXPECT_EQ(mFont.mDraws[1].mX, 0);
    EXPECT_EQ(lastWidth, 20);
}

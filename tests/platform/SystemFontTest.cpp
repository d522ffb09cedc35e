#include "platform/SystemFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Platform::CoverageBitmap;
using Platform::SystemFont;
using Platform::SystemFontDesc;

namespace
{
std::shared_ptr<SystemFont> Open(const std::string& theFamily, int thePixels, bool bold = false, bool italic = false)
{
    SystemFontDesc desc;
    desc.mFamily = theFamily;
    desc.mPixelHeight = thePixels;
    desc.mBold = bold;
    desc.mItalic = italic;
    return SystemFont::Open(desc);
}

TEST(SystemFont, FacesAreMatchedByFamilyWeightAndSlant)
{
    struct Case
    {
        const char* mFamily;
        bool mBold;
        bool mItalic;
        const char* mFamilyName;
        bool mSyntheticBold;
        bool mSyntheticItalic;
    };
    const std::vector<Case> cases = {
        {"DejaVu Sans", false, false, "DejaVu Sans", false, false},
        {"DejaVu Sans", true, false, "DejaVu Sans", false, false},
        {"DejaVu Sans", false, true, "DejaVu Sans", false, false},
        // Arial gets its metric twin.
        {"Arial", false, false, "Liberation Sans", false, false},
        // A family without a bold or slanted face has the style made up.
        {"DejaVu Math TeX Gyre", true, true, "DejaVu Math TeX Gyre", true, true},
    };
    for (const Case& c : cases)
    {
        auto font = Open(c.mFamily, 16, c.mBold, c.mItalic);
        ASSERT_NE(nullptr, font) << c.mFamily;
        EXPECT_EQ(c.mFamilyName, font->GetFamilyName()) << c.mFamily;
        EXPECT_EQ(c.mSyntheticBold, font->IsSyntheticBold()) << c.mFamily;
        EXPECT_EQ(c.mSyntheticItalic, font->IsSyntheticItalic()) << c.mFamily;
    }
    // A family the desktop lacks falls back to its sans face.
    auto fallback = Open("No Such Family 0xDEAD", 16);
    ASSERT_NE(nullptr, fallback);
    EXPECT_EQ(Open("sans-serif", 16)->GetFilePath(), fallback->GetFilePath());
    // Synthetic bold widens the strokes.
    EXPECT_GT(Open("DejaVu Math TeX Gyre", 16, true)->TextWidth("mmmm"),
              Open("DejaVu Math TeX Gyre", 16)->TextWidth("mmmm"));
}

TEST(SystemFont, CoverageIsClippedToTheBitmap)
{
    auto font = Open("DejaVu Sans", 16);
    ASSERT_NE(nullptr, font);
    // A bitmap inside a larger buffer whose border must stay untouched.
    std::vector<uint8_t> buffer(40 * 30, 0);
    const CoverageBitmap bitmap{buffer.data() + 5 * 40 + 5, 30, 20, 40};
    font->DrawCoverage("WWWWWWWW", -7, 10, bitmap);
    font->DrawCoverage("gyp", 0, 25, bitmap);
    font->DrawCoverage("", 0, 0, bitmap);
    int inside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const bool inBitmap = x >= 5 && x < 35 && y >= 5 && y < 25;
            if (!inBitmap)
                ASSERT_EQ(0, buffer[static_cast<size_t>(y) * 40 + x]) << x << "," << y;
            else
                inside += buffer[static_cast<size_t>(y) * 40 + x] != 0;
        }
    EXPECT_GT(inside, 50);
}

// A text's width is the sum of its characters' advances whether its glyphs were rendered before
// or are rendered by the measuring, at every length the sum takes in steps of several characters.
TEST(SystemFont, TextWidthSumsTheAdvances)
{
    auto font = Open("DejaVu Sans", 16);
    auto fresh = Open("DejaVu Sans", 16); // each longer part brings a glyph not rendered yet
    ASSERT_NE(nullptr, font);
    ASSERT_NE(nullptr, fresh);
    const std::string text = "Wide mm, thin il; \xC9t\xE9 \x80 and ~";
    for (size_t length = 0; length <= text.size(); ++length)
    {
        const std::string part = text.substr(0, length);
        int sum = 0;
        for (char c : part)
            sum += font->CharAdvance(static_cast<unsigned char>(c));
        EXPECT_EQ(sum, fresh->TextWidth(part)) << part;
        EXPECT_EQ(sum, font->TextWidth(part)) << part;
    }
}

// The glyphs' rows lie a pitch of whole blocks of four apart, the columns past the width empty.
TEST(SystemFont, GlyphRowsArePaddedToBlocksOfFour)
{
    auto font = Open("DejaVu Sans", 16);
    ASSERT_NE(nullptr, font);
    const std::string text = "Hil mW.,";
    const Platform::GlyphCoverage* glyphs = font->Glyphs(text);
    for (char c : text)
    {
        const Platform::GlyphCoverage& glyph = glyphs[static_cast<unsigned char>(c)];
        ASSERT_EQ(0, glyph.mPitch % 4) << c;
        ASSERT_GE(glyph.mPitch, glyph.mWidth) << c;
        ASSERT_LT(glyph.mPitch, glyph.mWidth + 4) << c;
        int ink = 0;
        for (int y = 0; y < glyph.mHeight; ++y)
            for (int x = 0; x < glyph.mPitch; ++x)
            {
                const uint8_t cover = glyph.mPixels[static_cast<size_t>(y) * glyph.mPitch + x];
                if (x >= glyph.mWidth)
                    ASSERT_EQ(0, cover) << c << " at " << x << "," << y;
                ink += cover != 0;
            }
        EXPECT_EQ(c == ' ', ink == 0) << c;
    }
}

TEST(SystemFont, EmptySizesMeasureAndDrawNothing)
{
    auto font = Open("DejaVu Sans", 0);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(0, font->GetHeight());
    EXPECT_EQ(0, font->TextWidth("abc"));
    std::vector<uint8_t> pixels(100, 0);
    font->DrawCoverage("abc", 0, 5, CoverageBitmap{pixels.data(), 10, 10, 10});
    EXPECT_EQ(std::vector<uint8_t>(100, 0), pixels);
}
} // namespace

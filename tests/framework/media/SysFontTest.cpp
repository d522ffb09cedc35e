/*
 * Tests a system font's metrics, its text images, its conversion to an image font, its use from
 * several threads, and drawing its glyphs straight into software and display images. Drawn draws
 * through Graphics::DrawString onto a 32-bit software image, while TextImage keeps the picture
 * CreateTextImage makes; both count pixels with the small predicates below. Pixels are read as
 * 32-bit values with alpha in the top byte and red, green and blue in the three bytes below. The
 * last test compares drawing glyphs straight against drawing the text image over the same
 * background, pixel for pixel.
 */
#include "FontTestSupport.h"
#include "framework/graphics/DisplayTestSupport.h"

#include "framework/graphics/DDImage.h"
#include "framework/graphics/GraphicsTestSupport.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/FontData.h"
#include "framework/media/ImageFont.h"
#include "framework/media/SysFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Lumo;

namespace
{
// Text drawn on a transparent software image.
struct Drawn
{
    // Made with no image host, so images drawn here are not counted by the test host used in
    // DrawingWithoutAnImageDrawsNothing.
    MemoryImage mImage{nullptr};

    // The text starts at x 5 with its baseline at y 25, so a 12-point line with ascent 15 and
    // descent 4 fills rows 10 to 28 of the default 200 by 40 image.
    Drawn(Font& theFont, const std::string& theText, const Color& theColor, int theWidth = 200, int theHeight = 40)
    {
        mImage.Create(theWidth, theHeight);
        Graphics g(&mImage);
        g.SetFont(&theFont);
        g.SetColor(theColor);
        g.DrawString(theText, 5, 25);
    }
    // Pixels lie row by row, so (x, y) is at y * width + x; the caller keeps x and y inside the
    // image.
    uint32_t At(int x, int y) { return mImage.GetBits()[y * mImage.mWidth + x]; }
    // Walks every pixel of the image once and counts those the predicate accepts.
    int Count(bool (*thePredicate)(uint32_t))
    {
        int count = 0;
        for (int i = 0; i < mImage.mWidth * mImage.mHeight; ++i)
            count += thePredicate(mImage.GetBits()[i]) ? 1 : 0;
        return count;
    }
};

bool IsOpaqueBlack(uint32_t p) { return p == 0xFF000000u; }
// True for any partly transparent pixel whatever its colour; the tests use it only on white text,
// where such pixels are the anti-aliased edges.
bool IsEdgeOfWhite(uint32_t p) { return (p >> 24) > 0 && (p >> 24) < 255; }
bool HasInk(uint32_t p) { return (p >> 24) != 0; }

TEST(SysFont, MetricsFollowTheFacesWindowsMetrics)
{
    // DejaVu Sans: 2048 units to the em, Windows ascent 1901 and descent 483. 12 points at 96
    // dots per inch are 16 pixels: ascent round(14.85), descent round(3.77).
    SysFont font(nullptr, "DejaVu Sans", 12, ANSI_CHARSET, false, false, false);
    ASSERT_NE(nullptr, font.mSystemFont);
    EXPECT_EQ("DejaVu Sans", font.mSystemFont->GetFamilyName());
    EXPECT_EQ(16, font.GetPixelHeight());
    EXPECT_EQ(15, font.GetAscent());
    // Height is ascent plus descent, 15 + 4 = 19.
    EXPECT_EQ(19, font.GetHeight());
    EXPECT_EQ(4, font.GetDescent());
    // Line spacing equals the height, so lines are set with no extra gap.
    EXPECT_EQ(19, font.GetLineSpacing());
    EXPECT_EQ(0, font.GetAscentPadding());
    EXPECT_EQ(0, font.StringWidth(""));
    EXPECT_EQ(font.CharWidth('A') + font.CharWidth('V'), font.StringWidth("AV")); // no kerning
    EXPECT_GT(font.CharWidth('\xE9'), 0);
    EXPECT_EQ(font.CharWidth('e'), font.CharWidth('\xE9')); // é maps to its own glyph
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67 pixels, which rounds to 11.
    EXPECT_EQ(11, SysFont("Tahoma", 8).GetPixelHeight());
}

TEST(SysFont, DamagedSizesGiveEmptyFonts)
{
    // Zero, negative and very large sizes: 40000 points would be about 53333 pixels a line.
    for (int points : {0, -12, 2000000000, 40000})
    {
        SysFont font("DejaVu Sans", points);
        EXPECT_EQ(0, font.GetHeight()) << points;
        EXPECT_EQ(0, font.StringWidth("abc")) << points;
        Drawn drawn(font, "abc", Color(255, 255, 255));
        EXPECT_EQ(0, drawn.Count(HasInk)) << points;
        // Even an empty font converts to an image font, and the converted font measures zero as
        // well.
        std::unique_ptr<ImageFont> converted(font.CreateImageFont());
        EXPECT_EQ(0, converted->StringWidth("abc")) << points;
    }
}

// The text image as DrawString lays it on a software image.
struct TextImage
{
    std::unique_ptr<MemoryImage> mImage;
    TextImage(SysFont& theFont, const std::string& theText, const Color& theColor)
        : mImage(theFont.CreateTextImage(theText, theColor, nullptr))
    {
    }
    int Count(bool (*thePredicate)(uint32_t))
    {
        int count = 0;
        for (int i = 0; i < mImage->mWidth * mImage->mHeight; ++i)
            count += thePredicate(mImage->GetBits()[i]) ? 1 : 0;
        return count;
    }
};

TEST(SysFont, WhiteTextHasSoftEdgesInWhite)
{
    SysFont font("DejaVu Sans", 12);
    TextImage text(font, "Wow", Color(255, 255, 255));
    ASSERT_NE(nullptr, text.mImage);
    // The text image is exactly as wide as the string and as tall as the font's height.
    EXPECT_EQ(font.StringWidth("Wow"), text.mImage->mWidth);
    EXPECT_EQ(font.GetHeight(), text.mImage->mHeight);
    EXPECT_GT(text.Count(IsEdgeOfWhite), 0);
    EXPECT_GT(text.Count([](uint32_t p) { return p == 0xFFFFFFFFu; }), 0);
    // Every inked pixel keeps full white in its colour bytes and carries its coverage only in
    // alpha, so the colour is not scaled by coverage.
    EXPECT_EQ(text.Count(HasInk), text.Count([](uint32_t p) { return p != 0 && (p & 0xFFFFFF) == 0xFFFFFF; }));

    // Coloured text keeps its colour at every coverage.
    TextImage red(font, "lo", Color(255, 0, 0));
    EXPECT_GT(red.Count(HasInk), 0);
    EXPECT_EQ(red.Count(HasInk), red.Count([](uint32_t p) { return p != 0 && (p & 0xFFFFFF) == 0xFF0000; }));

    // On a software image the text's top stands at the baseline less the ascent.
    Drawn drawn(font, "Wow", Color(255, 255, 255));
    EXPECT_EQ(text.Count(HasInk), drawn.Count(HasInk));
    // Any ink must lie between rows 25 - 15 = 10 and 25 + 4 = 28 and start at or right of x 5.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (HasInk(drawn.At(x, y)))
                ASSERT_TRUE(y >= 25 - 15 && y < 25 + 4 && x >= 5) << x << "," << y;
}

TEST(SysFont, ShadowIsOpaqueBlackAndDuplicatesHaveNone)
{
    SysFont font("DejaVu Sans", 12);
    // The flag is set before the text image is made, so this image carries the shadow.
    font.mDrawShadow = true;
    TextImage shadowed(font, "Hill", Color(255, 255, 255));
    EXPECT_GT(shadowed.Count(IsOpaqueBlack), 0);
    // The duplicate draws no opaque black, so it does not take the shadow setting.
    std::unique_ptr<Font> duplicate(font.Duplicate());
    TextImage plain(*static_cast<SysFont*>(duplicate.get()), "Hill", Color(255, 255, 255));
    EXPECT_EQ(0, plain.Count(IsOpaqueBlack));
    EXPECT_GT(shadowed.Count(HasInk), plain.Count(HasInk));
    // Every pixel of the shadow alone is black; mixed ones lie between black and white.
    for (int i = 0; i < shadowed.mImage->mWidth * shadowed.mImage->mHeight; ++i)
    {
        const uint32_t p = shadowed.mImage->GetBits()[i];
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // White text over a black shadow blends only to greys, so any coloured pixel fails here.
        ASSERT_TRUE(r == g && g == b) << std::hex << p;
    }

    // Bold is set after duplicating, so only the original font thickens; the check below shows
    // neither it nor the shadow changes the measured width.
    font.mSimulateBold = true;
    TextImage bold(font, "Hill", Color(255, 255, 255));
    EXPECT_GT(bold.Count(HasInk), shadowed.Count(HasInk));
    EXPECT_EQ(font.StringWidth("Hill"), duplicate->StringWidth("Hill")); // neither widens it
}

TEST(SysFont, DrawingWithoutAnImageDrawsNothing)
{
    SysFont font("DejaVu Sans", 12);
    // The host counts every image made, the text's own picture included.
    LumoTest::TestImageHost host;
    // The test host replaces the global one for the test and is put back at the end; every image
    // made meanwhile is counted in its registry.
    ImageHost* const before = gImageHost.exchange(&host);
    MemoryImage empty(&host);
    MemoryImage real(&host);
    real.Create(80, 20);
    const struct
    {
        const char* what;
        Image* image;
        bool draws;
    } cases[] = {{"no image", nullptr, false}, {"an image of no pixels", &empty, false}, {"an image", &real, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Counted before each draw; an unchanged count afterwards shows DrawString made no image
        // of its own, even when it draws.
        const size_t images = host.mRegistry.GetMemoryImageCount();
        Graphics g(c.image);
        g.SetFont(&font);
        g.SetColor(Color(255, 255, 255));
        g.DrawString("nothing", 0, 15);
        EXPECT_EQ(images, host.mRegistry.GetMemoryImageCount());
        // With no image, bits is null and pixels 0, so any_of walks an empty range and gives
        // false.
        const uint32_t* bits = c.image != nullptr ? static_cast<MemoryImage*>(c.image)->GetBits() : nullptr;
        const int pixels = c.image != nullptr ? c.image->mWidth * c.image->mHeight : 0;
        EXPECT_EQ(c.draws, std::any_of(bits, bits + pixels, HasInk));
    }
    // Confirms the second case really has no pixels.
    EXPECT_EQ(empty.mWidth * empty.mHeight, 0);
    gImageHost = before;
}

TEST(SysFont, ConvertedFontHasACellForEveryCode)
{
    SysFont font("DejaVu Sans", 12);
    std::unique_ptr<ImageFont> converted(font.CreateImageFont());
    ASSERT_TRUE(converted->mFontData->mInitialized);
    EXPECT_EQ(font.GetAscent(), converted->GetAscent());
    EXPECT_EQ(font.GetHeight(), converted->GetHeight());
    const FontLayerSpec& layer = converted->mFontData->mFontLayerList.front();
    auto* sheet = static_cast<MemoryImage*>(layer.mImage.GetImage());
    // Each code gets a cell twice the width of W; if W were 16 pixels wide, cells would be 32 wide
    // and code 65 would start at x 2080.
    const int cell = 2 * font.CharWidth('W');
    // 514 widths of W are 257 cells: one for each of the 256 codes and one more.
    ASSERT_EQ(514 * font.CharWidth('W'), sheet->mWidth);
    ASSERT_EQ(2 * font.GetHeight(), sheet->mHeight);
    for (int code = 0; code < 256; ++code)
    {
        const FontCharEntry& entry = layer.mCharData[code];
        ASSERT_EQ(Rect(code * cell, 0, cell, sheet->mHeight), entry.mImageRect) << code;
        ASSERT_EQ(font.CharWidth(static_cast<char>(code)), entry.mWidth) << code;
        int ink = 0;
        for (int y = 0; y < sheet->mHeight; ++y)
            for (int x = 0; x < cell; ++x)
                ink += (sheet->GetBits()[y * sheet->mWidth + code * cell + x] >> 24) != 0;
        // Space, the no-break space 0xA0 and the soft hyphen 0xAD may draw no ink; every other
        // code must.
        const bool blank = code == ' ' || code == 0xA0 || code == 0xAD;
        if (!blank)
            ASSERT_GT(ink, 0) << code;
    }
    // The converted font draws é where the system font draws it.
    TextImage original(font, "\xE9", Color(255, 255, 255));
    Drawn fromCells(*converted, "\xE9", Color(255, 255, 255));
    EXPECT_EQ(original.Count(HasInk), fromCells.Count(HasInk));
    // The converted font keeps the system font's advances, including é's.
    EXPECT_EQ(font.StringWidth("caf\xE9"), converted->StringWidth("caf\xE9"));
}

TEST(SysFont, ThreadsMeasureAndConvertWhileTheMainThreadDraws)
{
    SysFont shared("DejaVu Sans", 12);
    const int expected = shared.StringWidth("The quick brown fox");
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Each of four threads builds six fonts of 10 to 13 points, the third argument alternating
        // each round, converts them and measures the shared font as well.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i)
            {
                SysFont own("DejaVu Sans", 10 + (t + i) % 4, (i & 1) != 0);
                std::unique_ptr<ImageFont> converted(own.CreateImageFont());
                if (converted->StringWidth("abc") != own.StringWidth("abc"))
                    failed = true;
                if (shared.StringWidth("The quick brown fox") != expected)
                    failed = true;
            }
        });
    }
    // Meanwhile the main thread draws with the shared font thirty times.
    for (int i = 0; i < 30; ++i)
    {
        Drawn drawn(shared, "The quick brown fox", Color(200, 100, 50));
        if (drawn.Count(HasInk) == 0)
            failed = true;
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(failed);
}
} // namespace

namespace
{
// A picture under the text: opaque or not in blocks, so both blends of the blitters are met.
void FillBackground(MemoryImage& theImage, bool theOpaque)
{
    uint32_t* bits = theImage.GetBits();
    for (int i = 0; i < theImage.mWidth * theImage.mHeight; ++i)
    {
        // Pixels go in blocks of seven, and every third block is translucent: pixels 0 to 6 get
        // alpha (i * 37) & 0xFF, so pixel 3 gets 111 and pixel 0 gets 0, while pixels 7 to 20 stay
        // opaque.
        const uint32_t alpha = theOpaque || (i / 7) % 3 != 0 ? 0xFF : (i * 37) & 0xFF;
        // The colour bytes come from multiplying the index by a large odd constant, so
        // neighbouring pixels differ.
        bits[i] = (alpha << 24) | static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFF);
    }
    // Told after writing the bits directly, so the image's alpha state follows the new pixels.
    theImage.BitsChanged();
    theImage.UpdateAlphaFlags();
}

struct DrawCase
{
    const char* mText;
    Color mColor;
    float mTransX, mTransY;
    // The translation is set on the Graphics after the clip and moves where the text lands.
    Rect mClip; // in the destination's coordinates
    bool mOpaque;
};
} // namespace

// On a software image and on the game's display images (16 and 32 bits, drawn in place in their
// surface, one pixel lower) the glyphs are blended straight from their kept coverage; the pixels
// must be those of the text image drawn as before, over cases of colours, clips, translations
// (whole, fractional, negative), destination alpha and glyphs that meet (slanted text, overhangs).
TEST(SysFont, GlyphsDrawnStraightMatchTheTextImage)
{
    SysFont plain("DejaVu Sans", 12);
    SysFont slanted("DejaVu Sans", 14, false, true);
    const DrawCase cases[] = {
        {"The quick brown fox", Color(255, 255, 255), 0, 0, Rect(0, 0, 240, 48), true},
        {"The quick brown fox", Color(255, 255, 255), 0, 0, Rect(0, 0, 240, 48), false},
        {"jfj 'j \"j f' yj", Color(20, 200, 90), 3, -2, Rect(0, 0, 240, 48), true},
        {"Wavy lines, 42!", Color(0, 0, 0), 0.5f, 0.75f, Rect(12, 20, 60, 9), false},
        {"Wavy lines, 42!", Color(0, 0, 0), 0.5f, 0.75f, Rect(12, 20, 60, 9), true},
        {"Wavy lines, 42!", Color(300, -5, 128, 10), -30, 0, Rect(0, 0, 240, 48), true},
        {"caf\xE9 \xC6gir \xDF\xFE", Color(90, 90, 90), 0, 0, Rect(40, 0, 35, 48), true},
        {"off the right edge of it all", Color(255, 255, 255), 150, 0, Rect(0, 0, 240, 48), true},
        {"", Color(255, 255, 255), 0, 0, Rect(0, 0, 240, 48), true},
    };
    // A fresh fixture per target; only 16 and 32 bits set up a display.
    for (const int target : {0, 16, 32}) // bits of the display, 0 for a software image
    {
        LumoTest::DisplayFixture fixture;
        if (target != 0)
            ASSERT_EQ(fixture.Init(target), RESULT_OK);
        auto makeImage = [&]() -> std::unique_ptr<MemoryImage> {
            if (target == 0)
                return std::make_unique<MemoryImage>(nullptr);
            return std::make_unique<DDImage>(&fixture.Display());
        };
        for (SysFont* font : {&plain, &slanted})
        {
            for (const DrawCase& c : cases)
            {
                // Only opaque backgrounds are drawn on display images.
                if (target != 0 && !c.mOpaque)
                    continue; // a display image with alpha is drawn as a software one
                // Two images of the same kind and background for each case: one for drawing
                // straight, one for drawing the text image.
                std::unique_ptr<MemoryImage> straight = makeImage(), viaImage = makeImage();
                for (MemoryImage* image : {straight.get(), viaImage.get()})
                {
                    image->Create(240, 48);
                    FillBackground(*image, c.mOpaque);
                }
                Graphics g(straight.get()), h(viaImage.get());
                for (Graphics* context : {&g, &h})
                {
                    context->SetClipRect(c.mClip);
                    context->mTransX = c.mTransX;
                    context->mTransY = c.mTransY;
                    context->SetColor(c.mColor);
                }
                g.SetFont(font);
                g.DrawString(c.mText, 6, 30);
                std::unique_ptr<MemoryImage> text = font->CreateTextImage(c.mText, c.mColor, nullptr);
                // The text image's top sits at the baseline less the ascent, one row lower on a
                // display image; an empty string gives no image and nothing is drawn.
                if (text)
                    h.DrawImage(text.get(), 6, 30 - font->GetAscent() + (target != 0 ? 1 : 0));
                if (target != 0)
                {
                    // Drops the display image's other copies of its pixels, so the GetBits call
                    // below reads what its surface holds.
                    static_cast<DDImage&>(*viaImage).DeleteAllNonSurfaceData();
                    if (text)
                        EXPECT_EQ(straight->mBits, nullptr) << "drawn in place, the surface holds the pixels";
                }
                const uint32_t* a = straight->GetBits();
                const uint32_t* b = viaImage->GetBits();
                // Every pixel of the two images must match; the message gives the position as x,y
                // along with the case.
                for (int i = 0; i < 240 * 48; ++i)
                    ASSERT_EQ(b[i], a[i]) << c.mText << " at " << i % 240 << "," << i / 240 << ", slanted "
                                          << (font == &slanted) << ", target " << target;
            }
        }
    }
}


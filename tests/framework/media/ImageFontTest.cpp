/*
 * Exercises ImageFont on fonts written as script text into a temporary folder. The fixture
 * registers two strips: a.png, whose cells are 4, 6 and 5 pixels wide and 10 high, and b.png,
 * whose three cells are 8 wide and 20 high. Load writes the script, builds the font and checks
 * that it initialized. Tests measure with CharWidth, CharWidthKern and StringWidth, and draw
 * through DrawStringFull onto a RecordingImage, whose recorded Blt calls show which layer's image
 * each glyph came from, where it went and in what colour. A last test checks that glyphs drawn on
 * software and display images match with and without a quarter-pixel translation.
 */
#include "FontTestSupport.h"
#include "framework/graphics/DisplayTestSupport.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/GraphicsTestSupport.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/FontData.h"
#include "framework/media/ImageFont.h"
#include "framework/media/SysFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Lumo;
using FontTest::FontTestApp;
using LumoTest::DrawCall;
using LumoTest::RecordingImage;

namespace
{
class ImageFontTest : public ::testing::Test
{
protected:
    ImageFontTest()
    {
        // The strip widths and heights here must agree with the cell lists and heights that Layer
        // writes for the same image name.
        mApp.AddStrip("a.png", FontTest::MakeStrip({4, 6, 5}, 10));
        mApp.AddStrip("b.png", FontTest::MakeStrip({8, 8, 8}, 20));
    }

    // A layer named theName on theImage with the glyphs a, b, c in its three cells.
    static std::string Layer(const std::string& theName, const std::string& theImage, const std::string& theWidths)
    {
        // Any image name other than a.png gets b.png's cells and height, so Layer fits only the
        // two strips the constructor adds.
        const std::string cells = theImage == "a.png" ? "(4 6 5)" : "(8 8 8)";
        const std::string height = theImage == "a.png" ? "10" : "20";
        // The cell list starts from the rect (0 0 0 height) and spans the listed widths side by
        // side. The image map gives a, b and c those cells in order, and theWidths gives their
        // advances in the same order.
        return "CreateLayer " + theName + "; LayerSetImage " + theName + " '" + theImage + "';\n" +
               "CreateHorzSpanRectList " + theName + "Cells (0 0 0 " + height + ") " + cells + ";\n" +
               "LayerSetImageMap " + theName + " ('a' 'b' 'c') " + theName + "Cells;\n" + "LayerSetCharWidths " +
               theName + " ('a' 'b' 'c') " + theWidths + ";\n";
    }

    std::unique_ptr<ImageFont> Load(const std::string& theText)
    {
        auto font = std::make_unique<ImageFont>(&mApp, mFolder.WriteFile("font.txt", theText));
        // On failure the message shows the popups the app collected.
        EXPECT_TRUE(font->mFontData->mInitialized) << ::testing::PrintToString(mApp.Popups());
        return font;
    }

    // The layers that take part, by their ascent, which each test layer sets to its number.
    static std::vector<int> ActiveAscents(ImageFont& theFont)
    {
        // The active list can be empty until it is generated, as the copy test below shows, so it
        // is ensured before it is read.
        theFont.EnsureActiveLayers();
        std::vector<int> ascents;
        for (const ActiveFontLayer& active : theFont.mActiveLayerList)
            ascents.push_back(active.mBaseFontLayer->mAscent);
        return ascents;
    }

    static std::vector<DrawCall> Draw(ImageFont& theFont, const std::string& theText, int* theWidth = nullptr,
                                      const Color& theColor = Color(255, 255, 255, 255))
    {
        // 8000 pixels wide so that the 5000-character string, drawn from x 10, still lies inside
        // the clip rect passed below.
        RecordingImage image(8000, 100);
        Graphics g(&image);
        // The pen starts at x 10 with y 50. Only the Blt calls come back, one for each glyph of
        // each active layer.
        theFont.DrawStringFull(&g, 10, 50, theText, theColor, Rect(0, 0, 8000, 100), nullptr, theWidth);
        return image.Calls("Blt");
    }

    FontTestApp mApp;
    TestSupport::TempFolder mFolder;
};

TEST_F(ImageFontTest, LayersTakePartByPointSizeAndTags)
{
    auto font = Load(Layer("Always", "a.png", "(1 1 1)") + "LayerSetAscent Always 1;\n" +
                     Layer("Range", "a.png", "(1 1 1)") + "LayerSetAscent Range 2; LayerPointRange Range 10 20;\n" +
                     Layer("Open", "a.png", "(1 1 1)") + "LayerSetAscent Open 3; LayerPointRange Open 15 -1;\n" +
                     Layer("Bold", "a.png", "(1 1 1)") + "LayerSetAscent Bold 4; LayerRequireTags Bold ('BOLD');\n" +
                     Layer("Upright", "a.png", "(1 1 1)") +
                     "LayerSetAscent Upright 5; LayerExcludeTags Upright ('italic');\n" +
                     "SetDefaultPointSize 12;");
    struct Case
    {
        int mPointSize;
        std::vector<std::string> mTags;
        std::vector<int> mActive;
    };
    // Range takes part from 10 to 20 points inclusive, and Open from 15 points up, since its -1
    // leaves no upper bound. Bold needs its tag, and Upright drops out when italic is set. The
    // cases show that tags match whatever their case.
    const std::vector<Case> cases = {
        {12, {}, {1, 2, 5}},
        {10, {}, {1, 2, 5}},
        {20, {}, {1, 2, 3, 5}},
        {21, {}, {1, 3, 5}},
        {9, {}, {1, 5}},
        {5000, {"bold"}, {1, 3, 4, 5}},
        {12, {"Bold", "ITALIC"}, {1, 2, 4}},
        {12, {"italic"}, {1, 2}},
    };
    EXPECT_EQ(12, font->GetPointSize());
    for (const Case& c : cases)
    {
        // Each case works on its own copy, so sizes and tags set in one case do not carry into the
        // next.
        ImageFont copy(*font);
        copy.SetPointSize(c.mPointSize);
        for (const std::string& tag : c.mTags)
            copy.AddTag(tag);
        EXPECT_EQ(c.mActive, ActiveAscents(copy)) << c.mPointSize << " " << ::testing::PrintToString(c.mTags);
        // The layers come in script order with ascents 1 to 5, so the last active ascent is also
        // the largest.
        EXPECT_EQ(c.mActive.back(), copy.GetAscent()); // the largest ascent
    }

    // AddTag and RemoveTag report whether the tag set changed, so a second spelling of the same
    // tag is refused.
    EXPECT_TRUE(font->AddTag("bold"));
    EXPECT_FALSE(font->AddTag("BOLD"));
    EXPECT_TRUE(font->HasTag("Bold"));
    EXPECT_EQ((std::vector<int>{1, 2, 4, 5}), ActiveAscents(*font));
    EXPECT_TRUE(font->RemoveTag("bOLD"));
    EXPECT_FALSE(font->RemoveTag("bold"));
    EXPECT_EQ((std::vector<int>{1, 2, 5}), ActiveAscents(*font));
}

TEST_F(ImageFontTest, WidestLayerMovesThePen)
{
    auto font = Load(Layer("Thin", "a.png", "(10 10 10)") + Layer("Wide", "b.png", "(12 3 3)") +
                     "LayerSetKerningPairs Thin ('ab') (-4); LayerSetSpacing Wide 1;");
    // CharWidth takes the widest active layer: Wide's 12 over Thin's 10.
    EXPECT_EQ(12, font->CharWidth('a'));
    // a: 12; b after a: Thin 10 - 4, Wide 3 + 1; c after b: Thin 10, Wide 3 + 1.
    EXPECT_EQ(12 + 6 + 10, font->StringWidth("abc"));
    EXPECT_EQ(0, font->StringWidth(""));
    // Drawing takes each character's kerning towards the next one, so the same string moves
    // the pen further: a: Thin 10 - 4, Wide 12 + 1; b: Thin 10, Wide 3 + 1; c: Thin 10, Wide 3.
    int width = 0;
    const std::vector<DrawCall> calls = Draw(*font, "abc", &width);
    EXPECT_EQ(13 + 10 + 10, width);
    // Each of the two layers blits all three glyphs.
    ASSERT_EQ(6u, calls.size());
}

// A string's width is its characters' CharWidthKern summed, with layers at the font's size and
// scaled ones side by side, kerned and spaced.
TEST_F(ImageFontTest, StringWidthSumsTheCharactersKernedWidths)
{
    auto font = Load(Layer("Thin", "a.png", "(10 9 7)") + Layer("Big", "b.png", "(20 21 22)") +
                     "LayerSetKerningPairs Thin ('ab' 'ba' 'cc') (-4 3 -11); LayerSetSpacing Thin 2;"
                     "LayerSetKerningPairs Big ('ca') (-9); LayerSetPointSize Big 24; SetDefaultPointSize 24;");
    for (const int pointSize : {24, 18, 9})
    {
        font->SetPointSize(pointSize);
        // The literal is split so that the b is not read as part of the \xE9 hex escape. The
        // string also holds characters outside a, b and c.
        for (const std::string text : {"", "a", "abcabc", "ccbacab", "a\xE9" "b c"})
        {
            int sum = 0;
            // The first character is measured with 0 as its predecessor.
            char prev = 0;
            for (char c : text)
            {
                sum += font->CharWidthKern(c, prev);
                prev = c;
            }
            EXPECT_EQ(sum, font->StringWidth(text)) << text << " at " << pointSize;
        }
    }
}

TEST_F(ImageFontTest, LowerOrdersLieUnderHigherOnesAcrossTheString)
{
    auto font = Load(Layer("Over", "a.png", "(10 10 10)") + Layer("Under", "b.png", "(10 10 10)") +
                     "LayerSetBaseOrder Under -1;\n"
                     "LayerSetCharOrders Over ('b' 'c') (-300 500);\n"
                     "LayerSetCharOrders Under ('a') (-200);\n");
    const std::vector<DrawCall> calls = Draw(*font, "abc");
    ASSERT_EQ(6u, calls.size());
    // Buckets: Over b (-300) and Under a (-201) clamp to -128, queued in string order; then
    // Under b and c (-1), Over a (0), Over c (500, clamped to 127).
    const FontLayerSpec& over = font->mFontData->mFontLayerList.front();
    const FontLayerSpec& under = font->mFontData->mFontLayerList.back();
    // Each pair holds the source image and the index of the character whose pen the blit starts
    // at.
    const std::vector<std::pair<Image*, int>> expected = {
        {under.mImage.GetImage(), 0}, {over.mImage.GetImage(), 1}, {under.mImage.GetImage(), 1},
        {under.mImage.GetImage(), 2}, {over.mImage.GetImage(), 0}, {over.mImage.GetImage(), 2},
    };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(expected[i].first, calls[i].mSource) << i;
        EXPECT_EQ(10 + 10 * expected[i].second, calls[i].mRect.mX) << i; // the pen of that character
    }
}

TEST_F(ImageFontTest, LayerPointSizeScalesGlyphsPositionsAndSteps)
{
    auto font = Load(Layer("Big", "b.png", "(20 21 22)") +
                     "LayerSetPointSize Big 24; LayerSetAscent Big 16; LayerSetOffset Big (4 -8);"
                     "SetDefaultPointSize 24;");
    font->SetPointSize(18);
    // At 18 points the 24-point layer scales by 0.75, and advances are cut to whole pixels: 20
    // gives 15, 21 gives 15.75 and so 15, and 22 gives 16.5 and so 16.
    EXPECT_EQ(15 + 15 + 16, font->StringWidth("abc"));
    // The ascent is 16 * 0.75 = 12, and the height is b.png's 20 * 0.75 = 15.
    EXPECT_EQ(12, font->GetAscent());
    EXPECT_EQ(15, font->GetHeight());
    const ActiveFontLayer& active = font->mActiveLayerList.front();
    ASSERT_TRUE(active.mOwnsImage);
    // b's cell, at x 8 and 8 wide in b.png, becomes x 6 and 6 wide in the scaled image, which the
    // layer owns.
    EXPECT_EQ(Rect(6, 0, 6, 15), active.mScaledCharImageRects['b']);
    const std::vector<DrawCall> calls = Draw(*font, "ab");
    ASSERT_EQ(2u, calls.size());
    // left = pen + 0.75 * 4; top = 50 - 0.75 * (16 + 8)
    EXPECT_EQ(Rect(13, 32, 6, 15), calls[0].mRect);
    // The second glyph starts at the pen after a's scaled advance of 15: 10 + 15 + 3 = 28.
    EXPECT_EQ(Rect(28, 32, 6, 15), calls[1].mRect);
    // The scaled glyphs keep their cells' colours.
    auto* scaled = static_cast<MemoryImage*>(active.mScaledImage);
    // The tolerance of 1 allows for rounding in the resampling.
    EXPECT_NEAR(40, static_cast<int>(scaled->GetBits()[5] & 0xFF), 1);
    EXPECT_NEAR(80, static_cast<int>(scaled->GetBits()[6] & 0xFF), 1);
}

TEST_F(ImageFontTest, DamagedScalesGiveEmptyGlyphs)
{
    auto font = Load(Layer("Main", "a.png", "(5 5 5)") + "LayerSetPointSize Main 10; SetDefaultPointSize 10;");
    // The scales are zero, negative and huge. The scaled image must keep a non-negative size of at
    // most 2^26 pixels, every cell rect must be non-negative, and drawing must still go through.
    for (double scale : {0.0, -3.0, 1e12})
    {
        font->SetScale(scale);
        font->EnsureActiveLayers();
        const ActiveFontLayer& active = font->mActiveLayerList.front();
        EXPECT_GE(active.mScaledImage->mWidth, 0) << scale;
        EXPECT_LE(static_cast<int64_t>(active.mScaledImage->mWidth) * active.mScaledImage->mHeight, int64_t(1) << 26)
            << scale;
        for (const Rect& rect : active.mScaledCharImageRects)
            ASSERT_TRUE(rect.mWidth >= 0 && rect.mHeight >= 0) << scale;
        Draw(*font, "abc");
    }
    // Point size 0 gives zero advances and zero-width scaled cells, even at scale 1.
    font->SetPointSize(0);
    font->SetScale(1.0);
    EXPECT_EQ(0, font->CharWidth('b'));
    EXPECT_EQ(0, font->mActiveLayerList.front().mScaledCharImageRects['a'].mWidth);
}

TEST_F(ImageFontTest, GlyphColorsAreHeldTo0To255)
{
    auto font = Load(Layer("Plus", "a.png", "(5 5 5)") + Layer("Minus", "a.png", "(5 5 5)") +
                     "LayerSetColorAdd Plus (0.2 0.2 0.2 0.2);\n"
                     "LayerSetColorAdd Minus (-1 -1 0 0); LayerSetColorMult Minus (1 0.5 0.5 1);\n");
    const std::vector<DrawCall> calls = Draw(*font, "a", nullptr, Color(255, 255, 100, 255));
    ASSERT_EQ(2u, calls.size());
    // Plus's 0.2 lifts blue from 100 to 151, while red, green and alpha, already at 255, are held
    // at 255.
    EXPECT_EQ(Color(255, 255, 151, 255), calls[0].mColor);
    // Minus's -1 add pulls red and green below zero, and they are held at 0.
    EXPECT_EQ(Color(0, 0, 49, 255), calls[1].mColor);
}

TEST_F(ImageFontTest, DrawingStopsAtThePoolLimit)
{
    auto font = Load(Layer("Main", "a.png", "(1 1 1)"));
    int width = 0;
    const std::vector<DrawCall> calls = Draw(*font, std::string(5000, 'a'), &width);
    // Only FontDrawCommandPoolSize glyphs are queued, and the rest of the string is dropped.
    EXPECT_EQ(static_cast<size_t>(FontDrawCommandPoolSize), calls.size());
    // The width counts only the queued characters, each 1 pixel wide.
    EXPECT_EQ(FontDrawCommandPoolSize, width);
    // The next string gets the whole pool again.
    EXPECT_EQ(3u, Draw(*font, "abc").size());
}

TEST_F(ImageFontTest, RectangleListFollowsTheQueue)
{
    auto font = Load(Layer("Main", "a.png", "(7 7 7)"));
    RecordingImage image(100, 100);
    Graphics g(&image);
    // The list starts with an unrelated rect that the result does not keep, so the call replaces
    // the list's contents.
    std::list<Rect> rects = {Rect(1, 1, 1, 1)};
    font->DrawStringFull(&g, 0, 10, "ba", Color(), Rect(), &rects, nullptr);
    // There is one rect per queued glyph: b's 6-pixel cell at pen 0, and a's 4-pixel cell at 7
    // after b's advance of 7. Both are 10 high at y 10.
    EXPECT_EQ((std::list<Rect>{Rect(0, 10, 6, 10), Rect(7, 10, 4, 10)}), rects);
}

TEST_F(ImageFontTest, CopyOfAnInvalidFontGeneratesItsOwnLayers)
{
    auto font = Load(Layer("Plain", "a.png", "(5 5 5)") + Layer("Bold", "b.png", "(9 9 9)") +
                     "LayerRequireTags Bold ('BOLD');");
    font->AddTag("bold");
    ImageFont copy(*font);
    // The copy starts with no active layers of its own.
    EXPECT_TRUE(copy.mActiveLayerList.empty());
    // Measuring generates them with the copied bold tag, so Bold's 9 wins over Plain's 5.
    EXPECT_EQ(9, copy.CharWidth('a'));
    EXPECT_EQ(2u, copy.mActiveLayerList.size());
    std::unique_ptr<Font> duplicate(copy.Duplicate());
    EXPECT_EQ(2u, static_cast<ImageFont*>(duplicate.get())->mActiveLayerList.size());
    // The original, its copy and the duplicate hold one shared FontData, counted three times.
    EXPECT_EQ(3, font->mFontData->mRefCount.load());
}

TEST_F(ImageFontTest, FontThatDidNotLoadMeasuresAndDrawsNothing)
{
    ImageFont font(&mApp, mFolder / "missing.txt");
    EXPECT_FALSE(font.mFontData->mInitialized);
    EXPECT_EQ(0, font.StringWidth("abc"));
    // It starts at -1 to show that the draw writes 0 back.
    int width = -1;
    EXPECT_TRUE(Draw(font, "abc", &width).empty());
    EXPECT_EQ(0, width);
}
} // namespace

// Only the pixels of a glyph's cell that have alpha are drawn onto a software image and a display
// image (16 and 32 bits); the pixels must be those of whole cells. A translation by a quarter pixel
// keeps whole cells and, over positive coordinates, places everything where no translation does.
TEST(ImageFont, InkOfTheCellsDrawsWhatWholeCellsDraw)
{
    SysFont sysFont("DejaVu Sans", 12);
    struct Case
    {
        int mGlyphMode;      // the glyph layer's; -1 the context's
        bool mSheetAlpha;    // false: the sheet's alpha flattened to 0 or 255 with white kept
        Color mColor;
        Rect mClip;
    };
    const Case cases[] = {
        {-1, true, Color(255, 255, 255), Rect(0, 0, 300, 40)},
        {DrawModeNormal, true, Color(200, 40, 10, 180), Rect(30, 12, 90, 10)},
        {DrawModeAdditive, true, Color(255, 255, 255), Rect(0, 0, 300, 40)},
        {DrawModeAdditive, false, Color(128, 128, 128), Rect(0, 0, 300, 40)},
    };
    for (const int target : {0, 16, 32}) // bits of the display, 0 for a software image
        for (const Case& c : cases)
        {
            LumoTest::DisplayFixture fixture;
            if (target != 0)
                ASSERT_EQ(fixture.Init(target), RESULT_OK);
            std::unique_ptr<ImageFont> font(sysFont.CreateImageFont());
            FontData& data = *font->mFontData;
            if (!c.mSheetAlpha)
            {
                auto* sheet = static_cast<MemoryImage*>(data.mFontLayerList.front().mImage.GetImage());
                uint32_t* bits = sheet->GetBits();
                // Alpha at or above 128 becomes opaque white and anything lower becomes fully
                // transparent white, so the sheet has no partial alpha.
                for (int i = 0; i < sheet->mWidth * sheet->mHeight; ++i)
                    bits[i] = (bits[i] >> 24) >= 128 ? 0xFFFFFFFFu : 0x00FFFFFFu;
                sheet->BitsChanged();
                sheet->UpdateAlphaFlags();
                ASSERT_FALSE(sheet->mHasAlpha);
            }
            // The glyph layer is copied into a shadow layer drawn beneath it at order -1, one
            // pixel down and to the right, and turned black by its colour multiplier.
            data.mFontLayerList.push_back(data.mFontLayerList.front());
            FontLayerSpec& shadow = data.mFontLayerList.back();
            shadow.mBaseOrder = -1;
            shadow.mOffset = Point(1, 1);
            shadow.mColorMult = Color(0, 0, 0, 255);
            data.mFontLayerList.front().mDrawMode = c.mGlyphMode;
            // The layers are generated again because the layer list was edited after the font was
            // made.
            font->GenerateActiveLayers();

            auto makeImage = [&]() -> std::unique_ptr<MemoryImage> {
                if (target == 0)
                    return std::make_unique<MemoryImage>(nullptr);
                return std::make_unique<DDImage>(&fixture.Display());
            };
            std::unique_ptr<MemoryImage> inkImage = makeImage(), wholeImage = makeImage();
            MemoryImage &ink = *inkImage, &whole = *wholeImage;
            for (MemoryImage* image : {&ink, &whole})
            {
                image->Create(300, 40);
                uint32_t* bits = image->GetBits();
                for (int i = 0; i < 300 * 40; ++i)
                    bits[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFF);
                image->BitsChanged();
            }
            Graphics g(&ink), h(&whole);
            for (Graphics* context : {&g, &h})
            {
                context->SetClipRect(c.mClip);
                context->SetFont(font.get());
                context->SetColor(c.mColor);
            }
            // The background is saved before drawing so that changed pixels can be counted
            // afterwards.
            const std::vector<uint32_t> background(ink.GetBits(), ink.GetBits() + 300 * 40);
            // Only the second context is translated, by a quarter pixel on both axes.
            h.mTransX = h.mTransY = 0.25f;
            g.DrawString("Shadows fall, ink stays: 0123 \xE9\xDF", 30, 26);
            h.DrawString("Shadows fall, ink stays: 0123 \xE9\xDF", 30, 26);
            const uint32_t* a = ink.GetBits();
            const uint32_t* b = whole.GetBits();
            int drawn = 0;
            for (int i = 0; i < 300 * 40; ++i)
            {
                ASSERT_EQ(b[i], a[i]) << "case " << (&c - cases) << " at " << i % 300 << "," << i / 300 << " target "
                                      << target;
                drawn += a[i] != background[i];
            }
            // More than 100 changed pixels show that the glyphs and shadows were really drawn and
            // were not clipped away.
            EXPECT_GT(drawn, 100) << "case " << (&c - cases) << " target " << target;
        }
}

#include "GraphicsTestSupport.h"

#include "framework/graphics/BlitPixelOps.h"
#include "framework/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace Lumo;

namespace
{
// Plain forms of the blend formulas, with real divisions, to check the blitters against.
uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }
uint32_t Clamp(uint32_t v) { return v > 255 ? 255 : v; }
uint32_t PackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

uint32_t RefNormal(uint32_t s, uint32_t d, const Color& c, bool opaqueDest)
{
    const bool white = c == Color(255, 255, 255, 255);
    const uint32_t sA = s >> 24, dA = d >> 24;
    const uint32_t a = white ? sA : sA * c.mAlpha / 255;
    if (a == 0)
        return d;
    uint32_t outA, w;
    if (opaqueDest)
    {
        outA = 255;
        w = a;
    }
    else
    {
        outA = dA + (255 - dA) * a / 255;
        w = a * 255 / outA;
    }
    const uint32_t sR = Ch(s, 16), sG = Ch(s, 8), sB = Ch(s, 0), dR = Ch(d, 16), dG = Ch(d, 8), dB = Ch(d, 0);
    uint32_t r, g, b;
    if (white)
    {
        r = (sR * w + dR * (256 - w)) / 256;
        g = (sG * w + dG * (256 - w)) / 256;
        b = sB * w / 256 + dB * (256 - w) / 256;
    }
    else if (c.mRed == c.mGreen && c.mGreen == c.mBlue)
    {
        const uint32_t k = c.mRed;
        r = ((sR * k / 256) * w + dR * (256 - w)) / 256;
        g = (sG * w * k / 256 + dG * (256 - w)) / 256;
        b = (sB * k / 256) * w / 256 + dB * (256 - w) / 256;
    }
    else
    {
        r = (sR * w * c.mRed + dR * (256 - w) * 256) / 65536;
        g = (sG * w * c.mGreen / 256 + dG * (256 - w)) / 256;
        b = sB * w * c.mBlue / 65536 + dB * (256 - w) / 256;
    }
    return PackArgb(outA, r, g, b);
}

uint32_t RefAdditive(uint32_t s, uint32_t d, const Color& c, bool sourceAlpha)
{
    const bool white = c == Color(255, 255, 255, 255);
    const uint32_t sA = s >> 24;
    uint32_t out = d & 0xFF000000u;
    for (int shift : {16, 8, 0})
    {
        const uint32_t sc = Ch(s, shift), dc = Ch(d, shift);
        const int cc = shift == 16 ? c.mRed : shift == 8 ? c.mGreen : c.mBlue;
        const uint32_t cp = static_cast<uint32_t>(cc) * c.mAlpha / 255;
        uint32_t add;
        if (white)
            add = sourceAlpha ? sc * sA / 256 : sc;
        else if (!sourceAlpha)
            add = sc * cp / 256;
        else if (shift == 0)
            add = (sc * cp / 256) * sA / 256;
        else
            add = sc * cp * sA / 65536;
        out |= Clamp(dc + add) << shift;
    }
    return out;
}

MemoryImage MakeImage(int w, int h, const std::vector<uint32_t>& pixels)
{
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), w, h, true);
    return image;
}

std::vector<uint32_t> RandomPixels(std::mt19937& rng, size_t count)
{
    std::vector<uint32_t> out(count);
    for (auto& p : out)
    {
        p = rng();
        // Plenty of the alphas the paths treat apart.
        const uint32_t pick = rng() % 4;
        if (pick == 0)
            p &= 0x00FFFFFF;
        else if (pick == 1)
            p |= 0xFF000000;
    }
    return out;
}

Color RandomColor(std::mt19937& rng)
{
    switch (rng() % 4)
    {
    case 0:
        return Color(255, 255, 255, 255);
    case 1:
    {
        const int k = static_cast<int>(rng() % 256);
        return Color(k, k, k, static_cast<int>(rng() % 256));
    }
    default:
        return Color{static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                     static_cast<int>(rng() % 256)};
    }
}
} // namespace

TEST(BlitPixelOps, DivisionsByMultiplyAreExact)
{
    for (uint32_t x = 0; x <= 255 * 256; ++x)
        ASSERT_EQ(BlitOps::Div255(x), x / 255) << x;
    for (uint32_t d = 1; d <= 256; ++d)
        for (uint32_t y = 0; y < (1u << 24); y += 997)
            ASSERT_EQ(BlitOps::DivSmall(y, d), y / d) << y << " / " << d;
}

TEST(MemoryImageFill, FillRectBlendsAndStaysInsideTheImage)
{
    MemoryImage image = MakeImage(3, 1, {0xFF000000, 0x00000000, 0xFF000000});
    image.FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0, 255), 0);
    image.FillRect(Rect(1, 0, 2, 1), Color(255, 0, 0, 128), 1); // the mode is not read
    EXPECT_EQ(image.GetBits()[0], 0xFFFF0000u);
    EXPECT_EQ(image.GetBits()[1], 0x80FE0000u);
    EXPECT_EQ(image.GetBits()[2], 0xFF7F0000u);

    // A rectangle reaching past the image fills only its part inside.
    image.FillRect(Rect(-5, -5, 100, 100), Color(1, 2, 3, 255), 0);
    image.ClearRect(Rect(2, -1, 9, 9));
    EXPECT_EQ(image.GetBits()[0], 0xFF010203u);
    EXPECT_EQ(image.GetBits()[2], 0u);
    EXPECT_EQ(image.GetBits()[3], MemoryImageGuardWord);
}

TEST(MemoryImageFill, CoverageScalesTheColourAlpha)
{
    MemoryImage image = MakeImage(4, 2, std::vector<uint32_t>(8, 0xFF000000));
    const uint8_t coverage[6] = {255, 127, 0, 10, 20, 30}; // a 3 x 2 map placed at (1, 0)
    const ScanLineSpan spans[2] = {{0, 1, 3}, {1, 0, 9}};   // the second reaches past image and map
    image.FillScanLinesWithCoverage(spans, 2, Color(255, 255, 255, 255), 0, coverage, 1, 0, 3, 2);
    const uint32_t* p = image.GetBits();
    EXPECT_EQ(p[1], 0xFFFEFEFEu); // a = (255 * 256) >> 8 = 255, then (255 * 255) >> 8
    EXPECT_EQ(p[2], 0xFF7E7E7Eu); // a = (255 * 128) >> 8 = 127
    EXPECT_EQ(p[3], 0xFF000000u); // a = 0: untouched
    EXPECT_EQ(p[4], 0xFF000000u); // outside the map
    EXPECT_EQ(p[5], 0xFF090909u); // coverage 10: a = 10
    EXPECT_EQ(p[8], MemoryImageGuardWord);
}

TEST(MemoryImageBlt, EveryPathMatchesThePlainFormula)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round)
    {
        const bool additive = round % 2 == 1;
        const bool opaqueDest = round % 3 == 0;
        const std::vector<uint32_t> src = RandomPixels(rng, 64);
        std::vector<uint32_t> dst = RandomPixels(rng, 64);
        if (opaqueDest)
            for (auto& p : dst)
                p |= 0xFF000000;
        const Color color = RandomColor(rng);
        MemoryImage source = MakeImage(8, 8, src);
        MemoryImage dest = MakeImage(8, 8, dst);
        if (round % 5 == 0)
            ASSERT_TRUE(source.Palettize());
        dest.Blt(&source, 1, 2, Rect(2, 1, 6, 5), color, additive ? 1 : 0);
        EXPECT_EQ(source.mBits == nullptr, round % 5 == 0) << "a palette source keeps its form";
        const bool runLength = opaqueDest && color == Color(255, 255, 255, 255);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const size_t i = static_cast<size_t>(y) * 8 + x;
                uint32_t expected = dst[i];
                if (x >= 1 && x < 7 && y >= 2 && y < 7)
                {
                    const uint32_t s = src[static_cast<size_t>(y - 2 + 1) * 8 + (x - 1 + 2)];
                    if (additive)
                        expected = RefAdditive(s, dst[i], color, source.mHasAlpha);
                    else if (runLength && (s >> 24) == 255)
                        expected = s;
                    else
                        expected = RefNormal(s, dst[i], color, runLength);
                }
                ASSERT_EQ(dest.GetBits()[i], expected)
                    << "round " << round << " at " << x << "," << y << " additive " << additive;
            }
    }
}

// Rows of every narrow width, one to a few rows high, onto opaque and partly translucent
// destinations: blocks of four, a last block that overlaps the one before, rows taken in pairs and
// an odd row left over all land on the plain formula.
TEST(MemoryImageBlt, NarrowRowsOfEveryWidthMatchThePlainFormula)
{
    std::mt19937 rng(52);
    const Color colors[] = {Color(255, 255, 255, 255), Color(0, 0, 0, 255), Color(77, 77, 77, 140),
                            Color(200, 40, 10, 180)};
    for (const int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 31, 32, 37})
        for (const int height : {1, 2, 3, 5})
            for (const Color& color : colors)
                for (const bool opaqueDest : {true, false})
                {
                    const std::vector<uint32_t> src = RandomPixels(rng, static_cast<size_t>(width) * height);
                    std::vector<uint32_t> dst = RandomPixels(rng, static_cast<size_t>(width + 2) * (height + 1));
                    for (size_t i = 0; i < dst.size(); ++i)
                        if (opaqueDest || i % 5 != 2)
                            dst[i] |= 0xFF000000u;
                    MemoryImage source = MakeImage(width, height, src);
                    MemoryImage dest = MakeImage(width + 2, height + 1, dst);
                    dest.UpdateAlphaFlags();
                    dest.Blt(&source, 1, 1, Rect(0, 0, width, height), color, DrawModeNormal);
                    const bool runLength = !dest.mHasAlpha && !dest.mHasTrans && color == Color(255, 255, 255, 255);
                    for (int y = 0; y <= height; ++y)
                        for (int x = 0; x < width + 2; ++x)
                        {
                            const size_t i = static_cast<size_t>(y) * (width + 2) + x;
                            uint32_t expected = dst[i];
                            if (x >= 1 && x <= width && y >= 1)
                            {
                                const uint32_t s = src[static_cast<size_t>(y - 1) * width + (x - 1)];
                                expected = runLength && (s >> 24) == 255 ? s : RefNormal(s, dst[i], color, runLength);
                            }
                            ASSERT_EQ(dest.GetBits()[i], expected) << width << "x" << height << " at " << x << "," << y
                                                                   << " opaque " << opaqueDest;
                        }
                }
}

TEST(MemoryImageBlt, HandComputedCases)
{
    // Opaque onto opaque copies exactly; a destination made by Create takes the over-alpha path.
    MemoryImage white = MakeImage(2, 1, {0xFFFFFFFF, 0x00123456});
    MemoryImage opaque = MakeImage(2, 1, {0xFF000000, 0xFF000000});
    opaque.Blt(&white, 0, 0, Rect(0, 0, 2, 1), Color(255, 255, 255, 255), 0);
    EXPECT_EQ(opaque.GetBits()[0], 0xFFFFFFFFu);
    EXPECT_EQ(opaque.GetBits()[1], 0xFF000000u);
    MemoryImage created(nullptr);
    created.Create(2, 1);
    created.Blt(&white, 0, 0, Rect(0, 0, 2, 1), Color(255, 255, 255, 255), 0);
    EXPECT_EQ(created.GetBits()[0], 0xFFFEFEFEu);
    EXPECT_EQ(created.GetBits()[1], 0u);

    // Additive saturates and keeps the destination alpha.
    MemoryImage grey = MakeImage(1, 1, {0xFF808080});
    MemoryImage dest = MakeImage(1, 1, {0x40909090});
    dest.Blt(&grey, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255, 255), 1);
    EXPECT_EQ(dest.GetBits()[0], 0x40FFFFFFu);

    // Mode 2 changes nothing; a source of another kind is not drawn.
    const int changes = dest.mChangeCount;
    dest.Blt(&grey, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255, 255), 2);
    LumoTest::RecordingImage other(1, 1);
    dest.Blt(&other, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255, 255), 0);
    EXPECT_EQ(dest.GetBits()[0], 0x40FFFFFFu);
    EXPECT_EQ(dest.mChangeCount, changes);
    EXPECT_TRUE(grey.mUsedAsSource);
}

// Opaque copies over row widths about every block size of the copy loops (one pixel, 8, 32, and
// the long copy from 256), cut from inside a wider source: exactly the source rows, nothing beside.
TEST(MemoryImageBlt, OpaqueCopiesEveryRowWidth)
{
    std::mt19937 rng(52);
    for (const int w : {1, 3, 7, 8, 9, 31, 32, 33, 47, 64, 95, 255, 256, 300})
    {
        const int sw = w + 5, dw = w + 9, h = 3;
        std::vector<uint32_t> src = RandomPixels(rng, static_cast<size_t>(sw) * h);
        std::vector<uint32_t> dst = RandomPixels(rng, static_cast<size_t>(dw) * (h + 2));
        for (auto* v : {&src, &dst})
            for (auto& p : *v)
                p |= 0xFF000000u;
        MemoryImage source = MakeImage(sw, h, src);
        MemoryImage dest = MakeImage(dw, h + 2, dst);
        dest.Blt(&source, 4, 1, Rect(3, 0, w, h), Color(255, 255, 255, 255), 0);
        for (int y = 0; y < h + 2; ++y)
            for (int x = 0; x < dw; ++x)
            {
                const bool inside = y >= 1 && y < 1 + h && x >= 4 && x < 4 + w;
                const uint32_t expected = inside ? src[static_cast<size_t>(y - 1) * sw + (x - 4 + 3)]
                                                 : dst[static_cast<size_t>(y) * dw + x];
                ASSERT_EQ(dest.GetBits()[static_cast<size_t>(y) * dw + x], expected)
                    << "width " << w << " at " << x << "," << y;
            }
    }
}

TEST(MemoryImageBlt, RectanglesPastEitherImageAreCut)
{
    std::vector<uint32_t> pixels(16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i);
    MemoryImage source = MakeImage(4, 4, pixels);
    MemoryImage dest = MakeImage(3, 3, std::vector<uint32_t>(9, 0xFF000000));
    // Source rect starting left of and reaching past the source, destination past the corner.
    dest.Blt(&source, -1, 1, Rect(-1, 2, 9, 9), Color(255, 255, 255, 255), 0);
    const uint32_t* p = dest.GetBits();
    // Destination column d shows source column d; destination row 1 shows source row 2.
    EXPECT_EQ(p[0], 0xFF000000u);
    EXPECT_EQ(p[1 * 3 + 0], 0xFF000008u);
    EXPECT_EQ(p[1 * 3 + 2], 0xFF00000Au);
    EXPECT_EQ(p[2 * 3 + 2], 0xFF00000Eu);
    EXPECT_EQ(p[9], MemoryImageGuardWord);
}

// A mask read through a colour table must draw what Blt draws from the image of those colours,
// onto destinations counted as opaque and not, with the mask cut by either image's edges; the
// colour of 0 clear (as text's is) or not.
TEST(MemoryImageBlt, MaskThroughColoursDrawsAsTheImageOfThoseColours)
{
    std::mt19937 random(52);
    struct Case
    {
        bool mOpaqueDest, mZeroClear;
        int mX, mY;
        Rect mSrc;
    };
    const Case cases[] = {
        {true, true, 3, 2, Rect(0, 0, 13, 9)},   {false, true, 3, 2, Rect(0, 0, 13, 9)},
        {true, false, 0, 0, Rect(2, 1, 11, 8)},  {false, false, -4, -3, Rect(0, 0, 13, 9)},
        {true, true, 12, 7, Rect(-2, -1, 20, 20)}, {false, true, 1, 1, Rect(5, 0, 0, 9)},
    };
    for (const Case& c : cases)
    {
        uint32_t colors[256];
        for (uint32_t& color : colors)
        {
            const uint32_t pick = random() % 4;
            color = (pick == 0 ? 0u : pick == 1 ? 0xFF000000u : random() & 0xFF000000u) | (random() & 0xFFFFFF);
        }
        if (c.mZeroClear)
            colors[0] = 0x00FFFFFFu;
        // Whole rows of 0 besides scattered ones: the blocks a span may skip.
        std::vector<uint8_t> mask(13 * 9);
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = (i / 13) % 3 == 0 || random() % 3 == 0 ? 0 : static_cast<uint8_t>(random());
        std::vector<uint32_t> imagePixels(mask.size());
        for (size_t i = 0; i < mask.size(); ++i)
            imagePixels[i] = colors[mask[i]];
        MemoryImage source = MakeImage(13, 9, imagePixels);

        std::vector<uint32_t> under(20 * 12);
        for (uint32_t& p : under)
            p = c.mOpaqueDest || random() % 4 != 0 ? 0xFF000000u | (random() & 0xFFFFFF) : random();
        MemoryImage viaMask = MakeImage(20, 12, under), viaImage = MakeImage(20, 12, under);
        for (MemoryImage* dest : {&viaMask, &viaImage})
            dest->ForceAlphaFlags(!c.mOpaqueDest, !c.mOpaqueDest);
        viaMask.BltMaskColors(mask.data(), 13, 9, c.mX, c.mY, c.mSrc, colors);
        viaImage.Blt(&source, c.mX, c.mY, c.mSrc, Color(255, 255, 255, 255), 0);
        for (int i = 0; i < 20 * 12; ++i)
            ASSERT_EQ(viaImage.GetBits()[i], viaMask.GetBits()[i]) << "case " << (&c - cases) << " pixel " << i;
    }
}

TEST(MemoryImageLines, StraightDiagonalAndAdditiveLines)
{
    MemoryImage image = MakeImage(5, 5, std::vector<uint32_t>(25, 0xFF000000));
    image.DrawLine(3, 0, 0, 0, Color(10, 20, 30, 255), 0);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image.GetBits()[x], 0xFF0A141Eu);
    EXPECT_EQ(image.GetBits()[4], 0xFF000000u);

    image.DrawLine(0, 1, 3, 4, Color(255, 255, 255, 255), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(image.GetBits()[(1 + i) * 5 + i], 0xFFFEFEFEu);

    // A shallow line steps its minor axis by the error: (0,0)-(4,2) covers rows 0,0,1,1,2.
    MemoryImage shallow = MakeImage(5, 3, std::vector<uint32_t>(15, 0xFF000000));
    shallow.DrawLine(0, 0, 4, 2, Color(100, 100, 100, 128), 1);
    const int rows[5] = {0, 0, 1, 1, 2};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(shallow.GetBits()[rows[x] * 5 + x], 0xFF323232u) << x; // 100 * 128 / 255 = 50
    // Translucent normal line: ((d * 128 + 127) >> 8) + (((((200 * 128 + 128) >> 8) * 255) + 127) >> 8).
    MemoryImage trans = MakeImage(2, 2, std::vector<uint32_t>(4, 0x10646464));
    trans.DrawLine(0, 0, 1, 1, Color(200, 200, 200, 128), 0);
    EXPECT_EQ(trans.GetBits()[0], 0xFF969696u); // 50 + 100

    // Lines reaching past the image write only inside it.
    MemoryImage small = MakeImage(2, 2, std::vector<uint32_t>(4, 0));
    small.DrawLine(-3, -1, 7, 4, Color(255, 255, 255, 255), 0);
    small.DrawLine(-3, 5, 7, -4, Color(255, 255, 255, 255), 1);
    small.DrawLineAA(-3.5, -1.2, 7.1, 4.3, Color(255, 255, 255, 255), 0);
    EXPECT_EQ(small.GetBits()[4], MemoryImageGuardWord);
}

TEST(MemoryImageLines, AntiAliasedCoverage)
{
    MemoryImage image = MakeImage(6, 4, std::vector<uint32_t>(24, 0xFF000000));
    // Shallow: step = 1 / 4 * 65536; the pixel and the one below share each column's coverage.
    image.DrawLineAA(0, 0, 4, 1, Color(255, 255, 255, 255), 0);
    const uint32_t* p = image.GetBits();
    // Over opaque black a coverage k gives (255 * k) >> 8.
    EXPECT_EQ(p[0], 0xFFFEFEFEu);     // the start pixel, k = 255
    EXPECT_EQ(p[1], 0xFFBEBEBEu);     // k = 255 - 64
    EXPECT_EQ(p[6 + 1], 0xFF3F3F3Fu); // the pixel below, k = 64
    EXPECT_EQ(p[2], 0xFF7E7E7Eu);     // k = 127
    EXPECT_EQ(p[3], 0xFF3E3E3Eu);     // k = 63
    EXPECT_EQ(p[6 + 4], 0xFF3E3E3Eu); // the end pixel takes the last accumulator
    EXPECT_EQ(p[4], 0xFF000000u);

    // Mode 1 draws nothing but still marks the pixels changed.
    MemoryImage other = MakeImage(6, 4, std::vector<uint32_t>(24, 0xFF000000));
    const int changes = other.mChangeCount;
    other.DrawLineAA(0, 0, 4, 1, Color(255, 255, 255, 255), 1);
    EXPECT_GT(other.mChangeCount, changes);
    EXPECT_EQ(other.GetBits()[1], 0xFF000000u);

    // End points in one row with y falling: no backward step, every coverage within 0..255.
    MemoryImage falling = MakeImage(6, 2, std::vector<uint32_t>(12, 0xFF000000));
    falling.DrawLineAA(0, 0.9, 5, 0.1, Color(255, 255, 255, 255), 0);
    for (int x = 0; x < 6; ++x)
    {
        EXPECT_EQ(falling.GetBits()[x], 0xFFFEFEFEu) << x;
        EXPECT_EQ(falling.GetBits()[6 + x], 0xFF000000u) << x;
    }
}

TEST(MemoryImageBlt, LongRunsMatchThePlainFormula)
{
    // Rows of partial alpha long enough for the four-pixel forms, with odd tails.
    std::mt19937 rng(3);
    for (int mode = 0; mode < 2; ++mode)
        for (int colorKind = 0; colorKind < 3; ++colorKind)
        {
            std::vector<uint32_t> src(37 * 3), dst(37 * 3);
            for (auto& p : src)
            {
                const uint32_t colour = rng() & 0x00FFFFFF;
                p = colour | ((1 + rng() % 254) << 24);
            }
            for (auto& p : dst)
                p = rng() | 0xFF000000;
            // Kind 2: white onto opaque pixels whose flags claim alpha, the over-alpha path.
            const Color color = colorKind != 1 ? Color(255, 255, 255, 255) : Color(200, 100, 50, 180);
            MemoryImage source = MakeImage(37, 3, src);
            MemoryImage dest = MakeImage(37, 3, dst);
            if (colorKind == 2)
                dest.ForceAlphaFlags(true, true);
            dest.Blt(&source, 0, 0, Rect(0, 0, 37, 3), color, mode);
            for (size_t i = 0; i < dst.size(); ++i)
            {
                const uint32_t expected = mode == 1 ? RefAdditive(src[i], dst[i], color, true)
                                                    : RefNormal(src[i], dst[i], color, colorKind == 0 && mode == 0);
                ASSERT_EQ(dest.GetBits()[i], expected) << mode << " " << colorKind << " at " << i;
            }
        }
}

// An opaque source copies whole rows, and an additive source with alpha adds terms it keeps from
// one blit to the next: both against the plain formulas, over direct and palette sources, places
// that cut either image, rows that run on in both images, and sources changed between blits.
TEST(MemoryImageBlt, CopiedRowsAndKeptAdditiveTermsMatchThePlainFormula)
{
    struct Place
    {
        int mX, mY;
        Rect mSrc;
    };
    std::mt19937 rng(52);
    // Narrow images copy row by row; wide ones copy enough bytes at once to take the long copy.
    for (const int w : {12, 200})
    {
        const Place places[] = {{3, 2, Rect(0, 0, w, 6)}, {-4, -1, Rect(1, 1, w - 1, 5)}, {9, 5, Rect(0, 0, w, 6)},
                                {0, 0, Rect(0, 0, w, 6)}, {0, 3, Rect(0, 2, w, 4)}, {5, 1, Rect(4, 0, 30, 30)}};
        for (int form = 0; form < 2; ++form)
            for (const Place& place : places)
                for (int change = 0; change < 2; ++change)
                {
                    std::vector<uint32_t> opaque = RandomPixels(rng, w * 6), alpha = RandomPixels(rng, w * 6);
                    for (auto& p : opaque)
                        p |= 0xFF000000;
                    // The destination is as wide as the sources, so that whole rows run on in both.
                    std::vector<uint32_t> dst = RandomPixels(rng, w * 9);
                    for (auto& p : dst)
                        p |= 0xFF000000;
                    MemoryImage copied = MakeImage(w, 6, opaque), added = MakeImage(w, 6, alpha);
                    MemoryImage dest = MakeImage(w, 9, dst);
                    if (form == 1)
                    {
                        // Random pixels rarely fit a palette: the form is whichever the image could take.
                        copied.Palettize();
                        added.Palettize();
                    }
                    // Several additive blits: the first adds directly, later ones from the kept terms;
                    // a changed source must not be added from terms of its old pixels.
                    std::vector<uint32_t> expected = dst;
                    for (int blit = 0; blit < 4; ++blit)
                    {
                        if (change == 1 && blit == 2)
                        {
                            alpha = RandomPixels(rng, w * 6);
                            added.SetBits(alpha.data(), w, 6, true);
                        }
                        dest.Blt(&copied, place.mX, place.mY, place.mSrc, Color(255, 255, 255, 255), 0);
                        dest.Blt(&added, place.mX, place.mY, place.mSrc, Color(255, 255, 255, 255), 1);
                        for (int pass = 0; pass < 2; ++pass)
                        {
                            const std::vector<uint32_t>& src = pass == 1 ? alpha : opaque;
                            const int ox = place.mX;
                            for (int y = 0; y < 9; ++y)
                                for (int x = 0; x < w; ++x)
                                {
                                    const int sx = x - ox + place.mSrc.mX, sy = y - place.mY + place.mSrc.mY;
                                    if (sx < place.mSrc.mX || sy < place.mSrc.mY || sx >= w || sy >= 6 ||
                                        sx >= place.mSrc.mX + place.mSrc.mWidth ||
                                        sy >= place.mSrc.mY + place.mSrc.mHeight)
                                        continue;
                                    uint32_t& e = expected[static_cast<size_t>(y) * w + x];
                                    const uint32_t s = src[static_cast<size_t>(sy) * w + sx];
                                    e = pass == 1 ? RefAdditive(s, e, Color(255, 255, 255, 255), added.mHasAlpha)
                                                  : s;
                                }
                        }
                        for (size_t i = 0; i < expected.size(); ++i)
                            ASSERT_EQ(dest.GetBits()[i], expected[i])
                                << "width " << w << " form " << form << " place " << place.mX << "," << place.mY
                                << " blit " << blit << " at " << i;
                    }
                }
    }
}

// Flags forced to opaque do not make a source with partial alpha a copy: it blends as before.
TEST(MemoryImageBlt, ForcedOpaqueFlagsStillBlendPartialAlpha)
{
    std::mt19937 rng(11);
    std::vector<uint32_t> src = RandomPixels(rng, 8 * 4), dst = RandomPixels(rng, 8 * 4);
    for (auto& p : dst)
        p |= 0xFF000000;
    MemoryImage source = MakeImage(8, 4, src), dest = MakeImage(8, 4, dst);
    source.ForceAlphaFlags(false, false);
    dest.Blt(&source, 0, 0, Rect(0, 0, 8, 4), Color(255, 255, 255, 255), 0);
    for (size_t i = 0; i < dst.size(); ++i)
    {
        const uint32_t s = src[i];
        const uint32_t expected = (s >> 24) == 255 ? s : RefNormal(s, dst[i], Color(255, 255, 255, 255), true);
        ASSERT_EQ(dest.GetBits()[i], expected) << i;
    }
}

// A prefetch hint draws nothing, wherever the rectangle lies and whatever form the pixels take.
TEST(MemoryImagePrefetch, DrawsNothing)
{
    std::mt19937 rng(5);
    const std::vector<uint32_t> pixels = RandomPixels(rng, 16 * 8);
    MemoryImage image = MakeImage(16, 8, pixels);
    const int changes = image.mChangeCount;
    for (const Rect& r : {Rect(2, 1, 5, 4), Rect(-40, -40, 500, 500), Rect(100, 100, 5, 5), Rect(3, 3, 0, -2)})
        image.PrefetchRect(r);
    ASSERT_TRUE(image.Palettize());
    image.PrefetchRect(Rect(0, 0, 16, 8));
    EXPECT_EQ(changes, image.mChangeCount);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image.GetBits()));
}

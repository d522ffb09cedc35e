/*
 * Checks that RasterizeTexelRect, the whole-texel rectangle path, gives exactly the pixels that
 * RasterizeTriangleList gives for the same four-corner strip, and that it refuses every strip it
 * cannot match. Each comparison draws the strip both ways onto two surfaces built from one seed,
 * then compares their whole memory, so any pixel written only one way shows. Seeded helpers build
 * textures across the alpha bands, surfaces with opaque, near-opaque and translucent pixels, and
 * strips whose texture coordinates are fractions of the texture size. Every test first fills the
 * draw table, because the last test overwrites one entry in it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "RasterTestSupport.h"
#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/rasteriser/RasterizeTriangleList.h"
#include "framework/rasteriser/TriangleDrawTable.h"

using namespace Lumo;
using namespace RasterTest;

// The whole-texel rectangle against the two triangles it stands in for: the same pixels in every
// format, and every strip it cannot prove the same left to the triangles.
namespace
{
// The random placements rely on this size: a rectangle up to 60 wide and 50 high still fits with a
// free column and row on every side.
constexpr int kSurfaceW = 80, kSurfaceH = 60;
const Rect kWholeSurface(0, 0, kSurfaceW, kSurfaceH);

// Texels of every alpha band: opaque, clear, around the skip and opaque thresholds, anything.
FakeTexture MakeTexture(int w, int h, bool alpha, uint32_t seed)
{
    // A fixed seed makes each texture repeatable, so a failing case can be drawn again alike.
    std::mt19937 random(seed);
    FakeTexture texture(w, h);
    for (uint32_t& t : texture.mPixels)
    {
        // Without alpha the top byte is forced to 0xFF. With alpha, one texel in four has its top
        // nibble cleared, giving an alpha from 0x00 to 0x0F; the rest keep a random alpha.
        t = random();
        if (!alpha)
            t |= 0xFF000000u;
        else if (random() % 4 == 0)
            t &= 0x0FFFFFFFu;
    }
    return texture;
}

// A frame being composed: mostly opaque, some pixels faint, some half covered.
template <typename Pixel>
Surface<Pixel> MakeSurface(uint32_t seed)
{
    std::mt19937 random(seed);
    Surface<Pixel> surface(kSurfaceW, kSurfaceH);
    for (int y = 0; y < kSurfaceH; ++y)
        for (int x = 0; x < kSurfaceW; ++x)
        {
            uint32_t p = random();
            const uint32_t band = random() % 4;
            // Bands 0 and 1 (half the pixels) are opaque. Band 2 has alpha 0xFE, one below opaque,
            // so a path that took it for opaque would differ. Band 3 keeps any alpha.
            p = band < 2 ? p | 0xFF000000u : band == 2 ? (p & 0x00FFFFFFu) | 0xFE000000u : p;
            surface.At(x, y) = static_cast<Pixel>(p);
        }
    return surface;
}

// The strip a matrix blit makes of the source rectangle (sx, sy, w, h) of a tw x th texture: its
// corners at the given destination positions, top-left, top-right, bottom-left, bottom-right.
std::vector<TriangleVertex> Strip(float left, float top, float right, float bottom, int sx, int sy, int w, int h,
                                  int tw, int th)
{
    // Texture positions are float fractions of the texture size: for example, sx 5 of tw 30 gives
    // u0 = 0.1666..., which no float holds exactly.
    const float u0 = static_cast<float>(sx) / tw, u1 = static_cast<float>(sx + w) / tw;
    const float v0 = static_cast<float>(sy) / th, v1 = static_cast<float>(sy + h) / th;
    std::vector<TriangleVertex> strip(4);
    // The corners are listed top-left, top-right, bottom-left, bottom-right, the order in which a
    // strip of four makes the two triangles (TL, TR, BL) and (TR, BR, BL).
    const float corners[4][4] = {{left, top, u0, v0}, {right, top, u1, v0}, {left, bottom, u0, v1},
                                 {right, bottom, u1, v1}};
    for (int k = 0; k < 4; ++k)
    {
        strip[k].mX = corners[k][0];
        strip[k].mY = corners[k][1];
        strip[k].mU = corners[k][2];
        strip[k].mV = corners[k][3];
    }
    return strip;
}

// A whole-pixel placement: the rectangle's first pixel at (x, y), corners half a pixel before.
std::vector<TriangleVertex> Placed(int x, int y, int sx, int sy, int w, int h, int tw, int th)
{
    // Each edge sits half a pixel before the pixel centre it bounds. For example, x = 10 and w =
    // 16 give edges at 9.5 and 25.5, which cover pixels 10 to 25.
    return Strip(x - 0.5f, y - 0.5f, x + w - 0.5f, y + h - 0.5f, sx, sy, w, h, tw, th);
}

// One placement: the destination pixel of the source rectangle's first texel, the source
// rectangle, the texture size and the clip. The clip is intersected with the surface before
// drawing.
struct Case
{
    int mX, mY, mSrcX, mSrcY, mWidth, mHeight, mTextureW, mTextureH;
    Rect mClip;
};

// Sizes that are and are not powers of two, sources inside larger textures and at their ends,
// places against every side of the clip (the first and last pixels a rectangle may reach).
const Case kPlacements[] = {
    {10, 7, 0, 0, 16, 16, 16, 16, kWholeSurface},  {3, 2, 5, 4, 17, 9, 30, 20, kWholeSurface},
    {1, 1, 0, 0, 1, 1, 1, 1, kWholeSurface},       {40, 20, 2, 1, 37, 38, 39, 39, kWholeSurface},
    {1, 1, 0, 0, 78, 58, 78, 58, kWholeSurface},   {20, 10, 0, 19, 5, 1, 5, 20, kWholeSurface},
    {6, 9, 13, 0, 3, 44, 16, 44, kWholeSurface},   {21, 31, 3, 3, 9, 7, 12, 10, Rect(20, 30, 12, 10)},
    {10, 5, 7, 0, 64, 13, 71, 13, Rect(0, 0, 200, 100)}, {2, 3, 1, 2, 11, 7, 13, 9, Rect(1, 2, 14, 9)},
};

// Draws one placement by the rectangle and by the triangle list in one pixel format, then
// compares. ASSERT_TRUE returns only from this helper, so a refusal is reported and the caller
// goes on with the next case. The triangles are drawn with no filtering and no vertex colour, the
// settings under which the rectangle stands in for them.
template <typename Pixel>
void ExpectSameAsTriangles(TrianglePixelFormat format, const Case& c, bool alpha, const Color& colour, uint32_t seed)
{
    FakeTexture texture = MakeTexture(c.mTextureW, c.mTextureH, alpha, seed);
    const std::vector<TriangleVertex> strip =
        Placed(c.mX, c.mY, c.mSrcX, c.mSrcY, c.mWidth, c.mHeight, c.mTextureW, c.mTextureH);
    // The same seed gives both surfaces the same starting pixels, so any difference comes from the
    // drawing alone.
    Surface<Pixel> rect = MakeSurface<Pixel>(seed + 1), triangles = MakeSurface<Pixel>(seed + 1);
    // A clip reaching past the surface, such as 200 x 100, is cut to the 80 x 60 surface before
    // either path sees it.
    const Rect clip = c.mClip.Intersection(kWholeSurface);
    ASSERT_TRUE(RasterizeTexelRect(strip.data(), &texture, colour, clip, rect.Origin(), rect.Pitch(), format));
    RasterizeTriangleList(strip.data(), 4, &texture, colour, 0, clip, triangles.Origin(), triangles.Pitch(), format, 0,
                          0);
    EXPECT_EQ(triangles.Memory(), rect.Memory());
    // The surface's guard must survive, so the rectangle wrote nothing outside the surface's
    // memory.
    EXPECT_TRUE(rect.GuardIntact());
}
} // namespace

TEST(RasterizeTexelRect, DrawsThePixelsOfTheTrianglesItStandsFor)
{
    FillTriangleDrawTable();
    // Opaque white, white at alpha 200, an opaque tint and a translucent tint. This covers both a
    // global colour and a global alpha, which the triangles blend differently.
    const Color colours[] = {Color(255, 255, 255), Color(255, 255, 255, 200), Color(250, 128, 40, 255),
                             Color(90, 200, 255, 77)};
    // The seed is raised before every call, so each format gets its own texture and surfaces. In
    // all, 10 placements × 2 alpha settings × 4 colours × 4 formats make 320 comparisons.
    uint32_t seed = 1;
    for (const Case& c : kPlacements)
        for (bool alpha : {false, true})
            for (const Color& colour : colours)
            {
                SCOPED_TRACE(testing::Message() << "at " << c.mX << "," << c.mY << " size " << c.mWidth << "x"
                                                << c.mHeight << " alpha " << alpha << " colour alpha "
                                                << colour.mAlpha);
                ExpectSameAsTriangles<uint32_t>(TrianglePixelFormat::Argb8888, c, alpha, colour, ++seed);
                ExpectSameAsTriangles<uint32_t>(TrianglePixelFormat::Rgb888, c, alpha, colour, ++seed);
                ExpectSameAsTriangles<uint16_t>(TrianglePixelFormat::Rgb565, c, alpha, colour, ++seed);
                ExpectSameAsTriangles<uint16_t>(TrianglePixelFormat::Rgb555, c, alpha, colour, ++seed);
            }
}

// Sizes, texture sizes and offsets at random: texture positions that are float fractions of
// sizes other than powers of two miss the texel edges by a little, and the triangles' walk must
// still land where the rectangle reads.
TEST(RasterizeTexelRect, TakesAnyWholePixelPlacementTheTrianglesWouldDrawAlike)
{
    FillTriangleDrawTable();
    // A fixed seed makes the 400 rounds the same on every run.
    std::mt19937 random(52);
    int taken = 0;
    for (int round = 0; round < 400; ++round)
    {
        // Widths 1 to 60 and heights 1 to 50. A texture is up to 299 texels larger in each
        // direction, so its size is seldom a power of two.
        const int w = 1 + static_cast<int>(random() % 60), h = 1 + static_cast<int>(random() % 50);
        const int tw = w + static_cast<int>(random() % 300), th = h + static_cast<int>(random() % 300);
        // sx runs from 0 to tw - w, so the source rectangle stays inside the texture. sy is chosen
        // the same way.
        const int sx = static_cast<int>(random() % static_cast<uint32_t>(tw - w + 1));
        const int sy = static_cast<int>(random() % static_cast<uint32_t>(th - h + 1));
        // x runs from 1 to 79 - w, so the last pixel, x + w - 1, is at most 78. The rectangle then
        // avoids the surface's first and last columns, which it would refuse. y keeps off the
        // first and last rows the same way.
        const int x = 1 + static_cast<int>(random() % static_cast<uint32_t>(kSurfaceW - w - 1));
        const int y = 1 + static_cast<int>(random() % static_cast<uint32_t>(kSurfaceH - h - 1));
        FakeTexture texture = MakeTexture(tw, th, round % 2 == 0, random());
        const std::vector<TriangleVertex> strip = Placed(x, y, sx, sy, w, h, tw, th);
        const Color colour = round % 3 == 0 ? Color(255, 255, 255) : Color(200, 255, 90, 180);
        Surface<uint32_t> rect = MakeSurface<uint32_t>(round), triangles = MakeSurface<uint32_t>(round);
        // A refusal skips the comparison but is still counted against the expected 400 below, so
        // one refusal fails the test without hiding later rounds.
        if (!RasterizeTexelRect(strip.data(), &texture, colour, kWholeSurface, rect.Origin(), rect.Pitch(),
                                TrianglePixelFormat::Argb8888))
            continue;
        ++taken;
        RasterizeTriangleList(strip.data(), 4, &texture, colour, 0, kWholeSurface, triangles.Origin(),
                              triangles.Pitch(), TrianglePixelFormat::Argb8888, 0, 0);
        ASSERT_EQ(triangles.Memory(), rect.Memory()) << w << "x" << h << " of " << tw << "x" << th << " from " << sx
                                                     << "," << sy << " at " << x << "," << y;
    }
    EXPECT_EQ(400, taken);
}

TEST(RasterizeTexelRect, LeavesEveryOtherStripToTheTriangles)
{
    FillTriangleDrawTable();
    FakeTexture texture = MakeTexture(20, 20, true, 7);
    // The rotation is by 0.3 radians.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    struct Refusal
    {
        const char* mWhat;
        std::vector<TriangleVertex> mStrip;
        Rect mClip;
    };
    // The sub-pixel strips miss the half-pixel grid by a quarter pixel. "Pixel centres" puts the
    // corners on whole pixels. The mirrored strips swap two edges, and "scaled" spans 40 pixels
    // with 20 texels. The texture-bound cases read from x = 5 to 25, or from -1, of a 20-wide
    // texture. The clip cases touch the clip's first column or its last row, or have the clip
    // start inside the rectangle.
    const Refusal refusals[] = {
        {"sub-pixel across", Strip(9.75f, 9.5f, 29.75f, 29.5f, 0, 0, 20, 20, 20, 20), kWholeSurface},
        {"sub-pixel down", Strip(9.5f, 9.25f, 29.5f, 29.25f, 0, 0, 20, 20, 20, 20), kWholeSurface},
        {"pixel centres", Strip(10, 10, 30, 30, 0, 0, 20, 20, 20, 20), kWholeSurface},
        {"mirrored across", Strip(29.5f, 9.5f, 9.5f, 29.5f, 0, 0, 20, 20, 20, 20), kWholeSurface},
        {"mirrored down", Strip(9.5f, 29.5f, 29.5f, 9.5f, 0, 0, 20, 20, 20, 20), kWholeSurface},
        {"scaled", Strip(9.5f, 9.5f, 49.5f, 49.5f, 0, 0, 20, 20, 20, 20), kWholeSurface},
        {"half a texel in", Strip(9.5f, 9.5f, 29.5f, 29.5f, 0, 0, 20, 20, 40, 20), kWholeSurface},
        {"past the texture", Placed(10, 10, 5, 0, 20, 20, 20, 20), kWholeSurface},
        {"before the texture", Placed(10, 10, -1, 0, 20, 20, 20, 20), kWholeSurface},
        {"on the clip's first column", Placed(0, 10, 0, 0, 20, 20, 20, 20), kWholeSurface},
        {"on the clip's last row", Placed(10, 40, 0, 0, 20, 20, 20, 20), kWholeSurface},
        {"cut by the clip", Placed(10, 10, 0, 0, 20, 20, 20, 20), Rect(15, 0, 60, 60)},
        {"not a number", Strip(NAN, 9.5f, 29.5f, 29.5f, 0, 0, 20, 20, 20, 20), kWholeSurface},
    };
    // The table is copied into a vector so that the turned strip, which is built by changing
    // vertices in place, can join it.
    std::vector<Refusal> all(std::begin(refusals), std::end(refusals));
    // Turned a little about the rectangle's centre.
    Refusal turned{"turned", Placed(10, 10, 0, 0, 20, 20, 20, 20), kWholeSurface};
    for (TriangleVertex& v : turned.mStrip)
    {
        // Each corner is rotated about (20, 20), which keeps the strip inside the surface but
        // leaves its edges off the pixel grid.
        const float x = v.mX - 20, y = v.mY - 20;
        v.mX = 20 + x * c + y * s;
        v.mY = 20 - x * s + y * c;
    }
    all.push_back(turned);
    for (const Refusal& refusal : all)
    {
        // Every refusal starts from the same surface and must leave all of its memory as it was,
        // not only return false.
        Surface<uint32_t> surface = MakeSurface<uint32_t>(3);
        const std::vector<uint32_t> before = surface.Memory();
        EXPECT_FALSE(RasterizeTexelRect(refusal.mStrip.data(), &texture, Color(255, 255, 255), refusal.mClip,
                                        surface.Origin(), surface.Pitch(), TrianglePixelFormat::Argb8888))
            << refusal.mWhat;
        EXPECT_EQ(before, surface.Memory()) << refusal.mWhat;
    }
}

// Replaces the table entry for a textured, opaque, white, unfiltered Argb8888 draw with a counting
// routine. While a routine is stored there, the rectangle must refuse and must not call it. Once
// the table is refilled, the rectangle must draw again, with texel 0 at the first pixel (4, 4).
TEST(RasterizeTexelRect, NeverBypassesARoutineStoredInTheTable)
{
    FillTriangleDrawTable();
    FakeTexture texture = MakeTexture(8, 8, false, 11);
    const std::vector<TriangleVertex> strip = Placed(4, 4, 0, 0, 8, 8, 8, 8);
    Surface<uint32_t> surface(20, 20, 0);
    // The count is static so that the lambda can reach it without captures, which lets the lambda
    // convert to a plain function pointer for the table.
    static int calls = 0;
    // The count is reset here because a static keeps its value when the test is repeated in one
    // run.
    calls = 0;
    SetTriangleDrawEntry(1, 0, 0, 0, TrianglePixelFormat::Argb8888, 0,
                         [](const RasterVertex*, void*, uint32_t, const RasterTexture*, const RasterColor*) { ++calls; });
    EXPECT_FALSE(RasterizeTexelRect(strip.data(), &texture, Color(255, 255, 255), Rect(0, 0, 20, 20), surface.Origin(),
                                    surface.Pitch(), TrianglePixelFormat::Argb8888));
    EXPECT_EQ(0, calls);
    // Refilling restores the table's own routines and ends the interference. The later tests rely
    // on the same refill at their start.
    FillTriangleDrawTable();
    EXPECT_TRUE(RasterizeTexelRect(strip.data(), &texture, Color(255, 255, 255), Rect(0, 0, 20, 20), surface.Origin(),
                                   surface.Pitch(), TrianglePixelFormat::Argb8888));
    EXPECT_EQ(texture.mPixels[0], surface.At(4, 4));
}

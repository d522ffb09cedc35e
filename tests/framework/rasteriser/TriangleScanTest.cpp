#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "RasterTestSupport.h"
#include "framework/rasteriser/TriangleFillRoutines.h"

using namespace Lumo;
using namespace RasterTest;

namespace
{
std::vector<std::string> Cover(double x0, double y0, double x1, double y1, double x2, double y2, int w = 8, int h = 8)
{
    const RasterVertex corners[3] = {Corner(x0, y0), Corner(x1, y1), Corner(x2, y2)};
    return Coverage(DrawTriangle_8888_Mod, corners, w, h);
}

using Rows = std::vector<std::string>;
} // namespace

TEST(TriangleScan, SampleAtWholeCoordinatesTopLeftInclusive)
{
    EXPECT_EQ((Rows{"........", "........", "..###...", "..###...", "..##....", "..#.....", "........", "........"}),
              Cover(1, 1, 5, 2, 2, 6));
    EXPECT_EQ((Rows{"........", "..####..", "..###...", "..##....", "..#.....", "........", "........", "........"}),
              Cover(2, 1, 6, 1, 2, 5));
    EXPECT_EQ((Rows{"........", "........", ".....#..", "....##..", "...###..", "........", "........", "........"}),
              Cover(2, 5, 6, 1, 6, 5));
    // A span from 5.0 to 9.0 writes columns 5 to 8; starting at 5.25 it begins at column 6.
    EXPECT_EQ(".....####...", Cover(5, 0, 9, 0, 5, 4, 12, 4)[0]);
    EXPECT_EQ("......###...", Cover(5.25, 0, 9, 0, 5.25, 4, 12, 4)[0]);
}

TEST(TriangleScan, RowsAreHalfOpenAndDegenerateTrianglesDrawNothing)
{
    const Rows empty(8, "........");
    // Rows 1 to 4 of a triangle from y = 1.0 to 5.0; row 5 stays untouched.
    Rows rows = Cover(0, 1, 6, 1, 0, 5);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(y >= 1 && y <= 4, rows[y] != "........") << y;
    // All corners round up to the same row.
    EXPECT_EQ(empty, Cover(0, 2.2, 6, 2.5, 3, 2.9));
    // Middle vertex exactly on the long edge, over many rows.
    EXPECT_EQ(empty, Cover(0, 0, 1, 4, 2, 8));
    EXPECT_EQ(empty, Cover(0, 0, 2, 2, 4, 4));
    // Rounded edges that meet write nothing in that row.
    EXPECT_EQ("........", Cover(1.5, 0, 1.9, 0, 1.7, 6)[0]);
}

TEST(TriangleScan, TexturePointFetchWrapsUnsignedAndStoresOpaque)
{
    FakeTexture texture(2, 40000, 0);
    for (size_t i = 0; i < texture.mPixels.size(); ++i)
        texture.mPixels[i] = static_cast<uint32_t>(i) & 0x00FFFFFFu;
    RasterTexture record = texture.Record();
    Uniform at;
    at.u = Fixed(1.5);
    at.v = Fixed(2.25);
    EXPECT_EQ(0xFF000005u, DrawUniform<uint32_t>(DrawTriangle_8888_Tex, at, 0, &record)); // row 2, column 1
    // u = -0.5 is column 65535: texel 65535 lies inside a texture of 80000 texels.
    at.u = Fixed(-0.5);
    at.v = 0;
    EXPECT_EQ(0xFF000000u | 65535u, DrawUniform<uint32_t>(DrawTriangle_8888_Tex, at, 0, &record));
    // Below the last row: opaque black.
    FakeTexture small(4, 4, 0x80FFFFFFu);
    RasterTexture smallRecord = small.Record();
    at.u = Fixed(1);
    at.v = Fixed(4);
    EXPECT_EQ(0xFF000000u, DrawUniform<uint32_t>(DrawTriangle_8888_Tex, at, 0x12345678u, &smallRecord));
    at.v = Fixed(3.9);
    EXPECT_EQ(0xFFFFFFFFu, DrawUniform<uint32_t>(DrawTriangle_8888_Tex, at, 0x12345678u, &smallRecord));
}

TEST(TriangleScan, GouraudThresholdsAtEightAndTwoForty)
{
    const uint32_t dst = Argb(128, 128, 128, 128);
    struct Case
    {
        uint32_t alpha;
        uint32_t expected;
    };
    // White at the given 16.16 alpha over (128; 128, 128, 128).
    const Case cases[] = {
        {0x80000, dst},                          // 8.0 leaves the pixel
        {0x80001, Argb(131, 133, 133, 133)},     // blends with sa = 8: D = 132, (64 x 248 + 7 x 256) / 132
        {0xF00000, Argb(247, 250, 250, 250)},    // 240.0 still blends: D = 248, (64 x 16 + 239 x 256) / 248
        {0xF00001, Argb(255, 255, 255, 255)},    // above is opaque
        {0xFFFFFFFFu, Argb(255, 255, 255, 255)}, // a negative alpha compares as huge: opaque
    };
    for (const Case& c : cases)
    {
        Uniform colour = Colour(0, 255, 255, 255);
        colour.a = c.alpha;
        EXPECT_EQ(c.expected, DrawUniform<uint32_t>(DrawTriangle_8888_Mod, colour, dst)) << std::hex << c.alpha;
    }
}

TEST(TriangleScan, GouraudBlendFormula)
{
    // Pure red at 128.0 over opaque blue and over transparent black.
    EXPECT_EQ(Argb(255, 127, 0, 127), DrawUniform<uint32_t>(DrawTriangle_8888_Mod, Colour(128, 255, 0, 0), Argb(255, 0, 0, 255)));
    EXPECT_EQ(Argb(127, 254, 0, 0), DrawUniform<uint32_t>(DrawTriangle_8888_Mod, Colour(128, 255, 0, 0), 0));
    // Over alpha 0, D = sa: the source colour (truncated) with alpha sa - 1.
    // (100 x 100 / 256) x 256 / 100 = 99; green's 8 fraction bits: (200 x 256 x 100) >> 16 = 78 -> 199;
    // blue: (50 x 100) & 0xFF00 = 4864 -> 48.
    EXPECT_EQ(Argb(99, 99, 199, 48),
              DrawUniform<uint32_t>(DrawTriangle_8888_Mod, Colour(100, 100, 200, 50), Argb(0, 9, 9, 9)));
    // Fractions at alpha 240 over transparent black (D = 240): blue enters with its whole part only,
    // green with 8 fraction bits, red with all 16.
    Uniform frac = Colour(240, 0, 0, 0);
    frac.r = frac.g = frac.b = 0x1FD70; // 1.99: red and green floor(1.99 x 240 / 256) = 1, blue 1 x 240 / 256 = 0
    EXPECT_EQ(Argb(239, 1, 1, 0), DrawUniform<uint32_t>(DrawTriangle_8888_Mod, frac, 0));
    frac.r = frac.g = frac.b = 0x11112; // red: 0x11112 x 240 >= 2^24; green: 0x111 x 240 < 2^16
    EXPECT_EQ(Argb(239, 1, 0, 0), DrawUniform<uint32_t>(DrawTriangle_8888_Mod, frac, 0));
}

TEST(TriangleScan, OpaqueGouraudKeepsEachChannelModulo256)
{
    Uniform colour = Colour(255, 0, 0, 0);
    colour.r = 0xFFFFFFFFu; // one unit below 0.0
    colour.g = 0x1000000;   // 256.0
    colour.b = 0x1230000;   // 291.0
    EXPECT_EQ(Argb(255, 255, 0, 0x23), DrawUniform<uint32_t>(DrawTriangle_8888_Mod, colour, 0));
}

TEST(TriangleScan, GlobalColourScalesCornersBeforeTheFrame)
{
    // 200 scaled by 128 is 100; every channel of 255 by 255 is 254.
    RasterColor half{255, 128, 255, 255};
    EXPECT_EQ(Argb(255, 100, 199, 254),
              DrawUniform<uint32_t>(DrawTriangle_8888_ModGlob, Colour(255, 200, 200, 255), 0, nullptr, half));
    // The global alpha scales the vertex alpha that picks skip, blend or opaque: 241 x 255 / 256 = 240.
    // A white global colour still scales by 255/256: 240 becomes 239.06, so the pixel blends with
    // sa = 239 over transparent black (D = 239).
    RasterColor white{255, 255, 255, 255};
    EXPECT_EQ(Argb(238, 238, 238, 238),
              DrawUniform<uint32_t>(DrawTriangle_8888_ModGlob, Colour(240, 240, 240, 240), 0, nullptr, white));
    // 255 x 8 / 256 is below 8.0: skipped.
    RasterColor faint{8, 255, 255, 255};
    EXPECT_EQ(Argb(1, 2, 3, 4),
              DrawUniform<uint32_t>(DrawTriangle_8888_ModGlob, Colour(255, 9, 9, 9), Argb(1, 2, 3, 4), nullptr, faint));
}

TEST(TriangleScan, NoneDrawsNothing)
{
    EXPECT_EQ(0x12345678u, DrawUniform<uint32_t>(DrawTriangle_None, Colour(255, 255, 255, 255), 0x12345678u));
}

TEST(TriangleScan, NearlyFlatEdgesStayWithinTheirCornersColumns)
{
    // The long or short edge rises one 16.16 unit over hundreds of pixels: its step overflows 64
    // bits. The spans are then held to the corners' columns and rows.
    struct Case
    {
        double x0, y0, x1, y1, x2, y2;
    };
    const double unit = 1.0 / 65536;
    const Case cases[] = {
        {0, 10, 300, 10 + unit, 150, 12},
        {300, 10, 0, 10 + unit, 150, 12},
        {10, 20, 300, 20 - unit, 100, 10},
        {0, 10, 300, 10 + unit, 150, 10 + 2 * unit},
        {5, 10.5, 290, 10.5 + unit, 6, 12},
        {290, 10.5 + unit, 5, 10.5, 300, 10.5 + 3 * unit},
    };
    for (const Case& c : cases)
    {
        Surface<uint32_t> surface(320, 32, 0);
        RasterVertex corners[3] = {Corner(c.x0, c.y0), Corner(c.x1, c.y1), Corner(c.x2, c.y2)};
        for (auto& v : corners)
            v.mA = v.mR = v.mG = v.mB = 255 << 16;
        RasterTexture none;
        RasterColor global;
        DrawTriangle_8888_Mod(corners, surface.Origin(), surface.Pitch(), &none, &global);
        EXPECT_TRUE(surface.GuardIntact());
        double minX = std::min({c.x0, c.x1, c.x2}), maxX = std::max({c.x0, c.x1, c.x2});
        double minY = std::min({c.y0, c.y1, c.y2}), maxY = std::max({c.y0, c.y1, c.y2});
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 320; ++x)
                if (surface.At(x, y) != 0)
                {
                    EXPECT_TRUE(x >= std::ceil(minX) && x < std::ceil(maxX)) << x << "," << y;
                    EXPECT_TRUE(y >= std::ceil(minY) && y < std::ceil(maxY)) << x << "," << y;
                }
    }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

#include "RasterTestSupport.h"
#include "framework/rasteriser/RasterPixelOps.h"
#include "framework/rasteriser/TriangleFillRoutines.h"

using namespace Lumo;
using namespace RasterTest;

namespace
{
// A textured draw whose every pixel samples one texel of a uniform texture.
uint32_t DrawTexel(TriangleDrawRoutine routine, uint32_t texel, uint32_t destination, RasterColor global = {},
                   Uniform vertex = {})
{
    FakeTexture texture(2, 2, texel);
    RasterTexture record = texture.Record();
    vertex.u = Fixed(1);
    vertex.v = Fixed(1);
    return DrawUniform<uint32_t>(routine, vertex, destination, &record, global);
}
} // namespace

TEST(Modulation, ModulateColorTruncatesEachChannel)
{
    EXPECT_EQ(0x7FFE00u, ModulateColor(0xFF80FF01u, 255, 255, 255));
    EXPECT_EQ(0x403F00u, ModulateColor(0x00808080u, 128, 127, 1));
    for (uint32_t c = 1; c < 256; ++c)
        EXPECT_EQ(c - 1, ModulateColor(c, 0, 0, 255)); // 255 turns every value into one less
}

TEST(Modulation, GlobalColourStoresOpaqueFromTwoFortyOne)
{
    const uint32_t texel = Argb(255, 0x80, 0xFF, 0x01);
    for (uint32_t dst : {0u, 0xFFFFFFFFu, 0x80402010u})
        EXPECT_EQ(Argb(255, 0x7F, 0xFE, 0x00), DrawTexel(DrawTriangle_8888_TexGlob, texel, dst, {241, 255, 255, 255}));
    // Alpha 240 blends with sa = 239 over opaque black.
    EXPECT_EQ(Argb(255, 0x76, 0xED, 0x00),
              DrawTexel(DrawTriangle_8888_TexGlob, texel, Argb(255, 0, 0, 0), {240, 255, 255, 255}));
    // A texel out of range modulates to black: opaque black, or black blended.
    FakeTexture texture(2, 2, 0xFFFFFFFFu);
    RasterTexture record = texture.Record();
    Uniform outside;
    outside.u = Fixed(5);
    outside.v = Fixed(5);
    EXPECT_EQ(0xFF000000u, DrawUniform<uint32_t>(DrawTriangle_8888_TexGlob, outside, 0x80FFFFFFu, &record,
                                                 RasterColor{255, 255, 255, 255}));
    // sa = 127 over opaque white: D = 256, 254 x 129 / 256 = 127.
    EXPECT_EQ(Argb(255, 127, 127, 127), DrawUniform<uint32_t>(DrawTriangle_8888_TexGlob, outside, 0xFFFFFFFFu,
                                                               &record, RasterColor{128, 255, 255, 255}));
}

TEST(Modulation, FaintModulationStillRewritesTheDestination)
{
    // ma of 0 or 1 gives sa = 0: opaque white becomes 0xFE in every byte, 0x10 becomes 0x0F.
    for (int ga : {0, 1})
    {
        EXPECT_EQ(0xFEFEFEFEu, DrawTexel(DrawTriangle_8888_TexGlob, 0xFF123456u, 0xFFFFFFFFu, {ga, 255, 255, 255}));
        EXPECT_EQ(0xFE0F0F0Fu, DrawTexel(DrawTriangle_8888_TexGlob, 0xFF123456u, 0xFF101010u, {ga, 255, 255, 255}));
    }
}

TEST(Modulation, VertexColourFactorsAndCrossingTheOpaqueThreshold)
{
    // Vertex red 128, green 255, blue 0 at alpha 255: opaque (0x80 x 128) >> 8 etc.
    EXPECT_EQ(Argb(255, 0x40, 0xFE, 0), DrawTexel(DrawTriangle_8888_TexMod, Argb(255, 0x80, 0xFF, 0x80), 0, {},
                                                   Colour(255, 128, 255, 0)));
    // Vertex alpha from 230 at the left to 250 at the right: pixels left of 241.0 blend, the rest
    // are stored opaque.
    FakeTexture texture(2, 2, 0xFFFFFFFFu);
    RasterTexture record = texture.Record();
    Surface<uint32_t> surface(20, 4, 0);
    RasterVertex corners[3] = {Corner(0, 0), Corner(20, 0), Corner(0, 4)};
    for (auto& c : corners)
    {
        c.mA = 230 << 16;
        c.mR = c.mG = c.mB = 255 << 16;
        c.mU = c.mV = Fixed(1);
    }
    corners[1].mA = 250 << 16;
    RasterColor global;
    DrawTriangle_8888_TexMod(corners, surface.Origin(), surface.Pitch(), &record, &global);
    for (int x = 0; x < 19; ++x)
    {
        double alpha = 230 + x; // one unit of alpha per column
        bool opaque = surface.At(x, 0) >> 24 == 255;
        if (alpha < 240.9)
            EXPECT_FALSE(opaque) << x;
        if (alpha > 241.1)
            EXPECT_TRUE(opaque) << x;
    }
}

TEST(Modulation, ModGlobAtFullVertexColourTintsLikeGlobOneLower)
{
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i)
    {
        RasterColor global{static_cast<int32_t>(random() % 255 + 1), static_cast<int32_t>(random() % 255 + 1),
                           static_cast<int32_t>(random() % 255 + 1), static_cast<int32_t>(random() % 255 + 1)};
        RasterColor lower{global.mA - 1, global.mR - 1, global.mG - 1, global.mB - 1};
        uint32_t texel = random(), dst = random();
        EXPECT_EQ(DrawTexel(DrawTriangle_8888_TexGlob, texel, dst, lower),
                  DrawTexel(DrawTriangle_8888_TexModGlob, texel, dst, global, Colour(255, 255, 255, 255)));
    }
}

TEST(Modulation, PremultipliedBilinearTwins)
{
    // White texture sampled at a texel centre: 253 per channel; global (128; 255, 255, 255):
    // C = (252 x 128) >> 8 = 126, sa = 127.
    FakeTexture white(4, 4, 0xFFFFFFFFu);
    RasterTexture record = white.Record();
    Uniform centre;
    centre.u = Fixed(1.5);
    centre.v = Fixed(1.5);
    RasterColor half{128, 255, 255, 255};
    EXPECT_EQ(Argb(255, 126, 126, 126), DrawUniform<uint32_t>(DrawTriangle_8888_TexGlobBil, centre, Argb(255, 0, 0, 0),
                                                               &record, half));
    EXPECT_EQ(Argb(126, 253, 253, 253), DrawUniform<uint32_t>(DrawTriangle_8888_TexGlobBil, centre, 0x00FFFFFFu,
                                                               &record, half));
    RasterColor opaque{255, 255, 255, 255};
    EXPECT_EQ(Argb(255, 251, 251, 251),
              DrawUniform<uint32_t>(DrawTriangle_8888_TexGlobBil, centre, 0x12345678u, &record, opaque));
}

TEST(Modulation, PremultipliedQuotientOf256SaturatesAt255)
{
    // Over a transparent pixel with ma = 10: C = 9, sa = 9 and D = 9, so the quotient is 256.
    // With ma = 2: C = 1, sa = 1, D = 1.
    FakeTexture white(4, 4, 0xFFFFFFFFu);
    RasterTexture record = white.Record();
    Uniform centre;
    centre.u = Fixed(1.5);
    centre.v = Fixed(1.5);
    EXPECT_EQ(Argb(8, 255, 255, 255), DrawUniform<uint32_t>(DrawTriangle_8888_TexGlobBil, centre, 0u, &record,
                                                             RasterColor{10, 255, 255, 255}));
    EXPECT_EQ(Argb(0, 255, 255, 255), DrawUniform<uint32_t>(DrawTriangle_8888_TexGlobBil, centre, 0u, &record,
                                                             RasterColor{2, 255, 255, 255}));
}

TEST(Modulation, ZeroCoverageLeavesThePixel)
{
    // sa = 0 over alpha 0 makes D = 0: nothing is drawn and nothing divided.
    EXPECT_EQ(0x00102030u, DrawTexel(DrawTriangle_8888_TexGlob, 0xFFFFFFFFu, 0x00102030u, {1, 255, 255, 255}));
    EXPECT_EQ(0x00102030u, DrawTexel(DrawTriangle_8888_TexAlphaGlob, 0xC8FFFFFFu, 0x00102030u, {0, 255, 255, 255}));
    EXPECT_EQ(0x00102030u, BlendOver(0xFFFFFF, 0, true, 0x00102030u));
}

TEST(Modulation, CoverageDivisionIsExact)
{
    for (uint32_t d = 1; d <= 256; ++d)
        for (uint32_t y = 0; y < (1u << 17); ++y)
            ASSERT_EQ(y / d, RasterDetail::DivideByCoverage(y, d)) << y << "/" << d;
    for (uint32_t d = 1; d <= 256; ++d)
        for (uint32_t y = (1u << 24) - 4096; y < (1u << 24); ++y)
            ASSERT_EQ(y / d, RasterDetail::DivideByCoverage(y, d)) << y << "/" << d;
}

TEST(TextureAlpha, BlendsByTheTexelsAlpha)
{
    EXPECT_EQ(Argb(255, 134, 79, 55), DrawTexel(DrawTriangle_8888_TexAlpha, Argb(128, 255, 128, 64), Argb(255, 16, 32, 48)));
    EXPECT_EQ(Argb(127, 254, 254, 254), DrawTexel(DrawTriangle_8888_TexAlpha, Argb(128, 255, 255, 255), 0));
    EXPECT_EQ(Argb(8, 227, 227, 227), DrawTexel(DrawTriangle_8888_TexAlpha, Argb(9, 255, 255, 255), 0));
}

TEST(TextureAlpha, ThresholdsEightAndTwoForty)
{
    const uint32_t dst = Argb(128, 128, 128, 128);
    struct Case
    {
        uint32_t alpha, expected;
    };
    const Case cases[] = {
        {0, dst},
        {8, dst},
        {9, Argb(132, 118, 120, 124)},
        {239, Argb(247, 20, 53, 86)},
        {240, Argb(255, 18, 52, 86)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, DrawTexel(DrawTriangle_8888_TexAlpha, Argb(c.alpha, 18, 52, 86), dst)) << c.alpha;
    // Out of range: untouched.
    FakeTexture texture(2, 2, 0xFFFFFFFFu);
    RasterTexture record = texture.Record();
    Uniform outside;
    outside.u = Fixed(-1);
    EXPECT_EQ(dst, DrawUniform<uint32_t>(DrawTriangle_8888_TexAlpha, outside, dst, &record));
}

TEST(TextureAlpha, AlphaTestPrecedesModulation)
{
    // Global alpha 0: the texel passes its own test, sa = 0, the destination is still rewritten.
    EXPECT_EQ(Argb(127, 254, 254, 254),
              DrawTexel(DrawTriangle_8888_TexAlphaGlob, Argb(200, 255, 255, 255), Argb(128, 255, 255, 255), {0, 255, 255, 255}));
    EXPECT_EQ(Argb(254, 254, 254, 254),
              DrawTexel(DrawTriangle_8888_TexAlphaGlob, Argb(200, 255, 255, 255), Argb(255, 255, 255, 255), {0, 255, 255, 255}));
    // Global alpha 2: sa = 1 over opaque black stays opaque black.
    EXPECT_EQ(Argb(255, 0, 0, 0),
              DrawTexel(DrawTriangle_8888_TexAlphaGlob, Argb(200, 255, 255, 255), Argb(255, 0, 0, 0), {2, 255, 255, 255}));
    EXPECT_EQ(Argb(255, 63, 63, 63),
              DrawTexel(DrawTriangle_8888_TexAlphaGlob, Argb(255, 128, 128, 128), Argb(255, 0, 0, 0), {128, 255, 255, 255}));
    EXPECT_EQ(Argb(238, 253, 253, 253),
              DrawTexel(DrawTriangle_8888_TexAlphaGlob, Argb(255, 255, 255, 255), 0, {240, 255, 255, 255}));
    EXPECT_EQ(Argb(255, 127, 254, 254),
              DrawTexel(DrawTriangle_8888_TexAlphaGlob, Argb(255, 255, 255, 255), 0, {241, 128, 255, 255}));
}

TEST(TextureAlpha, OpaqueTexturesDrawAsTheirPlainTwins)
{
    std::mt19937 random(11);
    const std::pair<TriangleDrawRoutine, TriangleDrawRoutine> pairs[] = {
        {DrawTriangle_8888_TexAlpha, DrawTriangle_8888_Tex},
        {DrawTriangle_8888_TexAlphaGlob, DrawTriangle_8888_TexGlob},
        {DrawTriangle_8888_TexAlphaMod, DrawTriangle_8888_TexMod},
        {DrawTriangle_8888_TexAlphaModGlob, DrawTriangle_8888_TexModGlob},
    };
    for (int i = 0; i < 100; ++i)
    {
        uint32_t texel = random() | 0xFF000000u, dst = random();
        RasterColor global{static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                           static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256)};
        Uniform vertex = Colour(random() % 256, random() % 256, random() % 256, random() % 256);
        for (auto [alpha, plain] : pairs)
            EXPECT_EQ(DrawTexel(plain, texel, dst, global, vertex), DrawTexel(alpha, texel, dst, global, vertex));
    }
}

TEST(TextureAlpha, BilinearOverWhiteStaysBelowFull)
{
    FakeTexture white(8, 8, 0xFFFFFFFFu);
    RasterTexture record = white.Record();
    Uniform at;
    at.u = Fixed(3.5);
    at.v = Fixed(3.5);
    EXPECT_EQ(0xFFFDFDFDu, DrawUniform<uint32_t>(DrawTriangle_8888_TexAlphaBil, at, 0u, &record));
    // Halfway past the last row the lower neighbours are missing: A = 127, blended with the
    // premultiplied 126 over opaque black.
    at.u = Fixed(3.5);
    at.v = Fixed(8);
    EXPECT_EQ(Argb(255, 126, 126, 126), DrawUniform<uint32_t>(DrawTriangle_8888_TexAlphaBil, at, Argb(255, 0, 0, 0), &record));
    // All four neighbours outside: untouched.
    at.u = Fixed(-2);
    at.v = Fixed(-2);
    EXPECT_EQ(0x12345678u, DrawUniform<uint32_t>(DrawTriangle_8888_TexAlphaBil, at, 0x12345678u, &record));
}

namespace
{
struct NamedRoutine
{
    const char* mName;
    TriangleDrawRoutine mRoutine;
    int mBytes;  // per pixel
};

#define LUMO_ROUTINES(suffix)                                                                                     \
    NamedRoutine{"8888 " #suffix, DrawTriangle_8888_##suffix, 4}, NamedRoutine{"888 " #suffix, DrawTriangle_888_##suffix, 4}, \
        NamedRoutine{"565 " #suffix, DrawTriangle_565_##suffix, 2}, NamedRoutine{"555 " #suffix, DrawTriangle_555_##suffix, 2}

// A triangle whose rows hold spans of every length from 1 to 29 pixels, so that every span
// ends in a whole quad, a tail of one, two or three pixels, or both.
void DrawWedge(TriangleDrawRoutine routine, void* origin, uint32_t pitch, const RasterTexture& texture,
               RasterColor colour = {255, 255, 255, 255})
{
    RasterVertex corners[3] = {Corner(0, 0), Corner(30, 0), Corner(0, 30)};
    for (RasterVertex& c : corners)
    {
        c.mA = c.mR = c.mG = c.mB = 255 << 16;
        c.mU = Fixed(1);
        c.mV = Fixed(1);
    }
    routine(corners, origin, pitch, &texture, &colour);
}
} // namespace

// Pixels whose texel is clear are neither read nor written: a destination the draw cannot write
// survives a draw of a clear texture, whatever the span lengths and tails.
TEST(TextureAlpha, ClearTexelsAreNeverWrittenBackEvenOnAReadOnlyDestination)
{
    const long page = sysconf(_SC_PAGESIZE);
    const size_t bytes = static_cast<size_t>(page) * 2;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, memory);
    std::memset(memory, 0x5A, bytes);
    ASSERT_EQ(0, mprotect(memory, bytes, PROT_READ));
    FakeTexture clear(2, 2, 0x08FFFFFFu);  // alpha 8: skipped
    const RasterTexture texture = clear.Record();
    for (const NamedRoutine& r : {LUMO_ROUTINES(TexAlpha), LUMO_ROUTINES(TexAlphaBil), LUMO_ROUTINES(TexAlphaGlob),
                                  LUMO_ROUTINES(TexAlphaMod), LUMO_ROUTINES(TexAlphaModGlobBil)})
    {
        SCOPED_TRACE(r.mName);
        DrawWedge(r.mRoutine, memory, static_cast<uint32_t>(32 * r.mBytes), texture);
    }
    munmap(memory, bytes);
}

// Nothing clamps a colour: outside 0..255 every pixel of a uniform draw must still come out the
// same, whether it is shaded in a quad or on its own.
TEST(Modulation, ColoursOutsideTheByteRangeShadeAlikeInQuadsAndSinglePixels)
{
    FakeTexture uniform(2, 2, 0xC0806040u);
    const RasterTexture texture = uniform.Record();
    const RasterColor colours[] = {{65636, 255, 255, 255}, {300, -5, 1000, 256}, {128, 70000, 3, 255}, {-1, 9, 9, 9}};
    for (const NamedRoutine& r : {LUMO_ROUTINES(TexGlob), LUMO_ROUTINES(TexAlphaGlob), LUMO_ROUTINES(TexModGlob),
                                  LUMO_ROUTINES(TexAlphaGlobBil)})
        for (const RasterColor& colour : colours)
        {
            SCOPED_TRACE(testing::Message() << r.mName << " " << colour.mA << "," << colour.mR);
            std::vector<uint8_t> surface(static_cast<size_t>(32 * r.mBytes) * 32, 0x24);
            DrawWedge(r.mRoutine, surface.data(), static_cast<uint32_t>(32 * r.mBytes), texture, colour);
            const std::vector<uint8_t> first(surface.begin(), surface.begin() + r.mBytes);
            for (int y = 0; y < 28; ++y)
                for (int x = 0; x < 29 - y; ++x)
                    ASSERT_TRUE(std::equal(first.begin(), first.end(),
                                           surface.begin() + static_cast<ptrdiff_t>(y * 32 + x) * r.mBytes))
                        << x << "," << y;
        }
}

/*
 * Checks the 888, 565 and 555 triangle routines against their 32-bit ARGB twins and pins down each
 * format's blend arithmetic with exact values. Scene builds one random draw from a seeded
 * generator. CompareWithTwin draws that scene with the format routine and with its twin over two
 * random backgrounds, then compares which pixels were written and, where the twin's result did not
 * depend on the destination, what was written. The remaining tests trace single pixels through
 * DrawUniform, call the RasterDetail format blends directly over every 16-bit word or channel
 * byte, and check the truncation done by Pack565 and Pack555.
 */
#include <gtest/gtest.h>

#include <random>

#include "RasterTestSupport.h"
#include "framework/rasteriser/TriangleDrawTable.h"
#include "framework/rasteriser/TriangleFillRoutines.h"
#include "framework/rasteriser/TriangleFrame.h"

using namespace Lumo;
using namespace RasterTest;

namespace
{
// The formats compared with a twin; the test draws each twin into 32-bit pixels.
const TrianglePixelFormat kTwinFormats[3] = {TrianglePixelFormat::Rgb888, TrianglePixelFormat::Rgb565,
                                             TrianglePixelFormat::Rgb555};

// One random draw: triangle, texture, colours, and two backgrounds to tell written pixels apart.
struct Scene
{
    // Vertices in 16.16 fixed point: positions inside the 24 by 16 surface, colours from 0 up to
    // 256.0 and texture coordinates reaching one texel past each edge.
    RasterVertex mCorners[3];
    // The constructor's initializer replaces this default with 1 to 12 texels on each side.
    FakeTexture mTexture{1, 1};
    RasterColor mGlobal;
    // Two independent random backgrounds: a pixel counts as written when either draw changes it,
    // so a result that happens to equal one background still shows against the other.
    std::vector<uint32_t> mBackground[2];

    Scene(std::mt19937& random, bool opaqueAlphas) : mTexture(1 + random() % 12, 1 + random() % 12)
    {
        // Returns a fixed-point value in [0, extent) pixels; for extent 24 that is random() %
        // 1572864.
        auto coordinate = [&](int extent) { return static_cast<int32_t>(random() % (extent << 16)); };
        for (auto& c : mCorners)
        {
            c.mX = coordinate(24);
            c.mY = coordinate(16);
            // Opaque scenes fix vertex alpha at 255.0, as they fix texel and global alpha at 255
            // below; otherwise any alpha from 0 up to just below 256.0.
            c.mA = opaqueAlphas ? 255 << 16 : static_cast<int32_t>(random() % (256 << 16));
            c.mR = static_cast<int32_t>(random() % (256 << 16));
            c.mG = static_cast<int32_t>(random() % (256 << 16));
            c.mB = static_cast<int32_t>(random() % (256 << 16));
            // Coordinates run from -1.0 to just below width + 1.0 texels, so some samples land
            // outside the texture and take the out-of-range paths.
            c.mU = static_cast<int32_t>(random() % ((mTexture.mWidth + 2) << 16)) - (1 << 16);
            c.mV = static_cast<int32_t>(random() % ((mTexture.mHeight + 2) << 16)) - (1 << 16);
        }
        for (uint32_t& t : mTexture.mPixels)
        {
            t = random();
            // Opaque scenes force every texel's alpha to 0xFF; otherwise one texel in four keeps
            // only the low nibble of its alpha byte, giving alpha 0 to 15.
            if (opaqueAlphas)
                t |= 0xFF000000u;
            else if (random() % 4 == 0)
                t &= 0x0FFFFFFFu; // faint texels around the threshold of 8
        }
        mGlobal = {opaqueAlphas ? 255 : static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256),
                   static_cast<int32_t>(random() % 256), static_cast<int32_t>(random() % 256)};
        for (auto& background : mBackground)
        {
            // One word per surface pixel, in the same row-major order as the vectors Draw returns.
            background.resize(24 * 16);
            for (uint32_t& p : background)
                p = random();
        }
    }

    // Draws the scene with routine over background which, truncated to Pixel (the low 16 bits for
    // 16-bit formats), and returns the 384 pixels in row order. A fresh Surface and texture record
    // are made on each call, so the four draws in CompareWithTwin share no surface state.
    template <typename Pixel>
    std::vector<Pixel> Draw(TriangleDrawRoutine routine, int which)
    {
        Surface<Pixel> surface(24, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                surface.At(x, y) = static_cast<Pixel>(mBackground[which][y * 24 + x]);
        RasterTexture texture = mTexture.Record();
        routine(mCorners, surface.Origin(), surface.Pitch(), &texture, &mGlobal);
        // Every draw must also pass the surface's GuardIntact check, so each scene and routine is
        // covered by it.
        EXPECT_TRUE(surface.GuardIntact());
        std::vector<Pixel> pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                pixels.push_back(surface.At(x, y));
        return pixels;
    }
};

// Converts a 32-bit colour to the word this format stores: the 16-bit packs truncate each channel,
// and Rgb888 keeps the channels and sets the top byte, so 0x00123456 becomes 0xFF123456.
uint32_t Pack(TrianglePixelFormat format, uint32_t colour)
{
    switch (format)
    {
    case TrianglePixelFormat::Rgb565:
        return Pack565(colour);
    case TrianglePixelFormat::Rgb555:
        return Pack555(colour);
    default:
        return colour | 0xFF000000u;
    }
}

// Runs 60 scenes from one seed; the same seed yields the same scenes, so a failure reported with
// its offset and round can be replayed.
template <typename Pixel>
void CompareWithTwin(TriangleDrawRoutine routine, TriangleDrawRoutine twin, TrianglePixelFormat format, int offset,
                     bool opaqueAlphas, uint32_t seed)
{
    std::mt19937 random(seed);
    for (int round = 0; round < 60; ++round)
    {
        Scene scene(random, opaqueAlphas);
        // The twin draws into 32-bit pixels and this routine into Pixel, both over the same two
        // backgrounds.
        std::vector<uint32_t> twinA = scene.Draw<uint32_t>(twin, 0), twinB = scene.Draw<uint32_t>(twin, 1);
        std::vector<Pixel> ownA = scene.Draw<Pixel>(routine, 0), ownB = scene.Draw<Pixel>(routine, 1);
        for (size_t i = 0; i < twinA.size(); ++i)
        {
            // The twin's results are compared with the full background words, this routine's with
            // the words truncated as Draw stored them.
            bool twinWrote = twinA[i] != scene.mBackground[0][i] || twinB[i] != scene.mBackground[1][i];
            bool ownWrote = ownA[i] != static_cast<Pixel>(scene.mBackground[0][i]) ||
                            ownB[i] != static_cast<Pixel>(scene.mBackground[1][i]);
            // Both routines must cover exactly the same pixels, including any they leave alone
            // because of an alpha threshold.
            ASSERT_EQ(twinWrote, ownWrote) << "offset " << offset << " round " << round << " pixel " << i;
            // Where the twin stored without reading the destination, this routine stores that colour.
            if (twinWrote && twinA[i] == twinB[i] && twinA[i] >> 24 == 0xFF)
            {
                // A twin result that is opaque and identical over both backgrounds did not depend
                // on the destination, so this routine must store its packed form and also give the
                // same word over both backgrounds.
                ASSERT_EQ(Pack(format, twinA[i]), static_cast<uint32_t>(ownA[i])) << "offset " << offset;
                ASSERT_EQ(ownA[i], ownB[i]);
            }
            // Every 888 write carries 0xFF in its top byte and every 555 write leaves bit 15
            // clear, whatever the destination held there.
            if (format == TrianglePixelFormat::Rgb888 && ownWrote)
                ASSERT_EQ(0xFFu, static_cast<uint32_t>(ownA[i]) >> 24);
            if (format == TrianglePixelFormat::Rgb555 && ownWrote)
                ASSERT_EQ(0u, static_cast<uint32_t>(ownA[i]) & 0x8000u);
            // With opaque alphas and table offsets below 24, the 888 routine must match its twin
            // word for word.
            if (opaqueAlphas && offset < 24 && format == TrianglePixelFormat::Rgb888)
                ASSERT_EQ(twinA[i], static_cast<uint32_t>(ownA[i])) << "offset " << offset;
        }
    }
}
} // namespace

// Each format routine is paired with the entry at the same offset from the start of the table,
// whose results the test reads as 32-bit ARGB.
TEST(FormatTwins, EachRoutineWritesThePixelsOfItsTwin)
{
    for (TrianglePixelFormat format : kTwinFormats)
        for (int offset : {4, 6, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31})
        {
            // The index with every other TriangleDrawIndex argument zero serves as the start of
            // this format's block.
            int block = TriangleDrawIndex(0, 0, 0, 0, format, 0);
            TriangleDrawRoutine routine = FilledTriangleDrawEntry(block + offset);
            TriangleDrawRoutine twin = FilledTriangleDrawEntry(offset);
            for (bool opaque : {false, true})
            {
                // The seed offset x 7 + opaque gives each offset and alpha mode its own fixed
                // sequence; 888 pixels are 32-bit words, 565 and 555 pixels 16-bit.
                if (format == TrianglePixelFormat::Rgb888)
                    CompareWithTwin<uint32_t>(routine, twin, format, offset, opaque, offset * 7 + opaque);
                else
                    CompareWithTwin<uint16_t>(routine, twin, format, offset, opaque, offset * 7 + opaque);
            }
        }
}

// Vertex alpha is 16.16 and acts as sa = alpha >> 16 in (255 x sa) >> 8 + (d x (255 - sa)) >> 8:
// 0x80001 gives sa = 8, so white over black is 7 and over 52 is 7 + (52 x 247) >> 8 = 57. Exactly
// 8.0 leaves the pixel and its top byte alone, 240.0 still blends, anything above stores 255, and
// the destination's top byte never changes the result.
TEST(FormatRgb888, GouraudBlendIgnoresTheTopByte)
{
    struct Case
    {
        uint32_t alpha, destination, expected;
    };
    const Case cases[] = {
        {0x80000, Argb(18, 52, 86, 120), Argb(18, 52, 86, 120)},
        {0x80001, Argb(255, 0, 0, 0), Argb(255, 7, 7, 7)},
        {0x80001, Argb(0, 255, 255, 255), Argb(255, 253, 253, 253)},
        {0x80001, Argb(18, 52, 86, 120), Argb(255, 57, 89, 122)},
        {0xF00000, Argb(255, 0, 0, 0), Argb(255, 239, 239, 239)},
        {0xF00000, Argb(0, 255, 255, 255), Argb(255, 253, 253, 253)},
        {0xF00000, Argb(18, 52, 86, 120), Argb(255, 242, 244, 246)},
        {0xF00001, Argb(18, 52, 86, 120), Argb(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        Uniform white = Colour(0, 255, 255, 255);
        white.a = c.alpha;
        EXPECT_EQ(c.expected, DrawUniform<uint32_t>(DrawTriangle_888_Mod, white, c.destination)) << std::hex << c.alpha;
    }
}

// Global alpha 240 gives sa = 239 over the modulated texel (127, 254, 0): red over black is (127 x
// 239) >> 8 = 118, and over white 118 + (255 x 16) >> 8 = 133. A destination alpha of 0 does not
// alter the blend, and the result is stored with top byte 255.
TEST(FormatRgb888, TexturedBlendsWithoutDestinationAlpha)
{
    FakeTexture texture(2, 2, Argb(255, 128, 255, 1));
    RasterTexture record = texture.Record();
    Uniform at;
    at.u = at.v = Fixed(1);
    auto glob = [&](int ga, uint32_t dst) {
        return DrawUniform<uint32_t>(DrawTriangle_888_TexGlob, at, dst, &record, RasterColor{ga, 255, 255, 255});
    };
    EXPECT_EQ(Argb(255, 127, 254, 0), glob(241, Argb(0, 9, 9, 9)));
    EXPECT_EQ(Argb(255, 118, 237, 0), glob(240, Argb(255, 0, 0, 0)));
    EXPECT_EQ(Argb(255, 133, 252, 15), glob(240, Argb(0, 255, 255, 255)));
    EXPECT_EQ(Argb(255, 119, 238, 1), glob(240, Argb(0, 16, 16, 16)));
    // Global alpha 0 or 1 gives sa = 0, which still scales each destination channel by 255/256:
    // 255 becomes 254 and 16 becomes 15.
    for (int ga : {0, 1})
    {
        EXPECT_EQ(Argb(255, 254, 254, 254), glob(ga, Argb(0, 255, 255, 255)));
        EXPECT_EQ(Argb(255, 15, 15, 15), glob(ga, Argb(0, 16, 16, 16)));
        EXPECT_EQ(Argb(255, 0, 0, 0), glob(ga, Argb(255, 0, 0, 0)));
    }
    // u = 9 is past the 2 by 2 texture, so the source is black; with sa = 127, white becomes (255
    // x 128) >> 8 = 127.
    Uniform outside;
    outside.u = Fixed(9);
    EXPECT_EQ(Argb(255, 127, 127, 127), DrawUniform<uint32_t>(DrawTriangle_888_TexGlob, outside, Argb(0, 255, 255, 255),
                                                              &record, RasterColor{128, 255, 255, 255}));
    // Premultiplied bilinear source over white texels at their centres (253 per channel).
    FakeTexture white(4, 4, 0xFFFFFFFFu);
    RasterTexture whiteRecord = white.Record();
    Uniform centre;
    centre.u = centre.v = Fixed(1.5);
    RasterColor half{128, 255, 255, 255}, full{255, 255, 255, 255};
    EXPECT_EQ(Argb(255, 126, 126, 126),
              DrawUniform<uint32_t>(DrawTriangle_888_TexGlobBil, centre, Argb(255, 0, 0, 0), &whiteRecord, half));
    // The premultiplied source 126 plus (255 x 128) >> 8 = 127 gives 253 over white of alpha 0.
    EXPECT_EQ(Argb(255, 253, 253, 253),
              DrawUniform<uint32_t>(DrawTriangle_888_TexGlobBil, centre, Argb(0, 255, 255, 255), &whiteRecord, half));
    EXPECT_EQ(Argb(255, 251, 251, 251),
              DrawUniform<uint32_t>(DrawTriangle_888_TexGlobBil, centre, Argb(7, 1, 2, 3), &whiteRecord, full));
}

// Texel alpha 8 or less leaves the pixel, top byte included, while 240 and above stores the texel
// opaque; alpha 0x40 red 200 over green 100 gives (200 x 64) >> 8 = 50 and (100 x 191) >> 8 = 74.
TEST(FormatRgb888, TextureAlphaBlend)
{
    auto draw = [](TriangleDrawRoutine routine, uint32_t texel, uint32_t dst, RasterColor global = {}) {
        FakeTexture texture(2, 2, texel);
        RasterTexture record = texture.Record();
        Uniform at;
        at.u = at.v = Fixed(1);
        return DrawUniform<uint32_t>(routine, at, dst, &record, global);
    };
    EXPECT_EQ(Argb(255, 253, 253, 253), draw(DrawTriangle_888_TexAlpha, Argb(0x80, 255, 255, 255), Argb(0, 255, 255, 255)));
    EXPECT_EQ(Argb(255, 50, 74, 0), draw(DrawTriangle_888_TexAlpha, Argb(0x40, 200, 0, 0), Argb(9, 0, 100, 0)));
    EXPECT_EQ(Argb(9, 1, 2, 3), draw(DrawTriangle_888_TexAlpha, Argb(8, 255, 255, 255), Argb(9, 1, 2, 3)));
    EXPECT_EQ(Argb(255, 18, 52, 86), draw(DrawTriangle_888_TexAlpha, Argb(240, 18, 52, 86), Argb(9, 1, 2, 3)));
    // Faded out by the global alpha, a texel above the threshold still darkens by one step.
    EXPECT_EQ(Argb(255, 254, 15, 0),
              draw(DrawTriangle_888_TexAlphaGlob, Argb(200, 255, 255, 255), Argb(0, 255, 16, 1), {0, 255, 255, 255}));
    for (uint32_t sa = 9; sa < 240; ++sa) // a white texel over white never reaches 255
        EXPECT_EQ(Argb(255, 253, 253, 253), draw(DrawTriangle_888_TexAlpha, Argb(sa, 255, 255, 255), 0xFFFFFFFFu));
}

// Each pack keeps the top bits of each channel and ignores alpha: 0x80 >> 3 = 16, 0x40 >> 2 = 16
// for 565 green, 0x40 >> 3 = 8 for 555 green.
TEST(Format16Bit, OpaquePacksTruncate)
{
    const uint32_t colour = Argb(0x33, 0x80, 0x40, 0xC0);
    EXPECT_EQ(Rgb565(16, 16, 24), Pack565(colour));
    EXPECT_EQ(Rgb555(16, 8, 24), Pack555(colour));
    EXPECT_EQ(Rgb565(31, 63, 31), Pack565(0xFFFFFF));
    EXPECT_EQ(Rgb555(31, 31, 31), Pack555(0xFFFFFF));
    EXPECT_EQ(0u, Pack565(0x070307));
    EXPECT_EQ(0u, Pack555(0x070707));
    // An out-of-range texel is stored black where the ARGB twin writes 0xFF000000.
    FakeTexture texture(2, 2, 0xFFFFFFFFu);
    RasterTexture record = texture.Record();
    Uniform outside;
    outside.v = Fixed(2);
    EXPECT_EQ(0u, DrawUniform<uint16_t>(DrawTriangle_565_Tex, outside, 0xFFFF, &record));
    EXPECT_EQ(0u, DrawUniform<uint16_t>(DrawTriangle_555_Tex, outside, 0xFFFF, &record));
}

// sa = alpha >> 16 as for 888, and each destination field becomes (F x k) >> 5 with k = (255 - sa)
// >> 3. At 240.0 over 0xFFFF, k = 1, so green is (63 x 1) >> 5 + (239 >> 2) = 1 + 59 = 60 while
// red stays 29. A blended 555 word has bit 15 clear, as 0x8000 becoming 0 shows.
TEST(Format16Bit, GouraudThresholdsAndBlend)
{
    struct Case
    {
        TriangleDrawRoutine routine;
        uint32_t alpha;
        uint16_t destination, expected;
    };
    const Case cases[] = {
        {DrawTriangle_565_Mod, 0x80000, Rgb565(1, 2, 3), Rgb565(1, 2, 3)},
        {DrawTriangle_565_Mod, 0x80001, 0, Rgb565(0, 1, 0)},
        {DrawTriangle_565_Mod, 0xF00000, 0, Rgb565(29, 59, 29)},
        {DrawTriangle_565_Mod, 0xF00000, 0xFFFF, Rgb565(29, 60, 29)},
        {DrawTriangle_565_Mod, 0xF00001, 0, Rgb565(31, 63, 31)},
        {DrawTriangle_555_Mod, 0x80000, 0x8421, 0x8421},
        {DrawTriangle_555_Mod, 0x80001, 0x8000, 0},
        {DrawTriangle_555_Mod, 0x80001, 0x7FFF, Rgb555(29, 29, 29)},
        {DrawTriangle_555_Mod, 0xF00000, 0, Rgb555(29, 29, 29)},
        {DrawTriangle_555_Mod, 0xF00000, 0xFFFF, Rgb555(29, 29, 29)},
        {DrawTriangle_555_Mod, 0xF00001, 0xFFFF, Rgb555(31, 31, 31)},
    };
    for (const Case& c : cases)
    {
        Uniform white = Colour(0, 255, 255, 255);
        white.a = c.alpha;
        EXPECT_EQ(c.expected, DrawUniform<uint16_t>(c.routine, white, c.destination)) << std::hex << c.alpha;
    }
}

TEST(Format16Bit, TexturedBlendValues)
{
    auto draw = [](TriangleDrawRoutine routine, uint32_t texel, uint16_t dst, RasterColor global = {},
                   Uniform vertex = {}) {
        FakeTexture texture(2, 2, texel);
        RasterTexture record = texture.Record();
        vertex.u = vertex.v = Fixed(1);
        return DrawUniform<uint16_t>(routine, vertex, dst, &record, global);
    };
    const uint32_t white = 0xFFFFFFFFu;
    const uint16_t white565 = Rgb565(31, 63, 31), white555 = Rgb555(31, 31, 31);
    // Global alpha 129 gives sa = 128 over the modulated red 254: (254 x 128) >> 8 = 127, 127 >> 3
    // = 15, plus (31 x 15) >> 5 = 14 from the destination makes 29.
    EXPECT_EQ(Rgb565(29, 29, 14), draw(DrawTriangle_565_TexGlob, Argb(255, 255, 0, 0), white565, {129, 255, 255, 255}));
    EXPECT_EQ(Rgb565(30, 62, 30), draw(DrawTriangle_565_TexGlob, white, white565, {240, 255, 255, 255}));
    EXPECT_EQ(white565, draw(DrawTriangle_565_TexGlob, white, 0, {241, 255, 255, 255}));
    EXPECT_EQ(Rgb565(30, 61, 30), draw(DrawTriangle_565_TexGlob, white, white565, {1, 255, 255, 255}));
    EXPECT_EQ(Rgb565(2, 17, 20), draw(DrawTriangle_565_TexAlpha, Argb(8, 255, 255, 255), Rgb565(2, 17, 20)));
    EXPECT_EQ(Rgb565(30, 61, 30), draw(DrawTriangle_565_TexAlpha, Argb(9, 255, 255, 255), white565));
    EXPECT_EQ(Rgb565(29, 60, 29), draw(DrawTriangle_565_TexAlpha, Argb(128, 255, 255, 255), white565));
    EXPECT_EQ(Rgb565(15, 31, 15), draw(DrawTriangle_565_TexAlpha, Argb(128, 255, 255, 255), 0));
    EXPECT_EQ(Rgb565(30, 3, 1), draw(DrawTriangle_565_TexAlpha, Argb(239, 255, 0, 0), white565));
    EXPECT_EQ(Rgb565(2, 13, 10), draw(DrawTriangle_565_TexAlpha, Argb(240, 18, 52, 86), 0x1234));
    EXPECT_EQ(Rgb565(30, 61, 30), draw(DrawTriangle_565_TexAlphaGlob, white, white565, {0, 255, 255, 255}));
    EXPECT_EQ(Rgb565(29, 59, 29), draw(DrawTriangle_565_TexAlphaGlob, Argb(240, 255, 255, 255), 0, {255, 255, 255, 255}));
    EXPECT_EQ(white565, draw(DrawTriangle_565_TexAlphaGlob, Argb(241, 255, 255, 255), 0, {255, 255, 255, 255}));
    EXPECT_EQ(Rgb565(15, 31, 15), draw(DrawTriangle_565_TexAlphaGlob, white, 0, {128, 255, 255, 255}));
    EXPECT_EQ(Rgb565(15, 31, 15), draw(DrawTriangle_565_TexAlphaMod, white, 0, {}, Colour(128, 255, 255, 255)));
    EXPECT_EQ(Rgb565(30, 62, 30), draw(DrawTriangle_565_TexAlphaMod, white, white565, {}, Colour(128, 255, 255, 255)));

    // Bit 15 of the 5-5-5 destination makes no difference to the blended result.
    EXPECT_EQ(Rgb555(29, 14, 14), draw(DrawTriangle_555_TexAlpha, Argb(128, 255, 0, 0), white555));
    EXPECT_EQ(Rgb555(29, 14, 14), draw(DrawTriangle_555_TexAlpha, Argb(128, 255, 0, 0), white555 | 0x8000));
    EXPECT_EQ(Rgb555(30, 30, 30), draw(DrawTriangle_555_TexGlob, white, white555, {0, 255, 255, 255}));
    EXPECT_EQ(Rgb555(30, 30, 30), draw(DrawTriangle_555_TexAlpha, Argb(239, 255, 255, 255), white555));
    EXPECT_EQ(Rgb555(1, 1, 1), draw(DrawTriangle_555_TexAlpha, Argb(9, 255, 255, 255), 0x8000));
    EXPECT_EQ(Rgb555(30, 30, 30), draw(DrawTriangle_555_TexAlphaGlob, white, white555, {0, 255, 255, 255}));
    EXPECT_EQ(Rgb555(30, 30, 30), draw(DrawTriangle_555_TexGlob, white, white555, {240, 255, 255, 255}));
    EXPECT_EQ(Rgb555(29, 29, 29), draw(DrawTriangle_555_TexGlob, white, 0x8000, {240, 255, 255, 255}));
    EXPECT_EQ(white555, draw(DrawTriangle_555_TexGlob, white, 0, {241, 255, 255, 255}));

    // Bilinear over white: texel centre bytes 253, halfway 251 (green keeps 62).
    FakeTexture whiteTexture(8, 8, white);
    RasterTexture record = whiteTexture.Record();
    Uniform at;
    at.u = at.v = Fixed(3.5);
    // At the centre of texel 3 the bilinear bytes are 253, whose top bits fill every 565 field; at
    // 4.0 they are 251, and 251 >> 2 = 62 is the only field that drops.
    EXPECT_EQ(white565, DrawUniform<uint16_t>(DrawTriangle_565_TexAlphaBil, at, 0, &record));
    at.u = at.v = Fixed(4);
    EXPECT_EQ(Rgb565(31, 62, 31), DrawUniform<uint16_t>(DrawTriangle_565_TexAlphaBil, at, 0, &record));
}

// The same triangle drawn with the surface's pitch and with that pitch plus one byte must leave
// identical memory.
TEST(Format16Bit, OddPitchDrawsAsTheEvenOne)
{
    for (TriangleDrawRoutine routine : {DrawTriangle_565_Mod, DrawTriangle_555_Mod})
    {
        Surface<uint16_t> even(16, 12, 0), odd(16, 12, 0);
        RasterVertex corners[3] = {Corner(1, 1), Corner(15, 3), Corner(4, 11)};
        for (auto& c : corners)
            c.mA = c.mR = c.mG = c.mB = 200 << 16;
        // These Mod routines are given an empty texture record and a default global colour.
        RasterTexture none;
        RasterColor global;
        routine(corners, even.Origin(), even.Pitch(), &none, &global);
        routine(corners, odd.Origin(), odd.Pitch() + 1, &none, &global);
        EXPECT_EQ(even.Memory(), odd.Memory());
    }
}

// Every 16-bit word against every weight a blend can take: the destination fields each become
// (F x k) >> 5 and the source fields add without carrying, bit 15 of 5-5-5 dropped.
TEST(Format16Bit, BlendOfEveryWordAtEveryWeight)
{
    using RasterDetail::Format555;
    using RasterDetail::Format565;
    for (uint32_t sa = 0; sa <= 240; ++sa)
    {
        // k is the destination weight in 32nds: sa = 128 gives k = 15 and white = (128 x 255) >> 8
        // = 127.
        const uint32_t k = (255 - sa) >> 3;
        const uint32_t white = (sa * 255) >> 8; // the scaled source byte of white
        for (uint32_t d = 0; d < 0x10000; ++d)
        {
            uint32_t r5 = d >> 11, g6 = (d >> 5) & 63, b5 = d & 31;
            uint32_t expected565 = (((r5 * k) >> 5) + (white >> 3)) << 11 | (((g6 * k) >> 5) + (white >> 2)) << 5 |
                                   (((b5 * k) >> 5) + (white >> 3));
            uint16_t d16 = static_cast<uint16_t>(d);
            // BlendStraight is checked only below 240, while BlendVertex is checked up to 240 with
            // sa as a 16.16 alpha and 255.0 channels.
            if (sa < 240)
                ASSERT_EQ(expected565, Format565::BlendStraight(d16, 0xFFFFFF, sa)) << d << " " << sa;
            ASSERT_EQ(expected565, Format565::BlendVertex(d16, sa << 16, 0xFF0000, 0xFF0000, 0xFF0000)) << d;
            uint32_t r = (d >> 10) & 31, g = (d >> 5) & 31, b = d & 31;
            uint32_t expected555 = (((r * k) >> 5) + (white >> 3)) << 10 | (((g * k) >> 5) + (white >> 3)) << 5 |
                                   (((b * k) >> 5) + (white >> 3));
            if (sa < 240)
                ASSERT_EQ(expected555, Format555::BlendStraight(d16, 0xFFFFFF, sa)) << d << " " << sa;
            ASSERT_EQ(expected555, Format555::BlendVertex(d16, sa << 16, 0xFF0000, 0xFF0000, 0xFF0000)) << d;
            // The expression reduces to expected555 in unsigned arithmetic, so the premultiplied
            // blend, handed the already scaled white, must return the same word as the straight
            // blend.
            ASSERT_EQ(Pack555((white << 16) | (white << 8) | white) + (expected555 - Pack555((white << 16) | (white << 8) | white)),
                      Format555::BlendPremultiplied(d16, (white << 16) | (white << 8) | white, sa));
        }
    }
}

TEST(Format16Bit, SourceFieldsOfEveryChannelAtEveryWeight)
{
    using RasterDetail::Format555;
    using RasterDetail::Format565;
    for (uint32_t sa = 0; sa < 240; ++sa)
        for (uint32_t x = 0; x < 256; ++x)
        {
            // Each channel is fed alone over a zero destination, so only its scaled source s lands
            // in its field: x = 255 at sa = 128 gives s = 127, which is 15 in 5 bits and 31 in 6.
            uint32_t s = (x * sa) >> 8;
            EXPECT_EQ(Rgb565(s >> 3, 0, 0), Format565::BlendStraight(0, x << 16, sa));
            EXPECT_EQ(Rgb565(0, s >> 2, 0), Format565::BlendStraight(0, x << 8, sa));
            EXPECT_EQ(Rgb565(0, 0, s >> 3), Format565::BlendStraight(0, x, sa));
            EXPECT_EQ(Rgb555(s >> 3, 0, 0), Format555::BlendStraight(0, x << 16, sa));
            EXPECT_EQ(Rgb555(0, s >> 3, 0), Format555::BlendStraight(0, x << 8, sa));
            EXPECT_EQ(Rgb555(0, 0, s >> 3), Format555::BlendStraight(0, x, sa));
        }
}

TEST(FormatRgb888, BlendOfEveryChannelAtEveryWeight)
{
    using RasterDetail::Format888;
    for (uint32_t sa = 0; sa < 240; ++sa)
        for (uint32_t d = 0; d < 256; ++d)
            for (uint32_t c : {0u, 1u, 127u, 200u, 255u})
            {
                // For c = 200, sa = 100 and d = 50 this is 78 + (50 x 155) >> 8 = 108; the check
                // that it fits a byte rules out a carry into the next channel.
                uint32_t expected = ((c * sa) >> 8) + ((d * (255 - sa)) >> 8);
                ASSERT_LE(expected, 255u);
                // The 0x5A top byte of the destination must come back as 0xFF.
                uint32_t word = Format888::BlendStraight((d << 16) | (d << 8) | d | 0x5A000000u, (c << 16) | (c << 8) | c, sa);
                ASSERT_EQ(0xFF000000u | (expected << 16) | (expected << 8) | expected, word) << sa << " " << d << " " << c;
            }
}

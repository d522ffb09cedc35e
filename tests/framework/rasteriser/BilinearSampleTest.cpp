#include <gtest/gtest.h>

#include <random>

#include "RasterTestSupport.h"
#include "framework/rasteriser/RasterPixelOps.h"
#include "framework/rasteriser/TriangleFillRoutines.h"

using namespace Lumo;
using namespace RasterTest;

namespace
{
// The sampling steps one by one: four fetches, twelve channel products.
uint32_t ReferenceSample(int32_t su, int32_t sv, const std::vector<uint32_t>& texels, uint32_t width)
{
    int32_t cx = FloorFixed(su) >> 16;
    int32_t cy = FloorFixed(sv) >> 16;
    uint32_t i = static_cast<uint32_t>(cy) * width + static_cast<uint32_t>(cx);
    auto fetch = [&](uint32_t index) { return index < texels.size() ? texels[index] : 0u; };
    uint32_t t[4] = {fetch(i), fetch(i + 1), fetch(i + width), fetch(i + width + 1)};
    uint32_t fx = ((static_cast<uint32_t>(su - FloorFixed(su))) & 0xFFFE) + 1;
    uint32_t fy = ((static_cast<uint32_t>(sv - FloorFixed(sv))) & 0xFFFE) + 1;
    uint32_t w[4] = {((0x10000 - fx) * (0x10000 - fy)) >> 16, (fx * (0x10000 - fy)) >> 16,
                     ((0x10000 - fx) * fy) >> 16, (fx * fy) >> 16};
    uint32_t alpha = 0, channel[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
    {
        uint32_t W = (w[k] * (t[k] >> 24)) >> 16;
        alpha += W;
        for (int c = 0; c < 3; ++c)
            channel[c] += ((t[k] >> (16 - 8 * c)) & 0xFF) * W;
    }
    return (alpha << 24) | ((channel[0] >> 8) << 16) | ((channel[1] >> 8) << 8) | (channel[2] >> 8);
}

uint32_t Sample(int32_t su, int32_t sv, const std::vector<uint32_t>& texels, uint32_t width)
{
    return SampleBilinear(static_cast<uint32_t>(su), static_cast<uint32_t>(sv), texels.data(), width,
                          static_cast<uint32_t>(texels.size()));
}
} // namespace

TEST(BilinearSample, FloorFixedRoundsTowardMinusInfinity)
{
    EXPECT_EQ(0x10000, FloorFixed(0x18000));
    EXPECT_EQ(0, FloorFixed(0));
    EXPECT_EQ(-0x10000, FloorFixed(-0x8000));
    EXPECT_EQ(-0x10000, FloorFixed(-0x10000));
}

TEST(BilinearSample, WeightsOfWhiteNeverReachFull)
{
    std::vector<uint32_t> white(16, 0xFFFFFFFFu);
    // Texel centre: the centre texel alone, alpha 254 and channels 253.
    EXPECT_EQ(0xFEFDFDFDu, Sample(Fixed(1), Fixed(2), white, 4));
    // Halfway: each weight 0x3FFF or 0x4001 gives 63, so alpha 252 and channels 251.
    EXPECT_EQ(0xFCFBFBFBu, Sample(Fixed(1.5), Fixed(1.5), white, 4));
    // The forced low bit: fractions 0xFFFE and 0xFFFF weigh alike.
    EXPECT_EQ(Sample(0x1FFFE, 0x1FFFE, white, 4), Sample(0x1FFFF, 0x1FFFF, white, 4));
    // At a centre the alpha a of the texel becomes a - 1 and each channel (c x (a - 1)) >> 8.
    for (uint32_t a : {1u, 2u, 9u, 128u, 255u})
    {
        std::vector<uint32_t> one(16, (a << 24) | 0xC86432u);
        uint32_t expected = ((a - 1) << 24) | (((200 * (a - 1)) >> 8) << 16) | (((100 * (a - 1)) >> 8) << 8) |
                            ((50 * (a - 1)) >> 8);
        EXPECT_EQ(expected, Sample(Fixed(2), Fixed(1), one, 4)) << a;
    }
    // Alpha 0 everywhere samples to 0 whatever the colour bits.
    EXPECT_EQ(0u, Sample(Fixed(1.3), Fixed(1.7), std::vector<uint32_t>(16, 0x00FFFFFFu), 4));
}

TEST(BilinearSample, NeighboursAreReadAsOneArray)
{
    // 4 x 3 texels, each opaque with red = (index + 1) x 20.
    std::vector<uint32_t> tex(12);
    for (uint32_t i = 0; i < 12; ++i)
        tex[i] = 0xFF000000u | (((i + 1) * 20) << 16);
    // A fraction just below one in u puts the whole weight (0xFFFE) on the right neighbour: its
    // red comes out as (red x 254) >> 8.
    auto rightNeighbourRed = [&](int32_t su, int32_t sv) { return (Sample(su, sv, tex, 4) >> 16) & 0xFF; };
    EXPECT_EQ((100u * 254) >> 8, rightNeighbourRed(Fixed(3) + 0xFFFF, Fixed(0))); // right edge: first texel of row 1
    EXPECT_EQ(0u, rightNeighbourRed(Fixed(3) + 0xFFFF, Fixed(2)));                   // past the last texel: 0
    // Left edge (cx = -1) on row 1: t00 is the last texel of row 0.
    EXPECT_EQ((80u * 254) >> 8, (Sample(-0x10000, Fixed(1), tex, 4) >> 16) & 0xFF);
    // Left edge on the first row: t00 has index -1 and reads 0.
    EXPECT_EQ(0u, Sample(-0x10000, 0, tex, 4));
    // Top edge with cx = width - 1: t10 has index 0 and reads the first texel.
    EXPECT_EQ((20u * 254) >> 8, rightNeighbourRed(Fixed(3) + 0xFFFF, -0x10000));
    // One texel wide: the right and lower neighbours are the same texel.
    std::vector<uint32_t> column = {0xFF100000u, 0xFF200000u, 0xFF400000u};
    EXPECT_EQ(Sample(0x8000, Fixed(0), column, 1) & 0xFFFFFF, Sample(0, 0x8000, column, 1) & 0xFFFFFF);
}

TEST(BilinearSample, MatchesTheStepByStepFormulaEverywhere)
{
    std::mt19937 random(7);
    std::vector<uint32_t> tex(5 * 7);
    for (uint32_t& t : tex)
        t = random();
    std::uniform_int_distribution<int32_t> coordinate(-3 * 65536, 10 * 65536);
    for (int i = 0; i < 200000; ++i)
    {
        int32_t su = coordinate(random), sv = coordinate(random);
        ASSERT_EQ(ReferenceSample(su, sv, tex, 5), Sample(su, sv, tex, 5)) << su << "," << sv;
    }
}

TEST(BilinearSample, TexBilStoresTheSampleOpaque)
{
    FakeTexture white(8, 8, 0xFFFFFFFFu);
    RasterTexture record = white.Record();
    Uniform at;
    at.u = Fixed(3.5); // half a texel back: the centre of texel 3
    at.v = Fixed(2.5);
    EXPECT_EQ(0xFFFDFDFDu, DrawUniform<uint32_t>(DrawTriangle_8888_TexBil, at, 0, &record));
    at.u = Fixed(4);   // halfway between texels
    at.v = Fixed(3);
    EXPECT_EQ(0xFFFBFBFBu, DrawUniform<uint32_t>(DrawTriangle_8888_TexBil, at, 0, &record));
}

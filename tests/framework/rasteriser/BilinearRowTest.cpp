#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "framework/rasteriser/TriangleFrame.h"

using namespace Lumo;
using namespace Lumo::RasterDetail;

// Filtered spans that walk about one texel a pixel along a texture row read their texels side by
// side, quads at a time: every such span against the same pixels shaded one at a time by the
// scalar stages, over the starts, drifts and lengths where the contiguous run begins, wraps and
// ends, in every format, opaque and translucent textures, with and without colour.
namespace
{
constexpr int kTextureW = 96, kTextureH = 8;

std::vector<uint32_t> MakeTexels(bool alpha, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> texels(kTextureW * kTextureH);
    for (uint32_t& t : texels)
    {
        t = random();
        if (!alpha)
            t |= 0xFF000000u;
        else if (random() % 4 == 0)
            t &= 0x0FFFFFFFu;
    }
    return texels;
}

struct SpanCase
{
    uint32_t mStepU, mStepV;
    uint32_t mFractionU, mFractionV; // of the first pixel's position
};

// One texel a pixel exactly, the drifts a triangle's rounded gradients leave, ones that wrap a
// fraction early or late, and walks that are no row at all (mirrored, halved, turned).
const SpanCase kCases[] = {
    {0x10000, 0, 0, 0},          {0x10000, 0, 0x8000, 0x4000}, {0x10000, 0, 0xFFFF, 0xFFFF},
    {0xFFFF, 0, 0x3FE, 0},       {0xFFFF, 0, 3, 0x1234},       {0xFFFF, 0xFFFFFFFF, 0x3FE, 0},
    {0xFFFF, 0xFFFFFFFF, 0, 40}, {0x10001, 1, 0xFFF0, 0xFFE0}, {0x10001, 0, 0, 0},
    {0xFF00, 0x100, 0x5000, 0},  {0x10000, 2, 0x100, 0xFFF0},  {0xFFFF0000, 0, 0x8000, 0},
    {0x8000, 0, 0x8000, 0},      {0xE000, 0x800, 0x1000, 0},
};

template <class Format, int Flags>
void ExpectSpansMatchScalar(bool alpha, bool wide)
{
    using Stages = PixelStages<Format, Flags>;
    using Pixel = typename Format::Pixel;
    const std::vector<uint32_t> texels = MakeTexels(alpha, 7);
    RasterTexture texture;
    texture.mBits = texels.data();
    texture.mWidth = kTextureW;
    texture.mHeight = kTextureH;
    texture.mTexelCount = kTextureW * kTextureH;
    const RasterColor colour = {200, 255, 128, 30};
    Stages stages = MakeStages<Stages>(&texture, &colour);
    stages.mWideRows = wide;
    std::mt19937 random(11);
    for (const SpanCase& c : kCases)
        for (int32_t count : {1, 4, 7, 8, 13, 33, 64})
        {
            // Mirrored walks start at the row's far end; every texel read lies inside the texture.
            const uint32_t column = c.mStepU > 0x80000000u ? 80 : 1;
            uint32_t acc[Stages::kCount] = {(column << 16) + c.mFractionU, (2u << 16) + c.mFractionV};
            uint32_t step[Stages::kCount] = {c.mStepU, c.mStepV};
            if constexpr (Stages::kMod)
            {
                acc[2] = 0xFF0000u, acc[3] = 0x400000u, acc[4] = 0xC00000u, acc[5] = 0x800000u;
                step[2] = 0xFFFFF000u, step[3] = 0x1000u, step[4] = 0xFFFFF800u, step[5] = 0x300u;
            }
            ASSERT_TRUE(stages.SpanInRange(acc[0], acc[1], step[0], step[1], (count + 3) & ~3));
            std::vector<Pixel> drawn(count + 4), expected;
            for (Pixel& p : drawn)
                p = static_cast<Pixel>(random());
            expected = drawn;
            DrawSpan<false, true>(stages, drawn.data() + 2, acc, step, count);
            uint32_t a[Stages::kCount];
            std::copy(acc, acc + Stages::kCount, a);
            for (int32_t i = 0; i < count; ++i)
            {
                stages.template operator()<true>(expected.data() + 2 + i, a);
                for (int k = 0; k < Stages::kCount; ++k)
                    a[k] += step[k];
            }
            ASSERT_EQ(drawn, expected) << "steps " << std::hex << c.mStepU << ", " << c.mStepV << " from "
                                       << c.mFractionU << ", " << c.mFractionV << std::dec << ", " << count
                                       << " pixels, flags " << Flags << ", alpha " << alpha << ", wide " << wide;
        }
}

// Both the 16-byte and, where the processor has them, the 32-byte registers.
template <class Format>
void ExpectFormatMatchesScalar()
{
#ifdef LUMO_WIDE_ROWS
    const bool wideToo = Platform::HasWideVectors();
#else
    const bool wideToo = false;
#endif
    for (bool wide : {false, true})
        for (bool alpha : {false, true})
        {
            if (wide && !wideToo)
                continue;
            ExpectSpansMatchScalar<Format, kTextured | kTextureAlpha | kBilinear>(alpha, wide);
            ExpectSpansMatchScalar<Format, kTextured | kTextureAlpha | kBilinear | kGlobalColour>(alpha, wide);
            ExpectSpansMatchScalar<Format, kTextured | kTextureAlpha | kBilinear | kVertexColour>(alpha, wide);
        }
}
} // namespace

TEST(PixelStages, FilteredRowSpansShadeAsPixelByPixel)
{
    ExpectFormatMatchesScalar<Format8888>();
    ExpectFormatMatchesScalar<Format888>();
    ExpectFormatMatchesScalar<Format565>();
    ExpectFormatMatchesScalar<Format555>();
}

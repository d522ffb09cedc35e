#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/rasteriser/TriangleFrame.h"

using namespace Lumo;
using namespace Lumo::RasterDetail;

// Point-sampled spans that modulate or blend shade four pixels at a time and, in routines compiled
// for 32-byte vectors, eight: every span against the same pixels shaded one at a time by the
// scalar stages, over walks inside and across the texture's edges, texel alphas around the skip
// and opaque limits, colours, and lengths around both register widths, in every format.
namespace
{
constexpr int kSpanTextureW = 16, kSpanTextureH = 8;

// Alphas at the limits the stages test: skipped at 8 and below, opaque from 240.
std::vector<uint32_t> MakeTexels(uint32_t seed)
{
    const uint32_t alphas[] = {0, 8, 9, 128, 239, 240, 255, 255};
    std::mt19937 random(seed);
    std::vector<uint32_t> texels(kSpanTextureW * kSpanTextureH);
    for (uint32_t& t : texels)
        t = (alphas[random() % 8] << 24) | (random() & 0xFFFFFFu);
    return texels;
}

RasterTexture TextureOf(const std::vector<uint32_t>& texels)
{
    RasterTexture texture;
    texture.mBits = texels.data();
    texture.mWidth = kSpanTextureW;
    texture.mHeight = kSpanTextureH;
    texture.mTexelCount = kSpanTextureW * kSpanTextureH;
    return texture;
}

struct Walk
{
    uint32_t mU, mV;         // 16.16, of the first pixel
    uint32_t mStepU, mStepV; // a pixel
};

// Along a row, slow, mirrored, turned; past the right end (wrapping into the next row), from
// above the first row and below the last (fetching nothing there). Short spans stay inside the
// texture and skip the range checks; long ones leave it.
const Walk kWalks[] = {
    {0x18000, 0x28000, 0x10000, 0},    {0x8000, 0x10000, 0x3000, 0x2400}, {0xF8000, 0x70000, 0xFFFF8000, 0xFFFFE800},
    {0x20000, 0x8000, 0xB505, 0x4000}, {0xC0000, 0x30000, 0x10000, 0x1000}, {0x40000, 0xFFFE0000, 0x4000, 0x8000},
    {0x20000, 0x78000, 0x8000, 0x4000}, {0xFFFF0000, 0x20000, 0x6000, 0},
};

const RasterColor kColours[] = {{255, 255, 255, 255}, {200, 90, 255, 30}, {64, 255, 0, 128}, {0, 255, 255, 255}};

template <class Format, int Flags, bool kWide>
void ExpectSpansMatchScalar()
{
    using Stages = PixelStages<Format, Flags>;
    using Pixel = typename Format::Pixel;
    const std::vector<uint32_t> texels = MakeTexels(Flags);
    const RasterTexture texture = TextureOf(texels);
    std::mt19937 random(5);
    for (const RasterColor& colour : kColours)
        for (const Walk& w : kWalks)
            for (int32_t count : {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 31, 33})
            {
                const Stages stages = MakeStages<Stages>(&texture, &colour);
                uint32_t acc[Stages::kCount] = {w.mU, w.mV};
                uint32_t step[Stages::kCount] = {w.mStepU, w.mStepV};
                if constexpr (Stages::kMod)
                {
                    // Alpha rising from faint past opaque within a span, channels rising and
                    // falling, every accumulator below 2^24.
                    acc[2] = 0x20000u + static_cast<uint32_t>(random() % 0x80000);
                    step[2] = count > 16 ? 0x60000u : 0x100000u;
                    acc[3] = 0xFF0000u, step[3] = 0xFFFF8000u;
                    acc[4] = 0x100000u, step[4] = 0x6000u;
                    acc[5] = 0x808080u, step[5] = 0x11u;
                }
                const int32_t fetched = QuadTail<Stages>(count) ? (count + 3) & ~3 : count;
                const bool inside = stages.SpanInRange(acc[0], acc[1], step[0], step[1], fetched);
                std::vector<Pixel> drawn(count + 4);
                for (Pixel& p : drawn)
                    p = static_cast<Pixel>(random());
                std::vector<Pixel> expected = drawn;
                if (inside)
                    DrawSpan<false, true, kWide>(stages, drawn.data() + 2, acc, step, count);
                else
                    DrawSpan<true, true, kWide>(stages, drawn.data() + 2, acc, step, count);
                for (int32_t i = 0; i < count; ++i)
                {
                    stages.template operator()<true>(expected.data() + 2 + i, acc);
                    for (int k = 0; k < Stages::kCount; ++k)
                        acc[k] += step[k];
                }
                ASSERT_EQ(drawn, expected) << "walk " << std::hex << w.mU << ", " << w.mV << " by " << w.mStepU
                                           << ", " << w.mStepV << std::dec << ", " << count << " pixels, flags "
                                           << Flags << ", colour " << colour.mR << " " << colour.mG << " "
                                           << colour.mB << " " << colour.mA << ", wide " << kWide;
            }
}

template <class Format, bool kWide>
void ExpectRoutinesMatchScalar()
{
    ExpectSpansMatchScalar<Format, kTextured | kGlobalColour, kWide>();
    ExpectSpansMatchScalar<Format, kTextured | kVertexColour, kWide>();
    ExpectSpansMatchScalar<Format, kTextured | kVertexColour | kGlobalColour, kWide>();
    ExpectSpansMatchScalar<Format, kTextured | kTextureAlpha, kWide>();
    ExpectSpansMatchScalar<Format, kTextured | kTextureAlpha | kGlobalColour, kWide>();
    ExpectSpansMatchScalar<Format, kTextured | kTextureAlpha | kVertexColour, kWide>();
    ExpectSpansMatchScalar<Format, kTextured | kTextureAlpha | kVertexColour | kGlobalColour, kWide>();
}

// Both the 16-byte and, where the processor has them, the 32-byte registers.
template <class Format>
void ExpectSpansMatchScalar()
{
    ExpectRoutinesMatchScalar<Format, false>();
#ifdef LUMO_WIDE_ROWS
    if (Platform::HasWideVectors())
        ExpectRoutinesMatchScalar<Format, true>();
#endif
}
} // namespace

TEST(PixelStages, PointSampledSpansShadeAsPixelByPixel)
{
    ExpectSpansMatchScalar<Format8888>();
    ExpectSpansMatchScalar<Format888>();
    ExpectSpansMatchScalar<Format565>();
    ExpectSpansMatchScalar<Format555>();
}

// The routines this processor is given (with 32-byte vectors the wide ones, else the baseline
// ones) draw whole triangles as the baseline ones do: bands, partial rows and every span length a
// triangle makes.
namespace
{
template <class Format, int Flags>
void ExpectChosenTrianglesMatch()
{
    using Pixel = typename Format::Pixel;
    const std::vector<uint32_t> texels = MakeTexels(Flags + 1);
    const RasterTexture texture = TextureOf(texels);
    const RasterColor colour = {230, 180, 255, 100};
    constexpr int kSize = 64;
    std::mt19937 random(9);
    for (int t = 0; t < 40; ++t)
    {
        RasterVertex v[3];
        for (RasterVertex& p : v)
        {
            p.mX = static_cast<int32_t>(random() % (kSize << 16));
            p.mY = static_cast<int32_t>(random() % (kSize << 16));
            p.mU = static_cast<int32_t>(random() % ((kSpanTextureW + 2) << 16)) - 0x10000;
            p.mV = static_cast<int32_t>(random() % (kSpanTextureH << 16));
            p.mA = static_cast<int32_t>(random() % 0x1000000);
            p.mR = static_cast<int32_t>(random() % 0x1000000);
            p.mG = static_cast<int32_t>(random() % 0x1000000);
            p.mB = static_cast<int32_t>(random() % 0x1000000);
        }
        const int32_t firstRow = t % 3 == 0 ? static_cast<int32_t>(random() % kSize) : INT32_MIN;
        std::vector<Pixel> chosen(kSize * kSize);
        for (Pixel& p : chosen)
            p = static_cast<Pixel>(random());
        std::vector<Pixel> baseline = chosen;
        const uint32_t pitch = kSize * sizeof(Pixel);
        DrawTriangleRowsT<Format, Flags>(v, chosen.data(), pitch, &texture, &colour, firstRow, INT32_MAX);
        DrawTriangleRowsBody<Format, Flags, false>(v, baseline.data(), pitch, &texture, &colour, firstRow, INT32_MAX);
        ASSERT_EQ(chosen, baseline) << "triangle " << t << ", flags " << Flags;
    }
}
} // namespace

TEST(PixelStages, ChosenRoutinesDrawTrianglesAsBaseline)
{
    ExpectChosenTrianglesMatch<Format888, kTextured | kVertexColour>();
    ExpectChosenTrianglesMatch<Format888, kTextured | kTextureAlpha | kGlobalColour>();
    ExpectChosenTrianglesMatch<Format888, kTextured | kTextureAlpha | kVertexColour | kGlobalColour>();
    ExpectChosenTrianglesMatch<Format8888, kTextured | kTextureAlpha | kVertexColour>();
    ExpectChosenTrianglesMatch<Format565, kTextured | kTextureAlpha | kGlobalColour>();
}

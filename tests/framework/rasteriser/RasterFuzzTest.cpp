/*
 * Fuzzes the triangle-list rasteriser with random strips, clips, textures and colours in four
 * pixel formats, checking that every pixel that changes lies inside the clip rectangle and that
 * the guard band is untouched. Fuzzer owns the one mt19937 that both the vertex generator and
 * FuzzRound draw from, so each round depends on every draw before it. FuzzFormat replays the same
 * seeded rounds under each worker setting. It keeps the one-worker surfaces and requires each
 * later setting to reproduce them exactly, guard band included.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "RasterTestSupport.h"
#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/rasteriser/RasterizeTriangleList.h"
#include "framework/rasteriser/RasterWorkers.h"
#include "framework/rasteriser/TriangleDrawTable.h"

using namespace Lumo;
using namespace RasterTest;

namespace
{
class Fuzzer
{
public:
    explicit Fuzzer(uint32_t seed) : mRandom(seed) {}

    float Coordinate(float extent)
    {
        // Cases 0 to 4 each come up once in sixteen draws and give NaN, infinities or huge values.
        // The other eleven give a value in [-extent, 2 * extent), reaching past both edges; with
        // extent 40 that is [-40, 80).
        switch (mRandom() % 16)
        {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return (mRandom() % 2 ? 1 : -1) * std::numeric_limits<float>::infinity();
        case 2:
            return Uniform(-3e38f, 3e38f);
        case 3: // far enough that single-precision intersections miss by whole pixels
            return Uniform(-1e8f, 1e8f);
        case 4:
            return Uniform(-40000.0f, 40000.0f);
        default:
            return Uniform(-extent, 2 * extent);
        }
    }

    // Strips with random, huge, nearly flat and non-finite corners.
    std::vector<TriangleVertex> Strip(float width, float height, const Rect& clip)
    {
        // Three to six corners.
        std::vector<TriangleVertex> strip(3 + mRandom() % 4);
        for (TriangleVertex& v : strip)
        {
            v.mX = Coordinate(width);
            v.mY = Coordinate(height);
            // One draw in eight gets an extreme coordinate; the rest fall in [-0.5, 1.5) and reach
            // half a texture past each edge.
            v.mU = mRandom() % 8 == 0 ? Coordinate(4) : Uniform(-0.5f, 1.5f);
            v.mV = mRandom() % 8 == 0 ? Coordinate(4) : Uniform(-0.5f, 1.5f);
            v.mColor = mRandom();
        }
        if (mRandom() % 2 == 0) // nearly flat: a few 16.16 units apart, across a row boundary, near the clip edges
        {
            // The row lies between the clip's top and bottom, both included. The + 1 keeps the
            // modulus non-zero when the clip has no height.
            const float row = static_cast<float>(clip.mY + static_cast<int>(mRandom() % (clip.mHeight + 1)));
            for (TriangleVertex& v : strip)
            {
                // Up to three pixels beyond each side of the clip.
                v.mX = Uniform(static_cast<float>(clip.mX - 3), static_cast<float>(clip.mX + clip.mWidth + 3));
                v.mY = row + static_cast<float>(static_cast<int>(mRandom() % 7) - 3) / 65536.0f;
            }
        }
        return strip;
    }

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(mRandom); }
    std::mt19937& Random() { return mRandom; }

private:
    std::mt19937 mRandom;
};

// One round: a random strip, clip, texture and colour; no write may leave the clip rectangle.
// Returns the surface, guard band included.
template <typename Pixel>
std::vector<Pixel> FuzzRound(Fuzzer& fuzz, TrianglePixelFormat format, int round)
{
    auto& random = fuzz.Random();
    const int width = 40, height = 30;
    // The fill cast to Pixel is 0x5A5A for 16-bit formats; any pixel that differs from it
    // afterwards was written.
    Surface<Pixel> surface(width, height, static_cast<Pixel>(0x5A5A5A5Au));
    const int cx = static_cast<int>(random() % width), cy = static_cast<int>(random() % height);
    // Each size is drawn so the clip ends inside the surface and may be empty; with cx = 39 the
    // width is 0 or 1.
    const Rect clip(cx, cy, static_cast<int>(random() % (width - cx + 1)), static_cast<int>(random() % (height - cy + 1)));
    // Each side is 1 to 9 texels.
    FakeTexture texture(1 + random() % 9, 1 + random() % 9);
    for (uint32_t& t : texture.mPixels)
        t = random() % 4 == 0 ? 0 : static_cast<uint32_t>(random());
    // Alpha is 255 in about a third of rounds, otherwise any value.
    const Color colour(random() % 256, random() % 256, random() % 256, random() % 3 == 0 ? 255 : random() % 256);
    std::vector<TriangleVertex> strip = fuzz.Strip(width, height, clip);
    // One round in three draws without a texture.
    RasterizeTriangleList(strip.data(), static_cast<int>(strip.size()), random() % 3 ? &texture : nullptr, colour,
                          0, clip, surface.Origin(), surface.Pitch(), format, random() % 2, random() % 2);
    EXPECT_TRUE(surface.GuardIntact()) << "round " << round;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (surface.At(x, y) != static_cast<Pixel>(0x5A5A5A5Au))
                EXPECT_TRUE(clip.Contains(x, y)) << "round " << round << " pixel " << x << "," << y;
    // Returns the whole allocation, so the worker comparison also covers the guard band.
    return surface.Memory();
}

// The same rounds with every worker count, each list cut into bands: the pixels of one worker.
template <typename Pixel>
void FuzzFormat(TrianglePixelFormat format, uint32_t seed)
{
    FillTriangleDrawTable();
    const int rounds = 1500;
    std::vector<std::vector<Pixel>> single;
    for (const RasterWorkerSettings& settings : WorkerCounts())
    {
        WorkerSettingsScope scope(settings);
        // Each setting gets a fresh Fuzzer with the same seed, so round n is the same strip and
        // clip every time.
        Fuzzer fuzz(seed);
        // Stops after the first failure instead of repeating it for every remaining round.
        for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round)
        {
            std::vector<Pixel> pixels = FuzzRound<Pixel>(fuzz, format, round);
            // Relies on the one-worker setting coming first, so single is filled before any other
            // setting indexes it.
            if (settings.mWorkers == 1)
                single.push_back(std::move(pixels));
            else
                ASSERT_EQ(single[round], pixels) << "round " << round << " with " << settings.mWorkers << " workers";
        }
    }
}
} // namespace

TEST(RasterFuzz, NoWriteLeavesTheClipRectangle8888)
{
    // Each format uses its own seed.
    FuzzFormat<uint32_t>(TrianglePixelFormat::Argb8888, 1);
}

TEST(RasterFuzz, NoWriteLeavesTheClipRectangle888)
{
    FuzzFormat<uint32_t>(TrianglePixelFormat::Rgb888, 2);
}

TEST(RasterFuzz, NoWriteLeavesTheClipRectangle565)
{
    FuzzFormat<uint16_t>(TrianglePixelFormat::Rgb565, 3);
}

TEST(RasterFuzz, NoWriteLeavesTheClipRectangle555)
{
    FuzzFormat<uint16_t>(TrianglePixelFormat::Rgb555, 4);
}

// 20 emitters of 500 live particles each: one simulation step of all of them, and drawing them in
// software into a 1024 x 768 image, normal (turned and scaled, through the triangle rasteriser)
// and additive (stretched through the blitters), with 16 x 16 and 32 x 32 images, into a memory
// image and into a display image (where the stretch honours the additive mode). Beside the
// drawing pixman composites the same images through the same transforms (OVER and ADD).
#include "DisplayScreen.h"
#include "animation/ParticleEmitter.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace LumoAnimation;

// Emitter and particle positions are drawn within this size, and it is the size of every screen
// buffer.
constexpr int ScreenW = 1024;
constexpr int ScreenH = 768;
constexpr int Emitters = 20;

// Round spark whose alpha falls linearly from the centre to 0 at radius size / 2. For size 16,
// pixel (8, 8) has dx = dy = 0.5, d = 0.707 / 8 = 0.088 and alpha 232; corner (0, 0) has d = 1.33,
// so alpha 0.
std::vector<uint32_t> MakeSpark(int size)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = x + 0.5f - size / 2.0f;
            const float dy = y + 0.5f - size / 2.0f;
            const float d = std::sqrt(dx * dx + dy * dy) / (size / 2.0f);
            const auto a = static_cast<uint32_t>(d >= 1.0f ? 0.0f : 255.0f * (1.0f - d));
            // Alpha goes in the top byte over a fixed colour in the low three bytes.
            pixels[static_cast<size_t>(y) * size + x] = a << 24 | 0xFFC080;
        }
    return pixels;
}

// Emitters with endless emission and long lives, run until full.
struct Field
{
    std::vector<std::unique_ptr<ParticleEmitter>> mEmitters;

    explicit Field(Lumo::Image* image, bool additive)
    {
        // Fixed seed, so every Field draws the same sequence for emitter and particle placement.
        std::mt19937 random(20);
        for (int i = 0; i < Emitters; ++i)
        {
            auto emitter = std::make_unique<ParticleEmitter>("", image, 20, false);
            ParticleParams& p = emitter->mParams;
            p.mImage = image;
            p.mRate = 20000;
            p.mLifetime = -1.0f;
            p.mLifeMin = p.mLifeMax = 1.0e6f;
            p.mSpread = 6.28f;
            p.mSpeedMin = 0.5f;
            p.mSpeedMax = 2.0f;
            p.mGravityMin = p.mGravityMax = 0.5f;
            p.mRadialMin = -1.0f;
            p.mRadialMax = 1.0f;
            p.mTangentialMin = 0.0f;
            p.mTangentialMax = 1.0f;
            p.mSizeStart = 0.6f;
            p.mSizeEnd = 1.0f;
            p.mSpinStart = 0.0f;
            p.mSpinEnd = 2.0f;
            p.mRedStart = p.mGreenStart = p.mBlueStart = p.mAlphaStart = 1.0f;
            p.mRedEnd = p.mGreenEnd = p.mBlueEnd = 0.5f;
            p.mAlphaEnd = 0.2f;
            emitter->mAdditive = additive;
            const float x = static_cast<float>(random() % ScreenW);
            const float y = static_cast<float>(random() % ScreenH);
            emitter->MoveTo(x, y);
            // Steps the emitter until it holds kMaxParticles, so every draw covers full emitters.
            while (emitter->mCount < ParticleEmitter::kMaxParticles)
                emitter->Simulate(0.05f);
            // Spread over the screen, as a field of effects would be.
            for (int k = 0; k < emitter->mCount; ++k)
            {
                // Overwrites the simulated positions; ages run from 0.00 to 0.99 in steps of 0.01,
                // and ReverseTransform turns age into the spin angle.
                Particle& particle = emitter->mParticles[static_cast<size_t>(k)];
                const float px = static_cast<float>(random() % ScreenW);
                const float py = static_cast<float>(random() % ScreenH);
                particle.mX = px;
                particle.mY = py;
                particle.mAge = static_cast<float>(random() % 100) / 100.0f;
            }
            mEmitters.push_back(std::move(emitter));
        }
    }
};

void Simulate(benchmark::State& state)
{
    // A null image: only the simulation step is timed.
    Field field(nullptr, false);
    for (auto _ : state)
    {
        for (auto& emitter : field.mEmitters)
            emitter->Simulate(0.05f);
        // Makes the particle writes count as observed, so the steps are not optimised away.
        benchmark::ClobberMemory();
    }
    const double particles = static_cast<double>(Emitters) * ParticleEmitter::kMaxParticles;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * particles));
    // A rate gives particles per second; kInvert turns it into seconds per particle, which the
    // console shows with an SI prefix.
    state.counters["ns_per_particle"] =
        benchmark::Counter(particles * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}

// How much of the screen the particles reached, so that no side wins by drawing less.
void CountChanged(benchmark::State& state, const uint32_t* pixels)
{
    // Counts pixels that differ from the starting fill; a pixel drawn back to exactly that value
    // is not counted.
    size_t changed = 0;
    for (size_t i = 0; i < static_cast<size_t>(ScreenW) * ScreenH; ++i)
        changed += pixels[i] != 0xFF102030u ? 1 : 0;
    state.counters["changed_pixels"] = static_cast<double>(changed);
}

void DrawOurs(benchmark::State& state, int size, bool additive)
{
    std::vector<uint32_t> spark = MakeSpark(size);
    Lumo::MemoryImage image(nullptr);
    image.SetBits(spark.data(), size, size, true);
    std::vector<uint32_t> pixels(static_cast<size_t>(ScreenW) * ScreenH, 0xFF102030);
    Lumo::MemoryImage screen(nullptr);
    screen.SetBits(pixels.data(), ScreenW, ScreenH, true);
    Field field(&image, additive);
    Lumo::Graphics g(&screen);
    // The screen is never cleared between iterations, so drawing accumulates and the count at the
    // end covers every pass.
    for (auto _ : state)
    {
        for (auto& emitter : field.mEmitters)
            emitter->Draw(&g);
    }
    CountChanged(state, screen.GetBits());
}

void DrawOursDisplay(benchmark::State& state, int size, bool additive)
{
    // Drawing goes through the display's screen image rather than a plain memory image; the count
    // reads that image's bits.
    DisplayScreen display(ScreenW, ScreenH, 0xFF102030u);
    std::vector<uint32_t> spark = MakeSpark(size);
    Lumo::MemoryImage image(nullptr);
    image.SetBits(spark.data(), size, size, true);
    Field field(&image, additive);
    Lumo::Graphics g(display.mScreen.get());
    for (auto _ : state)
    {
        for (auto& emitter : field.mEmitters)
            emitter->Draw(&g);
    }
    CountChanged(state, display.mScreen->GetBits());
}

// pixman maps destination to source, so this is the inverse: source = R(angle) * (dest - particle)
// / scale + half. With angle 0, scale 2 and size 16, dest (px + 4, py) samples source x = 4 / 2 +
// 8 = 10, so the spark appears twice as large.
pixman_transform_t ReverseTransform(const Particle& p, int size, double scale)
{
    const double angle = static_cast<double>(p.mAge) * p.mSpin;
    const double c = std::cos(angle) / scale;
    const double s = std::sin(angle) / scale;
    const double half = size / 2.0;
    pixman_transform_t t;
    t.matrix[0][0] = pixman_double_to_fixed(c);
    t.matrix[0][1] = pixman_double_to_fixed(s);
    t.matrix[0][2] = pixman_double_to_fixed(-c * p.mX - s * p.mY + half);
    t.matrix[1][0] = pixman_double_to_fixed(-s);
    t.matrix[1][1] = pixman_double_to_fixed(c);
    t.matrix[1][2] = pixman_double_to_fixed(s * p.mX - c * p.mY + half);
    t.matrix[2][0] = 0;
    t.matrix[2][1] = 0;
    // Bottom row 0, 0, 1 keeps the transform affine.
    t.matrix[2][2] = pixman_fixed_1;
    return t;
}

void DrawPixman(benchmark::State& state, int size, bool additive)
{
    std::vector<uint32_t> spark = MakeSpark(size);
    // A stride of size * 4 bytes per row; bilinear filtering smooths the turned and scaled
    // samples.
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, spark.data(), size * 4);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    std::vector<uint32_t> pixels(static_cast<size_t>(ScreenW) * ScreenH, 0xFF102030);
    pixman_image_t* screen = pixman_image_create_bits(PIXMAN_x8r8g8b8, ScreenW, ScreenH, pixels.data(), ScreenW * 4);
    // pixman needs only positions, sizes, ages and alpha, so no image is attached to the emitters.
    Field field(nullptr, additive);
    const pixman_op_t op = additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    for (auto _ : state)
    {
        for (auto& emitter : field.mEmitters)
        {
            for (int k = 0; k < emitter->mCount; ++k)
            {
                const Particle& p = emitter->mParticles[static_cast<size_t>(k)];
                // A solid mask with alpha in all four channels scales the source by the particle's
                // alpha.
                const pixman_color_t tint{static_cast<uint16_t>(p.mAlpha * 65535), static_cast<uint16_t>(p.mAlpha * 65535),
                                          static_cast<uint16_t>(p.mAlpha * 65535), static_cast<uint16_t>(p.mAlpha * 65535)};
                pixman_image_t* mask = pixman_image_create_solid_fill(&tint);
                const pixman_transform_t t = ReverseTransform(p, size, p.mSize);
                pixman_image_set_transform(source, &t);
                // Half the box side: the scaled spark's half-diagonal is 0.707 × size × scale,
                // rounded up by 0.75, plus 1 for truncation. Size 16 at scale 1 gives 13, a 26 x
                // 26 box around the particle.
                const int reach = static_cast<int>(size * p.mSize * 0.75f) + 1;
                const int x = static_cast<int>(p.mX) - reach;
                const int y = static_cast<int>(p.mY) - reach;
                // The source offset equals the destination offset, so the transform, built in
                // screen coordinates, sees screen positions.
                pixman_image_composite32(op, source, mask, screen, x, y, 0, 0, x, y, 2 * reach, 2 * reach);
                pixman_image_unref(mask);
            }
        }
    }
    // Both images are released before the vector that backs the screen is read.
    pixman_image_unref(screen);
    pixman_image_unref(source);
    CountChanged(state, pixels.data());
}
} // namespace

BENCHMARK(Simulate)->Unit(benchmark::kMicrosecond);
// Each mode and size is registered for the drawing here and for pixman in turn, so their rows sit
// next to each other.
BENCHMARK_CAPTURE(DrawOurs, Normal16, 16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPixman, Normal16, 16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawOurs, Normal32, 32, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPixman, Normal32, 32, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawOursDisplay, Normal16, 16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawOursDisplay, Normal32, 32, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawOurs, Additive16, 16, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPixman, Additive16, 16, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawOurs, Additive32, 32, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPixman, Additive32, 32, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawOursDisplay, Additive16, 16, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawOursDisplay, Additive32, 32, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

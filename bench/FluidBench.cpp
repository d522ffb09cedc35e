// The smoke transition's costs at 1024x768: one fluid step (what every update pays) beside the
// plain reference solver, the density mesh built alone, the mesh drawn by our rasteriser beside
// SDL2's software renderer, and one whole frame of the overlay (the veil's fill and the smoke).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/rasteriser/TriangleVertex.h"
#include "game/base/Fluid.h"
#include "game/base/SmokeTransition.h"
#include "tests/game/base/FluidReference.h"

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// One fluid shared by the step, mesh and render benchmarks, warmed only on the first call;
// StepOurs keeps advancing this same instance, so the mesh and render benchmarks that run after it
// see the density it left behind.
Lumo::Fluid& SmokeFluid()
{
    static Lumo::Fluid fluid(50, 0.1f, 0.0002f, 0.0f, 15.0f, 15000.0f);
    static bool started = false;
    if (!started)
    {
        // The size goes in before the warm-up, which gets the same dimensions.
        fluid.mWidth = kWidth;
        fluid.mHeight = kHeight;
        FluidReference::WarmUp(fluid, kWidth, kHeight);
        started = true;
    }
    return fluid;
}

void StepOurs(benchmark::State& state)
{
    Lumo::Fluid& fluid = SmokeFluid();
    for (auto _ : state)
    {
        fluid.StepScaled(0.835f);
        benchmark::DoNotOptimize(fluid.mDensity.data());
    }
}

// Unlike ours, the reference fluid is local and rebuilt on each run, from the same parameters and
// warm-up as SmokeFluid, so its state never carries over between runs.
void StepReference(benchmark::State& state)
{
    FluidReference::Fluid fluid(50, 0.1f, 0.0002f, 0.0f, 15.0f, 15000.0f);
    fluid.width = kWidth;
    fluid.height = kHeight;
    FluidReference::WarmUp(fluid, kWidth, kHeight);
    for (auto _ : state)
    {
        fluid.StepScaled(0.835f);
        benchmark::DoNotOptimize(fluid.d.data());
    }
}

void BuildMesh(benchmark::State& state)
{
    Lumo::Fluid& fluid = SmokeFluid();
    // The returned triangle count goes to DoNotOptimize, so the compiler cannot discard the build.
    for (auto _ : state)
        benchmark::DoNotOptimize(fluid.BuildMesh(255));
}

// Each benchmark gets its own opaque target (alpha byte 0xFF); BitsChanged follows because the
// pixels were written directly through GetBits.
std::unique_ptr<Lumo::MemoryImage> MakeTarget()
{
    auto image = std::make_unique<Lumo::MemoryImage>(nullptr);
    image->Create(kWidth, kHeight);
    std::fill_n(image->GetBits(), kWidth * kHeight, 0xFF406080u);
    image->BitsChanged();
    return image;
}

void RenderOurs(benchmark::State& state)
{
    Lumo::Fluid& fluid = SmokeFluid();
    auto image = MakeTarget();
    Lumo::Graphics g(image.get());
    for (auto _ : state)
    {
        // Every iteration draws onto the same image, so the smoke keeps piling up over earlier
        // passes; ClobberMemory keeps those writes from being optimised away.
        fluid.Render(&g, 255);
        benchmark::ClobberMemory();
    }
}

// The same triangles, with the same white 8x8 texture, through SDL's software renderer in one call.
void RenderSdl(benchmark::State& state)
{
    Lumo::Fluid& fluid = SmokeFluid();
    // The mesh is built once, outside the timing; each of the count triangles gives three SDL
    // vertices, so 1,000 triangles become 3,000 entries.
    const int count = fluid.BuildMesh(255);
    std::vector<SDL_Vertex> vertices;
    for (int t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
        {
            const Lumo::TriangleVertex& v = fluid.GetMesh()[t][k];
            SDL_Vertex s;
            s.position = {v.mX + 0.5f, v.mY + 0.5f};
            // Only the alpha (the top byte of mColor) is kept; the colour channels are forced to
            // white, to match the white texture.
            s.color = {255, 255, 255, static_cast<Uint8>(v.mColor >> 24)};
            s.tex_coord = {v.mU, v.mV};
            vertices.push_back(s);
        }
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    if (renderer == nullptr)
    {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // 8 pixels of 4 bytes make the pitch of 32; the surface borrows this buffer, and it is freed
    // as soon as the texture has copied it.
    std::vector<uint32_t> white(64, 0xFFFFFFFFu);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(white.data(), 8, 8, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    // Without blending, the vertex alpha would be ignored and the triangles would overwrite the
    // target.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    for (auto _ : state)
    {
        SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
        SDL_RenderFlush(renderer);
        benchmark::ClobberMemory();
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

// The veil alone at an alpha, as the frame fills it.
void Fill(benchmark::State& state)
{
    auto image = MakeTarget();
    Lumo::Graphics g(image.get());
    // The argument is the veil's alpha, registered below as 255 and 125.
    g.SetColor(Lumo::Color(0, 0, 0, static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        // The rectangle overhangs 80 pixels on each side: it spans -80 to 1104 horizontally,
        // against a 1024-wide target.
        g.FillRect(-80, 0, kWidth + 160, kHeight);
        benchmark::ClobberMemory();
    }
}

// One frame of the overlay at a drawn alpha: 255 while the cover is held.
void Frame(benchmark::State& state)
{
    Lumo::LumoAppBase app;
    app.mWidth = kWidth;
    app.mHeight = kHeight;
    Transitions::SmokeTransition smoke(25, nullptr);
    // The transition starts one mStep below the argument; with 255 and a step of s, mAlpha begins
    // at 255 - s.
    smoke.mAlpha = static_cast<int>(state.range(0)) - smoke.mStep;
    auto image = MakeTarget();
    Lumo::Graphics g(image.get());
    for (auto _ : state)
    {
        smoke.DrawOverlay(&g);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(StepOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(StepReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildMesh)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderSdl)->Unit(benchmark::kMillisecond);
// Each Arg adds a separate run, so Fill and Frame are each reported at alpha 255 and at alpha 125.
BENCHMARK(Fill)->Arg(255)->Arg(125)->Unit(benchmark::kMillisecond);
BENCHMARK(Frame)->Arg(255)->Arg(125)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

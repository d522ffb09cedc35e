// Surface blits on the paths the display takes every frame: the whole 1024x768 frame copied into
// the primary, colour-keyed sprites, and nearest-pixel stretches, in 16 and 32 bits.
#include "platform/Surface.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Platform;

// 16 selects RGB565, and any other value selects XRGB8888.
PixelFormat FormatOf(int bits)
{
    return bits == 16 ? PixelFormat::Rgb565() : PixelFormat::Xrgb8888();
}

SurfacePtr MakeSurface(int w, int h, int bits)
{
    SurfacePtr s;
    Surface::Create(w, h, FormatOf(bits), SurfaceMemory::System, s);
    return s;
}

// Every fourth pixel is the key, so the keyed loop cannot skip whole runs.
SurfacePtr MakeSprite(int w, int h, int bits)
{
    // The sprite values range from 1 to 127 * 7 + 127 * 13 + 1 = 2541, so they stay nonzero in 16
    // bits and only the diagonal stripes of zeros match the key.
    SurfacePtr s = MakeSurface(w, h, bits);
    LockedSurface l;
    s->Lock(l);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint32_t v = (x + y) % 4 == 0 ? 0 : static_cast<uint32_t>(x * 7 + y * 13 + 1);
            // Rows are addressed through mPitch, which may be wider than w pixels.
            uint8_t* row = l.mBits + y * l.mPitch;
            if (bits == 16)
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
            else
                reinterpret_cast<uint32_t*>(row)[x] = v;
        }
    s->Unlock();
    // The key is 0, the value written to every pixel where (x + y) % 4 == 0.
    s->SetColorKey(0, 0);
    return s;
}

void BM_FrameCopy(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    SurfacePtr frame = MakeSurface(1024, 768, bits), primary = MakeSurface(1024, 768, bits);
    for (auto _ : state)
        benchmark::DoNotOptimize(primary->Blt(nullptr, frame.get(), nullptr, 0));
    // One frame copy counts as 1024 * 768 = 786432 pixels.
    state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_FrameCopy)->Arg(16)->Arg(32);

void BM_KeyedSprite(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    SurfacePtr screen = MakeSurface(1024, 768, bits), sprite = MakeSprite(128, 128, bits);
    // The destination is 128 x 128 at (100, 100), the sprite's own size, so this measures keyed
    // copying without scaling.
    const PixelRect at{100, 100, 228, 228};
    for (auto _ : state)
        benchmark::DoNotOptimize(screen->Blt(&at, sprite.get(), nullptr, BLT_KEYSRC));
    state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_KeyedSprite)->Arg(16)->Arg(32);

void BM_StretchKeyed(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    SurfacePtr screen = MakeSurface(1024, 768, bits), sprite = MakeSprite(128, 128, bits);
    // A 301 x 301 destination from a 128-pixel source is a scale of about 2.35. The scale is not
    // an integer, so source pixels repeat two or three times unevenly.
    const PixelRect at{0, 0, 301, 301};
    for (auto _ : state)
        benchmark::DoNotOptimize(screen->Blt(&at, sprite.get(), nullptr, BLT_KEYSRC));
    state.SetItemsProcessed(state.iterations() * 301 * 301);
}
BENCHMARK(BM_StretchKeyed)->Arg(16)->Arg(32);
} // namespace

BENCHMARK_MAIN();

// Software blits of memory images onto a 1024x768 image, each beside the same operation through
// pixman: OVER for normal blits, ADD for additive ones, a solid mask for colourised blits and a
// transform for stretched and rotated ones. Items per second are destination pixels.
#include "framework/base/types/Color.h"
#include "framework/graphics/MemoryImage.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Lumo;

constexpr int ScreenW = 1024;
constexpr int ScreenH = 768;

// Opaque sources are opaque everywhere; alpha sources have a partial alpha on every pixel, the
// case that can neither copy nor skip.
std::vector<uint32_t> MakePixels(int w, int h, bool alpha)
{
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint32_t a = alpha ? 1 + static_cast<uint32_t>((x * 3 + y * 5) % 254) : 255;
            out[static_cast<size_t>(y) * w + x] =
                (a << 24) | (static_cast<uint32_t>(x * 7) & 0xFF) << 16 | (static_cast<uint32_t>(y * 3) & 0xFF) << 8 |
                static_cast<uint32_t>(x + y) & 0xFF;
        }
    return out;
}

struct Scene
{
    std::vector<uint32_t> mSrcPixels;
    std::vector<uint32_t> mDstPixels;
    MemoryImage mSrc{nullptr};
    MemoryImage mDst{nullptr};
    pixman_image_t* mPSrc = nullptr;
    pixman_image_t* mPDst = nullptr;

    Scene(int size, bool alpha)
    {
        const int w = size == 0 ? ScreenW : size, h = size == 0 ? ScreenH : size;
        mSrcPixels = MakePixels(w, h, alpha);
        mDstPixels = MakePixels(ScreenW, ScreenH, false);
        mSrc.SetBits(mSrcPixels.data(), w, h, true);
        mDst.SetBits(mDstPixels.data(), ScreenW, ScreenH, true); // an opaque frame being composed
        // An opaque source is declared without alpha, as a user of pixman would, so that it copies.
        mPSrc = pixman_image_create_bits(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, w, h, mSrcPixels.data(), w * 4);
        mPDst = pixman_image_create_bits(PIXMAN_a8r8g8b8, ScreenW, ScreenH, mDstPixels.data(), ScreenW * 4);
    }
    ~Scene()
    {
        pixman_image_unref(mPSrc);
        pixman_image_unref(mPDst);
    }
    int SrcW() const { return mSrc.mWidth; }
    int SrcH() const { return mSrc.mHeight; }
};

const Color White(255, 255, 255, 255);
const Color Tint(255, 160, 80, 200);

// Arguments: source size (0 = full screen), alpha source, draw mode (0 normal, 1 additive),
// colourised.
void BM_Blt_Ours(benchmark::State& state)
{
    Scene s(static_cast<int>(state.range(0)), state.range(1) != 0);
    const Color c = state.range(3) ? Tint : White;
    const int mode = static_cast<int>(state.range(2));
    const int x = s.SrcW() == ScreenW ? 0 : 300, y = s.SrcH() == ScreenH ? 0 : 200;
    for (auto _ : state)
    {
        s.mDst.Blt(&s.mSrc, x, y, Rect(0, 0, s.SrcW(), s.SrcH()), c, mode);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * s.SrcW() * s.SrcH());
}

void BM_Blt_Pixman(benchmark::State& state)
{
    Scene s(static_cast<int>(state.range(0)), state.range(1) != 0);
    const pixman_op_t op = state.range(2) ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    pixman_image_t* mask = nullptr;
    if (state.range(3))
    {
        const pixman_color_t tint{0xFFFF, 0xA0A0, 0x5050, 0xC8C8};
        mask = pixman_image_create_solid_fill(&tint);
    }
    const int x = s.SrcW() == ScreenW ? 0 : 300, y = s.SrcH() == ScreenH ? 0 : 200;
    for (auto _ : state)
    {
        pixman_image_composite32(op, s.mPSrc, mask, s.mPDst, 0, 0, 0, 0, x, y, s.SrcW(), s.SrcH());
        benchmark::ClobberMemory();
    }
    if (mask)
        pixman_image_unref(mask);
    state.SetItemsProcessed(state.iterations() * s.SrcW() * s.SrcH());
}

// Each case ours then pixman's, side by side, so that both meet the same load on the machine.
const bool gBltRegistered = [] {
    const std::vector<std::vector<int64_t>> cases = {
        {0, 0, 0, 0},   {0, 1, 0, 0},   {0, 0, 1, 0},   {0, 1, 1, 0},   {64, 0, 0, 0},
        {64, 1, 0, 0},  {64, 0, 1, 0},  {64, 1, 1, 0},  {256, 0, 0, 0}, {256, 1, 0, 0},
        {256, 0, 1, 0}, {256, 1, 1, 0}, {256, 1, 0, 1}, {256, 1, 1, 1}, {0, 1, 0, 1}};
    for (const auto& args : cases)
    {
        benchmark::RegisterBenchmark("BM_Blt_Ours", BM_Blt_Ours)
            ->ArgNames({"size", "alpha", "add", "tint"})
            ->Args(args);
        benchmark::RegisterBenchmark("BM_Blt_Pixman", BM_Blt_Pixman)
            ->ArgNames({"size", "alpha", "add", "tint"})
            ->Args(args);
    }
    return true;
}();

// A 256x256 sprite stretched to 512x384 (arg 1: fast nearest, 0: filtered).
void BM_Stretch_Ours(benchmark::State& state)
{
    Scene s(256, true);
    const bool fast = state.range(0) != 0;
    for (auto _ : state)
    {
        s.mDst.StretchBlt(&s.mSrc, Rect(100, 100, 512, 384), Rect(0, 0, 256, 256), Rect(0, 0, ScreenW, ScreenH), White,
                          0, fast);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 512 * 384);
}

void BM_Stretch_Pixman(benchmark::State& state)
{
    Scene s(256, true);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(256.0 / 512), pixman_double_to_fixed(256.0 / 384));
    pixman_image_set_transform(s.mPSrc, &t);
    pixman_image_set_filter(s.mPSrc, state.range(0) ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
    {
        pixman_image_composite32(PIXMAN_OP_OVER, s.mPSrc, nullptr, s.mPDst, 0, 0, 0, 0, 100, 100, 512, 384);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 512 * 384);
}
// Ours then pixman's for each form.
BENCHMARK(BM_Stretch_Ours)->ArgName("fast")->Arg(1);
BENCHMARK(BM_Stretch_Pixman)->ArgName("fast")->Arg(1);
BENCHMARK(BM_Stretch_Ours)->ArgName("fast")->Arg(0);
BENCHMARK(BM_Stretch_Pixman)->ArgName("fast")->Arg(0);

// A 256x256 sprite turned by 30 degrees about its centre, bilinear (arg: additive).
constexpr double Angle = 0.5235987755982988;

// The pixels the rotated sprite's bounding box covers, the count both sides are charged for.
constexpr int RotatedBox = 350;

void BM_Rotated_Ours(benchmark::State& state)
{
    Scene s(256, true);
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        s.mDst.BltRotated(&s.mSrc, 300.0f, 200.0f, Rect(0, 0, 256, 256), Rect(0, 0, ScreenW, ScreenH), White, mode,
                          Angle, 128.0f, 128.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * RotatedBox * RotatedBox);
}

void BM_Rotated_Pixman(benchmark::State& state)
{
    Scene s(256, true);
    // Box pixels to source pixels: about the box centre onto the sprite centre.
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    pixman_f_transform_translate(&f, nullptr, -RotatedBox / 2.0, -RotatedBox / 2.0);
    pixman_f_transform_rotate(&f, nullptr, std::cos(Angle), std::sin(Angle));
    pixman_f_transform_translate(&f, nullptr, 128.0, 128.0);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(s.mPSrc, &t);
    pixman_image_set_filter(s.mPSrc, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const pixman_op_t op = state.range(0) ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    for (auto _ : state)
    {
        pixman_image_composite32(op, s.mPSrc, nullptr, s.mPDst, 0, 0, 0, 0, 300 + 128 - 175, 200 + 128 - 175,
                                 RotatedBox, RotatedBox);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * RotatedBox * RotatedBox);
}
BENCHMARK(BM_Rotated_Ours)->ArgName("add")->Arg(0)->Arg(1);
BENCHMARK(BM_Rotated_Pixman)->ArgName("add")->Arg(0)->Arg(1);
} // namespace
BENCHMARK_MAIN();

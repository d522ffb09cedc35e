// The display images' in-place blitters on 32-bit and 5-6-5 surfaces against pixman drawing the
// same operation into x8r8g8b8 and r5g6b5: full-screen and sprite blits with and without alpha,
// normal and additive, colourised, stretched and rotated, onto a 1024x768 destination.
// Arguments: surface bits (32 or 16), then the sprite size where a row takes one.
#include "framework/base/types/Color.h"
#include "framework/graphics/DDImageBlitters.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/RGBOrderedDisplay.h"
#include "platform/Surface.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace Lumo;

constexpr int kScreenW = 1024, kScreenH = 768;

// Sprite-like pixels: a disc on a transparent background; with alpha it has a soft edge and a
// translucent body.
std::vector<uint32_t> SpritePixels(int w, int h, bool alpha)
{
    // The fixed seed gives every run and every case the same pixels.
    std::mt19937 rng(3);
    std::vector<uint32_t> bits(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // dx and dy are measured in radii from the centre, so r is 1 on the disc's edge. On
            // the alpha rim between 0.85 and 1, r = 0.925 gives (0.075 / 0.15) × 255, which is
            // 127.
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            const double r = std::sqrt(dx * dx + dy * dy);
            uint32_t a = r > 1.0 ? 0 : !alpha ? 255 : r > 0.85 ? static_cast<uint32_t>((1.0 - r) / 0.15 * 255) : 255;
            // The opaque body of an alpha sprite gets a random alpha from 64 to 223, so it is
            // translucent throughout.
            if (alpha && a == 255)
                a = 64 + rng() % 160;
            bits[static_cast<size_t>(y) * w + x] = (a << 24) | (rng() & 0xFFFFFF);
        }
    return bits;
}

// Pixman's a8r8g8b8 sprite is fed premultiplied pixels, rounded to nearest. A channel of 200 at
// alpha 128 gives (25600 + 127) / 255 = 100.
std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& bits)
{
    std::vector<uint32_t> out(bits.size());
    for (size_t i = 0; i < bits.size(); ++i)
    {
        const uint32_t p = bits[i], a = p >> 24;
        auto ch = [&](int s) { return ((((p >> s) & 0xFF) * a + 127) / 255) << s; };
        out[i] = (a << 24) | ch(16) | ch(8) | ch(0);
    }
    return out;
}

// The blitters (through mView) and pixman (through mPixman) both draw into the same mPixels
// buffer. The pitch is 4096 bytes at 32 bits and 2048 at 16, and every byte starts at 0x40.
struct Screen
{
    explicit Screen(int bits)
        : mFormat(bits == 16 ? Platform::PixelFormat::Rgb565() : Platform::PixelFormat::Xrgb8888()),
          mPitch(kScreenW * bits / 8), mPixels(static_cast<size_t>(mPitch) * kScreenH, 0x40)
    {
        gRGBOrderedDisplay = true;
        mView.mBits = mPixels.data();
        mView.mPitch = mPitch;
        mView.mWidth = kScreenW;
        mView.mHeight = kScreenH;
        mView.mFormat = mFormat;
        mPixman = pixman_image_create_bits(bits == 16 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8, kScreenW, kScreenH,
                                           reinterpret_cast<uint32_t*>(mPixels.data()), mPitch);
    }
    ~Screen() { pixman_image_unref(mPixman); }
    Platform::PixelFormat mFormat;
    int mPitch;
    std::vector<uint8_t> mPixels;
    Platform::LockedSurface mView;
    pixman_image_t* mPixman;
};

struct Sprite
{
    // The straight-alpha pixels back the MemoryImage used by the blitters. A premultiplied copy
    // with a stride of w × 4 backs the pixman image.
    Sprite(int w, int h, bool alpha) : mW(w), mH(h), mStraight(SpritePixels(w, h, alpha))
    {
        mImage = std::make_unique<MemoryImage>(nullptr);
        mImage->SetBits(mStraight.data(), w, h);
        mPremultiplied = Premultiplied(mStraight);
        mPixman = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h,
                                           mPremultiplied.data(), w * 4);
    }
    ~Sprite() { pixman_image_unref(mPixman); }
    int mW, mH;
    std::vector<uint32_t> mStraight, mPremultiplied;
    std::unique_ptr<MemoryImage> mImage;
    pixman_image_t* mPixman;
};

// Sprites are drawn at a walking position so that every call touches other destination pixels.
struct Walk
{
    int mX = 0, mY = 0;
    // Steps 37 pixels right and 23 down, wrapping within the range where the sprite still fits. A
    // 256-wide sprite cycles x over 0 to 768, while a full-screen blit (w = 1024) has a range of 1
    // and stays at 0.
    void Next(int w, int h)
    {
        mX = (mX + 37) % (kScreenW - w + 1);
        mY = (mY + 23) % (kScreenH - h + 1);
    }
};

enum Row
{
    Normal,
    Additive,
    Colourised,
};

// Range 0 is the surface bits, and range 1 is the sprite size, where 0 means a full-screen blit.
// Only Colourised uses a non-white tint.
void Blit(benchmark::State& state, bool alpha, Row row, bool pixman)
{
    const int bits = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    const int w = size ? size : kScreenW, h = size ? size : kScreenH;
    Screen screen(bits);
    Sprite sprite(w, h, alpha);
    const Color tint = row == Colourised ? Color(255, 160, 64, 255) : Color(255, 255, 255);
    pixman_image_t* mask = nullptr;
    if (row == Colourised)
    {
        // Pixman colours use 16 bits per channel, so 0xA0A0 equals 160 × 257, the same as the
        // tint's 160. Component alpha makes the mask scale each channel on its own, as the tint
        // does.
        const pixman_color_t c{0xFFFF, 0xA0A0, 0x4040, 0xFFFF};
        mask = pixman_image_create_solid_fill(&c);
        pixman_image_set_component_alpha(mask, 1);
    }
    Walk walk;
    // Warm the caches the blitters build on first use.
    DDImageBlitters::NormalBlt(screen.mView, sprite.mImage.get(), 0, 0, Rect(0, 0, w, h), tint, false);
    DDImageBlitters::AdditiveBlt(screen.mView, sprite.mImage.get(), 0, 0, Rect(0, 0, w, h), tint);
    for (auto _ : state)
    {
        walk.Next(w, h);
        // Pixman uses ADD for the additive row and OVER for the others. The mask stays null unless
        // the row is Colourised.
        if (pixman)
            pixman_image_composite32(row == Additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, sprite.mPixman, mask,
                                     screen.mPixman, 0, 0, 0, 0, walk.mX, walk.mY, w, h);
        else if (row == Additive)
            DDImageBlitters::AdditiveBlt(screen.mView, sprite.mImage.get(), walk.mX, walk.mY, Rect(0, 0, w, h),
                                         tint);
        else
            DDImageBlitters::NormalBlt(screen.mView, sprite.mImage.get(), walk.mX, walk.mY, Rect(0, 0, w, h),
                                       tint, false);
        // Clobbering memory makes the destination writes count as observed, so the blits are not
        // optimised away.
        benchmark::ClobberMemory();
    }
    if (mask)
        pixman_image_unref(mask);
    // Items are pixels blitted: w × h per iteration, e.g. 786432 for a full-screen blit.
    state.SetItemsProcessed(state.iterations() * w * h);
}

// Runs each of the two surface depths with a full-screen blit and with 64 and 256 sprites, which
// gives six runs per benchmark.
void Sizes(benchmark::internal::Benchmark* b)
{
    for (int bits : {32, 16})
        for (int size : {0, 64, 256})
            b->Args({bits, size});
}
void SpriteSizes(benchmark::internal::Benchmark* b)
{
    for (int bits : {32, 16})
        b->Args({bits, 256});
}

// Each row defines a display-image benchmark and a pixman benchmark over the same arguments, both
// run across every size.
#define BLIT_ROW(name, alpha, row)                                                                                   \
    void BM_DD_##name(benchmark::State& s) { Blit(s, alpha, row, false); }                                           \
    void BM_Pixman_##name(benchmark::State& s) { Blit(s, alpha, row, true); }                                        \
    BENCHMARK(BM_DD_##name)->Apply(Sizes);                                                                           \
    BENCHMARK(BM_Pixman_##name)->Apply(Sizes);

BLIT_ROW(Normal, false, Normal)
BLIT_ROW(NormalAlpha, true, Normal)
BLIT_ROW(Additive, false, Additive)
BLIT_ROW(AdditiveAlpha, true, Additive)

void BM_DD_Colourised(benchmark::State& s) { Blit(s, true, Colourised, false); }
// Colourising is measured only with alpha sprites at 256 pixels.
void BM_Pixman_Colourised(benchmark::State& s) { Blit(s, true, Colourised, true); }
BENCHMARK(BM_DD_Colourised)->Apply(SpriteSizes);
BENCHMARK(BM_Pixman_Colourised)->Apply(SpriteSizes);

// 256x256 sprites stretched to 512x512 (nearest) and rotated by 0.5 radians (bilinear).
void Transformed(benchmark::State& state, bool rotate, bool pixman)
{
    const int bits = static_cast<int>(state.range(0));
    Screen screen(bits);
    Sprite sprite(256, 256, true);
    // A rotated sprite is drawn into a 256 × 256 area, so its corners that turn outside that area
    // are clipped. A stretched sprite fills 512 × 512.
    const int out = rotate ? 256 : 512;
    const double angle = 0.5;
    pixman_transform_t t;
    if (rotate)
    {
        // Destination to source: about the sprite's centre, the inverse of the drawn rotation.
        pixman_transform_init_identity(&t);
        pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(-128), pixman_int_to_fixed(-128));
        pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(angle)),
                                pixman_double_to_fixed(std::sin(angle)));
        pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(128), pixman_int_to_fixed(128));
        pixman_image_set_filter(sprite.mPixman, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    else
    {
        // Pixman maps destination pixels to source pixels, so a scale of 0.5 spreads the 256-pixel
        // source across 512 destination pixels.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_filter(sprite.mPixman, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    pixman_image_set_transform(sprite.mPixman, &t);
    Walk walk;
    const Rect screenRect(0, 0, kScreenW, kScreenH);
    const Color white(255, 255, 255);
    // One untimed stretch runs first, to warm the caches as Blit does.
    DDImageBlitters::StretchBlt(screen.mView, sprite.mImage.get(), Rect(0, 0, 512, 512), Rect(0, 0, 256, 256),
                                screenRect, white, DrawModeNormal);
    for (auto _ : state)
    {
        walk.Next(out, out);
        if (pixman)
            pixman_image_composite32(PIXMAN_OP_OVER, sprite.mPixman, nullptr, screen.mPixman, 0, 0, 0, 0, walk.mX,
                                     walk.mY, out, out);
        else if (rotate)
            DDImageBlitters::BltRotated(screen.mView, sprite.mImage.get(), static_cast<float>(walk.mX),
                                        static_cast<float>(walk.mY), Rect(0, 0, 256, 256), screenRect, white,
                                        DrawModeNormal, angle, 128.0f, 128.0f);
        else
            DDImageBlitters::StretchBlt(screen.mView, sprite.mImage.get(), Rect(walk.mX, walk.mY, 512, 512),
                                        Rect(0, 0, 256, 256), screenRect, white, DrawModeNormal);
        benchmark::ClobberMemory();
    }
    // Items are the out × out destination pixels covered per call: 65536 when rotated, 262144 when
    // stretched.
    state.SetItemsProcessed(state.iterations() * out * out);
}

void BM_DD_Stretched(benchmark::State& s) { Transformed(s, false, false); }
void BM_Pixman_Stretched(benchmark::State& s) { Transformed(s, false, true); }
void BM_DD_Rotated(benchmark::State& s) { Transformed(s, true, false); }
void BM_Pixman_Rotated(benchmark::State& s) { Transformed(s, true, true); }
// The only argument is the surface bits. These benchmarks never read a sprite size.
BENCHMARK(BM_DD_Stretched)->Arg(32)->Arg(16);
BENCHMARK(BM_Pixman_Stretched)->Arg(32)->Arg(16);
BENCHMARK(BM_DD_Rotated)->Arg(32)->Arg(16);
BENCHMARK(BM_Pixman_Rotated)->Arg(32)->Arg(16);
} // namespace

BENCHMARK_MAIN();

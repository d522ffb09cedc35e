// The room frame at 1024x768 drawn on a headless 32-bit display through the 3D path (the texture
// renderer over SDL's software renderer) beside the 2D path (the software blitters), and, as the
// peer, by SDL's software renderer called directly with the same copies.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "framework/app/LumoAppBase.h"
#include "framework/base/types/Color.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace Lumo;

namespace
{
// Screen size shared by the framework paths and the SDL peer; the background is drawn at exactly
// this size, and the sprite grid and particle positions are laid out to fit inside it.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// For sprites, mX and mY are the top-left corner; for particles, they are the centre, since 8 is
// subtracted at draw time. mAngle is in radians (the peer converts it to degrees), and mAlpha runs
// from 0 to 255.
struct Sprite
{
    float mX, mY, mAngle;
    int mAlpha;
};

// The room: an opaque background, 25 alpha sprites over about 60% of the screen, 300 rotated
// particles.
struct Room
{
    // All three pictures are row-major 32-bit ARGB, indexed as y * width + x, with sizes 1024x768,
    // 160x118 and 16x16.
    std::vector<uint32_t> mBackground, mSprite, mParticle;
    std::vector<Sprite> mSprites, mParticles;

    Room()
    {
        // Each background pixel is opaque. Red rises with x, green rises with y, and blue is the
        // low byte of x ^ y. For example, at x = 512, red is 512 * 255 / 1024 = 127.
        mBackground.resize(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                mBackground[static_cast<size_t>(y) * kWidth + x] =
                    0xFF000000u | static_cast<uint32_t>(x * 255 / kWidth) << 16 |
                    static_cast<uint32_t>(y * 255 / kHeight) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
        // These sizes must match the ones passed to MakeImage and to the peer's textures below, or
        // the pixels would be read with the wrong stride.
        mSprite = Round(160, 118, 0xFFE0A0);
        mParticle = Round(16, 16, 0xFFC080);
        for (int i = 0; i < 25; ++i)
            mSprites.push_back({80 + (i % 5) * 200.0f - 80, 60 + (i / 5) * 150.0f - 59, 0, 255});
        // A fixed seed gives every run and every path the same 300 particles.
        std::mt19937 random(1);
        for (int i = 0; i < 300; ++i)
        {
            const float x = static_cast<float>(random() % kWidth);
            const float y = static_cast<float>(random() % kHeight);
            // random() % 628 / 100 gives 0.00 to 6.27 radians, just under a full turn.
            const float angle = static_cast<float>(random() % 628) / 100.0f;
            // Particle alpha falls between 128 and 255.
            const int alpha = 128 + static_cast<int>(random() % 128);
            mParticles.push_back({x, y, angle, alpha});
        }
    }

    // Round draws an ellipse filling w x h. Here d is the distance from the centre, scaled so the
    // inscribed ellipse's edge is 1. Alpha is full below 0.8, fades linearly to 0 at 1, and is 0
    // outside. For example, d = 0.9 gives 0.1 / 0.2 * 255 = 127.
    static std::vector<uint32_t> Round(int w, int h, uint32_t rgb)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const float d = std::hypot((x + 0.5f - w / 2.0f) / (w / 2.0f), (y + 0.5f - h / 2.0f) / (h / 2.0f));
                const int a = d < 0.8f ? 255 : d < 1.0f ? static_cast<int>((1.0f - d) / 0.2f * 255) : 0;
                pixels[static_cast<size_t>(y) * w + x] =
                    static_cast<uint32_t>(a) << 24 | (rgb ^ static_cast<uint32_t>((x * 3) ^ y));
            }
        return pixels;
    }
};

// Wraps the pixels in an image hosted by the given app. The caller owns the result, and w and h
// must match the vector's size.
std::unique_ptr<MemoryImage> MakeImage(ImageHost* host, const std::vector<uint32_t>& pixels, int w, int h)
{
    auto image = std::make_unique<MemoryImage>(host);
    image->SetBits(pixels.data(), w, h);
    return image;
}

// use3D is the only difference between the two framework rows. Each iteration draws one full frame
// (background, 25 sprites, 300 particles) into the screen image and then redraws.
void DrawRoomFrame(benchmark::State& state, bool use3D)
{
    const Room room;
    LumoAppBase app;
    app.mWidth = kWidth;
    app.mHeight = kHeight;
    app.mDDInterface = std::make_unique<DDInterface>(&app);
    app.mDDInterface->SetDevice(std::make_unique<HeadlessDisplayDevice>());
    app.mDDInterface->mIs3D = use3D;
    // If Init fails, the benchmark is skipped with the interface's own error text and the timing
    // loop never runs.
    if (app.mDDInterface->Init(nullptr, true) != RESULT_OK)
    {
        state.SkipWithError(app.mDDInterface->mErrorText.c_str());
        return;
    }
    {
        // The inner scope ends the images' lives while the display interface still exists, before
        // the reset below.
        auto background = MakeImage(&app, room.mBackground, kWidth, kHeight);
        background->mTextureFlags = TextureFlagA8R8G8B8;
        auto sprite = MakeImage(&app, room.mSprite, 160, 118);
        auto particle = MakeImage(&app, room.mParticle, 16, 16);
        for (auto _ : state)
        {
            Graphics g(app.mDDInterface->GetScreenImage());
            g.DrawImage(background.get(), 0, 0);
            for (const Sprite& s : room.mSprites)
                g.DrawImage(sprite.get(), static_cast<int>(s.mX), static_cast<int>(s.mY));
            // Colorizing is on only for the particles, so each one's colour carries its alpha,
            // mirroring the peer's alpha mod.
            g.SetColorizeImages(true);
            for (const Sprite& p : room.mParticles)
            {
                g.SetColor(Color(255, 255, 255, p.mAlpha));
                // Subtracting 8 (half of 16) puts the particle's centre at (mX, mY), and the
                // rotation turns about the image's centre (8, 8).
                g.DrawImageRotatedF(particle.get(), p.mX - 8, p.mY - 8, p.mAngle, 8, 8);
            }
            app.mDDInterface->Redraw();
            // ClobberMemory keeps the frame's writes from being treated as dead.
            benchmark::ClobberMemory();
        }
    }
    app.mDDInterface.reset();
    // The iteration count as a rate gives frames per second.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RoomFrame2D(benchmark::State& state) { DrawRoomFrame(state, false); }
void BM_RoomFrame3D(benchmark::State& state) { DrawRoomFrame(state, true); }

// The peer: SDL's software renderer given the same frame as copies.
void BM_RoomFrameSdlPeer(benchmark::State& state)
{
    const Room room;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    // Creates a static ARGB8888 texture whose row pitch is w * 4 bytes.
    auto texture = [&](const std::vector<uint32_t>& pixels, int w, int h) {
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
        return t;
    };
    SDL_Texture* background = texture(room.mBackground, kWidth, kHeight);
    // The background is copied without blending, matching its opaque pixels; the sprites and
    // particles blend.
    SDL_SetTextureBlendMode(background, SDL_BLENDMODE_NONE);
    SDL_Texture* sprite = texture(room.mSprite, 160, 118);
    SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
    SDL_Texture* particle = texture(room.mParticle, 16, 16);
    SDL_SetTextureBlendMode(particle, SDL_BLENDMODE_BLEND);
    for (auto _ : state)
    {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        for (const Sprite& s : room.mSprites)
        {
            const SDL_FRect dest{s.mX, s.mY, 160, 118};
            SDL_RenderCopyF(renderer, sprite, nullptr, &dest);
        }
        for (const Sprite& p : room.mParticles)
        {
            const SDL_FRect dest{p.mX - 8, p.mY - 8, 16, 16};
            // One particle texture is shared, so its alpha mod is set again before each copy.
            SDL_SetTextureAlphaMod(particle, static_cast<Uint8>(p.mAlpha));
            // Multiplying by 57.29578 converts radians to the degrees SDL expects. A null centre
            // rotates about the middle of dest, like (8, 8) on the framework path.
            SDL_RenderCopyExF(renderer, particle, nullptr, &dest, p.mAngle * 57.29578, nullptr, SDL_FLIP_NONE);
        }
        // Flushing makes the renderer carry out the batched copies within the timed iteration.
        SDL_RenderFlush(renderer);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
} // namespace

// Times are reported in milliseconds per frame.
BENCHMARK(BM_RoomFrame2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomFrame3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomFrameSdlPeer)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

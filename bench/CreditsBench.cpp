// The credits' burning name: a twelve-letter name at full burn on the credits picture, the
// credit line's update and draw into a 1024 x 768 display image, as the credits screen runs them
// every frame. Beside it SDL's software renderer draws the same particles (the same letter
// images, tinted, additive, scaled) over the same picture into a surface of that size.
#include "animation/ParticleEmitter.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ResourceManager.h"
#include "game/base/GameResources.h"
#include "game/screens/Credits.h"
#include "platform/ClockSource.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

namespace
{
// Both the display image and the SDL target surface use this size, so the two draw paths fill the
// same number of pixels.
constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
const char* const kName = "Orla Venmarch";  // twelve letters
// The fade line burns at its height from tick 330 to 540.
constexpr int kBurnStart = 330;
// CreditLineUpdateAndDraw rebuilds the line once its counter reaches kBurnEnd - 10 (530), so every
// timed update falls inside the burn.
constexpr int kBurnEnd = 540;

// BenchClock is listed as a base before LumoAppBase, so the clock is constructed before SetClock
// receives its address and is destroyed only after LumoAppBase's destructor has run.
struct BenchClock
{
    Platform::FakeClock mBenchClock{1000};
};

// A headless 32-bit display with the sample data's fonts bound.
class BenchApp : private BenchClock, public Lumo::LumoAppBase
{
public:
    // mReady is true only if the manifest, the "Init" group and the binding all succeed. The &&
    // chain skips the later steps after the first failure.
    BenchApp()
    {
        SetClock(&mBenchClock);
        mPrimaryThreadId = std::this_thread::get_id();
        mWidth = kScreenW;
        mHeight = kScreenH;
        mColorDepth = 32;
        GetImageRegistry().mLoadImageFile = Lumo::LoadImageFile;
        mDDInterface = std::make_unique<Lumo::DDInterface>(this);
        mDDInterface->SetDevice(std::make_unique<Lumo::HeadlessDisplayDevice>(Lumo::HeadlessDisplayParams()));
        mDDInterface->Init(nullptr, false);
        Platform::SetWorkingFolder(LUMO_SAMPLE_DATA);
        mResources = std::make_unique<Lumo::ResourceManager>(this);
        mReady = mResources->LoadManifest("properties\\resources.xml") && mResources->LoadResources("Init") &&
                 BindInitResources(mResources.get());
        mScreen = std::make_unique<Lumo::DDImage>(mDDInterface.get());
        mScreen->Create(kScreenW, kScreenH);
        // mBackground deletes whatever GetImage returns. It may be null, and every benchmark
        // checks for that before drawing.
        mBackground.reset(GetImage("images/credits"));
    }
    // Teardown runs in roughly the reverse order of setup. mScreen was created from mDDInterface,
    // so the images and resources are released before the display interface is reset last.
    ~BenchApp() override
    {
        mBackground.reset();
        mScreen.reset();
        mResources->DeleteGroup("");
        mResources.reset();
        FONT_HUNGARR = nullptr;
        GetImageRegistry().DeleteAllSharedImages();
        mDDInterface.reset();
    }

    std::unique_ptr<Lumo::ResourceManager> mResources;
    std::unique_ptr<Lumo::DDImage> mScreen;
    std::unique_ptr<Lumo::DDImage> mBackground;
    bool mReady = false;
};

// A fade line run up to its full burn.
std::unique_ptr<Credits::FadeCreditAnim> BurningLine()
{
    // The line is started and then updated kBurnStart + 60 = 390 times, which puts it past tick
    // 330, where the burn begins.
    auto line = std::make_unique<Credits::FadeCreditAnim>("Producer", kName);
    line->Start();
    for (int tick = 0; tick < kBurnStart + 60; ++tick)
        line->Update();
    return line;
}

// Adds up mCount over every emitter of the line's particle manager. The result is the live
// particle total reported in the counters.
int LiveParticles(Credits::CreditAnimation& line)
{
    int count = 0;
    LumoAnimation::ParticleManager* particles = line.GetParticles();
    for (int i = 0; i < particles->GetCount(); ++i)
        count += particles->GetEmitter(i)->mCount;
    return count;
}

// Each iteration times one update, one background draw and one line draw. When the line nears the
// end of its burn or leaves phase 1, a fresh burning line is built with the timer paused, so the
// 390 setup updates are not counted. The particles counter keeps the last iteration's count.
void CreditLineUpdateAndDraw(benchmark::State& state)
{
    BenchApp app;
    if (!app.mReady || !app.mBackground)
        return state.SkipWithError("no sample data: build the target sample_data");
    auto line = BurningLine();
    Lumo::Graphics g(app.mScreen.get());
    int particles = 0;
    for (auto _ : state)
    {
        if (line->GetCounter() >= kBurnEnd - 10 || line->GetPhase() != 1)
        {
            state.PauseTiming();
            line = BurningLine();
            state.ResumeTiming();
        }
        line->Update();
        // The background is redrawn first on every frame, so the particles land on a fresh picture
        // and not on top of the previous frame.
        g.DrawImage(app.mBackground.get(), 0, 0);
        line->Draw(&g);
        particles = LiveParticles(*line);
    }
    state.counters["particles"] = particles;
}
BENCHMARK(CreditLineUpdateAndDraw)->Unit(benchmark::kMicrosecond);

// SDL's software renderer: the background, then every particle of the same line as its letter
// image tinted and scaled about its centre, added.
void SdlSoftwareDraw(benchmark::State& state)
{
    BenchApp app;
    if (!app.mReady || !app.mBackground)
        return state.SkipWithError("no sample data: build the target sample_data");
    // The line is never updated here, so every iteration draws the same frozen particle state.
    auto line = BurningLine();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    // Wraps a MemoryImage's pixels in a surface with a pitch of width × 4 bytes and makes a
    // texture from it. The texture holds its own copy, so the temporary surface can be freed at
    // once.
    auto texture = [renderer](Lumo::Image* image) {
        auto* memory = dynamic_cast<Lumo::MemoryImage*>(image);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(memory->GetBits(), memory->GetWidth(),
                                                                  memory->GetHeight(), 32, memory->GetWidth() * 4,
                                                                  SDL_PIXELFORMAT_ARGB8888);
        SDL_Texture* made = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
        return made;
    };
    SDL_Texture* background = texture(app.mBackground.get());
    LumoAnimation::ParticleManager* particles = line->GetParticles();
    std::vector<SDL_Texture*> letters;
    for (int i = 0; i < particles->GetCount(); ++i)
    {
        // Each emitter gets one texture built from its letter image, set to additive blending to
        // match the burn.
        letters.push_back(texture(particles->GetEmitter(i)->mParams.mImage));
        SDL_SetTextureBlendMode(letters.back(), SDL_BLENDMODE_ADD);
    }
    for (auto _ : state)
    {
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        for (int i = 0; i < particles->GetCount(); ++i)
        {
            const LumoAnimation::ParticleEmitter& emitter = *particles->GetEmitter(i);
            Lumo::Image* image = emitter.mParams.mImage;
            for (int k = 0; k < emitter.mCount; ++k)
            {
                const LumoAnimation::Particle& p = emitter.mParticles[static_cast<size_t>(k)];
                // Clamps a 0 to 1 channel into a byte. For example, 0.5 gives 127.5, which
                // truncates to 127, and anything at or below 0 gives 0.
                auto byte = [](float v) { return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255); };
                SDL_SetTextureColorMod(letters[static_cast<size_t>(i)], byte(p.mRed), byte(p.mGreen), byte(p.mBlue));
                SDL_SetTextureAlphaMod(letters[static_cast<size_t>(i)], byte(p.mAlpha));
                const float w = static_cast<float>(image->GetWidth()) * p.mSize;
                const float h = static_cast<float>(image->GetHeight()) * p.mSize;
                // The destination rectangle is centred on the particle. A 20-pixel-wide letter at
                // size 1.5 spans 30 pixels and starts 15 pixels left of the particle's x plus the
                // emitter offset.
                const SDL_FRect to{p.mX + emitter.mOffsetX - w / 2, p.mY + emitter.mOffsetY - h / 2, w, h};
                SDL_RenderCopyF(renderer, letters[static_cast<size_t>(i)], nullptr, &to);
            }
        }
        // Flushing makes the renderer carry out its batched copies inside the timed iteration.
        SDL_RenderFlush(renderer);
    }
    state.counters["particles"] = LiveParticles(*line);
    // The textures are destroyed before their renderer, and the renderer before the surface it
    // draws into.
    for (SDL_Texture* letter : letters)
        SDL_DestroyTexture(letter);
    SDL_DestroyTexture(background);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK(SdlSoftwareDraw)->Unit(benchmark::kMicrosecond);

// Our draw alone, beside the peer's.
void CreditLineDraw(benchmark::State& state)
{
    BenchApp app;
    if (!app.mReady || !app.mBackground)
        return state.SkipWithError("no sample data: build the target sample_data");
    auto line = BurningLine();
    Lumo::Graphics g(app.mScreen.get());
    // The line is not updated here either, so this case draws the same frozen particles as
    // SdlSoftwareDraw and the two timings can be set side by side.
    for (auto _ : state)
    {
        g.DrawImage(app.mBackground.get(), 0, 0);
        line->Draw(&g);
    }
    state.counters["particles"] = LiveParticles(*line);
}
BENCHMARK(CreditLineDraw)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

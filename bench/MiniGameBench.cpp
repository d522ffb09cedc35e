// A frame of the sample alchemy room (update and draw into a 1024 x 768 image) with its fire,
// a burst of sparks and the smoke of a failed pour, beside SDL's software renderer drawing the
// same pictures at the same places and one textured quad per live particle. Target: under 2 ms.
#include "SdlSoftwarePeer.h"

#include "animation/AnimationDisplay.h"
#include "animation/ParticleEmitter.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ImageLib.h"
#include "game/minigames/alchemy/AlchemyGameRoom.h"
#include "platform/Files.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Every so many frames the room fails and succeeds once more, so smoke and sparks keep going.
constexpr int kEffectPeriod = 150;

struct Bench
{
    Lumo::LumoAppBase mApp;
    std::string mStartFolder = Platform::WorkingFolder();
    std::unique_ptr<GameScreens::AlchemyGameRoom> mRoom;

    Bench()
    {
        mApp.mWidth = kWidth;
        mApp.mHeight = kHeight;
        Platform::SetWorkingFolder(LUMO_SAMPLE_DATA);
        mRoom = std::make_unique<GameScreens::AlchemyGameRoom>();
        mRoom->MouseUpButton(0, 0, 0, 1);
        for (int i = 0; i < 60; ++i)
            mRoom->Update();
        Effects();
    }
    ~Bench()
    {
        mRoom.reset();
        Platform::SetWorkingFolder(mStartFolder);
    }

    void Effects()
    {
        mRoom->OnExperimentFailed();
        mRoom->OnExperimentSucceeded(300.0, 300.0);
    }

    // The sprites of the room's layers that show a picture, in drawing order.
    std::vector<LumoAnimation::CSprite*> Sprites()
    {
        std::vector<LumoAnimation::CSprite*> sprites;
        for (const LumoAnimation::DisplayLayerEntry& entry : mRoom->GetDisplay()->GetEntries())
        {
            LumoAnimation::CSprite* camera = entry.mLayer->GetCamera();
            for (int i = 0; camera && i < camera->GetChildCount(); ++i)
                if (LumoAnimation::CSprite* sprite = camera->GetChild(i); sprite->GetImage().GetMemoryImage())
                    sprites.push_back(sprite);
        }
        return sprites;
    }
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

Uint8 Channel(float value)
{
    return static_cast<Uint8>(255.0f * std::clamp(value, 0.0f, 1.0f));
}

int LiveParticles(LumoAnimation::ParticleManager& particles)
{
    int count = 0;
    for (int i = 0; i < particles.GetCount(); ++i)
        count += particles.GetEmitter(i)->mCount;
    return count;
}

void AlchemyFrame(benchmark::State& state)
{
    Bench& bench = TheBench();
    auto screen = std::make_unique<Lumo::MemoryImage>(nullptr);
    screen->Create(kWidth, kHeight);
    int frame = 0;
    for (auto _ : state)
    {
        if (++frame % kEffectPeriod == 0)
            bench.Effects();
        bench.mRoom->Update();
        Lumo::Graphics g(screen.get());
        bench.mRoom->Draw(&g);
        bench.mRoom->DrawOverlay(&g);
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = LiveParticles(*bench.mRoom->GetParticles());
}
BENCHMARK(AlchemyFrame)->Unit(benchmark::kMillisecond);

// The peer: the same pictures as textures, each drawn at its sprite's place, and the spark picture
// once per live particle with its colour and alpha; the particles move by the room's own update.
void SdlSoftwareFrame(benchmark::State& state)
{
    Bench& bench = TheBench();
    BenchSupport::SdlSoftwarePeer peer(kWidth, kHeight);
    SDL_Renderer* renderer = peer.Renderer();
    if (renderer == nullptr)
    {
        state.SkipWithError(SDL_GetError());
        return;
    }
    struct Quad
    {
        SDL_Texture* mTexture;
        SDL_Rect mPlace;
    };
    std::vector<Quad> quads;
    for (LumoAnimation::CSprite* sprite : bench.Sprites())
    {
        Lumo::MemoryImage* image = sprite->GetImage().GetMemoryImage();
        const Lumo::FPoint at = sprite->GetPosition(true);
        if (SDL_Texture* made = peer.Texture(image))
            quads.push_back({made, {static_cast<int>(at.mX) - image->GetWidth() / 2,
                                    static_cast<int>(at.mY) - image->GetHeight() / 2, image->GetWidth(),
                                    image->GetHeight()}});
    }
    std::unique_ptr<Lumo::ImageLib::Image> sparkBits(
        Lumo::LoadImageFile(std::string(LUMO_SAMPLE_DATA) + "/images/particles/minigame_spark.png", true));
    SDL_Texture* spark =
        sparkBits ? peer.Texture(sparkBits->mBits, sparkBits->mWidth, sparkBits->mHeight, SDL_BLENDMODE_ADD) : nullptr;
    LumoAnimation::ParticleManager& particles = *bench.mRoom->GetParticles();
    int frame = 0;
    for (auto _ : state)
    {
        if (++frame % kEffectPeriod == 0)
            bench.Effects();
        particles.UpdateAll(0.01f);
        for (const Quad& quad : quads)
            SDL_RenderCopy(renderer, quad.mTexture, nullptr, &quad.mPlace);
        for (int e = 0; spark && e < particles.GetCount(); ++e)
        {
            const LumoAnimation::ParticleEmitter& emitter = *particles.GetEmitter(e);
            for (int i = 0; i < emitter.mCount; ++i)
            {
                const LumoAnimation::Particle& p = emitter.mParticles[static_cast<size_t>(i)];
                const int size = static_cast<int>(16 * p.mSize);
                const SDL_Rect place{static_cast<int>(p.mX) - size / 2, static_cast<int>(p.mY) - size / 2, size, size};
                SDL_SetTextureColorMod(spark, Channel(p.mRed), Channel(p.mGreen), Channel(p.mBlue));
                SDL_SetTextureAlphaMod(spark, Channel(p.mAlpha));
                SDL_RenderCopy(renderer, spark, nullptr, &place);
            }
        }
        SDL_RenderFlush(renderer);
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = LiveParticles(particles);
    state.counters["pictures"] = static_cast<double>(quads.size());
}
BENCHMARK(SdlSoftwareFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

// A frame of two mini-games on the sample data: the cups shuffling and the fuse box with its
// fuses burning, each room's tick and its display drawn into a 1024 x 768 image, beside SDL's
// software renderer drawing the same pictures (the backdrop and the moving pieces) each frame.
// Target: under 2 ms a frame. Run from the source tree's root, after the sample_data target.
#include "SdlSoftwarePeer.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/Sprite.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/minigames/cups/CNBGameRoom.h"
#include "game/minigames/fusebox/FuzeBoxGameRoom.h"
#include "platform/Files.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct App
{
    Lumo::LumoAppBase mApp;
    App()
    {
        mApp.mWidth = kWidth;
        mApp.mHeight = kHeight;
        Platform::SetWorkingFolder(LUMO_SAMPLE_DATA);
    }
};

App& TheApp()
{
    static App app;
    return app;
}

// The cups after the start click, shuffling at the hardest level.
std::unique_ptr<GameScreens::CNBGameRoom> ShufflingCups()
{
    TheApp();
    auto room = std::make_unique<GameScreens::CNBGameRoom>();
    room->Resize(0, 0, kWidth, kHeight);
    room->MouseUpButton(1, 1, 0, 1);
    for (int i = 0; i < 200 && room->GetState() != 1; ++i)
        room->Update();
    room->MouseUpButton(1, 1, 0, 1);
    for (int i = 0; i < 400 && room->GetState() != 5; ++i)
        room->Update();
    return room;
}

// The fuse box under test with nothing wired: every terminal that needs a wire burns.
std::unique_ptr<GameScreens::FuzeBoxGameRoom> BurningFuseBox()
{
    TheApp();
    auto room = std::make_unique<GameScreens::FuzeBoxGameRoom>();
    room->Resize(0, 0, kWidth, kHeight);
    room->SetState(GameScreens::FuzeBoxGameRoom::Testing);
    for (int i = 0; i < 850; ++i)
        room->Update();
    return room;
}

template <class Room>
void Frames(benchmark::State& state, Room& room)
{
    Lumo::MemoryImage screen(nullptr);
    screen.Create(kWidth, kHeight);
    for (auto _ : state)
    {
        room.Update();
        Lumo::Graphics g(&screen);
        room.GetDisplay()->Draw(&g);
        benchmark::DoNotOptimize(screen.GetBits());
    }
}

void CupsShuffling(benchmark::State& state)
{
    auto room = ShufflingCups();
    if (room->GetState() != 5)
        state.SkipWithError("the cups never shuffled: is the sample data there?");
    Frames(state, *room);
}

void FuseBoxBurning(benchmark::State& state)
{
    auto room = BurningFuseBox();
    Frames(state, *room);
}

// SDL's software renderer drawing the backdrop and the pieces, each a texture of the same pixels.
void SdlFrame(benchmark::State& state, LumoAnimation::CAnimationDisplay& display, const char* backdrop,
              const std::vector<LumoAnimation::CSprite*>& pieces)
{
    BenchSupport::SdlSoftwarePeer peer(kWidth, kHeight);
    SDL_Renderer* renderer = peer.Renderer();
    if (!renderer)
    {
        state.SkipWithError(SDL_GetError());
        return;
    }
    auto texture = [&](LumoAnimation::CSprite* sprite) {
        return peer.Texture(sprite ? sprite->GetImage().GetMemoryImage() : nullptr);
    };
    SDL_Texture* back = texture(display.FindSprite(backdrop));
    std::vector<SDL_Texture*> textures;
    for (LumoAnimation::CSprite* piece : pieces)
        textures.push_back(texture(piece));
    int frame = 0;
    for (auto _ : state)
    {
        SDL_RenderCopy(renderer, back, nullptr, nullptr);
        for (size_t i = 0; i < textures.size(); ++i)
        {
            int w = 0, h = 0;
            SDL_QueryTexture(textures[i], nullptr, nullptr, &w, &h);
            const SDL_Rect at{400 + static_cast<int>(i) * 70 + frame % 40, 300 + static_cast<int>(i % 3) * 60, w, h};
            SDL_RenderCopy(renderer, textures[i], nullptr, &at);
        }
        SDL_RenderFlush(renderer);
        ++frame;
        benchmark::DoNotOptimize(peer.Pixels());
    }
}

void CupsShufflingSdl(benchmark::State& state)
{
    auto room = ShufflingCups();
    std::vector<LumoAnimation::CSprite*> pieces;
    std::vector<std::unique_ptr<LumoAnimation::CSprite>> owned;
    for (const char* name : {"CupClosed", "CupClosed", "CupClosed"})
    {
        owned.emplace_back(room->GetDisplay()->GetRepository()->Create(name, nullptr));
        pieces.push_back(owned.back().get());
    }
    SdlFrame(state, *room->GetDisplay(), "backdrop", pieces);
}

void FuseBoxBurningSdl(benchmark::State& state)
{
    auto room = BurningFuseBox();
    std::vector<LumoAnimation::CSprite*> pieces;
    for (const char* name : {"c12", "c23", "c45", "c56", "c15", "c26", "Switch", "BurntFuses"})
        pieces.push_back(room->GetDisplay()->FindSprite(name));
    SdlFrame(state, *room->GetDisplay(), "backdrop", pieces);
}
} // namespace

BENCHMARK(CupsShuffling)->Unit(benchmark::kMicrosecond);
BENCHMARK(CupsShufflingSdl)->Unit(benchmark::kMicrosecond);
BENCHMARK(FuseBoxBurning)->Unit(benchmark::kMicrosecond);
BENCHMARK(FuseBoxBurningSdl)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

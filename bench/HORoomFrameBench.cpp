// A hidden-object room's frame at 1024 x 768 in software: the sample data's HUD, fonts and
// pictures, a room of 60 objects (a third of them rotated) on the sample background with its two
// particle effects, four found items flying off, 1,000 sand grains and a dissolving magnifier, the
// list in the drawer and the room's own pointer. Each frame is the widget manager's update tick,
// its fraction and the drawing of the whole screen into a memory image, as the game's loop does.
// Beside it SDL2's software renderer draws the same sprites (the same pixels, places, turns and
// blends; no text) into a surface of the same size. A third row is the room model's own update
// (the controller's fraction, which runs the model, the fly-offs and the sand).
//
// The scene is put back every 50 frames, outside the timing, so fly-offs and grains never run out.
#include "SampleResources.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/FileUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ResourceManager.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/rooms/GameView.h"
#include "game/rooms/MasterGameState.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/SandEffect.h"
#include "game/rooms/ho/HOGameRoom.h"
#include "game/rooms/ho/HORoomController.h"
#include "platform/Files.h"
#include "tests/game/base/QuietGameServices.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kObjects = 60;
constexpr int kGrains = 1000;
constexpr int kFlyOffs = 4;
constexpr int kRestoreEvery = 50;
const char* const kThings[] = {"float", "hook", "rope", "oar", "bucket", "crab", "lantern", "boot",
                               "anchor", "shell", "bottle", "compass", "map", "kettle", "net", "starfish"};

// The game state whose current room is the bench's room, with a charged hint.
class BenchState : public GameState::MasterGameState
{
public:
    GameScreens::GameRoom* GetCurrentRoom() override { return mRoom; }
    int GetHintCharge() override { return 100; }
    GameScreens::GameRoom* mRoom = nullptr;
};

class BenchServices : public LumoTest::QuietGameServices
{
public:
    GameState::MasterGameState* GetGameState() override { return &mState; }
    GameScreens::GameView* GetGameView() override { return mView; }
    BenchState mState;
    GameScreens::GameView* mView = nullptr;
};

struct Scene
{
    std::string mError;
    std::string mFolder;
    Lumo::LumoAppBase mApp;
    std::unique_ptr<Lumo::ResourceManager> mResources;
    BenchServices mServices;
    std::unique_ptr<GameScreens::GameView> mView;
    std::unique_ptr<GameScreens::HOGameRoom> mRoom;
    std::unique_ptr<Lumo::MemoryImage> mScreen;
    std::vector<LumoAnimation::CAnimationObject> mFlyOffs;
    std::vector<float> mFlyOffTimes;
    std::unique_ptr<GameState::SandEffect> mSand;

    Scene()
    {
        mApp.mWidth = 1024;
        mApp.mHeight = 768;
        // The players' file and the rest of the application data stay out of the sample data.
        mError = BenchSupport::UseSampleResources(mApp, mResources, mFolder);
        if (!mError.empty())
            return;
        Lumo::SetGameServices(&mServices);
        std::string body;
        for (int i = 0; i < kObjects; ++i)
        {
            const std::string thing = kThings[i % 16];
            body += "  <CAnimationObject name=\"" + thing + std::to_string(i / 16) + "\" path=\"images/rooms/net_loft/" +
                    thing + "\" position=\"" + std::to_string(60 + (i * 173) % 900) + "," +
                    std::to_string(60 + (i * 97) % 480) + "\"" + (i % 3 == 0 ? " rotation=\"25\"" : "") + "/>\n";
        }
        body += "  <Particle path=\"data/particles/loft_dust.psi\" layer=\"1\"/>\n"
                "  <Particle path=\"data/particles/loft_glint.psi\" layer=\"2\" animated=\"true\"/>\n";
        std::ofstream(mFolder + "/room.xml") << "<?xml version=\"1.0\"?>\n<Room background_path=\"images/rooms/"
                                                "net_loft/backdrop\" items_needed=\"15\">\n"
                                             << body << "</Room>\n";
        std::ofstream(mFolder + "/room.lua") << "SetLayout('" << mFolder << "/room.xml')\n";

        mView = std::make_unique<GameScreens::GameView>(&mServices.mState);
        mServices.mView = mView.get();
        mRoom = std::make_unique<GameScreens::HOGameRoom>();
        mRoom->LoadRoom(mFolder + "/room");
        mServices.mState.mRoom = mRoom.get();
        mApp.mWidgetManager->SetDisplayRects(Lumo::Rect(0, 0, 1024, 768), Lumo::Rect(0, 0, 1024, 768));
        mApp.mWidgetManager->AddWidget(mView.get());
        mView->SwitchRoom();
        mView->ShowHUDHOListMode();
        GameState::RoomModel& model = *mRoom->GetModel();
        for (int i = 0; i < 5000 && model.IsLoading(); ++i)
        {
            model.UpdateFraction(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        mRoom->GetController()->UpdateFraction(1.0f);
        if (model.IsLoading() || model.GetObjects().size() != kObjects)
        {
            mError = "the bench room did not load";
            return;
        }
        // The drawer slides up and lists the room.
        for (int i = 0; i < 20; ++i)
            mApp.mWidgetManager->UpdateFrame();
        auto& controller = static_cast<GamePlay::HORoomController&>(*mRoom->GetController());
        for (int i = 0; i < kFlyOffs; ++i)
            controller.OnItemFound(7 + 11 * i);
        for (int i = 0; i < 40; ++i)
            controller.UpdateFraction(1.0f);
        model.ShowMagnifier(700, 300);
        GameState::SandEffect& sand = *model.GetSand();
        for (int i = 0; i < kGrains; ++i)
            sand.AddSandParticle(100 + (i * 389) % 820, 80 + (i * 211) % 560, Lumo::FloatColor(1.0f, 0.7f, 0.4f, 1.0f));
        mFlyOffs = model.mFlyOffList;
        mFlyOffTimes = model.mFlyOffTimes;
        mSand = std::make_unique<GameState::SandEffect>(sand);
        mScreen = std::make_unique<Lumo::MemoryImage>(nullptr);
        mScreen->Create(1024, 768);
        mApp.mWidgetManager->mScreenImage = mScreen.get();
        mApp.mWidgetManager->mMouseX = 600;
        mApp.mWidgetManager->mMouseY = 400;
        mApp.SetCursor(11);
    }

    ~Scene()
    {
        if (mApp.mWidgetManager)
        {
            mApp.mWidgetManager->mScreenImage = nullptr;
            mApp.mWidgetManager->RemoveAllWidgets(false, false);
        }
        Lumo::SetGameServices(nullptr);
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder);
    }

    // Every so many frames, outside the timing, the fly-offs and grains come back.
    void RestoreNowAndThen(benchmark::State& state, int frame)
    {
        if (frame % kRestoreEvery != 0)
            return;
        state.PauseTiming();
        Restore();
        state.ResumeTiming();
    }

    void Restore()
    {
        GameState::RoomModel& model = *mRoom->GetModel();
        model.mFlyOffList = mFlyOffs;
        model.mFlyOffTimes = mFlyOffTimes;
        *model.GetSand() = *mSand;
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_HORoomFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.mError.empty())
        return state.SkipWithError(scene.mError.c_str());
    Lumo::WidgetManager& manager = *scene.mApp.mWidgetManager;
    int frame = 0;
    for (auto _ : state)
    {
        scene.RestoreNowAndThen(state, ++frame);
        manager.UpdateFrame();
        manager.UpdateFrameFraction(1.0f);
        manager.MarkAllDirty();
        manager.DrawScreen();
        benchmark::DoNotOptimize(scene.mScreen->GetBits());
    }
    state.counters["objects"] = kObjects;
    state.counters["grains"] = static_cast<double>(scene.mRoom->GetModel()->GetSand()->GetLiveCount());
}
BENCHMARK(BM_HORoomFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_HOModelUpdate(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.mError.empty())
        return state.SkipWithError(scene.mError.c_str());
    GamePlay::RoomController& controller = *scene.mRoom->GetController();
    int frame = 0;
    for (auto _ : state)
    {
        scene.RestoreNowAndThen(state, ++frame);
        controller.UpdateFraction(1.0f);
    }
}
BENCHMARK(BM_HOModelUpdate)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The peer: each picture of the frame as an SDL texture, drawn where and how the room draws it.
SDL_Texture* Texture(SDL_Renderer* renderer, Lumo::Image* image)
{
    auto* memory = dynamic_cast<Lumo::MemoryImage*>(image);
    if (!memory || memory->GetWidth() <= 0)
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(memory->GetBits(), memory->GetWidth(),
                                                              memory->GetHeight(), 32, memory->GetWidth() * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

void BM_SDLSoftwareSameSprites(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.mError.empty())
        return state.SkipWithError(scene.mError.c_str());
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    if (!renderer)
        return state.SkipWithError(SDL_GetError());
    struct Sprite
    {
        SDL_Texture* mTexture;
        SDL_FRect mRect;
        double mAngle;
        Uint8 mAlpha;
        bool mAdditive;
    };
    std::vector<Sprite> sprites;
    std::vector<SDL_Texture*> textures;
    auto add = [&](Lumo::Image* image, double x, double y, double scale, double degrees, int alpha, bool additive,
                   bool centred) {
        SDL_Texture* texture = Texture(renderer, image);
        if (!texture)
            return;
        textures.push_back(texture);
        const float w = static_cast<float>(image->GetWidth() * scale);
        const float h = static_cast<float>(image->GetHeight() * scale);
        const float left = static_cast<float>(centred ? x - w / 2 : x);
        const float top = static_cast<float>(centred ? y - h / 2 : y);
        sprites.push_back({texture, {left, top, w, h}, degrees, static_cast<Uint8>(alpha), additive});
    };
    GameState::RoomModel& model = *scene.mRoom->GetModel();
    add(model.GetBackground(), 0.0f, 0.0f, 1.0f, 0.0, 255, false, false);
    for (const auto& object : model.GetObjects())
        if (object.isVisible())
            add(object.GetMemoryImage(), object.GetPosition().mX, object.GetPosition().mY, 1,
                object.GetRotationDegrees(), 255, false, true);
    for (const auto& flyOff : scene.mFlyOffs)
        add(flyOff.GetMemoryImage(), 512, 384, 1.25f, flyOff.GetRotationDegrees(), 160, false, true);
    // The grains share one texture, tinted and added like the room's.
    Lumo::SharedImageHandle grainImage = scene.mApp.GetSharedImage("images/particles/sand_particle");
    SDL_Texture* grain = Texture(renderer, grainImage.GetImage());
    if (grain)
    {
        textures.push_back(grain);
        SDL_SetTextureBlendMode(grain, SDL_BLENDMODE_ADD);
        SDL_SetTextureColorMod(grain, 255, 178, 102);
    }
    add(IMAGE_ROOM_GUI_VELL_HO_LIST_PANE, 0, 627, 1, 0, 255, false, false);
    add(IMAGE_ROOM_GUI_VELL_MENU_BUTTON, 923, 601, 1, 0, 255, false, false);
    add(IMAGE_ROOM_GUI_MAP_BUTTON, 955, 684, 1, 0, 255, false, false);
    add(IMAGE_ROOM_GUI_VELL_HINT_BUTTON, 0, 687, 1, 0, 255, false, false);
    add(IMAGE_CURSOR_POINTER, 600, 400, 1, 0, 255, false, true);
    const auto& grains = scene.mSand->GetParticles();
    const size_t live = scene.mSand->GetLiveCount();
    const float gw = static_cast<float>(scene.mSand->GrainWidth());
    const float gh = static_cast<float>(scene.mSand->GrainHeight());
    for (auto _ : state)
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        // Background and objects, then the grains, then the fly-offs and the HUD above them.
        const size_t scenery = 1 + model.GetObjects().size();
        for (size_t i = 0; i < sprites.size(); ++i)
        {
            if (i == scenery && grain)
                for (size_t g = 0; g < live; ++g)
                {
                    const SDL_FRect r{grains[g].mX - gw / 2, grains[g].mY - gh / 2, gw, gh};
                    SDL_RenderCopyF(renderer, grain, nullptr, &r);
                }
            const Sprite& s = sprites[i];
            SDL_SetTextureAlphaMod(s.mTexture, s.mAlpha);
            SDL_RenderCopyExF(renderer, s.mTexture, nullptr, &s.mRect, s.mAngle, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(target->pixels);
    }
    state.counters["sprites"] = static_cast<double>(sprites.size() + live);
    for (SDL_Texture* t : textures)
        SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_SDLSoftwareSameSprites)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();

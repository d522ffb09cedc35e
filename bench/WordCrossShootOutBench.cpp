// A frame of two mini-games on the sample data, as the game's loop runs it: the widget manager's
// update and the whole screen drawn into a 1024 x 768 image. The word cross shows its grid and
// list with a word held over a slot that fits it, as the preview; the shoot-out has all seven
// gangsters up and a gun's smoke going. Beside each, SDL's software renderer draws the same
// pictures at the same places (each tile and each smoke puff a quad; no text).
// Target: under 2 ms a frame.
#include "SampleResources.h"
#include "SdlSoftwarePeer.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/ParticleEmitter.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ResourceManager.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/minigames/shootout/ShootOutGameRoom.h"
#include "game/minigames/wordcross/WordCrossGameRoom.h"
#include "platform/Files.h"
#include "tests/game/base/QuietGameServices.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// A gun fires its smoke this often, so that puffs of every age are on screen.
constexpr int kSmokePeriod = 40;
constexpr char kSmoke[] = "data/particles/small_shot_smoke.psi";

// The application with the sample resources bound and the screen an image.
struct Screen
{
    std::string mError;
    std::string mStartFolder = Platform::WorkingFolder();
    std::string mDataFolder;
    Lumo::LumoAppBase mApp;
    std::unique_ptr<Lumo::ResourceManager> mResources;
    LumoTest::QuietGameServices mServices;
    Lumo::MemoryImage mImage{nullptr};
    std::unique_ptr<Lumo::Widget> mOwned;

    Screen()
    {
        mApp.mWidth = kWidth;
        mApp.mHeight = kHeight;
        mError = BenchSupport::UseSampleResources(mApp, mResources, mDataFolder);
        if (!mError.empty())
            return;
        Lumo::SetGameServices(&mServices);
        mImage.Create(kWidth, kHeight);
        Manager().SetDisplayRects(Lumo::Rect(0, 0, kWidth, kHeight), Lumo::Rect(0, 0, kWidth, kHeight));
        Manager().mScreenImage = &mImage;
    }
    ~Screen()
    {
        Close();
        Manager().mScreenImage = nullptr;
        Lumo::SetGameServices(nullptr);
        Platform::SetWorkingFolder(mStartFolder);
        std::filesystem::remove_all(mDataFolder);
    }

    Lumo::WidgetManager& Manager() { return *mApp.mWidgetManager; }

    // The room alone on the screen. The shoot-out deletes itself once it leaves the screen.
    template <class Room>
    Room* Show(std::unique_ptr<Room> room, bool deletesItself)
    {
        Close();
        Room* raw = room.get();
        Manager().AddWidget(raw);
        if (deletesItself)
            room.release();
        else
            mOwned = std::move(room);
        return raw;
    }

    void Close()
    {
        Manager().RemoveAllWidgets(false, false);
        mApp.ProcessDeleteQueue();
        mOwned.reset();
    }

    void Frame()
    {
        Manager().UpdateFrame();
        Manager().MarkAllDirty();
        Manager().DrawScreen();
    }
};

Screen& TheScreen()
{
    static Screen screen;
    return screen;
}

std::nullptr_t Skip(benchmark::State& state, const char* why)
{
    state.SkipWithError(why);
    return nullptr;
}

// The room on the screen, its opening story clicked away.
template <class Room, class Opening>
Room* Open(Screen& screen, bool deletesItself, Opening opening)
{
    Lumo::SeedGlobalRandom(47);
    LumoAnimation::SetParticleRandomState(47);
    auto made = std::make_unique<Room>();
    made->LoadRoom(std::string());
    Room* room = screen.Show(std::move(made), deletesItself);
    for (int i = 0; i < 1000 && opening(*room); ++i)
    {
        if (i % 20 == 19)
            room->MouseUpButton(1, 1, 0, 1);
        screen.Frame();
    }
    return room;
}

// The word cross with a word of the list in hand, over an open slot of its length; null, with the
// benchmark skipped, when that cannot be set up.
GameScreens::WordCrossGameRoom* HoldingAWord(benchmark::State& state)
{
    using GameScreens::WordCrossGameRoom;
    Screen& screen = TheScreen();
    if (!screen.mError.empty())
        return Skip(state, screen.mError.c_str());
    auto* room = Open<WordCrossGameRoom>(screen, false,
                                         [](WordCrossGameRoom& r) { return r.IsShowingStory() || r.GetStory(); });
    if (room->IsShowingStory() || room->GetStory() || room->GetWords().empty() || room->ListRowRect(0).mWidth <= 0)
    {
        return Skip(state, "the word cross did not open on its list");
    }
    const std::vector<std::string>& words = room->GetWords();
    for (int row = 0; row < WordCrossGameRoom::kRows; ++row)
        for (int column = 0; column < WordCrossGameRoom::kColumns; ++column)
        {
            const GameScreens::WordCrossCell& cell = room->Cell(row, column);
            const int length = cell.mAcrossStart && cell.mAcrossActive ? cell.mAcrossLength
                               : cell.mDownStart && cell.mDownActive ? cell.mDownLength
                                                                     : -1;
            const auto word = std::find_if(words.begin(), words.end(), [length](const std::string& w) {
                return static_cast<int>(w.size()) == length;
            });
            if (word == words.end())
                continue;
            const Lumo::Rect listed = room->ListRowRect(static_cast<int>(word - words.begin()));
            const int x = listed.mX + 4;
            const int y = listed.mY + listed.mHeight / 2;
            room->MouseDownButton(x, y, 0, 1);
            room->MouseDrag(x + 20, y + 20);
            const Lumo::Rect r = room->CellRect(row, column);
            screen.Manager().mMouseX = r.mX + r.mWidth / 2;
            screen.Manager().mMouseY = r.mY + r.mHeight / 2;
            return room->IsDragging() ? room : Skip(state, "the word was not taken from the list");
        }
    return Skip(state, "no open slot fits a word of the list");
}

// The shoot-out in play; every gangster is held up with its shot far off, and the smoke comes
// from the guns by turns, so that the heroine is never hit and the game never ends.
struct ShootOut
{
    GameScreens::ShootOutGameRoom* mRoom;  // the screen's
    int mFrame = 0;

    void Tick()
    {
        std::vector<GameScreens::Gangster>& gangsters = mRoom->GetGangsters();
        for (GameScreens::Gangster& gangster : gangsters)
        {
            gangster.mUp = true;
            gangster.mShootTimer = 1000;
        }
        if (mFrame++ % kSmokePeriod == 0 && !gangsters.empty() && mRoom->GetParticles())
        {
            const size_t gun = static_cast<size_t>(mFrame / kSmokePeriod) % gangsters.size();
            const Lumo::FPoint at = gangsters[gun].mGunPosition;
            mRoom->GetParticles()->CreateEmitterAt(kSmoke, nullptr, static_cast<float>(at.mX),
                                                   static_cast<float>(at.mY));
        }
    }
};

// The shoot-out in play for a while; without its room, the benchmark is skipped.
ShootOut ShootingOut(benchmark::State& state)
{
    Screen& screen = TheScreen();
    if (!screen.mError.empty())
        return {Skip(state, screen.mError.c_str())};
    ShootOut shootOut{Open<GameScreens::ShootOutGameRoom>(
        screen, true, [](GameScreens::ShootOutGameRoom& r) { return r.GetStory() != nullptr; })};
    if (shootOut.mRoom->GetStory() || shootOut.mRoom->GetGangsters().size() != 7)
        return {Skip(state, "the shoot-out did not open on its seven gangsters")};
    for (int i = 0; i < 4 * kSmokePeriod; ++i)
    {
        shootOut.Tick();
        screen.Frame();
    }
    return shootOut;
}

int LiveParticles(LumoAnimation::ParticleManager* particles)
{
    int count = 0;
    for (int i = 0; particles && i < particles->GetCount(); ++i)
        count += particles->GetEmitter(i)->mCount;
    return count;
}

// A picture placed for the peer: its texture, its source cel and where it goes.
struct Quad
{
    SDL_Texture* mTexture;
    SDL_Rect mSource;
    SDL_Rect mPlace;
};

// The pictures of the display's visible layers, centred on their sprites as the display draws them.
void AddDisplay(BenchSupport::SdlSoftwarePeer& peer, LumoAnimation::CAnimationDisplay& display,
                std::vector<Quad>& quads)
{
    for (const LumoAnimation::DisplayLayerEntry& entry : display.GetEntries())
    {
        LumoAnimation::CSprite* camera = entry.mVisible ? entry.mLayer->GetCamera() : nullptr;
        for (int i = 0; camera && i < camera->GetChildCount(); ++i)
        {
            LumoAnimation::CSprite* sprite = camera->GetChild(i);
            Lumo::MemoryImage* image = sprite->GetImage().GetMemoryImage();
            if (!sprite->IsVisible() || !image)
                continue;
            if (SDL_Texture* texture = peer.Texture(image))
            {
                const Lumo::FPoint at = sprite->GetPosition(true);
                const int w = image->GetWidth();
                const int h = image->GetHeight();
                quads.push_back({texture, {0, 0, w, h},
                                 {static_cast<int>(at.mX) - w / 2, static_cast<int>(at.mY) - h / 2, w, h}});
            }
        }
    }
}

void DrawQuads(SDL_Renderer* renderer, const std::vector<Quad>& quads)
{
    for (const Quad& quad : quads)
        SDL_RenderCopy(renderer, quad.mTexture, &quad.mSource, &quad.mPlace);
}

void WordCrossFrame(benchmark::State& state)
{
    GameScreens::WordCrossGameRoom* room = HoldingAWord(state);
    if (!room)
        return;
    Screen& screen = TheScreen();
    for (auto _ : state)
    {
        screen.Frame();
        benchmark::DoNotOptimize(screen.mImage.GetBits());
    }
    state.counters["words"] = static_cast<double>(room->GetWords().size());
    screen.Close();
}
BENCHMARK(WordCrossFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The peer: the layout's pictures, one grid tile per letter square, one list tile per letter of
// the list and the held word's tiles over its slot.
void WordCrossFrameSdl(benchmark::State& state)
{
    using GameScreens::WordCrossGameRoom;
    GameScreens::WordCrossGameRoom* room = HoldingAWord(state);
    if (!room)
        return;
    Screen& screen = TheScreen();
    BenchSupport::SdlSoftwarePeer peer(kWidth, kHeight);
    if (!peer.Renderer())
        return state.SkipWithError(SDL_GetError());
    std::vector<Quad> quads;
    AddDisplay(peer, *room->GetDisplay(), quads);
    LumoAnimation::CAnimationRepository* repository = room->GetDisplay()->GetRepository();
    auto tileOf = [&](const char* name, SDL_Rect& cel) -> SDL_Texture* {
        std::unique_ptr<LumoAnimation::CSprite> sprite(repository ? repository->Create(name, nullptr) : nullptr);
        Lumo::MemoryImage* image = sprite ? sprite->GetImage().GetMemoryImage() : nullptr;
        if (!image)
            return nullptr;
        cel = {0, 0, image->GetCelWidth(), image->GetCelHeight()};
        return peer.Texture(image);
    };
    SDL_Rect gridCel{};
    SDL_Rect listCel{};
    SDL_Texture* gridTile = tileOf("Cel2", gridCel);
    SDL_Texture* listTile = tileOf("Cel", listCel);
    if (!gridTile || !listTile)
        return state.SkipWithError("the word cross's tiles are missing");
    for (int row = 0; row < WordCrossGameRoom::kRows; ++row)
        for (int column = 0; column < WordCrossGameRoom::kColumns; ++column)
            if (room->Cell(row, column).mIsLetter)
            {
                const Lumo::Rect r = room->CellRect(row, column);
                quads.push_back({gridTile, gridCel, {r.mX, r.mY, gridCel.w, gridCel.h}});
            }
    for (size_t k = 0; k < room->GetWords().size(); ++k)
        for (size_t i = 0; i < room->GetWords()[k].size(); ++i)
            quads.push_back({listTile, listCel,
                             {WordCrossGameRoom::kListX + static_cast<int>(i) * (listCel.w - 1),
                              room->ListRowRect(static_cast<int>(k)).mY, listCel.w, listCel.h}});
    for (size_t i = 0; i < room->GetDraggedWord().size(); ++i)
        quads.push_back({gridTile, gridCel,
                         {screen.Manager().mMouseX + static_cast<int>(i) * gridCel.w, screen.Manager().mMouseY,
                          gridCel.w, gridCel.h}});
    for (auto _ : state)
    {
        DrawQuads(peer.Renderer(), quads);
        SDL_RenderFlush(peer.Renderer());
        benchmark::DoNotOptimize(peer.Pixels());
    }
    state.counters["pictures"] = static_cast<double>(quads.size());
    screen.Close();
}
BENCHMARK(WordCrossFrameSdl)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void ShootOutFrame(benchmark::State& state)
{
    ShootOut shootOut = ShootingOut(state);
    if (!shootOut.mRoom)
        return;
    Screen& screen = TheScreen();
    for (auto _ : state)
    {
        shootOut.Tick();
        screen.Frame();
        benchmark::DoNotOptimize(screen.mImage.GetBits());
    }
    state.counters["particles"] = LiveParticles(shootOut.mRoom->GetParticles());
    screen.Close();
}
BENCHMARK(ShootOutFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The peer: the layout's pictures, the seven gangsters where they stand and one smoke quad per
// live particle, tinted and faded as the particle is; the particles move by the room's update.
void ShootOutFrameSdl(benchmark::State& state)
{
    ShootOut shootOut = ShootingOut(state);
    if (!shootOut.mRoom)
        return;
    Screen& screen = TheScreen();
    BenchSupport::SdlSoftwarePeer peer(kWidth, kHeight);
    if (!peer.Renderer())
        return state.SkipWithError(SDL_GetError());
    std::vector<Quad> quads;
    AddDisplay(peer, *shootOut.mRoom->GetDisplay(), quads);
    for (const GameScreens::Gangster& gangster : shootOut.mRoom->GetGangsters())
    {
        Lumo::MemoryImage* image = gangster.mSprite ? gangster.mSprite->GetImage().GetMemoryImage() : nullptr;
        if (SDL_Texture* texture = peer.Texture(image))
        {
            const Lumo::FPoint at = gangster.mSprite->GetPosition(true);
            const int w = image->GetWidth();
            const int h = image->GetHeight();
            quads.push_back({texture, {0, 0, w, h},
                             {static_cast<int>(at.mX) - w / 2, static_cast<int>(at.mY) - h / 2, w, h}});
        }
    }
    LumoAnimation::ParticleManager* particles = shootOut.mRoom->GetParticles();
    SDL_Texture* puff = nullptr;
    for (int e = 0; particles && !puff && e < particles->GetCount(); ++e)
        puff = peer.Texture(dynamic_cast<Lumo::MemoryImage*>(particles->GetEmitter(e)->mImageHandle.GetImage()));
    if (!puff)
        return state.SkipWithError("the smoke has no picture");
    auto channel = [](float value) { return static_cast<Uint8>(255.0f * std::clamp(value, 0.0f, 1.0f)); };
    for (auto _ : state)
    {
        shootOut.Tick();
        particles->UpdateAll(0.01f);
        DrawQuads(peer.Renderer(), quads);
        for (int e = 0; e < particles->GetCount(); ++e)
        {
            const LumoAnimation::ParticleEmitter& emitter = *particles->GetEmitter(e);
            for (int i = 0; i < emitter.mCount; ++i)
            {
                const LumoAnimation::Particle& p = emitter.mParticles[static_cast<size_t>(i)];
                const int size = static_cast<int>(32 * p.mSize);
                const SDL_Rect place{static_cast<int>(p.mX) - size / 2, static_cast<int>(p.mY) - size / 2, size, size};
                SDL_SetTextureColorMod(puff, channel(p.mRed), channel(p.mGreen), channel(p.mBlue));
                SDL_SetTextureAlphaMod(puff, channel(p.mAlpha));
                SDL_RenderCopy(peer.Renderer(), puff, nullptr, &place);
            }
        }
        SDL_RenderFlush(peer.Renderer());
        benchmark::DoNotOptimize(peer.Pixels());
    }
    state.counters["particles"] = LiveParticles(particles);
    state.counters["pictures"] = static_cast<double>(quads.size());
    screen.Close();
}
BENCHMARK(ShootOutFrameSdl)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();

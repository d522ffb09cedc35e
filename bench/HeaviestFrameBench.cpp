// The heaviest frame of the sample game's walkthrough that is drawn from pictures: the main menu
// with the pointer on "New Game" (the street at night, the case-file page with its five buttons,
// one lit, the tabs, the lock, the pointer's glow, the player's corner and the copyright line),
// drawn whole at 1024 x 768 in software, as the game reaches it from a new profile. Measured over
// a played walkthrough it outweighs every room, mini-game, story, menu and credits frame; only the
// vector movies (the intro and the credits movie, bench/MovieFrameBench.cpp) draw longer.
//
// The peer replays the same frame through SDL's software renderer: our frame is drawn once into a
// screen image that writes down every drawing call (picture, place, source rectangle, clip, colour,
// alpha, blend mode; glyphs included), and SDL draws those calls with textures of the same pixels.
// The two run alternately, three rounds each. Target: ours under 2 ms on one core and not behind
// SDL. Run from the source tree's root after the sample_data target, pinned to one core
// (taskset -c 2 build/rel/bench_HeaviestFrameBench).
#include "SdlSoftwarePeer.h"
#include "StartupGame.h"

#include "framework/app/TestApp.h"
#include "framework/base/types/Matrix.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/ProfileDB.h"
#include "game/base/Stage.h"
#include "game/screens/MainMenu.h"
#include "game/screens/MenuButtonWidget.h"
#include "game/screens/ProfileScreen.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// One drawing call of a frame, as SDL draws it.
struct DrawCall
{
    enum Kind
    {
        Copy,     // the source rectangle of a picture into a destination rectangle, turned by mAngle
        Fill,     // a rectangle of colour
        Triangles // textured triangles
    };
    Kind mKind = Copy;
    int mPicture = -1; // index into the screen's copies of the pictures drawn
    SDL_Rect mSource{};
    SDL_FRect mDest{};
    SDL_FPoint mCentre{};
    double mAngle = 0.0;
    SDL_Rect mClip{};
    Lumo::Color mColor;
    bool mAdditive = false;
    std::vector<SDL_Vertex> mVertices;
};

SDL_Rect ToSdl(const Lumo::Rect& r) { return {r.mX, r.mY, r.mWidth, r.mHeight}; }

// A screen that writes down each call before drawing it as usual. Calls it cannot describe are
// counted, so the peer's likeness shows in the bench's counters.
class RecordingScreen : public Lumo::MemoryImage
{
public:
    RecordingScreen() : Lumo::MemoryImage(nullptr) { Create(kWidth, kHeight); }

    // The pixels of a picture as the frame drew it: some pictures (a text's, the pointer's) are
    // gone once the frame is drawn.
    struct Picture
    {
        int mWidth = 0;
        int mHeight = 0;
        std::vector<uint32_t> mBits;
    };

    bool mRecording = false;
    std::vector<DrawCall> mCalls;
    std::vector<Picture> mPictures;
    int mOthers = 0;

    void FillRect(const Lumo::Rect& r, const Lumo::Color& c, Lumo::DrawMode mode) override
    {
        if (mRecording)
        {
            DrawCall call;
            call.mKind = DrawCall::Fill;
            call.mDest = {float(r.mX), float(r.mY), float(r.mWidth), float(r.mHeight)};
            call.mClip = {0, 0, kWidth, kHeight};
            call.mColor = c;
            call.mAdditive = mode == Lumo::DrawModeAdditive;
            mCalls.push_back(call);
        }
        MemoryImage::FillRect(r, c, mode);
    }
    void Blt(Lumo::Image* image, int x, int y, const Lumo::Rect& src, const Lumo::Color& c,
             Lumo::DrawMode mode) override
    {
        Copy(image, float(x), float(y), src, {0, 0, kWidth, kHeight}, c, mode);
        MemoryImage::Blt(image, x, y, src, c, mode);
    }
    void BltF(Lumo::Image* image, float x, float y, const Lumo::Rect& src, const Lumo::Rect& clip,
              const Lumo::Color& c, Lumo::DrawMode mode) override
    {
        Copy(image, x, y, src, ToSdl(clip), c, mode);
        MemoryImage::BltF(image, x, y, src, clip, c, mode);
    }
    void BltMirror(Lumo::Image* image, int x, int y, const Lumo::Rect& src, const Lumo::Color& c,
                   Lumo::DrawMode mode) override
    {
        Copy(image, float(x), float(y), src, {0, 0, kWidth, kHeight}, c, mode);
        MemoryImage::BltMirror(image, x, y, src, c, mode);
    }
    void StretchBlt(Lumo::Image* image, const Lumo::Rect& dest, const Lumo::Rect& src, const Lumo::Rect& clip,
                    const Lumo::Color& c, Lumo::DrawMode mode, bool fast) override
    {
        if (DrawCall* call = Copy(image, float(dest.mX), float(dest.mY), src, ToSdl(clip), c, mode))
            call->mDest = {float(dest.mX), float(dest.mY), float(dest.mWidth), float(dest.mHeight)};
        MemoryImage::StretchBlt(image, dest, src, clip, c, mode, fast);
    }
    void BltRotated(Lumo::Image* image, float x, float y, const Lumo::Rect& src, const Lumo::Rect& clip,
                    const Lumo::Color& c, Lumo::DrawMode mode, double rot, float cx, float cy) override
    {
        if (DrawCall* call = Copy(image, x, y, src, ToSdl(clip), c, mode))
        {
            call->mCentre = {cx, cy};
            call->mAngle = -rot * 180.0 / M_PI;
        }
        MemoryImage::BltRotated(image, x, y, src, clip, c, mode, rot, cx, cy);
    }
    void BltMatrix(Lumo::Image* image, float x, float y, const Lumo::Matrix3& m, const Lumo::Rect& clip,
                   const Lumo::Color& c, Lumo::DrawMode mode, const Lumo::Rect& src, bool blend) override
    {
        // The source rectangle centred on the matrix's origin: its scale and turn as SDL takes them.
        const float sx = std::hypot(m.m[0][0], m.m[1][0]);
        const float sy = std::hypot(m.m[0][1], m.m[1][1]);
        const float w = src.mWidth * sx, h = src.mHeight * sy;
        const float cx = x + m.m[0][2], cy = y + m.m[1][2];
        if (DrawCall* call = Copy(image, cx - w / 2, cy - h / 2, src, ToSdl(clip), c, mode))
        {
            call->mDest.w = w;
            call->mDest.h = h;
            call->mCentre = {w / 2, h / 2};
            call->mAngle = std::atan2(m.m[1][0], m.m[0][0]) * 180.0 / M_PI;
        }
        MemoryImage::BltMatrix(image, x, y, m, clip, c, mode, src, blend);
    }
    void BltTrianglesTex(Lumo::Image* texture, const Lumo::TriangleVertex (*v)[3], int count, const Lumo::Rect& clip,
                         const Lumo::Color& c, Lumo::DrawMode mode, float tx, float ty, bool blend) override
    {
        if (mRecording)
        {
            DrawCall call;
            call.mKind = DrawCall::Triangles;
            call.mPicture = Keep(texture);
            call.mClip = ToSdl(clip);
            call.mColor = c;
            call.mAdditive = mode == Lumo::DrawModeAdditive;
            for (int t = 0; t < count; ++t)
                for (const Lumo::TriangleVertex& p : v[t])
                {
                    const uint32_t k = p.mColor ? p.mColor : 0xFFFFFFFFu;
                    call.mVertices.push_back({{p.mX + tx, p.mY + ty},
                                              {Uint8(k >> 16), Uint8(k >> 8), Uint8(k), Uint8(k >> 24)},
                                              {p.mU, p.mV}});
                }
            mCalls.push_back(std::move(call));
        }
        MemoryImage::BltTrianglesTex(texture, v, count, clip, c, mode, tx, ty, blend);
    }
    void FillScanLines(const Lumo::ScanLineSpan* spans, int count, const Lumo::Color& c, Lumo::DrawMode mode) override
    {
        mOthers += mRecording;
        MemoryImage::FillScanLines(spans, count, c, mode);
    }
    void DrawLine(double x0, double y0, double x1, double y1, const Lumo::Color& c, Lumo::DrawMode mode) override
    {
        mOthers += mRecording;
        MemoryImage::DrawLine(x0, y0, x1, y1, c, mode);
    }

private:
    DrawCall* Copy(Lumo::Image* image, float x, float y, const Lumo::Rect& src, const SDL_Rect& clip,
                   const Lumo::Color& c, Lumo::DrawMode mode)
    {
        if (!mRecording)
            return nullptr;
        DrawCall call;
        call.mPicture = Keep(image);
        call.mSource = ToSdl(src);
        call.mDest = {x, y, float(src.mWidth), float(src.mHeight)};
        call.mClip = clip;
        call.mColor = c;
        call.mAdditive = mode == Lumo::DrawModeAdditive;
        mCalls.push_back(call);
        return &mCalls.back();
    }
    int Keep(Lumo::Image* image)
    {
        auto* memory = dynamic_cast<Lumo::MemoryImage*>(image);
        if (!memory || !memory->GetBits())
            return -1;
        const uint32_t* bits = memory->GetBits();
        mPictures.push_back({memory->GetWidth(), memory->GetHeight(),
                             std::vector<uint32_t>(bits, bits + size_t(memory->GetWidth()) * memory->GetHeight())});
        return static_cast<int>(mPictures.size()) - 1;
    }
};

std::string Top()
{
    const auto& actors = GameTheater::Stage::Instance().GetActors();
    return actors.empty() ? std::string() : actors.back().GetName();
}

// The game on the sample data, headless on a fake clock, brought from a new profile to the main
// menu with the pointer resting on "New Game"; its frame drawn once into the recording screen.
struct Scene
{
    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock{5000};
    std::unique_ptr<StartupTest::StartupGame> mGame;
    RecordingScreen mScreen;
    std::string mError;

    Scene()
    {
        mGame = std::make_unique<StartupTest::StartupGame>(mClock, LUMO_SAMPLE_DATA);
        StartupTest::StartupGame& game = *mGame;
        game.Init();
        game.StartLoadingThread();
        game.FinishLoading();
        Lumo::WidgetManager& manager = *game.mWidgetManager;
        game.RunUntilTop("ProfileScreen");
        auto* profiles = dynamic_cast<ProfileScreen*>(
            Top() == "ProfileScreen" ? GameTheater::Stage::Instance().GetActors().back().GetWidget() : nullptr);
        if (!profiles)
        {
            mError = "the profile screen did not come";
            return;
        }
        for (char ch : std::string("Player"))
            manager.KeyChar(ch);
        game.ClickMiddle(*profiles->FindButton(ProfileScreen::BUTTON_CREATE));
        game.RunUntilTop("MainMenu");
        auto* menu = dynamic_cast<GameScreens::MainMenu*>(game.mMainMenu.get());
        if (Top() != "MainMenu" || !menu)
        {
            mError = "the main menu did not come";
            return;
        }
        Lumo::Widget& newGame = *menu->FindMenuButton(GameScreens::MainMenu::BUTTON_NEW_GAME);
        const Lumo::Point at = newGame.GetAbsolutePosition();
        manager.MouseMove(at.mX + newGame.mWidth / 2, at.mY + newGame.mHeight / 2);
        game.RunTo(game.mUpdateCount + 200);
        manager.mScreenImage = &mScreen;
        mScreen.mRecording = true;
        Draw();
        mScreen.mRecording = false;
    }
    ~Scene()
    {
        if (mGame && mGame->mWidgetManager)
            mGame->mWidgetManager->mScreenImage = nullptr;
    }

    void Draw()
    {
        mGame->mWidgetManager->MarkAllDirty();
        mGame->mWidgetManager->DrawScreen();
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_MainMenuFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.mError.empty())
        return state.SkipWithError(scene.mError.c_str());
    for (auto _ : state)
    {
        scene.Draw();
        benchmark::DoNotOptimize(scene.mScreen.GetBits());
    }
    state.counters["calls"] = static_cast<double>(scene.mScreen.mCalls.size());
    state.counters["not_replayed"] = scene.mScreen.mOthers;
}

void BM_SDLSoftwareSameCalls(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.mError.empty())
        return state.SkipWithError(scene.mError.c_str());
    BenchSupport::SdlSoftwarePeer peer(kWidth, kHeight);
    SDL_Renderer* renderer = peer.Renderer();
    if (!renderer)
        return state.SkipWithError(SDL_GetError());
    std::vector<SDL_Texture*> textures;
    for (const RecordingScreen::Picture& picture : scene.mScreen.mPictures)
        textures.push_back(peer.Texture(picture.mBits.data(), picture.mWidth, picture.mHeight));
    for (auto _ : state)
    {
        for (const DrawCall& call : scene.mScreen.mCalls)
        {
            SDL_RenderSetClipRect(renderer, &call.mClip);
            const SDL_BlendMode blend = call.mAdditive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
            if (call.mKind == DrawCall::Fill)
            {
                SDL_SetRenderDrawBlendMode(renderer, blend);
                SDL_SetRenderDrawColor(renderer, Uint8(call.mColor.mRed), Uint8(call.mColor.mGreen),
                                       Uint8(call.mColor.mBlue), Uint8(call.mColor.mAlpha));
                SDL_RenderFillRectF(renderer, &call.mDest);
                continue;
            }
            SDL_Texture* texture = call.mPicture < 0 ? nullptr : textures[size_t(call.mPicture)];
            if (!texture)
                continue;
            SDL_SetTextureBlendMode(texture, blend);
            SDL_SetTextureColorMod(texture, Uint8(call.mColor.mRed), Uint8(call.mColor.mGreen),
                                   Uint8(call.mColor.mBlue));
            SDL_SetTextureAlphaMod(texture, Uint8(call.mColor.mAlpha));
            if (call.mKind == DrawCall::Triangles)
                SDL_RenderGeometry(renderer, texture, call.mVertices.data(), int(call.mVertices.size()), nullptr, 0);
            else if (call.mAngle != 0.0)
                SDL_RenderCopyExF(renderer, texture, &call.mSource, &call.mDest, call.mAngle, &call.mCentre,
                                  SDL_FLIP_NONE);
            else
                SDL_RenderCopyF(renderer, texture, &call.mSource, &call.mDest);
        }
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(peer.Pixels());
    }
    state.counters["calls"] = static_cast<double>(scene.mScreen.mCalls.size());
}
} // namespace

// Ours and the peer alternate, so a change in the machine's load falls on both.
int main(int argc, char** argv)
{
    for (int round = 0; round < 3; ++round)
    {
        benchmark::RegisterBenchmark("BM_MainMenuFrame", BM_MainMenuFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
        benchmark::RegisterBenchmark("BM_SDLSoftwareSameCalls", BM_SDLSoftwareSameCalls)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(1.0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

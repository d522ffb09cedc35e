// One frame of a navigation scene at 1024 x 768 in software: the backdrop, twelve objects with
// alpha, two sparkles over hot spots with their particles and the cursor picture at the mouse,
// drawn by the navigation view into a screen image; beside SDL's software renderer drawing the
// same pictures and particles (one textured quad each, colour and alpha modulated, added) into a
// surface of the same size. The argument is the scene fade's level: 0 for the frames of play,
// 135 for a frame half way through a scene switch.
#include "animation/ParticleEmitter.h"
#include "animation/ParticleFile.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ImageWriters.h"
#include "framework/widgets/WidgetManager.h"
#include "game/rooms/nav/HOParticleSpot.h"
#include "game/rooms/nav/NavRoomModel.h"
#include "game/rooms/nav/NavRoomView.h"

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kObjects = 12;
constexpr int kObjectSize = 96;
// Used both as the level the fading view is advanced to and as the alpha of the SDL fade
// rectangle.
constexpr int kFadeLevel = 135;
// The mouse point. The SDL version centres its 64-pixel cursor there.
constexpr int kMouseX = 500;
constexpr int kMouseY = 300;

// The pictures: an opaque backdrop, round objects and a cursor with soft alpha, a glint.
struct Pictures
{
    // ARGB pixels, one uint32 each, row by row with no padding.
    std::vector<uint32_t> mBackdrop, mObject, mCursor, mGlint;

    // Alpha is 255 * (1 - d^2), where d is the distance from the pixel centre to the disc centre
    // divided by the radius. For size 16, pixel (8,8) has d ≈ 0.088 and alpha 253; corner pixels,
    // with d >= 1, get 0. The colour bits are kept at every pixel, including those with alpha 0.
    static std::vector<uint32_t> Disc(int size, uint32_t rgb)
    {
        std::vector<uint32_t> bits(static_cast<size_t>(size) * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const float d = std::hypot(x + 0.5f - size / 2.0f, y + 0.5f - size / 2.0f) / (size / 2.0f);
                const int alpha = d >= 1.0f ? 0 : static_cast<int>(255 * (1.0f - d * d));
                bits[static_cast<size_t>(y) * size + x] = (uint32_t(alpha) << 24) | rgb;
            }
        return bits;
    }

    Pictures() : mBackdrop(static_cast<size_t>(kWidth) * kHeight)
    {
        for (int i = 0; i < kWidth * kHeight; ++i)
            mBackdrop[static_cast<size_t>(i)] = 0xFF304050u ^ static_cast<uint32_t>((i * 2654435761u) & 0x000F0F0F);
        mObject = Disc(kObjectSize, 0xC08040);
        mCursor = Disc(64, 0xF0E0C0);
        mGlint = Disc(16, 0xFFF0D0);
    }
};

// The scene's files in a scratch folder, its model loaded and its sparkles running.
struct Scene
{
    std::string mFolder;
    Lumo::LumoAppBase mApp;
    Pictures mPictures;
    std::unique_ptr<GameState::NavRoomModel> mModel;
    std::unique_ptr<GameScreens::NavRoomView> mView;
    // Shares mModel with mView and is advanced part way through the fade before timing.
    std::unique_ptr<GameScreens::NavRoomView> mFadingView;
    // Owns the cursor image; the model receives only a raw pointer to it.
    std::unique_ptr<Lumo::DDImage> mCursor;

    Scene()
    {
        char pattern[] = "/tmp/lumo-navbench-XXXXXX";
        // mkdtemp fills in the X's in place and creates the folder.
        mFolder = mkdtemp(pattern);
        mApp.mWidth = kWidth;
        mApp.mHeight = kHeight;
        // Places the mouse inside the window at the point where the SDL version draws its cursor.
        mApp.mWidgetManager->mMouseInWindow = true;
        mApp.mWidgetManager->mMouseX = kMouseX;
        mApp.mWidgetManager->mMouseY = kMouseY;
        // Each picture is written as name.png; the scene file and GetImage refer to it without the
        // extension.
        Write("backdrop", kWidth, kHeight, mPictures.mBackdrop);
        Write("object", kObjectSize, kObjectSize, mPictures.mObject);
        Write("cursor", 64, 64, mPictures.mCursor);
        Write("glint", 16, 16, mPictures.mGlint);
        std::string objects;
        for (int i = 0; i < kObjects; ++i)
            objects += "  <CAnimationObject name=\"o" + std::to_string(i) + "\" path=\"" + mFolder + "/object\" position=\"" +
                       std::to_string(80 + (i % 6) * 170) + "," + std::to_string(200 + (i / 6) * 250) + "\"/>\n";
        const std::string layout = mFolder + "/scene.xml";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before LoadInBackground reads it.
        std::ofstream(layout) << "<Room background_path=\"" + mFolder + "/backdrop\">\n" + objects + "</Room>\n";
        LumoAnimation::ParticleParams p;
        p.mRate = 20;
        p.mLifetime = -1.0f;
        p.mLifeMin = 0.6f;
        p.mLifeMax = 1.2f;
        p.mSpread = 1.2f;
        p.mSpeedMin = 0.2f;
        p.mSpeedMax = 0.6f;
        p.mSizeStart = 1.2f;
        p.mSizeEnd = 0.3f;
        p.mRedStart = p.mGreenStart = p.mAlphaStart = p.mRedEnd = 1.0f;
        p.mBlueStart = 0.7f;
        p.mGreenEnd = 0.8f;
        p.mBlueEnd = 0.3f;
        LumoAnimation::ParticleFileWriter writer(p);
        writer.AddAdditive(true);
        writer.AddImageName(mFolder + "/glint");
        // The sparkles read their file from the working folder's data: the scratch folder's.
        const std::filesystem::path home = std::filesystem::current_path();
        std::filesystem::current_path(mFolder);
        std::filesystem::create_directories("data/particles");
        writer.Save(GameState::HOParticleSpot::kDefaultFile);

        mModel = std::make_unique<GameState::NavRoomModel>();
        bool done = false;
        // Polls once a millisecond, calling UpdateFraction with zero time, until the completion
        // callback sets done. done lives on the stack and outlives the loop.
        mModel->LoadInBackground(layout, [&done] { done = true; });
        while (!done)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mModel->UpdateFraction(0.0f);
        }
        for (int s = 0; s < 2; ++s)
        {
            GameState::HotSpot spot;
            const int x = 200 + s * 400;
            // A 200 x 300 rectangle: x from 200 to 400 for door0 and from 600 to 800 for door1,
            // with y from 150 to 450.
            spot.mPolygon = {{x, 150}, {x + 200, 150}, {x + 200, 450}, {x, 450}};
            // The action name is also the key used by SetHOParticles and, later, by GetSparkle in
            // Emitters.
            spot.mAction = "door" + std::to_string(s);
            mModel->GetHotSpots().push_back(spot);
            mModel->SetHOParticles(spot.mAction, true);
        }
        // The working folder is restored only after both sparkles are set up from the saved file.
        std::filesystem::current_path(home);
        // 300 ticks put particles in flight before any frame is timed.
        for (int i = 0; i < 300; ++i)
            mModel->UpdateFraction(1.0f);
        mCursor.reset(mApp.GetImage(mFolder + "/cursor", true));
        mModel->SetCursorImage(mCursor.get());
        mView = std::make_unique<GameScreens::NavRoomView>(mModel.get());
        mFadingView = std::make_unique<GameScreens::NavRoomView>(mModel.get());
        // After ViewCommand(0), Update is repeated until the fade level reaches at least 135. The
        // view is then left at that level for every timed frame.
        mFadingView->ViewCommand(0);
        while (mFadingView->GetFadeLevel() < kFadeLevel)
            mFadingView->Update();
    }
    // Deletes the scratch folder and everything in it when the static scene is destroyed at exit.
    ~Scene() { std::filesystem::remove_all(mFolder); }

    // Copies the pixels into an ImageLib image and writes it as mFolder/name.png.
    void Write(const std::string& name, int width, int height, const std::vector<uint32_t>& bits)
    {
        Lumo::ImageLib::Image image;
        image.mWidth = width;
        image.mHeight = height;
        image.mBits = new uint32_t[bits.size()];
        std::copy(bits.begin(), bits.end(), image.mBits);
        Lumo::WritePngImage(mFolder + "/" + name + ".png", image);
    }

    // Looks both sparkles up by action name on every call. The SDL loop calls it inside the timed
    // loop, so the lookup is timed there.
    std::vector<const LumoAnimation::ParticleEmitter*> Emitters() const
    {
        std::vector<const LumoAnimation::ParticleEmitter*> emitters;
        for (int s = 0; s < 2; ++s)
            emitters.push_back(mModel->GetSparkle("door" + std::to_string(s))->GetEmitter());
        return emitters;
    }
};

Scene& TheScene()
{
    // Built on first use and shared by both benchmarks and both of their arguments.
    static Scene scene;
    return scene;
}

void NavFrameOurs(benchmark::State& state)
{
    Scene& scene = TheScene();
    auto screen = std::make_unique<Lumo::MemoryImage>(nullptr);
    screen->Create(kWidth, kHeight);
    // Counted once, before the loop. Nothing in the loop updates the model, so the count holds for
    // every frame.
    int particles = 0;
    for (const auto* emitter : scene.Emitters())
        particles += emitter->mCount;
    // Any positive argument selects the view held part way through the fade.
    GameScreens::NavRoomView& view = state.range(0) > 0 ? *scene.mFadingView : *scene.mView;
    for (auto _ : state)
    {
        // A Graphics over the screen is made each iteration, so its setup is timed too.
        Lumo::Graphics g(screen.get());
        view.Draw(&g);
        view.DrawOverlay(&g);
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = particles;
}

// Wraps the pixels in a surface without copying and makes a texture from it. The surface is freed
// right after, leaving only the texture.
SDL_Texture* Texture(SDL_Renderer* renderer, const std::vector<uint32_t>& bits, int width, int height, SDL_BlendMode mode)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(bits.data()), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    SDL_SetTextureBlendMode(texture, mode);
    return texture;
}

void NavFrameSdl(benchmark::State& state)
{
    Scene& scene = TheScene();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    if (renderer == nullptr)
    {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const Pictures& pictures = scene.mPictures;
    // The backdrop is copied without blending, the objects and cursor are alpha blended, and the
    // glint is added.
    SDL_Texture* backdrop = Texture(renderer, pictures.mBackdrop, kWidth, kHeight, SDL_BLENDMODE_NONE);
    SDL_Texture* object = Texture(renderer, pictures.mObject, kObjectSize, kObjectSize, SDL_BLENDMODE_BLEND);
    SDL_Texture* cursor = Texture(renderer, pictures.mCursor, 64, 64, SDL_BLENDMODE_BLEND);
    SDL_Texture* glint = Texture(renderer, pictures.mGlint, 16, 16, SDL_BLENDMODE_ADD);
    std::vector<SDL_Rect> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back({80 + (i % 6) * 170 - kObjectSize / 2, 200 + (i / 6) * 250 - kObjectSize / 2, kObjectSize, kObjectSize});
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (auto _ : state)
    {
        SDL_RenderCopy(renderer, backdrop, nullptr, nullptr);
        for (const SDL_Rect& rect : objects)
            SDL_RenderCopy(renderer, object, nullptr, &rect);
        for (const auto* emitter : scene.Emitters())
            for (int i = 0; i < emitter->mCount; ++i)
            {
                const LumoAnimation::Particle& p = emitter->mParticles[static_cast<size_t>(i)];
                // The 16-pixel glint is scaled by the particle's size, to at least one pixel, and
                // centred on the particle. A size of 0.3 gives 4.8, truncated to 4.
                const int size = std::max(1, static_cast<int>(16 * p.mSize));
                const SDL_Rect rect{static_cast<int>(p.mX) - size / 2, static_cast<int>(p.mY) - size / 2, size, size};
                // Colour and alpha are clamped to 0..1 before scaling to 0..255, so values out of
                // range cannot wrap when cast.
                SDL_SetTextureColorMod(glint, static_cast<Uint8>(255 * std::clamp(p.mRed, 0.0f, 1.0f)),
                                       static_cast<Uint8>(255 * std::clamp(p.mGreen, 0.0f, 1.0f)),
                                       static_cast<Uint8>(255 * std::clamp(p.mBlue, 0.0f, 1.0f)));
                SDL_SetTextureAlphaMod(glint, static_cast<Uint8>(255 * std::clamp(p.mAlpha, 0.0f, 1.0f)));
                SDL_RenderCopy(renderer, glint, nullptr, &rect);
            }
        if (state.range(0) > 0)
        {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, kFadeLevel);
            // Black at alpha kFadeLevel, blended over everything drawn so far. The rectangle runs
            // past both sides, and the renderer clips it to the surface.
            const SDL_Rect fade{-100, 0, kWidth + 200, kHeight};
            SDL_RenderFillRect(renderer, &fade);
        }
        // The cursor is drawn after the fade, so it is not darkened.
        const SDL_Rect at{kMouseX - 32, kMouseY - 32, 64, 64};
        SDL_RenderCopy(renderer, cursor, nullptr, &at);
        // Makes sure the queued drawing is carried out within the timed iteration.
        SDL_RenderFlush(renderer);
        benchmark::ClobberMemory();
    }
    for (SDL_Texture* texture : {backdrop, object, cursor, glint})
        SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
} // namespace

// Each is run once for normal play (0) and once part way through the fade (kFadeLevel).
BENCHMARK(NavFrameOurs)->Arg(0)->Arg(kFadeLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(NavFrameSdl)->Arg(0)->Arg(kFadeLevel)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

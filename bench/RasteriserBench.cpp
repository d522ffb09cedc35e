// Software triangle rasteriser workloads at 1024x768, each drawn by our rasteriser on 1, 2, 4 and
// 8 threads and, for reference, by SDL2's software renderer (SDL_RenderGeometry into a software
// surface) and by Mesa's llvmpipe on all cores through SDL's OpenGL renderer. The llvmpipe rows
// need an X display (xvfb-run -a bench_RasteriserBench); without one they are skipped. Meshes and
// particles reach our rasteriser as the game hands them over, a batch a mesh or an emitter; the
// PerCall rows draw each triangle or particle with a call of its own, the worst case. The Versus
// rows alternate a frame of ours with one of llvmpipe's, for a ratio that a busy machine skews less.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <memory>
#include <random>
#include <vector>

#include <sys/resource.h>

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/rasteriser/RasterWorkers.h"
#include "framework/rasteriser/RasterizeTriangleList.h"
#include "framework/rasteriser/TriangleDrawTable.h"
#include "framework/rasteriser/TriangleTextureView.h"

using namespace Lumo;

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

class BenchTexture : public TriangleTextureView
{
public:
    BenchTexture(int w, int h) : mWidth(w), mHeight(h), mPixels(static_cast<size_t>(w) * h) {}
    int GetTextureWidth() const override { return mWidth; }
    int GetTextureHeight() const override { return mHeight; }
    void UpdateTextureAlphaFlags() override {}
    bool TextureHasAlpha() const override { return mHasAlpha; }
    bool TextureHasTrans() const override { return mHasTrans; }
    const uint32_t* GetTextureBits() override { return mPixels.data(); }

    void Refresh()
    {
        mHasAlpha = mHasTrans = false;
        for (uint32_t p : mPixels)
        {
            mHasTrans = mHasTrans || (p >> 24) == 0;
            mHasAlpha = mHasAlpha || ((p >> 24) != 0 && (p >> 24) != 255);
        }
    }

    int mWidth, mHeight;
    std::vector<uint32_t> mPixels;
    bool mHasAlpha = false, mHasTrans = false;
};

std::unique_ptr<BenchTexture> MakeBackground()
{
    auto t = std::make_unique<BenchTexture>(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            t->mPixels[y * kWidth + x] = 0xFF000000u | ((x * 255 / kWidth) << 16) | ((y * 255 / kHeight) << 8) | ((x ^ y) & 0xFF);
    t->Refresh();
    return t;
}

// A round sprite: opaque middle, soft rim, transparent corners.
std::unique_ptr<BenchTexture> MakeSprite(int size, uint32_t rgb)
{
    auto t = std::make_unique<BenchTexture>(size, size);
    float r = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
            int a = d < 0.8f ? 255 : d < 1.0f ? static_cast<int>((1.0f - d) / 0.2f * 255) : 0;
            t->mPixels[y * size + x] = (static_cast<uint32_t>(a) << 24) | (rgb ^ static_cast<uint32_t>((x * 3) ^ y));
        }
    t->Refresh();
    return t;
}

// One draw call: a vertex strip of 3 or 4 vertices (or a list drawn as separate triangles).
// Batched calls in a row with one texture are handed to our rasteriser together, as the game
// hands over a mesh's triangles (one triangle list call) and an emitter's particles.
struct DrawCall
{
    BenchTexture* mTexture;
    std::vector<TriangleVertex> mVertices;
    Color mColour;
    uint8_t mBilinear;
    uint8_t mVertexColour;
    bool mBatched = false;
};

std::vector<TriangleVertex> Quad(float cx, float cy, float w, float h, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    const float corners[4][4] = {{-w / 2, -h / 2, 0, 0}, {w / 2, -h / 2, 1, 0}, {-w / 2, h / 2, 0, 1}, {w / 2, h / 2, 1, 1}};
    std::vector<TriangleVertex> quad;
    for (const auto& k : corners)
    {
        TriangleVertex v;
        v.mX = cx + k[0] * c - k[1] * s - 0.5f;
        v.mY = cy + k[0] * s + k[1] * c - 0.5f;
        v.mU = k[2];
        v.mV = k[3];
        v.mColor = 0xFFFFFFFFu;
        quad.push_back(v);
    }
    return quad;
}

struct Workload
{
    std::vector<std::unique_ptr<BenchTexture>> mTextures;
    std::vector<DrawCall> mCalls;
};

// B1: opaque background, 25 alpha sprites over about 60% of the screen, 300 rotated particles.
Workload RoomFrame()
{
    Workload w;
    std::mt19937 random(1);
    w.mTextures.push_back(MakeBackground());
    w.mCalls.push_back({w.mTextures.back().get(), Quad(kWidth / 2.0f, kHeight / 2.0f, kWidth, kHeight, 0), Color(255, 255, 255), 0, 0});
    w.mTextures.push_back(MakeSprite(160, 0x4080C0));
    BenchTexture* sprite = w.mTextures.back().get();
    for (int i = 0; i < 25; ++i) // 25 x 160 x 118 = 60% of 1024 x 768
        w.mCalls.push_back({sprite, Quad(80 + (i % 5) * 200.0f, 60 + (i / 5) * 150.0f, 160, 118, 0), Color(255, 255, 255), 0, 0});
    w.mTextures.push_back(MakeSprite(16, 0xFFE0A0));
    BenchTexture* particle = w.mTextures.back().get();
    for (int i = 0; i < 300; ++i)
        w.mCalls.push_back({particle, Quad(random() % kWidth, random() % kHeight, 16, 16, (random() % 628) / 100.0f),
                            Color(255, 255, 255, 128 + random() % 128), 0, 0, true});
    return w;
}

// B2: a 16 x 16 distortion mesh over a 512 x 512 alpha texture with vertex colours, one call a
// triangle, filtered.
Workload DistortionMesh()
{
    Workload w;
    w.mTextures.push_back(MakeSprite(512, 0x808080));
    BenchTexture* texture = w.mTextures.back().get();
    auto vertex = [](int i, int j) {
        TriangleVertex v;
        float wobble = 6.0f * std::sin(i * 0.7f + j * 0.3f);
        v.mX = 256 + i * 32.0f + wobble;
        v.mY = 128 + j * 32.0f - wobble;
        v.mU = i / 16.0f;
        v.mV = j / 16.0f;
        v.mColor = 0xC0000000u | ((200 + i * 3) << 16) | ((255 - j * 4) << 8) | 220;
        return v;
    };
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
        {
            w.mCalls.push_back({texture, {vertex(i, j), vertex(i + 1, j), vertex(i, j + 1)}, Color(255, 255, 255), 1, 1, true});
            w.mCalls.push_back({texture, {vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1)}, Color(255, 255, 255), 1, 1, true});
        }
    return w;
}

// B3: 1,000 rotated, scaled particle quads with a global alpha.
Workload Particles()
{
    Workload w;
    std::mt19937 random(3);
    w.mTextures.push_back(MakeSprite(32, 0xFFC080));
    BenchTexture* texture = w.mTextures.back().get();
    for (int i = 0; i < 1000; ++i)
    {
        float size = 16.0f + random() % 33;
        w.mCalls.push_back({texture, Quad(random() % kWidth, random() % kHeight, size, size, (random() % 628) / 100.0f),
                            Color(255, 255, 255, 64 + random() % 192), 0, 0, true});
    }
    return w;
}

// B4: the smoke transition: a 51 x 51 grid drawn as 5,202 single triangles with vertex alpha.
Workload Smoke()
{
    Workload w;
    w.mTextures.push_back(std::make_unique<BenchTexture>(8, 8));
    BenchTexture* texture = w.mTextures.back().get();
    std::fill(texture->mPixels.begin(), texture->mPixels.end(), 0xFFFFFFFFu);
    texture->Refresh();
    const int n = 51;
    auto vertex = [&](int i, int j) {
        TriangleVertex v;
        v.mX = i * (kWidth / static_cast<float>(n));
        v.mY = j * (kHeight / static_cast<float>(n));
        v.mU = i / static_cast<float>(n);
        v.mV = j / static_cast<float>(n);
        uint32_t a = static_cast<uint32_t>(127 + 127 * std::sin(i * 0.3f) * std::cos(j * 0.2f));
        v.mColor = (a << 24) | 0xE0E0E8u;
        return v;
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            w.mCalls.push_back({texture, {vertex(i, j), vertex(i + 1, j), vertex(i, j + 1)}, Color(255, 255, 255), 0, 1, true});
            w.mCalls.push_back({texture, {vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1)}, Color(255, 255, 255), 0, 1, true});
        }
    return w;
}

// B5 (fill rates): one full-screen quad of a given texture.
Workload FullScreen(uint32_t texel)
{
    Workload w;
    w.mTextures.push_back(std::make_unique<BenchTexture>(64, 64));
    std::fill(w.mTextures.back()->mPixels.begin(), w.mTextures.back()->mPixels.end(), texel);
    w.mTextures.back()->Refresh();
    w.mCalls.push_back({w.mTextures.back().get(), Quad(kWidth / 2.0f, kHeight / 2.0f, kWidth, kHeight, 0), Color(255, 255, 255), 0, 0});
    return w;
}

Workload OpaqueFill() { return FullScreen(0xFF336699u); }
Workload BlendedFill() { return FullScreen(0x80336699u); }

int BytesPerPixel(TrianglePixelFormat format)
{
    return format == TrianglePixelFormat::Rgb565 || format == TrianglePixelFormat::Rgb555 ? 2 : 4;
}

// A frame as our rasteriser is handed it: single calls, and batches of lists.
struct OurFrame
{
    struct Step
    {
        const DrawCall* mCall; // the first of the batch
        int mFirst, mCount;    // lists of a batch; 0 for a single call
    };
    std::vector<Step> mSteps;
    std::vector<TriangleBatchList> mLists;
};

// Batched calls become batches unless every call is to stand alone (the per-call rows).
OurFrame FrameOf(const Workload& w, bool batches)
{
    OurFrame frame;
    for (size_t k = 0; k < w.mCalls.size(); ++k)
    {
        const DrawCall& call = w.mCalls[k];
        const bool joins = batches && call.mBatched && k > 0 && w.mCalls[k - 1].mBatched &&
                           w.mCalls[k - 1].mTexture == call.mTexture && w.mCalls[k - 1].mBilinear == call.mBilinear;
        if (!joins)
            frame.mSteps.push_back({&call, static_cast<int>(frame.mLists.size()), 0});
        if (batches && call.mBatched)
        {
            frame.mLists.push_back({call.mVertices.data(), static_cast<int>(call.mVertices.size()), call.mColour,
                                    call.mVertexColour});
            ++frame.mSteps.back().mCount;
        }
    }
    return frame;
}

// Out of line, so that an instruction count can be taken of exactly one frame.
[[gnu::noinline]] void DrawOurs(const OurFrame& frame, void* pixels, TrianglePixelFormat format)
{
    const uint32_t pitch = kWidth * BytesPerPixel(format);
    const Rect clip(0, 0, kWidth, kHeight);
    for (const OurFrame::Step& step : frame.mSteps)
    {
        const DrawCall& call = *step.mCall;
        if (step.mCount > 0)
            RasterizeTriangleBatch(&frame.mLists[static_cast<size_t>(step.mFirst)], step.mCount, call.mTexture, clip,
                                   pixels, pitch, format, call.mBilinear);
        else
            RasterizeTriangleList(call.mVertices.data(), static_cast<int>(call.mVertices.size()), call.mTexture,
                                  call.mColour, 0, clip, pixels, pitch, format, call.mBilinear, call.mVertexColour);
    }
}

// Every row reports the rate of the frame's pixels, so that each output format sees one set of counters.
void SetPixelRate(benchmark::State& state)
{
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
}

// Our rasteriser with its table filled, drawing on this many threads until the defaults are set again.
void UseThreads(int threads)
{
    FillTriangleDrawTable();
    RasterWorkerSettings settings;
    settings.mWorkers = threads;
    SetRasterWorkerSettings(settings);
}

// Our rows take the number of drawing threads as their argument; the per-call rows draw every
// call alone, as before batches.
void RunOurs(benchmark::State& state, Workload (*make)(), TrianglePixelFormat format, bool batches)
{
    UseThreads(static_cast<int>(state.range(0)));
    Workload w = make();
    const OurFrame frame = FrameOf(w, batches);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * BytesPerPixel(format), 0x40);
    for (auto _ : state)
    {
        DrawOurs(frame, pixels.data(), format);
        benchmark::ClobberMemory();
    }
    SetRasterWorkerSettings(RasterWorkerSettings());
    SetPixelRate(state);
}

// The workload's triangles as SDL_RenderGeometry calls on a renderer.
class SdlFrame
{
public:
    SdlFrame(SDL_Renderer* renderer, const Workload& w) : mRenderer(renderer)
    {
        for (const auto& t : w.mTextures)
        {
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(t->mPixels.data(), t->mWidth, t->mHeight, 32, t->mWidth * 4,
                                                                SDL_PIXELFORMAT_ARGB8888);
            SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, s);
            SDL_SetTextureBlendMode(texture, t->mHasAlpha || t->mHasTrans ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SDL_FreeSurface(s);
            mTextures.push_back(texture);
        }
        for (const DrawCall& call : w.mCalls)
        {
            SdlCall c;
            for (size_t k = 0; k < w.mTextures.size(); ++k)
                if (w.mTextures[k].get() == call.mTexture)
                    c.mTexture = mTextures[k];
            if (call.mBilinear || call.mVertexColour)
                SDL_SetTextureBlendMode(c.mTexture, SDL_BLENDMODE_BLEND);
            auto sdlVertex = [&](const TriangleVertex& v) {
                uint32_t vc = call.mVertexColour ? v.mColor : 0xFFFFFFFFu;
                SDL_Vertex s;
                s.position = {v.mX + 0.5f, v.mY + 0.5f};
                s.color = {static_cast<Uint8>(((vc >> 16) & 0xFF) * call.mColour.mRed / 255),
                           static_cast<Uint8>(((vc >> 8) & 0xFF) * call.mColour.mGreen / 255),
                           static_cast<Uint8>((vc & 0xFF) * call.mColour.mBlue / 255),
                           static_cast<Uint8>((vc >> 24) * call.mColour.mAlpha / 255)};
                s.tex_coord = {v.mU, v.mV};
                return s;
            };
            if (call.mVertices.size() == 4)
            {
                // SDL 2.26's software renderer overflows its integer edge arithmetic on triangles
                // that are large on screen and in texels alike (the room's full-screen 1024 x 768
                // background: a segmentation fault inside SDL_RenderGeometry, also for one triangle
                // well inside the surface). On SDL's side only, a quad is cut into tiles of at most
                // 256 pixels a side, the same pixels and texels, drawn as more triangles.
                const TriangleVertex& o = call.mVertices[0];
                const TriangleVertex& ex = call.mVertices[1];
                const TriangleVertex& ey = call.mVertices[2];
                const float extent = std::max(std::hypot(ex.mX - o.mX, ex.mY - o.mY), std::hypot(ey.mX - o.mX, ey.mY - o.mY));
                const int tiles = std::max(1, static_cast<int>(std::ceil(extent / 256.0f)));
                auto at = [&](int i, int j) {
                    const float fx = static_cast<float>(i) / tiles, fy = static_cast<float>(j) / tiles;
                    TriangleVertex v = o;
                    v.mX = o.mX + (ex.mX - o.mX) * fx + (ey.mX - o.mX) * fy;
                    v.mY = o.mY + (ex.mY - o.mY) * fx + (ey.mY - o.mY) * fy;
                    v.mU = o.mU + (ex.mU - o.mU) * fx + (ey.mU - o.mU) * fy;
                    v.mV = o.mV + (ex.mV - o.mV) * fx + (ey.mV - o.mV) * fy;
                    return sdlVertex(v);
                };
                for (int j = 0; j <= tiles; ++j)
                    for (int i = 0; i <= tiles; ++i)
                        c.mVertices.push_back(at(i, j));
                for (int j = 0; j < tiles; ++j)
                    for (int i = 0; i < tiles; ++i)
                    {
                        const int k = j * (tiles + 1) + i;
                        for (int index : {k, k + 1, k + tiles + 1, k + 1, k + tiles + 2, k + tiles + 1})
                            c.mIndices.push_back(index);
                    }
            }
            else
            {
                for (const TriangleVertex& v : call.mVertices)
                    c.mVertices.push_back(sdlVertex(v));
                c.mIndices = {0, 1, 2};
            }
            mCalls.push_back(std::move(c));
        }
    }
    ~SdlFrame()
    {
        for (SDL_Texture* t : mTextures)
            SDL_DestroyTexture(t);
    }
    SdlFrame(const SdlFrame&) = delete;
    SdlFrame& operator=(const SdlFrame&) = delete;

    void Draw() const
    {
        for (const SdlCall& c : mCalls)
            SDL_RenderGeometry(mRenderer, c.mTexture, c.mVertices.data(), static_cast<int>(c.mVertices.size()),
                               c.mIndices.data(), static_cast<int>(c.mIndices.size()));
    }

private:
    struct SdlCall
    {
        SDL_Texture* mTexture;
        std::vector<SDL_Vertex> mVertices;
        std::vector<int> mIndices;
    };
    SDL_Renderer* mRenderer;
    std::vector<SDL_Texture*> mTextures;
    std::vector<SdlCall> mCalls;
};

// The workload's frames through an SDL renderer; `finish` waits until a frame's pixels are drawn.
template <typename Finish>
void RunSdlRenderer(benchmark::State& state, const Workload& w, SDL_Renderer* renderer, Finish finish)
{
    const SdlFrame sdl(renderer, w);
    const auto frame = [&] {
        sdl.Draw();
        finish();
    };
    // Untimed frames first: llvmpipe compiles a pixel loop for each state it meets.
    for (int k = 0; k < 3; ++k)
        frame();
    for (auto _ : state)
    {
        frame();
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}

// The same triangles through SDL's software renderer.
void RunSdl(benchmark::State& state, Workload (*make)(), TrianglePixelFormat format)
{
    Workload w = make();
    Uint32 sdlFormat = format == TrianglePixelFormat::Rgb565 ? SDL_PIXELFORMAT_RGB565
                       : format == TrianglePixelFormat::Rgb888 ? SDL_PIXELFORMAT_RGB888
                                                                : SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, sdlFormat);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    if (renderer == nullptr)
        state.SkipWithError(SDL_GetError());
    else
        RunSdlRenderer(state, w, renderer, [renderer] { SDL_RenderFlush(renderer); });
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

// SDL's OpenGL renderer in a window, which Mesa draws with llvmpipe on every core when the display
// has no GPU (Xvfb). Reading one pixel back waits for the frame.
class LlvmpipeWindow
{
public:
    LlvmpipeWindow()
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        mVideo = true;
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        mWindow = SDL_CreateWindow("llvmpipe", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        mRenderer = mWindow != nullptr ? SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        const auto glGetString = reinterpret_cast<const unsigned char* (*)(unsigned)>(SDL_GL_GetProcAddress("glGetString"));
        mName = mRenderer != nullptr && glGetString != nullptr
                    ? reinterpret_cast<const char*>(glGetString(0x1F01 /* GL_RENDERER */))
                    : nullptr;
    }
    ~LlvmpipeWindow()
    {
        if (mRenderer != nullptr)
            SDL_DestroyRenderer(mRenderer);
        if (mWindow != nullptr)
            SDL_DestroyWindow(mWindow);
        if (mVideo)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    LlvmpipeWindow(const LlvmpipeWindow&) = delete;
    LlvmpipeWindow& operator=(const LlvmpipeWindow&) = delete;

    // Null without an X display.
    const char* Name() const { return mName; }
    SDL_Renderer* Renderer() const { return mRenderer; }
    void Finish() const
    {
        const SDL_Rect one = {0, 0, 1, 1};
        uint32_t pixel = 0;
        SDL_RenderReadPixels(mRenderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    }

private:
    bool mVideo = false;
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    const char* mName = nullptr;
};

void RunLlvmpipe(benchmark::State& state, Workload (*make)())
{
    LlvmpipeWindow gl;
    if (gl.Name() == nullptr)
    {
        state.SkipWithError("no OpenGL renderer (needs an X display)");
        return;
    }
    state.SetLabel(gl.Name());
    Workload w = make();
    RunSdlRenderer(state, w, gl.Renderer(), [&gl] { gl.Finish(); });
}

// Ours on the row's number of threads and llvmpipe on all cores, a frame of each in turn, so that
// both meet the same machine however busy it is. The row's time is ours; llvmpipe's time and the
// ratio (llvmpipe's time over ours, above 1 where ours leads) are counters.
void RunVersus(benchmark::State& state, Workload (*make)(), TrianglePixelFormat format)
{
    LlvmpipeWindow gl;
    if (gl.Name() == nullptr)
    {
        state.SkipWithError("no OpenGL renderer (needs an X display)");
        return;
    }
    UseThreads(static_cast<int>(state.range(0)));
    Workload w = make();
    const OurFrame ours = FrameOf(w, true);
    const SdlFrame theirs(gl.Renderer(), w);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * BytesPerPixel(format), 0x40);
    for (int k = 0; k < 3; ++k)
    {
        DrawOurs(ours, pixels.data(), format);
        theirs.Draw();
        gl.Finish();
    }
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0.0, theirSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        DrawOurs(ours, pixels.data(), format);
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        theirs.Draw();
        gl.Finish();
        const auto end = Clock::now();
        const double ourFrame = std::chrono::duration<double>(middle - start).count();
        oursSeconds += ourFrame;
        theirSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(ourFrame);
    }
    SetRasterWorkerSettings(RasterWorkerSettings());
    const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["llvmpipe ms"] = theirSeconds / frames * 1e3;
    state.counters["ratio"] = oursSeconds > 0.0 ? theirSeconds / oursSeconds : 0.0;
}

// The process's processor time over a second with nothing to draw, after a frame on every worker,
// as a share of one core: the workers block rather than watch for work.
void IdleWorkers(benchmark::State& state)
{
    const auto cpuSeconds = [] {
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    UseThreads(8);
    Workload w = OpaqueFill();
    const OurFrame frame = FrameOf(w, true);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    double share = 0.0;
    for (auto _ : state)
    {
        DrawOurs(frame, pixels.data(), TrianglePixelFormat::Argb8888);
        const double before = cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        share = cpuSeconds() - before;
    }
    SetRasterWorkerSettings(RasterWorkerSettings());
    state.counters["core share %"] = share * 100.0;
}

constexpr auto k888 = TrianglePixelFormat::Rgb888;
constexpr auto k8888 = TrianglePixelFormat::Argb8888;
constexpr auto k565 = TrianglePixelFormat::Rgb565;
} // namespace

BENCHMARK_CAPTURE(RunOurs, B1_Room_888, RoomFrame, k888, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, B1_Room_888, RoomFrame, k888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunLlvmpipe, B1_Room, RoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunOurs, B1_Room_8888, RoomFrame, k8888, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, B1_Room_8888, RoomFrame, k8888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunOurs, B1_Room_565, RoomFrame, k565, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, B1_Room_565, RoomFrame, k565)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunOurs, B2_Mesh_888, DistortionMesh, k888, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunOurs, B2_MeshPerCall_888, DistortionMesh, k888, false)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, B2_Mesh_888, DistortionMesh, k888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunLlvmpipe, B2_Mesh, DistortionMesh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunOurs, B3_Particles_888, Particles, k888, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunOurs, B3_ParticlesPerCall_888, Particles, k888, false)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, B3_Particles_888, Particles, k888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunLlvmpipe, B3_Particles, Particles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunOurs, B4_Smoke_888, Smoke, k888, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunOurs, B4_SmokePerCall_888, Smoke, k888, false)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, B4_Smoke_888, Smoke, k888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunLlvmpipe, B4_Smoke, Smoke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunOurs, B4_Smoke_8888, Smoke, k8888, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, B4_Smoke_8888, Smoke, k8888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunOurs, B4_Smoke_565, Smoke, k565, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, B4_Smoke_565, Smoke, k565)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunOurs, Fill_Opaque_888, OpaqueFill, k888, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, Fill_Opaque_888, OpaqueFill, k888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunLlvmpipe, Fill_Opaque, OpaqueFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunOurs, Fill_Blended_888, BlendedFill, k888, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, Fill_Blended_888, BlendedFill, k888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunLlvmpipe, Fill_Blended, BlendedFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunOurs, Fill_Blended_565, BlendedFill, k565, true)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RunSdl, Fill_Blended_565, BlendedFill, k565)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunVersus, B1_Room_888, RoomFrame, k888)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(RunVersus, B2_Mesh_888, DistortionMesh, k888)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(RunVersus, B3_Particles_888, Particles, k888)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(RunVersus, B4_Smoke_888, Smoke, k888)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(RunVersus, B4_Smoke_8888, Smoke, k8888)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(RunVersus, Fill_Opaque_888, OpaqueFill, k888)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(RunVersus, Fill_Blended_888, BlendedFill, k888)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(IdleWorkers)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// A room's scene: 200 animation objects of five key frames each, moving, turning, scaling and
// fading over a 4-second loop. Every frame a room moves each object to the scene clock and draws
// it; the drawing goes into a null context, so the figure is the object's own work (cel choice,
// colours, the draw transform). Beside it pixman builds the same 200 draw matrices with its
// floating-point transforms after a plain piecewise-linear evaluation of the same keys: the
// arithmetic without the object's bookkeeping.
#include "animation/CAnimationObject.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/SharedImage.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using LumoAnimation::CAnimationObject;
using LumoAnimation::CAnimationObjectState;

constexpr int kObjects = 200;
constexpr int kKeys = 5;

struct Room
{
    std::vector<uint32_t> mPixels = std::vector<uint32_t>(64 * 64, 0xFF808080);
    // A shared entry of no registry: key frames and copies carry shared images only.
    Lumo::SharedImage mImage;
    std::vector<std::unique_ptr<CAnimationObject>> mObjects;

    Room()
    {
        mImage.mImage = std::make_unique<Lumo::DDImage>(static_cast<Lumo::ImageHost*>(nullptr));
        mImage.mImage->SetBits(mPixels.data(), 64, 64, true);
        for (int i = 0; i < kObjects; ++i)
        {
            auto object = std::make_unique<CAnimationObject>();
            object->mImage = &mImage;
            object->SetLoop(true);
            for (int k = 0; k < kKeys; ++k)
            {
                object->SetPosition(Lumo::FPoint(i * 5 + k * 20, (i * 7) % 700 + k * 10));
                object->SetRotationRadians(0.3f * k);
                object->SetXScale(1.0f + 0.1f * k);
                object->SetAlpha(255 - 30 * k);
                object->SaveKeyFrame(static_cast<float>(k));
            }
            object->RestartAnimation();
            mObjects.push_back(std::move(object));
        }
    }
};

void BM_UpdateTween(benchmark::State& state)
{
    Room room;
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.01f;
        for (auto& object : room.mObjects)
            object->UpdateTween(t);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_UpdateTween);

void BM_DrawNullContext(benchmark::State& state)
{
    Room room;
    for (auto& object : room.mObjects)
        object->UpdateTween(1.5f);
    if (room.mObjects.front()->GetImage().GetImage() == nullptr)
        state.SkipWithError("the objects lost their image");
    Lumo::Graphics g(nullptr);
    for (auto _ : state)
    {
        for (auto& object : room.mObjects)
            object->Draw(&g, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_DrawNullContext);

// The peer: the same keys as flat arrays, a linear evaluation and pixman's transforms.
void BM_PeerLerpAndPixmanMatrices(benchmark::State& state)
{
    struct Keys
    {
        float x[kKeys], y[kKeys], rotation[kKeys], scale[kKeys], alpha[kKeys];
    };
    std::vector<Keys> keys(kObjects);
    for (int i = 0; i < kObjects; ++i)
    {
        for (int k = 0; k < kKeys; ++k)
        {
            keys[i].x[k] = static_cast<float>(i * 5 + k * 20);
            keys[i].y[k] = static_cast<float>((i * 7) % 700 + k * 10);
            keys[i].rotation[k] = 0.3f * k;
            keys[i].scale[k] = 1.0f + 0.1f * k;
            keys[i].alpha[k] = static_cast<float>(255 - 30 * k);
        }
    }
    std::vector<pixman_f_transform> matrices(kObjects);
    float t = 0.0f;
    for (auto _ : state)
    {
        t = std::fmod(t + 0.01f, static_cast<float>(kKeys - 1));
        const int s = static_cast<int>(t);
        const float u = t - static_cast<float>(s);
        for (int i = 0; i < kObjects; ++i)
        {
            const Keys& k = keys[i];
            const auto lerp = [s, u](const float* v) { return v[s] + u * (v[s + 1] - v[s]); };
            const double rotation = lerp(k.rotation);
            pixman_f_transform& m = matrices[i];
            pixman_f_transform_init_scale(&m, lerp(k.scale), 1.0);
            pixman_f_transform_rotate(&m, nullptr, std::cos(rotation), std::sin(rotation));
            pixman_f_transform_translate(&m, nullptr, lerp(k.x), lerp(k.y));
            benchmark::DoNotOptimize(lerp(k.alpha));
        }
        benchmark::DoNotOptimize(matrices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PeerLerpAndPixmanMatrices);
} // namespace

BENCHMARK_MAIN();

// A 1024 x 768 picture under a 16 x 16 distortion mesh with the water shader: the update (reset,
// shader, grid, clipped draw list) and a software frame, beside the bare triangles of the same
// grid drawn straight through the rasteriser and pixman compositing the same picture through an
// affine transform (bilinear, OVER). Then a screen of five layers with 300 sprites and one mesh,
// updated and drawn.
#include "animation/AnimationDisplay.h"
#include "animation/DistortionMeshDecorator.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "animation/SpriteShader.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/CRandom.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace LumoAnimation;

constexpr int ScreenW = 1024;
constexpr int ScreenH = 768;

std::vector<uint32_t> MakePicture(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t& p : pixels)
    {
        const uint32_t rgb = random() & 0xFFFFFFu;
        p = 0xFF000000u | rgb;
    }
    return pixels;
}

std::unique_ptr<Lumo::MemoryImage> MakeImage(const std::vector<uint32_t>& pixels, int width, int height)
{
    auto image = std::make_unique<Lumo::MemoryImage>(nullptr);
    image->SetBits(pixels.data(), width, height, true);
    return image;
}

// A layer in screen coordinates holding the picture under a 16 x 16 mesh rippled by the water.
struct WaterScene
{
    std::vector<uint32_t> mPixels = MakePicture(ScreenW, ScreenH, 5);
    std::unique_ptr<Lumo::MemoryImage> mPicture = MakeImage(mPixels, ScreenW, ScreenH);
    std::unique_ptr<Lumo::MemoryImage> mScreen = MakeImage(std::vector<uint32_t>(ScreenW * ScreenH), ScreenW, ScreenH);
    CSpriteLayer mLayer;
    CDistortionMeshDecorator* mMesh = new CDistortionMeshDecorator;

    WaterScene()
    {
        Platform::CSeedRand(1);
        mLayer.SetCameraCenter(0, 0);
        auto* sprite = new CSprite;
        sprite->SetName("picture");
        sprite->mImage = mPicture.get();
        sprite->SetPosition(ScreenW / 2, ScreenH / 2, false);
        mMesh->SetDecorated(sprite, true);
        mMesh->RebuildMesh();
        mLayer.GetCamera()->AddChild(mMesh, true);
        mLayer.AddShaderByName(new CWaterDMeshShader, "picture");
    }
};

void BM_MeshUpdate(benchmark::State& state)
{
    WaterScene scene;
    const Lumo::Rect screen(0, 0, ScreenW, ScreenH);
    for (auto _ : state)
    {
        scene.mLayer.Update(1.6f);
        scene.mMesh->BuildDrawListClipped(screen);
        benchmark::DoNotOptimize(scene.mMesh->GetDrawList().data());
    }
}
BENCHMARK(BM_MeshUpdate)->Unit(benchmark::kMicrosecond);

void BM_MeshFrame(benchmark::State& state)
{
    WaterScene scene;
    Lumo::Graphics g(scene.mScreen.get());
    for (auto _ : state)
    {
        scene.mLayer.Update(1.6f);
        scene.mLayer.Draw(&g);
    }
}
BENCHMARK(BM_MeshFrame)->Unit(benchmark::kMillisecond);

// The same grid's triangles, built once, drawn with no layer, mesh or shader around them.
void BM_BareTriangles(benchmark::State& state)
{
    WaterScene scene;
    scene.mLayer.Update(1.6f);
    scene.mMesh->BuildDrawListClipped(Lumo::Rect(0, 0, ScreenW, ScreenH));
    const std::vector<Lumo::TriangleVertex> list = scene.mMesh->GetDrawList();
    Lumo::Graphics g(scene.mScreen.get());
    for (auto _ : state)
        g.DrawTrianglesTex(scene.mPicture.get(), reinterpret_cast<const Lumo::TriangleVertex(*)[3]>(list.data()),
                           static_cast<int>(list.size() / 3));
}
BENCHMARK(BM_BareTriangles)->Unit(benchmark::kMillisecond);

// pixman draws the whole picture through a slight shear, as close to a ripple as an affine
// transform comes.
void BM_PixmanPicture(benchmark::State& state)
{
    std::vector<uint32_t> picture = MakePicture(ScreenW, ScreenH, 5);
    std::vector<uint32_t> pixels(static_cast<size_t>(ScreenW) * ScreenH);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, ScreenW, ScreenH, picture.data(), ScreenW * 4);
    pixman_image_t* screen = pixman_image_create_bits(PIXMAN_x8r8g8b8, ScreenW, ScreenH, pixels.data(), ScreenW * 4);
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[1][0] = pixman_double_to_fixed(0.01);
    pixman_image_set_transform(source, &t);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, screen, 0, 0, 0, 0, 0, 0, ScreenW, ScreenH);
    pixman_image_unref(screen);
    pixman_image_unref(source);
}
BENCHMARK(BM_PixmanPicture)->Unit(benchmark::kMillisecond);

// Five layers of 60 sprites of 32 x 32 each, the last with a 256 x 192 picture under a mesh
// and the underwater shader.
void BM_FiveLayers(benchmark::State& state)
{
    const std::vector<uint32_t> small = MakePicture(32, 32, 9);
    const std::vector<uint32_t> large = MakePicture(256, 192, 11);
    auto smallImage = MakeImage(small, 32, 32);
    auto largeImage = MakeImage(large, 256, 192);
    auto screenImage = MakeImage(std::vector<uint32_t>(ScreenW * ScreenH), ScreenW, ScreenH);
    std::vector<std::unique_ptr<CSpriteLayer>> layers;
    std::mt19937 random(3);
    for (int l = 0; l < 5; ++l)
    {
        auto layer = std::make_unique<CSpriteLayer>();
        layer->SetCameraCenter(0, 0);
        for (int i = 0; i < 60; ++i)
        {
            auto* sprite = new CSprite;
            sprite->mImage = smallImage.get();
            const int x = static_cast<int>(random() % ScreenW);
            const int y = static_cast<int>(random() % ScreenH);
            sprite->SetPosition(x, y, false);
            const float turn = static_cast<float>(random() % 628) / 100.0f;
            sprite->SetRotationRadians(turn);
            layer->GetCamera()->AddChild(sprite, true);
        }
        layers.push_back(std::move(layer));
    }
    auto* mesh = new CDistortionMeshDecorator;
    auto* picture = new CSprite;
    picture->SetName("pond");
    picture->mImage = largeImage.get();
    picture->SetPosition(512, 400, false);
    mesh->SetDecorated(picture, true);
    mesh->RebuildMesh();
    layers.back()->GetCamera()->AddChild(mesh, true);
    layers.back()->AddShaderByName(new CUnderwaterDMeshShader, "pond");
    Lumo::Graphics g(screenImage.get());
    for (auto _ : state)
    {
        for (const auto& layer : layers)
            layer->Update(1.6f);
        for (const auto& layer : layers)
            layer->Draw(&g);
    }
}
BENCHMARK(BM_FiveLayers)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

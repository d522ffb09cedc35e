// A room's layout of 200 objects (over 20 pictures), a 1024 x 768 background and four particle
// effects, loaded by the room model on its thread while the main thread runs frames, beside the
// same files read by the bare loaders on the calling thread: the parser, the objects' own reader,
// the image files and the emitters with their pre-run. Every run reads the pictures from disk
// again. The model's rows also report the main thread's own work per frame during the load.
#include "animation/CAnimationObject.h"
#include "animation/ParticleEmitter.h"
#include "animation/ParticleFile.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ImageWriters.h"
#include "game/rooms/RoomModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kObjects = 200;
constexpr int kPictures = 20;
constexpr int kEmitters = 4;
constexpr int kFramePause = 100;

// The layout's files in a scratch folder, and the application whose image loader reads them.
struct Scene
{
    std::string mFolder;
    std::string mLayout;
    Lumo::LumoAppBase mApp;

    Scene()
    {
        char pattern[] = "/tmp/lumo-roombench-XXXXXX";
        mFolder = mkdtemp(pattern);
        mApp.mWidth = 1024;
        mApp.mHeight = 768;
        WritePicture("backdrop", 1024, 768, 0xFF303848);
        for (int i = 0; i < kPictures; ++i)
            WritePicture("thing" + std::to_string(i), 48 + i * 4, 40 + i * 3, 0xFF000000u | (0x10305u * (i + 1)));
        LumoAnimation::ParticleParams params;
        params.mRate = 60;
        params.mLifetime = -1.0f;
        params.mLifeMin = 0.5f;
        params.mLifeMax = 1.5f;
        params.mSpeedMin = 1.0f;
        params.mSpeedMax = 2.0f;
        params.mSpread = 1.0f;
        params.mSizeStart = params.mSizeEnd = 6.0f;
        params.mAlphaStart = 1.0f;
        std::string body;
        for (int e = 0; e < kEmitters; ++e)
        {
            const std::string psi = mFolder + "/effect" + std::to_string(e) + ".psi";
            LumoAnimation::ParticleFileWriter writer(params);
            writer.AddPosition(100.0f + 200.0f * e, 300.0f);
            writer.Save(psi);
            body += "  <Particle path=\"" + psi + "\" layer=\"" + (e % 2 ? "2" : "1") + "\"/>\n";
        }
        for (int i = 0; i < kObjects; ++i)
            body += "  <CAnimationObject name=\"thing" + std::to_string(i) + "\" path=\"" + mFolder + "/thing" +
                    std::to_string(i % kPictures) + "\" position=\"" + std::to_string((i * 37) % 1000) + "," +
                    std::to_string((i * 53) % 740) + "\" alpha=\"" + std::to_string(128 + i % 128) + "\"/>\n";
        mLayout = mFolder + "/room.xml";
        const std::string text = "<?xml version=\"1.0\"?>\n<Room background_path=\"" + mFolder +
                                 "/backdrop\" items_needed=\"10\">\n" + body + "</Room>\n";
        std::ofstream(mLayout, std::ios::binary) << text;
    }
    ~Scene() { std::filesystem::remove_all(mFolder); }

    void WritePicture(const std::string& name, int width, int height, uint32_t argb)
    {
        Lumo::ImageLib::Image image;
        image.mWidth = width;
        image.mHeight = height;
        image.mBits = new uint32_t[static_cast<size_t>(width) * height];
        for (int i = 0; i < width * height; ++i)
            image.mBits[i] = argb ^ static_cast<uint32_t>((i * 2654435761u) & 0x000F0F0F);
        Lumo::WritePngImage(mFolder + "/" + name + ".png", image);
    }

    // Pictures no handle holds any more leave the shared map, so the next run reads them again.
    void ForgetPictures() { mApp.FreeUnusedSharedImages(); }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_BareLoaders(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        std::vector<LumoAnimation::CAnimationObject> objects;
        std::vector<std::unique_ptr<LumoAnimation::ParticleEmitter>> emitters;
        std::unique_ptr<Lumo::DDImage> background(scene.mApp.GetImage(scene.mFolder + "/backdrop", true));
        Lumo::XMLParser parser;
        parser.OpenFile(scene.mLayout);
        Lumo::XMLItem item;
        while (parser.NextElement(&item))
        {
            if (item.mType != Lumo::XMLItem::Start)
                continue;
            if (item.mValue == "CAnimationObject")
            {
                LumoAnimation::CAnimationObject object;
                object.ReadXML(&parser, &item);
                objects.push_back(object);
            }
            else if (item.mValue == "Particle")
            {
                auto emitter = std::make_unique<LumoAnimation::ParticleEmitter>(item.mAttributes["path"], nullptr, 20, true);
                emitter->Restart();
                for (int i = 0; i < 2000; ++i)
                    emitter->Update(0.01f);
                emitters.push_back(std::move(emitter));
            }
        }
        benchmark::DoNotOptimize(objects.data());
        state.PauseTiming();
        objects.clear();
        scene.ForgetPictures();
        state.ResumeTiming();
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_BareLoaders)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The model's load on its thread; the main thread meanwhile runs frames (the model's update and
// every drawing pass into a screen image), timing each frame's own work. It rests only a tenth of
// a millisecond between them, so the end of the load is seen at once.
void BM_ModelOnItsThread(benchmark::State& state)
{
    Scene& scene = TheScene();
    auto screen = std::make_unique<Lumo::MemoryImage>(nullptr);
    screen->Create(1024, 768);
    double frameSeconds = 0;
    double worstFrame = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        auto model = std::make_unique<GameState::RoomModel>();
        bool done = false;
        model->LoadInBackground(scene.mLayout, [&done] { done = true; });
        while (!done)
        {
            const auto start = std::chrono::steady_clock::now();
            model->UpdateFraction(1.0f);
            {
                Lumo::Graphics g(screen.get());
                model->DrawBackground(&g);
                model->DrawObjects(&g);
                model->Draw(&g);
                model->DrawOverlay(&g);
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (done)
                break;  // the completion's frame draws the whole scene: not a frame during the load
            frameSeconds += seconds;
            worstFrame = std::max(worstFrame, seconds);
            ++frames;
            std::this_thread::sleep_for(std::chrono::microseconds(kFramePause));
        }
        benchmark::DoNotOptimize(model->GetObjects().data());
        state.PauseTiming();
        model.reset();
        scene.ForgetPictures();
        state.ResumeTiming();
    }
    state.counters["frame_us"] = frames ? frameSeconds / static_cast<double>(frames) * 1e6 : 0.0;
    state.counters["worst_frame_us"] = worstFrame * 1e6;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ModelOnItsThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();

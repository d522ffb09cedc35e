// The resource manifest and the resource manager. Reading a manifest of 10,000 records against
// expat reading the same file without acting on it; and loading every sample group from
// main.pak through the manager against decoding the same files with the loaders alone, which
// shows what the manager adds to the decoders.
#include <benchmark/benchmark.h>

#include <expat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/app/LumoAppBase.h"
#include "framework/base/pak/PakInterface.h"
#include "framework/base/util/FileUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/media/DSoundManager.h"
#include "framework/media/ImageFont.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ResourceManager.h"
#include "framework/media/SysFont.h"
#include "platform/ClockSource.h"
#include "platform/Files.h"
#include "platform/SoundDevice.h"

namespace
{
using Lumo::ResourceManager;

// Groups load in this order, and a failure stops the later groups from loading.
const char* const kGroups[] = {"Init", "Game", "OptionsDlg", "User_TopPlayers", "ROOM_GUI", "MainMenu"};

// The folder is created once per process and named with the process id, so concurrent runs do not
// share files.
std::string TempFolder()
{
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("lumo_resbench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

// Writes 10 groups of 1000 records each, giving the 10,000 items reported. Per group, i % 3 == 0
// gives 334 sounds, i % 10 == 1 (minus the 33 already sounds) gives 67 fonts, and the remaining
// 599 are images.
const std::string& BigManifest()
{
    static const std::string path = [] {
        std::string text = "<ResourceManifest>\n";
        for (int group = 0; group < 10; ++group)
        {
            text += "  <Resources id=\"Group" + std::to_string(group) + "\">\n";
            text += "    <SetDefaults path=\"images/g" + std::to_string(group) + "\" idprefix=\"IMAGE_G" +
                    std::to_string(group) + "_\"/>\n";
            for (int i = 0; i < 1000; ++i)
            {
                const std::string n = std::to_string(i);
                if (i % 3 == 0)
                    text += "    <Sound id=\"S" + n + "\" path=\"sound_" + n + "\" volume=\"0.5\" pan=\"-20\"/>\n";
                else if (i % 10 == 1)
                    text += "    <Font id=\"F" + n + "\" path=\"!sys:Liberation Sans\" size=\"12\" bold=\"\"/>\n";
                else
                    text += "    <Image id=\"I" + n + "\" path=\"picture_" + n +
                            "\" rows=\"2\" cols=\"4\" anim=\"loop\" framedelay=\"5\" perframedelay=\"1,2,3\"/>\n";
            }
            text += "  </Resources>\n";
        }
        text += "</ResourceManifest>\n";
        const std::string file = TempFolder() + "/big.xml";
        // The temporary stream flushes and closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(file) << text;
        return file;
    }();
    return path;
}

// A fresh manager with no application in each iteration times reading the manifest alone. A
// failure is reported, but the loop goes on.
void ParseManifest(benchmark::State& state)
{
    const std::string& file = BigManifest();
    for (auto _ : state)
    {
        ResourceManager manager(nullptr);
        if (!manager.LoadManifest(file))
            state.SkipWithError(manager.GetErrorText().c_str());
        benchmark::DoNotOptimize(manager.GetNumResources(""));
    }
    // Both manifest rows count 10,000 items, although expat also sees the root, group and
    // SetDefaults elements (10,021 in all).
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(ParseManifest)->Unit(benchmark::kMillisecond);

void ExpatManifest(benchmark::State& state)
{
    const std::string& file = BigManifest();
    for (auto _ : state)
    {
        // The file is read from disk inside the timed loop.
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        XML_Parser parser = XML_ParserCreate(nullptr);
        int elements = 0;
        XML_SetUserData(parser, &elements);
        // A capture-free lambda converts to the plain function pointer expat takes; the count
        // travels through the user data.
        XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) {
            ++*static_cast<int*>(data);
        });
        // The final flag of 1 parses the whole document in one call.
        XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1);
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(elements);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(ExpatManifest)->Unit(benchmark::kMillisecond);

// As the first base, the fake clock is built before LumoAppBase and destroyed after it, so the
// clock outlives the app that is given it.
struct BenchClock
{
    Platform::FakeClock mBenchClock;
};

// A headless application whose images load from files and whose sounds go to the null sink.
class BenchApp : private BenchClock, public Lumo::LumoAppBase
{
public:
    // Sets up the clock, records the primary thread, loads images from files, and sends sound to a
    // null device driven by the fake clock.
    BenchApp()
    {
        SetClock(&mBenchClock);
        mPrimaryThreadId = std::this_thread::get_id();
        GetImageRegistry().mLoadImageFile = Lumo::LoadImageFile;
        mSoundManager = std::make_unique<Lumo::DSoundManager>(Platform::SoundDevice::OpenNull(), false, mBenchClock);
    }
    ~BenchApp() override { GetImageRegistry().DeleteAllSharedImages(); }
    void Popup(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

// The sample data packed, from an empty working folder; the sound cache in the temporary folder.
bool UseSamplePack()
{
    // Runs once per process. Because of &&, the working folder is changed only if main.pak was
    // added.
    static const bool ready = [] {
        Lumo::SetAppDataFolder(TempFolder() + "/appdata/");
        return gPakInterface->AddPakFile(std::string(LUMO_SAMPLE_DATA) + "/main.pak") &&
               Platform::SetWorkingFolder(TempFolder());
    }();
    return ready;
}

// The manifest's records, in a manager whose fields the peer reads.
class Records : public ResourceManager
{
public:
    using ResourceManager::ResourceManager;
    using ResourceManager::mFontMap;
    using ResourceManager::mImageMap;
    using ResourceManager::mSoundMap;
};

// A new app and manager in each iteration makes every group load from scratch.
void LoadSampleGroups(benchmark::State& state)
{
    if (!UseSamplePack())
        return state.SkipWithError("no sample data: build the target sample_data");
    for (auto _ : state)
    {
        BenchApp app;
        ResourceManager manager(&app);
        bool ok = manager.LoadManifest("properties\\resources.xml");
        for (const char* group : kGroups)
            ok = ok && manager.LoadResources(group);
        if (!ok)
            state.SkipWithError(manager.GetErrorText().c_str());
    }
}
BENCHMARK(LoadSampleGroups)->Unit(benchmark::kMillisecond);

// The same files through the loaders the manager calls, without the manager; with the argument
// 1 each image is also prepared as a load prepares it (alpha flags, palette).
void DecodeSampleFiles(benchmark::State& state)
{
    if (!UseSamplePack())
        return state.SkipWithError("no sample data: build the target sample_data");
    // The manifest is read once, outside the timing; records keeps its maps for the loop below.
    BenchApp declaring;
    Records records(&declaring);
    records.LoadManifest("properties\\resources.xml");
    for (auto _ : state)
    {
        BenchApp app;
        std::vector<std::unique_ptr<Lumo::Image>> images;
        for (auto& entry : records.mImageMap)
        {
            Lumo::DDImage* image = app.GetImage(entry.second->mPath);
            // The vector takes ownership and deletes each image at the end of the iteration; a
            // failed load stores a null pointer.
            images.emplace_back(image);
            // With argument 1, each image is prepared; the nopal attribute skips palettizing.
            if (image && state.range(0) == 1)
            {
                image->UpdateAlphaFlags();
                if (!entry.second->mXMLAttributes.count("nopal"))
                    image->Palettize();
            }
        }
        int id = 0;
        for (auto& entry : records.mSoundMap)
            app.mSoundManager->LoadSound(id++, entry.second->mPath);
        std::vector<std::unique_ptr<Lumo::Font>> fonts;
        for (auto& entry : records.mFontMap)
        {
            // Fonts are handled three ways. A system font drops the first five characters of its
            // path ("!sys:") before the name is used. A font with an image path loads that image.
            // Any other path starting with '!' is skipped.
            auto* font = static_cast<ResourceManager::FontRes*>(entry.second.get());
            if (font->mSysFont)
                fonts.emplace_back(
                    new Lumo::SysFont(&app, font->mPath.substr(5), font->mSize, Lumo::ANSI_CHARSET, font->mBold));
            else if (!font->mImagePath.empty())
            {
                Lumo::DDImage* image = app.GetImage(font->mImagePath);
                images.emplace_back(image);
                fonts.emplace_back(new Lumo::ImageFont(image, font->mPath));
            }
            else if (font->mPath[0] != '!')
                fonts.emplace_back(new Lumo::ImageFont(&app, font->mPath));
        }
        // Passing the image array to DoNotOptimize keeps the loads from being discarded.
        benchmark::DoNotOptimize(images.data());
    }
}
// Arguments 0 and 1 give one row without image preparation and one with it.
BENCHMARK(DecodeSampleFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

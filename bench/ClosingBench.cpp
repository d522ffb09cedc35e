// How long the program takes to close once asked: the main loop ends, the settings are saved,
// the window, display, sound and music are let go. The peer is one atomic rewrite of the settings
// file with every value of a save in it: the least a save can cost on this disk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/LumoAppBase.h"
#include "platform/SettingsStore.h"
#include "ScratchHome.h"

namespace
{
using Clock = std::chrono::steady_clock;
const char kKey[] = "LumoBench\\Closing";

class ClosingApp : public Lumo::LumoAppBase
{
public:
    ClosingApp()
    {
        mProductName = "ClosingBench";
        mRegistryKey = kKey;
        mCmdLineParsed = true;
        mAutoStartLoadingThread = false;
    }
    bool ChangeDirHook(const std::string&) override { return true; }
    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        if (mUpdateCount == 10)
        {
            mAsked = Clock::now();
            Shutdown();
        }
    }
    Clock::time_point mAsked;
};

void Closing(benchmark::State& state)
{
    static BenchSupport::ScratchHome home;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (auto _ : state)
    {
        Clock::time_point asked;
        {
            ClosingApp app;
            app.Init();
            app.Start();
            asked = app.mAsked;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - asked).count());
    }
}

void OneSettingsRewrite(benchmark::State& state)
{
    static BenchSupport::ScratchHome home;
    Platform::SettingsStore store(Platform::SettingsStore::FileForKey(kKey));
    std::vector<Platform::SettingsValue> values;
    for (const char* name : {"MusicVolume", "SfxVolume", "Muted", "ScreenMode", "AspectCorrection", "AspectNoStretch",
                             "PreferredX", "PreferredY", "CustomCursors", "InProgress", "WaitForVSync"})
        values.push_back({name, Platform::kSettingsDword, std::string(4, '\0')});
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        store.WriteValues(values);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
} // namespace

BENCHMARK(Closing)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(OneSettingsRewrite)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The program's CPU use while it has nothing to do, as a share of one core, counting every thread
// of the process (the loop, the window timer, the cursor thread, the music feeder, the audio
// mixer and the quit-signal watcher the game runs): paused, idle in a window, minimised and full
// screen. The peer is the smallest loop an SDL program idles in: waiting for events with a 10 ms
// timeout. Run on a desktop or under Xvfb (xvfb-run -a bench_IdleCpu); without one SDL's dummy
// driver stands in. Audio goes to SDL's dummy driver unless SDL_AUDIODRIVER says otherwise.
// Target: under 1% of a core.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include "framework/app/AppQuitSignals.h"
#include "framework/app/LumoAppBase.h"
#include "platform/Window.h"
#include "ScratchHome.h"

namespace
{
constexpr double kSeconds = 3.0;

// The process's own use: the sum over all its threads, ended ones included.
double CpuSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int ThreadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return count;
}

class IdleApp : public Lumo::LumoAppBase
{
public:
    IdleApp(bool windowed, bool paused, bool minimized)
    {
        mProductName = "IdleCpuBench";
        mWidth = 1024;
        mHeight = 768;
        mWindowed = windowed;
        mVSyncUpdates = true;  // as the game runs
        mCmdLineParsed = true;
        mAutoStartLoadingThread = false;
        mPausedFromStart = paused;
        mMinimizeFromStart = minimized;
    }
    bool ChangeDirHook(const std::string&) override { return true; }
    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        mPaused = mPausedFromStart;
        if (mMinimizeFromStart && mHWnd)
            mHWnd->Minimize();
        mMinimizeFromStart = false;
    }
    bool mPausedFromStart;
    bool mMinimizeFromStart;
};

void Report(benchmark::State& state, double cpu, double wall)
{
    state.counters["core_%"] = 100.0 * cpu / wall;
    state.SetIterationTime(wall);
}

void Program(benchmark::State& state, bool windowed, bool paused, bool minimized = false)
{
    static BenchSupport::ScratchHome home;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (auto _ : state)
    {
        IdleApp app(windowed, paused, minimized);
        Lumo::AppQuitSignals quitSignals(app);
        app.Init();
        // Measured once settled (the window shown, the first frames presented), by a thread
        // that then ends the run; the shutdown is performed by the main loop.
        double cpu = 0, wall = 0;
        int updates = 0, sleeps = 0, threads = 0;
        std::thread meter([&]() {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double cpu0 = CpuSeconds();
            const int updates0 = app.mUpdateCount, sleeps0 = app.mSleepCount;
            const auto wall0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
            cpu = CpuSeconds() - cpu0;
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
            updates = app.mUpdateCount - updates0;
            sleeps = app.mSleepCount - sleeps0;
            threads = ThreadCount();
            app.Shutdown();
        });
        app.Start();
        meter.join();
        Report(state, cpu, wall);
        state.counters["updates/s"] = updates / wall;
        state.counters["sleeps/s"] = sleeps / wall;
        state.counters["threads"] = threads;
    }
}

void Paused(benchmark::State& state) { Program(state, true, true); }
void WindowedIdle(benchmark::State& state) { Program(state, true, false); }
void MinimizedIdle(benchmark::State& state) { Program(state, true, false, true); }
void FullScreenIdle(benchmark::State& state) { Program(state, false, false); }

void SdlWaitLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_Window* window = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768, 0);
        const double cpu0 = CpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        double wall = 0;
        while ((wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count()) < kSeconds)
        {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 10))
                continue;
        }
        Report(state, CpuSeconds() - cpu0, wall);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}
} // namespace

BENCHMARK(Paused)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(WindowedIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(MinimizedIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(FullScreenIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(SdlWaitLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();

// What the game costs on an ordinary desktop without a GPU: the whole game on the sample data, in
// its main menu and in the first navigation room, standing still there, as a share of one core
// over all the process's threads (and the share of Mesa's llvmpipe threads among them), with its
// resident memory. A player walks it there (the sample game's walker); the measuring starts once
// the screen has settled. Each case runs windowed and full screen, presenting as the game does
// (the window's own surface, no OpenGL) and, as the peer, through SDL's renderer the way frames
// were shown before (a streaming texture drawn by SDL's default renderer, Mesa's OpenGL here).
//
// Run it where the game runs: under Xvfb with a window manager at 1280x1024,
//   Xvfb :N -screen 0 1280x1024x24 & DISPLAY=:N openbox & DISPLAY=:N bench_DesktopCostBench
// and headless (the Headless case only, standing in the first start's profile screen and then in
// the menu; it needs SDL's dummy driver named):
//   SDL_VIDEODRIVER=dummy bench_DesktopCostBench
// Targets: the menu and the room at most 10% of a core, under 150 MB resident; headless at most 1%.
#include "../tests/game/flow/SampleGameWalker.h"

#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "game/base/GameServices.h"
#include "game/flow/GameApp.h"
#include "game/rooms/MasterGameState.h"
#include "game/rooms/nav/NavGameRoom.h"
#include "platform/Display.h"
#include "platform/Files.h"
#include "ScratchHome.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <dirent.h>
#include <unistd.h>

namespace
{
constexpr double kSettleSeconds = 3.0;
constexpr double kMeasureSeconds = 8.0;

std::string Top()
{
    const auto& actors = GameTheater::Stage::Instance().GetActors();
    return actors.empty() ? std::string() : actors.back().GetName();
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every thread's name and processor time in seconds (ended threads drop out: a measured spell
// compares the threads that lived through it, and the process total covers the rest).
std::map<long, std::pair<std::string, double>> ThreadTimes()
{
    std::map<long, std::pair<std::string, double>> times;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return times;
    while (const dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream file(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string line;
        std::getline(file, line);
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double user = 0, system = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i)
        {
            if (i == 14)
                user = std::atof(field.c_str());
            if (i == 15)
                system = std::atof(field.c_str());
        }
        times[std::atol(entry->d_name)] = {line.substr(open + 1, close - open - 1), (user + system) / tick};
    }
    closedir(tasks);
    return times;
}

double ProcessSeconds()
{
    double total = 0;
    std::ifstream file("/proc/self/stat");
    std::string line;
    std::getline(file, line);
    const size_t close = line.rfind(')');
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 17 && rest >> field; ++i)
        if (i >= 14)  // user, system and the same of waited-for children (none)
            total += std::atof(field.c_str());
    return total / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double StatusMegabytes(const char* key)
{
    std::ifstream file("/proc/self/status");
    for (std::string line; std::getline(file, line);)
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return 0;
}

struct Spell
{
    double mCore = 0;      // % of one core, all threads
    double mMesa = 0;      // of which llvmpipe's threads
    double mResident = 0;  // MB at the end
    double mShownPerSecond = 0;
    double mLeftOutPerSecond = 0;
    int mThreads = 0;
    std::string mBusyThreads;  // each thread that ran, with its share
};

// The game, walked by the sample player to the main menu and on to the first navigation room;
// at each it stands still for a measured spell.
class CostGame : public Lumo::GameApp
{
public:
    CostGame(bool windowed, bool rendererPeer, bool menuOnly)
        : mWalker(*this, WalkTest::SampleGameWalker::Plan()), mRendererPeer(rendererPeer), mMenuOnly(menuOnly)
    {
        mWindowed = windowed;
        mCmdLineParsed = true;
    }

    bool ChangeDirHook(const std::string&) override { return Platform::SetWorkingFolder(LUMO_SAMPLE_DATA); }
    void Popup(const std::string& text) override { mProblem = text; }

    void PostDisplayHook() override
    {
        GameApp::PostDisplayHook();
        if (!mRendererPeer || !mDDInterface)
            return;
        if (auto* device = dynamic_cast<Lumo::WindowDisplayDevice*>(mDDInterface->GetDevice()))
            device->GetDisplay().SetRendererPresent(true);
    }

    void UpdateFrames() override
    {
        GameApp::UpdateFrames();
        const double now = Now();
        if (now - mStarted > 240)
        {
            mProblem = "the walk did not reach the room in four minutes";
            Shutdown();
            return;
        }
        Spell* spell = nullptr;
        const std::string top = Top();
        if (mMenuOnly && !mProfileDone && top == "ProfileScreen")
            spell = &mProfile;
        else if (!mMenuDone && top == "MainMenu")
            spell = &mMenu;
        else if (mMenuDone && !mMenuOnly && InNavRoom())
            spell = &mRoom;
        if (spell == nullptr)
        {
            if (!mMenuDone || !mMenuOnly)
                mWalker.Step();
            return;
        }
        // Standing still: settle, then measure.
        if (mSpellFrom == 0)
            mSpellFrom = now;
        if (mMeasureFrom == 0 && now - mSpellFrom >= kSettleSeconds)
            Begin();
        if (mMeasureFrom != 0 && now - mMeasureFrom >= kMeasureSeconds)
        {
            End(*spell);
            mSpellFrom = mMeasureFrom = 0;
            if (spell == &mProfile)
                mProfileDone = true;
            if (spell == &mMenu)
                mMenuDone = true;
            if (spell == &mRoom || (spell == &mMenu && mMenuOnly))
                Shutdown();
        }
    }

    bool InNavRoom() const
    {
        Lumo::GameServices* services = Lumo::GetGameServices();
        GameState::MasterGameState* state = services ? services->GetGameState() : nullptr;
        return Top() == "GameView" && state != nullptr &&
               dynamic_cast<GameScreens::NavGameRoom*>(state->GetCurrentRoom()) != nullptr;
    }

    Platform::Display* Shown()
    {
        auto* device = mDDInterface ? dynamic_cast<Lumo::WindowDisplayDevice*>(mDDInterface->GetDevice()) : nullptr;
        return device ? &device->GetDisplay() : nullptr;
    }

    void Begin()
    {
        mMeasureFrom = Now();
        mCpuFrom = ProcessSeconds();
        mThreadsFrom = ThreadTimes();
        Platform::Display* display = Shown();
        mShownFrom = display ? display->FramesShown() : 0;
        mLeftOutFrom = display ? display->FramesLeftOut() : 0;
    }

    void End(Spell& spell)
    {
        const double wall = Now() - mMeasureFrom;
        spell.mCore = 100.0 * (ProcessSeconds() - mCpuFrom) / wall;
        const auto threads = ThreadTimes();
        double mesa = 0;
        spell.mBusyThreads.clear();
        for (const auto& [tid, thread] : threads)
        {
            const auto before = mThreadsFrom.find(tid);
            if (before == mThreadsFrom.end())
                continue;
            const double used = thread.second - before->second.second;
            if (thread.first.rfind("llvmpipe", 0) == 0)
                mesa += used;
            if (used > 0)
                spell.mBusyThreads += " " + thread.first + (tid == getpid() ? "(main)" : "") + " " +
                                      std::to_string(100.0 * used / wall).substr(0, 4) + "%";
        }
        spell.mMesa = 100.0 * mesa / wall;
        spell.mThreads = static_cast<int>(threads.size());
        spell.mResident = StatusMegabytes("VmRSS:");
        if (Platform::Display* display = Shown())
        {
            spell.mShownPerSecond = (display->FramesShown() - mShownFrom) / wall;
            spell.mLeftOutPerSecond = (display->FramesLeftOut() - mLeftOutFrom) / wall;
        }
    }

    WalkTest::SampleGameWalker mWalker;
    bool mRendererPeer;
    bool mMenuOnly;
    bool mMenuDone = false;
    bool mProfileDone = false;
    double mStarted = Now();
    double mSpellFrom = 0, mMeasureFrom = 0, mCpuFrom = 0;
    std::map<long, std::pair<std::string, double>> mThreadsFrom;
    int mShownFrom = 0, mLeftOutFrom = 0;
    Spell mProfile, mMenu, mRoom;
    std::string mProblem;
};

void Report(benchmark::State& state, const char* where, const Spell& spell)
{
    const std::string prefix = std::string(where) + "_";
    state.counters[prefix + "core_%"] = spell.mCore;
    state.counters[prefix + "mesa_%"] = spell.mMesa;
    state.counters[prefix + "MB"] = spell.mResident;
    state.counters[prefix + "shown/s"] = spell.mShownPerSecond;
    state.counters[prefix + "left_out/s"] = spell.mLeftOutPerSecond;
    state.counters[prefix + "threads"] = spell.mThreads;
    // Which threads woke, for finding what an idle screen still spends.
    std::fprintf(stderr, "%s threads:%s\n", where, spell.mBusyThreads.c_str());
}

void Game(benchmark::State& state, bool windowed, bool rendererPeer, bool menuOnly = false)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (auto _ : state)
    {
        BenchSupport::ScratchHome home;  // a new player every run
        const double from = Now();
        {
            CostGame game(windowed, rendererPeer, menuOnly);
            game.Init();
            game.Start();
            if (!game.mProblem.empty())
                state.SkipWithError(game.mProblem.c_str());
            if (menuOnly)
                Report(state, "profile", game.mProfile);
            Report(state, "menu", game.mMenu);
            if (!menuOnly)
                Report(state, "room", game.mRoom);
            state.counters["peak_MB"] = StatusMegabytes("VmHWM:");
        }
        state.SetIterationTime(Now() - from);
    }
}

bool OnX() { return std::getenv("DISPLAY") != nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr; }

void Windowed(benchmark::State& state) { Game(state, true, false); }
void FullScreen(benchmark::State& state) { Game(state, false, false); }
void PeerSdlRendererWindowed(benchmark::State& state) { Game(state, true, true); }
void PeerSdlRendererFullScreen(benchmark::State& state) { Game(state, false, true); }
void Headless(benchmark::State& state) { Game(state, true, false, true); }
} // namespace

int main(int argc, char** argv)
{
    // SDL's video driver is chosen once per process: the desktop cases or the headless one.
    if (OnX())
    {
        for (auto* b : {benchmark::RegisterBenchmark("Windowed", Windowed),
                        benchmark::RegisterBenchmark("FullScreen", FullScreen),
                        benchmark::RegisterBenchmark("PeerSdlRendererWindowed", PeerSdlRendererWindowed),
                        benchmark::RegisterBenchmark("PeerSdlRendererFullScreen", PeerSdlRendererFullScreen)})
            b->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    }
    else
    {
        benchmark::RegisterBenchmark("Headless", Headless)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once

#include "framework/app/LumoAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/media/MusicInterface.h"
#include "platform/Clock.h"
#include "platform/ClockSource.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace LumoTest
{
// Points the user's data, settings, cache and runtime folders into a temporary folder for the life
// of the object, so applications under test (and the libraries they use) keep their files and
// locks there.
class ScopedUserFolders
{
public:
    ScopedUserFolders()
    {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        {
            const char* old = std::getenv(name);
            mSaved.push_back({name, old ? old : "", old != nullptr});
        }
        SetEnv("XDG_DATA_HOME", mFolder / "data");
        SetEnv("XDG_CONFIG_HOME", mFolder / "config");
        SetEnv("XDG_CACHE_HOME", mFolder / "cache");
        SetEnv("XDG_RUNTIME_DIR", mFolder / "run");
    }
    ~ScopedUserFolders()
    {
        for (const Saved& saved : mSaved)
        {
            if (saved.mHad)
                SetEnv(saved.mName, saved.mValue);
            else
                ::unsetenv(saved.mName);
        }
    }
    static void SetEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
    const TestSupport::TempFolder& Folder() const { return mFolder; }

private:
    struct Saved
    {
        const char* mName;
        std::string mValue;
        bool mHad;
    };
    TestSupport::TempFolder mFolder;
    std::vector<Saved> mSaved;
};

// A demo file of this build as an earlier build wrote it: version 3, without the size and the
// checksum that let a replay refuse a damaged file before it plays.
inline std::string DemoAsEarlierBuild(const std::string& file)
{
    if (file.size() < 20 || file[4] != 4)
        return file;
    return file.substr(0, 4) + std::string("\x03\0\0\0", 4) + file.substr(20);
}

// A widget that asks to be drawn after every update, so every frame has something to present.
class BusyWidget : public Lumo::Widget
{
public:
    BusyWidget() { MarkDirty(); }
    void Update() override { MarkDirty(); }
};

// An application on a fake clock that records its hooks, and never changes the working folder.
class TestApp : public Lumo::LumoAppBase
{
public:
    explicit TestApp(Platform::ClockSource& clock)
    {
        SetClock(&clock);
        mPrimaryThreadId = std::this_thread::get_id();
    }

    void Record(const std::string& call) { mCalls.push_back(call); }

    void PreInitHook() override { Record("PreInitHook"); }
    void ReadFromRegistry() override
    {
        Record("ReadFromRegistry");
        LumoAppBase::ReadFromRegistry();
    }
    // The test program's own arguments are not the application's.
    void DoParseCmdLine() override
    {
        Record("DoParseCmdLine");
        mCmdLineParsed = true;
    }
    bool ChangeDirHook(const std::string&) override
    {
        Record("ChangeDirHook");
        return true;
    }
    void HandleAlreadyRunning() override { Record("HandleAlreadyRunning"); }
    void BeforeWindowHook() override { Record("BeforeWindowHook"); }
    void MakeWindow() override
    {
        Record("MakeWindow");
        LumoAppBase::MakeWindow();
    }
    void PreDisplayHook() override { Record("PreDisplayHook"); }
    void PostDisplayHook() override { Record("PostDisplayHook"); }
    std::unique_ptr<Lumo::MusicInterface> CreateMusicInterface(Platform::Window* window) override
    {
        Record("CreateMusicInterface");
        return LumoAppBase::CreateMusicInterface(window);
    }
    void InitHook() override { Record("InitHook"); }
    void ShutdownHook() override { Record("ShutdownHook"); }
    void PreTerminate() override { Record("PreTerminate"); }
    void WriteToRegistry() override
    {
        Record("WriteToRegistry");
        LumoAppBase::WriteToRegistry();
    }
    void LoadingThreadCompleted() override { Record("LoadingThreadCompleted"); }

    void UpdateFrames() override
    {
        mTimeline += 'U';
        LumoAppBase::UpdateFrames();
    }
    void UpdateFramesFraction(float fraction) override
    {
        mLastFraction = fraction;
        LumoAppBase::UpdateFramesFraction(fraction);
    }
    bool DrawDirty() override
    {
        mTimeline += 'D';
        return LumoAppBase::DrawDirty();
    }

    IdleState QueryIdleState() override { return mIdleState; }

    std::vector<std::string> mCalls;
    std::string mTimeline;  // 'U' per update, 'D' per draw pass
    float mLastFraction = 0;
    IdleState mIdleState;
};
} // namespace LumoTest

#pragma once

// A scripted session for demo tests: an application whose widgets draw from its game state (mouse
// trail, typed text, random numbers, a setting, a file, the clipboard, what its loading thread
// read) records the session under the fake clock, hashing its picture after every update and each
// presented frame; replays must give the same pictures at the same updates while the setting, the
// file and the clipboard have changed, and must touch none of them.
#include "framework/app/TestApp.h"

#include "framework/base/util/MersenneTwister.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clipboard.h"
#include "platform/Files.h"
#include "platform/SettingsStore.h"
#include "support/Programs.h"
#include "support/ThreadWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace LumoTest
{
using TestSupport::TempFolder;


constexpr const char* kSessionRegistryKey = "LumoTest\\DemoReplay";
constexpr int kSessionCloseAt = 90;

// How the loading thread keeps pace with the updates: not at all (it reads nothing), reading the
// machine at given updates, at once, or after pauses of real time while the updates wait for it.
enum class LoaderPace
{
    None,
    AtUpdates,
    AtOnce,
    Slowly
};
// The updates at which a loading thread paced by them reads, beside the main thread's reads at
// updates 15 to 18.
constexpr int kLoaderReadsAt[] = {12, 15, 18, 21};
// The update at which a recording waits for a loading thread paced by the updates to finish.
constexpr int kLoaderWaitedAt = 60;

inline uint32_t Fnv(uint32_t hash, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// Everything the game knows, from input and from the machine.
struct SessionState
{
    std::vector<std::pair<int, int>> mTrail;
    int mButtons = 0;
    int mWheel = 0;
    std::string mTyped;
    uint32_t mRandom = 0;
    int32_t mSetting = -1;
    std::string mFileText;
    bool mWrote = false;
    std::string mClipboard;
    std::string mLoaded;  // the loading thread's findings, taken over when loading completes
};

// The game's picture of its state.
inline void DrawState(Lumo::Graphics& g, const SessionState& state, int width, int height)
{
    g.SetColor(Lumo::Color(state.mRandom & 0xFF, (state.mRandom >> 8) & 0xFF, 40));
    g.FillRect(0, 0, width, height);
    for (size_t i = 0; i < state.mTrail.size(); ++i)
    {
        g.SetColor(Lumo::Color(255, static_cast<int>(i * 37) & 0xFF, state.mButtons * 60 & 0xFF));
        g.FillRect(state.mTrail[i].first, state.mTrail[i].second, 3, 3);
    }
    int x = 4;
    for (char c : state.mTyped + "|" + state.mFileText + "|" + state.mClipboard + "|" + state.mLoaded)
    {
        g.SetColor(Lumo::Color(static_cast<uint8_t>(c), 255 - static_cast<uint8_t>(c), state.mWheel * 50 & 0xFF));
        g.FillRect(x, height - 20, 2, 4 + static_cast<uint8_t>(c) % 16);
        x += 3;
    }
    g.SetColor(Lumo::Color(0, 0, 255));
    g.FillRect(0, 0, std::max(0, state.mSetting) * 4 + (state.mWrote ? 2 : 0), 6);
}

// Input reaches the game state through the widget tree.
struct SessionWidgets : Lumo::WidgetManager
{
    SessionWidgets(Lumo::LumoAppBase* app, SessionState& state) : WidgetManager(app), mState(state) {}
    bool MouseMove(int x, int y) override
    {
        mState.mTrail.emplace_back(x, y);
        return WidgetManager::MouseMove(x, y);
    }
    bool MouseDown(int x, int y, int code) override
    {
        mState.mButtons += code;
        return WidgetManager::MouseDown(x, y, code);
    }
    bool MouseWheel(int notches) override
    {
        mState.mWheel += notches;
        return true;
    }
    bool KeyChar(char ch) override
    {
        mState.mTyped += ch;
        return true;
    }
    SessionState& mState;
};

struct SessionWidget : Lumo::Widget
{
    explicit SessionWidget(Lumo::LumoAppBase& app, const SessionState& state) : mApp(app), mState(state) {}
    void Update() override { MarkDirty(); }
    void Draw(Lumo::Graphics*) override
    {
        Lumo::Graphics g(mApp.mWidgetManager->mScreenImage);
        DrawState(g, mState, mApp.mWidth, mApp.mHeight);
    }
    Lumo::LumoAppBase& mApp;
    const SessionState& mState;
};

class SessionApp : public TestApp
{
public:
    SessionApp(Platform::ClockSource& clock, std::vector<std::string> arguments, const TempFolder& folder)
        : TestApp(clock), mArguments(std::move(arguments)), mFolder(folder)
    {
        mWidth = 160;
        mHeight = 120;
        mProductName = "DemoReplay";
        mRegistryKey = kSessionRegistryKey;
        mWidgetManager = std::make_unique<SessionWidgets>(this, mState);
        mPicture.Create(mWidth, mHeight);
    }

    // The arguments as a started program reads them.
    void DoParseCmdLine() override { ParseProcessCmdLine(TestSupport::CommandLineOf(mArguments)); }
    void InitHook() override { mWidgetManager->AddWidget(&mWidget); }
    void Popup(const std::string& text) override { mPopups.push_back(text); }
    ~SessionApp() override { mWidgetManager->RemoveWidget(&mWidget); }

    void LoadingThreadProc() override
    {
        if (mLoaderPace == LoaderPace::None)
            return;
        std::string seen;
        Pace(0);
        int32_t colour = -1;
        RegistryReadInteger("Colour", &colour);
        seen += std::to_string(colour);
        Pace(1);
        Lumo::Buffer buffer;
        if (ReadBufferFromFile(mFolder / "in.txt", &buffer))
            seen.append(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataLen());
        Pace(2);
        seen += std::to_string(GetWallClockTime());
        Pace(3);
        seen += WriteBytesToFile(mFolder / "loaded.txt", "loaded", 6) ? "+" : "-";
        mLoaderSeen = seen;
        mLoaderDone = true;
    }
    void Pace(int read)
    {
        if (mLoaderPace == LoaderPace::AtUpdates)
        {
            while (mUpdatesDone < kLoaderReadsAt[read] && !mShutdown)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            mLoaderReadAt.push_back(mUpdatesDone);
        }
        else if (mLoaderPace == LoaderPace::Slowly)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    void LoadingThreadCompleted() override
    {
        TestApp::LoadingThreadCompleted();
        mState.mLoaded = mLoaderSeen;
        mLoadedAt = mUpdateCount;
    }

    void UpdateFrames() override
    {
        TestApp::UpdateFrames();
        // The loading thread paces itself by this copy of the count.
        mUpdatesDone = mUpdateCount;
        // On a busy machine the updates could outrun a thread paced by them to the close; the
        // recording waits for it well before, so that loading completes within the session.
        if (mLoaderPace == LoaderPace::AtUpdates && !mPlayingDemo && mUpdateCount == kLoaderWaitedAt)
            TestSupport::WaitUntil([this]() { return mLoaderDone.load(); });
        mState.mRandom = mState.mRandom * 31 + static_cast<uint32_t>(Lumo::GlobalRandom());
        switch (mUpdateCount)
        {
        case 15:
            RegistryReadInteger("Colour", &mState.mSetting);
            break;
        case 16:
        {
            Lumo::Buffer buffer;
            if (ReadBufferFromFile(mFolder / "in.txt", &buffer))
                mState.mFileText.assign(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataLen());
            break;
        }
        case 17:
            mState.mWrote = WriteBytesToFile(mFolder / "out.txt", "written", 7);
            break;
        case 18:
            mState.mClipboard = GetClipboard();
            break;
        default:
            break;
        }
        PostScript();

        Lumo::Graphics g(&mPicture);
        DrawState(g, mState, mWidth, mHeight);
        mUpdateHashes.push_back(Fnv(2166136261u, mPicture.GetBits(), sizeof(uint32_t) * mWidth * mHeight));
    }

    void PresentScreen(const Lumo::Rect* rect) override
    {
        TestApp::PresentScreen(rect);
        std::vector<uint32_t> pixels;
        int width = 0;
        int height = 0;
        if (mDDInterface && mDDInterface->ReadDrawSurface(pixels, width, height))
            mFrames[mUpdateCount] = Fnv(2166136261u, pixels.data(), pixels.size() * sizeof(uint32_t));
    }

    // The person at the keyboard: input posted as the desktop would deliver it. Playback gets
    // input of its own, which it must ignore.
    void PostScript()
    {
        auto post = [this](uint32_t id, uintptr_t wParam, int x = 0, int y = 0) {
            Lumo::AppMessage message;
            message.mWindow = mHWnd;
            message.mMessage = id;
            message.mWParam = wParam;
            message.mLParam = static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
            PostAppMessage(message);
        };
        const int u = mUpdateCount;
        if (mPlayingDemo)
        {
            // A replay that lost its way never meets the recorded close.
            if (u == 2 * kSessionCloseAt)
                Shutdown();
            for (char key : mPlaybackKeys)
                if (u == 1)
                    post(Lumo::WM_CHAR, static_cast<uint8_t>(key));
            if (u % 7 == 0)
            {
                post(Lumo::WM_MOUSEMOVE, 0, 150 - u, 5);
                post(Lumo::WM_CHAR, 'z');
            }
            return;
        }
        if (u == 5)
            post(Lumo::WM_MOUSEMOVE, 0, 10, 10);
        if (u == 6)
        {
            post(Lumo::WM_MOUSEMOVE, 0, 20, 15);
            post(Lumo::WM_LBUTTONDOWN, 0, 60, 40);
            post(Lumo::WM_LBUTTONUP, 0, 61, 40);
        }
        if (u == 8)
        {
            post(Lumo::WM_KEYDOWN, 'H');
            post(Lumo::WM_CHAR, 'h');
            post(Lumo::WM_CHAR, 'i');
            post(Lumo::WM_KEYUP, 'H');
        }
        if (u == 12)
            post(Lumo::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(-240)) << 16);
        if (u >= 20 && u < 80 && u % 3 == 0)
            post(Lumo::WM_MOUSEMOVE, 0, (u * 13) % 150, (u * 7) % 110);
        if (u == 50)
            post(Lumo::WM_RBUTTONDOWN, 0, 100, 100);
        if (u == kSessionCloseAt && mQuitBySignal)
            std::thread([this] { Shutdown(); }).join();  // as a quit signal asks it
        else if (u == kSessionCloseAt)
            post(Lumo::WM_CLOSE, 0);
    }

    std::vector<std::string> mArguments;
    std::vector<std::string> mPopups;
    std::string mPlaybackKeys;  // typed at the first update of a replay
    const TempFolder& mFolder;
    LoaderPace mLoaderPace = LoaderPace::None;
    bool mQuitBySignal = false;
    std::atomic<int> mUpdatesDone{0};
    std::atomic<bool> mLoaderDone{false};
    std::vector<int> mLoaderReadAt;  // the updates done when the loading thread read, paced by them
    std::string mLoaderSeen;         // the loading thread's, until it completes
    int mLoadedAt = -1;              // the update at which loading completed
    SessionState mState;
    SessionWidget mWidget{*this, mState};
    Lumo::MemoryImage mPicture;
    std::vector<uint32_t> mUpdateHashes;   // by update, from the first
    std::map<int, uint32_t> mFrames;        // presented frames by update number
};

inline int32_t SessionStoredColour()
{
    uint32_t value = 0;
    Platform::SettingsStore(Platform::SettingsStore::FileForKey(kSessionRegistryKey)).ReadDword("Colour", value);
    return static_cast<int32_t>(value);
}

struct SessionRecording
{
    std::vector<uint32_t> mUpdates;
    std::map<int, uint32_t> mFrames;
    SessionState mState;
    std::vector<int> mLoaderReadAt;
    int mLoadedAt = -1;
};

// How a session runs besides its script.
struct SessionRun
{
    LoaderPace mLoaderPace = LoaderPace::None;
    bool mQuitBySignal = false;
};

// One recorded session and its replays, in a folder of their own.
class DemoSession
{
public:
    // Records the session, then changes the setting, the file and the clipboard it read.
    SessionRecording Record(SessionRun run = {})
    {
        Platform::SettingsStore(Platform::SettingsStore::FileForKey(kSessionRegistryKey)).WriteDword("Colour", 7);
        mFolder.WriteFile("in.txt", "first");
        EXPECT_TRUE(Platform::SetClipboardText("clip one"));

        SessionRecording recording;
        {
            Platform::FakeClock clock(100000);
            SessionApp app(clock, {"-record", "-demofile=" + mDemo}, mFolder);
            app.mLoaderPace = run.mLoaderPace;
            app.mQuitBySignal = run.mQuitBySignal;
            app.Init();
            app.Start();
            EXPECT_TRUE(app.mShutdown);
            recording.mUpdates = app.mUpdateHashes;
            recording.mFrames = app.mFrames;
            recording.mState = app.mState;
            recording.mLoaderReadAt = app.mLoaderReadAt;
            recording.mLoadedAt = app.mLoadedAt;
        }
        EXPECT_TRUE(Platform::FileExists(mDemo));
        EXPECT_EQ(static_cast<int>(recording.mUpdates.size()), kSessionCloseAt);
        EXPECT_EQ(recording.mState.mSetting, 7);
        EXPECT_EQ(recording.mState.mFileText, "first");
        EXPECT_TRUE(recording.mState.mWrote);
        EXPECT_EQ(recording.mState.mTyped, "hi");
        EXPECT_EQ(recording.mState.mWheel, -2);
        EXPECT_EQ(recording.mState.mClipboard, "clip one");

        Platform::SettingsStore(Platform::SettingsStore::FileForKey(kSessionRegistryKey)).WriteDword("Colour", 99);
        mFolder.WriteFile("in.txt", "second");
        Platform::RemoveFile(mFolder / "out.txt");
        Platform::RemoveFile(mFolder / "loaded.txt");
        Platform::SetClipboardText("clip two");
        return recording;
    }

    // Replays with the keys typed at the first update; the run must match the recording and
    // leave the machine as it was.
    void ExpectReplayOf(const SessionRecording& recording, const std::string& keys, int minFramesCompared,
                        LoaderPace loaderPace = LoaderPace::None)
    {
        Platform::FakeClock clock(7770000);  // another seed, unless the demo's is taken
        SessionApp app(clock, {"-play", "-demofile=" + mDemo}, mFolder);
        app.mPlaybackKeys = keys;
        app.mLoaderPace = loaderPace;
        app.Init();
        EXPECT_TRUE(app.mWindowedNow);
        app.Start();
        EXPECT_TRUE(app.mShutdown);
        EXPECT_EQ(app.mUpdateCount, kSessionCloseAt);
        EXPECT_EQ(app.mUpdateHashes, recording.mUpdates);
        EXPECT_EQ(app.mState.mTrail, recording.mState.mTrail);
        EXPECT_EQ(app.mState.mTyped, "hi");
        EXPECT_EQ(app.mState.mSetting, 7);
        EXPECT_EQ(app.mState.mFileText, "first");
        EXPECT_EQ(app.mState.mClipboard, "clip one");
        EXPECT_EQ(app.mState.mLoaded, recording.mState.mLoaded);
        EXPECT_EQ(app.mLoadedAt, recording.mLoadedAt);

        int compared = 0;
        for (const auto& frame : app.mFrames)
        {
            auto it = recording.mFrames.find(frame.first);
            if (it == recording.mFrames.end())
                continue;
            EXPECT_EQ(frame.second, it->second) << "frame at update " << frame.first;
            ++compared;
        }
        EXPECT_GE(compared, minFramesCompared);

        EXPECT_EQ(SessionStoredColour(), 99);
        EXPECT_EQ(TempFolder::ReadFile(mFolder / "in.txt"), "second");
        EXPECT_FALSE(Platform::FileExists(mFolder / "out.txt"));
        EXPECT_FALSE(Platform::FileExists(mFolder / "loaded.txt"));
        EXPECT_EQ(Platform::GetClipboardText(), "clip two");
    }

    LumoTest::ScopedUserFolders mFolders;
    TempFolder mFolder;
    std::string mDemo = mFolder / "session.dmo";
};
} // namespace LumoTest

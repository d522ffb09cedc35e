#pragma once

#include "framework/app/TestApp.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/Stage.h"
#include "game/flow/GameApp.h"
#include "platform/ClockSource.h"
#include "platform/Files.h"
#include "support/SampleData.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace StartupTest
{
inline std::string SampleData()
{
    return TestSupport::SampleDataFolder();
}

// The name of the actor on top of the stage, or "" when none is.
inline std::string Top()
{
    const auto& actors = GameTheater::Stage::Instance().GetActors();
    return actors.empty() ? std::string() : actors.back().GetName();
}

// The game without a display of its own on a fake clock, in a data folder of the test's choosing,
// its loading thread held until the test lets it go. It writes down the actors it hears of
// with the update on which it heard, and the popups it would have shown.
class StartupGame : public Lumo::GameApp
{
public:
    explicit StartupGame(Platform::FakeClock& clock, std::string data = SampleData())
        : mClock(clock), mData(std::move(data)), mStartFolder(Platform::WorkingFolder())
    {
        SetClock(&clock);
        mCmdLineParsed = true;
        mVSyncUpdates = false;
        mAutoStartLoadingThread = false;
    }
    ~StartupGame() override { Platform::SetWorkingFolder(mStartFolder); }

    bool ChangeDirHook(const std::string&) override { return Platform::SetWorkingFolder(mData); }
    // Written down, and to the error output for the death tests to see.
    void Popup(const std::string& text) override
    {
        std::fprintf(stderr, "popup: %s\n", text.c_str());
        mPopups.push_back(text);
    }
    void LoadingThreadProc() override
    {
        while (mHold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        GameApp::LoadingThreadProc();
    }
    void OnActorAdded(std::string name) override { mEvents.push_back("+" + name + " " + Now()); }
    void OnActorRemoved(std::string name, int code) override
    {
        mEvents.push_back("-" + name + " " + std::to_string(code) + " " + Now());
        GameApp::OnActorRemoved(name, code);
    }

    std::string Now() const { return "@" + std::to_string(mUpdateCount); }

    // Runs updates until the count reaches the target or the game shuts down.
    void RunTo(int update)
    {
        for (int guard = 0; mUpdateCount < update && !mShutdown && guard < 200000; ++guard)
        {
            mClock.Advance(1);
            UpdateAppStep();
        }
    }
    // Runs until the named actor is on top of the stage or the game ends, then through the fade
    // that brought it.
    void RunUntilTop(const std::string& top)
    {
        auto name = [] {
            const auto& actors = GameTheater::Stage::Instance().GetActors();
            return actors.empty() ? std::string() : actors.back().GetName();
        };
        for (int guard = 0; guard < 3000 && name() != top && !mShutdown; ++guard)
            RunTo(mUpdateCount + 1);
        RunTo(mUpdateCount + 80);
    }
    // The pointer moves to the middle of the widget and clicks there; one update follows.
    void ClickMiddle(Lumo::Widget& widget)
    {
        const Lumo::Point at = widget.GetAbsolutePosition();
        const int x = at.mX + widget.mWidth / 2;
        const int y = at.mY + widget.mHeight / 2;
        mWidgetManager->MouseMove(x, y);
        mWidgetManager->MouseDown(x, y, 1);
        mWidgetManager->MouseUp(x, y, 1);
        RunTo(mUpdateCount + 1);
    }
    // Lets the loading thread run and waits until it has ended.
    void FinishLoading()
    {
        mHold = false;
        while (!mLoadingThreadCompleted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    Platform::FakeClock& mClock;
    std::string mData;
    std::string mStartFolder;
    std::atomic<bool> mHold{true};
    std::vector<std::string> mEvents;
    std::vector<std::string> mPopups;
};

// Writes down the system boxes it shows.
struct BoxGame : StartupGame
{
    using StartupGame::StartupGame;
    int MsgBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        mBoxes.push_back(text);
        return StartupGame::MsgBox(text, caption, flags);
    }
    std::vector<std::string> mBoxes;
};
} // namespace StartupTest

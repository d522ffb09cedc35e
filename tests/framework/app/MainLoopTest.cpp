#include "TestApp.h"

#include "framework/widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using LumoTest::TestApp;

constexpr uint32_t kStart = 5000000;

class MainLoopTest : public ::testing::Test
{
protected:
    MainLoopTest() : mClock(kStart), mApp(mClock) { mApp.mLoaded = true; }
    ~MainLoopTest() override { Lumo::gIdleBlanked = false; }

    uint32_t Now() { return mClock.TickCount(); }

    // Runs loop steps until the clock reaches the time or the step limit is hit; returns the
    // number of steps taken.
    int RunUntil(uint32_t until, int maxSteps = 100000)
    {
        int steps = 0;
        while (Platform::TickDiff(Now(), until) > 0 && steps < maxSteps && !mApp.mShutdown)
        {
            mApp.UpdateAppStep();
            ++steps;
        }
        return steps;
    }

    int RunSteps(int count)
    {
        for (int i = 0; i < count && !mApp.mShutdown; ++i)
            mApp.UpdateAppStep();
        return count;
    }

    // The longest run of updates without a draw pass between them.
    static int LongestUpdateRun(const std::string& timeline)
    {
        int longest = 0;
        int run = 0;
        for (char c : timeline)
        {
            run = c == 'U' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }

    Platform::FakeClock mClock;
    TestApp mApp;
};

TEST_F(MainLoopTest, FreeRunningPaysOutOneUpdatePerFrameTimeAndSleepsBetween)
{
    RunUntil(kStart + 1000);
    EXPECT_NEAR(mApp.mUpdateCount, 100, 1);
    // Time only moves by sleeping, so reaching the second proves the loop slept rather than spun.
    EXPECT_GE(mClock.SleepCount(), 90u);
    EXPECT_EQ(mApp.mSleepCount, static_cast<int>(mClock.SleepCount()));
}

TEST_F(MainLoopTest, StallIsCaughtUpAtMostTwoHundredMillisecondsAndDrawnEveryNineUpdates)
{
    struct Case
    {
        uint32_t stall;
        int expectedUpdates;
    };
    for (Case c : {Case{500, 20}, Case{5000, 20}, Case{50, 6}})
    {
        SCOPED_TRACE(c.stall);
        RunUntil(Now() + 100);
        mApp.mTimeline.clear();
        const int before = mApp.mUpdateCount;
        const uint32_t sleepsBefore = mClock.SleepCount();

        mClock.Advance(c.stall);
        // Catch up without sleeping.
        while (mClock.SleepCount() == sleepsBefore)
            mApp.UpdateAppStep();

        EXPECT_EQ(mApp.mUpdateCount - before, c.expectedUpdates);
        if (c.expectedUpdates == 20)  // nine, a draw, nine, a draw, two, a draw
            EXPECT_EQ(mApp.mTimeline, "UUUUUUUUUDUUUUUUUUUDUUD");
    }
}

TEST_F(MainLoopTest, WhileLoadingUpdatesAreNotHeldBackForDrawing)
{
    mApp.mLoaded = false;
    RunUntil(Now() + 100);
    mApp.mTimeline.clear();
    const uint32_t sleepsBefore = mClock.SleepCount();
    mClock.Advance(500);
    while (mClock.SleepCount() == sleepsBefore)
        mApp.UpdateAppStep();
    EXPECT_EQ(LongestUpdateRun(mApp.mTimeline), 20);
}

TEST_F(MainLoopTest, DoubleSpeedHalvesTheStepAndAllowsTwentyUpdatesBetweenDraws)
{
    mApp.mUpdateMultiplier = 2.0;
    RunUntil(kStart + 1000);
    EXPECT_NEAR(mApp.mUpdateCount, 200, 2);

    mApp.mTimeline.clear();
    mClock.Advance(500);
    const uint32_t sleepsBefore = mClock.SleepCount();
    while (mClock.SleepCount() == sleepsBefore)
        mApp.UpdateAppStep();
    EXPECT_EQ(LongestUpdateRun(mApp.mTimeline), 19);
    // The refresh-pacing test only runs at normal speed.
    EXPECT_EQ(mApp.mVSyncBrokenTestUpdates, 0);
}

TEST_F(MainLoopTest, PauseStopsUpdatesAndDrawingButKeepsHandlingInputWithoutSleeping)
{
    RunUntil(kStart + 100);
    mApp.mPaused = true;
    mApp.mTimeline.clear();
    const int updates = mApp.mUpdateCount;
    const uint32_t sleeps = mClock.SleepCount();

    RunSteps(500);
    EXPECT_EQ(mApp.mUpdateCount, updates);
    EXPECT_EQ(mApp.mTimeline, "");
    EXPECT_EQ(mClock.SleepCount(), sleeps);

    Lumo::AppMessage key;
    key.mMessage = Lumo::WM_KEYDOWN;
    key.mWParam = 'A';
    mApp.PostAppMessage(key);
    RunSteps(4);
    EXPECT_TRUE(mApp.mWidgetManager->mKeyDown['A']);

    Lumo::AppMessage close;
    close.mMessage = Lumo::WM_CLOSE;
    mApp.PostAppMessage(close);
    RunSteps(4);
    EXPECT_TRUE(mApp.mShutdown);
}

TEST_F(MainLoopTest, BehindTheClockInputIsStillHandledBetweenEveryTwoUpdates)
{
    RunUntil(Now() + 100);
    mClock.Advance(500);
    const uint32_t sleepsBefore = mClock.SleepCount();
    int caughtUp = 0;
    int key = 'A';
    while (mClock.SleepCount() == sleepsBefore)
    {
        const int before = mApp.mUpdateCount;
        mApp.UpdateAppStep();
        if (mApp.mUpdateCount == before)
            continue;
        if (caughtUp > 0)
            EXPECT_TRUE(mApp.mWidgetManager->mKeyDown[key]) << "before catch-up update " << caughtUp + 1;
        ++caughtUp;
        ++key;
        Lumo::AppMessage down;
        down.mMessage = Lumo::WM_KEYDOWN;
        down.mWParam = static_cast<uintptr_t>(key);
        mApp.PostAppMessage(down);
    }
    EXPECT_EQ(caughtUp, 20);
}

TEST_F(MainLoopTest, UpdateAppReturnsAfterExactlyOneUpdate)
{
    for (int i = 1; i <= 5; ++i)
    {
        EXPECT_TRUE(mApp.UpdateApp());
        EXPECT_EQ(mApp.mUpdateCount, i);
    }
}

TEST_F(MainLoopTest, FirstAccumulationOnlySetsTheTimeBase)
{
    mApp.AccumulateFrameTime();
    EXPECT_EQ(mApp.mUpdateTimeAcc, 0.0);
    mClock.Advance(7);
    mApp.AccumulateFrameTime();
    EXPECT_EQ(mApp.mUpdateTimeAcc, 7.0);
    mClock.Advance(7);
    mApp.ClearUpdateBacklog();
    mApp.AccumulateFrameTime();
    EXPECT_EQ(mApp.mUpdateTimeAcc, 0.0);
}

// Full screen, updates paced by the display refresh; every present waits one refresh period.
class VSyncPacingTest : public MainLoopTest
{
protected:
    class PacedApp : public TestApp
    {
    public:
        PacedApp(Platform::FakeClock& clock) : TestApp(clock), mFakeClock(clock) {}
        void PresentScreen(const Lumo::Rect* rect) override
        {
            mFakeClock.AdvanceNs(mPresentNs);
            TestApp::PresentScreen(rect);
        }
        Platform::FakeClock& mFakeClock;
        uint64_t mPresentNs = 0;
    };

    void Pace(PacedApp& app, int refreshRate, uint64_t presentNs)
    {
        app.mLoaded = true;
        app.mVSyncUpdates = true;
        app.mWindowedNow = false;
        app.mSyncRefreshRate = refreshRate;
        app.mPresentNs = presentNs;
        app.mWidgetManager->AddWidget(&mWidget);
    }

    LumoTest::BusyWidget mWidget;
};

TEST_F(VSyncPacingTest, SixtyHertzCarriesTheRemainderAsFractionalUpdates)
{
    PacedApp app(mClock);
    Pace(app, 60, 16666667);
    int steps = 0;
    while (Platform::TickDiff(Now(), kStart + 1000) > 0 && ++steps < 100000)
        app.UpdateAppStep();

    // 60 presents a second with 1 2/3 updates each keep game time at 100 updates a second.
    EXPECT_NEAR(app.mUpdateCount, 100, 2);
    EXPECT_FLOAT_EQ(app.mLastFraction, 1000.0f / 600.0f);
    EXPECT_FALSE(app.mVSyncBroken);
    app.mWidgetManager->RemoveWidget(&mWidget);
}

TEST_F(VSyncPacingTest, RefreshRunningFastThreeSecondsInARowSwitchesPacingOffForGood)
{
    PacedApp app(mClock);
    // The display claims 100 Hz but presents every 5 ms: a second of game time takes 500 ms.
    Pace(app, 100, 5000000);
    int steps = 0;
    while (!app.mVSyncBroken && Platform::TickDiff(Now(), kStart + 3000) > 0 && ++steps < 100000)
        app.UpdateAppStep();
    EXPECT_TRUE(app.mVSyncBroken);
    EXPECT_EQ(app.mVSyncBrokenCount, 3);
    app.mWidgetManager->RemoveWidget(&mWidget);
}

TEST_F(MainLoopTest, WhileBlankedTheLoopSleepsAndStillHandlesInputAlsoWhileLoading)
{
    mApp.mLoaded = false;
    mApp.mLoadingThreadStarted = true;  // a loader that never finishes
    mApp.mIdleState.mScreenSaverActive = true;
    mApp.mIdleState.mScreenSaverTimeout = 60;
    mApp.mIdleState.mHasLastInput = true;
    mApp.mIdleState.mLastInputTick = kStart - 100000;
    Lumo::gIdleBlanked = true;

    RunSteps(300);
    EXPECT_EQ(mApp.mUpdateCount, 0);
    EXPECT_TRUE(Lumo::gIdleBlanked);
    EXPECT_GT(mClock.SleepCount(), 50u);  // gives the time away instead of spinning

    // Input lifts the blank at the next idle check, and updates resume.
    mApp.mIdleState.mLastInputTick = Now();
    RunUntil(Now() + 1500);
    EXPECT_FALSE(Lumo::gIdleBlanked);
    EXPECT_GT(mApp.mUpdateCount, 0);

    Lumo::gIdleBlanked = true;
    mApp.mIdleState.mLastInputTick = Now() - 100000;
    Lumo::AppMessage close;
    close.mMessage = Lumo::WM_CLOSE;
    mApp.PostAppMessage(close);
    RunSteps(20);
    EXPECT_TRUE(mApp.mShutdown);
    mApp.mLoadingThreadStarted = false;
}

TEST_F(MainLoopTest, IdleBeyondTheScreenSaverTimeoutBlanksTheWindow)
{
    mApp.mIdleState.mScreenSaverActive = true;
    mApp.mIdleState.mScreenSaverTimeout = 10;  // blank after 8 s without input
    mApp.mIdleState.mHasLastInput = true;
    mApp.mIdleState.mLastInputTick = kStart;

    RunUntil(kStart + 7000);
    EXPECT_FALSE(Lumo::gIdleBlanked);
    RunUntil(kStart + 10000);
    EXPECT_TRUE(Lumo::gIdleBlanked);
    const int updates = mApp.mUpdateCount;
    RunUntil(kStart + 11000);
    EXPECT_EQ(mApp.mUpdateCount, updates);
}
} // namespace

#include "TestApp.h"

#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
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

TEST(MainLoopStartTest, FramesArePresentedWhateverValueTheTickCountStartsAt)
{
    for (uint32_t start : {1000u, 0x7FFFFFFFu, 0x80000001u, 0xF0000000u})
    {
        SCOPED_TRACE(start);
        Platform::FakeClock clock(start);
        TestApp app(clock);
        app.mLoaded = true;
        LumoTest::BusyWidget widget;
        app.mWidgetManager->AddWidget(&widget);
        while (Platform::TickDiff(clock.TickCount(), start + 1000) > 0)
            app.UpdateAppStep();
        EXPECT_NEAR(app.mDrawCount, 100, 2);
        EXPECT_NEAR(app.mUpdateCount, 100, 2);
        app.mWidgetManager->RemoveWidget(&widget);
    }
}

TEST_F(MainLoopTest, AStepThatDoesNotDivideIntoTicksRestsItsFractionInsteadOfSpinning)
{
    // Refresh-rate steps with pacing off (windowed): 1000/60 ms leaves a fraction of a tick.
    mApp.mVSyncUpdates = true;
    mApp.mSyncRefreshRate = 60;
    RunUntil(kStart + 100);
    const int updates = mApp.mUpdateCount;
    const uint32_t sleeps = mClock.SleepCount();
    const int steps = RunUntil(kStart + 1100);
    EXPECT_NEAR(mApp.mUpdateCount - updates, 100, 2);
    // One rest a frame, ending at the tick the step falls due: the fraction costs no wake-up.
    EXPECT_NEAR(mClock.SleepCount() - sleeps, 60, 1);
    // Nine steps a frame (input and update, finish, draw, rest to the fraction, rest it); a loop
    // that spun on the fraction would never see the fake clock move.
    EXPECT_LE(steps, 60 * 9 + 10);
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

TEST_F(MainLoopTest, PauseStopsUpdatesAndDrawingAndRestsButKeepsHandlingInput)
{
    RunUntil(kStart + 100);
    mApp.mPaused = true;
    mApp.mTimeline.clear();
    const int updates = mApp.mUpdateCount;
    const uint32_t sleeps = mClock.SleepCount();

    // Every frame pass rests one update period instead of spinning.
    RunSteps(500);
    EXPECT_EQ(mApp.mUpdateCount, updates);
    EXPECT_EQ(mApp.mTimeline, "");
    EXPECT_EQ(mClock.SleepCount() - sleeps, 250u);
    EXPECT_EQ(mClock.LastSleepMs(), 10u);

    // A message already waiting is taken without resting first.
    Lumo::AppMessage posted;
    posted.mMessage = Lumo::WM_KEYDOWN;
    posted.mWParam = 'B';
    mApp.PostAppMessage(posted);
    const uint32_t beforePosted = mClock.SleepCount();
    mApp.UpdateAppStep();
    EXPECT_TRUE(mApp.mWidgetManager->mKeyDown['B']);
    EXPECT_EQ(mClock.SleepCount(), beforePosted);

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

// Full screen, updates paced by the display refresh, on a headless screen refreshing on the fake
// clock: one that blocks until its next refresh, or one whose wait returns at once.
class VSyncPacingTest : public MainLoopTest
{
protected:
    struct RefreshingScreen : Lumo::HeadlessDisplayDevice
    {
        RefreshingScreen(Platform::FakeClock& clock, int rate, bool blocks, uint64_t presentNs)
            : HeadlessDisplayDevice(Params(rate)), mClock(clock), mBlocks(blocks), mPresentNs(presentNs)
        {
        }
        static Lumo::HeadlessDisplayParams Params(int rate)
        {
            Lumo::HeadlessDisplayParams params;
            params.mDesktop.mRefreshRate = rate;
            return params;
        }
        Platform::Result WaitForVerticalBlank() override
        {
            HeadlessDisplayDevice::WaitForVerticalBlank();
            if (mBlocks)
            {
                const uint64_t period = 1000000000ull / static_cast<uint64_t>(mParams.mDesktop.mRefreshRate);
                const uint64_t now = mClock.NanoCounter();
                mClock.AdvanceNs((now / period + 1) * period - now);
            }
            return Platform::DD_OK;
        }
        Platform::Result Flip() override
        {
            mClock.AdvanceNs(mPresentNs);
            return HeadlessDisplayDevice::Flip();
        }
        Platform::FakeClock& mClock;
        bool mBlocks;
        uint64_t mPresentNs;
    };

    RefreshingScreen* Pace(int refreshRate, bool blocks, uint64_t presentNs)
    {
        auto screen = std::make_unique<RefreshingScreen>(mClock, refreshRate, blocks, presentNs);
        RefreshingScreen* device = screen.get();
        mApp.mVSyncUpdates = true;
        mApp.mWindowedNow = false;
        mApp.mDDInterface = std::make_unique<Lumo::DDInterface>(&mApp);
        mApp.mDDInterface->SetDevice(std::move(screen));
        EXPECT_EQ(mApp.InitDisplay(), Lumo::RESULT_OK);
        EXPECT_EQ(mApp.mSyncRefreshRate, refreshRate);
        mApp.mWidgetManager->AddWidget(&mWidget);
        return device;
    }
    ~VSyncPacingTest() override { mApp.mWidgetManager->RemoveWidget(&mWidget); }

    // Updates made in the second from `from` on.
    int UpdatesInSecond(uint32_t from)
    {
        RunUntil(from);
        const int before = mApp.mUpdateCount;
        RunUntil(from + 1000);
        return mApp.mUpdateCount - before;
    }

    LumoTest::BusyWidget mWidget;
};

TEST_F(VSyncPacingTest, ABlockingScreenPresentsEveryRefreshAndKeepsGameTimeAtOneHundredUpdates)
{
    for (int rate : {60, 75, 100})
    {
        SCOPED_TRACE(rate);
        RefreshingScreen* screen = Pace(rate, true, 2000000);
        const int updates = UpdatesInSecond(Now());
        const int presents = screen->mFlipCount;
        EXPECT_NEAR(updates, 100, 2);
        EXPECT_NEAR(presents, rate, 2);
        EXPECT_EQ(screen->mVerticalBlankWaits, presents);
        EXPECT_FALSE(mApp.mVSyncBroken);
        if (rate == 60)  // 1 2/3 updates a refresh
            EXPECT_FLOAT_EQ(mApp.mLastFraction, 1000.0f / 600.0f);
        mApp.mWidgetManager->RemoveWidget(&mWidget);
        mApp.mVSyncBroken = false;
        mApp.mVSyncBrokenCount = 0;
    }
}

TEST_F(VSyncPacingTest, AScreenThatDoesNotWaitIsFoundOutAndGameTimeStaysAtOneHundredUpdates)
{
    struct Case
    {
        int rate;
        uint64_t presentNs;
    };
    // A display claiming 60 Hz whose present takes 9 ms; one claiming 100 Hz presenting in 5 ms.
    for (Case c : {Case{60, 9000000}, Case{100, 5000000}})
    {
        SCOPED_TRACE(c.rate);
        Pace(c.rate, false, c.presentNs);
        const uint32_t start = Now();
        while (!mApp.mVSyncBroken && Platform::TickDiff(Now(), start + 4000) > 0)
            mApp.UpdateAppStep();
        EXPECT_TRUE(mApp.mVSyncBroken);
        EXPECT_EQ(mApp.mVSyncBrokenCount, 3);
        EXPECT_NEAR(UpdatesInSecond(Now() + 100), 100, 2);
        mApp.mWidgetManager->RemoveWidget(&mWidget);
        mApp.mVSyncBroken = false;
        mApp.mVSyncBrokenCount = 0;
    }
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

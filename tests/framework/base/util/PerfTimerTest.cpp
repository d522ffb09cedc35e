// Timing runs, the processor rate and the interval timer, on fake counters.
#include "framework/base/util/PerfTimer.h"
#include "platform/PerfCounter.h"

#include <gtest/gtest.h>

namespace
{
using namespace Lumo;

// Counters in milliseconds: each read of the performance counter moves it one millisecond and
// the time-stamp counter 1000 ticks with it, so the processor measures 1,000,000 ticks a second.
class PerfTimerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mCounter.mFrequency = 1000;
        mCounter.mCounterStepPerRead = 1;
        mCounter.mTimeStampPerTick = 1000.0;
        SetPerfCounter(&mCounter);
    }
    void TearDown() override
    {
        PerfTimerReset(true);
        SetPerfCounter(nullptr);
    }
    // The time-stamp counter now reads ticks (the probe has not moved it yet).
    void StampAt(uint64_t ticks) { mCounter.mTimeStamp = ticks - static_cast<uint64_t>(mCounter.mCounter * 1000); }

    Platform::FakePerfCounter mCounter;
};

TEST_F(PerfTimerTest, ProcessorRateIsMeasuredOnceAndNeverBelowOne)
{
    EXPECT_EQ(1000000, CpuSpeedProbe());
    EXPECT_EQ(1000000, CpuSpeedHz());
    mCounter.mTimeStampPerTick = 3000.0;
    EXPECT_EQ(1000000, CpuSpeedHz()) << "the rate is kept";

    // A machine without a performance counter: the probe gives 0, callers still divide by 1.
    mCounter.mFrequency = 0;
    SetPerfCounter(&mCounter);
    EXPECT_EQ(0, CpuSpeedProbe());
    EXPECT_EQ(1, CpuSpeedHz());
}

TEST_F(PerfTimerTest, ZonesFoldNestingCaseAndStrayEndsIntoTheReport)
{
    StampAt(0);
    PerfTimerReset(false);
    ASSERT_TRUE(IsPerfTimingActive());
    // Started twice before it ends: two calls, one span from the outer start to the outer end.
    PerfTimerRecord({"Draw", 100, true});
    PerfTimerRecord({"draw", 150, true});
    PerfTimerRecord({"DRAW", 300, false});
    PerfTimerRecord({"Draw", 400, false});
    PerfTimerRecord({"Never", 420, false});  // an end never started changes nothing
    PerfTimerRecord({"Beta", 500, true});
    PerfTimerRecord({"Beta", 600, false});
    PerfTimerRecord({"alpha", 700, true});
    PerfTimerRecord({"alpha", 1700, false});
    PerfTimerRecord({"Beta", 2000, true});
    PerfTimerRecord({"BETA", 2500, false});
    StampAt(25000);
    PerfTimerStop();
    EXPECT_FALSE(IsPerfTimingActive());
    EXPECT_EQ("Total Time: 25.00\n"
              "alpha (1 calls, %4.00 time): 1.00 (1.00 avg, 1.00 longest)\n"
              "Beta (2 calls, %2.40 time): 0.60 (0.30 avg, 0.50 longest)\n"
              "Draw (2 calls, %1.20 time): 0.30 (0.15 avg, 0.30 longest)\n",
              PerfTimerReport());
}

TEST_F(PerfTimerTest, QueuedZonesCountOnlyWhileARunIsActive)
{
    StampAt(1000);
    {
        PerfZoneScope idle("Idle");  // no run: nothing queued
    }
    PerfTimerReset(false);
    StampAt(1100);
    PerfTimerZoneStart("Update");
    StampAt(1350);
    PerfTimerZoneEnd("Update");
    StampAt(3000);
    PerfTimerStop();
    EXPECT_EQ("Total Time: 2.00\nUpdate (1 calls, %12.50 time): 0.25 (0.25 avg, 0.25 longest)\n", PerfTimerReport());

    // A new run forgets the last one's zones.
    StampAt(3000);
    PerfTimerReset(false);
    StampAt(3500);
    PerfTimerStop();
    EXPECT_EQ("Total Time: 0.50\n", PerfTimerReport());
}

TEST_F(PerfTimerTest, WithoutACounterTimesAreRawTicksTimesAThousand)
{
    mCounter.mFrequency = 0;
    SetPerfCounter(&mCounter);
    StampAt(0);
    PerfTimerReset(false);
    StampAt(25);
    PerfTimerStop();
    EXPECT_EQ("Total Time: 25000.00\n", PerfTimerReport());
}

TEST_F(PerfTimerTest, HighResTimerRunsAndKeepsItsStoppedValue)
{
    mCounter.mCounterStepPerRead = 0;
    HighResTimer timer;
    EXPECT_EQ(0.0, timer.GetDuration());
    timer.Start();
    mCounter.mCounter = 250;
    EXPECT_EQ(250.0, timer.GetDuration());
    EXPECT_TRUE(timer.IsRunning());
    mCounter.mCounter = 400;
    timer.Stop();
    mCounter.mCounter = 900;
    EXPECT_EQ(400.0, timer.GetDuration());
    EXPECT_FALSE(timer.IsRunning());

    mCounter.mFrequency = 0;  // no counter: no time passes, nothing divides by 0
    timer.Start();
    mCounter.mCounter = 1500;
    EXPECT_EQ(0.0, timer.GetDuration());
}
} // namespace

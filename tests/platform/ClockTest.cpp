/*
 * Checks the wrap-safe tick difference, that the system clock moves with real sleeps, and that the
 * fake clock moves only when advanced or slept.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/ClockSource.h"

using namespace Platform;

TEST(Clock, TickDiffIsWrapSafe)
{
    struct Case
    {
        uint32_t a;
        uint32_t b;
        int32_t diff;
    };
    // Each diff is the signed distance from a to b: 0xFFFFFFF0 to 0x10 wraps to +32, and
    // 0x7FFFFFFF to 0x80000000 is +1 across the sign bit.
    const Case cases[] = {
        {100, 150, 50},          {150, 100, -50},         {0xFFFFFFF0u, 0x10u, 0x20},
        {0x10u, 0xFFFFFFF0u, -0x20}, {0, 0, 0},           {0x7FFFFFFFu, 0x80000000u, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.diff, TickDiff(c.a, c.b)) << c.a << " -> " << c.b;
}

TEST(Clock, RealClockMovesForward)
{
    ClockSource& clock = SystemClock();
    const uint32_t tick = clock.TickCount();
    const uint64_t nanos = clock.NanoCounter();
    clock.SleepMs(20);
    // One tick less than the 20 slept is allowed.
    EXPECT_GE(TickDiff(tick, clock.TickCount()), 19);
    EXPECT_GE(clock.NanoCounter() - nanos, 20000000u);
    EXPECT_LE(TickDiff(TickCount(), clock.TickCount()), 1000);
    SleepMs(0);
}

TEST(Clock, FakeClockMovesOnlyWhenToldAndWraps)
{
    FakeClock clock(0xFFFFFFF0u);
    const uint32_t start = clock.TickCount();
    EXPECT_EQ(0xFFFFFFF0u, start);
    EXPECT_EQ(start, clock.TickCount());

    clock.AdvanceNs(999999);
    EXPECT_EQ(start, clock.TickCount());
    clock.AdvanceNs(1);
    EXPECT_EQ(start + 1, clock.TickCount());

    clock.SleepMs(10);
    clock.Advance(21);
    // The ticks add up as 1 from the nanoseconds, 10 from the sleep and 21 more, 32 in all, which
    // takes 0xFFFFFFF0 past zero to 0x10; the nano counter counts from zero.
    EXPECT_EQ(0x10u, clock.TickCount());
    EXPECT_EQ(32, TickDiff(start, clock.TickCount()));
    EXPECT_EQ(32000000u, clock.NanoCounter());
    EXPECT_EQ(1u, clock.SleepCount());
    EXPECT_EQ(10u, clock.SleptMs());
    EXPECT_EQ(10u, clock.LastSleepMs());
}

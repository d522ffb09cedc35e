/*
 * Provides a real clock that forwards to the Clock.h functions, and a fake clock whose time is an
 * atomic nanosecond count that moves only on Advance or on a sleep.
 */
#include "platform/ClockSource.h"

#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace Platform
{
uint32_t RealClock::TickCount()
{
    return Platform::TickCount();
}

uint64_t RealClock::NanoCounter()
{
    return Platform::NanoCounter();
}

void RealClock::SleepMs(uint32_t milliseconds)
{
    Platform::SleepMs(milliseconds);
}

// Sleeps to the next whole-millisecond boundary and then ticks-1 milliseconds more; for example,
// with now % 1000000 at 300000 and ticks 1, it sleeps 700000 ns.
void RealClock::SleepTicks(uint32_t ticks)
{
    // The tick count is the nanosecond counter in whole milliseconds (Clock.cpp).
    const uint64_t now = Platform::NanoCounter();
    std::this_thread::sleep_for(std::chrono::nanoseconds(ticks * 1000000ull - now % 1000000u));
}

// The function-local static is built on the first call and shared by every later caller.
ClockSource& SystemClock()
{
    static RealClock sClock;
    return sClock;
}

// Unsigned addition wraps the start tick past 2^32 just as the real tick count does.
uint32_t FakeClock::TickCount()
{
    return mStartTick + static_cast<uint32_t>(mNanos.load() / 1000000u);
}

void FakeClock::SleepMs(uint32_t milliseconds)
{
    ++mSleepCount;
    mSleptMs += milliseconds;
    mLastSleepMs = milliseconds;
    Advance(milliseconds);
}

// Rounds down to the current whole millisecond and adds ticks; for example, at 2.4 ms with ticks
// 1, time becomes 3 ms. It counts the sleep but leaves SleptMs and LastSleepMs as they were.
void FakeClock::SleepTicks(uint32_t ticks)
{
    ++mSleepCount;
    const uint64_t now = mNanos.load();
    mNanos = (now / 1000000u + ticks) * 1000000u;
}
} // namespace Platform

#include "platform/ClockSource.h"

#include "platform/Clock.h"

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

ClockSource& SystemClock()
{
    static RealClock sClock;
    return sClock;
}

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
} // namespace Platform

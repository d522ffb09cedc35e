/*
 * Backs the real counters with the nanosecond clock and, on x86, the processor's time-stamp
 * instruction; the fake advances its own counter at each read unless a clock drives it.
 */
#include "platform/PerfCounter.h"

#include "platform/Clock.h"
#include "platform/ClockSource.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Platform
{
int64_t RealPerfCounter::Counter()
{
    return static_cast<int64_t>(NanoCounter());
}

uint64_t RealPerfCounter::TimeStamp()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return NanoCounter();
#endif
}

PerfCounter& SystemPerfCounter()
{
    static RealPerfCounter sCounter;
    return sCounter;
}

int64_t FakePerfCounter::CounterNow()
{
    return mClock ? static_cast<int64_t>(mClock->NanoCounter()) : mCounter.load();
}

int64_t FakePerfCounter::Counter()
{
    if (!mClock)
        mCounter += mCounterStepPerRead;
    return CounterNow();
}

uint64_t FakePerfCounter::TimeStamp()
{
    // A counter of 1000 at 2.5 stamps per tick adds 2500 to mTimeStamp; this read never advances
    // the counter itself.
    return mTimeStamp.load() + static_cast<uint64_t>(static_cast<double>(CounterNow()) * mTimeStampPerTick);
}
} // namespace Platform

#pragma once

#include <atomic>
#include <cstdint>

// The two counters developer timing reads: the performance counter (the clock's nanosecond
// counter, 10^9 ticks per second) and the processor's time-stamp counter (the nanosecond counter
// where the processor has none). A fake stands in for both in tests, down to a machine with no
// performance counter at all.
namespace Platform
{
class ClockSource;

class PerfCounter
{
public:
    virtual ~PerfCounter() = default;
    // Ticks per second of the performance counter; 0 where the machine has none.
    virtual int64_t Frequency() = 0;
    virtual int64_t Counter() = 0;
    virtual uint64_t TimeStamp() = 0;
};

class RealPerfCounter : public PerfCounter
{
public:
    int64_t Frequency() override { return 1000000000; }
    int64_t Counter() override;
    uint64_t TimeStamp() override;
};

// The process-wide real counters.
PerfCounter& SystemPerfCounter();

// Counters that move only when told to. With a clock, the performance counter is the clock's
// nanosecond counter, so one fake clock drives the main loop and the timers. The time-stamp
// counter is mTimeStamp plus mTimeStampPerTick for every tick of the performance counter.
class FakePerfCounter : public PerfCounter
{
public:
    explicit FakePerfCounter(ClockSource* clock = nullptr) : mClock(clock) {}

    int64_t Frequency() override { return mFrequency; }
    int64_t Counter() override;
    uint64_t TimeStamp() override;

    int64_t mFrequency = 1000000000;
    std::atomic<int64_t> mCounter{0};     // without a clock
    std::atomic<uint64_t> mTimeStamp{0};
    double mTimeStampPerTick = 0.0;
    // Added to the performance counter at every read, so that a loop waiting on it ends.
    int64_t mCounterStepPerRead = 0;

private:
    int64_t CounterNow();

    ClockSource* mClock;
};
} // namespace Platform

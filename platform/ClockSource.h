#pragma once

#include <atomic>
#include <cstdint>

// The clock as an object, so that code which paces itself by time (the main loop, timers) can
// run against a fake one in tests.
namespace Platform
{
class ClockSource
{
public:
    virtual ~ClockSource() = default;
    virtual uint32_t TickCount() = 0;   // milliseconds, wrapping at 2^32
    virtual uint64_t NanoCounter() = 0; // monotonic nanoseconds
    virtual void SleepMs(uint32_t milliseconds) = 0;
    // Sleeps to the start of the tick `ticks` whole ticks after the current one: one wait that
    // ends as the tick count reaches a due value, whatever fraction of a tick has passed.
    virtual void SleepTicks(uint32_t ticks) = 0;
    // A wait shorter than a tick.
    void SleepToNextTick() { SleepTicks(1); }
};

// The system's clock (Clock.h).
class RealClock : public ClockSource
{
public:
    uint32_t TickCount() override;
    uint64_t NanoCounter() override;
    void SleepMs(uint32_t milliseconds) override;
    void SleepTicks(uint32_t ticks) override;
};

// The process-wide real clock.
ClockSource& SystemClock();

// Time that moves only when told to: Advance moves it, and a sleep returns at once after moving
// it by the time slept. The tick count is the start tick plus the whole milliseconds passed, so a
// start near 2^32 tests the wrap. Safe to use from several threads.
class FakeClock : public ClockSource
{
public:
    explicit FakeClock(uint32_t startTick = 0) : mStartTick(startTick) {}

    uint32_t TickCount() override;
    uint64_t NanoCounter() override { return mNanos.load(); }
    void SleepMs(uint32_t milliseconds) override;
    void SleepTicks(uint32_t ticks) override;

    void Advance(uint32_t milliseconds) { mNanos += static_cast<uint64_t>(milliseconds) * 1000000u; }
    void AdvanceNs(uint64_t nanoseconds) { mNanos += nanoseconds; }

    uint32_t SleepCount() const { return mSleepCount.load(); }
    uint64_t SleptMs() const { return mSleptMs.load(); }
    uint32_t LastSleepMs() const { return mLastSleepMs.load(); }

private:
    uint32_t mStartTick;
    std::atomic<uint64_t> mNanos{0};
    std::atomic<uint32_t> mSleepCount{0};
    std::atomic<uint64_t> mSleptMs{0};
    std::atomic<uint32_t> mLastSleepMs{0};
};
} // namespace Platform

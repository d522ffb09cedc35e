/*
 * Measures processor speed, timed intervals and named timing zones, all through a performance
 * counter that can be replaced. Zone events are queued only while a run is active, each stamped
 * when it is queued. PerfTimerFlush folds the queue into gPerfZones, whose keys compare without
 * regard to letter case. PerfTimerStop flushes one last time, fixes the run's total and turns
 * every zone's ticks into milliseconds with CpuSpeedHz. PerfTimerReport therefore belongs after
 * PerfTimerStop: before it, mTotalMs is still 0 and mLongest still holds ticks.
 */
#include "framework/base/util/PerfTimer.h"

#include "framework/base/util/StringUtils.h"
#include "platform/PerfCounter.h"
#include "platform/Thread.h"

#include <map>
#include <vector>

namespace Lumo
{
namespace
{
Platform::PerfCounter* gPerfCounter = nullptr;
int64_t gCpuSpeedHz = 0;

// mNesting counts open starts, so a recursive or overlapping zone is timed once, from its
// outermost start to its outermost end, while every start still adds a call.
struct PerfZone
{
    uint64_t mStartStamp = 0;
    uint64_t mTotalTicks = 0;
    double mTotalMs = 0.0;
    double mLongest = 0.0;  // ticks while the run is active, milliseconds after it stops
    int32_t mNesting = 0;
    int32_t mCalls = 0;
};

struct ZoneNameLess
{
    static unsigned char Fold(char c)
    {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    bool operator()(const char* a, const char* b) const
    {
        for (;; ++a, ++b)
        {
            const unsigned char ca = Fold(*a), cb = Fold(*b);
            // Stops at the first difference or at the shared terminator; a name that is a prefix
            // of another sorts first because its 0 is below any byte.
            if (ca != cb || ca == 0)
                return ca < cb;
        }
    }
};

bool gPerfActive = false;
uint64_t gPerfStartStamp = 0;
uint64_t gPerfFlushTicks = 0;
double gPerfTotalMs = 0.0;
std::map<const char*, PerfZone, ZoneNameLess> gPerfZones;
std::vector<PerfEvent> gPerfPending;

uint64_t TimeStamp() { return GetPerfCounter().TimeStamp(); }

void QueueEvent(const char* zoneName, bool isStart)
{
    // Stamped now rather than at flush time, so the wait in the queue adds nothing to the measured
    // spans.
    if (gPerfActive)
        gPerfPending.push_back(PerfEvent{zoneName, TimeStamp(), isStart});
}
} // namespace

void SetPerfCounter(Platform::PerfCounter* counter)
{
    gPerfCounter = counter;
    // The cached rate was measured on the old counters, so the next CpuSpeedHz probes again.
    gCpuSpeedHz = 0;
}

Platform::PerfCounter& GetPerfCounter()
{
    return gPerfCounter ? *gPerfCounter : Platform::SystemPerfCounter();
}

int64_t CpuSpeedProbe()
{
    Platform::PerfCounter& counter = GetPerfCounter();
    const Platform::ThreadPriority priority = Platform::Thread::GetCurrentPriority();
    // The previous priority is restored on both return paths below.
    Platform::Thread::SetCurrentPriority(Platform::ThreadPriority::Highest);
    const int64_t frequency = counter.Frequency();
    if (frequency <= 0)
    {
        Platform::Thread::SetCurrentPriority(priority);
        return 0;
    }
    // frequency / 100 performance-counter ticks make the 10 ms window the stamps are counted over.
    const int64_t target = counter.Counter() + frequency / 100;
    const uint64_t t0 = counter.TimeStamp();
    while (counter.Counter() < target)
    {
    }
    const uint64_t t1 = counter.TimeStamp();
    Platform::Thread::SetCurrentPriority(priority);
    // Scales the 10 ms count to a second: 30,000,000 stamps in the window give 3,000,000,000 Hz.
    return static_cast<int64_t>(t1 - t0) * 100;
}

int64_t CpuSpeedHz()
{
    if (gCpuSpeedHz > 0)
        return gCpuSpeedHz;
    gCpuSpeedHz = CpuSpeedProbe();
    // Once the probe gives 0 it is stored as 1, which counts as cached, so no later call probes
    // again until SetPerfCounter.
    if (gCpuSpeedHz <= 0)
        gCpuSpeedHz = 1;
    return gCpuSpeedHz;
}

// ---------------------------------------------------------------------------------------------
// HighResTimer

void HighResTimer::Start()
{
    mTimerRunning = true;
    mStartCount = GetPerfCounter().Counter();
}

void HighResTimer::Update()
{
    Platform::PerfCounter& counter = GetPerfCounter();
    const int64_t now = counter.Counter();
    // Example: 2,500 counts at a frequency of 1,000,000 give 2500 * 1000 / 1000000 = 2.5 ms.
    const int64_t frequency = counter.Frequency();
    // Without a performance counter no time is seen to pass.
    mDurationMs = frequency > 0 ? static_cast<double>((now - mStartCount) * 1000) / static_cast<double>(frequency) : 0.0;
}

void HighResTimer::Stop()
{
    // Stopping a stopped timer keeps the duration it had, so GetDuration afterwards returns the
    // frozen value.
    if (!mTimerRunning)
        return;
    Update();
    mTimerRunning = false;
}

double HighResTimer::GetDuration()
{
    if (mTimerRunning)
        Update();
    return mDurationMs;
}

// ---------------------------------------------------------------------------------------------
// Timing run

void PerfTimerReset(bool keepStopped)
{
    gPerfZones.clear();
    gPerfPending.clear();
    gPerfFlushTicks = 0;
    // keepStopped leaves gPerfActive as it was, so an active run stays active, only emptied.
    if (!keepStopped)
        gPerfActive = true;
    gPerfStartStamp = TimeStamp();
}

bool IsPerfTimingActive()
{
    return gPerfActive;
}

void PerfTimerZoneStart(const char* zoneName)
{
    QueueEvent(zoneName, true);
}

void PerfTimerZoneEnd(const char* zoneName)
{
    QueueEvent(zoneName, false);
}

void PerfTimerRecord(const PerfEvent& event)
{
    if (event.mIsStart)
    {
        // operator[] creates the zone on its first start; the key keeps the first pointer seen, so
        // the report prints that spelling for all case variants.
        PerfZone& zone = gPerfZones[event.mZoneName];
        ++zone.mCalls;
        if (++zone.mNesting == 1)
            zone.mStartStamp = event.mStamp;
        return;
    }
    auto it = gPerfZones.find(event.mZoneName);
    // An end whose zone never started is ignored.
    if (it == gPerfZones.end())
        return;
    PerfZone& zone = it->second;
    if (--zone.mNesting == 0)
    {
        const uint64_t span = event.mStamp - zone.mStartStamp;
        zone.mTotalTicks += span;
        if (static_cast<double>(span) > zone.mLongest)
            zone.mLongest = static_cast<double>(span);
    }
}

void PerfTimerFlush()
{
    const uint64_t t0 = TimeStamp();
    for (const PerfEvent& event : gPerfPending)
        PerfTimerRecord(event);
    gPerfPending.clear();
    // Time spent folding events is totalled so that PerfTimerStop can subtract it from the run's
    // length.
    gPerfFlushTicks += TimeStamp() - t0;
}

void PerfTimerStop()
{
    // Taken before the final flush so that flush falls outside the run's span.
    const uint64_t t = TimeStamp();
    PerfTimerFlush();
    gPerfActive = false;
    const double hz = static_cast<double>(CpuSpeedHz());
    gPerfTotalMs = static_cast<double>(static_cast<int64_t>(t - gPerfFlushTicks - gPerfStartStamp)) * 1000.0 / hz;
    for (auto& entry : gPerfZones)
    {
        PerfZone& zone = entry.second;
        zone.mTotalMs = static_cast<double>(zone.mTotalTicks) * 1000.0 / hz;
        // Ticks to milliseconds: a longest span of 6,000,000 ticks at 3,000,000,000 Hz becomes 2
        // ms.
        zone.mLongest = zone.mLongest * 1000.0 / hz;
    }
}

std::string PerfTimerReport()
{
    std::string report = FormatString("Total Time: %.2f\n", gPerfTotalMs);
    for (const auto& entry : gPerfZones)
    {
        const PerfZone& zone = entry.second;
        // "%%" prints a literal percent sign before the zone's share of the total. The average
        // divides by mCalls, which is at least 1 because a zone is only created by a start.
        report += FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", entry.first, zone.mCalls,
                               zone.mTotalMs / gPerfTotalMs * 100.0, zone.mTotalMs, zone.mTotalMs / zone.mCalls,
                               zone.mLongest);
    }
    return report;
}
} // namespace Lumo

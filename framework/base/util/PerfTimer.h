#pragma once

#include <cstdint>
#include <string>

namespace Platform
{
class PerfCounter;
}

// Developer timing: the processor's time-stamp-counter rate, a high-resolution interval timer
// and timing runs over named zones with a text report. Main thread only; none of it is play.
namespace Lumo
{
// The counters every timer here reads; null puts back the system's. Forgets the measured rate,
// which belongs to the counters.
void SetPerfCounter(Platform::PerfCounter* counter);
Platform::PerfCounter& GetPerfCounter();

// Time-stamp-counter ticks per second, measured over 10 ms of the performance counter at raised
// priority; 0 when there is no performance counter.
int64_t CpuSpeedProbe();
// The probe's result, measured once and kept; never below 1, so callers can divide by it.
int64_t CpuSpeedHz();

// Milliseconds on the performance counter between Start and Stop, or up to now while running.
class HighResTimer
{
public:
    void Start();
    void Stop();
    double GetDuration();
    bool IsRunning() const { return mTimerRunning; }

private:
    void Update();

    int64_t mStartCount = 0;
    double mDurationMs = 0.0;
    bool mTimerRunning = false;
};

// One zone start or end, stamped with the time-stamp counter. Zone names are constant texts;
// names that differ only in letter case are one zone.
struct PerfEvent
{
    const char* mZoneName = "";
    uint64_t mStamp = 0;
    bool mIsStart = false;
};

// Timing run: PerfTimerReset(false) ... zone events ... PerfTimerStop, then PerfTimerReport.
// Clears the run; unless keepStopped, a new run starts.
void PerfTimerReset(bool keepStopped);
bool IsPerfTimingActive();
// Queue a zone start or end while a run is active; folded into the zone table at the next flush.
void PerfTimerZoneStart(const char* zoneName);
void PerfTimerZoneEnd(const char* zoneName);
// Folds one event, or every queued one, into the zone table.
void PerfTimerRecord(const PerfEvent& event);
void PerfTimerFlush();
// Ends the run and converts the table to milliseconds.
void PerfTimerStop();
// "Total Time: %.2f\n", then one line per zone in name order.
std::string PerfTimerReport();

// Times the enclosing block as a zone of the active run.
class PerfZoneScope
{
public:
    explicit PerfZoneScope(const char* zoneName) : mZoneName(zoneName) { PerfTimerZoneStart(zoneName); }
    ~PerfZoneScope() { PerfTimerZoneEnd(mZoneName); }
    PerfZoneScope(const PerfZoneScope&) = delete;
    PerfZoneScope& operator=(const PerfZoneScope&) = delete;

private:
    const char* mZoneName;
};
} // namespace Lumo

/*
 * One process-wide run timer kept in three globals: Reset zeroes the total and restamps the start,
 * Stop stores the elapsed milliseconds once, and Report formats the last stored total, 0.00 until
 * a Stop.
 */
#include "framework/app/util/PerfTimer.h"

#include "framework/app/util/StringUtils.h"


#include <chrono>

namespace Lumo
{
namespace
{
using Stamp = std::chrono::steady_clock::time_point;

bool gPerfActive = false;
Stamp gPerfStartStamp;
double gPerfTotalMs = 0.0;
} // namespace

void PerfTimerReset(bool keepStopped)
{
    gPerfTotalMs = 0.0;
    if (!keepStopped)
        gPerfActive = true;
    gPerfStartStamp = std::chrono::steady_clock::now();
}

bool IsPerfTimingActive()
{
    return gPerfActive;
}

void PerfTimerStop()
{
    // A second Stop keeps the first total instead of extending it.
    if (!gPerfActive)
        return;
    gPerfActive = false;
    gPerfTotalMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gPerfStartStamp).count();
}

std::string PerfTimerReport()
{
    return FormatString("Total Time: %.2f\n", gPerfTotalMs);
}
} // namespace Lumo

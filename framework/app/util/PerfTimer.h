#pragma once

#include <string>

// Developer timing runs, driven by a developer key: a run is started, stopped and reported.
namespace Lumo
{
// Clears the run; unless keepStopped, a new run starts.
void PerfTimerReset(bool keepStopped);
bool IsPerfTimingActive();
// Ends the run and fixes its total in milliseconds.
void PerfTimerStop();
// "Total Time: <ms>\n" with two decimals.
std::string PerfTimerReport();
} // namespace Lumo

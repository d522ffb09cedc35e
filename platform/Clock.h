#pragma once

#include <cstdint>

// Time as the game counts it: a millisecond tick that wraps like a 32-bit tick count, and a
// nanosecond counter for measuring.
namespace Platform
{
uint32_t TickCount();          // milliseconds from an arbitrary start, wrapping at 2^32
uint64_t NanoCounter();        // monotonic nanoseconds
void SleepMs(uint32_t milliseconds);

// Wrap-safe comparison of two tick counts: the signed distance from a to b.
inline int32_t TickDiff(uint32_t a, uint32_t b) { return static_cast<int32_t>(b - a); }
} // namespace Platform

#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace Platform
{
uint32_t TickCount()
{
    // The steady clock counts from boot on Linux, as the tick count did; truncation gives the wrap.
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

uint64_t NanoCounter()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

void SleepMs(uint32_t milliseconds)
{
    // Sleep(0) gives up the rest of the time slice.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
} // namespace Platform

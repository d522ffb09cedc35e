#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace TestSupport
{
// The system's id of the calling thread.
inline pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Whether the thread of this process is parked in a wait without a time limit (a futex wait with
// no timeout: a mutex or condition variable waiting), so that it goes on only when another
// thread wakes it. A thread that sleeps for a while to look again, or runs, is not.
inline bool WaitsUntilWoken(pid_t thread)
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    std::string address, operation, value, timeout;
    if (!(in >> number >> address >> operation >> value >> timeout))
        return false;
    return number == SYS_futex && timeout == "0x0";
}

// Waits until the condition holds; false when it did not within a minute, which only a fault
// takes.
template <typename Condition>
bool WaitUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace TestSupport

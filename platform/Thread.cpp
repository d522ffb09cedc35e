/*
 * Runs a body on a std::thread that first prepares crash reporting and applies an optional
 * priority, and clears a running flag when the body returns. The destructor joins, but detaches
 * when the wrapper is destroyed on its own thread. Priority hints map to Linux niceness values and
 * are set on the calling thread's system id.
 */
#include "platform/Thread.h"

#include "platform/Crash.h"

#include <algorithm>
#include <system_error>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform
{
Thread::~Thread()
{
    // A thread that ends by destroying its own wrapper cannot wait for itself.
    if (mThread.joinable() && mThread.get_id() == std::this_thread::get_id())
        mThread.detach();
    Join();
}

bool Thread::Start(std::function<void()> body, ThreadPriority priority)
{
    if (mThread.joinable() || !body)
        return false;
    // The flag is set before the thread exists, so IsRunning is already true when Start returns
    // true, even if the body has not begun.
    mRunning = true;
    try
    {
        // The lambda captures this, so the wrapper must outlive the thread; the destructor's join
        // ensures that.
        mThread = std::thread([this, body = std::move(body), priority]() {
            PrepareThreadForCrashes();  // a fault here, even the stack running out, is reported
            if (priority != ThreadPriority::Normal)
                SetCurrentPriority(priority);
            body();
            mRunning = false;
        });
    }
    catch (const std::system_error&)
    {
        mRunning = false;
        return false;
    }
    return true;
}

void Thread::Join()
{
    // Joining from the thread itself would wait for itself forever, so that case is skipped.
    if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id())
        mThread.join();
}

bool Thread::SetCurrentPriority(ThreadPriority priority)
{
    // On Linux niceness belongs to each thread; raising it needs a privilege most users lack.
    int nice = 0;
    switch (priority)
    {
    case ThreadPriority::Lowest: nice = 10; break;
    case ThreadPriority::BelowNormal: nice = 5; break;
    case ThreadPriority::Normal: nice = 0; break;
    case ThreadPriority::AboveNormal: nice = -5; break;
    case ThreadPriority::Highest: nice = -10; break;
    }
    return setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentId()), nice) == 0;
}

ThreadPriority Thread::GetCurrentPriority()
{
    // A failed call returns -1, which is read as Normal.
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentId()));
    // A niceness of 7 maps to BelowNormal, and -7 maps to AboveNormal.
    if (nice >= 10)
        return ThreadPriority::Lowest;
    if (nice >= 5)
        return ThreadPriority::BelowNormal;
    if (nice > -5)
        return ThreadPriority::Normal;
    if (nice > -10)
        return ThreadPriority::AboveNormal;
    return ThreadPriority::Highest;
}

uint64_t Thread::CurrentId()
{
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

int Thread::ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts only the processors in the affinity mask. If that call fails, the library's hardware
    // count is used instead.
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
} // namespace Platform

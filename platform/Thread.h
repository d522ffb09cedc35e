#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// A worker thread with the priority hints the game gives its threads. Linux honours a hint only
// where the process may change its niceness; elsewhere the hint does nothing.
namespace Platform
{
enum class ThreadPriority
{
    Lowest,
    BelowNormal,
    Normal,
    AboveNormal,
    Highest
};

class Thread
{
public:
    Thread() = default;
    ~Thread(); // joins a thread still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs the body on a new thread; false when one is already started or none can be made.
    bool Start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);
    void Join();
    bool IsStarted() const { return mThread.joinable(); }
    bool IsRunning() const { return mRunning.load(); } // the body has not returned yet

    // Hints for the calling thread; true when the system took the hint.
    static bool SetCurrentPriority(ThreadPriority priority);
    // The hint nearest the calling thread's present priority.
    static ThreadPriority GetCurrentPriority();
    static uint64_t CurrentId(); // the system's id of the calling thread
    // The processors this process may run on, as nproc counts them; at least 1.
    static int ProcessorCount();

private:
    std::thread mThread;
    std::atomic<bool> mRunning{false};
};
} // namespace Platform

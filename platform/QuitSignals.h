#pragma once

#include <chrono>
#include <functional>
#include <memory>

// The signals that ask a program to quit (SIGINT, SIGTERM, SIGHUP, SIGQUIT), handed to a thread
// that sleeps until one comes: the handler only writes to a pipe, which the thread reads. The
// first signal calls the caller's function on that thread; a second one, or the end of the grace
// period after the first when the program has not ended by then (it may be stuck in a step that
// blocks), ends the process at once with the exit code 128 + the signal.
namespace Platform
{
class QuitSignals
{
public:
    static constexpr std::chrono::milliseconds kGrace{10000};

    // Installs the handlers (one watcher per process) and starts the thread.
    explicit QuitSignals(std::function<void(int signal)> onQuit, std::chrono::milliseconds grace = kGrace);
    // Stops the thread and puts the handlers that were there before back.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    struct State;
    std::unique_ptr<State> mState;
};
} // namespace Platform

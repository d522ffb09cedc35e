#pragma once

#include <functional>
#include <memory>

// The signals that ask a program to quit (SIGINT, SIGTERM, SIGHUP, SIGQUIT), handed to a thread
// that sleeps until one comes: the handler only writes to a pipe, which the thread reads. The
// first signal calls the caller's function on that thread; a second one, when the program has
// not ended by then, ends the process at once with the exit code 128 + the signal.
namespace Platform
{
class QuitSignals
{
public:
    // Installs the handlers (one watcher per process) and starts the thread.
    explicit QuitSignals(std::function<void(int signal)> onQuit);
    // Stops the thread and puts the handlers that were there before back.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    struct State;
    std::unique_ptr<State> mState;
};
} // namespace Platform

#include "platform/QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Platform
{
namespace
{
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr unsigned char kStop = 0;  // not a signal number: the watcher ends

int gWriteEnd = -1;  // the pipe the handler writes to; one watcher per process

extern "C" void OnQuitSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (gWriteEnd >= 0)
        (void)::write(gWriteEnd, &byte, 1);
    errno = saved;
}
} // namespace

struct QuitSignals::State
{
    int mPipe[2] = {-1, -1};
    struct sigaction mPrevious[sizeof kSignals / sizeof kSignals[0]] = {};
    std::thread mThread;
};

QuitSignals::QuitSignals(std::function<void(int signal)> onQuit, std::chrono::milliseconds grace)
    : mState(std::make_unique<State>())
{
    if (::pipe2(mState->mPipe, O_CLOEXEC) != 0)
        return;
    // The handler must never block: a full pipe loses a signal, which is one too many anyway.
    ::fcntl(mState->mPipe[1], F_SETFL, O_NONBLOCK);
    gWriteEnd = mState->mPipe[1];
    const int readEnd = mState->mPipe[0];
    const int graceMs = static_cast<int>(grace.count());
    mState->mThread = std::thread([readEnd, graceMs, onQuit = std::move(onQuit)]() {
        unsigned char asked = 0;  // the first signal, once it came
        for (;;)
        {
            // Once asked, the program has the grace period to end; a step that blocks (a read
            // that never returns) must not keep it alive.
            struct pollfd wait = {readEnd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, asked != 0 ? graceMs : -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                ::_exit(128 + asked);
            unsigned char byte = 0;
            const ssize_t n = ::read(readEnd, &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n != 1 || byte == kStop)
                return;
            if (asked != 0)
                ::_exit(128 + byte);  // asked before and still here: nothing answers any more
            asked = byte;
            if (onQuit)
                onQuit(byte);
        }
    });
    struct sigaction action{};
    action.sa_handler = OnQuitSignal;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &action, &mState->mPrevious[i]);
}

QuitSignals::~QuitSignals()
{
    if (mState->mPipe[1] < 0)
        return;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        ::sigaction(kSignals[i], &mState->mPrevious[i], nullptr);
    const unsigned char stop = kStop;
    while (::write(mState->mPipe[1], &stop, 1) < 0 && errno == EINTR)
    {
    }
    mState->mThread.join();
    gWriteEnd = -1;
    ::close(mState->mPipe[0]);
    ::close(mState->mPipe[1]);
}
} // namespace Platform

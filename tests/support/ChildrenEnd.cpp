// Linked into every test program: each process the program starts ends when the program ends,
// however it ends (a test killed at its time limit included), rather than run on and write into
// a folder nobody removes any more.
#include <csignal>
#include <string>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{
// The process as it was started; a fork keeps this memory, so a fork knows it is one.
const pid_t gStarted = ::getpid();
// The forking process, seen from the forking thread; 0 when its fork is not tied to it.
thread_local pid_t tForker = 0;

void BeforeFork()
{
    // The kernel sends the signal when the forking thread ends, not the process: only the main
    // thread's forks are tied to it. A fork's own forks (an opener's detached grandchild) are
    // left to their own rules.
    const pid_t self = ::getpid();
    tForker = self == gStarted && ::gettid() == self ? self : 0;
}

void InParent()
{
    tForker = 0;
}

// Only what is safe after a fork of a threaded program.
void InChild()
{
    const pid_t forker = tForker;
    tForker = 0;
    if (forker == 0)
        return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != forker)  // the program ended before the request was made
        ::_exit(1);
}

std::string Executable(const std::string& process)
{
    char path[4096];
    const ssize_t length = ::readlink(("/proc/" + process + "/exe").c_str(), path, sizeof path);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

const bool gRegistered = []() {
    // Started again by the test program without a fork of its own (a death test's child, which
    // GoogleTest clones and runs anew, or the program running itself): the same tie.
    const pid_t parent = ::getppid();
    const std::string self = Executable("self");
    if (!self.empty() && self == Executable(std::to_string(parent)))
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
    }
    ::pthread_atfork(&BeforeFork, &InParent, &InChild);
    return true;
}();
} // namespace

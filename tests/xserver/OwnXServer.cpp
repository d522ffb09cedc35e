// Runs a test program on an X server of its own: a fresh Xvfb, which picks a free display number
// itself and reports it through a pipe (-displayfd), so suites started side by side never race
// for a number or share a server. Usage: own_xserver PROGRAM [ARGUMENT...]. The program's exit
// status is this one's; a server that cannot be had is a failure (exit 70), never a skip. Nothing
// is written outside the server's own lock and socket, which it removes as it ends (or this
// program does, when the server had to be killed).
#include "support/WaitStatus.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr int kNoServer = 70;
constexpr int kServerStartMs = 60000;  // a loaded machine starts Xvfb in seconds, not a minute
constexpr int kServerEndMs = 5000;     // what an asked server gets to end before it is killed

volatile sig_atomic_t gProgram = 0;

void PassOn(int signal)
{
    if (gProgram > 0)
        kill(gProgram, signal);
}

// Started with the argument vector; the child ends with this process, however it ends.
pid_t Start(char* const* argv, int keepOpen)
{
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0)
        return child;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(kNoServer);
    if (keepOpen >= 0)
        fcntl(keepOpen, F_SETFD, 0);
    execvp(argv[0], argv);
    std::fprintf(stderr, "own_xserver: cannot start %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

long long NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The display number Xvfb writes once it accepts connections; empty when it ends or stays silent.
std::string AwaitDisplay(int fd, pid_t server)
{
    std::string number;
    const long long deadline = NowMs() + kServerStartMs;
    while (true)
    {
        const long long left = deadline - NowMs();
        if (left <= 0 || waitpid(server, nullptr, WNOHANG) == server)
            return {};
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left < 1000 ? left : 1000));
        if (polled < 0 && errno != EINTR)
            return {};
        if (polled <= 0)
            continue;
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got == 0)
            return {};
        if (got < 0)
            continue;
        if (c == '\n')
            return number;
        if (c < '0' || c > '9' || number.size() > 8)
            return {};
        number += c;
    }
}

// Asks the server to end and waits for it; one still running after the grace is killed, and its
// lock and socket, which it would have removed itself, go too. The grace only bounds the clean-up:
// the verdict is the program's, known before.
void EndServer(pid_t server, const std::string& number)
{
    kill(server, SIGTERM);
    const long long deadline = NowMs() + kServerEndMs;
    while (NowMs() < deadline)
    {
        const pid_t ended = waitpid(server, nullptr, WNOHANG);
        if (ended == server || (ended < 0 && errno != EINTR))
            return;
        const timespec pause{0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    std::fprintf(stderr, "own_xserver: Xvfb had not ended %d s after SIGTERM: killed\n", kServerEndMs / 1000);
    kill(server, SIGKILL);
    while (waitpid(server, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    if (number.empty())
        return;
    // The lock names the server that holds it: another server's is never touched.
    const std::string lock = "/tmp/.X" + number + "-lock";
    long holder = 0;
    if (std::ifstream(lock) >> holder && holder == server)
    {
        unlink(("/tmp/.X11-unix/X" + number).c_str());
        unlink(lock.c_str());
    }
}

using TestSupport::WaitStatusCode;
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: own_xserver PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
    {
        std::perror("own_xserver: pipe");
        return kNoServer;
    }
    const std::string fd = std::to_string(pipeFds[1]);
    // -noreset: the server outlives a moment without clients (a test that closes its last window
    // and opens the next at once).
    const char* serverArgv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                                "-nolisten", "tcp", "-noreset", nullptr};
    const pid_t server = Start(const_cast<char* const*>(serverArgv), pipeFds[1]);
    close(pipeFds[1]);
    if (server < 0)
    {
        std::perror("own_xserver: fork");
        return kNoServer;
    }
    const std::string number = AwaitDisplay(pipeFds[0], server);
    close(pipeFds[0]);
    if (number.empty())
    {
        std::fprintf(stderr, "own_xserver: Xvfb did not start a display\n");
        EndServer(server, number);
        return kNoServer;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);

    struct sigaction passOn{};
    passOn.sa_handler = &PassOn;
    sigemptyset(&passOn.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaction(signal, &passOn, nullptr);
    const pid_t program = Start(argv + 1, -1);
    int status = 1 << 8;
    if (program > 0)
    {
        gProgram = program;
        while (waitpid(program, &status, 0) < 0 && errno == EINTR)
        {
        }
        gProgram = 0;
    }
    EndServer(server, number);
    return program > 0 ? WaitStatusCode(status) : kNoServer;
}

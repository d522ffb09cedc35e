/*
 * Finds out which renderer SDL would pick and whether it draws in software by asking in a child
 * process. AskRenderer re-executes this program with the answer pipe's descriptor in its
 * environment, and a static initialiser in the child sees that variable, makes a hidden window and
 * renderer, writes three lines back and exits before main. The parent reads until the pipe closes
 * or the wait runs out, kills a child that overran, reaps it and decodes the answer. With the
 * dummy driver, or where no pipe, fork or exec can be had, it asks in its own process instead.
 */
#include "platform/RendererProbe.h"

#include "platform/Device3D.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace Platform
{
namespace
{
// Set only in the child's environment: the pipe its answer goes back through.
constexpr const char* kAnswerVariable = "LUMO_RENDERER_ANSWER_FD";
// The child's exit code when execve fails, which tells the parent to ask in its own process
// instead.
constexpr int kCouldNotStart = 127;

// The GL_RENDERER string of an OpenGL renderer's context (the one current: SDL's OpenGL
// renderers make theirs current when made).
bool GlRendererName(SDL_Renderer* renderer, std::string& name)
{
    SDL_RendererInfo info;
    // Only SDL's OpenGL-family renderers have a GL context whose renderer string can be read.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        (std::strcmp(info.name, "opengl") != 0 && std::strcmp(info.name, "opengles2") != 0 &&
         std::strcmp(info.name, "opengles") != 0))
        return false;
    if (SDL_GL_GetCurrentContext() == nullptr)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // glGetString is looked up at run time through SDL rather than called directly; a null lookup
    // gives no name.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* text = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (text == nullptr)
        return false;
    name = reinterpret_cast<const char*>(text);
    return true;
}

// Three lines: renderer name, 1 or 0 for software, GL_RENDERER.
std::string Encode(const RendererAnswer& answer)
{
    // For example "opengl\n0\nX\n"; a name holding a newline would break the three-line shape
    // Decode demands.
    return answer.mName + '\n' + (answer.mSoftware ? '1' : '0') + '\n' + answer.mGlRenderer + '\n';
}

bool Decode(const std::string& text, RendererAnswer& answer)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    // The text must end in a newline after exactly three lines, with a non-empty name and a 0 or 1
    // flag; the GL line may be empty.
    if (from != text.size() || lines.size() != 3 || lines[0].empty() || (lines[1] != "0" && lines[1] != "1"))
        return false;
    answer.mName = lines[0];
    answer.mSoftware = lines[1] == "1";
    answer.mGlRenderer = lines[2];
    return true;
}

int64_t NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The child's whole life, before its program's main: answer, then end without running anything
// else of the program.
[[noreturn]] void AnswerAndEnd(const char* fdText)
{
    // Exit codes 3 and 4 are nonzero, so the parent discards whatever part of the answer arrived.
    const int fd = std::atoi(fdText);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        _exit(3);
    const std::string text = Encode(AskRendererHere());
    // Writes may be partial or interrupted, so the loop resumes from the bytes already sent.
    for (size_t sent = 0; sent < text.size();)
    {
        const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(4);
        sent += static_cast<size_t>(n);
    }
    _exit(0);
}

// Runs during static initialisation, so a child started by AskRenderer answers before main;
// without the variable it does nothing.
[[maybe_unused]] const bool gAnswering = [] {
    if (const char* fd = std::getenv(kAnswerVariable))
        AnswerAndEnd(fd);
    return false;
}();
} // namespace

RendererAnswer AskRendererHere()
{
    RendererAnswer answer;
    SDL_Window* hidden = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    if (hidden == nullptr)
        return answer;
    SDL_Renderer* renderer = SDL_CreateRenderer(hidden, -1, SDL_RENDERER_ACCELERATED);
    // When no accelerated renderer can be made, the software one is described instead.
    if (renderer == nullptr)
        renderer = SDL_CreateRenderer(hidden, -1, SDL_RENDERER_SOFTWARE);
    if (renderer != nullptr)
    {
        answer = DescribeRenderer(renderer);
        SDL_DestroyRenderer(renderer);
    }
    SDL_DestroyWindow(hidden);
    return answer;
}

RendererAnswer DescribeRenderer(SDL_Renderer* renderer)
{
    RendererAnswer answer;
    SDL_RendererInfo info;
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr)
        return answer;
    answer.mName = info.name;
    answer.mSoftware = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // An OpenGL renderer names the rasteriser behind it, which may be software all the same.
    if (!answer.mSoftware && GlRendererName(renderer, answer.mGlRenderer))
        answer.mSoftware = IsSoftwareRasteriser(answer.mGlRenderer);
    return answer;
}

RendererAnswer AskRenderer(int answerWaitMs)
{
    // The headless driver has no GL to load: asked here it costs nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    // A null driver is also answered here, without forking.
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0)
        return AskRendererHere();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return AskRendererHere();

    // Everything the child needs is made before forking. It asks the video driver this process
    // uses, whichever way SDL chose it.
    const std::string fdVariable = std::string(kAnswerVariable) + "=" + std::to_string(fds[1]);
    const std::string driverVariable = std::string("SDL_VIDEODRIVER=") + driver;
    std::vector<char*> environment;
    // Inherited copies of the two variables are dropped so the ones added below are the only ones
    // the child sees.
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, kAnswerVariable, std::strlen(kAnswerVariable)) != 0 &&
            std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0)
            environment.push_back(*e);
    environment.push_back(const_cast<char*>(fdVariable.c_str()));
    environment.push_back(const_cast<char*>(driverVariable.c_str()));
    environment.push_back(nullptr);
    static char name[] = "renderer-probe";
    char* arguments[] = {name, nullptr};

    const pid_t child = fork();
    if (child == 0)
    {
        // pipe2 made both ends close-on-exec; only the write end is cleared, so the child's read
        // end still closes at exec.
        fcntl(fds[1], F_SETFD, 0);  // the answer's end survives the exec
        execve("/proc/self/exe", arguments, environment.data());
        // _exit skips the atexit handlers and stdio buffers copied from the parent.
        _exit(kCouldNotStart);
    }
    // With the parent's write end closed, read returns 0 once the child's copy closes at its exit.
    close(fds[1]);
    if (child < 0)
    {
        close(fds[0]);
        return AskRendererHere();
    }

    std::string text;
    const int64_t deadline = NowMs() + answerWaitMs;
    bool ended = false;
    while (!ended)
    {
        // A negative wait means no deadline: left -1 makes poll block; with 500 ms allowed and 200
        // gone, poll waits 300.
        const int64_t left = answerWaitMs < 0 ? -1 : deadline - NowMs();
        if (answerWaitMs >= 0 && left <= 0)
            break;
        pollfd wait{fds[0], POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char chunk[512];
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error, the pipe's end, or text past 4096 bytes stops reading and marks it ended.
        if (n <= 0 || text.size() > 4096)
            ended = true;
        else
            text.append(chunk, static_cast<size_t>(n));
    }
    close(fds[0]);
    // Reading stopped by the deadline or a failed poll leaves the child running, so it is killed
    // before it is reaped.
    if (!ended)
        kill(child, SIGKILL);
    int status = 0;
    // Reaping keeps the child from lingering as a zombie; EINTR retries the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }

    RendererAnswer answer;
    // Exit 127 with nothing written means execve failed, so the probe falls back to asking here.
    if (text.empty() && WIFEXITED(status) && WEXITSTATUS(status) == kCouldNotStart)
        return AskRendererHere();
    // A timeout, a crash, a nonzero exit or malformed text yields an empty answer rather than
    // asking here.
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !Decode(text, answer))
        return RendererAnswer();
    return answer;
}
} // namespace Platform

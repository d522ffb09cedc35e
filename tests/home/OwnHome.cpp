// Runs a test command in a home of its own: every test starts through this program, so that even
// a plain ctest by hand can reach none of the user's files through HOME or the XDG variables.
// Usage: own_home [NAME=VALUE...] PROGRAM [ARGUMENT...]; the variables are set as env(1) sets
// them, then HOME and the XDG folders point into a fresh folder under TMPDIR (or /tmp).
//
// The cache and runtime folders are the test's own to use: what libraries keep for later (font
// lists, compiled shaders, a window manager's log) goes there and is removed with them. Anything
// else the test leaves in its home is a stray write: it is named, the home is left for the run's
// own check to find, and the test fails. A process the test leaves running ends with it. The
// exit status is the program's (128 + signal when a signal ended it), 1 for a stray write, 70
// when the home cannot be made.
#include "support/WaitStatus.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int kNoHome = 70;

volatile sig_atomic_t gProgram = 0;

void PassOn(int signal)
{
    if (gProgram > 0)
        kill(gProgram, signal);
}

bool IsFolder(const std::string& path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every entry under a folder, at any depth, folders after what they hold; a folder a test made
// unreadable is opened up first so that nothing in it escapes the listing or the removal.
void List(const std::string& folder, std::vector<std::string>& found)
{
    chmod(folder.c_str(), S_IRWXU);
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;
    while (const dirent* entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        if (IsFolder(path))
            List(path, found);
        found.push_back(path);
    }
    closedir(listing);
}

void Remove(const std::string& path)
{
    std::vector<std::string> inside;
    if (IsFolder(path))
        List(path, inside);
    for (const std::string& entry : inside)
        IsFolder(entry) ? rmdir(entry.c_str()) : unlink(entry.c_str());
    IsFolder(path) ? rmdir(path.c_str()) : unlink(path.c_str());
}

// The processes whose parent is this one.
std::vector<pid_t> Children()
{
    std::vector<pid_t> children;
    DIR* processes = opendir("/proc");
    if (processes == nullptr)
        return children;
    while (const dirent* entry = readdir(processes))
    {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        FILE* stat = std::fopen((std::string("/proc/") + entry->d_name + "/stat").c_str(), "r");
        if (stat == nullptr)
            continue;
        char text[1024] = {};
        const size_t got = std::fread(text, 1, sizeof text - 1, stat);
        std::fclose(stat);
        // "pid (name) state ppid ...": the name may hold anything, the last ')' ends it.
        const char* close = std::strrchr(text, ')');
        char state = 0;
        long parent = 0;
        if (got > 0 && close != nullptr && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 &&
            parent == getpid())
            children.push_back(static_cast<pid_t>(pid));
    }
    closedir(processes);
    return children;
}

// Ends whatever the program left running: as the subreaper, this process inherited it.
void EndLeftovers()
{
    for (;;)
    {
        const pid_t ended = waitpid(-1, nullptr, WNOHANG);
        if (ended > 0 || (ended < 0 && errno == EINTR))
            continue;
        if (ended < 0)
            return;  // no child left
        // Ended first, told after: output nobody reads any more must not stop the ending.
        const std::vector<pid_t> children = Children();
        for (const pid_t child : children)
            kill(child, SIGKILL);
        for (const pid_t child : children)
            std::fprintf(stderr, "own_home: ended process %ld, which the test left running\n",
                         static_cast<long>(child));
        waitpid(-1, nullptr, 0);
    }
}

using TestSupport::WaitStatusCode;
} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    for (; first < argc && std::strchr(argv[first], '=') != nullptr; ++first)
        putenv(argv[first]);
    if (first >= argc)
    {
        std::fprintf(stderr, "usage: own_home [NAME=VALUE...] PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const char* temp = std::getenv("TMPDIR");
    std::string home = std::string(temp && *temp ? temp : "/tmp") + "/lumo-home.XXXXXX";
    if (mkdtemp(home.data()) == nullptr)
    {
        std::fprintf(stderr, "own_home: cannot make a home in %s: %s\n", temp && *temp ? temp : "/tmp",
                     std::strerror(errno));
        return kNoHome;
    }
    const std::string cache = home + "/.cache";
    const std::string run = home + "/.runtime";
    if (mkdir(run.c_str(), S_IRWXU) != 0)
    {
        std::fprintf(stderr, "own_home: cannot make %s: %s\n", run.c_str(), std::strerror(errno));
        Remove(home);
        return kNoHome;
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);

    prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction passOn{};
    passOn.sa_handler = &PassOn;
    sigemptyset(&passOn.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaction(signal, &passOn, nullptr);

    const pid_t parent = getpid();
    const pid_t program = fork();
    if (program == 0)
    {
        // The program ends with this process, however it ends (a test killed at its time limit).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(kNoHome);
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "own_home: cannot start %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    int status = kNoHome << 8;
    if (program < 0)
        std::fprintf(stderr, "own_home: cannot start %s: %s\n", argv[first], std::strerror(errno));
    else
    {
        gProgram = program;
        while (waitpid(program, &status, 0) < 0 && errno == EINTR)
        {
        }
        gProgram = 0;
    }
    EndLeftovers();

    Remove(cache);
    Remove(run);
    std::vector<std::string> left;
    List(home, left);
    if (left.empty())
    {
        rmdir(home.c_str());
        return WaitStatusCode(status);
    }
    // Named by what was written: a file, or a folder with nothing in it.
    for (size_t i = 0; i < left.size(); ++i)
        if (!IsFolder(left[i]) || i == 0 || left[i - 1].rfind(left[i] + "/", 0) != 0)
            std::fprintf(stderr, "own_home: the test wrote into its home: %s\n", left[i].c_str());
    return WaitStatusCode(status) != 0 ? WaitStatusCode(status) : 1;
}

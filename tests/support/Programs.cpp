/*
 * Starts programs with fork and execvpe, handing them an edited copy of the environment and
 * gathering their standard output and error through one pipe. ChangedEnvironment and Pointers
 * build every string and pointer array before the fork, and RunProgram reads the pipe to its end
 * before reaping the child.
 */
#include "support/Programs.h"

#include "platform/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TestSupport
{
namespace
{
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
        variables.emplace_back(*entry);
    for (const std::string& change : changes)
    {
        // Only whole names match: a change for HOME removes HOME=... but keeps HOMEDIR=..., and
        // every earlier entry of that name goes, duplicates included.
        const std::string name = change.substr(0, change.find('='));
        std::vector<std::string> kept;
        for (std::string& variable : variables)
            if (variable.compare(0, name.size() + 1, name + "=") != 0)
                kept.push_back(std::move(variable));
        variables = std::move(kept);
        if (change.find('=') != std::string::npos)
            variables.push_back(change);
    }
    return variables;
}

// The pointers aim into the strings, so those must outlive the array and stay unchanged; the
// closing null ends the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    ProgramRun run;
    // With no program, the run keeps exit code -1 and no output.
    if (arguments.empty())
        return run;
    // Everything the child uses is made before forking: a threaded parent's child may not allocate.
    std::vector<std::string> argumentCopy = arguments;
    std::vector<std::string> variables = ChangedEnvironment(environment);
    const std::vector<char*> argv = Pointers(argumentCopy);
    const std::vector<char*> envp = Pointers(variables);
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return run;
    const pid_t child = fork();
    if (child == 0)
    {
        const int nothing = open("/dev/null", O_RDONLY);
        // dup2 leaves the copies on 1 and 2 open across exec, while the close-on-exec originals
        // are closed by it.
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(output[1], 1) < 0 || dup2(output[1], 2) < 0)
            _exit(127);
        execvpe(argv[0], argv.data(), envp.data());
        // A failed exec writes its reason into the pipe and exits 127, so the caller sees both.
        const char* why = std::strerror(errno);
        ssize_t ignored = write(2, why, std::strlen(why));
        (void)ignored;
        _exit(127);
    }
    // The parent drops its write end so that the read meets the end of the pipe once every copy in
    // the child is closed.
    close(output[1]);
    if (child < 0)
    {
        close(output[0]);
        return run;
    }
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got > 0)
            run.mOutput.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(output[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return run;
    // A child ended by a signal leaves mExitCode at -1.
    if (WIFEXITED(status))
        run.mExitCode = WEXITSTATUS(status);
    return run;
}

std::string CommandLineOf(const std::vector<std::string>& arguments)
{
    // The path of the running executable becomes the first argument.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<const char*> argv{program.c_str()};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return Platform::JoinCommandLine(static_cast<int>(argv.size()), argv.data());
}
} // namespace TestSupport

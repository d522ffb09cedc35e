/*
 * Checks that a string is an http or https web address and hands it to an opener program without
 * going through a shell. IsWebAddress gates OpenWebPage. SetWebPageOpener swaps the program name
 * under a mutex, and OpenWebPage copies the name under that same mutex before using it.
 * OpenWebPage forks a child, which forks a grandchild to exec the opener and then exits at once. A
 * close-on-exec pipe tells the parent the outcome: an errno written there means failure, and end
 * of file means the opener started.
 */
#include "platform/Shell.h"

#include "platform/Windows1252.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform
{
namespace
{
std::mutex gOpenerLock;
std::string gOpener = "xdg-open";

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
    {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}
} // namespace

bool IsWebAddress(const std::string& url)
{
    size_t hostStart;
    if (StartsWithNoCase(url, "https://"))
        hostStart = 8;
    else if (StartsWithNoCase(url, "http://"))
        hostStart = 7;
    else
        return false;
    // A space, control byte or DEL anywhere refuses the address. Bytes from 0x80 up pass, to be
    // converted from Windows-1252 later.
    for (char c : url)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    return hostStart < url.size() && url[hostStart] != '/' && url[hostStart] != '?' && url[hostStart] != '#';
}

void SetWebPageOpener(const std::string& program)
{
    std::lock_guard<std::mutex> guard(gOpenerLock);
    gOpener = program;
}

bool OpenWebPage(const std::string& url)
{
    if (!IsWebAddress(url))
        return false;
    std::string program;
    {
        std::lock_guard<std::mutex> guard(gOpenerLock);
        // The name is copied under the lock, so a concurrent SetWebPageOpener cannot change it
        // while the argument vector uses it.
        program = gOpener;
    }
    const std::string address = Windows1252ToUtf8(url);
    // Everything the children use is made before forking.
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(address.c_str()), nullptr};

    // The exec failure travels back through a close-on-exec pipe: end of file means it ran.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
    {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0)
    {
        // A grandchild runs the opener so it never lingers as our child; the child leaves at once.
        close(report[0]);
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            // A new session detaches the opener from this process's terminal and process group.
            setsid();
            execvp(argv[0], argv);
            const int error = errno;
            ssize_t ignored = write(report[1], &error, sizeof error);
            (void)ignored;
            // _exit skips the atexit handlers and buffered streams that fork copied from the
            // parent.
            _exit(127);
        }
        if (grandchild < 0)
        {
            const int error = errno;
            ssize_t ignored = write(report[1], &error, sizeof error);
            (void)ignored;
        }
        // Exits 0 either way; any fork failure is already in the pipe.
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    // Reaps the short-lived child, retrying when a signal interrupts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    // Once the child has exited, only the grandchild holds a write end, and it closes on exec or
    // exit. The read blocks until then and returns 0 only when no errno was written; a read error
    // also counts as failure.
    return got == 0;
}
} // namespace Platform

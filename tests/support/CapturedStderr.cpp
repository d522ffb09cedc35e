#include "support/CapturedStderr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace TestSupport
{
namespace
{
int gStream = -1;  // the stream's own file while a capture runs

// A file in the folder that no name leads to: it goes when its last descriptor closes.
int UnnamedFile(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without unnamed files: the name lasts a moment.
    std::string pattern = folder + "/lumo-capture-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(pattern.c_str());
    return named;
}
} // namespace

void CaptureStderr()
{
    std::error_code error;
    const std::string folder = std::filesystem::temp_directory_path(error).string();
    const int file = error ? -1 : UnnamedFile(folder);
    if (gStream >= 0 || file < 0)
    {
        ADD_FAILURE() << "cannot capture the standard error stream in " << folder << ": "
                      << (gStream >= 0 ? "a capture runs already" : std::strerror(errno));
        if (file >= 0)
            ::close(file);
        return;
    }
    std::cerr.flush();
    std::fflush(nullptr);
    gStream = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
}

std::string GetCapturedStderr()
{
    if (gStream < 0)
        return {};
    std::cerr.flush();
    std::fflush(nullptr);
    std::string text;
    char chunk[65536];
    for (off_t at = 0;;)
    {
        const ssize_t n = ::pread(STDERR_FILENO, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
        at += n;
    }
    ::dup2(gStream, STDERR_FILENO);
    ::close(gStream);
    gStream = -1;
    return text;
}
} // namespace TestSupport

#pragma once

#include <sys/wait.h>

namespace TestSupport
{
// A child's end as a shell tells it: its exit code, or 128 plus the signal that ended it.
inline int WaitStatusCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}
} // namespace TestSupport

#pragma once

#include <cerrno>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace TestSupport
{
// While it lives, a process that a child of the test leaves behind (a detached grandchild, as a
// desktop opener is) becomes a child of the test program when its parent ends: the test can wait
// for it and count it, where it could only poll for its traces otherwise.
class AdoptedChildren
{
public:
    AdoptedChildren() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptedChildren()
    {
        WaitForAll();
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    AdoptedChildren(const AdoptedChildren&) = delete;
    AdoptedChildren& operator=(const AdoptedChildren&) = delete;

    // Waits until every child of the test program has ended; how many there were. A process the
    // test started and waited for itself is not counted, nor is one whose parent still lives.
    static int WaitForAll()
    {
        int ended = 0;
        int status = 0;
        for (;;)
        {
            if (waitpid(-1, &status, 0) > 0)
                ++ended;
            else if (errno != EINTR)
                return ended;
        }
    }
};
} // namespace TestSupport

#pragma once

#include <csignal>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define LUMO_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_TEST_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef LUMO_TEST_ADDRESS_SANITIZER
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace TestSupport
{
// Runs the work in a child process that may not use more than a ceiling of memory above what it
// held at the start, nor, when given, more seconds of processor time. The work's result (0 to 99)
// comes back; OverMemoryCeiling or OverTimeCeiling when it went past a ceiling, and Crashed when
// the child ended any other way.
//
// Plain builds watch the child's resident memory (its peak, after the work) under an address
// space limit 2 GB above the ceiling: a runaway shows, without taking all of the machine's
// memory. The address sanitizer reserves terabytes of address space up front, so there the
// child counts the bytes it holds as they are allocated and stops at the first past the ceiling.
constexpr int OverMemoryCeiling = 100;
constexpr int Crashed = 101;
constexpr int OverTimeCeiling = 102;

namespace MemoryCeilingDetail
{
inline size_t StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind(field, 0) == 0)
            return static_cast<size_t>(std::stoul(line.substr(std::strlen(field))));
    }
    return 0;
}

#ifdef LUMO_TEST_ADDRESS_SANITIZER
inline size_t gLimit = 0;
inline void CheckAllocation(const volatile void*, size_t)
{
    if (__sanitizer_get_current_allocated_bytes() > gLimit)
        _exit(OverMemoryCeiling);
}
inline void IgnoreFree(const volatile void*) {}
#endif
} // namespace MemoryCeilingDetail

inline int RunUnderMemoryCeiling(size_t bytes, const std::function<int()>& work, rlim_t cpuSeconds = 0)
{
    const pid_t child = fork();
    if (child == 0)
    {
        using namespace MemoryCeilingDetail;
        if (cpuSeconds > 0)
        {
            const rlimit cpu{cpuSeconds, cpuSeconds + 1}; // the soft limit signals, the hard one kills
            setrlimit(RLIMIT_CPU, &cpu);
        }
#ifdef LUMO_TEST_ADDRESS_SANITIZER
        gLimit = __sanitizer_get_current_allocated_bytes() + bytes;
        __sanitizer_install_malloc_and_free_hooks(CheckAllocation, IgnoreFree);
        _exit(work());
#else
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = StatusKiB("VmSize:") * 1024 + bytes + (size_t(2) << 30);
        setrlimit(RLIMIT_AS, &limit);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts over from here
        const size_t before = StatusKiB("VmRSS:");
        const int result = work();
        _exit(StatusKiB("VmHWM:") > before + bytes / 1024 ? OverMemoryCeiling : result);
#endif
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return Crashed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return OverTimeCeiling;
    if (!WIFEXITED(status))
        return Crashed;
    return WEXITSTATUS(status);
}
} // namespace TestSupport

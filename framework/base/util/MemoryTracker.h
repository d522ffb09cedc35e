#pragma once

#include "framework/base/util/CriticalSection.h"

#include <cstdint>
#include <map>
#include <string>

// A developer's record of live allocations and its leak report. Nothing in the program feeds it
// or asks for its report at exit; a developer hooks Add and Remove into an allocator and sets
// mReportAtExit.
namespace Lumo
{
class MemoryTracker
{
public:
    struct AllocRecord
    {
        int mSize = 0;
        std::string mFile;  // at most 260 characters
        int mLine = 0;
    };

    MemoryTracker() = default;
    ~MemoryTracker() { Shutdown(); }
    MemoryTracker(const MemoryTracker&) = delete;
    MemoryTracker& operator=(const MemoryTracker&) = delete;

    void Add(const void* address, int size, const char* file, int line);
    void Remove(const void* address);
    // "Memory Leak Report for <date>", one line per live allocation in address order and the
    // total, to mReportFile (replaced) and the debugger's output. Nothing after Shutdown.
    void LeakReport();
    // The report when mReportAtExit, then the tracker is done.
    void Shutdown();

    std::string mReportFile = "mem_leaks.txt";  // in the working folder
    bool mReportAtExit = false;

private:
    // Keyed by the whole address: two live blocks never share an entry.
    std::map<uintptr_t, AllocRecord> mAllocations;
    CriticalSection mLock;
    bool mTrackerAlive = true;
};

// The process-wide tracker, built during static initialisation and shut down at exit.
MemoryTracker& GetMemoryTracker();
// Its report and its shutdown; both do nothing once the process-wide tracker is gone.
void MemoryLeakReport();
void MemoryTrackerShutdown();
} // namespace Lumo

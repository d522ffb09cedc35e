/*
 * Keeps a map from allocation address to size, source file and line under a reentrant lock, and
 * writes what remains as a leak report to both a file, replaced only on commit, and the debugger
 * output. One process-wide tracker lives in a static object whose destructor runs Shutdown; a
 * plain flag set by its constructor and cleared after shutdown lets the free functions skip a
 * tracker already destroyed. After Shutdown, Add ignores new records and LeakReport writes
 * nothing.
 */
#include "framework/base/util/MemoryTracker.h"

#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/StringUtils.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <ctime>

namespace Lumo
{
namespace
{
constexpr size_t kMaxFileName = 260;

// Plain flag, still readable after the tracker itself is destroyed at exit.
bool gProcessTrackerAlive = false;

struct ProcessTracker
{
    ProcessTracker() { gProcessTrackerAlive = true; }
    ~ProcessTracker()
    {
        mTracker.Shutdown();
        gProcessTrackerAlive = false;
    }
    MemoryTracker mTracker;
} gProcessTracker;
} // namespace

void MemoryTracker::Add(const void* address, int size, const char* file, int line)
{
    CriticalSectionLock lock(mLock);
    if (!mTrackerAlive)
        return;
    // An address recorded again overwrites its earlier record.
    AllocRecord& record = mAllocations[reinterpret_cast<uintptr_t>(address)];
    record.mSize = size;
    // A null file name is stored as empty; longer names are cut to 260 characters.
    record.mFile = std::string(file ? file : "").substr(0, kMaxFileName);
    record.mLine = line;
}

void MemoryTracker::Remove(const void* address)
{
    CriticalSectionLock lock(mLock);
    // Removing an address never recorded does nothing.
    mAllocations.erase(reinterpret_cast<uintptr_t>(address));
}

void MemoryTracker::LeakReport()
{
    CriticalSectionLock lock(mLock);
    if (!mTrackerAlive)
        return;
    // The report replaces the last one whole, or leaves it.
    Platform::AtomicFile file;
    if (file.Open(Platform::ResolvePath(mReportFile)))
    {
        // Both the file and the debugger's output get every line.
        auto emit = [&file](const std::string& text) {
            DebugPrint("%s", text.c_str());
            file.Write(text.data(), text.size());
        };
        const std::time_t now = std::time(nullptr);
        // The asctime text already ends in a newline, so the header needs none.
        const std::string header = FormatString("Memory Leak Report for %s", std::asctime(std::localtime(&now)));
        file.Write(header.data(), header.size());
        // The debugger copy gets a leading blank line that the file does not.
        DebugPrint("\n%s", header.c_str());
        int total = 0;
        for (const auto& entry : mAllocations)
        {
            const AllocRecord& record = entry.second;
            emit(FormatString("%s(%d) : Leak %d byte%s\n", record.mFile.c_str(), record.mLine, record.mSize,
                              record.mSize > 1 ? "s" : ""));
            total += record.mSize;
        }
        emit("-----------------------------------------------------------\n");
        // The kilobytes are truncated: 1500 bytes show as 1KB.
        emit(FormatString("Total Unfreed: %d bytes (%dKB)\n\n", total, total / 1024));
        file.Commit();
    }
}

void MemoryTracker::Shutdown()
{
    // The report runs before the lock is taken here; LeakReport takes the same lock itself.
    if (mReportAtExit)
        LeakReport();
    CriticalSectionLock lock(mLock);
    mTrackerAlive = false;
    mAllocations.clear();
}

MemoryTracker& GetMemoryTracker()
{
    return gProcessTracker.mTracker;
}

void MemoryLeakReport()
{
    if (gProcessTrackerAlive)
        gProcessTracker.mTracker.LeakReport();
}

void MemoryTrackerShutdown()
{
    if (gProcessTrackerAlive)
        gProcessTracker.mTracker.Shutdown();
}
} // namespace Lumo

// The leak report, the debugger's output and the diagnostics pause counter.
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/MemoryTracker.h"
#include "support/CapturedStderr.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace
{
using namespace Lumo;

bool Exists(const std::string& path)
{
    // A path counts as existing when it opens for reading.
    return std::ifstream(path).good();
}

TEST(MemoryTracker, LeakReportGoesToTheFileAndTheDebuggerOutput)
{
    TestSupport::TempFolder folder;
    MemoryTracker tracker;
    tracker.mReportFile = folder / "mem_leaks.txt";
    tracker.Add(reinterpret_cast<void*>(0x2000), 2048, "b.cpp", 20);
    tracker.Add(reinterpret_cast<void*>(0x1000), 1, "a.cpp", 10);
    tracker.Add(reinterpret_cast<void*>(0x3000), 7, "gone.cpp", 30);
    // Removing 0x3000 takes gone.cpp out of the report.
    tracker.Remove(reinterpret_cast<void*>(0x3000));
    if (sizeof(void*) == 8)
    {
        // Two blocks whose addresses share their low 32 bits are two entries.
        tracker.Add(reinterpret_cast<void*>(static_cast<uintptr_t>(0x100004000ull)), 3, "hi.cpp", 1);
        tracker.Add(reinterpret_cast<void*>(static_cast<uintptr_t>(0x200004000ull)), 4, "hi.cpp", 2);
    }

    TestSupport::CaptureStderr();
    tracker.LeakReport();
    const std::string output = TestSupport::GetCapturedStderr();
    const std::string file = TestSupport::TempFolder::ReadFile(tracker.mReportFile);

    const std::string header = "Memory Leak Report for ";
    ASSERT_EQ(0u, file.find(header));
    const size_t headerEnd = file.find('\n') + 1;
    // a.cpp was added after b.cpp but is listed first.
    std::string body = "a.cpp(10) : Leak 1 byte\nb.cpp(20) : Leak 2048 bytes\n";
    int total = 2049;
    if (sizeof(void*) == 8)
    {
        body += "hi.cpp(1) : Leak 3 bytes\nhi.cpp(2) : Leak 4 bytes\n";
        total += 7;
    }
    body += "-----------------------------------------------------------\n";
    // 2049 bytes, or 2056 on 64-bit, both give 2 in whole kilobytes.
    body += "Total Unfreed: " + std::to_string(total) + " bytes (2KB)\n\n";
    EXPECT_EQ(body, file.substr(headerEnd));
    // The debugger output gets a newline followed by the exact text of the file.
    EXPECT_EQ("\n" + file, output);
}

TEST(MemoryTracker, NothingIsReportedAfterShutdownAndAtExitOnlyWhenAsked)
{
    TestSupport::TempFolder folder;
    {
        MemoryTracker tracker;
        tracker.mReportFile = folder / "quiet.txt";
        tracker.Add(reinterpret_cast<void*>(0x10), 5, "x.cpp", 1);
    }
    // Destroying a tracker that was not asked to report at exit writes no report file.
    EXPECT_FALSE(Exists(folder / "quiet.txt"));

    MemoryTracker tracker;
    tracker.mReportFile = folder / "exit.txt";
    tracker.mReportAtExit = true;
    tracker.Add(reinterpret_cast<void*>(0x10), 5, "x.cpp", 1);
    TestSupport::CaptureStderr();
    // With mReportAtExit set, Shutdown writes the report.
    tracker.Shutdown();
    EXPECT_NE(std::string::npos, TestSupport::TempFolder::ReadFile(folder / "exit.txt").find("x.cpp(1) : Leak 5 bytes\n"));
    std::remove((folder / "exit.txt").c_str());
    tracker.LeakReport();
    tracker.Add(reinterpret_cast<void*>(0x20), 5, "y.cpp", 1);
    // The report file was removed above. After the first Shutdown, a LeakReport call, a further
    // Add and a second Shutdown together write no new file.
    tracker.Shutdown();
    TestSupport::GetCapturedStderr();
    EXPECT_FALSE(Exists(folder / "exit.txt"));
}

TEST(MemoryTracker, AnUnwritableReportWritesNothingAnywhere)
{
    MemoryTracker tracker;
    tracker.mReportFile = "/nonexistent-folder/mem_leaks.txt";
    tracker.Add(reinterpret_cast<void*>(0x10), 5, "x.cpp", 1);
    TestSupport::CaptureStderr();
    tracker.LeakReport();
    // When the report file cannot be created, nothing goes to the debugger output either.
    EXPECT_EQ("", TestSupport::GetCapturedStderr());
}

TEST(DebugPrint, WritesTheTextAsItStands)
{
    TestSupport::CaptureStderr();
    // The text is formatted printf-style, with "%%" giving one '%'. Successive calls add no
    // separators or line endings of their own.
    DebugPrint("%s %d%%", "rate", 50);
    DebugPrint("\n");
    EXPECT_EQ("rate 50%\n", TestSupport::GetCapturedStderr());
}

TEST(DiagnosticsPause, CountsUpAndDownButNeverBelowZero)
{
    ASSERT_EQ(0, DiagnosticsPauseCount());
    const struct
    {
        bool mLeave;
        int mAfter;
    } steps[] = {{true, 0}, {false, 1}, {false, 2}, {true, 1}, {true, 0}, {true, 0}, {false, 1}, {true, 0}};
    for (const auto& step : steps)
    {
        DiagnosticsPause(step.mLeave);
        EXPECT_EQ(step.mAfter, DiagnosticsPauseCount());
    }
    {
        // The hold counts as one pause for as long as it is in scope.
        DiagnosticsPauseHold hold;
        EXPECT_EQ(1, DiagnosticsPauseCount());
    }
    EXPECT_EQ(0, DiagnosticsPauseCount());
}
} // namespace

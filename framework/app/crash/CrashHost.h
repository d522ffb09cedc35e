#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <string>

namespace Lumo
{
// What the crash catcher asks of the application in the crashed process. The application
// implements it.
class CrashHost
{
public:
    virtual ~CrashHost() = default;

    // Inside the fault, without allocating or locking: a demo being recorded is closed with the
    // crash command and written; false when none is recorded or it could not be written.
    virtual bool WriteClosedDemo() const = 0;
    // The written demo's file as a native path, made without allocating.
    virtual void ClosedDemoPath(char* path, size_t size) const = 0;

    // Under the time limit, after the fault: what the report says of the application, its hooks,
    // and the end of recording and playback.
    virtual bool IsPlayingDemo() const = 0;
    virtual const std::string& GetCrashProductName() const = 0;
    virtual const std::string& GetCrashProductVersion() const = 0;
    virtual void OnCrash() = 0;
    virtual std::string GetCrashAttachmentFile() = 0;
    virtual std::string GetCrashInfo() = 0;
    virtual void GetCrashReportFields(std::map<std::string, std::string>& fields) = 0;
    virtual void StopDemoForCrash() = 0;
};

// The host of the process's application while it lives; null without one.
extern std::atomic<CrashHost*> gCrashHost;
} // namespace Lumo

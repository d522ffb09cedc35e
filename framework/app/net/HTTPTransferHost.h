#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Lumo
{
// What transfers need of the application: a played demo hands back each transfer's recorded
// outcome, a recorded one keeps it. The application implements it.
class HTTPTransferHost
{
public:
    virtual ~HTTPTransferHost() = default;

    virtual bool IsPlayingDemo() const = 0;
    virtual bool IsRecordingDemo() const = 0;
    virtual bool DemoTakeHttpResult(int32_t transferId, int* result, std::string* content) = 0;
    virtual void DemoRecordHttpResult(int32_t transferId, int result, const std::string& content) = 0;
};

// The host of the process's application while it lives; null without one.
extern std::atomic<HTTPTransferHost*> gHTTPTransferHost;
} // namespace Lumo

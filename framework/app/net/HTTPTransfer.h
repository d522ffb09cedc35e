#pragma once

// May include: framework/app/net, framework/widgets and the floors below it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform
{
class Socket;
class Thread;
}

namespace Lumo
{
// Sends one request that the caller has written out in full (request line and headers
// included) to a plain-HTTP server on a worker thread of its own, and collects the body of the
// answer while the main thread polls for the outcome. Every change of the outcome passes
// through the demo stream: recorded while a demo is recorded, replayed (with no connection)
// while one plays.
class HTTPTransfer
{
public:
    // Outcome codes.
    enum Result
    {
        kFinished = 0,
        kIdle = 1,
        kInProgress = 2,
        kNotFound = 3,      // status 404
        kBadStatus = 4,     // any status but 200 and 404
        kAborted = 5,
        kSocketError = 6,   // also an answer cut short or lost before its end, or past a limit
        kHostNotFound = 7,
        kNoConnection = 8,  // also a URL of another scheme: nothing goes out in the clear
        kSendFailed = 9
    };

    // What a server can make a transfer hold, and for how long: the link is plain HTTP, so
    // anyone on the path can answer. Past a limit the transfer ends with kSocketError. The body
    // limit is far above any answer the program expects (the report server's is a line or two).
    struct Limits
    {
        size_t mHeaderLineBytes = 64 * 1024;  // also a chunk-size line
        size_t mBodyBytes = 4 * 1024 * 1024;
        uint32_t mTotalMs = 120000;  // from the start of the worker to the end of the answer
    };

    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // The URL only finds the server ("http://host:port/..." or "host[:port][/...]"); the request
    // text is sent as it stands.
    void SendRequest(const std::string& url, const std::string& request);
    void PrepareTransfer(const std::string& url);
    void StartThread();
    // The outcome after passing it through the demo stream. Main thread.
    int GetResultCode();
    void UpdateStatus();
    // Returns when the transfer is over (or, while a demo plays, when its outcome is not due yet).
    void WaitFor();
    void Abort();
    void Reset();
    // For the next transfer started; never while one runs.
    void SetLimits(const Limits& limits) { mLimits = limits; }

    // The body received; read it once the result has left kInProgress.
    const std::string& GetContent() const { return mContent; }
    int32_t GetTransferId() const { return mTransferId; }
    const std::string& GetHost() const { return mHost; }
    int GetPort() const { return mPort; }
    int GetContentLength() const { return mContentLength; }

protected:
    // Worker side.
    void Fail(int result);
    bool WaitSocket(bool read, bool write);
    void GetThreadProc();

private:
    void ReceiveAnswer();

    int32_t mTransferId;
    std::unique_ptr<Platform::Socket> mSocket;
    std::unique_ptr<Platform::Thread> mThread;
    Limits mLimits;
    uint64_t mDeadline = 0;  // of the running worker, on the nanosecond counter
    std::string mRequestText;
    std::string mURL;
    std::string mHost;
    int mPort = 80;
    bool mPlainHttp = true;  // the URL names no scheme or "http:"
    int mContentLength = 0;
    std::string mContent;
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mWorkerRunning{false};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mAborted{false};
    std::atomic<int> mResult{kIdle};
    int mLastRecordedResult = kIdle;
};

// The process-wide transfer; the crash report uploads through it.
extern HTTPTransfer GlobalHTTPTransfer;
} // namespace Lumo

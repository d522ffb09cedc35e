#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport
{
// An HTTP server for tests on 127.0.0.1 only, on a port of the system's choosing. It serves one
// connection per scripted reply, in order, then stops. It waits for what the client does (connect,
// send its request, close), never on a clock; only a test gone wrong meets its bound of a minute a
// step, and ends instead of hanging. Destroyed, it stops at once, whatever it was waiting for.
class LoopbackServer
{
public:
    static constexpr int kSecondsPerStep = 60;

    struct Reply
    {
        std::string mBytes;         // sent after the request has arrived
        bool mHoldOpen = false;     // keep the connection open (no reply) until the client leaves
        bool mCloseAtOnce = false;  // close without reading or answering
        int mMsPerByte = 0;         // above 0: the reply trickles out a byte at a time
    };

    explicit LoopbackServer(std::vector<Reply> replies, int secondsPerStep = kSecondsPerStep);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return mPort; }
    // Waits for the server to finish (every reply served, or a step's time is up) and returns the
    // requests it received, byte for byte, one per connection.
    std::vector<std::string> Requests();
    // Likewise, how many bytes of each reply went out before the client left (or all of them).
    std::vector<size_t> SentBytes();
    // A port on 127.0.0.1 that nobody listens on.
    static int ClosedPort();

private:
    void Serve();

    int mListener = -1;
    int mStop[2] = {-1, -1};  // a pipe: written by the destructor, read by no one
    int mPort = 0;
    int mStepMs = 0;
    std::vector<Reply> mReplies;
    std::thread mThread;
    std::mutex mLock;
    std::vector<std::string> mRequests;
    std::vector<size_t> mSentBytes;
};
} // namespace TestSupport

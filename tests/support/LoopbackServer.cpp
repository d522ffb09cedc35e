/*
 * Serves scripted HTTP replies from a thread on a loopback socket. The constructor binds the
 * listener and starts Serve, which accepts one connection per reply, reads and records the
 * request, sends the reply and records how much of it went out. Requests and SentBytes join that
 * thread before reading the shared lists under the lock. Every wait polls the stop pipe beside its
 * own socket, so the destructor ends any wait by writing one byte to the pipe before joining.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace TestSupport
{
namespace
{
// The zeroed address leaves port 0, so bind takes a free port that getsockname then reads back;
// any failure aborts the test program.
int ListenOnLoopback(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    *port = ntohs(address.sin_port);
    return fd;
}

// Whether the socket became readable within the time; never once the stop pipe was written (it
// then stays readable, so every later wait ends at once too).
bool WaitReadable(int fd, int stop, int ms)
{
    pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    while (true)
    {
        const int ready = ::poll(p, 2, ms);
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout, a poll error or a readable stop pipe all give false; any event on the socket,
        // a hang-up included, gives true.
        return ready > 0 && p[1].revents == 0 && p[0].revents != 0;
    }
}

// The request: headers, then as many body bytes as its Content-Length says, however slowly they
// come; what arrived when the client closes its end.
std::string ReadRequest(int fd, int stop, int stepMs)
{
    std::string request;
    // The one deadline covers the whole request, not each chunk, so reading ends after a step
    // however slowly the bytes trickle in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stepMs);
    while (true)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(fd, stop, static_cast<int>(left.count())))
            break;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        request.append(chunk, static_cast<size_t>(n));
        const size_t end = request.find("\r\n\r\n");
        if (end == std::string::npos)
            continue;
        const size_t field = request.find("Content-Length: ");
        // The 16 characters of the field name are skipped; a missing field, or one found past the
        // headers, means no body. For example, headers ending at offset 100 with Content-Length: 5
        // end the loop once 109 bytes have arrived.
        const size_t body = field != std::string::npos && field < end ? std::strtoul(request.c_str() + field + 16, nullptr, 10) : 0;
        if (request.size() >= end + 4 + body)
            break;
    }
    return request;
}
} // namespace

// The listener is bound before the thread starts, so Port is valid at once and a client that
// connects early waits in the backlog.
LoopbackServer::LoopbackServer(std::vector<Reply> replies, int secondsPerStep)
    : mStepMs(secondsPerStep * 1000), mReplies(std::move(replies))
{
    mListener = ListenOnLoopback(&mPort);
    if (::pipe2(mStop, O_CLOEXEC) != 0)
        std::abort();
    mThread = std::thread([this]() { Serve(); });
}

LoopbackServer::~LoopbackServer()
{
    const char wake = 1;
    // Retried when a signal interrupts it, since a lost byte would leave the thread waiting out a
    // whole step.
    while (::write(mStop[1], &wake, 1) < 0 && errno == EINTR)
    {
    }
    if (mThread.joinable())
        mThread.join();
    ::close(mListener);
    ::close(mStop[0]);
    ::close(mStop[1]);
}

// The port was free when bound and is released on return, so nothing listens on it afterwards
// unless another socket takes it.
int LoopbackServer::ClosedPort()
{
    int port = 0;
    ::close(ListenOnLoopback(&port));
    return port;
}

std::vector<std::string> LoopbackServer::Requests()
{
    // Blocks until Serve has returned; once joined, later calls return the same list at once.
    if (mThread.joinable())
        mThread.join();
    std::lock_guard<std::mutex> guard(mLock);
    return mRequests;
}

std::vector<size_t> LoopbackServer::SentBytes()
{
    if (mThread.joinable())
        mThread.join();
    std::lock_guard<std::mutex> guard(mLock);
    return mSentBytes;
}

void LoopbackServer::Serve()
{
    for (const Reply& reply : mReplies)
    {
        // No connection within a step, or a stop, ends the serving, and the replies left are never
        // served.
        if (!WaitReadable(mListener, mStop[0], mStepMs))
            return;
        const int fd = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // A reply closed at once adds to neither list, so both lists hold one entry per connection
        // whose request was read.
        if (!reply.mCloseAtOnce)
        {
            const std::string request = ReadRequest(fd, mStop[0], mStepMs);
            {
                std::lock_guard<std::mutex> guard(mLock);
                mRequests.push_back(request);
            }
            if (reply.mHoldOpen)
            {
                // Until the client closes its end, or the time is up.
                char byte;
                while (WaitReadable(fd, mStop[0], mStepMs) && ::recv(fd, &byte, 1, 0) > 0)
                {
                }
            }
            size_t sent = 0;
            while (sent < reply.mBytes.size())
            {
                const size_t piece = reply.mMsPerByte > 0 ? 1 : reply.mBytes.size() - sent;
                if (reply.mMsPerByte > 0)
                {
                    // The pause between bytes, cut short when the server is destroyed.
                    pollfd stop{mStop[0], POLLIN, 0};
                    if (::poll(&stop, 1, reply.mMsPerByte) > 0)
                        break;
                }
                // MSG_NOSIGNAL turns a client that already left into a failed send rather than
                // SIGPIPE, and the loop stops with what went out so far.
                const ssize_t n = ::send(fd, reply.mBytes.data() + sent, piece, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            std::lock_guard<std::mutex> guard(mLock);
            mSentBytes.push_back(sent);
        }
        ::close(fd);
    }
}
} // namespace TestSupport

/*
 * Wraps a non-blocking IPv4 TCP descriptor. Open makes the descriptor and StartConnect begins a
 * connection. WaitFor polls with a timeout, and ConnectError then reads how the connection went.
 * Send and Receive move bytes, reporting would-block or interrupted calls as kWouldBlock.
 * ResolveHost takes a dotted address directly; otherwise it asks the replaceable resolver, held
 * atomically, or falls back to the system lookup.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace Platform
{
namespace
{
Socket::Resolve SystemResolve(const std::string& host, uint32_t* address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only AF_INET results are asked for, so the first one is a sockaddr_in whose address is
    // already in network byte order.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return Socket::Resolve::NotFound;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return Socket::Resolve::Ok;
}

std::atomic<Socket::Resolver> gResolver{nullptr};
} // namespace

void Socket::SetResolver(Resolver resolver)
{
    gResolver = resolver;
}

bool Socket::Open()
{
    // Opening again drops any earlier descriptor.
    Close();
    mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    return mFd >= 0;
}

void Socket::Close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

Socket::Resolve Socket::ResolveHost(const std::string& host, uint32_t* address)
{
    in_addr dotted{};
    if (inet_pton(AF_INET, host.c_str(), &dotted) == 1)
    {
        *address = dotted.s_addr;
        return Resolve::Ok;
    }
    const Resolver resolver = gResolver.load();
    return resolver != nullptr ? resolver(host, address) : SystemResolve(host, address);
}

bool Socket::StartConnect(uint32_t address, int port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(mFd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
    // A non-blocking connect normally reports EINPROGRESS; any other error fails at once.
    return errno == EINPROGRESS;
}

int Socket::ConnectError()
{
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR returns and clears the pending error; 0 after a wait for writing means connected.
    if (getsockopt(mFd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

Socket::Wait Socket::WaitFor(bool read, bool write, int timeoutMs)
{
    pollfd p{};
    p.fd = mFd;
    p.events = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0)
        return errno == EINTR ? Wait::TimedOut : Wait::Error;
    if (n == 0)
        return Wait::TimedOut;
    // A hang-up with data still to read is readable; errors without readiness are errors.
    if ((p.revents & (POLLIN | POLLOUT)) != 0)
        return Wait::Ready;
    return Wait::Error;
}

long Socket::Send(const void* bytes, size_t count)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE signal.
    const ssize_t n = ::send(mFd, bytes, count, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return kWouldBlock;
    return static_cast<long>(n);
}

long Socket::Receive(void* bytes, size_t count)
{
    const ssize_t n = ::recv(mFd, bytes, count, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return kWouldBlock;
    return static_cast<long>(n);
}
} // namespace Platform

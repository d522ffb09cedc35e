#pragma once

#include <cstdint>
#include <string>

// A TCP client connection over IPv4 for the HTTP transfer: non-blocking from the start, with
// waits of bounded length so a worker can look at its stop flag between them.
namespace Platform
{
class Socket
{
public:
    enum class Resolve
    {
        Ok,
        NotFound
    };
    enum class Wait
    {
        Ready,
        TimedOut,
        Error
    };

    Socket() = default;
    ~Socket() { Close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Makes a non-blocking TCP socket; false when none can be made.
    bool Open();
    void Close();
    bool IsOpen() const { return mFd >= 0; }

    // A dotted IPv4 address as it stands, else the first IPv4 address of the name, as a 32-bit
    // address in network byte order.
    static Resolve ResolveHost(const std::string& host, uint32_t* address);
    // Starts the connection; true when it completed or is under way (then wait for writing and
    // ask ConnectError).
    bool StartConnect(uint32_t address, int port);
    // The connection's pending error after a wait for writing; 0 when it is established.
    int ConnectError();
    // Waits up to timeoutMs for the socket to become readable and/or writable.
    Wait WaitFor(bool read, bool write, int timeoutMs);
    // Bytes moved; kWouldBlock when nothing could move now, -1 on an error (0 from Receive: the
    // peer closed). Sending never raises SIGPIPE.
    static constexpr long kWouldBlock = -2;
    long Send(const void* bytes, size_t count);
    long Receive(void* bytes, size_t count);

    // Name lookup can be replaced (tests run offline); null restores the system's lookup.
    using Resolver = Resolve (*)(const std::string& host, uint32_t* address);
    static void SetResolver(Resolver resolver);

private:
    int mFd = -1;
};
} // namespace Platform

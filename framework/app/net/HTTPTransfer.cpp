/*
 * Runs one HTTP request per transfer on a worker thread. SendRequest derives host and port from
 * the URL, and StartThread launches GetThreadProc, which opens, resolves, connects, sends the
 * request text and hands the reply to ReceiveAnswer's incremental parser. The polling thread and
 * the worker share only the atomic flags and mResult: Fail and Abort just set them, and the worker
 * checks mStop between steps. GetResultCode runs UpdateStatus first, so with a host each change of
 * outcome is taken from a playing demo or written to one being recorded.
 */
#include "framework/app/net/HTTPTransfer.h"

#include "framework/app/net/HTTPTransferHost.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/StringUtils.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/Thread.h"

#include <algorithm>
#include <cstdlib>

namespace Lumo
{
namespace
{
// Ties demo events to transfers: every construction, reset and preparation takes the next value.
std::atomic<int32_t> gTransferCounter{1};

// Each socket wait is capped at this, so mStop and the deadline are looked at no less often than
// every 100 ms.
constexpr int kWaitMs = 100;
constexpr size_t kReceiveSize = 256;

// Compares only the prefix's length; text shorter than the prefix does not match.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}
} // namespace

std::atomic<HTTPTransferHost*> gHTTPTransferHost{nullptr};

HTTPTransfer::HTTPTransfer()
    : mTransferId(gTransferCounter++), mSocket(std::make_unique<Platform::Socket>()),
      mThread(std::make_unique<Platform::Thread>())
{
}

// The worker is told to stop and waited for before Join, so it no longer touches the members once
// they are destroyed.
HTTPTransfer::~HTTPTransfer()
{
    Abort();
    while (mWorkerRunning)
        Platform::SleepMs(20);
    mThread->Join();
}

void HTTPTransfer::Abort()
{
    mAborted = true;
    mStop = true;
}

// The result is stored before mStop, so a worker that sees the stop also finds the reason; a later
// Fail overwrites an earlier one.
void HTTPTransfer::Fail(int result)
{
    mResult = result;
    mStop = true;
}

// A running worker is stopped and awaited first, so none of the fields cleared below can be
// written by it afterwards.
void HTTPTransfer::Reset()
{
    if (mWorkerRunning)
    {
        Abort();
        WaitFor();
    }
    mThread->Join();
    // A fresh id keeps demo events of the previous transfer from being matched to this one.
    mTransferId = gTransferCounter++;
    mResult = kIdle;
    mLastRecordedResult = kIdle;
    mStarted = false;
    mContent.clear();
    mStop = false;
    mAborted = false;
    mURL.clear();
    mRequestText.clear();
    mHost.clear();
    mPort = 80;
    mPlainHttp = true;
}

void HTTPTransfer::PrepareTransfer(const std::string& url)
{
    Reset();
    mTransferId = gTransferCounter++;
    mURL = url;
    mStop = false;
    mAborted = false;
    mResult = kInProgress;
    mContent.clear();
    mContentLength = 0;
    mPort = 80;

    size_t hostStart = 0;
    const size_t slashes = url.find("//");
    if (slashes != std::string::npos)
    {
        hostStart = slashes + 2;
        // Only plain HTTP exists here; a request meant for a secure scheme must not go out in
        // the clear.
        mPlainHttp = ToLowerCaseCopy(url.substr(0, slashes)) == "http:";
    }
    const size_t hostEnd = url.find('/', hostStart);
    mHost = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    const size_t colon = mHost.find(':');
    if (colon != std::string::npos)
    {
        // Port text that is not a number gives 0.
        mPort = std::atoi(mHost.c_str() + colon + 1);
        mHost.resize(colon);
    }
}

void HTTPTransfer::SendRequest(const std::string& url, const std::string& request)
{
    PrepareTransfer(url);
    mRequestText = request;
    StartThread();
}

// While a demo plays no worker starts and mStarted stays true until UpdateStatus takes a final
// outcome from the stream. A scheme other than http fails here, before any socket is opened.
void HTTPTransfer::StartThread()
{
    mStarted = true;
    HTTPTransferHost* host = gHTTPTransferHost;
    if (host != nullptr && host->IsPlayingDemo())
        return;  // the outcome comes from the demo stream
    if (!mPlainHttp)
    {
        mResult = kNoConnection;
        mStarted = false;
        return;
    }
    mThread->Join();
    // Set before Start, so a waiter never sees a launched worker as not running.
    mWorkerRunning = true;
    if (!mThread->Start([this]() { GetThreadProc(); }))
    {
        mResult = kSocketError;
        mWorkerRunning = false;
        mStarted = false;
    }
}

int HTTPTransfer::GetResultCode()
{
    UpdateStatus();
    return mResult;
}

// Playback replaces result and content with the stream's entry for this transfer id. Recording
// writes only when mResult differs from the last written value, so repeated polls with the same
// outcome add nothing to the stream.
void HTTPTransfer::UpdateStatus()
{
    HTTPTransferHost* host = gHTTPTransferHost;
    if (host == nullptr)
        return;
    if (host->IsPlayingDemo())
    {
        int result = kInProgress;
        std::string content;
        if (host->DemoTakeHttpResult(mTransferId, &result, &content))
        {
            mContent = content;
            mResult = result;
            mLastRecordedResult = result;
            if (result != kInProgress)
                mStarted = false;
        }
    }
    if (host->IsRecordingDemo() && mResult != mLastRecordedResult)
    {
        const int result = mResult;
        // Playback sees what the stream can carry, so this run keeps no more either.
        if (result != kInProgress && mContent.size() > static_cast<size_t>(Buffer::kMaxStringLength))
            mContent.resize(Buffer::kMaxStringLength);
        host->DemoRecordHttpResult(mTransferId, result, result == kInProgress ? std::string() : mContent);
        mLastRecordedResult = result;
    }
}

// Polls UpdateStatus so a playing demo can still deliver the outcome that clears mStarted.
void HTTPTransfer::WaitFor()
{
    while (mStarted)
    {
        UpdateStatus();
        // Without a worker (a demo plays) nothing changes until the loop moves on.
        if (!mWorkerRunning)
            break;
        Platform::SleepMs(20);
    }
}

// Also returns true when mStop is set, so each caller checks mStop after it.
bool HTTPTransfer::WaitSocket(bool read, bool write)
{
    while (!mStop)
    {
        // A server that trickles its answer is given up once the transfer's time is spent.
        const uint64_t now = Platform::NanoCounter();
        if (now >= mDeadline)
        {
            Fail(kSocketError);
            return false;
        }
        // Rounds up, so the wait never drops to 0 ms before the deadline: 1.5 ms left gives
        // (1500000 + 999999) / 1000000 = 2.
        const uint64_t leftMs = (mDeadline - now + 999999) / 1000000;
        switch (mSocket->WaitFor(read, write, static_cast<int>(std::min<uint64_t>(kWaitMs, leftMs))))
        {
        case Platform::Socket::Wait::Ready: return true;
        case Platform::Socket::Wait::Error: Fail(kSocketError); return false;
        case Platform::Socket::Wait::TimedOut: break;
        }
    }
    return true;
}

void HTTPTransfer::GetThreadProc()
{
    // One deadline covers resolving, connecting, sending and receiving.
    mDeadline = Platform::NanoCounter() + uint64_t{mLimits.mTotalMs} * 1000000;
    uint32_t address = 0;
    if (!mSocket->Open())
        Fail(kSocketError);
    else if (!mStop && Platform::Socket::ResolveHost(mHost, &address) != Platform::Socket::Resolve::Ok)
        Fail(kHostNotFound);
    else if (!mStop)
    {
        // A connection under way is known good once the socket is writable without an error.
        if (!mSocket->StartConnect(address, mPort))
            Fail(kNoConnection);
        else if (!WaitSocket(false, true) || (!mStop && mSocket->ConnectError() != 0))
            Fail(kNoConnection);

        // A partial send erases the bytes that went; kWouldBlock waits for writability again. Fail
        // sets mStop, which ends the loop.
        while (!mRequestText.empty() && !mStop)
        {
            if (!WaitSocket(false, true) || mStop)
                break;
            const long sent = mSocket->Send(mRequestText.data(), mRequestText.size());
            if (sent == Platform::Socket::kWouldBlock)
                continue;
            if (sent < 1)
                Fail(kSendFailed);
            else
                mRequestText.erase(0, static_cast<size_t>(sent));
        }
        if (!mStop)
            ReceiveAnswer();
    }

    // An abort outweighs any other outcome; otherwise only a result still kInProgress becomes
    // kFinished, so a failure recorded earlier stays. The flags are cleared last so pollers see
    // the final result first.
    mSocket->Close();
    if (mAborted)
        Fail(kAborted);
    else
    {
        int expected = kInProgress;
        mResult.compare_exchange_strong(expected, kFinished);
    }
    mStarted = false;
    mWorkerRunning = false;
}

// buffer holds received bytes, pos is the parse position, and parse consumes all complete pieces
// on each call.
void HTTPTransfer::ReceiveAnswer()
{
    std::string buffer;
    size_t pos = 0;
    bool inHeaders = true;
    bool chunked = false;
    bool chunkOpen = false;
    int64_t chunkLeft = 0;
    int64_t bodyLeft = 0;  // above 0: a body of known length still due
    bool lengthKnown = false;

    // The end of the line at the parse position, npos while it is still arriving; a line longer
    // than the limit fails the transfer.
    const auto lineEnd = [&]() -> size_t {
        const size_t end = buffer.find("\r\n", pos);
        // The length is counted even while the line is incomplete, so a header that never ends
        // fails once it passes the limit.
        if ((end == std::string::npos ? buffer.size() : end) - pos > mLimits.mHeaderLineBytes)
        {
            Fail(kSocketError);
            return std::string::npos;
        }
        return end;
    };
    // mContent never grows past mBodyBytes, so the subtraction cannot wrap.
    const auto bodyFits = [&](size_t more) { return more <= mLimits.mBodyBytes - mContent.size(); };

    // Reads as far as the received bytes allow; true when the answer is complete.
    const auto parse = [&]() -> bool {
        while (!mStop)
        {
            if (inHeaders)
            {
                const size_t end = lineEnd();
                if (end == std::string::npos)
                    return false;
                const std::string line = buffer.substr(pos, end - pos);
                pos = end + 2;
                if (StartsWith(line, "HTTP/1."))
                {
                    // "HTTP/1.1 404 Not Found" gives "404" from characters 9 to 11; a shorter line
                    // gives "" and counts as a bad status.
                    const std::string status = line.size() > 9 ? line.substr(9, 3) : std::string();
                    if (status == "404")
                        Fail(kNotFound);
                    else if (status != "200")
                        Fail(kBadStatus);
                }
                else if (StartsWith(line, "Transfer-Encoding: "))
                {
                    // Header names match with exact case and one space; any coding but "identity"
                    // is read as chunked.
                    chunked = line.substr(19) != "identity";
                }
                else if (StartsWith(line, "Content-Length: "))
                {
                    const long long length = std::strtoll(line.c_str() + 16, nullptr, 10);
                    if (length > static_cast<long long>(mLimits.mBodyBytes))
                    {
                        Fail(kSocketError);
                        return false;
                    }
                    // A negative length becomes 0, and 0 leaves lengthKnown false, so that body is
                    // read until the connection closes.
                    mContentLength = static_cast<int>(std::max(length, 0LL));
                    bodyLeft = mContentLength;
                    lengthKnown = mContentLength > 0;
                }
                else if (line.empty())
                {
                    inHeaders = false;
                }
                continue;
            }
            if (chunked)
            {
                if (!chunkOpen)
                {
                    const size_t end = lineEnd();
                    if (end == std::string::npos)
                        return false;
                    int size = 0;
                    // The size line is prefixed with "0x" so it reads as hexadecimal.
                    const bool read = StringToInt("0x" + Trim(buffer.substr(pos, end - pos)), size);
                    pos = end + 2;
                    // A size that does not read, or past the body's limit: the answer cannot be trusted.
                    if (!read || size < 0 || !bodyFits(static_cast<size_t>(size)))
                    {
                        Fail(kSocketError);
                        return false;
                    }
                    // The zero chunk ends the answer; trailers after it are not read.
                    if (size == 0)
                        return true;
                    chunkOpen = true;
                    chunkLeft = size;
                }
                // Takes what has arrived of the chunk; its closing CRLF must be fully present
                // before the next size line is parsed, otherwise more bytes are awaited.
                const size_t take = static_cast<size_t>(std::min<int64_t>(chunkLeft, buffer.size() - pos));
                mContent.append(buffer, pos, take);
                pos += take;
                chunkLeft -= static_cast<int64_t>(take);
                if (chunkLeft > 0 || buffer.size() - pos < 2)
                    return false;
                pos += 2;
                chunkOpen = false;
                continue;
            }
            if (lengthKnown)
            {
                // Complete as soon as the announced length has been appended.
                const size_t take = static_cast<size_t>(std::min<int64_t>(bodyLeft, buffer.size() - pos));
                mContent.append(buffer, pos, take);
                pos += take;
                bodyLeft -= static_cast<int64_t>(take);
                return bodyLeft == 0;
            }
            // With neither length nor chunks, every byte until the close is body, held to the body
            // limit.
            if (!bodyFits(buffer.size() - pos))
            {
                Fail(kSocketError);
                return false;
            }
            mContent.append(buffer, pos, std::string::npos);
            pos = buffer.size();
            return false;
        }
        return false;
    };

    char chunk[kReceiveSize];
    while (!parse() && !mStop)
    {
        // Consumed bytes are dropped only after more than 4096 pile up, so the buffer is not
        // shifted on every small read.
        if (pos > 4096)
        {
            buffer.erase(0, pos);
            pos = 0;
        }
        if (!WaitSocket(true, false) || mStop)
            return;
        const long received = mSocket->Receive(chunk, sizeof chunk);
        if (received == Platform::Socket::kWouldBlock)
            continue;
        if (received < 0)
        {
            Fail(kSocketError);
            return;
        }
        // The peer closed the connection.
        if (received == 0)
        {
            // Only a body without length or chunks ends with the connection; anything else
            // was cut short.
            if (inHeaders || chunked || lengthKnown)
                Fail(kSocketError);
            return;
        }
        buffer.append(chunk, static_cast<size_t>(received));
    }
}
} // namespace Lumo

#include "framework/app/TestApp.h"
#include "framework/app/net/HTTPTransfer.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace
{
using Lumo::HTTPTransfer;
using TestSupport::LoopbackServer;

std::string Url(int port, const std::string& path = "/file")
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

const std::string kRequest = "GET /file HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n";

TEST(HTTPTransferTest, AURLGivesItsHostAndPort)
{
    struct Case
    {
        const char* url;
        const char* host;
        int port;
    };
    for (Case c : {Case{"http://example.test:8080/report.php", "example.test", 8080},
                   Case{"example.test/report.php", "example.test", 80}, Case{"example.test", "example.test", 80},
                   Case{"example.test:81", "example.test", 81}})
    {
        SCOPED_TRACE(c.url);
        HTTPTransfer transfer;
        transfer.PrepareTransfer(c.url);
        EXPECT_EQ(transfer.GetHost(), c.host);
        EXPECT_EQ(transfer.GetPort(), c.port);
        EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kInProgress);
    }
}

TEST(HTTPTransferTest, AnswersEndInTheirResultAndContent)
{
    struct Case
    {
        const char* name;
        std::string reply;
        int result;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"known length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloTRAILING", 0, "hello"},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, "ok"},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 3, ""},
        {"500", "HTTP/1.1 500 Oops\r\n\r\n", 4, ""},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n 3 \r\nefg\r\n0\r\n\r\n", 0, "abcdefg"},
        {"gzip reads as chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n2\r\nzz\r\n0\r\n\r\n", 0, "zz"},
        {"lower-case length: read to the close", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nabcdef", 0, "abcdef"},
        {"length not reached", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", 6, "abcd"},
        {"no closing chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n", 6, "ab"},
        {"unreadable chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n", 6, ""},
        {"closed before the status line", "", 6, ""},
        {"closed inside the headers", "HTTP/1.1 200 OK\r\nContent-Le", 6, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoopbackServer server({{c.reply}});
        HTTPTransfer transfer;
        transfer.SendRequest(Url(server.Port()), kRequest);
        transfer.WaitFor();
        EXPECT_EQ(transfer.GetResultCode(), c.result);
        EXPECT_EQ(transfer.GetContent(), c.content);
        const std::vector<std::string> requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], kRequest);
    }
}

// Each answer a hostile server can give, against limits lowered for the test: the transfer
// fails and holds no more than its limits. A trickle ends when the transfer's time is spent,
// long before the server has had its say; the other answers are bounded by their bytes alone,
// as is an honest answer up to the limits, which no clock may cut short.
TEST(HTTPTransferTest, AHostileServerCostsBoundedMemoryAndTime)
{
    HTTPTransfer::Limits limits;
    limits.mHeaderLineBytes = 1024;
    limits.mBodyBytes = 64 * 1024;
    HTTPTransfer::Limits trickleLimits = limits;
    trickleLimits.mTotalMs = 300;
    const std::string flood(200 * 1024, 'x');
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // Twenty seconds of the server's time, within the header line's limit.
    const std::string trickle(400, 'x');
    struct Case
    {
        const char* name;
        LoopbackServer::Reply reply;
    };
    const std::vector<Case> cases = {
        {"a body without a length", {ok + "\r\n" + flood}},
        {"a length past the limit", {ok + "Content-Length: 1000000\r\n\r\n" + flood}},
        {"a length past any number", {ok + "Content-Length: 99999999999999999999\r\n\r\n" + flood}},
        {"chunks past the limit", {ok + "Transfer-Encoding: chunked\r\n\r\n8000\r\n" + flood.substr(0, 0x8000) +
                                   "\r\n8000\r\n" + flood.substr(0, 0x8000) + "\r\n1\r\nx\r\n0\r\n\r\n"}},
        {"a chunk size of 7fffffff", {ok + "Transfer-Encoding: chunked\r\n\r\n7fffffff\r\n" + flood}},
        {"a header line without an end", {ok + "X-Filler: " + flood}},
        {"a chunk-size line without an end", {ok + "Transfer-Encoding: chunked\r\n\r\n" + flood}},
        {"an answer a byte at a time", {ok + "\r\n" + trickle, false, false, 50}},
        {"headers a byte at a time", {ok + trickle, false, false, 50}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool trickles = c.reply.mMsPerByte > 0;
        LoopbackServer server({c.reply});
        HTTPTransfer transfer;
        transfer.SetLimits(trickles ? trickleLimits : limits);
        transfer.SendRequest(Url(server.Port()), kRequest);
        transfer.WaitFor();
        EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kSocketError);
        EXPECT_LE(transfer.GetContent().size(), limits.mBodyBytes);
        // The transfer left while the trickle had most of its bytes still to send.
        const std::vector<size_t> sent = server.SentBytes();
        ASSERT_EQ(sent.size(), 1u);
        if (trickles)
            EXPECT_LT(sent[0], c.reply.mBytes.size() / 2);
    }

    // Up to the limits the answer is whole.
    LoopbackServer server({{ok + "Content-Length: 65536\r\n\r\n" + flood}});
    HTTPTransfer transfer;
    transfer.SetLimits(limits);
    transfer.SendRequest(Url(server.Port()), kRequest);
    transfer.WaitFor();
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kFinished);
    EXPECT_EQ(transfer.GetContent(), flood.substr(0, limits.mBodyBytes));
}

Platform::Socket::Resolve NoNamesResolve(const std::string&, uint32_t*)
{
    return Platform::Socket::Resolve::NotFound;
}

TEST(HTTPTransferTest, FailuresBeforeTheAnswerHaveTheirOwnCodes)
{
    Platform::Socket::SetResolver(&NoNamesResolve);
    {
        HTTPTransfer transfer;
        transfer.SendRequest("http://no.such.host.test/x", kRequest);
        transfer.WaitFor();
        EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kHostNotFound);
    }
    Platform::Socket::SetResolver(nullptr);

    HTTPTransfer refused;
    refused.SendRequest(Url(LoopbackServer::ClosedPort()), kRequest);
    refused.WaitFor();
    EXPECT_EQ(refused.GetResultCode(), HTTPTransfer::kNoConnection);

    // A secure scheme cannot be spoken here, and its request must not go out in the clear.
    LoopbackServer server({{"HTTP/1.1 200 OK\r\n\r\nplain"}});
    HTTPTransfer secure;
    secure.SendRequest("https://127.0.0.1:" + std::to_string(server.Port()) + "/x", kRequest);
    secure.WaitFor();
    EXPECT_EQ(secure.GetResultCode(), HTTPTransfer::kNoConnection);
    // The server's one connection is the probe's: nothing arrived before it.
    const std::string probeRequest = "GET /probe HTTP/1.1\r\n\r\n";
    HTTPTransfer probe;
    probe.SendRequest(Url(server.Port()), probeRequest);
    probe.WaitFor();
    EXPECT_EQ(probe.GetContent(), "plain");
    EXPECT_EQ(server.Requests(), std::vector<std::string>{probeRequest});
}

TEST(HTTPTransferTest, AbortEndsARunningTransferWithFive)
{
    LoopbackServer server({{"", true}});
    HTTPTransfer transfer;
    transfer.SendRequest(Url(server.Port()), kRequest);
    Platform::SleepMs(150);
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kInProgress);
    transfer.Abort();
    transfer.WaitFor();
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::kAborted);
}

// Two transfers recorded in one run (in a child process, so that both runs count transfer ids
// from the same point) and due at the same update replay each its own outcome, whichever polls
// first, and the long one as the recording run kept it.
TEST(HTTPTransferTest, TwoRecordedTransfersReplayEachTheirOwnOutcome)
{
    LumoTest::ScopedUserFolders folders;
    TestSupport::TempFolder folder;
    const std::string streamFile = folder / "stream";
    Platform::FakeClock clock(1000);
    constexpr int kDueAt = 5;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        LoopbackServer server({{"HTTP/1.1 200 OK\r\n\r\nalpha"},
                               {"HTTP/1.1 200 OK\r\nContent-Length: 40000\r\n\r\n" + std::string(40000, 'L')}});
        LumoTest::TestApp app(clock);
        HTTPTransfer a;
        HTTPTransfer b;
        a.SendRequest(Url(server.Port()), kRequest);
        a.WaitFor();  // the server answers in turn
        b.SendRequest(Url(server.Port()), kRequest);
        b.WaitFor();
        app.mRecordingDemo = true;
        app.mUpdateCount = kDueAt;
        const bool done = a.GetResultCode() == 0 && b.GetResultCode() == 0;
        const bool kept = b.GetContent() == std::string(32767, 'L');
        ::_exit(done && kept && app.WriteBufferToFile(streamFile, &app.mDemoBuffer) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    LumoTest::TestApp app(clock);
    const std::string bytes = TestSupport::TempFolder::ReadFile(streamFile);
    app.mDemoBuffer.SetDataBytes(bytes.data(), static_cast<int>(bytes.size()));
    app.mDemoBuffer.SeekFront();
    app.mDemoLength = kDueAt;  // the recording ran to the update its outcomes came in
    app.mPlayingDemo = true;
    app.mLoaded = app.mDemoLoadingComplete = true;

    HTTPTransfer a;
    HTTPTransfer b;
    // Nothing listens there: only the stream can give these transfers an outcome.
    a.SendRequest(Url(LoopbackServer::ClosedPort()), kRequest);
    b.SendRequest(Url(LoopbackServer::ClosedPort()), kRequest);
    for (int update = 0; update <= kDueAt; ++update)
    {
        SCOPED_TRACE(update);
        app.mUpdateCount = update;
        const int expected = update == kDueAt ? HTTPTransfer::kFinished : HTTPTransfer::kInProgress;
        EXPECT_EQ(b.GetResultCode(), expected);
        EXPECT_EQ(a.GetResultCode(), expected);
        app.DemoPlaybackStep();
    }
    EXPECT_EQ(a.GetContent(), "alpha");
    EXPECT_EQ(b.GetContent(), std::string(32767, 'L'));
    EXPECT_TRUE(app.DemoStreamEnded());
}

// A test that fails before its client connects, or never sends its request, ends as soon as its
// servers are destroyed: their bound of a step, here far beyond the test's own time limit, is
// only for Requests() and a request that has begun.
TEST(LoopbackServerTest, DestroyedWhileWaitingItEndsAtOnce)
{
    constexpr int kHour = 3600;
    {
        LoopbackServer neverConnected({{"HTTP/1.1 200 OK\r\n\r\n"}}, kHour);
    }
    std::optional<LoopbackServer> halfRequest(std::in_place, std::vector<LoopbackServer::Reply>{{"HTTP/1.1 200 OK\r\n\r\n"}},
                                              kHour);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(halfRequest->Port()));
    ASSERT_EQ(0, ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address));
    const char partial[] = "GET / HTTP/1.1\r\n";
    EXPECT_EQ(static_cast<ssize_t>(sizeof partial - 1), ::send(client, partial, sizeof partial - 1, MSG_NOSIGNAL));
    halfRequest.reset();  // the client still connected, its request unfinished
    ::close(client);
}
} // namespace

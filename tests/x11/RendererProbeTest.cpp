// What renderer a window would get is asked in a child process on the real X server: the answer
// is the one this process would find, and the GL library with its driver stays out of it.
#include "platform/RendererProbe.h"
#include "FreshProcess.h"
#include "XVideo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
bool GlLoaded()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/libGL") != std::string::npos || line.find("_dri.so") != std::string::npos ||
            line.find("libLLVM") != std::string::npos || line.find("libgallium") != std::string::npos)
            return true;
    return false;
}

// In a process of its own, where no earlier test has loaded GL or made windows: the child's
// answer is compared with the one asked here afterwards, which loads GL.
int AskedInAFreshProcess()
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        return 3;
    const bool before = GlLoaded();
    // However long a busy machine takes the child to load GL: how long a child may take before
    // it counts as hung is tested apart, below.
    const Platform::RendererAnswer child = Platform::AskRenderer(-1);
    if (before || GlLoaded())
        return before ? 2 : 1;
    const Platform::RendererAnswer here = Platform::AskRendererHere();
    std::fprintf(stderr, "child: %s %d %s; here: %s %d %s\n", child.mName.c_str(), child.mSoftware,
                 child.mGlRenderer.c_str(), here.mName.c_str(), here.mSoftware, here.mGlRenderer.c_str());
    return child.mName == here.mName && child.mSoftware == here.mSoftware && child.mGlRenderer == here.mGlRenderer
               ? 0
               : 4;
}

TEST(RendererProbe, TheChildAnswersAsThisProcessWouldAndNoGlIsLoadedHere)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    LumoTest::FreshProcessDeathTests fresh;
    // 1: GL loaded by the question; 4: a different answer.
    EXPECT_EXIT(std::exit(AskedInAFreshProcess()), testing::ExitedWithCode(0), "");
}

// A child whose driver hangs (its X server accepts the connection and never answers) is ended
// once the wait is over, and counts as software; nothing of it is left behind.
TEST(RendererProbe, AChildThatNeverAnswersCountsAsSoftwareOnceTheWaitIsOver)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(0, ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, ::listen(server, 8));
    ASSERT_EQ(0, ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length));
    const int port = ntohs(address.sin_port);
    ASSERT_GE(port, 6000);  // X display n listens on 6000 + n
    const std::string display = std::getenv("DISPLAY");
    ::setenv("DISPLAY", ("127.0.0.1:" + std::to_string(port - 6000)).c_str(), 1);
    const Platform::RendererAnswer answer = Platform::AskRenderer(100);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::close(server);
    EXPECT_EQ(answer.mName, "software");
    EXPECT_TRUE(answer.mSoftware);
    EXPECT_EQ(answer.mGlRenderer, "");
    errno = 0;
    EXPECT_EQ(-1, ::waitpid(-1, nullptr, WNOHANG)) << "a child is left";
    EXPECT_EQ(ECHILD, errno);
}
} // namespace

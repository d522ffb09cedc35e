// What renderer a window would get is asked in a child process on the real X server: the answer
// is the one this process would find, and the GL library with its driver stays out of it.
#include "platform/RendererProbe.h"
#include "FreshProcess.h"
#include "XVideo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
    const Platform::RendererAnswer child = Platform::AskRenderer();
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
} // namespace

// A window taken away from outside on a real X server (another client destroys it, or kills the
// program's connection as a crashed or rough window manager may): the program is told once that
// its window closed, as a window manager's close tells it, and presenting meanwhile does not end it.
#include "platform/Display.h"
#include "platform/Events.h"
#include "platform/Window.h"
#include "FreshProcess.h"
#include "XVideo.h"

#include <gtest/gtest.h>

#include <cstdlib>

// After gtest: Xlib's macros would rename its identifiers.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace
{
using TakeAway = void (*)(::Display* other, ::Window window);

// The closes the window was sent within three seconds of another connection taking it away,
// while a frame was presented into it at every step; -1 when the window could not be made.
int ClosesAfter(TakeAway takeAway)
{
    Platform::Window window;
    if (!window.Create("Taken away", 160, 120, false, 30, 30))
        return -1;
    window.Show(true);
    Platform::Events events;
    Platform::Message message;
    for (int i = 0; i < 10; ++i)
    {
        while (events.Poll(message))
        {
        }
        SDL_Delay(10);
    }
    Platform::Display display;
    Platform::SurfacePtr primary, back;
    if (display.Open(window) != Platform::DD_OK || display.CreatePrimary(primary, &back) != Platform::DD_OK)
        return -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ::Display* other = XOpenDisplay(nullptr);
    if (other == nullptr || !SDL_GetWindowWMInfo(window.Handle(), &info) || info.subsystem != SDL_SYSWM_X11)
        return -1;
    takeAway(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);

    int closes = 0;
    for (int i = 0; i < 300 && closes == 0; ++i)
    {
        back->Fill(nullptr, display.Format().FromArgb(0x336699));
        display.Flip();
        while (events.Poll(message))
            closes += message.mMessage == Platform::WM_CLOSE && message.mWindow == &window;
        SDL_Delay(10);
    }
    // No second close follows.
    for (int i = 0; i < 5; ++i)
    {
        display.Flip();
        while (events.Poll(message))
            closes += message.mMessage == Platform::WM_CLOSE && message.mWindow == &window;
        SDL_Delay(10);
    }
    return closes;
}

TEST(WindowGone, ADestroyedWindowClosesOnce)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    EXPECT_EQ(ClosesAfter([](::Display* other, ::Window window) { XDestroyWindow(other, window); }), 1);
}

// The connection is lost for good, which no later test could share: in a process of its own.
TEST(WindowGone, AKilledConnectionClosesOnceWithoutEndingTheProgram)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    LumoTest::FreshProcessDeathTests inAFreshProcess;
    EXPECT_EXIT(
        {
            LumoTest::XVideo fresh;
            std::exit(ClosesAfter([](::Display* other, ::Window window) { XKillClient(other, window); }) == 1 ? 0
                                                                                                               : 1);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace

#pragma once

// openbox for the window tests, and what they ask the X server about window managers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace LumoTest
{
using WindowManagerClock = std::chrono::steady_clock;

// The window manager that manages the screen: the owner of the WM_S0 selection once it has also
// named that window on the root, which it does after it took over the root's map requests. None
// while there is none.
inline ::Window ManagingWindow(::Display* x)
{
    const ::Window owner = XGetSelectionOwner(x, XInternAtom(x, "WM_S0", False));
    if (owner == None)
        return None;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    ::Window named = None;
    if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False), 0, 1,
                           False, XA_WINDOW, &type, &format, &count, &after, &value) == Success &&
        value != nullptr)
    {
        if (type == XA_WINDOW && format == 32 && count == 1)
            named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(value));
        XFree(value);
    }
    return named == owner ? owner : None;
}

inline ::Window ParentOf(::Display* x, ::Window window)
{
    ::Window root = None, parent = None;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, window, &root, &parent, &children, &count) == 0)
        return None;
    if (children != nullptr)
        XFree(children);
    return parent;
}

// Waits up to a minute for the screen to have no window manager: one that ended is gone for the
// server only once the server has dropped its connection, and until then map requests still go to
// it (and are lost with it).
inline bool AwaitNoWindowManager()
{
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        return false;
    const Atom selection = XInternAtom(x, "WM_S0", False);
    const auto deadline = WindowManagerClock::now() + std::chrono::seconds(60);
    bool none = false;
    while (!(none = XGetSelectionOwner(x, selection) == None) && WindowManagerClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    XCloseDisplay(x);
    return none;
}

// openbox on the test's X server for the life of the object, once it manages the screen and
// takes windows over.
class WindowManager
{
public:
    WindowManager()
    {
        if (!AwaitNoWindowManager())
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
        if (posix_spawnp(&mPid, "openbox", &actions, nullptr, argv, environ) != 0)
            mPid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::Display* x = XOpenDisplay(nullptr);
        const auto deadline = WindowManagerClock::now() + std::chrono::seconds(60);
        while (x != nullptr && mPid != 0 && ManagingWindow(x) == None && WindowManagerClock::now() < deadline &&
               waitpid(mPid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A map request that comes while openbox still starts up can be dropped: a probe window is
        // mapped (again, while nothing takes it) until openbox frames it.
        if (x != nullptr && ManagingWindow(x) != None)
        {
            const ::Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
            while (!mManaging && WindowManagerClock::now() < deadline)
            {
                XMapWindow(x, probe);
                XSync(x, False);
                const auto retry = WindowManagerClock::now() + std::chrono::milliseconds(500);
                while (!(mManaging = ParentOf(x, probe) != DefaultRootWindow(x)) && WindowManagerClock::now() < retry)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            XDestroyWindow(x, probe);
            XSync(x, False);
        }
        if (x != nullptr)
            XCloseDisplay(x);
    }
    ~WindowManager() { End(SIGTERM); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Managing() const { return mManaging; }

    // Ends openbox with the signal (SIGTERM: it puts the windows back and leaves; SIGKILL: as
    // when it crashes) and waits until the server has dropped it.
    void End(int signal)
    {
        if (mPid == 0)
            return;
        kill(mPid, signal);
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = 0;
        mManaging = false;
        AwaitNoWindowManager();
    }

private:
    pid_t mPid = 0;
    bool mManaging = false;
};
} // namespace LumoTest

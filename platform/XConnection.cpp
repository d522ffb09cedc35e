#include "platform/XConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <poll.h>

namespace Platform
{
namespace
{
// Xlib's calls, taken from the library SDL loaded (a program without X never loads it).
struct Xlib
{
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
    using SetIOErrorExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
    using GetWindowAttributes = Status (*)(Display*, ::Window, XWindowAttributes*);
    using Sync = int (*)(Display*, Bool);
    using MapRaised = int (*)(Display*, ::Window);
    using Flush = int (*)(Display*);
    using CheckIfEvent = Bool (*)(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer), XPointer);
    using ConnectionNumber = int (*)(Display*);
    using QueryPointer = Bool (*)(Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*, unsigned*);
    using GetGeometry = Status (*)(Display*, Drawable, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                                   unsigned*);

    SetErrorHandler mSetErrorHandler = nullptr;
    SetIOErrorHandler mSetIOErrorHandler = nullptr;
    SetIOErrorExitHandler mSetIOErrorExitHandler = nullptr;
    GetWindowAttributes mGetWindowAttributes = nullptr;
    Sync mSync = nullptr;
    MapRaised mMapRaised = nullptr;
    Flush mFlush = nullptr;
    CheckIfEvent mCheckIfEvent = nullptr;
    ConnectionNumber mConnectionNumber = nullptr;
    GetGeometry mGetGeometry = nullptr;
    QueryPointer mQueryPointer = nullptr;

    bool Load()
    {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (library == nullptr)
            return false;
        mSetErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));
        mSetIOErrorHandler = reinterpret_cast<SetIOErrorHandler>(dlsym(library, "XSetIOErrorHandler"));
        mSetIOErrorExitHandler = reinterpret_cast<SetIOErrorExitHandler>(dlsym(library, "XSetIOErrorExitHandler"));
        mGetWindowAttributes = reinterpret_cast<GetWindowAttributes>(dlsym(library, "XGetWindowAttributes"));
        mSync = reinterpret_cast<Sync>(dlsym(library, "XSync"));
        mMapRaised = reinterpret_cast<MapRaised>(dlsym(library, "XMapRaised"));
        mFlush = reinterpret_cast<Flush>(dlsym(library, "XFlush"));
        mCheckIfEvent = reinterpret_cast<CheckIfEvent>(dlsym(library, "XCheckIfEvent"));
        mConnectionNumber = reinterpret_cast<ConnectionNumber>(dlsym(library, "XConnectionNumber"));
        mGetGeometry = reinterpret_cast<GetGeometry>(dlsym(library, "XGetGeometry"));
        mQueryPointer = reinterpret_cast<QueryPointer>(dlsym(library, "XQueryPointer"));
        return mSetErrorHandler != nullptr && mGetWindowAttributes != nullptr && mSync != nullptr;
    }
};

Xlib gXlib;
XErrorHandler gPreviousHandler = nullptr;
std::atomic<bool> gConnectionLost{false};
// X ids the server called bad; written in the error handler (on whichever thread made the call),
// read by the main thread.
std::mutex gGoneLock;
std::vector<unsigned long> gGone;
std::vector<Display*> gWatched;

int OnXError(Display* display, XErrorEvent* error)
{
    // A window (or its drawable) that no longer exists: taken away from outside. Everything the
    // program still asks of it fails the same way and is of no consequence.
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
    {
        std::lock_guard<std::mutex> lock(gGoneLock);
        if (gGone.size() < 64)
            gGone.push_back(error->resourceid);
        return 0;
    }
    return gPreviousHandler != nullptr ? gPreviousHandler(display, error) : 0;
}

int OnIOError(Display*)
{
    gConnectionLost = true;
    return 0;
}

// Returning leaves the connection marked dead: every later call on it returns at once, and the
// program ends through its own close.
void OnIOErrorExit(Display*, void*)
{
    gConnectionLost = true;
}
} // namespace

unsigned long WatchXWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    static const bool loaded = gXlib.Load();
    if (!loaded)
        return info.info.x11.window;
    {
        std::lock_guard<std::mutex> lock(gGoneLock);
        if (std::find(gWatched.begin(), gWatched.end(), info.info.x11.display) == gWatched.end())
        {
            gWatched.push_back(info.info.x11.display);
            if (gXlib.mSetIOErrorExitHandler != nullptr)
            {
                gXlib.mSetIOErrorHandler(&OnIOError);
                gXlib.mSetIOErrorExitHandler(info.info.x11.display, &OnIOErrorExit, nullptr);
            }
        }
    }
    // SDL puts its own handler in while it opens things; ours goes on top of whatever stands.
    const XErrorHandler previous = gXlib.mSetErrorHandler(&OnXError);
    if (previous != &OnXError)
        gPreviousHandler = previous;
    return info.info.x11.window;
}

void ProbeXWindow(SDL_Window* window, unsigned long xid)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (xid == 0 || gConnectionLost || window == nullptr || gXlib.mGetWindowAttributes == nullptr ||
        !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    XWindowAttributes attributes;
    gXlib.mGetWindowAttributes(info.info.x11.display, xid, &attributes);  // a missing window reports BadWindow
}

namespace
{
// The X display of an SDL window on X, or null.
Display* XDisplayOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

struct MapNotifyOf
{
    unsigned long mXid;
    bool mSeen;
};

// Looks at each queued event and takes none: notes whether the window's MapNotify is among them.
Bool NoteMapNotify(Display*, XEvent* event, XPointer data)
{
    auto* wanted = reinterpret_cast<MapNotifyOf*>(data);
    if (event->type == MapNotify && event->xmap.window == wanted->mXid)
        wanted->mSeen = true;
    return False;
}
} // namespace

bool MapXWindow(SDL_Window* window, unsigned long xid, int timeoutMs)
{
    Display* display = XDisplayOf(window);
    if (display == nullptr || gXlib.mGetWindowAttributes == nullptr || gXlib.mMapRaised == nullptr || gXlib.mFlush == nullptr ||
        gXlib.mCheckIfEvent == nullptr || gXlib.mConnectionNumber == nullptr)
        return true;  // nothing to wait for here: SDL shows the window its own way
    if (XWindowGone(xid))
        return false;
    XWindowAttributes attributes{};
    if (gXlib.mGetWindowAttributes(display, xid, &attributes) != 0 && attributes.map_state != IsUnmapped)
        return true;
    gXlib.mMapRaised(display, xid);
    gXlib.mFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!XWindowGone(xid))
    {
        // The MapNotify stays queued for SDL, which learns from it that the window shows.
        if (gXlib.mGetWindowAttributes(display, xid, &attributes) != 0 && attributes.map_state != IsUnmapped)
            return true;
        MapNotifyOf map{xid, false};
        XEvent unused;
        gXlib.mCheckIfEvent(display, &unused, &NoteMapNotify, reinterpret_cast<XPointer>(&map));
        if (map.mSeen)
            return true;
        // Everything the server sent is read; sleep until it sends more or the time is up.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd connection{gXlib.mConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
    return false;
}

bool XWindowSize(SDL_Window* window, unsigned long xid, int& width, int& height)
{
    Display* display = XDisplayOf(window);
    if (display == nullptr || gXlib.mGetGeometry == nullptr || XWindowGone(xid))
        return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (gXlib.mGetGeometry(display, xid, &root, &x, &y, &w, &h, &border, &depth) == 0 || w == 0 || h == 0)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool XPointerIn(SDL_Window* window, unsigned long xid, int& x, int& y)
{
    Display* display = XDisplayOf(window);
    if (display == nullptr || gXlib.mQueryPointer == nullptr || XWindowGone(xid))
        return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned buttons = 0;
    if (!gXlib.mQueryPointer(display, xid, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons))
        return false;  // on another screen
    x = windowX;
    y = windowY;
    return true;
}

bool XWindowGone(unsigned long xid)
{
    if (xid == 0)
        return false;
    if (gConnectionLost)
        return true;
    std::lock_guard<std::mutex> lock(gGoneLock);
    return std::find(gGone.begin(), gGone.end(), xid) != gGone.end();
}
} // namespace Platform

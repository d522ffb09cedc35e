#include "platform/XConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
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
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetSelectionOwner = ::Window (*)(Display*, Atom);
    using SelectInput = int (*)(Display*, ::Window, long);
    using SetInputFocus = int (*)(Display*, ::Window, int, Time);
    using GetInputFocus = int (*)(Display*, ::Window*, int*);
    using MoveResizeWindow = int (*)(Display*, ::Window, int, int, unsigned, unsigned);
    using GetWindowProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                      unsigned long*, unsigned char**);
    using ChangeProperty = int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int);
    using Free = int (*)(void*);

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
    InternAtom mInternAtom = nullptr;
    GetSelectionOwner mGetSelectionOwner = nullptr;
    SelectInput mSelectInput = nullptr;
    SetInputFocus mSetInputFocus = nullptr;
    GetInputFocus mGetInputFocus = nullptr;
    MoveResizeWindow mMoveResizeWindow = nullptr;
    GetWindowProperty mGetWindowProperty = nullptr;
    ChangeProperty mChangeProperty = nullptr;
    Free mFree = nullptr;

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
        mInternAtom = reinterpret_cast<InternAtom>(dlsym(library, "XInternAtom"));
        mGetSelectionOwner = reinterpret_cast<GetSelectionOwner>(dlsym(library, "XGetSelectionOwner"));
        mSelectInput = reinterpret_cast<SelectInput>(dlsym(library, "XSelectInput"));
        mSetInputFocus = reinterpret_cast<SetInputFocus>(dlsym(library, "XSetInputFocus"));
        mGetInputFocus = reinterpret_cast<GetInputFocus>(dlsym(library, "XGetInputFocus"));
        mMoveResizeWindow = reinterpret_cast<MoveResizeWindow>(dlsym(library, "XMoveResizeWindow"));
        mGetWindowProperty = reinterpret_cast<GetWindowProperty>(dlsym(library, "XGetWindowProperty"));
        mChangeProperty = reinterpret_cast<ChangeProperty>(dlsym(library, "XChangeProperty"));
        mFree = reinterpret_cast<Free>(dlsym(library, "XFree"));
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
    // The focus asked for a window that stopped showing in the meantime: it stays where it was.
    if (error->request_code == X_SetInputFocus && error->error_code == BadMatch)
        return 0;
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

// The screen's window manager, known by the window that owns the screen's window-manager
// selection. The server tells when that window is destroyed, which is how a manager that ends or
// crashes is heard of; one that arrives says so on the root. Touched on the main thread only,
// where SDL reads the X events.
struct ManagerWatch
{
    Display* mDisplay = nullptr;
    Atom mSelection = 0;
    Atom mCheckProperty = 0;  // the property an arriving manager names itself in
    Atom mManagerMessage = 0;  // the message an arriving manager sends to the root
    ::Window mOwner = 0;
    bool mPresent = true;
    bool mLeft = false;
    unsigned long mLeftAt = 0;  // the request serial the server had reached when it was heard gone
};

ManagerWatch gManager;

void LookForWindowManager(unsigned long serial)
{
    ManagerWatch& watch = gManager;
    ::Window owner = gXlib.mGetSelectionOwner(watch.mDisplay, watch.mSelection);
    // Watched for its destruction, then asked for again: one destroyed before it was watched
    // sends nothing.
    while (owner != 0 && owner != watch.mOwner)
    {
        gXlib.mSelectInput(watch.mDisplay, owner, StructureNotifyMask);
        watch.mOwner = owner;
        owner = gXlib.mGetSelectionOwner(watch.mDisplay, watch.mSelection);
    }
    if (watch.mPresent && owner == 0)
    {
        watch.mLeft = true;
        watch.mLeftAt = serial;
    }
    watch.mPresent = owner != 0;
    watch.mOwner = owner;
}

int OnXEvent(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr || event->syswm.msg->subsystem != SDL_SYSWM_X11 ||
        gManager.mDisplay == nullptr)
        return 0;
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.xany.display != gManager.mDisplay)
        return 0;
    const ::Window root = DefaultRootWindow(gManager.mDisplay);
    if (!gManager.mPresent)
    {
        // Nobody gives a window the focus when it is clicked: a press of a button (not the wheel)
        // in one of the program's windows does, as a window manager would.
        if (x.type == ButtonPress && x.xbutton.button >= Button1 && x.xbutton.button <= Button3 &&
            gXlib.mSetInputFocus != nullptr)
        {
            gXlib.mSetInputFocus(gManager.mDisplay, x.xbutton.window, RevertToParent, x.xbutton.time);
            gXlib.mFlush(gManager.mDisplay);
        }
    }
    if ((x.type == DestroyNotify && x.xdestroywindow.window == gManager.mOwner && gManager.mOwner != 0) ||
        (x.type == PropertyNotify && x.xproperty.window == root && x.xproperty.atom == gManager.mCheckProperty) ||
        (x.type == ClientMessage && x.xclient.window == root && x.xclient.message_type == gManager.mManagerMessage))
        LookForWindowManager(x.xany.serial);
    return 0;
}

void WatchWindowManager(Display* display)
{
    if (gXlib.mInternAtom == nullptr || gXlib.mGetSelectionOwner == nullptr || gXlib.mSelectInput == nullptr ||
        gXlib.mGetWindowAttributes == nullptr)
        return;
    if (gManager.mDisplay != display)
    {
        gManager = ManagerWatch{};
        gManager.mDisplay = display;
        const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
        gManager.mSelection = gXlib.mInternAtom(display, selection.c_str(), False);
        gManager.mCheckProperty = gXlib.mInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        gManager.mManagerMessage = gXlib.mInternAtom(display, "MANAGER", False);
        // Whatever SDL asks of the root stays asked.
        const ::Window root = DefaultRootWindow(display);
        XWindowAttributes attributes{};
        const long asked = gXlib.mGetWindowAttributes(display, root, &attributes) != 0 ? attributes.your_event_mask : 0;
        gXlib.mSelectInput(display, root, asked | PropertyChangeMask | StructureNotifyMask);
        LookForWindowManager(0);
        gManager.mLeft = false;
    }
    // SDL hands over the X events it reads only while asked to; they are looked at as they come
    // and none is handled further.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_DelEventWatch(&OnXEvent, nullptr);
    SDL_AddEventWatch(&OnXEvent, nullptr);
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
    WatchWindowManager(info.info.x11.display);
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

// Whether the server shows the window (mapped, and its parents too).
bool XWindowShows(Display* display, unsigned long xid)
{
    XWindowAttributes attributes{};
    return gXlib.mGetWindowAttributes(display, xid, &attributes) != 0 && attributes.map_state == IsViewable;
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

bool XWindowManagerLeft(unsigned long& leftAt)
{
    const bool left = gManager.mLeft;
    gManager.mLeft = false;
    leftAt = gManager.mLeftAt;
    return left;
}

bool XWindowManagerRuns()
{
    return gManager.mDisplay == nullptr || gManager.mPresent;
}

unsigned long XRequestMark(SDL_Window* window)
{
    Display* display = XDisplayOf(window);
    return display != nullptr ? NextRequest(display) : 0;
}

void FocusXWindow(SDL_Window* window, unsigned long xid)
{
    Display* display = XDisplayOf(window);
    if (display == nullptr || gXlib.mSetInputFocus == nullptr || XWindowGone(xid))
        return;
    if (!XWindowShows(display, xid))
        return;  // the server gives the focus only to a window that shows
    ::Window focus = 0;
    int revert = 0;
    if (gXlib.mGetInputFocus != nullptr && gXlib.mGetInputFocus(display, &focus, &revert) != 0 && focus == xid)
        return;  // SDL gave it already (it does as it shows a window where it found no manager at its start)
    gXlib.mSetInputFocus(display, xid, RevertToParent, CurrentTime);
    gXlib.mFlush(display);
}

bool SettleXWindowAlone(SDL_Window* window, unsigned long xid)
{
    Display* display = XDisplayOf(window);
    if (display == nullptr || gXlib.mGetWindowAttributes == nullptr || XWindowGone(xid))
        return false;
    if (!XWindowShows(display, xid))
        return false;
    if (gXlib.mInternAtom == nullptr || gXlib.mGetWindowProperty == nullptr || gXlib.mChangeProperty == nullptr ||
        gXlib.mFree == nullptr)
        return true;
    const Atom state = gXlib.mInternAtom(display, "_NET_WM_STATE", False);
    const Atom hidden = gXlib.mInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    if (gXlib.mGetWindowProperty(display, xid, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &value) !=
            Success ||
        value == nullptr)
        return true;
    if (type == XA_ATOM && format == 32)
    {
        // Format 32 comes as longs.
        const auto* atoms = reinterpret_cast<const unsigned long*>(value);
        std::vector<unsigned long> kept;
        for (unsigned long i = 0; i < count; ++i)
            if (atoms[i] != hidden)
                kept.push_back(atoms[i]);
        if (kept.size() != count)
        {
            gXlib.mChangeProperty(display, xid, state, XA_ATOM, 32, PropModeReplace,
                                  reinterpret_cast<const unsigned char*>(kept.data()), static_cast<int>(kept.size()));
            gXlib.mFlush(display);
        }
    }
    gXlib.mFree(value);
    return true;
}

void PlaceXWindow(SDL_Window* window, unsigned long xid, int x, int y, int width, int height)
{
    Display* display = XDisplayOf(window);
    if (display == nullptr || gXlib.mMoveResizeWindow == nullptr || XWindowGone(xid) || width <= 0 || height <= 0)
        return;
    gXlib.mMoveResizeWindow(display, xid, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    gXlib.mFlush(display);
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

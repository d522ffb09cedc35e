#include "platform/Window.h"

#include "platform/SdlVideo.h"
#include "platform/Windows1252.h"
#include "platform/XConnection.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace Platform
{
namespace
{
// Open windows in the order they were made.
std::vector<Window*>& Windows()
{
    static std::vector<Window*> windows;
    return windows;
}

int DisplayIndexOf(SDL_Window* window)
{
    const int index = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    return index < 0 ? 0 : index;
}

PixelRect ToPixelRect(const SDL_Rect& r)
{
    return PixelRect{r.x, r.y, r.x + r.w, r.y + r.h};
}

// How long Show waits for the window manager to put the window on the screen.
constexpr int kMapWaitMs = 1000;
} // namespace

Window::Window() : mLife(std::make_shared<Window*>(this)) {}

Window::~Window()
{
    Destroy();
    mLife.reset();
}

bool Window::Create(const std::string& title, int width, int height, bool fullScreen, int x, int y)
{
    Destroy();
    mError.clear();
    if (width <= 0 || height <= 0)
    {
        mError = "invalid window size";
        return false;
    }
    if (!mVideo)
        mVideo = std::make_unique<SdlVideo>();
    if (!mVideo->IsOpen())
    {
        mError = mVideo->Error();
        mVideo.reset();
        return false;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int px = x == kCentered ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x;
    const int py = y == kCentered ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
    mWindow = SDL_CreateWindow(Windows1252ToUtf8(title).c_str(), px, py, width, height, flags);
    if (mWindow == nullptr)
    {
        mError = SDL_GetError();
        return false;
    }
    mId = SDL_GetWindowID(mWindow);
    mWindowedWidth = width;
    mWindowedHeight = height;
    Windows().push_back(this);
    mXid = WatchXWindow(mWindow);
    mXMadeAt = XRequestMark(mWindow);
    return true;
}

void Window::Destroy()
{
    if (mWindow == nullptr)
        return;
    auto& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    DropRenderer();
    // SDL hides a window before destroying it and waits for the server to confirm, which a window
    // that is gone never does: what SDL holds of it is left to the end of the process.
    if (!GoneFromOutside())
        SDL_DestroyWindow(mWindow);
    mWindow = nullptr;
    mId = 0;
    mXid = 0;
}

void Window::SetTitle(const std::string& title)
{
    if (mWindow != nullptr)
        SDL_SetWindowTitle(mWindow, Windows1252ToUtf8(title).c_str());
}

void Window::SetIcon(const uint32_t* argb, int width, int height)
{
    if (mWindow == nullptr || argb == nullptr || width <= 0 || height <= 0)
        return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
        return;
    SDL_SetWindowIcon(mWindow, surface);
    SDL_FreeSurface(surface);
}

void Window::Show(bool activate)
{
    if (mWindow == nullptr || GoneFromOutside())
        return;
    // SDL waits without end for the server to report the window mapped, and a window manager may
    // hold a window back as long as it likes: the window is mapped here first, for a bounded time.
    // Not mapped by then, the program runs on; SDL learns of the map from its event when it comes.
    if (mXid != 0 && !IsShown() && !MapXWindow(mWindow, mXid, kMapWaitMs))
        return;
    SDL_ShowWindow(mWindow);
    mActivated = activate;
    if (!activate)
        return;
    SDL_RaiseWindow(mWindow);
    // Raising asks a window manager for the focus; with none to hand it out the window takes it.
    if (mXid != 0 && !XWindowManagerRuns())
        FocusXWindow(mWindow, mXid);
}

void Window::Hide()
{
    if (mWindow != nullptr && !GoneFromOutside())
        SDL_HideWindow(mWindow);
}

bool Window::IsShown() const
{
    return mWindow != nullptr && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_SHOWN) != 0;
}

void Window::Minimize()
{
    if (mWindow != nullptr && !GoneFromOutside())
        SDL_MinimizeWindow(mWindow);
}

void Window::Restore()
{
    if (mWindow != nullptr && !GoneFromOutside())
        SDL_RestoreWindow(mWindow);
}

bool Window::IsMinimized() const
{
    return mWindow != nullptr && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::HasFocus() const
{
    return mWindow != nullptr && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool Window::SetFullScreen(bool fullScreen)
{
    if (mWindow == nullptr || GoneFromOutside())
        return false;
    if (fullScreen == IsFullScreen())
        return true;
    if (SDL_SetWindowFullscreen(mWindow, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    {
        mError = SDL_GetError();
        return false;
    }
    if (!fullScreen)
        SDL_SetWindowSize(mWindow, mWindowedWidth, mWindowedHeight);
    return true;
}

bool Window::IsFullScreen() const
{
    return mWindow != nullptr && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::SetPosition(int x, int y)
{
    if (mWindow != nullptr && !GoneFromOutside())
        SDL_SetWindowPosition(mWindow, x, y);
}

void Window::GetPosition(int& x, int& y) const
{
    x = y = 0;
    if (mWindow != nullptr)
        SDL_GetWindowPosition(mWindow, &x, &y);
}

void Window::GetCreatePosition(int& x, int& y) const
{
    GetPosition(x, y);
    int left = 0, top = 0, right = 0, bottom = 0;
    GetFrameSize(left, top, right, bottom);
    x -= left;
    y -= top;
}

void Window::SetClientSize(int width, int height)
{
    if (mWindow == nullptr || width <= 0 || height <= 0)
        return;
    mWindowedWidth = width;
    mWindowedHeight = height;
    if (!IsFullScreen() && !GoneFromOutside())
        SDL_SetWindowSize(mWindow, width, height);
}

void Window::GetClientSize(int& width, int& height) const
{
    width = height = 0;
    if (mWindow == nullptr)
        return;
    SDL_GetWindowSize(mWindow, &width, &height);
    // SDL records a full-screen window as covering the desktop from the moment it asks for it;
    // the window covers it once a window manager makes it so, and never where there is none.
    if (mXid != 0 && IsFullScreen())
        XWindowSize(mWindow, mXid, width, height);
}

void Window::GetFrameSize(int& left, int& top, int& right, int& bottom) const
{
    left = top = right = bottom = 0;
    if (mWindow != nullptr && SDL_GetWindowBordersSize(mWindow, &top, &left, &bottom, &right) != 0)
        left = top = right = bottom = 0;
}

bool Window::GetCursorPosition(int& x, int& y) const
{
    // Over this window SDL's own record is current (and asks the X server nothing: the window
    // timer asks a hundred times a second); elsewhere the desktop is asked.
    if (mWindow != nullptr && SDL_GetMouseFocus() == mWindow)
    {
        SDL_GetMouseState(&x, &y);
        return true;
    }
    AskDesktopForCursor(x, y);
    return false;
}

bool Window::QueryCursorPosition(int& x, int& y) const
{
    x = y = 0;
    if (mWindow == nullptr || !ReportsFocus())
        return false;
    AskDesktopForCursor(x, y);
    return true;
}

void Window::AskDesktopForCursor(int& x, int& y) const
{
    if (mXid != 0 && XPointerIn(mWindow, mXid, x, y))
        return;
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    int wx = 0, wy = 0;
    GetPosition(wx, wy);
    x = gx - wx;
    y = gy - wy;
}

void Window::CaptureMouse()
{
    SDL_CaptureMouse(SDL_TRUE);
}

void Window::ReleaseMouse()
{
    SDL_CaptureMouse(SDL_FALSE);
}

PixelRect Window::DesktopBounds() const
{
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(DisplayIndexOf(mWindow), &r) != 0)
        return PixelRect{};
    return ToPixelRect(r);
}

PixelRect Window::WorkArea() const
{
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(DisplayIndexOf(mWindow), &r) != 0)
        return DesktopBounds();
    return ToPixelRect(r);
}

SDL_Renderer* Window::Renderer()
{
    if (mRenderer == nullptr && mWindow != nullptr)
    {
        // An OpenGL renderer remakes the X window with a GL visual where it was made; keep the
        // place it has now.
        int x = 0, y = 0;
        SDL_GetWindowPosition(mWindow, &x, &y);
        const bool fullScreen = IsFullScreen();
        mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED);
        if (mRenderer == nullptr)
            mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
        if (mRenderer == nullptr)
            mError = SDL_GetError();
        else
            mRendererLife = std::make_shared<int>(0);
        const unsigned long xid = WatchXWindow(mWindow);  // the renderer may have remade the X window
        const bool remade = xid != mXid;
        if (remade)
            mXMadeAt = XRequestMark(mWindow);
        mXid = xid;
        // The focus went with the X window it was on; where no window manager gives it to the new
        // one, a shown window that took it takes it again.
        if (remade && mActivated && IsShown() && !XWindowManagerRuns())
            FocusXWindow(mWindow, mXid);
        int nx = 0, ny = 0;
        SDL_GetWindowPosition(mWindow, &nx, &ny);
        if (!fullScreen && (nx != x || ny != y))
            SDL_SetWindowPosition(mWindow, x, y);
    }
    return mRenderer;
}

void Window::DropRenderer()
{
    mRendererLife.reset();
    if (mRenderer != nullptr)
        SDL_DestroyRenderer(mRenderer);
    mRenderer = nullptr;
}

SDL_Surface* Window::PixelSurface()
{
    if (mWindow == nullptr)
        return nullptr;
    DropRenderer();
    SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
    if (surface == nullptr)
        mError = SDL_GetError();
    return surface;
}

Window* Window::FromId(uint32_t id)
{
    for (Window* window : Windows())
        if (window->mId == id)
            return window;
    return nullptr;
}

bool Window::ReportsFocus()
{
    return HasInteractiveDisplay();
}

bool Window::GoneFromOutside() const
{
    return mXid != 0 && XWindowGone(mXid);
}

void Window::CheckStillThere()
{
    if (mWindow != nullptr)
        ProbeXWindow(mWindow, mXid);
}

const std::vector<Window*>& Window::OpenWindows()
{
    return Windows();
}

void Window::FollowWindowManager()
{
    unsigned long leftAt = 0;
    if (!XWindowManagerLeft(leftAt))
        return;
    bool focused = false;
    for (Window* window : Windows())
    {
        // Whether one shows is asked of the server: a minimised window the manager's going showed
        // may still be hidden in SDL's record.
        if (window->mXid == 0 || window->GoneFromOutside() || !SettleXWindowAlone(window->mWindow, window->mXid))
            continue;
        // A window made after the manager had gone (its going heard of only now) stands as made.
        if (window->mXMadeAt <= leftAt && window->IsFullScreen())
        {
            const PixelRect desktop = window->DesktopBounds();
            PlaceXWindow(window->mWindow, window->mXid, desktop.mLeft, desktop.mTop, desktop.Width(), desktop.Height());
        }
        if (!focused)
            FocusXWindow(window->mWindow, window->mXid);
        focused = true;
    }
}

Window* Window::Main()
{
    const auto& windows = Windows();
    return windows.empty() ? nullptr : windows.front();
}
} // namespace Platform

#pragma once

// May include: the system and its libraries (SDL2, FreeType, codecs); no header of ours above platform/.

#include "platform/PixelRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

// The program's main window. Positions and sizes are those of the client area (the part the game
// draws), in desktop pixels; the window manager adds its frame around it. Full screen is desktop
// full screen: the window covers the desktop at the desktop's resolution and the display scales the
// game's picture into it. Every call belongs to the main thread.
namespace Platform
{
class SdlVideo;

// Whether the program has a display to show its window on. A driver named in SDL_VIDEODRIVER is
// taken as asked (SDL's dummy driver runs without a screen); otherwise the driver SDL finds must
// put windows on a screen, and problem says why not.
bool CanOpenDisplay(std::string& problem);

class Window
{
public:
    static constexpr int kCentered = -0x10000;

    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Makes the window, hidden until Show. The title is Windows-1252. Windowed: a client area of
    // width x height, asked for at (x, y), where a window manager puts its frame (the client area
    // then lies inside it), or centred on the desktop for kCentered. Full screen: the size is what
    // the window returns to when it leaves full screen. False with Error() on failure.
    bool Create(const std::string& title, int width, int height, bool fullScreen,
                int x = kCentered, int y = kCentered);
    void Destroy();
    bool IsOpen() const { return mWindow != nullptr; }
    const std::string& Error() const { return mError; }

    void SetTitle(const std::string& title);
    // The picture (32-bit ARGB rows) becomes the window's icon, small and big alike.
    void SetIcon(const uint32_t* argb, int width, int height);
    // activate: raise and take the focus (which a window manager gives, or the window takes where
    // none runs).
    void Show(bool activate);
    void Hide();
    bool IsShown() const;
    void Minimize();
    void Restore();
    bool IsMinimized() const;
    bool HasFocus() const;     // the window has the keyboard focus (is the active window)

    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;

    void SetPosition(int x, int y);              // client origin in desktop pixels
    void GetPosition(int& x, int& y) const;
    // The position to create a window at so that it stands where this one stands: the client
    // origin less the frame's left and top (see Create).
    void GetCreatePosition(int& x, int& y) const;
    void SetClientSize(int width, int height);
    void GetClientSize(int& width, int& height) const;
    // Widths of the frame the window manager draws around the client area (0 until it tells).
    void GetFrameSize(int& left, int& top, int& right, int& bottom) const;

    // The system cursor in client coordinates; true when the cursor is over this window.
    bool GetCursorPosition(int& x, int& y) const;
    // The system cursor in client coordinates as the desktop has it now: SDL's record, which
    // GetCursorPosition reads over the window, lags while the window moves or changes size under a
    // still mouse. False where there is no desktop to ask (SDL's dummy and offscreen drivers).
    bool QueryCursorPosition(int& x, int& y) const;
    // Mouse capture: the window keeps the mouse while a button is held outside it.
    void CaptureMouse();
    static void ReleaseMouse();

    // The desktop of the window's screen (of the first screen when there is no window), and the
    // part of it not covered by panels and task bars.
    PixelRect DesktopBounds() const;
    PixelRect WorkArea() const;

    // For the display and the 3D device: the SDL window and either its one renderer, made on
    // first use (accelerated when available, else SDL's software renderer; null when it cannot be
    // made), or its own pixel surface (shared memory on X), which is shown without any renderer.
    // The two exclude each other: asking for the surface destroys the renderer and every texture
    // made on it, asking for the renderer invalidates the surface.
    SDL_Window* Handle() const { return mWindow; }
    uint32_t Id() const { return mId; }
    SDL_Renderer* Renderer();
    bool HasRenderer() const { return mRenderer != nullptr; }
    void DropRenderer();
    // Valid until the next event pump or resize; null when the window has none.
    SDL_Surface* PixelSurface();
    // Expires when the renderer is destroyed (with the window or by DropRenderer): whoever made
    // textures on it must not touch them afterwards. Empty while there is no renderer.
    std::weak_ptr<void> RendererLife() const { return mRendererLife; }
    // Expires when this window object is destroyed.
    std::weak_ptr<Window*> Life() const { return mLife; }

    // True once the window was taken away from outside the program (destroyed by another client,
    // or the connection to the display lost): the program should end as if it had been closed.
    // Calls that would wait for the server to confirm a change then do nothing.
    bool GoneFromOutside() const;
    // After the window was hidden without being asked: finds out whether it was destroyed.
    void CheckStillThere();
    // The open windows in the order they were made.
    static const std::vector<Window*>& OpenWindows();
    // Once the window manager has gone away (ended or crashed): the windows stand as on a screen
    // that never had one. A full-screen window covers the desktop again wherever the manager left
    // it, and the first shown window takes the keyboard focus, which nobody else hands out now.
    // Called after the events are read.
    static void FollowWindowManager();

    // The open window of an SDL window id, and the first window opened and still open.
    static Window* FromId(uint32_t id);
    // False where nothing gives windows the focus (SDL's dummy and offscreen drivers).
    static bool ReportsFocus();
    static Window* Main();

private:
    // The desktop's cursor less the client origin.
    void AskDesktopForCursor(int& x, int& y) const;

    std::unique_ptr<SdlVideo> mVideo;
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    std::shared_ptr<void> mRendererLife;
    std::shared_ptr<Window*> mLife;
    uint32_t mId = 0;
    unsigned long mXid = 0;  // the X window, 0 when not on X
    unsigned long mXMadeAt = 0;  // the X request serial when the X window had been made
    bool mActivated = false;  // the last Show asked for the focus
    int mWindowedWidth = 0;
    int mWindowedHeight = 0;
    std::string mError;
};
} // namespace Platform

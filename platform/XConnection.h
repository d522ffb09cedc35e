#pragma once

struct SDL_Window;

// Layer-internal: the program's windows on an X server can be taken away from outside (a window
// destroyed by another client, a window manager that crashed, the connection killed). Xlib ends
// the process on such errors by default; here they are noted instead, so that the program can
// end as a closed window ends it.
namespace Platform
{
// Starts watching the X connection of the window (once per connection) and returns the window's
// X id; 0 when the window is not on X.
unsigned long WatchXWindow(SDL_Window* window);
// Asks the server whether the window still exists (after it was unmapped: destroying unmaps).
void ProbeXWindow(SDL_Window* window, unsigned long xid);
// Asks the server to map the window and waits up to the time for it to be mapped. SDL's own show
// waits for that without end, and a window manager may hold a window back for as long as it
// likes. True when the window is mapped (or is not on X); false when the time ran out.
bool MapXWindow(SDL_Window* window, unsigned long xid, int timeoutMs);
// The X window's size as the server has it, which SDL's record may not be: a full-screen window
// that no window manager enlarged keeps the size it was made with. False when not on X.
bool XWindowSize(SDL_Window* window, unsigned long xid, int& width, int& height);
// The pointer relative to the window's origin, asked of the server: SDL answers for the desktop
// from a record that only its input extension's events renew, and a mouse moved by another
// client (or heard of only by a window since destroyed) leaves the record stale. False when not
// on X or the pointer is on another screen.
bool XPointerIn(SDL_Window* window, unsigned long xid, int& x, int& y);
// True when the X window was destroyed from outside or the connection to the server was lost.
bool XWindowGone(unsigned long xid);

// A window manager hands out the focus and puts full-screen windows over the screen; without one
// the program does both itself. True once after the window manager of the watched windows' screen
// went away (it ended, crashed or was killed) and none took its place: the windows it managed
// then stand wherever it left them, without the focus. leftAt is comparable with XRequestMark:
// a window marked after it was made the manager never had.
bool XWindowManagerLeft(unsigned long& leftAt);
// False while the watched windows' screen has no window manager (it left, or there never was one).
// True where the program does not know (not on X).
bool XWindowManagerRuns();
// The serial of the next request to the window's X server, which grows with every request.
unsigned long XRequestMark(SDL_Window* window);
// Gives the window the keyboard focus; nothing when the window does not show or has it already.
void FocusXWindow(SDL_Window* window, unsigned long xid);
// While no window manager runs: true when the server shows the window. SDL's record may say
// otherwise: it takes no note of a window that a departing manager showed by handing it back to
// the root, and reads the hidden mark that manager left in the window's state. A shown window's
// state is made to say so, which SDL then reads.
bool SettleXWindowAlone(SDL_Window* window, unsigned long xid);
// Moves and sizes the X window itself, which otherwise only a window manager does.
void PlaceXWindow(SDL_Window* window, unsigned long xid, int x, int y, int width, int height);
} // namespace Platform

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
// True when the X window was destroyed from outside or the connection to the server was lost.
bool XWindowGone(unsigned long xid);
} // namespace Platform

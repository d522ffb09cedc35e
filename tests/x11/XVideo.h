#pragma once

#include <SDL.h>

#include <cstdlib>

namespace LumoTest
{
// Holds SDL's video open for a whole test when an X display answers. A probe that opened and
// closed video again would drop the only client of the freshly started X server, which then
// resets; a connection made during the reset (slow on a loaded machine) is refused.
struct XVideo
{
    bool mOpen = false;
    XVideo()
    {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0')
            mOpen = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~XVideo()
    {
        if (mOpen)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    XVideo(const XVideo&) = delete;
    XVideo& operator=(const XVideo&) = delete;
    bool IsX11() const { return mOpen && SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0; }
};
} // namespace LumoTest

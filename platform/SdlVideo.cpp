#include "platform/SdlVideo.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace Platform
{
SdlVideo::SdlVideo()
{
    mOpen = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!mOpen)
    {
        mError = SDL_GetError();
        return;
    }
    // Once open, video stays open for the rest of the process: SDL's X11 driver cannot be opened
    // a second time after it was closed, and the window is remade on every mode switch.
    static const bool kept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    (void)kept;
}

SdlVideo::~SdlVideo()
{
    if (mOpen)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool HasInteractiveDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
                              std::strcmp(driver, "evdev") == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}
} // namespace Platform

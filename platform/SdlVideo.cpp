#include "platform/SdlVideo.h"

#include "platform/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Platform
{
SdlVideo::SdlVideo()
{
    // A window's own surface is plain shared memory on X; SDL would otherwise back it with a GPU
    // texture, which without a GPU means a software OpenGL rasterising every present.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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

namespace
{
bool IsHeadlessDriver(const char* driver)
{
    return driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
                                 std::strcmp(driver, "evdev") == 0);
}

// The displays the environment names, which were tried and did not answer; "" when it names none.
std::string NamedDisplays()
{
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        named += std::string(named.empty() ? "" : " and ") + "the display \"" + value + "\" (" + variable + ")";
    }
    return named;
}
} // namespace

bool CanOpenDisplay(std::string& problem)
{
    problem.clear();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const std::string named = NamedDisplays();
    SdlVideo video;
    if (!video.IsOpen())
    {
        problem = std::string("No display could be opened (") + video.Error() + ")" +
                  (named.empty() ? "; DISPLAY is not set." : ": " + named + " did not answer.");
        return false;
    }
    if ((asked == nullptr || *asked == '\0') && IsHeadlessDriver(SDL_GetCurrentVideoDriver()))
    {
        problem = (named.empty() ? "No display to show the window on (DISPLAY is not set)."
                                 : "No display to show the window on: " + named + " could not be opened.") +
                  " Set SDL_VIDEODRIVER=dummy to run without a screen.";
        return false;
    }
    return true;
}

bool HasInteractiveDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        driver = std::getenv("SDL_VIDEODRIVER");
    if (IsHeadlessDriver(driver))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}
} // namespace Platform

#pragma once

#include <string>

// Layer-internal: keeps SDL's video subsystem open while a module needs it. SDL counts the
// references, so every window, event queue and clipboard user holds its own.
namespace Platform
{
class SdlVideo
{
public:
    SdlVideo();
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    bool IsOpen() const { return mOpen; }
    const std::string& Error() const { return mError; }

private:
    bool mOpen = false;
    std::string mError;
};

// True when windows can be shown to a person: a real video driver with a desktop behind it (not
// SDL's dummy or offscreen drivers, and an X11 or Wayland display is named).
bool HasInteractiveDisplay();
} // namespace Platform

#pragma once

#include <string>

// Layer-internal: opens SDL's video subsystem for a module that needs it. SDL counts the
// references, so every window, event queue and clipboard user holds its own; the first success
// also keeps video open for the rest of the process.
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

#pragma once

#include "framework/base/types/Rect.h"

#include <atomic>
#include <string>

namespace Lumo
{
class CriticalSection;
class ImageHost;
class Ratio;

// What the display reads and writes of the application that owns it: the mode it is asked for,
// the 3D test's options, and what it reports back. The application implements it.
class DisplaySettings
{
public:
    virtual ~DisplaySettings() = default;

    // The lock of the display's surfaces and images; it outlives the display.
    virtual CriticalSection& GetDisplayLock() = 0;
    // The host of the display's images.
    virtual ImageHost* GetDisplayImageHost() = 0;

    // The mode asked for: the game's drawing size, the colour depth and how the picture is fitted
    // to the window or the desktop.
    virtual int GetDrawWidth() const = 0;
    virtual int GetDrawHeight() const = 0;
    virtual int GetRequestedColorDepth() const = 0;
    virtual bool GetAspectCorrection() const = 0;
    virtual bool GetAspectNoStretch() const = 0;
    virtual bool GetCorrectAspect() const = 0;
    virtual const Ratio& GetWindowAspect() const = 0;
    virtual bool GetUseDesktopSize() const = 0;
    // A full-screen display flips a chain only when no system popup is over it and not on a tablet.
    virtual bool IsInSystemPopup() const = 0;
    virtual bool IsNotTabletPC() const = 0;
    // The window is minimised to nothing: the 3D renderer presents nothing.
    virtual bool IsSizeMinimized() const = 0;

    // The 3D test: whether it runs, the video memory it asks for (minimum, recommended; MB),
    // where its verdict is kept, and the hook run after a fresh test.
    virtual bool GetAutoEnable3D() const = 0;
    virtual bool GetTest3D() const = 0;
    virtual int GetD3DTestMinMemory(int index) const = 0;
    virtual const std::string& GetSettingsKey() const = 0;
    virtual void D3DTestHook() = 0;

    // A played demo hands back what was recorded: the 3D verdict travels through the stream.
    virtual bool IsPlayingDemo() const = 0;
    virtual void DemoSyncString(std::string* text) = 0;
    virtual void DemoSyncBool(bool* value) = 0;

    // What the display reports back: where the picture lies in the window, and that waiting for
    // the vertical blank does not pace frames.
    virtual void SetScreenBounds(const Rect& bounds) = 0;
    virtual void SetVSyncBroken() = 0;
};

// The settings of the process's application while it lives; null in tools and tests without one.
extern std::atomic<DisplaySettings*> gDisplaySettings;
} // namespace Lumo

#pragma once

#include "platform/Device3D.h"
#include "platform/Display.h"
#include "platform/Surface.h"

#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class Window;
}

namespace Lumo
{
// What the display needs of the screen: the desktop's parameters, a mode for full screen, the
// surfaces and showing the primary. One backend shows frames in the program's window; the
// headless one keeps everything in memory with scripted desktop parameters, for programs without
// a window and for tests.
class DisplayDevice
{
public:
    virtual ~DisplayDevice() = default;

    // Attaches to the window (null for the headless device). DDERR_* with Error() on failure.
    virtual Platform::Result Open(Platform::Window* window) = 0;
    virtual void Close() = 0;
    virtual std::string Error() const = 0;

    virtual Platform::Result GetDesktopMode(Platform::DisplayMode& mode) = 0;
    // Modes in the order they are offered.
    virtual std::vector<Platform::DisplayMode> ListModes() = 0;
    // Hz; 0 when it cannot be told.
    virtual int RefreshRate() = 0;

    // Windowed: the primary is width x height in the desktop's format (DDERR_INVALIDPIXELFORMAT
    // when the desktop's depth is neither 16 nor 32 bits). Full screen: the primary has the
    // mode's size and depth and is scaled into the desktop.
    virtual Platform::Result SetWindowedMode(int width, int height) = 0;
    virtual Platform::Result SetDisplayMode(int width, int height, int bitCount) = 0;

    virtual Platform::Result CreatePrimary(Platform::SurfacePtr& primary, Platform::SurfacePtr* backBuffer) = 0;
    virtual Platform::Result CreateSurface(int width, int height, Platform::SurfaceMemory memory,
                                           Platform::SurfacePtr& surface) = 0;

    // Shows the back buffer (flip chain) or the primary as it is. Main thread only.
    virtual Platform::Result Flip() = 0;
    virtual Platform::Result Present() = 0;

    // Where the primary appears in the window's client area (full screen scales and centres it).
    virtual Platform::PixelRect ShownRect() const = 0;
    // Returns at the screen's next refresh.
    virtual Platform::Result WaitForVerticalBlank() = 0;

    // A 3D device for scenes drawn into the display's surfaces; SDL's software renderer unless the
    // device has a renderer of its own.
    virtual Platform::Result Create3DDevice(std::unique_ptr<Platform::Device3D>& device);
    // Whether frames are drawn by a 3D device on this display's screen (which then shows them
    // too) or by the software blitters alone.
    virtual void Set3DPresent(bool) {}
};

// The display of a real window through the platform layer.
class WindowDisplayDevice : public DisplayDevice
{
public:
    WindowDisplayDevice();
    ~WindowDisplayDevice() override;

    Platform::Result Open(Platform::Window* window) override;
    void Close() override;
    std::string Error() const override;
    Platform::Result GetDesktopMode(Platform::DisplayMode& mode) override;
    std::vector<Platform::DisplayMode> ListModes() override;
    int RefreshRate() override;
    Platform::Result SetWindowedMode(int width, int height) override;
    Platform::Result SetDisplayMode(int width, int height, int bitCount) override;
    Platform::Result CreatePrimary(Platform::SurfacePtr& primary, Platform::SurfacePtr* backBuffer) override;
    Platform::Result CreateSurface(int width, int height, Platform::SurfaceMemory memory,
                                   Platform::SurfacePtr& surface) override;
    Platform::Result Flip() override;
    Platform::Result Present() override;
    Platform::PixelRect ShownRect() const override;
    Platform::Result WaitForVerticalBlank() override;
    Platform::Result Create3DDevice(std::unique_ptr<Platform::Device3D>& device) override;
    void Set3DPresent(bool use3D) override { mDisplay.SetRendererPresent(use3D); }

    Platform::Display& GetDisplay() { return mDisplay; }

private:
    // The primary scaled as large as the client area allows, aspect kept, centred.
    void UpdatePresentationRect();

    Platform::Display mDisplay;
    Platform::Window* mWindow = nullptr;
    int mPrimaryWidth = 0;
    int mPrimaryHeight = 0;
    Platform::PixelRect mShownRect;
};

// Desktop parameters and failures the headless device reports.
struct HeadlessDisplayParams
{
    Platform::DisplayMode mDesktop{1024, 768, 32, 100};
    // Empty: 640x480, 800x600, 1024x768 and the desktop, each at 16 and 32 bits.
    std::vector<Platform::DisplayMode> mModes;
    Platform::Result mOpenResult = Platform::DD_OK;
    Platform::Result mSetModeResult = Platform::DD_OK;
    Platform::Result mCreatePrimaryResult = Platform::DD_OK;
    // Fails every surface creation after this many succeeded (-1: never).
    int mSurfacesBeforeFailure = -1;
};

// A display without a screen: surfaces in memory, presents counted.
class HeadlessDisplayDevice : public DisplayDevice
{
public:
    explicit HeadlessDisplayDevice(HeadlessDisplayParams params = HeadlessDisplayParams());

    Platform::Result Open(Platform::Window* window) override;
    void Close() override;
    std::string Error() const override { return mError; }
    Platform::Result GetDesktopMode(Platform::DisplayMode& mode) override;
    std::vector<Platform::DisplayMode> ListModes() override;
    int RefreshRate() override { return mParams.mDesktop.mRefreshRate; }
    Platform::Result SetWindowedMode(int width, int height) override;
    Platform::Result SetDisplayMode(int width, int height, int bitCount) override;
    Platform::Result CreatePrimary(Platform::SurfacePtr& primary, Platform::SurfacePtr* backBuffer) override;
    Platform::Result CreateSurface(int width, int height, Platform::SurfaceMemory memory,
                                   Platform::SurfacePtr& surface) override;
    Platform::Result Flip() override;
    Platform::Result Present() override;
    Platform::PixelRect ShownRect() const override;
    // Returns at once (a screen without refresh); tests that need a blocking one override it.
    Platform::Result WaitForVerticalBlank() override;

    HeadlessDisplayParams mParams;
    Platform::PixelFormat mFormat;
    bool mFormatValid = true;
    int mPrimaryWidth = 0;
    int mPrimaryHeight = 0;
    int mPresentCount = 0;
    int mFlipCount = 0;
    int mVerticalBlankWaits = 0;
    bool mFullScreen = false;  // the picture is scaled into the desktop
    Platform::SurfacePtr mPrimary;
    Platform::SurfacePtr mBackBuffer;

private:
    std::string mError;
    int mSurfaceCount = 0;
};
} // namespace Lumo

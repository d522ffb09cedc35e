/*
 * Implements the two screen backends behind DisplayDevice. The window device forwards to a
 * Platform::Display. After creating the primary, and before every flip or present, it refits the
 * primary into the window's client area with the shared FitPicture helper and keeps the result for
 * ShownRect. The headless device builds 16- or 32-bit surfaces in memory and returns the scripted
 * results of HeadlessDisplayParams. It counts surfaces, flips, presents and vertical-blank waits,
 * and scales a full-screen primary into the scripted desktop. In the headless device a mode call
 * sets the primary's size and format, so it comes before CreatePrimary.
 */
#include "framework/graphics/DisplayDevice.h"

#include "platform/Window.h"

#include <algorithm>
#include <utility>

namespace Lumo
{
using namespace Platform;

namespace
{
// The picture as large as the client area allows, aspect kept, centred. Integer arithmetic so
// that a client area of the picture's size shows it pixel for pixel.
PixelRect FitPicture(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight)
{
    int width = clientWidth;
    // First tries the full client width; long long keeps the product from overflowing int. Both
    // callers pass positive picture sizes, so the division is defined.
    int height = static_cast<int>(static_cast<long long>(clientWidth) * pictureHeight / pictureWidth);
    // Example: client 1280x720, picture 640x480. Height = 1280*480/640 = 960 > 720, so height
    // becomes 720 and width = 720*640/480 = 960. Left = (1280-960)/2 = 160, top = 0, giving {160,
    // 0, 1120, 720}.
    if (height > clientHeight)
    {
        height = clientHeight;
        width = static_cast<int>(static_cast<long long>(clientHeight) * pictureWidth / pictureHeight);
    }
    // Integer halving puts an odd leftover pixel on the right or bottom: a 321-pixel margin gives
    // left 160.
    const int left = (clientWidth - width) / 2;
    const int top = (clientHeight - height) / 2;
    return PixelRect{left, top, left + width, top + height};
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Window

WindowDisplayDevice::WindowDisplayDevice() = default;

WindowDisplayDevice::~WindowDisplayDevice() { Close(); }

Result WindowDisplayDevice::Open(Window* window)
{
    // Detaches from any earlier window first. mWindow is set only on success, so after a failed
    // open UpdatePresentationRect and Create3DDevice act as if there were no window.
    Close();
    if (window == nullptr)
        return DDERR_INVALIDPARAMS;
    const Result result = mDisplay.Open(*window);
    if (!Failed(result))
        mWindow = window;
    return result;
}

void WindowDisplayDevice::Close()
{
    mDisplay.Close();
    mWindow = nullptr;
}

std::string WindowDisplayDevice::Error() const { return mDisplay.Error(); }

// These three calls are static on Display and do not need an open window.
Result WindowDisplayDevice::GetDesktopMode(DisplayMode& mode) { return Display::GetDesktopMode(mode); }

std::vector<DisplayMode> WindowDisplayDevice::ListModes() { return Display::ListModes(); }

int WindowDisplayDevice::RefreshRate() { return Display::RefreshRate(); }

Result WindowDisplayDevice::SetWindowedMode(int width, int height)
{
    // A window shows the desktop's own pixels: a depth other than 16 or 32 bits cannot be used.
    PixelFormat desktop;
    const Result result = Display::GetDesktopFormat(desktop);
    if (Failed(result))
        return DDERR_INVALIDPIXELFORMAT;
    // Uses the desktop's own depth so that the primary matches the desktop's pixels.
    const Result modeResult = mDisplay.SetDisplayMode(width, height, desktop.mBitCount);
    if (Failed(modeResult))
        return modeResult;
    mPrimaryWidth = width;
    mPrimaryHeight = height;
    return mDisplay.SetFormat(desktop);
}

Result WindowDisplayDevice::SetDisplayMode(int width, int height, int bitCount)
{
    // The sizes change only on success, so after a failure the presentation rect still fits the
    // previous primary.
    const Result result = mDisplay.SetDisplayMode(width, height, bitCount);
    if (!Failed(result))
    {
        mPrimaryWidth = width;
        mPrimaryHeight = height;
    }
    return result;
}

Result WindowDisplayDevice::CreatePrimary(SurfacePtr& primary, SurfacePtr* backBuffer)
{
    const Result result = mDisplay.CreatePrimary(primary, backBuffer);
    // Known before the first present, so that mouse positions map from the start.
    UpdatePresentationRect();
    return result;
}

Result WindowDisplayDevice::CreateSurface(int width, int height, SurfaceMemory memory, SurfacePtr& surface)
{
    return mDisplay.CreateSurface(width, height, memory, surface);
}

void WindowDisplayDevice::UpdatePresentationRect()
{
    int clientWidth = 0, clientHeight = 0;
    if (mWindow != nullptr)
        mWindow->GetClientSize(clientWidth, clientHeight);
    // With no window, a minimised (zero-size) client area or no primary size yet, the shown rect
    // is the primary at the origin, unscaled, and null is passed to the display.
    if (clientWidth <= 0 || clientHeight <= 0 || mPrimaryWidth <= 0 || mPrimaryHeight <= 0)
    {
        mShownRect = PixelRect{0, 0, mPrimaryWidth, mPrimaryHeight};
        mDisplay.SetPresentationRect(nullptr);
        return;
    }
    mShownRect = FitPicture(clientWidth, clientHeight, mPrimaryWidth, mPrimaryHeight);
    mDisplay.SetPresentationRect(&mShownRect);
}

Result WindowDisplayDevice::Flip()
{
    // Refitted on every flip and present, so a window resize shows on the next frame.
    UpdatePresentationRect();
    return mDisplay.Flip();
}

Result WindowDisplayDevice::Present()
{
    UpdatePresentationRect();
    return mDisplay.Present();
}

PixelRect WindowDisplayDevice::ShownRect() const { return mShownRect; }

Result WindowDisplayDevice::WaitForVerticalBlank() { return mDisplay.WaitForVerticalBlank(); }

// ---------------------------------------------------------------------------------------------
// Headless

HeadlessDisplayDevice::HeadlessDisplayDevice(HeadlessDisplayParams params) : mParams(std::move(params)) {}

Result HeadlessDisplayDevice::Open(Window*)
{
    mError = Failed(mParams.mOpenResult) ? "the display cannot be opened" : "";
    // Resets the surface count, so mSurfacesBeforeFailure counts from each open.
    mSurfaceCount = 0;
    return mParams.mOpenResult;
}

void HeadlessDisplayDevice::Close()
{
    mPrimary.reset();
    mBackBuffer.reset();
}

Result HeadlessDisplayDevice::GetDesktopMode(DisplayMode& mode)
{
    mode = mParams.mDesktop;
    return DD_OK;
}

std::vector<DisplayMode> HeadlessDisplayDevice::ListModes()
{
    if (!mParams.mModes.empty())
        return mParams.mModes;
    // With desktop 1024x768 the added size duplicates one already there, leaving 3 sizes and 6
    // modes. With 1920x1080 there are 4 sizes and 8 modes, all at the desktop's refresh rate.
    std::vector<std::pair<int, int>> sizes = {{640, 480}, {800, 600}, {1024, 768}};
    sizes.emplace_back(mParams.mDesktop.mWidth, mParams.mDesktop.mHeight);
    // Sorting by width, then height, must come first, because std::unique drops only adjacent
    // duplicates.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    std::vector<DisplayMode> modes;
    for (const auto& size : sizes)
        for (int bits : {16, 32})
            modes.push_back(DisplayMode{size.first, size.second, bits, mParams.mDesktop.mRefreshRate});
    return modes;
}

Result HeadlessDisplayDevice::SetWindowedMode(int width, int height)
{
    const int bits = mParams.mDesktop.mBitCount;
    // A desktop of another depth, such as 24 bits, leaves mFormatValid false, so a later
    // CreatePrimary fails too.
    mFormatValid = bits == 16 || bits == 32;
    if (!mFormatValid)
        return DDERR_INVALIDPIXELFORMAT;
    mFormat = bits == 16 ? PixelFormat::Rgb565() : PixelFormat::Xrgb8888();
    mPrimaryWidth = width;
    mPrimaryHeight = height;
    mFullScreen = false;
    return DD_OK;
}

Result HeadlessDisplayDevice::SetDisplayMode(int width, int height, int bitCount)
{
    // The scripted failure is checked before the arguments are validated.
    if (Failed(mParams.mSetModeResult))
        return mParams.mSetModeResult;
    if (width <= 0 || height <= 0 || (bitCount != 16 && bitCount != 32))
        return DDERR_INVALIDMODE;
    mFormatValid = true;
    mFormat = bitCount == 16 ? PixelFormat::Rgb565() : PixelFormat::Xrgb8888();
    mPrimaryWidth = width;
    mPrimaryHeight = height;
    // Makes ShownRect scale the primary into the desktop.
    mFullScreen = true;
    return DD_OK;
}

Result HeadlessDisplayDevice::CreatePrimary(SurfacePtr& primary, SurfacePtr* backBuffer)
{
    if (Failed(mParams.mCreatePrimaryResult))
        return mParams.mCreatePrimaryResult;
    if (!mFormatValid)
        return DDERR_INVALIDPIXELFORMAT;
    // Each chain surface is made through CreateSurface, so it counts toward
    // mSurfacesBeforeFailure.
    mPrimary.reset();
    mBackBuffer.reset();
    const Result result = Surface::CreateFlipChain(
        [&](SurfacePtr& surface) {
            return CreateSurface(mPrimaryWidth, mPrimaryHeight, SurfaceMemory::Video, surface);
        },
        primary, backBuffer);
    if (Failed(result))
        return result;
    // The back buffer is kept only when the caller asked for one; Flip uses both.
    if (backBuffer != nullptr)
        mBackBuffer = *backBuffer;
    mPrimary = primary;
    return DD_OK;
}

Result HeadlessDisplayDevice::CreateSurface(int width, int height, SurfaceMemory memory, SurfacePtr& surface)
{
    // With a limit of 2, the first two successful creations pass and the third returns
    // DDERR_OUTOFMEMORY. Failures do not count, and -1 disables the check.
    if (mParams.mSurfacesBeforeFailure >= 0 && mSurfaceCount >= mParams.mSurfacesBeforeFailure)
        return DDERR_OUTOFMEMORY;
    const Result result = Surface::Create(width, height, mFormat, memory, surface);
    if (!Failed(result))
        ++mSurfaceCount;
    return result;
}

Result HeadlessDisplayDevice::Flip()
{
    const Result result = Surface::FlipChain(mPrimary, mBackBuffer);
    if (!Failed(result))
        ++mFlipCount;
    return result;
}

Result HeadlessDisplayDevice::Present()
{
    if (!mPrimary)
        return DDERR_INVALIDOBJECT;
    // A lost primary is reported and not counted as a present.
    if (mPrimary->IsLost())
        return DDERR_SURFACELOST;
    ++mPresentCount;
    return DD_OK;
}

PixelRect HeadlessDisplayDevice::ShownRect() const
{
    // Full screen scales the picture into the desktop, as the window device does.
    if (mFullScreen && mPrimaryWidth > 0 && mPrimaryHeight > 0 && mParams.mDesktop.mWidth > 0 &&
        mParams.mDesktop.mHeight > 0)
        return FitPicture(mParams.mDesktop.mWidth, mParams.mDesktop.mHeight, mPrimaryWidth, mPrimaryHeight);
    return PixelRect{0, 0, mPrimaryWidth, mPrimaryHeight};
}

Result HeadlessDisplayDevice::WaitForVerticalBlank()
{
    // Returns at once and only counts the call.
    ++mVerticalBlankWaits;
    return DD_OK;
}

Platform::Result DisplayDevice::Create3DDevice(std::unique_ptr<Platform::Device3D>& device)
{
    return Platform::CreateSoftwareDevice3D(device);
}

Platform::Result WindowDisplayDevice::Create3DDevice(std::unique_ptr<Platform::Device3D>& device)
{
    // A window device that was never opened, or whose open failed, falls back to the base class's
    // device.
    if (mWindow == nullptr)
        return DisplayDevice::Create3DDevice(device);
    return Platform::CreateWindowDevice3D(*mWindow, device);
}
} // namespace Lumo

#include "platform/Display.h"

#include "platform/SdlVideo.h"
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <tuple>

namespace Platform
{
namespace
{
Uint32 SdlPixelFormatOf(const PixelFormat& format)
{
    return SDL_MasksToPixelFormatEnum(format.mBitCount, format.mRedMask, format.mGreenMask, format.mBlueMask, 0);
}

uint64_t SteadyNanoseconds()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
} // namespace

Display::Display() = default;

Display::~Display()
{
    Close();
}

Result Display::Open(Window& window)
{
    Close();
    if (window.Renderer() == nullptr)
    {
        mError = "no renderer for the window: " + window.Error();
        return DDERR_GENERIC;
    }
    mWindow = &window;
    mError.clear();
    PixelFormat desktop;
    mFormat = Failed(GetDesktopFormat(desktop)) ? PixelFormat::Xrgb8888() : desktop;
    mModeWidth = mModeHeight = 0;
    mHasPresentationRect = false;
    mTextureStale = false;
    SDL_AddEventWatch(&Display::OnEvent, this);
    mWatching = true;
    return DD_OK;
}

void Display::Close()
{
    if (mWatching)
        SDL_DelEventWatch(&Display::OnEvent, this);
    mWatching = false;
    if (mTexture != nullptr)
        SDL_DestroyTexture(mTexture);
    mTexture = nullptr;
    mPrimary.reset();
    mBackBuffer.reset();
    {
        std::lock_guard<std::mutex> lock(mVideoSurfacesLock);
        mVideoSurfaces.clear();
    }
    mWindow = nullptr;
}

int Display::OnEvent(void* self, SDL_Event* event)
{
    // SDL resets the renderer when the device or its targets were lost: what lived there is gone.
    Display* display = static_cast<Display*>(self);
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET)
        display->MarkVideoSurfacesLost();
    if (event->type == SDL_WINDOWEVENT && event->window.event != SDL_WINDOWEVENT_MOVED &&
        event->window.event != SDL_WINDOWEVENT_ENTER && event->window.event != SDL_WINDOWEVENT_LEAVE &&
        event->window.event != SDL_WINDOWEVENT_FOCUS_GAINED && event->window.event != SDL_WINDOWEVENT_FOCUS_LOST)
        display->mWindowUncovered = true;  // exposed, shown, resized, restored: show in full again
    return 0;
}

void Display::MarkVideoSurfacesLost()
{
    mTextureStale = true;
    std::lock_guard<std::mutex> lock(mVideoSurfacesLock);
    for (const auto& weak : mVideoSurfaces)
        if (SurfacePtr surface = weak.lock())
            surface->MarkLost();
}

Result Display::GetDesktopMode(DisplayMode& mode)
{
    SdlVideo video;
    SDL_DisplayMode desktop;
    if (!video.IsOpen() || SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        return DDERR_GENERIC;
    mode.mWidth = desktop.w;
    mode.mHeight = desktop.h;
    // Depth as the original counts it: bytes per pixel for 16 and 32, so 24-bit colour in 32-bit
    // pixels is 32 and packed 24-bit stays 24.
    const int bytes = static_cast<int>(SDL_BYTESPERPIXEL(desktop.format));
    mode.mBitCount = bytes == 2 || bytes == 4 ? bytes * 8 : static_cast<int>(SDL_BITSPERPIXEL(desktop.format));
    mode.mRefreshRate = desktop.refresh_rate;
    return DD_OK;
}

Result Display::GetDesktopFormat(PixelFormat& format)
{
    SdlVideo video;
    SDL_DisplayMode desktop;
    if (!video.IsOpen() || SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        return DDERR_GENERIC;
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (!SDL_PixelFormatEnumToMasks(desktop.format, &bpp, &r, &g, &b, &a))
        return DDERR_INVALIDPIXELFORMAT;
    PixelFormat made{static_cast<int>(SDL_BYTESPERPIXEL(desktop.format)) * 8, r, g, b};
    if (!made.IsValid())
        return DDERR_INVALIDPIXELFORMAT;
    format = made;
    return DD_OK;
}

std::vector<DisplayMode> Display::ListModes()
{
    SdlVideo video;
    std::vector<std::pair<int, int>> sizes = {{640, 480}, {800, 600}, {1024, 768}};
    DisplayMode desktop;
    const bool haveDesktop = !Failed(GetDesktopMode(desktop));
    if (haveDesktop)
        sizes.emplace_back(desktop.mWidth, desktop.mHeight);
    if (video.IsOpen())
    {
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i)
        {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0)
                sizes.emplace_back(mode.w, mode.h);
        }
    }
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    std::vector<DisplayMode> modes;
    for (const auto& size : sizes)
        for (int bits : {16, 32})
            modes.push_back(DisplayMode{size.first, size.second, bits, haveDesktop ? desktop.mRefreshRate : 0});
    return modes;
}

int Display::RefreshRate()
{
    DisplayMode desktop;
    return Failed(GetDesktopMode(desktop)) ? 0 : desktop.mRefreshRate;
}

Result Display::SetFormat(const PixelFormat& format)
{
    if (!format.IsValid())
        return DDERR_INVALIDPIXELFORMAT;
    mFormat = format;
    return DD_OK;
}

Result Display::SetDisplayMode(int width, int height, int bitCount)
{
    if (width <= 0 || height <= 0 || (bitCount != 16 && bitCount != 32))
        return DDERR_INVALIDMODE;
    mModeWidth = width;
    mModeHeight = height;
    mFormat = bitCount == 16 ? PixelFormat::Rgb565() : PixelFormat::Xrgb8888();
    return DD_OK;
}

Result Display::RestoreDisplayMode()
{
    mModeWidth = mModeHeight = 0;
    PixelFormat desktop;
    mFormat = Failed(GetDesktopFormat(desktop)) ? PixelFormat::Xrgb8888() : desktop;
    return DD_OK;
}

void Display::GetPrimarySize(int& width, int& height) const
{
    if (mModeWidth > 0)
    {
        width = mModeWidth;
        height = mModeHeight;
        return;
    }
    width = height = 0;
    if (mWindow != nullptr)
        mWindow->GetClientSize(width, height);
}

Result Display::CreateSurface(int width, int height, SurfaceMemory memory, SurfacePtr& surface)
{
    const Result result = Surface::Create(width, height, mFormat, memory, surface);
    if (!Failed(result) && memory == SurfaceMemory::Video)
    {
        std::lock_guard<std::mutex> lock(mVideoSurfacesLock);
        mVideoSurfaces.erase(std::remove_if(mVideoSurfaces.begin(), mVideoSurfaces.end(),
                                            [](const std::weak_ptr<Surface>& w) { return w.expired(); }),
                             mVideoSurfaces.end());
        mVideoSurfaces.push_back(surface);
    }
    return result;
}

Result Display::CreatePrimary(SurfacePtr& primary, SurfacePtr* backBuffer)
{
    if (mWindow == nullptr)
        return DDERR_NOTINITIALIZED;
    mPrimary.reset();
    mBackBuffer.reset();
    int width = 0, height = 0;
    GetPrimarySize(width, height);
    const Result result = Surface::CreateFlipChain(
        [&](SurfacePtr& surface) { return CreateSurface(width, height, SurfaceMemory::Video, surface); }, primary,
        backBuffer);
    if (Failed(result))
        return result;
    if (backBuffer != nullptr)
        mBackBuffer = *backBuffer;
    mPrimary = primary;
    return DD_OK;
}

void Display::SetPresentationRect(const PixelRect* rect)
{
    const bool had = mHasPresentationRect;
    const PixelRect before = mPresentationRect;
    mHasPresentationRect = rect != nullptr && !rect->IsEmpty();
    if (mHasPresentationRect)
        mPresentationRect = *rect;
    if (had != mHasPresentationRect || !(before == mPresentationRect))
        mWindowUncovered = true;  // the picture moves: show it in full again
}

Result Display::Flip()
{
    const Result result = Surface::FlipChain(mPrimary, mBackBuffer);
    if (Failed(result))
        return result;
    return Show(*mPrimary);
}

Result Display::Present()
{
    if (!mPrimary)
        return DDERR_INVALIDOBJECT;
    if (mPrimary->IsLost())
        return DDERR_SURFACELOST;
    return Show(*mPrimary);
}

Result Display::DrawFrame(Surface& surface)
{
    SDL_Renderer* renderer = mWindow != nullptr ? mWindow->Renderer() : nullptr;
    if (renderer == nullptr)
        return DDERR_NOTINITIALIZED;
    if (mTextureStale.exchange(false) || mTextureWidth != surface.Width() || mTextureHeight != surface.Height() ||
        mTextureFormat != surface.Format())
    {
        if (mTexture != nullptr)
            SDL_DestroyTexture(mTexture);
        mTexture = nullptr;
    }
    if (mTexture == nullptr)
    {
        mTexture = SDL_CreateTexture(renderer, SdlPixelFormatOf(surface.Format()), SDL_TEXTUREACCESS_STREAMING,
                                     surface.Width(), surface.Height());
        if (mTexture == nullptr)
        {
            mError = SDL_GetError();
            return DDERR_OUTOFVIDEOMEMORY;
        }
        SDL_SetTextureScaleMode(mTexture, SDL_ScaleModeLinear);
        mTextureWidth = surface.Width();
        mTextureHeight = surface.Height();
        mTextureFormat = surface.Format();
    }
    LockedSurface locked;
    const Result lockResult = surface.Lock(locked);
    if (Failed(lockResult))
        return lockResult;
    const int updated = SDL_UpdateTexture(mTexture, nullptr, locked.mBits, locked.mPitch);
    surface.Unlock();
    if (updated != 0)
    {
        mError = SDL_GetError();
        return DDERR_GENERIC;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect dest{mPresentationRect.mLeft, mPresentationRect.mTop, mPresentationRect.Width(),
                  mPresentationRect.Height()};
    if (SDL_RenderCopy(renderer, mTexture, nullptr, mHasPresentationRect ? &dest : nullptr) != 0)
    {
        mError = SDL_GetError();
        return DDERR_GENERIC;
    }
    return DD_OK;
}

Result Display::Show(Surface& surface)
{
    // Only frames after a quiet spell are compared (and kept), so a running game pays nothing.
    const uint64_t now = SteadyNanoseconds();
    const bool quiet = now - mLastShowNs >= kQuietSpellMs * 1000000ull;
    mLastShowNs = now;
    const bool uncovered = mWindowUncovered.exchange(false);
    if (quiet && !uncovered && !mTextureStale && mTexture != nullptr && SameAsQuietFrame(surface))
    {
        ++mFramesLeftOut;
        return DD_OK;
    }
    const Result result = DrawFrame(surface);
    if (Failed(result))
    {
        mWindowUncovered = true;
        return result;
    }
    SDL_RenderPresent(mWindow->Renderer());
    ++mFramesShown;
    if (quiet)
        KeepQuietFrame(surface);
    else
        mQuietFrame.clear();
    return result;
}

bool Display::SameAsQuietFrame(Surface& surface)
{
    if (mQuietFrame.empty() || surface.Width() != mQuietWidth || surface.Height() != mQuietHeight ||
        !(surface.Format() == mQuietFormat))
        return false;
    LockedSurface locked;
    if (Failed(surface.Lock(locked)))
        return false;
    const size_t bytes = static_cast<size_t>(locked.mPitch) * static_cast<size_t>(locked.mHeight);
    const bool same = bytes == mQuietFrame.size() && std::memcmp(locked.mBits, mQuietFrame.data(), bytes) == 0;
    surface.Unlock();
    return same;
}

void Display::KeepQuietFrame(Surface& surface)
{
    mQuietFrame.clear();
    LockedSurface locked;
    if (Failed(surface.Lock(locked)))
        return;
    mQuietFrame.assign(locked.mBits, locked.mBits + static_cast<size_t>(locked.mPitch) * static_cast<size_t>(locked.mHeight));
    surface.Unlock();
    mQuietWidth = surface.Width();
    mQuietHeight = surface.Height();
    mQuietFormat = surface.Format();
}

Result Display::WaitForVerticalBlank()
{
    const int rate = RefreshRate();
    const uint64_t period = 1000000000ull / static_cast<uint64_t>(rate > 0 ? rate : 60);
    const uint64_t now = SteadyNanoseconds();
    const uint64_t next = (now / period + 1) * period;
    std::this_thread::sleep_for(std::chrono::nanoseconds(next - now));
    return DD_OK;
}

bool Display::IsLost() const
{
    std::lock_guard<std::mutex> lock(mVideoSurfacesLock);
    for (const auto& weak : mVideoSurfaces)
        if (SurfacePtr surface = weak.lock())
            if (surface->IsLost())
                return true;
    return false;
}

Result Display::RestoreAllSurfaces()
{
    std::lock_guard<std::mutex> lock(mVideoSurfacesLock);
    for (const auto& weak : mVideoSurfaces)
        if (SurfacePtr surface = weak.lock())
            surface->Restore();
    return DD_OK;
}

Result Display::ReadWindowPixels(const PixelRect& rect, std::vector<uint32_t>& argb)
{
    if (!mPrimary)
        return DDERR_INVALIDOBJECT;
    if (rect.IsEmpty())
        return DDERR_INVALIDRECT;
    // After a present the renderer's buffer is undefined: draw the frame again, unshown.
    const Result result = DrawFrame(*mPrimary);
    if (Failed(result))
        return result;
    argb.assign(static_cast<size_t>(rect.Width()) * static_cast<size_t>(rect.Height()), 0);
    SDL_Rect r{rect.mLeft, rect.mTop, rect.Width(), rect.Height()};
    if (SDL_RenderReadPixels(mWindow->Renderer(), &r, SDL_PIXELFORMAT_ARGB8888, argb.data(), rect.Width() * 4) != 0)
    {
        mError = SDL_GetError();
        return DDERR_GENERIC;
    }
    return DD_OK;
}
} // namespace Platform

/*
 * Presents a primary surface in an SDL window and answers desktop-mode queries. Open registers an
 * SDL event watch that marks tracked video-memory surfaces lost and flags the window as uncovered;
 * Close removes the watch and drops every cached resource. CreatePrimary builds the primary,
 * optionally with a back buffer, through CreateSurface, which records video-memory surfaces as
 * weak pointers under a mutex. Flip and Present both reach Show. Show either writes only the
 * changed regions into the window's pixel surface, diffing against a kept copy of the last sent
 * frame, or uploads the frame into a streaming texture and presents it through the renderer,
 * skipping repeats after a quiet spell.
 */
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
// Builds SDL's pixel-format enum from the bit count and the three colour masks, with no alpha
// mask; SDL answers SDL_PIXELFORMAT_UNKNOWN when no known format has those masks.
Uint32 SdlPixelFormatOf(const PixelFormat& format)
{
    return SDL_MasksToPixelFormatEnum(format.mBitCount, format.mRedMask, format.mGreenMask, format.mBlueMask, 0);
}

// Only differences and multiples of this value are used (Show's quiet-spell test,
// WaitForVerticalBlank's alignment), so the clock's epoch does not matter.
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
    // Removes the event watch before the object goes away, so SDL never calls OnEvent with a
    // dangling pointer.
    Close();
}

Result Display::Open(Window& window)
{
    // Reopening first tears down the previous attachment, including its event watch, primary and
    // cached frames.
    Close();
    if (!window.IsOpen())
    {
        mError = "the window is not open";
        return DDERR_GENERIC;
    }
    mWindow = &window;
    mError.clear();
    PixelFormat desktop;
    // Falls back to 32-bit XRGB when the desktop format cannot be read or is not a valid 16- or
    // 32-bit format.
    mFormat = Failed(GetDesktopFormat(desktop)) ? PixelFormat::Xrgb8888() : desktop;
    mModeWidth = mModeHeight = 0;
    mHasPresentationRect = false;
    mTextureStale = false;
    // OnEvent gets this object as its user data. mWatching records the registration so Close
    // removes it exactly once.
    SDL_AddEventWatch(&Display::OnEvent, this);
    mWatching = true;
    return DD_OK;
}

void Display::Close()
{
    if (mWatching)
        SDL_DelEventWatch(&Display::OnEvent, this);
    mWatching = false;
    DropTexture();
    ForgetSentFrame();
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
    // Moves, pointer enter/leave and focus changes leave the pixels on screen intact; every other
    // window event forces Show to send a whole frame next time.
    if (event->type == SDL_WINDOWEVENT && event->window.event != SDL_WINDOWEVENT_MOVED &&
        event->window.event != SDL_WINDOWEVENT_ENTER && event->window.event != SDL_WINDOWEVENT_LEAVE &&
        event->window.event != SDL_WINDOWEVENT_FOCUS_GAINED && event->window.event != SDL_WINDOWEVENT_FOCUS_LOST)
        display->mWindowUncovered = true;  // exposed, shown, resized, restored: show in full again
    // SDL ignores the return value of an event watch.
    return 0;
}

void Display::MarkVideoSurfacesLost()
{
    // Set before the loop, so DrawFrame rebuilds the texture even when no tracked surface is still
    // alive.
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
    // XRGB8888 has 4 bytes and 24 bits per pixel and reports 32; RGB565 has 2 bytes and reports
    // 16; packed RGB24 has 3 bytes and falls through to its 24 bits.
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
    // The bit count comes from bytes per pixel, so a 24-bit colour desktop in 32-bit pixels gives
    // 32; IsValid rejects the remaining cases.
    PixelFormat made{static_cast<int>(SDL_BYTESPERPIXEL(desktop.format)) * 8, r, g, b};
    if (!made.IsValid())
        return DDERR_INVALIDPIXELFORMAT;
    format = made;
    return DD_OK;
}

std::vector<DisplayMode> Display::ListModes()
{
    SdlVideo video;
    // These three sizes are always offered, even when video cannot be opened.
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
    // Sorting first lets unique drop every duplicate size, such as a desktop of 1024x768 that is
    // also a fixed size and a size the screen reports.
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
    // Only surfaces created afterwards use the new format.
    mFormat = format;
    return DD_OK;
}

// Records the size and picks the matching format; no SDL mode is changed. SetDisplayMode(640, 480,
// 16) gives a 640x480 RGB565 primary that Show scales into the window.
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
    // A zero mode width makes GetPrimarySize follow the window's client size again.
    mModeWidth = mModeHeight = 0;
    PixelFormat desktop;
    mFormat = Failed(GetDesktopFormat(desktop)) ? PixelFormat::Xrgb8888() : desktop;
    return DD_OK;
}

void Display::GetPrimarySize(int& width, int& height) const
{
    // mModeWidth alone decides; without a mode and without a window both results are 0.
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
    // Only video-memory surfaces are tracked, as weak pointers, so the display does not keep them
    // alive; expired entries are pruned on each insertion.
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
    // The old primary and back buffer are released first, so after a failure both members stay
    // empty.
    mPrimary.reset();
    mBackBuffer.reset();
    int width = 0, height = 0;
    GetPrimarySize(width, height);
    // Each surface of the chain is made through CreateSurface in video memory, so IsLost,
    // RestoreAllSurfaces and the reset watch cover them.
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
    // A null or empty rectangle means the whole window.
    mHasPresentationRect = rect != nullptr && !rect->IsEmpty();
    if (mHasPresentationRect)
        mPresentationRect = *rect;
    // Only a real change forces a whole frame; repeating the same rectangle keeps the diff against
    // the last sent frame. Turning the rectangle off leaves mPresentationRect as it was, so the
    // presence flag alone triggers it.
    if (had != mHasPresentationRect || !(before == mPresentationRect))
        mWindowUncovered = true;  // the picture moves: show it in full again
}

Result Display::Flip()
{
    // A failed flip shows nothing.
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

// mTextureRenderer is the renderer's lifetime token; when it has expired the texture already went
// with the renderer and is only forgotten, not destroyed.
void Display::DropTexture()
{
    // A texture of a renderer that is gone went with it.
    if (mTexture != nullptr && !mTextureRenderer.expired())
        SDL_DestroyTexture(mTexture);
    mTexture = nullptr;
    mTextureRenderer.reset();
}

void Display::ForgetSentFrame()
{
    // With mSentTo null the next ShowInWindowSurface treats its frame as whole.
    mSentFrame.clear();
    mSentRgb.clear();
    mSentTo = nullptr;
}

void Display::SetRendererPresent(bool useRenderer)
{
    if (useRenderer == mUseRenderer)
        return;
    // Neither the texture nor the sent-frame copy describes what the other path put on screen, so
    // both are dropped and a whole frame is forced.
    mUseRenderer = useRenderer;
    DropTexture();
    ForgetSentFrame();
    mWindowUncovered = true;
}

// Draws the frame into the renderer's target without presenting; Show presents it and
// ReadWindowPixels reads it back.
Result Display::DrawFrame(Surface& surface)
{
    SDL_Renderer* renderer = mWindow != nullptr ? mWindow->Renderer() : nullptr;
    if (renderer == nullptr)
        return DDERR_NOTINITIALIZED;
    if (mTexture != nullptr && mTextureRenderer.expired())
        mTexture = nullptr;
    // exchange clears the reset flag while testing it; a renderer reset or any change of the
    // surface's size or format rebuilds the texture.
    if (mTextureStale.exchange(false) || mTextureWidth != surface.Width() || mTextureHeight != surface.Height() ||
        mTextureFormat != surface.Format())
    {
        DropTexture();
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
        mTextureRenderer = mWindow->RendererLife();
        SDL_SetTextureScaleMode(mTexture, SDL_ScaleModeLinear);
        mTextureWidth = surface.Width();
        mTextureHeight = surface.Height();
        mTextureFormat = surface.Format();
    }
    LockedSurface locked;
    const Result lockResult = surface.Lock(locked);
    if (Failed(lockResult))
        return lockResult;
    // The whole texture is updated from the locked bits at the surface's own pitch; the surface is
    // unlocked before the result is checked, so a failure does not leave it locked.
    const int updated = SDL_UpdateTexture(mTexture, nullptr, locked.mBits, locked.mPitch);
    surface.Unlock();
    if (updated != 0)
    {
        mError = SDL_GetError();
        return DDERR_GENERIC;
    }
    // Clearing to black leaves bars around the presentation rectangle; without one, the null
    // destination stretches the texture over the whole target.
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
    if (!mUseRenderer)
    {
        bool leftOut = false;
        // exchange consumes the uncovered flag, so each event forces exactly one whole frame on
        // this path.
        const bool uncovered = mWindowUncovered.exchange(false);
        const Result result = ShowInWindowSurface(surface, uncovered, leftOut);
        if (!Failed(result))
        {
            ++(leftOut ? mFramesLeftOut : mFramesShown);
            return result;
        }
        // No surface to be had (a system without one): the renderer shows the frames instead.
        mUseRenderer = true;
        mWindowUncovered = true;
    }
    // Only frames after a quiet spell are compared (and kept), so a running game pays nothing.
    const uint64_t now = SteadyNanoseconds();
    // Last show at 1.0 s and now at 1.6 s: 600 ms is at least 500, so quiet; frames 16 ms apart
    // are never quiet. The first call compares with 0 and is quiet.
    const bool quiet = now - mLastShowNs >= kQuietSpellMs * 1000000ull;
    if (mTexture != nullptr && mTextureRenderer.expired())
        mTexture = nullptr;
    mLastShowNs = now;
    const bool uncovered = mWindowUncovered.exchange(false);
    // A frame is left out only when the previous show was quiet too, since a busy show clears
    // mQuietFrame; an idle program presenting once a second draws its first frame and skips the
    // identical ones after it.
    if (quiet && !uncovered && !mTextureStale && mTexture != nullptr && SameAsQuietFrame(surface))
    {
        ++mFramesLeftOut;
        return DD_OK;
    }
    const Result result = DrawFrame(surface);
    if (Failed(result))
    {
        // A failed draw leaves the screen unknown, so the next frame is drawn in full.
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

Result Display::ShowInWindowSurface(Surface& surface, bool force, bool& leftOut)
{
    leftOut = false;
    SDL_Surface* window = mWindow != nullptr ? mWindow->PixelSurface() : nullptr;
    if (window == nullptr)
    {
        mError = mWindow != nullptr ? mWindow->Error() : "no window";
        return DDERR_GENERIC;
    }
    // With an XRGB window the scaler writes straight into it; otherwise it goes through mScratch
    // and a conversion.
    const bool xrgbWindow = PixelFormat{window->format->BytesPerPixel * 8, window->format->Rmask,
                                        window->format->Gmask, window->format->Bmask} == PixelFormat::Xrgb8888();
    PixelRect place{0, 0, window->w, window->h};
    if (mHasPresentationRect)
        place = mPresentationRect;
    // The picture's part that lies inside the window.
    const PixelRect shown{std::max(place.mLeft, 0), std::max(place.mTop, 0), std::min(place.mRight, window->w),
                          std::min(place.mBottom, window->h)};
    // A picture wholly outside the window sends nothing, yet leftOut stays false, so Show counts
    // the frame as shown.
    if (shown.IsEmpty())
        return DD_OK;

    LockedSurface locked;
    const Result lockResult = surface.Lock(locked);
    if (Failed(lockResult))
        return lockResult;
    const PixelFormat& format = locked.mFormat;
    const int bytes = format.mBitCount / 8;
    const bool xrgbFrame = format == PixelFormat::Xrgb8888();
    const size_t frameBytes = static_cast<size_t>(locked.mPitch) * static_cast<size_t>(locked.mHeight);
    // Any change of window surface, window size, place, frame size, pitch or format makes the kept
    // copy useless for diffing, so the whole frame is sent.
    const bool whole = force || window != mSentTo || window->w != mSentToWidth || window->h != mSentToHeight ||
                       !(place == mSentRect) || mSentFrame.size() != frameBytes || locked.mWidth != mSentWidth ||
                       locked.mHeight != mSentHeight || locked.mPitch != mSentPitch || !(format == mSentFormat);
    std::vector<PixelRect> changed;
    if (whole)
        changed.push_back(PixelRect{0, 0, locked.mWidth, locked.mHeight});
    else
        changed = ChangedRects(mSentFrame.data(), locked.mBits, locked.mWidth, locked.mHeight, locked.mPitch, bytes);
    // No differences: the window is left untouched and the frame reported as left out.
    if (changed.empty())
    {
        surface.Unlock();
        leftOut = true;
        return DD_OK;
    }

    // The frame as sent, kept for the next comparison (and as 0x00RRGGBB for the scaler).
    if (whole)
    {
        // mSentRgb is reallocated, zeroed, only when the frame needs converting; an XRGB frame is
        // read from mSentFrame itself.
        mSentFrame.assign(locked.mBits, locked.mBits + frameBytes);
        mSentWidth = locked.mWidth;
        mSentHeight = locked.mHeight;
        mSentPitch = locked.mPitch;
        mSentFormat = format;
        if (!xrgbFrame)
            mSentRgb.assign(static_cast<size_t>(locked.mWidth) * static_cast<size_t>(locked.mHeight), 0);
    }
    const Uint32 frameFormat = SdlPixelFormatOf(format);
    for (const PixelRect& r : changed)
    {
        const size_t offset = static_cast<size_t>(r.mLeft) * static_cast<size_t>(bytes);
        const size_t length = static_cast<size_t>(r.Width()) * static_cast<size_t>(bytes);
        // For a partial frame only the changed rows are copied, so mSentFrame matches the new
        // frame; the conversion below then reads from that copy.
        if (!whole)  // a whole frame was taken above
            for (int y = r.mTop; y < r.mBottom; ++y)
            {
                const size_t row = static_cast<size_t>(y) * static_cast<size_t>(locked.mPitch) + offset;
                std::memcpy(mSentFrame.data() + row, locked.mBits + row, length);
            }
        if (!xrgbFrame)
            SDL_ConvertPixels(r.Width(), r.Height(), frameFormat,
                              mSentFrame.data() + static_cast<size_t>(r.mTop) * locked.mPitch + offset, locked.mPitch,
                              SDL_PIXELFORMAT_RGB888,
                              mSentRgb.data() + static_cast<size_t>(r.mTop) * locked.mWidth + r.mLeft, locked.mWidth * 4);
    }
    surface.Unlock();
    const uint32_t* rgb = xrgbFrame ? reinterpret_cast<const uint32_t*>(mSentFrame.data()) : mSentRgb.data();
    // An XRGB frame's pitch is counted in pixels: 2560 bytes becomes 640.
    const int rgbPitch = xrgbFrame ? mSentPitch / 4 : mSentWidth;

    mScaler.SetGeometry(mSentWidth, mSentHeight, place.Width(), place.Height());
    // The window surface is locked only when SDL requires it for direct pixel access.
    const bool mustLock = SDL_MUSTLOCK(window);
    if (mustLock && SDL_LockSurface(window) != 0)
    {
        mError = SDL_GetError();
        return DDERR_SURFACEBUSY;
    }
    if (whole)
    {
        // Black around the picture.
        const SDL_Rect bars[4] = {{0, 0, window->w, shown.mTop},
                                  {0, shown.mBottom, window->w, window->h - shown.mBottom},
                                  {0, shown.mTop, shown.mLeft, shown.Height()},
                                  {shown.mRight, shown.mTop, window->w - shown.mRight, shown.Height()}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0)
            {
                const size_t barBytes = static_cast<size_t>(bar.w) * window->format->BytesPerPixel;
                for (int y = bar.y; y < bar.y + bar.h; ++y)
                    std::memset(static_cast<uint8_t*>(window->pixels) + static_cast<size_t>(y) * window->pitch +
                                    static_cast<size_t>(bar.x) * window->format->BytesPerPixel,
                                0, barBytes);
            }
    }
    std::vector<SDL_Rect> sent;
    for (const PixelRect& r : changed)
    {
        // In the picture's own coordinates, cut to what the window shows of it.
        PixelRect part = mScaler.DestOf(r);
        part.mLeft = std::max(part.mLeft, shown.mLeft - place.mLeft);
        part.mTop = std::max(part.mTop, shown.mTop - place.mTop);
        part.mRight = std::min(part.mRight, shown.mRight - place.mLeft);
        part.mBottom = std::min(part.mBottom, shown.mBottom - place.mTop);
        if (part.IsEmpty())
            continue;
        // The picture's top-left corner in the window, which can lie outside it when place is
        // negative; part's clipping keeps every write within the window.
        uint8_t* origin = static_cast<uint8_t*>(window->pixels) + static_cast<ptrdiff_t>(place.mTop) * window->pitch +
                          static_cast<ptrdiff_t>(place.mLeft) * window->format->BytesPerPixel;
        if (xrgbWindow)
        {
            mScaler.Scale(rgb, rgbPitch, reinterpret_cast<uint32_t*>(origin), window->pitch / 4, part);
        }
        else
        {
            // Scaled into a picture-sized scratch, then converted into the window's format.
            mScratch.resize(static_cast<size_t>(place.Width()) * static_cast<size_t>(place.Height()));
            mScaler.Scale(rgb, rgbPitch, mScratch.data(), place.Width(), part);
            SDL_ConvertPixels(part.Width(), part.Height(), SDL_PIXELFORMAT_RGB888,
                              mScratch.data() + static_cast<size_t>(part.mTop) * place.Width() + part.mLeft,
                              place.Width() * 4, window->format->format,
                              origin + static_cast<ptrdiff_t>(part.mTop) * window->pitch +
                                  static_cast<ptrdiff_t>(part.mLeft) * window->format->BytesPerPixel,
                              window->pitch);
        }
        // Sent rectangles are in window coordinates.
        sent.push_back(SDL_Rect{place.mLeft + part.mLeft, place.mTop + part.mTop, part.Width(), part.Height()});
    }
    if (mustLock)
        SDL_UnlockSurface(window);
    // Recorded even when nothing is sent, for the next call's whole-frame test.
    mSentTo = window;
    mSentToWidth = window->w;
    mSentToHeight = window->h;
    mSentRect = place;
    if (whole)
        sent.assign(1, SDL_Rect{0, 0, window->w, window->h});
    if (sent.empty())
    {
        leftOut = true;
        return DD_OK;
    }
    if (SDL_UpdateWindowSurfaceRects(mWindow->Handle(), sent.data(), static_cast<int>(sent.size())) != 0)
    {
        mError = SDL_GetError();
        // After a failed update the screen is unknown, so the next frame is sent whole.
        ForgetSentFrame();
        return DDERR_GENERIC;
    }
    return DD_OK;
}

bool Display::SameAsQuietFrame(Surface& surface)
{
    // Size and format are compared before locking; any mismatch or an empty kept frame counts as
    // different.
    if (mQuietFrame.empty() || surface.Width() != mQuietWidth || surface.Height() != mQuietHeight ||
        !(surface.Format() == mQuietFormat))
        return false;
    LockedSurface locked;
    // A lock failure counts as different, so the frame is drawn.
    if (Failed(surface.Lock(locked)))
        return false;
    const size_t bytes = static_cast<size_t>(locked.mPitch) * static_cast<size_t>(locked.mHeight);
    const bool same = bytes == mQuietFrame.size() && std::memcmp(locked.mBits, mQuietFrame.data(), bytes) == 0;
    surface.Unlock();
    return same;
}

void Display::KeepQuietFrame(Surface& surface)
{
    // Cleared first, so a failed lock leaves nothing that could match later.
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
    // At 60 Hz the period is 16,666,666 ns; an unknown rate of 0 falls back to 60 Hz.
    const uint64_t period = 1000000000ull / static_cast<uint64_t>(rate > 0 ? rate : 60);
    const uint64_t now = SteadyNanoseconds();
    // Rounds up to the next multiple of the period: now 100,000,000 gives 7 periods, 116,666,662,
    // and a sleep of 16,666,662 ns.
    const uint64_t next = (now / period + 1) * period;
    std::this_thread::sleep_for(std::chrono::nanoseconds(next - now));
    return DD_OK;
}

bool Display::IsLost() const
{
    std::lock_guard<std::mutex> lock(mVideoSurfacesLock);
    // True when any tracked surface that is still alive is lost; with none tracked the result is
    // false.
    for (const auto& weak : mVideoSurfaces)
        if (SurfacePtr surface = weak.lock())
            if (surface->IsLost())
                return true;
    return false;
}

Result Display::RestoreAllSurfaces()
{
    std::lock_guard<std::mutex> lock(mVideoSurfacesLock);
    // Surface::Restore's result is not checked, so this returns DD_OK in every case.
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
    // The window-surface path re-sends the primary in full first, so the window holds its current
    // pixels before they are read.
    if (!mUseRenderer)
    {
        bool leftOut = false;
        const Result result = ShowInWindowSurface(*mPrimary, true, leftOut);
        if (Failed(result))
            return result;
        SDL_Surface* window = mWindow->PixelSurface();
        // The rectangle must lie wholly inside the window surface.
        if (window == nullptr || rect.mLeft < 0 || rect.mTop < 0 || rect.mRight > window->w || rect.mBottom > window->h)
            return DDERR_INVALIDRECT;
        argb.assign(static_cast<size_t>(rect.Width()) * static_cast<size_t>(rect.Height()), 0);
        const uint8_t* from = static_cast<const uint8_t*>(window->pixels) + static_cast<size_t>(rect.mTop) * window->pitch +
                              static_cast<size_t>(rect.mLeft) * window->format->BytesPerPixel;
        if (SDL_ConvertPixels(rect.Width(), rect.Height(), window->format->format, from, window->pitch,
                              SDL_PIXELFORMAT_ARGB8888, argb.data(), rect.Width() * 4) != 0)
        {
            mError = SDL_GetError();
            return DDERR_GENERIC;
        }
        return DD_OK;
    }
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

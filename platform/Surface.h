#pragma once

#include "platform/PixelRect.h"
#include "platform/SurfaceResult.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Memory surfaces in the display's 16- or 32-bit pixel formats, standing in for DirectDraw
// surfaces: lock for direct pixel access (pointer + pitch), blits with source colour keys and
// nearest-pixel stretching, colour fills. Surfaces are shared by reference (as the original
// counts references): whoever holds a SurfacePtr keeps the surface alive. A surface is used by
// one thread at a time; callers serialise with their own lock.
namespace Platform
{
struct PixelFormat
{
    int mBitCount = 0;  // 16 or 32
    uint32_t mRedMask = 0;
    uint32_t mGreenMask = 0;
    uint32_t mBlueMask = 0;

    static PixelFormat Rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
    static PixelFormat Rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
    static PixelFormat Bgr565() { return {16, 0x001F, 0x07E0, 0xF800}; }
    static PixelFormat Bgr555() { return {16, 0x001F, 0x03E0, 0x7C00}; }
    static PixelFormat Xrgb8888() { return {32, 0x00FF0000, 0x0000FF00, 0x000000FF}; }
    static PixelFormat Xbgr8888() { return {32, 0x000000FF, 0x0000FF00, 0x00FF0000}; }

    // 16 or 32 bits, three non-empty contiguous masks that do not overlap and fit the bit count.
    bool IsValid() const;
    // Blue in the low bits, red in the high ones (the common order the fast blitters assume).
    bool IsRgbOrdered() const { return mBlueMask < mGreenMask && mGreenMask < mRedMask; }
    int BytesPerPixel() const { return mBitCount / 8; }
    uint32_t ColorMask() const { return mRedMask | mGreenMask | mBlueMask; }
    // An 0xAARRGGBB colour to a pixel (each channel's top bits), and back (each channel widened by
    // repeating its top bits, alpha 255).
    uint32_t FromArgb(uint32_t argb) const;
    uint32_t ToArgb(uint32_t pixel) const;

    bool operator==(const PixelFormat& o) const
    {
        return mBitCount == o.mBitCount && mRedMask == o.mRedMask && mGreenMask == o.mGreenMask &&
               mBlueMask == o.mBlueMask;
    }
    bool operator!=(const PixelFormat& o) const { return !(*this == o); }
};

// System memory is never lost; video memory (the flip chain and surfaces asked for there) is lost
// when the renderer behind the display is reset, until restored.
enum class SurfaceMemory
{
    System,
    Video,
};

struct LockedSurface
{
    uint8_t* mBits = nullptr;  // first pixel of the first row
    int mPitch = 0;            // bytes from one row to the next (at least width x bytes per pixel)
    int mWidth = 0;
    int mHeight = 0;
    PixelFormat mFormat;
};

class Surface;
using SurfacePtr = std::shared_ptr<Surface>;

// Blt flags.
constexpr uint32_t BLT_KEYSRC = 0x00008000;  // skip source pixels matching the source colour key

class Surface
{
public:
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // DDERR_INVALIDPARAMS for a size below 1, DDERR_INVALIDPIXELFORMAT for an unusable format,
    // DDERR_TOOBIGSIZE beyond 16384 pixels a side, DDERR_OUTOFMEMORY. The pixels start black.
    static Result Create(int width, int height, const PixelFormat& format, SurfaceMemory memory,
                         SurfacePtr& surface);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const PixelFormat& Format() const { return mFormat; }
    SurfaceMemory Memory() const { return mMemory; }

    // The whole surface. DDERR_SURFACEBUSY when already locked, DDERR_SURFACELOST when lost.
    Result Lock(LockedSurface& locked);
    Result Unlock();  // DDERR_NOTLOCKED when not locked
    bool IsLocked() const { return mLocked; }

    // Copies the source rectangle to the destination rectangle of this surface (null: the whole
    // surface), stretching with the nearest source pixel when the sizes differ (steps of 16.16 from
    // the rectangle's left and top edges). With BLT_KEYSRC, source pixels matching the source's
    // colour key are left out. Both rectangles must lie inside their surfaces (no clipping:
    // DDERR_INVALIDRECT otherwise); the formats must be equal (DDERR_INVALIDPIXELFORMAT); neither
    // surface may be locked (DDERR_SURFACEBUSY) or lost (DDERR_SURFACELOST). The source may be
    // this surface, overlapping or not.
    Result Blt(const PixelRect* destRect, Surface* source, const PixelRect* sourceRect, uint32_t flags);
    // Fills the rectangle (null: everything) with a pixel value of the surface's format.
    Result Fill(const PixelRect* rect, uint32_t pixel);

    // Source colour key as a range of pixel values, compared per channel (the unused bits ignored);
    // the usual key is one value, low = high.
    void SetColorKey(uint32_t low, uint32_t high);
    void ClearColorKey();
    bool GetColorKey(uint32_t& low, uint32_t& high) const;

    bool IsLost() const { return mLost.load(); }
    void MarkLost() { mLost.store(true); }
    // The surface is usable again; its pixels are kept but the caller redraws them.
    Result Restore();

    // Exchanges the pixels of two surfaces of the same size and format (a flip).
    static bool SwapPixels(Surface& a, Surface& b);

    // A display's primary surface and, when backBuffer is given, its back buffer, each made by
    // make; on a failure neither is given out and make's result is returned.
    static Result CreateFlipChain(const std::function<Result(SurfacePtr&)>& make, SurfacePtr& primary,
                                  SurfacePtr* backBuffer);
    // Flips a chain: DDERR_NOTFLIPPABLE without both surfaces, DDERR_SURFACELOST when either is
    // lost, DDERR_SURFACEBUSY when they cannot swap (one is locked).
    static Result FlipChain(const SurfacePtr& primary, const SurfacePtr& backBuffer);

private:
    Surface() = default;
    bool Contains(const PixelRect& r) const;

    int mWidth = 0;
    int mHeight = 0;
    int mPitch = 0;
    PixelFormat mFormat;
    SurfaceMemory mMemory = SurfaceMemory::System;
    std::unique_ptr<uint8_t[]> mPixels;
    bool mLocked = false;
    bool mHasKey = false;
    uint32_t mKeyLow = 0;
    uint32_t mKeyHigh = 0;
    std::atomic<bool> mLost{false};
};
} // namespace Platform

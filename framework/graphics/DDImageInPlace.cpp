// The in-place drawing of DDImage: every operation that writes into the image's locked surface
// passes through the members here, which lock the surface and hand it to the blitter family, or
// copy surface to surface.
#include "framework/graphics/DDImage.h"

#include "framework/base/types/Color.h"
#include "framework/graphics/DDImageBlitters.h"
#include "framework/graphics/DDInterface.h"

#include <algorithm>
#include <cmath>

namespace Lumo
{
namespace
{
// The clipped destination rectangle of a blit and the matching source origin.
bool ClipBlit(const DDImage& dest, const Image& source, int& x, int& y, Rect& src)
{
    // Cuts the source rectangle to the source image, then its placement at (x, y) to the
    // destination image. The source origin moves by whatever was cut off the left and top.
    // Example: x = −5 with src (0,0,20,10) on a 100×100 image gives x = 0 and src (5,0,15,10).
    src = src.Intersection(Rect(0, 0, source.mWidth, source.mHeight));
    const Rect d = Rect(x, y, src.mWidth, src.mHeight).Intersection(Rect(0, 0, dest.mWidth, dest.mHeight));
    if (d.mWidth <= 0 || d.mHeight <= 0)
        return false;
    src = Rect(src.mX + d.mX - x, src.mY + d.mY - y, d.mWidth, d.mHeight);
    x = d.mX;
    y = d.mY;
    return true;
}

// Copies surface to surface; a locked destination is unlocked around the copy and locked again.
void SurfaceCopy(DDImage& dest, DDImage& source, const Platform::PixelRect& to, const Platform::PixelRect& from)
{
    Platform::Surface* target = dest.mSurface.get();
    Platform::Surface* origin = source.mSurface.get();
    // A surface is unlocked only when its lock count is above zero. If source and destination
    // share one surface, only the destination flag is set, so it is unlocked and locked once.
    const bool destLocked = dest.mLockCount > 0;
    const bool sourceLocked = source.mLockCount > 0 && origin != target;
    if (destLocked)
        target->Unlock();
    if (sourceLocked)
        origin->Unlock();
    // Source colour keying is requested only for images with mHasTrans.
    target->Blt(&to, origin, &from, source.mHasTrans ? Platform::BLT_KEYSRC : 0);
    // Relocking uses the lock description stored on each image, in the reverse order of the
    // unlocks; the lock counts are not changed.
    if (sourceLocked)
        origin->Lock(source.mLockedSurfaceDesc);
    if (destLocked)
        target->Lock(dest.mLockedSurfaceDesc);
}
} // namespace

void DDImage::NormalFillRect(const Rect& theRect, const Color& theColor)
{
    // Nothing is drawn when mNoReadBack is set or the lock fails. Each draw here locks, hands
    // mLockedSurfaceDesc to the blitter and unlocks, so the lock lasts only for the call.
    if (mNoReadBack || !LockSurface())
        return;
    DDImageBlitters::NormalFillRect(mLockedSurfaceDesc, theRect, theColor);
    UnlockSurface();
}

void DDImage::AdditiveFillRect(const Rect& theRect, const Color& theColor)
{
    if (mNoReadBack || !LockSurface())
        return;
    DDImageBlitters::AdditiveFillRect(mLockedSurfaceDesc, theRect, theColor);
    UnlockSurface();
}

void DDImage::NormalBlt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor)
{
    // Only memory images can be drawn; any other image type returns.
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    // Alpha flags are refreshed first, since the surface-copy test below reads mHasAlpha.
    source->UpdateAlphaFlags();
    const bool white = theColor == Color::White;
    DDImage* ddSource = dynamic_cast<DDImage*>(source);
    const bool sourceSurface = ddSource != nullptr && ddSource->mSurface;
    // Opaque or colour-keyed display images are copied surface to surface, unless that would read
    // video memory into system memory.
    if (white && !source->mHasAlpha && sourceSurface && !(source->mVolatile) &&
        !(ddSource->mSurface->Memory() == Platform::SurfaceMemory::Video && !mVideoMemory) && GetSurface() != nullptr)
    {
        int x = theX, y = theY;
        Rect src = theSrcRect;
        // An empty clipped area returns without drawing; the blitter path is not tried.
        if (ClipBlit(*this, *source, x, y, src))
            SurfaceCopy(*this, *ddSource, Platform::PixelRect{x, y, x + src.mWidth, y + src.mHeight},
                        Platform::PixelRect{src.mX, src.mY, src.mX + src.mWidth, src.mY + src.mHeight});
        return;
    }
    if (mNoReadBack || !LockSurface())
        return;
    // The last argument is true only for a white colour with a source that has no surface.
    DDImageBlitters::NormalBlt(mLockedSurfaceDesc, source, theX, theY, theSrcRect, theColor,
                               !sourceSurface && white);
    UnlockSurface();
}

void DDImage::BltMaskColors(const uint8_t* theMask, int theMaskWidth, int theMaskHeight, int theX, int theY,
                            const Rect& theSrcRect, const uint32_t* theColors)
{
    // When BltsInPlace is false, the MemoryImage version draws, unless the image is a 3D screen,
    // where nothing is drawn.
    if (!BltsInPlace())
    {
        if (!Is3DScreen())
            MemoryImage::BltMaskColors(theMask, theMaskWidth, theMaskHeight, theX, theY, theSrcRect, theColors);
        return;
    }
    if (mNoReadBack || !LockSurface())
        return;
    DDImageBlitters::NormalBltMaskColors(mLockedSurfaceDesc, theMask, theMaskWidth, theMaskHeight, theX, theY,
                                         theSrcRect, theColors);
    UnlockSurface();
    // After an in-place draw the image's non-surface data is dropped.
    DeleteAllNonSurfaceData();
}

void DDImage::BltMaskColorsPlaces(const MaskPlace* thePlaces, int theCount, const uint32_t* theColors)
{
    // Each place draws through BltMaskColors with the shared colours, so each takes its own lock;
    // a count of zero or less draws nothing.
    for (int i = 0; i < theCount; ++i)
    {
        const MaskPlace& place = thePlaces[i];
        BltMaskColors(place.mMask, place.mMaskWidth, place.mMaskHeight, place.mX, place.mY, place.mSrcRect,
                      theColors);
    }
}

void DDImage::AdditiveBlt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    if (source == nullptr || mNoReadBack || !LockSurface())
        return;
    DDImageBlitters::AdditiveBlt(mLockedSurfaceDesc, source, theX, theY, theSrcRect, theColor);
    UnlockSurface();
}

void DDImage::NormalBltMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    if (source == nullptr || mNoReadBack || !LockSurface())
        return;
    DDImageBlitters::NormalBltMirror(mLockedSurfaceDesc, source, theX, theY, theSrcRect, theColor);
    UnlockSurface();
}

void DDImage::AdditiveBltMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    if (source == nullptr || mNoReadBack || !LockSurface())
        return;
    DDImageBlitters::AdditiveBltMirror(mLockedSurfaceDesc, source, theX, theY, theSrcRect, theColor);
    UnlockSurface();
}

void DDImage::NormalDrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                             const Color& theColor)
{
    if (mNoReadBack || !LockSurface())
        return;
    DDImageBlitters::NormalDrawLine(mLockedSurfaceDesc, theStartX, theStartY, theEndX, theEndY, theColor);
    UnlockSurface();
}

void DDImage::AdditiveDrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                               const Color& theColor)
{
    if (mNoReadBack || !LockSurface())
        return;
    DDImageBlitters::AdditiveDrawLine(mLockedSurfaceDesc, theStartX, theStartY, theEndX, theEndY, theColor);
    UnlockSurface();
}

void DDImage::NormalDrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                               const Color& theColor)
{
    // Only a failed lock stops this draw.
    if (!LockSurface())
        return;
    DDImageBlitters::NormalDrawLineAA(mLockedSurfaceDesc, theStartX, theStartY, theEndX, theEndY, theColor);
    UnlockSurface();
}

void DDImage::AdditiveDrawLineAA(double, double, double, double, const Color&)
{
    // An additive anti-aliased line draws nothing.
}

void DDImage::InPlaceBltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                                const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode, double theRot,
                                float theRotCenterX, float theRotCenterY)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    if (source == nullptr || mNoReadBack || !LockSurface())
        return;
    DDImageBlitters::BltRotated(mLockedSurfaceDesc, source, theX, theY, theSrcRect, theClipRect, theColor,
                                theDrawMode, theRot, theRotCenterX, theRotCenterY);
    UnlockSurface();
}

void DDImage::InPlaceStretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                                const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode,
                                bool fastStretch)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    Rect dest = theDestRect;
    FRect src(theSrcRect.mX, theSrcRect.mY, theSrcRect.mWidth, theSrcRect.mHeight);
    // The clip here is the caller's rectangle alone; both drawing paths below clip again. A null
    // source or an empty result returns.
    if (source == nullptr || !DDImageBlitters::ClipStretch(theClipRect, dest, src))
        return;
    if (fastStretch)
    {
        DDImage* ddSource = dynamic_cast<DDImage*>(source);
        // A white normal stretch from a display image without alpha is copied surface to surface.
        // The two rectangles differ in size whenever the stretch scales, and the source corners
        // are truncated to whole pixels.
        if (ddSource != nullptr && theColor == Color::White && theDrawMode == DrawModeNormal)
        {
            ddSource->UpdateAlphaFlags();
            if (!ddSource->mHasAlpha && ddSource->GetSurface() != nullptr && GetSurface() != nullptr)
            {
                const auto left = static_cast<int>(src.mX), top = static_cast<int>(src.mY);
                SurfaceCopy(*this, *ddSource, Platform::PixelRect{dest.mX, dest.mY, dest.mX + dest.mWidth, dest.mY + dest.mHeight},
                            Platform::PixelRect{left, top, static_cast<int>(src.mX + src.mWidth),
                                                static_cast<int>(src.mY + src.mHeight)});
                return;
            }
        }
        if (!LockSurface())
            return;
        // The unclipped rectangles are passed, since StretchBlt clips them itself against the clip
        // within the surface.
        DDImageBlitters::StretchBlt(mLockedSurfaceDesc, source, theDestRect, theSrcRect, theClipRect, theColor,
                                    theDrawMode);
        UnlockSurface();
        return;
    }
    // Filtered: the stretch lands premultiplied in a scratch image of the clipped size, which is
    // then drawn in place.
    MemoryImage scratch(static_cast<ImageHost*>(nullptr));
    // The scratch image is exactly the clipped size and zeroed, so pixels the stretch doesn't
    // reach stay zero.
    scratch.Create(dest.mWidth, dest.mHeight);
    std::fill_n(scratch.GetBits(), scratch.GetPixelCount(), 0u);
    scratch.BitsChanged();
    // The destination rectangle is shifted by the clipped corner, so the clipped part lands at the
    // scratch origin. Example: theDestRect at x −10, width 100, clipped to x 0, width 90, goes
    // into the scratch at x −10, and the scratch bounds clip the rest. The stretch always uses
    // DrawModeNormal; theDrawMode applies only when the scratch is drawn in.
    scratch.MemoryImage::StretchBlt(source,
                                    Rect(theDestRect.mX - dest.mX, theDestRect.mY - dest.mY, theDestRect.mWidth,
                                         theDestRect.mHeight),
                                    theSrcRect, Rect(0, 0, dest.mWidth, dest.mHeight), theColor, DrawModeNormal, false);
    if (!LockSurface())
        return;
    // The scratch goes to the clipped corner, so its pixel (0,0) lands at dest.mX, dest.mY.
    DDImageBlitters::BltPremultiplied(mLockedSurfaceDesc, scratch.GetBits(), dest.mWidth, dest.mHeight, dest.mX,
                                      dest.mY, theDrawMode);
    UnlockSurface();
}

void DDImage::InPlaceStretchBltMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                                      const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    // Only a null source or a failed lock stops this draw; clipping happens inside
    // StretchBltMirror.
    if (source == nullptr || !LockSurface())
        return;
    DDImageBlitters::StretchBltMirror(mLockedSurfaceDesc, source, theDestRect, theSrcRect, theClipRect, theColor,
                                      theDrawMode);
    UnlockSurface();
}

void DDImage::InPlaceFillScanLinesWithCoverage(const ScanLineSpan* theSpans, int theSpanCount, const Color& theColor,
                                               const uint8_t* theCoverage, int theCoverX, int theCoverY,
                                               int theCoverWidth, int theCoverHeight)
{
    if (!LockSurface())
        return;
    DDImageBlitters::FillScanLinesWithCoverage(mLockedSurfaceDesc, theSpans, theSpanCount, theColor, theCoverage,
                                               theCoverX, theCoverY, theCoverWidth, theCoverHeight);
    UnlockSurface();
}
} // namespace Lumo

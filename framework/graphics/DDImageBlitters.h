#pragma once

#include "framework/base/types/Rect.h"
#include "framework/graphics/DrawTypes.h"

#include <cstdint>

namespace Platform
{
struct LockedSurface;
}

namespace Lumo
{
class Color;
class MemoryImage;

// The in-place drawing of display images: every operation writes straight into a locked 16- or
// 32-bit surface in its own pixel format. Surfaces of any other bit count are left alone. The
// caller locks and unlocks; these functions never allocate surfaces. Positions and rectangles
// are destination pixels; each function also keeps to the surface's own bounds, so a geometry
// the caller failed to clip can never write outside the pixels.
class DDImageBlitters
{
public:
    using Surface = Platform::LockedSurface;

    static void NormalFillRect(const Surface& theSurface, const Rect& theRect, const Color& theColor);
    static void AdditiveFillRect(const Surface& theSurface, const Rect& theRect, const Color& theColor);
    // Not for horizontal or vertical lines: the caller fills those as rectangles.
    static void NormalDrawLine(const Surface& theSurface, double theStartX, double theStartY, double theEndX,
                               double theEndY, const Color& theColor);
    static void AdditiveDrawLine(const Surface& theSurface, double theStartX, double theStartY, double theEndX,
                                 double theEndY, const Color& theColor);
    static void NormalDrawLineAA(const Surface& theSurface, double theStartX, double theStartY, double theEndX,
                                 double theEndY, const Color& theColor);
    // Draws nothing: anti-aliased lines have no additive form on surfaces.
    static void AdditiveDrawLineAA(const Surface& theSurface, double theStartX, double theStartY, double theEndX,
                                   double theEndY, const Color& theColor);

    // The source rectangle of theImage drawn with its top-left at (theX, theY). NormalBlt reads a
    // volatile source's own pixels when theDirectAllowed (the source has no surface of its own and
    // the tint is white); otherwise it blends from the source's native and run-length data, or
    // copies an opaque or colour-keyed source.
    static void NormalBlt(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                          const Rect& theSrcRect, const Color& theColor, bool theDirectAllowed);
    static void AdditiveBlt(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                            const Rect& theSrcRect, const Color& theColor);
    // The two blits at each place in turn, set up once for the series.
    static void NormalBltPlaces(const Surface& theSurface, MemoryImage* theImage, const ImagePlace* thePlaces,
                                int theCount, const Color& theColor, bool theDirectAllowed);
    static void AdditiveBltPlaces(const Surface& theSurface, MemoryImage* theImage, const ImagePlace* thePlaces,
                                  int theCount, const Color& theColor);
    // theSrcRect of a mask of bytes (theMaskWidth x theMaskHeight, row after row) drawn at (theX,
    // theY) as NormalBlt with white draws the image whose pixels are theColors[byte].
    static void NormalBltMaskColors(const Surface& theSurface, const uint8_t* theMask, int theMaskWidth,
                                    int theMaskHeight, int theX, int theY, const Rect& theSrcRect,
                                    const uint32_t* theColors);
    // As the plain blits with the columns written right to left.
    static void NormalBltMirror(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                                const Rect& theSrcRect, const Color& theColor);
    static void AdditiveBltMirror(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                                  const Rect& theSrcRect, const Color& theColor);

    // Rotated, bilinearly sampled blit, clipped to theClipRect (the set-up of the memory images'
    // rotated blit); mode 0 blends, any other mode adds.
    static void BltRotated(const Surface& theSurface, MemoryImage* theImage, float theX, float theY,
                           const Rect& theSrcRect, const Rect& theClipRect, const Color& theColor,
                           DrawMode theDrawMode, double theRot, float theRotCenterX, float theRotCenterY);

    // Nearest-texel stretches of the source rectangle onto theDestRect, clipped to theClipRect.
    // Mode 0 blends, mode 1 adds, other modes draw nothing.
    static void StretchBlt(const Surface& theSurface, MemoryImage* theImage, const Rect& theDestRect,
                           const Rect& theSrcRect, const Rect& theClipRect, const Color& theColor,
                           DrawMode theDrawMode);
    static void StretchBltMirror(const Surface& theSurface, MemoryImage* theImage, const Rect& theDestRect,
                                 const Rect& theSrcRect, const Rect& theClipRect, const Color& theColor,
                                 DrawMode theDrawMode);
    // The stretch clips: theDestRect cut by theClipRect, the source cut in proportion (mirrored:
    // from the other side). False when nothing is left to draw.
    static bool ClipStretch(const Rect& theClipRect, Rect& theDestRect, FRect& theSrcRect);
    static bool ClipStretchMirror(const Rect& theClipRect, Rect& theDestRect, FRect& theSrcRect);

    // Premultiplied 0xAARRGGBB pixels (as a filtered stretch leaves them in an image cleared to
    // 0) drawn at (theX, theY): mode 0 adds each colour to the destination weighted by 256 - alpha,
    // mode 1 adds it saturating. The colour is not premultiplied again.
    static void BltPremultiplied(const Surface& theSurface, const uint32_t* theBits, int theWidth, int theHeight,
                                 int theX, int theY, DrawMode theDrawMode);

    // Spans blended with the colour, its alpha scaled per pixel by the coverage map whose
    // top-left is (theCoverX, theCoverY); theCoverWidth bytes per map row. The mode is not read.
    static void FillScanLinesWithCoverage(const Surface& theSurface, const ScanLineSpan* theSpans, int theSpanCount,
                                          const Color& theColor, const uint8_t* theCoverage, int theCoverX,
                                          int theCoverY, int theCoverWidth, int theCoverHeight);
};
} // namespace Lumo

/*
 * Holds the base behaviour of every image: cel-grid geometry, animation lookup, and drawing
 * operations that either do nothing or reduce to simpler ones. DrawRect becomes four FillRects and
 * FillScanLines becomes one-row FillRects. BltMatrices calls BltMatrix once per quad, and
 * BltPlaces calls Blt once per place. So a derived image that overrides the primitives gets these
 * compound operations through them. The copy constructor and CopyAttributes give each image its
 * own copy of the FrameAnimation.
 */
#include "framework/graphics/Image.h"

#include "framework/graphics/FrameAnimation.h"
#include "framework/graphics/MatrixQuad.h"

namespace Lumo
{
Image::Image() = default;

Image::Image(const Image& other)
    : mWidth(other.mWidth), mHeight(other.mHeight), mCelRows(other.mCelRows), mCelCols(other.mCelCols),
      mCelCount(other.mCelCount)
{
    // Each copy owns a separate FrameAnimation, so destroying one image leaves the other's
    // animation alive.
    if (other.mFrameAnim)
        mFrameAnim = std::make_unique<FrameAnimation>(*other.mFrameAnim);
}

Image::~Image() = default;

// A grid of no rows or columns (a damaged manifest) counts as one cel across the whole image
// rather than dividing by zero.
int Image::GetCelWidth() const { return mCelCols > 0 ? mWidth / mCelCols : mWidth; }

// Uses the same fallback as GetCelWidth: no rows means one cel spanning the whole height.
int Image::GetCelHeight() const { return mCelRows > 0 ? mHeight / mCelRows : mHeight; }

Rect Image::GetCelRect(int theCel) const
{
    // One column at least, so the modulo and division below never divide by zero.
    int cols = mCelCols > 0 ? mCelCols : 1;
    int w = GetCelWidth();
    int h = GetCelHeight();
    // With 4 columns of 32 by 16 pixels, cel 6 is column 2, row 1, so the result is (64, 16, 32,
    // 16).
    return Rect(w * (theCel % cols), h * (theCel / cols), w, h);
}

// Without an animation every time shows cel 0.
int Image::GetAnimCel(int theTime) const { return mFrameAnim ? mFrameAnim->GetCel(theTime) : 0; }

Rect Image::GetAnimCelRect(int theTime) const { return GetCelRect(GetAnimCel(theTime)); }

// other must not be null. When it has no animation this image's own animation is dropped too, so
// the two end up alike.
void Image::CopyAttributes(const Image* other)
{
    mCelRows = other->mCelRows;
    mCelCols = other->mCelCols;
    mCelCount = other->mCelCount;
    if (other->mFrameAnim)
        mFrameAnim = std::make_unique<FrameAnimation>(*other->mFrameAnim);
    else
        mFrameAnim.reset();
}

// The base has no pixels to fill and reports false.
bool Image::FillPolygon3D(const Point*, int, const Rect&, const Color&, DrawMode, int, int) { return false; }

// The compound operations below route through this; a derived image that fills pixels makes them
// work.
void Image::FillRect(const Rect&, const Color&, DrawMode) {}

// Covers (w + 1) x (h + 1) pixels; the sides leave out the corner pixels the edges already drew.
void Image::DrawRect(const Rect& theRect, const Color& theColor, DrawMode theDrawMode)
{
    const int x = theRect.mX;
    const int y = theRect.mY;
    const int w = theRect.mWidth;
    const int h = theRect.mHeight;
    // For (10, 10, 5, 3): the top row is x 10 to 15 at y 10, the bottom at y 13, and the sides
    // cover y 11 to 12 at x 10 and x 15.
    FillRect(Rect(x, y, w + 1, 1), theColor, theDrawMode);
    FillRect(Rect(x, y + h, w + 1, 1), theColor, theDrawMode);
    FillRect(Rect(x, y + 1, 1, h - 1), theColor, theDrawMode);
    FillRect(Rect(x + w, y + 1, 1, h - 1), theColor, theDrawMode);
}

void Image::ClearRect(const Rect&) {}

void Image::DrawLine(double, double, double, double, const Color&, DrawMode) {}

void Image::DrawLineAA(double, double, double, double, const Color&, DrawMode) {}

void Image::FillScanLines(const ScanLineSpan* theSpans, int theSpanCount, const Color& theColor,
                          DrawMode theDrawMode)
{
    // Each span becomes a FillRect one pixel high.
    for (int i = 0; i < theSpanCount; ++i)
        FillRect(Rect(theSpans[i].mX, theSpans[i].mY, theSpans[i].mWidth, 1), theColor, theDrawMode);
}

void Image::FillScanLinesWithCoverage(const ScanLineSpan*, int, const Color&, DrawMode, const uint8_t*, int,
                                      int, int, int)
{
}

void Image::Blt(Image*, int, int, const Rect&, const Color&, DrawMode) {}

void Image::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode) {}

void Image::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode, double, float,
                       float)
{
}

void Image::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, DrawMode, bool) {}

void Image::BltMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, DrawMode, const Rect&,
                      bool)
{
}

void Image::BltTrianglesTex(Image*, const TriangleVertex (*)[3], int, const Rect&, const Color&, DrawMode,
                            float, float, bool)
{
}

void Image::BltMatrices(Image* theImage, const MatrixQuad* theQuads, int theCount, float tx, float ty,
                        const Rect& theClipRect, bool theColorize, DrawMode theDrawMode, const Rect& theSrcRect,
                        bool blend)
{
    // A count of 0 draws nothing and never reads theQuads.
    for (int i = 0; i < theCount; ++i)
    {
        const MatrixQuad& q = theQuads[i];
        BltMatrix(theImage, q.mX + tx, q.mY + ty, q.mMatrix, theClipRect,
                  theColorize ? q.mColor : Color(255, 255, 255), theDrawMode, theSrcRect, blend);
    }
}

void Image::BltMirror(Image*, int, int, const Rect&, const Color&, DrawMode) {}

void Image::StretchBltMirror(Image*, const Rect&, const Rect&, const Rect&, const Color&, DrawMode, bool) {}
// The base keeps no rows to fetch.
void Image::PrefetchRect(const Rect&) {}

void Image::BltPlaces(Image* theImage, const ImagePlace* thePlaces, int theCount, const Color& theColor,
                      DrawMode theDrawMode)
{
    // Each place is drawn with its own source rectangle.
    for (int i = 0; i < theCount; ++i)
        Blt(theImage, thePlaces[i].mX, thePlaces[i].mY, thePlaces[i].mSrcRect, theColor, theDrawMode);
}
} // namespace Lumo

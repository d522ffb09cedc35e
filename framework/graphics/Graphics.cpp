/*
 * Implements the drawing context. Each call maps the caller's coordinates by the float
 * translation, truncating toward zero, cuts the work to the clip rectangle, picks the image colour
 * and hands one operation to the destination image. All state lives in the GraphicsState base:
 * PushState copies that part onto a list and PopState copies it back. Image draws first require
 * the source rectangle to lie inside the image. Integer blits are clipped here, while stretched,
 * float, rotated and matrix draws pass the clip down to the image. DrawTransformed routes a
 * Transform to the cheapest of these, and DrawImageBox builds a nine-part box from plain draws on
 * clipped copies of the context.
 */
#include "framework/graphics/Graphics.h"

#include "framework/base/types/Matrix.h"
#include "framework/base/types/Transform.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MatrixQuad.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace Lumo
{
namespace
{
// The destination of a context made without an image: 0 x 0, and drawing into it does nothing.
Image& EmptyImage()
{
    static Image sEmptyImage;
    return sEmptyImage;
}

const Color& OpaqueWhite()
{
    static const Color sWhite(255, 255, 255, 255);
    return sWhite;
}

// A source rectangle must lie inside its image, so that no blitter reads outside the pixels
// (a damaged frame map can name cels that do not exist).
bool SourceInside(const Image* theImage, const Rect& theSrcRect)
{
    // Sizes must be non-negative, and each end is summed in 64 bits so a large x plus width cannot
    // wrap below the image size. For example, a 100-wide image accepts x 60 with width 40 and
    // refuses x 61 with width 40.
    return theSrcRect.mX >= 0 && theSrcRect.mY >= 0 && theSrcRect.mWidth >= 0 && theSrcRect.mHeight >= 0 &&
           static_cast<int64_t>(theSrcRect.mX) + theSrcRect.mWidth <= theImage->mWidth &&
           static_cast<int64_t>(theSrcRect.mY) + theSrcRect.mHeight <= theImage->mHeight;
}

Rect WholeImage(const Image* theImage) { return Rect(0, 0, theImage->mWidth, theImage->mHeight); }
} // namespace

Graphics::Graphics(Image* theDestImage)
{
    // A null image falls back to the shared empty image, so no later call has to test mDestImage.
    mDestImage = theDestImage ? theDestImage : &EmptyImage();
    mClipRect = Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight);
    mIs3D = theDestImage != nullptr && DDImage::Is3DScreenImage(theDestImage);
}

// Only the GraphicsState base is copied, so the new context's mStateStack starts empty.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

Graphics* Graphics::Create() { return new Graphics(*this); }

// The list holds GraphicsState, so *this is sliced and the saved copy carries no stack of its own.
void Graphics::PushState() { mStateStack.push_back(*this); }

void Graphics::PopState()
{
    // An unmatched PopState is ignored instead of reading an empty list.
    if (mStateStack.empty())
        return;
    // Restores every state field at once, including the clip, translation and colour.
    CopyFrom(&mStateStack.back());
    mStateStack.pop_back();
}

void Graphics::SetScale(float theScaleX, float theScaleY, float theOrigX, float theOrigY)
{
    mScaleX = theScaleX;
    mScaleY = theScaleY;
    mScaleOrigX = theOrigX;
    mScaleOrigY = theOrigY;
}

void Graphics::Translate(int theTransX, int theTransY)
{
    // Integer moves accumulate onto the float translation, so nested Translate calls add up until
    // a PopState undoes them.
    mTransX += static_cast<float>(theTransX);
    mTransY += static_cast<float>(theTransY);
}

// Truncated toward zero, not floored: a translation of -0.5 leaves 0 at 0.
int Graphics::TransX(int theX) const { return static_cast<int>(static_cast<double>(theX) + mTransX); }

int Graphics::TransY(int theY) const { return static_cast<int>(static_cast<double>(theY) + mTransY); }

// Without colourising, images are drawn with opaque white instead of the current colour.
Color Graphics::ImageColor() const { return mColorizeImages ? mColor : OpaqueWhite(); }

void Graphics::ClearClipRect() { mClipRect = WholeImage(mDestImage); }

void Graphics::SetClipRect(int theX, int theY, int theWidth, int theHeight)
{
    // Replaces the clip rather than narrowing it, so it can widen a clip that ClipRect has shrunk.
    mClipRect = Rect(TransX(theX), TransY(theY), theWidth, theHeight).Intersection(WholeImage(mDestImage));
}

void Graphics::SetClipRect(const Rect& theRect) { SetClipRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight); }

void Graphics::ClipRect(int theX, int theY, int theWidth, int theHeight)
{
    // Intersects with the current clip, so the clip only shrinks until SetClipRect or
    // ClearClipRect.
    mClipRect = Rect(TransX(theX), TransY(theY), theWidth, theHeight).Intersection(mClipRect);
}

void Graphics::ClipRect(const Rect& theRect) { ClipRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight); }

void Graphics::FillRect(int theX, int theY, int theWidth, int theHeight)
{
    // A fully transparent colour draws nothing, so the image is never called.
    if (mColor.mAlpha == 0)
        return;
    // For example, with translation (10, 5), FillRect(0, 0, 4, 4) on a clip of (0, 0, 12, 12)
    // fills (10, 5, 2, 4).
    Rect rect = Rect(TransX(theX), TransY(theY), theWidth, theHeight).Intersection(mClipRect);
    mDestImage->FillRect(rect, mColor, mDrawMode);
}

void Graphics::FillRect(const Rect& theRect) { FillRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight); }

void Graphics::DrawRect(int theX, int theY, int theWidth, int theHeight)
{
    if (mColor.mAlpha == 0)
        return;
    Rect outer(TransX(theX), TransY(theY), theWidth + 1, theHeight + 1);
    // If the whole (width + 1) x (height + 1) outline lies inside the clip, the image draws it in
    // one call; otherwise four clipped fills build it.
    if (outer.Intersection(mClipRect) == outer)
    {
        mDestImage->DrawRect(Rect(outer.mX, outer.mY, theWidth, theHeight), mColor, mDrawMode);
        return;
    }
    // The top and bottom rows take the full width + 1, and the sides run between them for height -
    // 1 pixels, so no corner is filled twice.
    FillRect(theX, theY, theWidth + 1, 1);
    FillRect(theX, theY + theHeight, theWidth + 1, 1);
    FillRect(theX, theY + 1, 1, theHeight - 1);
    FillRect(theX + theWidth, theY + 1, 1, theHeight - 1);
}

void Graphics::DrawRect(const Rect& theRect) { DrawRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight); }

void Graphics::DrawLine(int theStartX, int theStartY, int theEndX, int theEndY)
{
    // The translation is added in double without truncating, so the line ends keep any fractional
    // translation.
    double x1 = static_cast<double>(theStartX) + mTransX;
    double y1 = static_cast<double>(theStartY) + mTransY;
    double x2 = static_cast<double>(theEndX) + mTransX;
    double y2 = static_cast<double>(theEndY) + mTransY;
    // ClipLine rewrites the four ends in place; false means nothing of the line is drawn.
    if (ClipLine(x1, y1, x2, y2))
        mDestImage->DrawLine(x1, y1, x2, y2, mColor, mDrawMode);
}

// The right and bottom edges clip to the last pixel inside. Every division has a non-zero
// divisor: each runs only when the two ends lie on opposite sides of an edge.
bool Graphics::ClipLine(double& theStartX, double& theStartY, double& theEndX, double& theEndY)
{
    double x1 = theStartX;
    double y1 = theStartY;
    double x2 = theEndX;
    double y2 = theEndY;
    const double left = mClipRect.mX;
    const double right = static_cast<double>(mClipRect.mX) + mClipRect.mWidth;
    const double top = mClipRect.mY;
    const double bottom = static_cast<double>(mClipRect.mY) + mClipRect.mHeight;

    // Ordering the ends by x means only the first end can lie left of the clip and only the second
    // past its right edge.
    if (x2 < x1)
    {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 < left)
    {
        if (x2 < left)
            return false;
        // Slope times the distance to the edge: a line from (-10, 0) to (10, 20) gets y1 = 0 + 1 *
        // 10 = 10 at x 0.
        y1 += (y2 - y1) / (x2 - x1) * (left - x1);
        x1 = left;
    }
    if (x2 >= right)
    {
        if (x1 >= right)
            return false;
        // The right edge itself is outside, so the end moves to right - 1, the last column inside.
        const double r = right - 1;
        y2 += (y2 - y1) / (x2 - x1) * (r - x2);
        x2 = r;
    }
    // The ends are reordered by y for the vertical tests, just as they were by x for the
    // horizontal ones.
    if (y2 < y1)
    {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 < top)
    {
        if (y2 < top)
            return false;
        x1 += (x2 - x1) / (y2 - y1) * (top - y1);
        y1 = top;
    }
    if (y2 >= bottom)
    {
        // A start that reaches any fraction into the bottom edge counts as past it. With bottom
        // 10, a y1 of 9.5 rounds up to 10 and the line is dropped, while a y1 of 9 is kept.
        if (std::ceil(y1) >= bottom)
            return false;
        const double b = bottom - 1;
        x2 += (x2 - x1) / (y2 - y1) * (b - y2);
        y2 = b;
    }
    theStartX = x1;
    theStartY = y1;
    theEndX = x2;
    theEndY = y2;
    return true;
}

void Graphics::DrawImage(Image* theImage, int theX, int theY)
{
    if (!theImage)
        return;
    const int x = TransX(theX);
    const int y = TransY(theY);
    // The whole image is placed at the translated point and cut to the clip. The source offset is
    // how far the clip moved the corner: an image at x -3 with a clip from 0 draws at 0 from
    // source x 3.
    Rect clipped = Rect(x, y, theImage->mWidth, theImage->mHeight).Intersection(mClipRect);
    if (clipped.mWidth <= 0 || clipped.mHeight <= 0)
        return;
    mDestImage->Blt(theImage, clipped.mX, clipped.mY,
                    Rect(clipped.mX - x, clipped.mY - y, clipped.mWidth, clipped.mHeight), ImageColor(), mDrawMode);
}

bool Graphics::PlaceClipped(int theX, int theY, const Rect& theSrcRect, ImagePlace& thePlace) const
{
    const int x = TransX(theX);
    const int y = TransY(theY);
    // Works like the whole-image DrawImage, but the clip offset is added to the given source
    // rectangle's corner.
    const Rect clipped = Rect(x, y, theSrcRect.mWidth, theSrcRect.mHeight).Intersection(mClipRect);
    if (clipped.mWidth <= 0 || clipped.mHeight <= 0)
        return false;
    thePlace = {clipped.mX, clipped.mY,
                Rect(theSrcRect.mX + clipped.mX - x, theSrcRect.mY + clipped.mY - y, clipped.mWidth, clipped.mHeight)};
    return true;
}

void Graphics::DrawImage(Image* theImage, int theX, int theY, const Rect& theSrcRect)
{
    ImagePlace place;
    // A source outside the image is refused before any placement is computed.
    if (!theImage || !SourceInside(theImage, theSrcRect) || !PlaceClipped(theX, theY, theSrcRect, place))
        return;
    mDestImage->Blt(theImage, place.mX, place.mY, place.mSrcRect, ImageColor(), mDrawMode);
}

void Graphics::DrawImagePlaces(Image* theImage, ImagePlace* thePlaces, int theCount)
{
    if (!theImage)
        return;
    int kept = 0;
    for (int i = 0; i < theCount; ++i)
    {
        // Each place is copied before it is overwritten, because kept never passes i and its slot
        // may be the one just read.
        const ImagePlace place = thePlaces[i];
        // Kept places are compacted to the front. For three places whose second is fully clipped,
        // the first and third end up in slots 0 and 1.
        if (SourceInside(theImage, place.mSrcRect) && PlaceClipped(place.mX, place.mY, place.mSrcRect, thePlaces[kept]))
            ++kept;
    }
    if (kept > 0)
        mDestImage->BltPlaces(theImage, thePlaces, kept, ImageColor(), mDrawMode);
}

void Graphics::DrawImage(Image* theImage, int theX, int theY, int theStretchedWidth, int theStretchedHeight)
{
    if (!theImage)
        return;
    // The stretched size becomes a destination rectangle over the whole image.
    DrawImage(theImage, Rect(theX, theY, theStretchedWidth, theStretchedHeight), WholeImage(theImage));
}

// A stretch of or into nothing draws nothing rather than dividing by the empty size.
void Graphics::DrawImage(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect)
{
    if (!theImage || !SourceInside(theImage, theSrcRect) || theSrcRect.mWidth <= 0 || theSrcRect.mHeight <= 0 ||
        theDestRect.mWidth <= 0 || theDestRect.mHeight <= 0)
        return;
    // Only the corner is translated, and the clip goes down for the image to apply while
    // stretching.
    Rect dest(TransX(theDestRect.mX), TransY(theDestRect.mY), theDestRect.mWidth, theDestRect.mHeight);
    mDestImage->StretchBlt(theImage, dest, theSrcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageF(Image* theImage, float theX, float theY, const Rect& theSrcRect)
{
    if (!theImage || !SourceInside(theImage, theSrcRect))
        return;
    // A float position keeps the fractional translation; clipping is left to the image.
    mDestImage->BltF(theImage, theX + mTransX, theY + mTransY, theSrcRect, mClipRect, ImageColor(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect, bool mirror)
{
    if (!mirror)
    {
        DrawImage(theImage, theX, theY, theSrcRect);
        return;
    }
    if (!theImage || !SourceInside(theImage, theSrcRect))
        return;
    const int x = TransX(theX);
    const int y = TransY(theY);
    Rect clipped = Rect(x, y, theSrcRect.mWidth, theSrcRect.mHeight).Intersection(mClipRect);
    if (clipped.mWidth <= 0 || clipped.mHeight <= 0)
        return;
    // What is cut off on the left of the destination comes from the right end of the source.
    Rect source(theSrcRect.mX + theSrcRect.mWidth - (clipped.mX - x) - clipped.mWidth,
                theSrcRect.mY + clipped.mY - y, clipped.mWidth, clipped.mHeight);
    mDestImage->BltMirror(theImage, clipped.mX, clipped.mY, source, ImageColor(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, bool mirror)
{
    if (!mirror)
    {
        DrawImage(theImage, theDestRect, theSrcRect);
        return;
    }
    if (!theImage || !SourceInside(theImage, theSrcRect) || theSrcRect.mWidth <= 0 || theSrcRect.mHeight <= 0 ||
        theDestRect.mWidth <= 0 || theDestRect.mHeight <= 0)
        return;
    Rect dest(TransX(theDestRect.mX), TransY(theDestRect.mY), theDestRect.mWidth, theDestRect.mHeight);
    mDestImage->StretchBltMirror(theImage, dest, theSrcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageRotatedF(Image* theImage, float theX, float theY, double theRot, float theRotCenterX,
                                 float theRotCenterY, const Rect* theSrcRect)
{
    if (!theImage)
        return;
    // With no source rectangle the whole image is used; either way the rectangle must lie inside
    // the image.
    Rect source = theSrcRect ? *theSrcRect : WholeImage(theImage);
    if (!SourceInside(theImage, source))
        return;
    // Only the position is translated; the rotation centre stays relative to it.
    mDestImage->BltRotated(theImage, theX + mTransX, theY + mTransY, source, mClipRect, ImageColor(), mDrawMode,
                           theRot, theRotCenterX, theRotCenterY);
}

void Graphics::DrawImageRotated(Image* theImage, int theX, int theY, double theRot, int theRotCenterX,
                                int theRotCenterY, const Rect* theSrcRect)
{
    DrawImageRotatedF(theImage, static_cast<float>(theX), static_cast<float>(theY), theRot,
                      static_cast<float>(theRotCenterX), static_cast<float>(theRotCenterY), theSrcRect);
}

void Graphics::DrawImageMatrix(Image* theImage, const Matrix3& theMatrix, const Rect& theSrcRect, float x, float y)
{
    if (!theImage || !SourceInside(theImage, theSrcRect))
        return;
    mDestImage->BltMatrix(theImage, x + mTransX, y + mTransY, theMatrix, mClipRect, ImageColor(), mDrawMode,
                          theSrcRect, mLinearBlend);
}

// The quads are passed unchanged; the translation travels as their offset.
void Graphics::DrawImageMatrices(Image* theImage, const MatrixQuad* theQuads, int theCount, const Rect& theSrcRect)
{
    if (!theImage || theQuads == nullptr || theCount <= 0 || !SourceInside(theImage, theSrcRect))
        return;
    // The colourise flag goes down instead of a single colour, because each quad has its own
    // colour when images are colourised.
    mDestImage->BltMatrices(theImage, theQuads, theCount, mTransX, mTransY, mClipRect, mColorizeImages, mDrawMode,
                            theSrcRect, mLinearBlend);
}

// The triangles are passed unchanged; the translation travels as their offset.
void Graphics::DrawTrianglesTex(Image* theTexture, const TriangleVertex (*theVertices)[3], int theNumTriangles)
{
    mDestImage->BltTrianglesTex(theTexture, theVertices, theNumTriangles, mClipRect, ImageColor(), mDrawMode,
                                mTransX, mTransY, mLinearBlend);
}

void Graphics::PrefetchRect(const Rect& theRect)
{
    // The translation is truncated before it is added, unlike TransX. With mTransX at -0.5, x 1
    // maps to 1 here but to 0 through TransX.
    const Rect r = Rect(theRect.mX + static_cast<int>(mTransX), theRect.mY + static_cast<int>(mTransY), theRect.mWidth,
                        theRect.mHeight)
                       .Intersection(mClipRect);
    // An empty result sends no hint.
    if (r.mWidth > 0 && r.mHeight > 0)
        mDestImage->PrefetchRect(r);
}

void Graphics::DrawImageTransform(Image* theImage, const Transform& theTransform, float x, float y)
{
    if (theImage)
        DrawTransformed(theImage, theTransform, WholeImage(theImage), x, y, false);
}

void Graphics::DrawImageTransformF(Image* theImage, const Transform& theTransform, float x, float y)
{
    if (theImage)
        DrawTransformed(theImage, theTransform, WholeImage(theImage), x, y, true);
}

void Graphics::DrawImageTransformF(Image* theImage, const Transform& theTransform, const Rect& theSrcRect, float x,
                                   float y)
{
    if (theImage)
        DrawTransformed(theImage, theTransform, theSrcRect, x, y, true);
}

// Simple transforms take the cheaper blits; anything else goes through the matrix.
void Graphics::DrawTransformed(Image* theImage, const Transform& theTransform, const Rect& theSrcRect, float x,
                               float y, bool floatPositions)
{
    const Transform& t = theTransform;
    // A complex transform, or float positions on a 3D screen image, goes through the matrix path.
    if (t.mComplex || (floatPositions && DDImage::Is3DScreenImage(mDestImage)))
    {
        Transform copy = t;
        DrawImageMatrix(theImage, copy.GetMatrix(), theSrcRect, x, y);
        return;
    }
    // Half the source size is used because the image is centred on the transform's origin.
    const float hw = static_cast<float>(theSrcRect.mWidth) * 0.5f;
    const float hh = static_cast<float>(theSrcRect.mHeight) * 0.5f;
    if (t.mRotated)
    {
        // The rotation centre is the source centre shifted by the first translation. Subtracting
        // it from the position puts that centre at mTransX2 + x + 0.5.
        const float cx = hw - t.mTransX1;
        const float cy = hh - t.mTransY1;
        const float px = t.mTransX2 + x - cx + 0.5f;
        const float py = t.mTransY2 + y - cy + 0.5f;
        if (floatPositions)
            DrawImageRotatedF(theImage, px, py, t.mRot, cx, cy, &theSrcRect);
        else
            DrawImageRotated(theImage, static_cast<int>(px), static_cast<int>(py), t.mRot, static_cast<int>(cx),
                             static_cast<int>(cy), &theSrcRect);
        return;
    }
    if (!t.mScaled)
    {
        // For example, width 20 (hw 10), zero translations and x 50 give a left edge of 40.5,
        // which becomes 40 in integers.
        const float px = t.mTransX1 + x + t.mTransX2 - hw + 0.5f;
        const float py = t.mTransY1 + y + t.mTransY2 - hh + 0.5f;
        if (floatPositions)
            DrawImageF(theImage, px, py, theSrcRect);
        else
            DrawImage(theImage, static_cast<int>(px), static_cast<int>(py), theSrcRect);
        return;
    }
    // A pure horizontal flip uses the integer mirror blit and needs no stretch.
    if (t.mScaleX == -1.0f && t.mScaleY == 1.0f)
    {
        DrawImageMirror(theImage, static_cast<int>(t.mTransX1 + x + t.mTransX2 - hw + 0.5f),
                        static_cast<int>(t.mTransY1 + y + t.mTransY2 - hh + 0.5f), theSrcRect, true);
        return;
    }
    const float w2 = t.mScaleX * hw;
    const float h2 = t.mScaleY * hh;
    // For example, scale 2 on a 20 x 10 source gives a 40 x 20 destination centred on mTransX2 +
    // x; mTransX1 does not take part here.
    Rect dest(static_cast<int>(t.mTransX2 + x - w2), static_cast<int>(t.mTransY2 + y - h2), static_cast<int>(2 * w2),
              static_cast<int>(2 * h2));
    DrawImageMirror(theImage, dest, theSrcRect, t.mScaleX == -1.0f);
}

void Graphics::DrawImageBox(const Rect& theDestRect, Image* theImage)
{
    if (theImage)
        DrawImageBox(WholeImage(theImage), theDestRect, theImage);
}

void Graphics::DrawImageBox(const Rect& theSrcRect, const Rect& theDestRect, Image* theImage)
{
    const Rect& s = theSrcRect;
    const Rect& d = theDestRect;
    if (!theImage || s.mWidth <= 0 || s.mHeight <= 0)
        return;
    // Corners take a third of the source each way by integer division, and the middle takes the
    // rest: width 10 gives corners of 3 and a middle of 4. The middle is never zero for a positive
    // size.
    const int cw = s.mWidth / 3;
    const int ch = s.mHeight / 3;
    const int mw = s.mWidth - 2 * cw;
    const int mh = s.mHeight - 2 * ch;
    const int s0 = s.mX;
    const int s1 = s.mX + cw;
    const int s2 = s.mX + cw + mw;
    const int t0 = s.mY;
    const int t1 = s.mY + ch;
    const int t2 = s.mY + ch + mh;
    // Middle tiles are counted rounding up. A destination width of 20 with corners of 3 and a
    // middle of 4 needs (14 + 3) / 4 = 4 columns.
    const int columns = (d.mWidth - 2 * cw + mw - 1) / mw;
    const int rows = (d.mHeight - 2 * ch + mh - 1) / mh;

    // Corners are drawn once at their natural size, through the caller's own clip.
    DrawImage(theImage, d.mX, d.mY, Rect(s0, t0, cw, ch));
    DrawImage(theImage, d.mX + d.mWidth - cw, d.mY, Rect(s2, t0, cw, ch));
    DrawImage(theImage, d.mX, d.mY + d.mHeight - ch, Rect(s0, t2, cw, ch));
    DrawImage(theImage, d.mX + d.mWidth - cw, d.mY + d.mHeight - ch, Rect(s2, t2, cw, ch));

    // Edges and centre on copies whose clips cut the last tiles; the caller's clip stays.
    Graphics edges(*this);
    // The copy starts from this context's translation and clip; narrowing it to the band between
    // the corners cuts off the part of the last tile that would overrun a corner.
    edges.ClipRect(d.mX + cw, d.mY, d.mWidth - 2 * cw, d.mHeight);
    for (int i = 0; i < columns; ++i)
    {
        edges.DrawImage(theImage, d.mX + cw + i * mw, d.mY, Rect(s1, t0, mw, ch));
        edges.DrawImage(theImage, d.mX + cw + i * mw, d.mY + d.mHeight - ch, Rect(s1, t2, mw, ch));
    }

    Graphics sides(*this);
    sides.ClipRect(d.mX, d.mY + ch, d.mWidth, d.mHeight - 2 * ch);
    for (int j = 0; j < rows; ++j)
    {
        sides.DrawImage(theImage, d.mX, d.mY + ch + j * mh, Rect(s0, t1, cw, mh));
        sides.DrawImage(theImage, d.mX + d.mWidth - cw, d.mY + ch + j * mh, Rect(s2, t1, cw, mh));
    }

    Graphics centre(*this);
    // The centre clip excludes all four borders, so the rounded-up grid of middle tiles stops at
    // the edges and corners.
    centre.ClipRect(d.mX + cw, d.mY + ch, d.mWidth - 2 * cw, d.mHeight - 2 * ch);
    for (int i = 0; i < columns; ++i)
    {
        for (int j = 0; j < rows; ++j)
            centre.DrawImage(theImage, d.mX + cw + i * mw, d.mY + ch + j * mh, Rect(s1, t1, mw, mh));
    }
}
} // namespace Lumo

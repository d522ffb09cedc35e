#pragma once

#include "framework/base/types/Rect.h"
#include "framework/graphics/DrawTypes.h"

#include <memory>
#include <string>

namespace Lumo
{
class Color;
class FrameAnimation;
class Matrix3;
struct MatrixQuad;

// The base of every image: size, cel grid, frame animation and the table of drawing operations
// Graphics calls. It holds no pixels, so drawing into a bare Image changes nothing. Derived
// classes keep the operations in this order and add their own behind them.
class Image
{
public:
    bool mUsedAsSource = false;
    std::string mPath;
    int mWidth = 0;
    int mHeight = 0;
    int mCelRows = 1;
    int mCelCols = 1;
    int mCelCount = 1;
    std::unique_ptr<FrameAnimation> mFrameAnim;

    Image();
    // Copies size, grid and a deep copy of the animation; neither the path nor mUsedAsSource.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

    int GetCelWidth() const;
    int GetCelHeight() const;
    // Cels are numbered row by row; the number is not checked against the grid.
    Rect GetCelRect(int theCel) const;
    int GetAnimCel(int theTime) const;
    Rect GetAnimCelRect(int theTime) const;

    // Takes the grid and a deep copy of the animation; size, path and pixels stay.
    void CopyAttributes(const Image* other);

    // The drawing operations. FillRect, DrawRect, ClearRect, DrawLine, DrawLineAA, Blt and
    // BltMirror get geometry Graphics already clipped; the others clip against theClipRect.
    virtual bool FillPolygon3D(const Point* theVertices, int theNumVertices, const Rect& theClipRect,
                               const Color& theColor, DrawMode theDrawMode, int theTx, int theTy);
    virtual void FillRect(const Rect& theRect, const Color& theColor, DrawMode theDrawMode);
    virtual void DrawRect(const Rect& theRect, const Color& theColor, DrawMode theDrawMode);
    virtual void ClearRect(const Rect& theRect);
    virtual void DrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                          const Color& theColor, DrawMode theDrawMode);
    virtual void DrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                            const Color& theColor, DrawMode theDrawMode);
    virtual void FillScanLines(const ScanLineSpan* theSpans, int theSpanCount, const Color& theColor,
                               DrawMode theDrawMode);
    virtual void FillScanLinesWithCoverage(const ScanLineSpan* theSpans, int theSpanCount,
                                           const Color& theColor, DrawMode theDrawMode,
                                           const uint8_t* theCoverage, int theCoverX, int theCoverY,
                                           int theCoverWidth, int theCoverHeight);
    virtual void Blt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor,
                     DrawMode theDrawMode);
    virtual void BltF(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                      const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode);
    virtual void BltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                            const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode,
                            double theRot, float theRotCenterX, float theRotCenterY);
    virtual void StretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                            const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode,
                            bool fastStretch);
    virtual void BltMatrix(Image* theImage, float x, float y, const Matrix3& theMatrix,
                           const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode,
                           const Rect& theSrcRect, bool blend);
    virtual void BltTrianglesTex(Image* theTexture, const TriangleVertex (*theVertices)[3],
                                 int theNumTriangles, const Rect& theClipRect, const Color& theColor,
                                 DrawMode theDrawMode, float tx, float ty, bool blend);
    // The quads in order, each as BltMatrix draws it at (mX + tx, mY + ty), in its colour when
    // theColorize is set and in opaque white otherwise. Images that can draw them at once do.
    virtual void BltMatrices(Image* theImage, const MatrixQuad* theQuads, int theCount, float tx, float ty,
                             const Rect& theClipRect, bool theColorize, DrawMode theDrawMode, const Rect& theSrcRect,
                             bool blend);
    virtual void BltMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                           const Color& theColor, DrawMode theDrawMode);
    virtual void StretchBltMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                                  const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode,
                                  bool fastStretch);
    // A hint that theRect is drawn soon: an image in memory starts fetching its rows. Draws nothing.
    virtual void PrefetchRect(const Rect& theRect);
    // Blt of each place in turn, in one colour and mode, the places clipped as Blt's geometry is;
    // images that draw pixels set the series up once (a line of glyphs is such a series).
    virtual void BltPlaces(Image* theImage, const ImagePlace* thePlaces, int theCount, const Color& theColor,
                           DrawMode theDrawMode);
};
} // namespace Lumo

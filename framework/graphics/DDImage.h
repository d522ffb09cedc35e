#pragma once

#include "framework/graphics/MemoryImage.h"
#include "platform/Surface.h"

namespace Lumo
{
class D3DInterface;
class DDInterface;

// The image that can live in a display surface in the display's 16- or 32-bit format. Each
// drawing operation goes to the 3D renderer when the image is the 3D screen, is drawn in place
// in the surface when the image is opaque and the display is not in 3D, and is otherwise drawn
// in software into the 32-bit pixels. After an in-place draw the surface is the only copy of the
// pixels; GetBits reads them back with alpha 255.
class DDImage : public MemoryImage
{
public:
    DDInterface* mDDInterface = nullptr;
    Platform::SurfacePtr mSurface;
    bool mSurfaceSet = false;
    bool mNoReadBack = false;
    bool mVideoMemory = false;
    bool mWantDDSurface = false;
    int mLockCount = 0;
    Platform::LockedSurface mLockedSurfaceDesc;

    // On the display of the process-wide host.
    DDImage();
    explicit DDImage(DDInterface* theInterface);
    // On theApp's display; a null host leaves the image unregistered and without a display.
    explicit DDImage(ImageHost* theApp);
    // The pixels are copied, wherever the other image holds them; the surface is not shared.
    DDImage(const DDImage& other);
    ~DDImage() override;

    bool Is3DScreen() const;
    // Whether Blt in the normal and additive modes writes straight into the surface: the image is
    // opaque, has a surface or a display, and the display draws in software (or it is the cursor's).
    bool BltsInPlace();
    // True when theImage is a DDImage that is the display's 3D screen.
    static bool Is3DScreenImage(const Image* theImage);
    bool CreateDDSurface();
    Platform::Surface* GetSurface();
    void DeleteDDSurface();
    void DeleteAllNonSurfaceData();

    bool FillPolygon3D(const Point* theVertices, int theNumVertices, const Rect& theClipRect, const Color& theColor,
                       DrawMode theDrawMode, int theTx, int theTy) override;
    void FillRect(const Rect& theRect, const Color& theColor, DrawMode theDrawMode) override;
    void DrawLine(double theStartX, double theStartY, double theEndX, double theEndY, const Color& theColor,
                  DrawMode theDrawMode) override;
    void DrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY, const Color& theColor,
                    DrawMode theDrawMode) override;
    void FillScanLinesWithCoverage(const ScanLineSpan* theSpans, int theSpanCount, const Color& theColor,
                                   DrawMode theDrawMode, const uint8_t* theCoverage, int theCoverX, int theCoverY,
                                   int theCoverWidth, int theCoverHeight) override;
    void Blt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor,
             DrawMode theDrawMode) override;
    void BltPlaces(Image* theImage, const ImagePlace* thePlaces, int theCount, const Color& theColor,
                   DrawMode theDrawMode) override;
    // As Blt draws the image of those colours; nothing on the 3D screen.
    void BltMaskColors(const uint8_t* theMask, int theMaskWidth, int theMaskHeight, int theX, int theY,
                       const Rect& theSrcRect, const uint32_t* theColors) override;
    void BltMaskColorsPlaces(const MaskPlace* thePlaces, int theCount, const uint32_t* theColors) override;
    void BltF(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
              const Color& theColor, DrawMode theDrawMode) override;
    void BltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                    const Color& theColor, DrawMode theDrawMode, double theRot, float theRotCenterX,
                    float theRotCenterY) override;
    void StretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                    const Color& theColor, DrawMode theDrawMode, bool fastStretch) override;
    void BltMatrix(Image* theImage, float x, float y, const Matrix3& theMatrix, const Rect& theClipRect,
                   const Color& theColor, DrawMode theDrawMode, const Rect& theSrcRect, bool blend) override;
    void BltTrianglesTex(Image* theTexture, const TriangleVertex (*theVertices)[3], int theNumTriangles,
                         const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode, float tx, float ty,
                         bool blend) override;
    void BltMatrices(Image* theImage, const MatrixQuad* theQuads, int theCount, float tx, float ty,
                     const Rect& theClipRect, bool theColorize, DrawMode theDrawMode, const Rect& theSrcRect,
                     bool blend) override;
    void BltMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor,
                   DrawMode theDrawMode) override;
    void StretchBltMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                          const Color& theColor, DrawMode theDrawMode, bool fastStretch) override;

    void PurgeBits() override;
    void DeleteExtraBuffers() override;
    void ReInit() override;
    void BitsChanged() override;
    void UpdateAlphaFlags() override;
    void DeleteNativeData() override;
    void Create(int theWidth, int theHeight) override;
    uint32_t* GetBits() override;
    bool Palettize() override;

    virtual void SetVideoMemory(bool videoMemory);
    virtual bool GenerateDDSurface();
    // The in-place drawing into the locked surface, one member per draw mode.
    virtual void NormalFillRect(const Rect& theRect, const Color& theColor);
    virtual void AdditiveFillRect(const Rect& theRect, const Color& theColor);
    virtual void NormalBlt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor);
    virtual void AdditiveBlt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor);
    virtual void NormalDrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                                const Color& theColor);
    virtual void AdditiveDrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                                  const Color& theColor);
    virtual void NormalDrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                                  const Color& theColor);
    virtual void AdditiveDrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                                    const Color& theColor);
    virtual void NormalBltMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor);
    virtual void AdditiveBltMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect,
                                   const Color& theColor);
    virtual bool LockSurface();
    virtual bool UnlockSurface();
    virtual void SetSurface(const Platform::SurfacePtr& theSurface);

    // The surface, when there is one, holds the pixels (alone after an in-place draw).
    void RebuildBits(uint32_t* theBits) override;

    // The clipped mirrored stretch: the destination cut by the clip, the source cut to match
    // (mirrored horizontally); false when nothing is left.
    static bool ClipStretchMirror(const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                                  Rect& theClippedDest, FRect& theClippedSrc);

private:
    D3DInterface* Renderer() const;
    // Locks the surface and, where the rasteriser writes its layout, calls draw(pixels, pitch,
    // format, clip) with the clip held to the image; then unlocks it.
    template <typename Draw>
    void RasterizeOnSurface(const Rect& theClipRect, Draw draw);
    bool FillAxisAlignedLine(double theStartX, double theStartY, double theEndX, double theEndY,
                             const Color& theColor, DrawMode theDrawMode);
    void DrawAnyLine(double theStartX, double theStartY, double theEndX, double theEndY, const Color& theColor,
                     DrawMode theDrawMode, bool antiAliased);
    void ReleaseSurface();
    void Init();
    // The destination cannot be drawn in place: it has alpha or transparency, or the display
    // draws in 3D.
    bool IsSoftDestination() const;
    bool DisplayIs3D() const;
    bool IsCursorAreaImage() const;
    // Writes the 32-bit pixels into the locked surface with the colour key of transparent pixels.
    void WritePixelsToSurface();
    // The in-place operations without a member of their own.
    void InPlaceBltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                           const Color& theColor, DrawMode theDrawMode, double theRot, float theRotCenterX,
                           float theRotCenterY);
    void InPlaceStretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                           const Color& theColor, DrawMode theDrawMode, bool fastStretch);
    void InPlaceStretchBltMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                                 const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode);
    void InPlaceFillScanLinesWithCoverage(const ScanLineSpan* theSpans, int theSpanCount, const Color& theColor,
                                          const uint8_t* theCoverage, int theCoverX, int theCoverY,
                                          int theCoverWidth, int theCoverHeight);
};
} // namespace Lumo

#pragma once

#include "framework/graphics/Image.h"
#include "framework/rasteriser/TriangleTextureView.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Lumo
{
class ImageHost;
class NativeDisplay;
class TextureSet;

// Texture wishes of the resource manifest, read by the 3D texture code.
constexpr int TextureFlagMinSubdivide = 1;
constexpr int TextureFlagA4R4G4B4 = 4;
constexpr int TextureFlagA8R8G8B8 = 8;

// Written after the last pixel of every 32-bit pixel array.
constexpr uint32_t MemoryImageGuardWord = 0x4BEEFADE;

// A mask of bytes and the part of it drawn at a place, as BltMaskColors takes them.
struct MaskPlace
{
    const uint8_t* mMask;
    int mMaskWidth; // also the distance from one row to the next
    int mMaskHeight;
    int mX, mY;
    Rect mSrcRect;
};

// An image whose pixels live in memory, as 32-bit 0xAARRGGBB words or as a palette form of 8-bit
// indices into 256 colours, with caches derived from the pixels for drawing onto the display:
// colours premultiplied in the display's format and run-length tables of alpha classes. Any form
// may be dropped while another holds the image; GetBits rebuilds the 32-bit pixels on demand.
class MemoryImage : public Image, public TriangleTextureView
{
public:
    std::unique_ptr<uint32_t[]> mBits;
    int mChangeCount = 0;
    TextureSet* mTextureData = nullptr; // owned by the renderer
    int mTextureFlags = 0;
    std::unique_ptr<uint32_t[]> mPalette;
    std::unique_ptr<uint8_t[]> mPaletteIndices;
    bool mForcedAlpha = false;
    bool mHasTrans = false;
    bool mHasAlpha = false;
    bool mVolatile = false;
    bool mPurgeWanted = false;
    bool mRepalettize = false;
    std::unique_ptr<uint32_t[]> mNativeAlpha;
    std::unique_ptr<uint8_t[]> mRLAlpha;
    std::unique_ptr<uint8_t[]> mRLAdditive;
    bool mAlphaFlagsStale = false;
    ImageHost* mApp = nullptr;

    // Joins the image set of the process-wide host (gImageHost).
    MemoryImage();
    // Joins theApp's image set; a null host leaves the image unregistered.
    explicit MemoryImage(ImageHost* theApp);
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // The drawing operations on the 32-bit pixels.
    void FillRect(const Rect& theRect, const Color& theColor, DrawMode theDrawMode) override;
    void ClearRect(const Rect& theRect) override;
    void DrawLine(double theStartX, double theStartY, double theEndX, double theEndY, const Color& theColor,
                  DrawMode theDrawMode) override;
    void DrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY, const Color& theColor,
                    DrawMode theDrawMode) override;
    void FillScanLinesWithCoverage(const ScanLineSpan* theSpans, int theSpanCount, const Color& theColor,
                                   DrawMode theDrawMode, const uint8_t* theCoverage, int theCoverX,
                                   int theCoverY, int theCoverWidth, int theCoverHeight) override;
    void Blt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor,
             DrawMode theDrawMode) override;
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
                         const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode, float tx,
                         float ty, bool blend) override;
    void BltMatrices(Image* theImage, const MatrixQuad* theQuads, int theCount, float tx, float ty,
                     const Rect& theClipRect, bool theColorize, DrawMode theDrawMode, const Rect& theSrcRect,
                     bool blend) override;
    void PrefetchRect(const Rect& theRect) override;
    void BltPlaces(Image* theImage, const ImagePlace* thePlaces, int theCount, const Color& theColor,
                   DrawMode theDrawMode) override;

    // Draws theSrcRect of a mask of bytes (theMaskWidth x theMaskHeight, row after row) at (theX,
    // theY), clipped to the image, as Blt in the normal mode with white draws the image whose
    // pixels are theColors[byte]: the same pixels, without that image. Text blends the masks of
    // its glyphs so.
    virtual void BltMaskColors(const uint8_t* theMask, int theMaskWidth, int theMaskHeight, int theX, int theY,
                               const Rect& theSrcRect, const uint32_t* theColors);
    // BltMaskColors of each place in turn, in one table of colours: the glyphs of a line, set up
    // once for all of them.
    virtual void BltMaskColorsPlaces(const MaskPlace* thePlaces, int theCount, const uint32_t* theColors);
    // A pixel as GetNativeAlphaData holds it for theDisplay.
    static uint32_t NativeWord(uint32_t thePixel, const NativeDisplay& theDisplay);

    // Operations added by MemoryImage, in the order derived classes rely on.
    virtual uint32_t* GetNativeAlphaData(NativeDisplay* theDisplay);
    virtual uint8_t* GetRLAlphaData();
    virtual uint8_t* GetRLAdditiveData(NativeDisplay* theDisplay);
    // What an additive blit of a source with alpha adds to each pixel: every colour channel times
    // the pixel's alpha over 256, alpha 0, so that the blit is one saturating add. Null until the
    // image has been asked twice without changing in between: a source redrawn between its blits
    // is not worth the pass. The array is kept across changes, so rebuilding it allocates nothing.
    const uint32_t* GetAdditiveTerms();
    virtual void PurgeBits();
    virtual void DeleteSoftwareBuffers();
    virtual void DeleteTextureData();
    virtual void DeleteExtraBuffers();
    virtual void ReInit();
    virtual void BitsChanged();
    virtual void UpdateAlphaFlags();
    virtual void DeleteNativeData();
    virtual void Clear();
    virtual void SetBits(const uint32_t* theBits, int theWidth, int theHeight, bool commitBits = true);
    virtual void Create(int theWidth, int theHeight);
    virtual uint32_t* GetBits();
    virtual void ForceAlphaFlags(bool hasTrans, bool hasAlpha);
    virtual void SetVolatile(bool isVolatile);
    virtual bool Palettize();

    // The texture the software triangle rasteriser reads.
    int GetTextureWidth() const override { return mWidth; }
    int GetTextureHeight() const override { return mHeight; }
    void UpdateTextureAlphaFlags() override { UpdateAlphaFlags(); }
    bool TextureHasAlpha() const override { return mHasAlpha; }
    bool TextureHasTrans() const override { return mHasTrans; }
    const uint32_t* GetTextureBits() override { return GetBits(); }

    // The matrix and triangle blits onto pixels in a rasteriser format, shared with the display
    // images that draw onto their surfaces.
    static void BltMatrixSoftware(MemoryImage* theImage, float x, float y, const Matrix3& theMatrix,
                                  const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode,
                                  const Rect& theSrcRect, void* thePixels, uint32_t thePitch,
                                  TrianglePixelFormat theFormat, bool blend);
    static void BltMatricesSoftware(MemoryImage* theImage, const MatrixQuad* theQuads, int theCount, float tx,
                                    float ty, const Rect& theClipRect, bool theColorize, const Rect& theSrcRect,
                                    void* thePixels, uint32_t thePitch, TrianglePixelFormat theFormat, bool blend);
    static void BltTrianglesSoftware(MemoryImage* theTexture, const TriangleVertex (*theVertices)[3],
                                     int theNumTriangles, const Rect& theClipRect, const Color& theColor,
                                     DrawMode theDrawMode, float tx, float ty, void* thePixels, uint32_t thePitch,
                                     TrianglePixelFormat theFormat, bool blend);

    bool HasPaletteForm() const { return mPalette != nullptr; }
    // width x height, 0 for an empty or negative size.
    size_t GetPixelCount() const;

    // Finds the distinct colours of theBits exactly, in order of first appearance, and fills
    // theIndices (one per pixel) and theColorTable (256 entries; those no pixel uses are opaque
    // black). False when there are more than 256 colours.
    static bool BuildPalette(const uint32_t* theBits, size_t thePixelCount, uint8_t* theIndices,
                             uint32_t* theColorTable);

protected:
    // Fills theBits from the palette form, the native data, the texture or zeros, in that order;
    // a derived image may hold its pixels elsewhere.
    virtual void RebuildBits(uint32_t* theBits);

private:
    std::unique_ptr<uint32_t[]> mAdditiveTerms;
    size_t mAdditiveTermCount = 0;
    int mAdditiveTermsChange = -1; // the change count the terms were built for
    int mAdditiveAskedChange = -1; // the change count of the last ask

    // 0x888 when the flags were forced to opaque, so the rasteriser keeps the alpha byte opaque.
    TrianglePixelFormat GetTriangleFormat() const;
    NativeDisplay* GetHostDisplay() const;
};
} // namespace Lumo

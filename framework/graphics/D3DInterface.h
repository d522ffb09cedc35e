#pragma once

#include "framework/base/types/Rect.h"
#include "framework/graphics/DrawTypes.h"
#include "platform/Device3D.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lumo
{
class Color;
class DDInterface;
class Matrix3;
class MemoryImage;
struct TriangleVertex;

// Process-wide renderer state, shared by every display object.
extern int gMaxTextureWidth;
extern int gMaxTextureHeight;
extern int gMinTextureWidth;
extern int gMinTextureHeight;
extern int gMaxTextureAspectRatio;
extern int gSupportedTextureFormats;
extern bool gLinearFilter;
extern bool gRenderTargetFailed;
extern std::string gD3DLastError;

// The texture pixel formats by code (bits, so a set of them is a mask).
constexpr int TextureFormatA8R8G8B8 = Platform::kTextureA8R8G8B8;
constexpr int TextureFormatA4R4G4B4 = Platform::kTextureA4R4G4B4;
constexpr int TextureFormatR5G6B5 = Platform::kTextureR5G6B5;
constexpr int TextureFormatPalette8 = Platform::kTexturePalette8;

// The preferred piece size for an image side below 1024 (built once).
int TexturePieceSize(int theSize);
// Sizes in and out: the texture size a piece of that size takes on this device.
void GetBestTextureDimensions(int& theWidth, int& theHeight, bool isEdge, int theTextureFlags);

// A growable list of vertices with room for 100 inline; the clipper and the piece walk use it.
class D3DVertexList
{
public:
    D3DVertexList() = default;
    D3DVertexList(const D3DVertexList&) = delete;
    D3DVertexList& operator=(const D3DVertexList&) = delete;

    void Add(const Platform::TLVertex& v);
    void Clear() { mCount = 0; }
    int Count() const { return mCount; }
    Platform::TLVertex* Data() { return mHeap ? mHeap.get() : mInline; }
    Platform::TLVertex& operator[](int i) { return Data()[i]; }
    bool OnHeap() const { return mHeap != nullptr; }

private:
    Platform::TLVertex mInline[100];
    std::unique_ptr<Platform::TLVertex[]> mHeap;
    int mCount = 0;
    int mCapacity = 100;
};

// Clipping of pre-transformed polygons, one boundary at a time.
enum class ClipCoord
{
    X,
    Y,
    U,
    V
};
Platform::TLVertex InterpolateVertex(const Platform::TLVertex& a, const Platform::TLVertex& b, float t);
void ClipPolygonLow(ClipCoord coord, float bound, D3DVertexList& in, D3DVertexList& out);
void ClipPolygonHigh(ClipCoord coord, float bound, D3DVertexList& in, D3DVertexList& out);
void ClipPolygonToUnitTexture(D3DVertexList& list);
void DrawClippedPolygon(const Rect& theClipRect, D3DVertexList& list, Platform::Device3D* theDevice);

struct TexturePiece
{
    Platform::Texture3DPtr mTexture;
    int mWidth = 0;
    int mHeight = 0;
};

// One image's textures, cut into pieces the device accepts, row-major.
class TextureSet
{
public:
    std::vector<TexturePiece> mPieces;
    Platform::Palette3DPtr mPalette;
    int mWidth = 0;
    int mHeight = 0;
    int mColumns = 0;
    int mRows = 0;
    int mPieceWidth = 64;
    int mPieceHeight = 64;
    int mChangeCount = 0;
    int mTextureMemory = 0;
    float mUScale = 1.0f;
    float mVScale = 1.0f;
    int mPixelFormat = 0;
    int mTextureFlags = 0;

    ~TextureSet();

    void Update(MemoryImage* theImage, Platform::Device3D* theDevice);
    void CreateTextures(MemoryImage* theImage, Platform::Device3D* theDevice);
    void CalcLayout(MemoryImage* theImage);
    void ReleaseTextures();
    void UploadPiece(MemoryImage* theImage, Platform::Texture3D* theTexture, int x, int y, int theWidth, int theHeight,
                     int theFormat);
    // The piece under (x, y) with width and height clipped to it and its texture coordinates.
    Platform::Texture3DPtr GetPieceTexture(int x, int y, int& theWidth, int& theHeight, float& u1, float& v1, float& u2,
                                           float& v2);

    void Blt(Platform::Device3D* theDevice, float x, float y, const Rect& theSrcRect, uint32_t theColor);
    void BltTransformed(Platform::Device3D* theDevice, const Matrix3& theMatrix, const Rect& theSrcRect,
                        uint32_t theColor, const Rect* theClipRect, float x, float y, bool centred);
    void DrawTriangles(Platform::Device3D* theDevice, const TriangleVertex (*theVertices)[3], int theCount,
                       uint32_t theColor, float x, float y);

private:
    template <class Visit> void WalkPieces(const Rect& theSrcRect, Visit visit);
};

// The 3D half of the display: images become textures and every draw onto the 3D screen is a
// batch of pre-transformed vertices for the display's Device3D.
class D3DInterface
{
public:
    D3DInterface() = default;
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    bool InitFromDDInterface(DDInterface* theInterface);
    bool InitD3D();
    void SetupViewport();
    bool CreateImageTexture(MemoryImage* theImage);
    void RemoveTextureData(MemoryImage* theImage);
    bool RecoverBits(MemoryImage* theImage, uint32_t* theBits);
    void Cleanup();
    static bool GotDXError(Platform::Result theResult, const char* theContext);
    static Platform::Texture3DPtr CreateTexture(Platform::Device3D* theDevice, int theWidth, int theHeight,
                                                int theFormat);

    // Drawing and the scene.
    bool PreDraw();
    void Flush();
    void SetDrawMode(int theDrawMode);
    void SetLinearFilter(bool linear);
    void Blt(MemoryImage* theImage, float x, float y, const Rect& theSrcRect, const Color& theColor, int theDrawMode,
             bool linear = false);
    void BltClipF(MemoryImage* theImage, float x, float y, const Rect& theSrcRect, const Rect& theClipRect,
                  const Color& theColor, int theDrawMode);
    void BltMirror(MemoryImage* theImage, float x, float y, const Rect& theSrcRect, const Color& theColor,
                   int theDrawMode, bool linear = false);
    void StretchBlt(MemoryImage* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect* theClipRect,
                    const Color& theColor, int theDrawMode, bool fastStretch, bool mirror = false);
    void BltRotated(MemoryImage* theImage, float x, float y, const Rect* theClipRect, const Color& theColor,
                    int theDrawMode, double theRot, float theRotCenterX, float theRotCenterY, const Rect& theSrcRect);
    void BltTransformed(MemoryImage* theImage, const Rect* theClipRect, const Color& theColor, int theDrawMode,
                        const Rect& theSrcRect, const Matrix3& theMatrix, bool linear, float x = 0, float y = 0,
                        bool centred = false);
    void DrawTrianglesTex(const TriangleVertex (*theVertices)[3], int theCount, const Color& theColor, int theDrawMode,
                          MemoryImage* theImage, float x, float y, bool linear);
    void FillRect(const Rect& theRect, const Color& theColor, int theDrawMode);
    void DrawLine(double x1, double y1, double x2, double y2, const Color& theColor, int theDrawMode);
    void FillPoly(const Point* thePoints, int theCount, const Rect* theClipRect, const Color& theColor, int theDrawMode,
                  int x, int y);

    Platform::Device3D* GetDevice() const { return mDevice.get(); }

    DDInterface* mDDInterface = nullptr;
    Platform::SurfacePtr mDrawSurface;
    std::unique_ptr<Platform::Device3D> mDevice;
    bool mSceneBegun = false;
    std::set<MemoryImage*> mImageSet;
};
} // namespace Lumo

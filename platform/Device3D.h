#pragma once

#include "platform/Surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The 3D device in place of Direct3D 7: caps, texture formats, the adapter's identity, textures
// and palettes with lock, render states and pre-transformed, lit vertices drawn onto a render
// target surface. Vertices keep Direct3D 7's pixel centres (pixel x spans x - 0.5 to x + 0.5);
// the layer converts them to SDL's. Backends: SDL's software renderer drawing straight into the
// target surface's memory (headless), and the window's renderer drawing into a target texture
// that is read back into the surface at the end of each scene, so presenting stays the
// display's. Main thread only.
namespace Platform
{
class Window;

// Texture pixel formats, numbered as bits so that a set of them is a mask.
enum TextureFormat : int
{
    kTextureA8R8G8B8 = 1,
    kTextureA4R4G4B4 = 2,
    kTextureR5G6B5 = 4,
    kTexturePalette8 = 8
};
int TextureBytesPerTexel(int format);

// The device reports no video memory here; the tester then warns and checks none.
constexpr Result D3DERR_TEXTURE_CREATE_FAILED = MakeDisplayResult(721);

// D3DTLVERTEX: screen position, reciprocal w, diffuse ARGB, specular, one texture coordinate pair.
struct TLVertex
{
    float mX = 0, mY = 0, mZ = 0, mRhw = 1.0f;
    uint32_t mDiffuse = 0;
    uint32_t mSpecular = 0;
    float mU = 0, mV = 0;
};
static_assert(sizeof(TLVertex) == 32, "the vertex layout is Direct3D 7's");

inline TLVertex MakeTLVertex(float x, float y, uint32_t diffuse, float u = 0, float v = 0)
{
    TLVertex vertex;
    vertex.mX = x;
    vertex.mY = y;
    vertex.mDiffuse = diffuse;
    vertex.mU = u;
    vertex.mV = v;
    return vertex;
}

enum class Primitive
{
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6
};

enum class RenderState
{
    ZEnable = 7,
    ZWriteEnable = 14,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    SpecularEnable = 29,
    Lighting = 137
};
enum Blend : uint32_t
{
    kBlendZero = 1,
    kBlendOne = 2,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6
};
constexpr uint32_t kCullNone = 1;

enum class StageState
{
    AlphaOp = 4,
    AddressU = 13,
    AddressV = 14,
    MagFilter = 16,
    MinFilter = 17,
    MipFilter = 18
};
constexpr uint32_t kTopSelectArg1 = 2; // the stage's default alpha operation: the texture's alpha
constexpr uint32_t kTopModulate = 4;
constexpr uint32_t kFilterPoint = 1;
constexpr uint32_t kFilterLinear = 2;
constexpr uint32_t kAddressClamp = 3;

struct Device3DCaps
{
    int mMinTextureWidth = 0, mMinTextureHeight = 0;
    int mMaxTextureWidth = 0, mMaxTextureHeight = 0; // 0: no limits reported
    int mMaxTextureAspectRatio = 0;                  // 0: any
    uint32_t mTextureCaps = 0;
};
constexpr uint32_t kTextureCapsAlphaPalette = 0x80;

struct AdapterIdentity
{
    uint8_t mGuid[16] = {};
    std::string mDriver;
    std::string mDescription;
    int mDriverYear = 0; // 0: unknown
    // The pixels are rasterised by the processor (a software OpenGL or SDL's software renderer),
    // however the renderer calls itself: no acceleration.
    bool mSoftware = false;
};

// Whether an OpenGL renderer string names a rasteriser that runs on the processor (Mesa's
// llvmpipe, softpipe and swrast, or any that calls itself software).
bool IsSoftwareRasteriser(const std::string& glRenderer);

// 256 colours as PALETTEENTRY words: red in the low byte, blue above green, alpha in the flags.
class Palette3D
{
public:
    explicit Palette3D(const uint32_t* entries);
    void GetEntries(uint32_t* entries) const;
    const uint32_t* Entries() const { return mEntries; }

private:
    uint32_t mEntries[256];
};
using Palette3DPtr = std::shared_ptr<Palette3D>;

struct LockedTexture
{
    uint8_t* mBits = nullptr;
    int mPitch = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mFormat = 0;
};

// A texture's texels in its own format; the backend uploads them after each change.
class Texture3D
{
public:
    Texture3D(int width, int height, int format);
    virtual ~Texture3D();
    Texture3D(const Texture3D&) = delete;
    Texture3D& operator=(const Texture3D&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Format() const { return mFormat; }
    virtual Result Lock(LockedTexture& locked);
    virtual Result Unlock();
    Result SetPalette(const Palette3DPtr& palette);
    const Palette3DPtr& GetPalette() const { return mPalette; }
    // Moves on every unlock and palette change.
    uint32_t Version() const { return mVersion; }
    // Texel (x, y) as 0xAARRGGBB (alpha of a 4-bit channel widened by 17).
    uint32_t TexelArgb(int x, int y) const;

private:
    int mWidth, mHeight, mFormat, mPitch;
    std::unique_ptr<uint8_t[]> mTexels;
    Palette3DPtr mPalette;
    bool mLocked = false;
    uint32_t mVersion = 1;
};
using Texture3DPtr = std::shared_ptr<Texture3D>;

class Device3D
{
public:
    virtual ~Device3D() = default;

    virtual Result GetCaps(Device3DCaps& caps) = 0;
    virtual Result EnumTextureFormats(std::vector<int>& formats) = 0;
    virtual Result GetAdapterIdentity(AdapterIdentity& identity) = 0;
    // Bytes; DDERR_UNSUPPORTED where the memory cannot be told.
    virtual Result GetAvailableVidMem(uint32_t& total, uint32_t& free) = 0;
    // The surface the scenes draw into (16 or 32 bits).
    virtual Result SetRenderTarget(const SurfacePtr& target) = 0;
    virtual const SurfacePtr& GetRenderTarget() const = 0;
    // The target's pixels for reading back; the scene must have ended.
    virtual Result LockRenderTarget(LockedSurface& locked) = 0;
    virtual Result UnlockRenderTarget() = 0;
    virtual Result SetViewport(int x, int y, int width, int height) = 0;

    virtual Result CreateTexture(int width, int height, int format, Texture3DPtr& texture) = 0;
    virtual Result CreatePalette(const uint32_t* entries, Palette3DPtr& palette) = 0;

    virtual Result BeginScene() = 0;
    // The target surface holds the scene's pixels afterwards.
    virtual Result EndScene() = 0;
    virtual Result Clear(uint32_t argb) = 0;
    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual Result SetTextureStageState(int stage, StageState state, uint32_t value) = 0;
    virtual Result SetTexture(int stage, const Texture3DPtr& texture) = 0;
    virtual Result DrawPrimitive(Primitive type, const TLVertex* vertices, int count, uint32_t flags) = 0;
};

// SDL's software renderer drawing into the target surface's own memory.
Result CreateSoftwareDevice3D(std::unique_ptr<Device3D>& device);
// The window's renderer (hardware where present) drawing into a target texture.
Result CreateWindowDevice3D(Window& window, std::unique_ptr<Device3D>& device);
} // namespace Platform

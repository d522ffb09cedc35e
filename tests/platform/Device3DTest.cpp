/*
 * Checks the software 3D device by drawing into a real Xrgb8888 surface and reading pixels back
 * through PixelAt. Textures are filled between Lock and Unlock, and drawing happens between
 * BeginScene and EndScene. A second test reads single texels back as ARGB from each texture
 * format, palette lookup included. A third checks which OpenGL renderer strings count as software
 * rasterisers.
 */
#include "platform/Device3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <memory>
#include <vector>

namespace
{
using namespace Platform;

// Passes 0xFFFFFFFF as MakeTLVertex's third argument for every vertex, so each test sets only the
// position and the texture coordinates.
TLVertex Vertex(float x, float y, float u, float v) { return MakeTLVertex(x, y, 0xFFFFFFFFu, u, v); }

// Locks the surface and reads the 32-bit word at column x of row y, then unlocks it. The row
// offset uses the pitch in bytes, which is why the arithmetic is done on the byte pointer. The
// word is turned into ARGB through the surface's own format. A failed lock returns 0xDEADBEEF as a
// marker value.
uint32_t PixelAt(Surface& surface, int x, int y)
{
    LockedSurface locked;
    if (Failed(surface.Lock(locked)))
        return 0xDEADBEEF;
    // Reads 32 bits per pixel, so it suits only 32-bit targets such as the Xrgb8888 surface below.
    const uint32_t pixel =
        reinterpret_cast<const uint32_t*>(locked.mBits + static_cast<ptrdiff_t>(y) * locked.mPitch)[x];
    surface.Unlock();
    return locked.mFormat.ToArgb(pixel);
}

// SDL 2.26's software renderer wrote outside the target for textured triangles whose doubled
// area times the texture's larger side reaches about 2^29, such as a screen-sized quad of a
// 1024-texel texture: the layer halves them first, and the picture stays the same.
TEST(Device3D, ScreenSizedTrianglesOfLargeTexturesAreDrawnWhole)
{
    SurfacePtr target;
    ASSERT_EQ(Surface::Create(1024, 768, PixelFormat::Xrgb8888(), SurfaceMemory::Video, target), DD_OK);
    std::unique_ptr<Device3D> device;
    ASSERT_EQ(CreateSoftwareDevice3D(device), DD_OK);
    ASSERT_EQ(device->SetRenderTarget(target), DD_OK);

    Texture3DPtr texture;
    ASSERT_EQ(device->CreateTexture(1024, 1024, kTextureA8R8G8B8, texture), DD_OK);
    LockedTexture locked;
    ASSERT_EQ(texture->Lock(locked), DD_OK);
    // Each texel stores its own position: red is x/4 and green is y/4, so 1024 columns span
    // 0..255. For example, texel (1020, 700) holds red 255 and green 175.
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
            reinterpret_cast<uint32_t*>(locked.mBits + static_cast<ptrdiff_t>(y) * locked.mPitch)[x] =
                0xFF000000u | static_cast<uint32_t>(x / 4) << 16 | static_cast<uint32_t>(y / 4) << 8;
    ASSERT_EQ(texture->Unlock(), DD_OK);

    ASSERT_EQ(device->BeginScene(), DD_OK);
    // With blending off, each pixel takes the sampled texel rather than a mix with what the target
    // held.
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetTexture(0, texture);
    // As a list, so it is no rectangle: the triangle rasteriser draws it.
    const TLVertex list[6] = {Vertex(-0.5f, -0.5f, 0, 0),        Vertex(1023.5f, -0.5f, 1, 0),
                              Vertex(-0.5f, 767.5f, 0, 0.75f),   Vertex(1023.5f, -0.5f, 1, 0),
                              Vertex(1023.5f, 767.5f, 1, 0.75f), Vertex(-0.5f, 767.5f, 0, 0.75f)};
    // The six vertices form two triangles that cover the whole target. The -0.5 offsets put pixel
    // centres on whole numbers, and v stops at 0.75 because 768 of the 1024 texel rows fill 768
    // lines. So screen pixel (x, y) should show texel (x, y).
    EXPECT_EQ(device->DrawPrimitive(Primitive::TriangleList, list, 6, 0), DD_OK);
    ASSERT_EQ(device->EndScene(), DD_OK);

    // The points are the corners and the middle. The checks allow one step of difference for
    // samples landing on a neighbouring texel. At (1020, 700) the expected red is 255 and the
    // expected green is 175.
    const struct
    {
        int mX, mY;
    } points[] = {{0, 0}, {512, 300}, {1020, 700}, {3, 760}};
    for (const auto& p : points)
    {
        const uint32_t pixel = PixelAt(*target, p.mX, p.mY);
        EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), p.mX / 4, 1) << p.mX << "," << p.mY;
        EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xFF), p.mY / 4, 1) << p.mX << "," << p.mY;
    }
}

// Each case writes one texel while the texture is locked and reads it back as ARGB. A second Lock
// while locked must report busy, and Unlock must change Version.
TEST(Device3D, TexelsReadBackInEveryFormat)
{
    const uint32_t entries[256] = {0x80332211u}; // PALETTEENTRY order: red low, blue high
    auto palette = std::make_shared<Palette3D>(entries);
    const struct
    {
        int mFormat;
        uint32_t mStored;
        uint32_t mArgb;
    } cases[] = {
        {kTextureA8R8G8B8, 0x80112233u, 0x80112233u},
        {kTextureA4R4G4B4, 0x0F84u, 0x00FF8844u},
        {kTextureR5G6B5, 0xF81Fu, 0xFFFF00FFu},
        {kTexturePalette8, 0u, 0x80112233u},
    };
    for (const auto& c : cases)
    {
        Texture3D texture(2, 1, c.mFormat);
        LockedTexture locked;
        ASSERT_EQ(texture.Lock(locked), DD_OK);
        EXPECT_EQ(texture.Lock(locked), DDERR_SURFACEBUSY);
        // Copies only TextureBytesPerTexel bytes of the stored value: four for A8R8G8B8, two for
        // the 16-bit formats and one for the palette index.
        std::memcpy(locked.mBits, &c.mStored, static_cast<size_t>(TextureBytesPerTexel(c.mFormat)));
        const uint32_t version = texture.Version();
        ASSERT_EQ(texture.Unlock(), DD_OK);
        EXPECT_NE(texture.Version(), version);
        // Only the Palette8 texture accepts a palette; every other format refuses it with
        // DDERR_INVALIDPIXELFORMAT.
        if (c.mFormat == kTexturePalette8)
            ASSERT_EQ(texture.SetPalette(palette), DD_OK);
        else
            EXPECT_EQ(texture.SetPalette(palette), DDERR_INVALIDPIXELFORMAT);
        // In A4R4G4B4, 0x0F84 is alpha 0, red F, green 8, blue 4, and each nibble doubles to give
        // 00 FF 88 44. In R5G6B5, 0xF81F has full red and blue and no green, and it reads back
        // opaque. Palette index 0 gives entry 0 with its high byte 0x80 as alpha.
        EXPECT_EQ(texture.TexelArgb(0, 0), c.mArgb) << c.mFormat;
    }
}
} // namespace

namespace
{
// Renderer strings that name a software implementation count as software, and hardware ones do
// not. The empty string is not software either.
TEST(SoftwareRasteriser, IsToldFromTheOpenGLRendererString)
{
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true}, {"softpipe", true}, {"Software Rasterizer", true},
        {"Mesa DRI swrast", true}, {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::IsSoftwareRasteriser(c.first), c.second) << c.first;
}
} // namespace

#pragma once

#include <cstdint>

namespace Lumo
{
// One triangle corner in 16.16 fixed point. Colour channels hold 0..255 shifted left by 16.
struct RasterVertex
{
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mA = 0;
    int32_t mR = 0;
    int32_t mG = 0;
    int32_t mB = 0;
    int32_t mU = 0; // texels x 65536
    int32_t mV = 0;
};

// The texture of a textured triangle. The fill routines read bits, width and texel count only.
struct RasterTexture
{
    const uint32_t* mBits = nullptr; // 0xAARRGGBB texels, width a row, no gaps
    int32_t mShift = 16;             // 16 - floor(log2(width))
    int32_t mMaxU = 0;               // (width - 1) << 16
    int32_t mMaxV = 0;               // (height - 1) << 16
    int32_t mWidth = 0;
    uint32_t mTexelCount = 0;        // width x height
    int32_t mHeight = 0;
};

// The draw colour as 0..255 channels, not shifted.
struct RasterColor
{
    int32_t mA = 0;
    int32_t mR = 0;
    int32_t mG = 0;
    int32_t mB = 0;
};

// A rectangle of mWidth x mHeight pixels from (mX, mY) showing the texels from (mSrcX, mSrcY).
struct RasterRect
{
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mSrcX = 0;
    int32_t mSrcY = 0;
};

// Every fill routine: three corners (any order), the address of pixel (0, 0), the row pitch in
// bytes, the texture and the draw colour. Nothing is checked against the destination's size.
using TriangleDrawRoutine = void (*)(const RasterVertex* vertices, void* destination, uint32_t pitch,
                                     const RasterTexture* texture, const RasterColor* colour);

// A fill routine that draws only the rows firstRow <= y < endRow of its triangle, each as the
// whole triangle would draw it.
using TriangleBandRoutine = void (*)(const RasterVertex* vertices, void* destination, uint32_t pitch,
                                     const RasterTexture* texture, const RasterColor* colour, int32_t firstRow,
                                     int32_t endRow);

// The fill of a whole-texel rectangle that gives the pixels of a fill routine's two triangles
// over it.
using TexelRectRoutine = void (*)(void* destination, uint32_t pitch, const RasterTexture* texture,
                                  const RasterColor* colour, const RasterRect& rect);
} // namespace Lumo

/*
 * Defines the fill routines for the 888 destination format as forwards to DrawTriangleT with
 * Format888 and a tag-sum constant (Tex 16, Alpha 8, Mod 4, Glob 2, Bil 1). Unlike the 555, 565
 * and 8888 sets, this set has no plain Tex or TexBil routine, so constants 16 and 17 are never
 * instantiated with Format888. Sixteen routines are defined here. Its band lookup passes
 * Format8888 as well, which matches the header note on the 888 block's opaque textured twins.
 */
#include "framework/rasteriser/TriangleFillRoutines.h"

#include "framework/rasteriser/TriangleFrame.h"

namespace Lumo
{
using RasterDetail::DrawTriangleT;
using RasterDetail::Format888;

// Mod: 4, the same constant as in the other formats; only the format type differs between the
// blocks.
void DrawTriangle_888_Mod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 4>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_ModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 6>(vertices, destination, pitch, texture, colour);
}

// TexGlob: 16+2 = 18 is the lowest textured constant in this file, since 16 and 17 get no 888
// routine.
void DrawTriangle_888_TexGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 18>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_TexGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 19>(vertices, destination, pitch, texture, colour);
}

// TexMod: 16+4 = 20, defined here even though plain Tex is not.
void DrawTriangle_888_TexMod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 20>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_TexModBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 21>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_TexModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 22>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_TexModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 23>(vertices, destination, pitch, texture, colour);
}

// TexAlpha: 16+8 = 24; all eight Alpha routines, 24..31, exist for 888.
void DrawTriangle_888_TexAlpha(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 24>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_TexAlphaBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 25>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_TexAlphaGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 26>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_TexAlphaGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 27>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_TexAlphaMod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 28>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_TexAlphaModBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 29>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_888_TexAlphaModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 30>(vertices, destination, pitch, texture, colour);
}

// All five tags: 31, the last offset of the block.
void DrawTriangle_888_TexAlphaModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format888, 31>(vertices, destination, pitch, texture, colour);
}

TriangleBandRoutine BandRoutine888(int offset)
{
    // Unlike the other band lookups, BandRoutineOf gets a second format type, Format8888, after
    // Format888. This two-format lookup is the one the header's note on the 888 block's opaque
    // textured twins describes.
    return RasterDetail::BandRoutineOf<RasterDetail::Format888, RasterDetail::Format8888>(offset);
}
} // namespace Lumo

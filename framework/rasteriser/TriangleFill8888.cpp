/*
 * Holds the 8888 fill routines and the empty DrawTriangle_None. Each routine forwards its five
 * arguments unchanged to DrawTriangleT with Format8888 and a constant built by summing tag values
 * from its name (Tex 16, Alpha 8, Mod 4, Glob 2, Bil 1), so TexAlphaMod becomes 28. The header
 * names this set as the one the 888, 565 and 555 routines match apart from pixel store and blend.
 * BandRoutine8888 returns the Format8888 band routine for an offset, and the 888 band lookup
 * passes Format8888 too.
 */
#include "framework/rasteriser/TriangleFillRoutines.h"

#include "framework/rasteriser/TriangleFrame.h"

namespace Lumo
{
using RasterDetail::DrawTriangleT;
using RasterDetail::Format8888;

// Its parameters are unnamed and its body is empty, so any arguments, null included, leave the
// destination as it was. The header assigns it to untextured triangles without vertex colour.
void DrawTriangle_None(const RasterVertex*, void*, uint32_t, const RasterTexture*, const RasterColor*) {}

// Mod: 4. Only Mod and ModGlob come below 16 in this block.
void DrawTriangle_8888_Mod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 4>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_ModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 6>(vertices, destination, pitch, texture, colour);
}

// Tex: 16. This block defines Tex and TexBil, which the 888 file does not.
void DrawTriangle_8888_Tex(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 16>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 17>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 18>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 19>(vertices, destination, pitch, texture, colour);
}

// TexMod: 16+4 = 20; TexModBil, TexModGlob and TexModGlobBil follow at 21, 22 and 23.
void DrawTriangle_8888_TexMod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 20>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexModBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 21>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 22>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 23>(vertices, destination, pitch, texture, colour);
}

// TexAlpha: 16+8 = 24, the start of the eight Alpha routines running through 31.
void DrawTriangle_8888_TexAlpha(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 24>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexAlphaBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 25>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexAlphaGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 26>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexAlphaGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 27>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexAlphaMod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 28>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexAlphaModBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 29>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_8888_TexAlphaModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 30>(vertices, destination, pitch, texture, colour);
}

// TexAlphaModGlobBil: 16+8+4+2+1 = 31, the highest constant and the last routine in the block.
void DrawTriangle_8888_TexAlphaModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format8888, 31>(vertices, destination, pitch, texture, colour);
}

TriangleBandRoutine BandRoutine8888(int offset)
{
    // Passes only Format8888; the offset is forwarded as given, with the 0..31 range stated in the
    // header.
    return RasterDetail::BandRoutineOf<RasterDetail::Format8888>(offset);
}
} // namespace Lumo

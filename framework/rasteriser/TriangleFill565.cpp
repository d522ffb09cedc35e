/*
 * Supplies the 565 block of fill routines. Each is a one-line forward to DrawTriangleT with
 * Format565 and a constant that picks the feature set, so all pixel work for a 565 destination
 * happens inside that template. The constant is the sum of the tag values read from the name: Tex
 * 16, Alpha 8, Mod 4, Glob 2, Bil 1. This set has the same eighteen routines and constants as the
 * 555 and 8888 sets. BandRoutine565 maps an offset to the Format565 band routine.
 */
#include "framework/rasteriser/TriangleFillRoutines.h"

#include "framework/rasteriser/TriangleFrame.h"

namespace Lumo
{
using RasterDetail::DrawTriangleT;
using RasterDetail::Format565;

void DrawTriangle_565_Mod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 4>(vertices, destination, pitch, texture, colour);
}

// ModGlob: 4+2 = 6, one of only two constants below 16 in this block.
void DrawTriangle_565_ModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 6>(vertices, destination, pitch, texture, colour);
}

// Tex: 16. The second argument is a compile-time constant, so each routine is its own
// instantiation, and swapping two constants swaps which feature set a table slot draws.
void DrawTriangle_565_Tex(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 16>(vertices, destination, pitch, texture, colour);
}

// TexBil is Tex plus 1, giving 17; each Bil routine sits one above its twin without Bil.
void DrawTriangle_565_TexBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 17>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 18>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 19>(vertices, destination, pitch, texture, colour);
}

// TexMod: 16+4 = 20, the first routine here that combines a texture tag with Mod.
void DrawTriangle_565_TexMod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 20>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexModBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 21>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 22>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 23>(vertices, destination, pitch, texture, colour);
}

// From here on, Alpha adds 8: TexAlpha = 24, and the eight Alpha routines fill 24..31 with no gap.
void DrawTriangle_565_TexAlpha(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 24>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexAlphaBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 25>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexAlphaGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 26>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexAlphaGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 27>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexAlphaMod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 28>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexAlphaModBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 29>(vertices, destination, pitch, texture, colour);
}

// TexAlphaModGlob: 16+8+4+2 = 30; its Bil twin below takes 31.
void DrawTriangle_565_TexAlphaModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 30>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_565_TexAlphaModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format565, 31>(vertices, destination, pitch, texture, colour);
}

TriangleBandRoutine BandRoutine565(int offset)
{
    // Band routines are looked up by the same 0..31 offsets as the constants above. Only Format565
    // is passed, unlike the 888 lookup, which also passes Format8888.
    return RasterDetail::BandRoutineOf<RasterDetail::Format565>(offset);
}
} // namespace Lumo

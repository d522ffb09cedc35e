/*
 * Forwards each 555 fill routine to the shared DrawTriangleT template with Format555 and a fixed
 * constant, so the table gets one plain function per tag set while the drawing itself lives in
 * TriangleFrame.h. The constant follows the tags in the name, summed: Tex 16, Alpha 8, Mod 4, Glob
 * 2, Bil 1, so every value lies in 0..31. All five arguments pass through untouched, and no
 * routine here checks or changes them. BandRoutine555 hands back the band routine for one of those
 * offsets in the same way.
 */
#include "framework/rasteriser/TriangleFillRoutines.h"

#include "framework/rasteriser/TriangleFrame.h"

namespace Lumo
{
using RasterDetail::DrawTriangleT;
using RasterDetail::Format555;

// Mod alone gives 4; the only other routine here without a Tex tag is ModGlob, at 4+2 = 6.
void DrawTriangle_555_Mod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 4>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_ModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 6>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_Tex(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    // Tex alone gives 16, the lowest constant among the textured routines; each further tag adds
    // its value to it.
    DrawTriangleT<Format555, 16>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 17>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 18>(vertices, destination, pitch, texture, colour);
}

// The constant is a template argument, so changing it selects a different DrawTriangleT
// instantiation; it must keep matching the name and the routine's slot in the draw table. Here it
// is 16+2+1 = 19.
void DrawTriangle_555_TexGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 19>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexMod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 20>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexModBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 21>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 22>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 23>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexAlpha(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    // Alpha adds 8, so TexAlpha is 16+8 = 24, and its siblings below run up to 31.
    DrawTriangleT<Format555, 24>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexAlphaBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 25>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexAlphaGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 26>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexAlphaGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 27>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexAlphaMod(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 28>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexAlphaModBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 29>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexAlphaModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    DrawTriangleT<Format555, 30>(vertices, destination, pitch, texture, colour);
}

void DrawTriangle_555_TexAlphaModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch,
    const RasterTexture* texture, const RasterColor* colour)
{
    // Every tag set: 16+8+4+2+1 = 31, the top of the 0..31 range.
    DrawTriangleT<Format555, 31>(vertices, destination, pitch, texture, colour);
}

TriangleBandRoutine BandRoutine555(int offset)
{
    // Takes a 0..31 offset, like the constants above, and returns whatever BandRoutineOf yields
    // for Format555. No range check is made here, so the offset reaches BandRoutineOf as given.
    return RasterDetail::BandRoutineOf<RasterDetail::Format555>(offset);
}
} // namespace Lumo

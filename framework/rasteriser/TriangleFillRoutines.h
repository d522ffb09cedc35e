/*
 * Declares the triangle fill routines for the 8888, 888, 565 and 555 destination formats, the
 * empty DrawTriangle_None, and lookups that map a draw table position to a rectangle fill or a
 * band routine. Every fill routine has the same five parameters, so any of them fits one function
 * pointer type. Each format's routines are defined in their own TriangleFill source as one-line
 * forwards to DrawTriangleT. Each forward passes the format type and a constant in 0..31 summed
 * from the tags (Tex 16, Alpha 8, Mod 4, Glob 2, Bil 1). The band lookups take that same 0..31
 * offset within a format block.
 */
#pragma once

#include "framework/rasteriser/RasterRecords.h"

namespace Lumo
{
// The fill routines of the triangle draw table, one per destination format and feature set, named
// by format and by the tags Tex, Alpha, Mod, Glob, Bil. A routine of 888, 565 or 555 equals its
// 8888 twin except for how it stores and blends a pixel.

// The rectangle fill that stands in for the fill routine at a table index (0..127) where two of
// its triangles make a rectangle of whole texels; null for routines with vertex colour or bilinear
// filtering, or without a texture.
TexelRectRoutine TexelRectRoutineFor(int index);

// The band twins of one format block's routines, by table offset (0..31); the 32-bit RGB block's
// opaque textured twins are those of 32-bit ARGB, as in the table.
TriangleBandRoutine BandRoutine8888(int offset);
// Unlike its three neighbours, its definition passes two format types to BandRoutineOf, Format888
// and then Format8888.
TriangleBandRoutine BandRoutine888(int offset);
// Passes only Format565 to BandRoutineOf; the offset is not checked before that call.
TriangleBandRoutine BandRoutine565(int offset);
// Passes only Format555; an offset outside 0..31 goes to BandRoutineOf unchanged.
TriangleBandRoutine BandRoutine555(int offset);

// Draws nothing: untextured triangles without vertex colour.
void DrawTriangle_None(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);

// The 8888 block has eighteen routines: Mod (4) and ModGlob (6) first, then the sixteen Tex
// routines from 16 to 31 in rising order. The 565 and 555 blocks keep the same order and
// constants.
void DrawTriangle_8888_Mod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_8888_ModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// Every routine takes vertices, texture and colour through const pointers, so destination is the
// only buffer a routine can write through its parameters; pitch is an unsigned 32-bit value.
void DrawTriangle_8888_Tex(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexBil: 16+1 = 17; each Bil routine directly follows its twin without Bil, one constant higher.
void DrawTriangle_8888_TexBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_8888_TexGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexGlobBil: 16+2+1 = 19.
void DrawTriangle_8888_TexGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexMod: 16+4 = 20, the first of four textured Mod routines, 20..23.
void DrawTriangle_8888_TexMod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_8888_TexModBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_8888_TexModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_8888_TexModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexAlpha: 16+8 = 24; the last eight declarations of each block carry Alpha and span 24..31.
void DrawTriangle_8888_TexAlpha(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_8888_TexAlphaBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_8888_TexAlphaGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexAlphaGlobBil: 16+8+2+1 = 27.
void DrawTriangle_8888_TexAlphaGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_8888_TexAlphaMod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_8888_TexAlphaModBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_8888_TexAlphaModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// All tags: 16+8+4+2+1 = 31, the highest constant in every block.
void DrawTriangle_8888_TexAlphaModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);

// The 888 block has sixteen routines: the 8888 set without Tex (16) and TexBil (17), so after
// ModGlob it goes straight to TexGlob (18).
void DrawTriangle_888_Mod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// ModGlob: 6, one of two routines in this block with no texture tag.
void DrawTriangle_888_ModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexGlob: 16+2 = 18, the first textured entry in this block.
void DrawTriangle_888_TexGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_888_TexGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_888_TexMod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_888_TexModBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_888_TexModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexModGlobBil: 16+4+2+1 = 23, the same constant as in 8888 and 565; only the format type
// differs.
void DrawTriangle_888_TexModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexAlpha: 24; all eight Alpha routines are present in 888, as in the other formats.
void DrawTriangle_888_TexAlpha(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_888_TexAlphaBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_888_TexAlphaGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_888_TexAlphaGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_888_TexAlphaMod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_888_TexAlphaModBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_888_TexAlphaModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexAlphaModGlobBil: 31, the last of the 888 block.
void DrawTriangle_888_TexAlphaModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);

// The 565 block has the same eighteen routines in the same order as 8888, forwarding with
// Format565 in place of Format8888.
void DrawTriangle_565_Mod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_ModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_Tex(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexBil: 17; present here, unlike in the 888 block.
void DrawTriangle_565_TexBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// The constant each routine forwards lives only in its definition in the format's source file, so
// this header alone does not show which DrawTriangleT instantiation a routine uses.
void DrawTriangle_565_TexMod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexModBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexAlpha(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexAlphaBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexAlphaGlob: 16+8+2 = 26.
void DrawTriangle_565_TexAlphaGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexAlphaGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexAlphaMod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexAlphaModBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_565_TexAlphaModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexAlphaModGlobBil: 31, with Format565.
void DrawTriangle_565_TexAlphaModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);

// The 555 block mirrors 565 routine for routine, with Format555 as the template format and
// BandRoutine555 as its band lookup.
void DrawTriangle_555_Mod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_ModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_Tex(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexBil: 16+1 = 17.
void DrawTriangle_555_TexBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexMod: 16+4 = 20; all four textured Mod routines appear in 555.
void DrawTriangle_555_TexMod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexModBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// TexAlpha: 16+8 = 24, the first of the eight Alpha routines that close the block.
void DrawTriangle_555_TexAlpha(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexAlphaBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexAlphaGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexAlphaGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexAlphaMod(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexAlphaModBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
void DrawTriangle_555_TexAlphaModGlob(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
// The last declaration, 31 with Format555; the 555 block has eighteen routines, as do 8888 and
// 565.
void DrawTriangle_555_TexAlphaModGlobBil(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour);
} // namespace Lumo

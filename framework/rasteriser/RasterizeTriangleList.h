#pragma once

// May include: framework/rasteriser, framework/base, platform/.

#include <cstdint>

#include "framework/base/types/Color.h"
#include "framework/rasteriser/TriangleVertex.h"

namespace Lumo
{
class Color;
class TriangleTextureView;
template <typename T>
class TRect;

// Draws the vertices as a triangle strip (every second triangle with its last two corners
// swapped) into the destination pixels, each triangle clipped to the clip rectangle, whose last
// column and row stay untouched. Fewer than three vertices draw nothing. With a texture, its alpha
// flags are refreshed first and its alpha is used when it has alpha or transparency, or when
// bilinear is set. The colour modulates every pixel unless it is opaque white; vertex colour
// modulates by the vertices' colours. Triangles whose table entry is empty are dropped, as are
// triangles with a non-finite x or y. The draw mode is not read.
void RasterizeTriangleList(const TriangleVertex* vertices, int count, TriangleTextureView* texture,
                           const Color& colour, int drawMode, const TRect<int>& clip, void* destination,
                           uint32_t pitch, TrianglePixelFormat format, uint8_t bilinear, uint8_t vertexColour);

// One strip of a batch in its own colour, with or without its corners' colours.
struct TriangleBatchList
{
    const TriangleVertex* mVertices = nullptr;
    int mCount = 0;
    Color mColour;
    uint8_t mVertexColour = 0;
};

// Draws the strips in order, each as RasterizeTriangleList draws it, all with one texture, clip,
// destination and filtering, so that many small strips reach the workers together: the batch's
// rows are cut into bands, each band drawing every strip that touches it in order. Batches
// expected to cover few pixels are drawn strip by strip on the calling thread, a strip of four
// corners without vertex colour nor filtering as RasterizeTexelRect draws it where it can.
void RasterizeTriangleBatch(const TriangleBatchList* lists, int count, TriangleTextureView* texture,
                            const TRect<int>& clip, void* destination, uint32_t pitch, TrianglePixelFormat format,
                            uint8_t bilinear);

// Draws a strip of four textured corners (top-left, top-right, bottom-left, bottom-right) whose
// triangles make an upright rectangle of whole texels, one texel a pixel and each centred on its
// pixel, without walking the triangles: the pixels RasterizeTriangleList would give them, point
// sampled and without vertex colour. False, with nothing drawn, for any other strip, for one the
// clip would cut, and where the table holds another routine than its own: the caller then draws
// the triangles.
bool RasterizeTexelRect(const TriangleVertex* strip, TriangleTextureView* texture, const Color& colour,
                        const TRect<int>& clip, void* destination, uint32_t pitch, TrianglePixelFormat format);
} // namespace Lumo

#pragma once

#include <cstdint>

#include "framework/rasteriser/RasterRecords.h"
#include "framework/rasteriser/TriangleVertex.h"

namespace Lumo
{
// 128 fill routines indexed by format block (0, 32, 64, 96) + 16 textured + 8 texture alpha
// + 4 vertex colour + 2 global colour + 1 bilinear. Empty until filled; a triangle whose entry
// is empty is dropped. Entries may be filled from one thread while another draws.
constexpr int kTriangleDrawTableSize = 128;

// Flag bytes count as on when non-zero.
int TriangleDrawIndex(uint8_t textured, uint8_t textureAlpha, uint8_t vertexColour, uint8_t globalColour,
                      TrianglePixelFormat format, uint8_t bilinear);

void DispatchTriangleDraw(uint8_t textured, uint8_t textureAlpha, uint8_t vertexColour, uint8_t globalColour,
                          const RasterVertex* vertices, void* destination, uint32_t pitch,
                          const RasterTexture* texture, const RasterColor* colour, TrianglePixelFormat format,
                          uint8_t bilinear);

// Stores every entry; calling it again stores the same routines.
void FillTriangleDrawTable();

// Stores one routine at the entry Dispatch would pick for these flags and format.
void SetTriangleDrawEntry(uint8_t textured, uint8_t textureAlpha, uint8_t vertexColour, uint8_t globalColour,
                          TrianglePixelFormat format, uint8_t bilinear, TriangleDrawRoutine routine);

// The rectangle fill for an entry (TexelRectRoutineFor) while the entry holds the table's own
// routine; null otherwise, so that a routine stored in its place is never bypassed.
TexelRectRoutine GetTexelRectEntry(int index);

// The band twin of an entry (a routine that draws a chosen run of its rows) while the entry holds
// the table's own routine; null otherwise, so that a routine stored in its place is never bypassed.
TriangleBandRoutine GetTriangleBandEntry(int index);

// The routine an entry holds now, or null.
TriangleDrawRoutine GetTriangleDrawEntry(int index);

// The routine FillTriangleDrawTable stores at an index (0..127).
TriangleDrawRoutine FilledTriangleDrawEntry(int index);
} // namespace Lumo

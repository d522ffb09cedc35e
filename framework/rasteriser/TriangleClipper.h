#pragma once

#include "framework/rasteriser/TriangleVertex.h"

namespace Lumo
{
// Room in a polygon list; a clipped triangle has at most 7 corners and takes at most 8 records.
constexpr int kClipListSize = 64;

// The corners clipping creates. Each draw call has its own, so calls may overlap.
struct ClipVertexPool
{
    TriangleVertex mRecords[kClipListSize];
    int mUsed = 0;
};

// Polygon lists hold pointers to input corners or pool records, in order, ended by null.
using ClipPolygonList = const TriangleVertex* [kClipListSize + 1];

// Sutherland-Hodgman against x-min, x-max, y-min, y-max (inclusive bounds); corners on a bound
// count as inside. Returns the corner count of the output list, 0 or at least 3. Empties the
// pool first.
int ClipPolygonToRect(const TriangleVertex* const corners[3], ClipPolygonList& output, ClipVertexPool& pool,
                      float xMin, float xMax, float yMin, float yMax);

// One pass each; return the number of corners written, or -1 when the pool ran out.
int ClipPolygonMinX(ClipPolygonList& output, const ClipPolygonList& input, float limit, ClipVertexPool& pool);
int ClipPolygonMaxX(ClipPolygonList& output, const ClipPolygonList& input, float limit, ClipVertexPool& pool);
int ClipPolygonMinY(ClipPolygonList& output, const ClipPolygonList& input, float limit, ClipVertexPool& pool);
int ClipPolygonMaxY(ClipPolygonList& output, const ClipPolygonList& input, float limit, ClipVertexPool& pool);

// The corner where the edge from outside to inside crosses the limit, in single precision; null
// when the pool is full.
const TriangleVertex* IntersectEdgeAtX(const TriangleVertex& outside, const TriangleVertex& inside, float limit,
                                       ClipVertexPool& pool);
const TriangleVertex* IntersectEdgeAtY(const TriangleVertex& outside, const TriangleVertex& inside, float limit,
                                       ClipVertexPool& pool);
} // namespace Lumo

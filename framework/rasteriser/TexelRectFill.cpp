#include "framework/rasteriser/TriangleFillRoutines.h"

#include "framework/rasteriser/TriangleFrame.h"

namespace Lumo
{
namespace
{
using RasterDetail::DrawTexelRectT;
using RasterDetail::Format555;
using RasterDetail::Format565;
using RasterDetail::Format888;
using RasterDetail::Format8888;

// The four textured point-sampled routines without vertex colour, by (texture alpha, global).
template <class Format, class OpaqueFormat>
TexelRectRoutine RoutineOf(int offset)
{
    switch (offset)
    {
    case 16:
        return DrawTexelRectT<OpaqueFormat, 16>;
    case 18:
        return DrawTexelRectT<Format, 18>;
    case 24:
        return DrawTexelRectT<Format, 24>;
    case 26:
        return DrawTexelRectT<Format, 26>;
    default:
        return nullptr;
    }
}
} // namespace

TexelRectRoutine TexelRectRoutineFor(int index)
{
    if (index < 0 || index >= 128)
        return nullptr;
    const int offset = index % 32;
    switch (index / 32)
    {
    case 0:
        return RoutineOf<Format8888, Format8888>(offset);
    case 1:
        // As in the triangle table, the opaque 32-bit RGB routine is the ARGB one.
        return RoutineOf<Format888, Format8888>(offset);
    case 2:
        return RoutineOf<Format565, Format565>(offset);
    default:
        return RoutineOf<Format555, Format555>(offset);
    }
}
} // namespace Lumo

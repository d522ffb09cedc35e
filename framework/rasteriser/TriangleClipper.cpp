/*
 * Clips one triangle to an axis-aligned rectangle by running four Sutherland-Hodgman passes in
 * turn, at x-min, x-max, y-min and y-max. Each pass reads one null-ended pointer list and writes
 * the next, alternating between a scratch array and the caller's output. Every corner a cut
 * creates lives in the caller's pool, with its position, texture coordinates and each colour byte
 * interpolated along the cut edge.
 */
#include "framework/rasteriser/TriangleClipper.h"

#include <cmath>
#include <cstdint>

namespace Lumo
{
namespace
{
// Truncated toward zero; NaN (from huge coordinates) gives 0.
int ColourByte(float value)
{
    // Values at or below -1 or at or above 256 also give 0, so the result always lies in 0..255;
    // -0.5 truncates to 0.
    if (!(value > -1.0f) || !(value < 256.0f))
        return 0;
    return static_cast<int>(value);
}

uint32_t LerpColour(uint32_t a, uint32_t b, float t)
{
    uint32_t result = 0;
    // Treats the word as four independent bytes; for example, a byte of 16 moving toward 80 at t =
    // 0.25 gives 16 + 0.25 × 64 = 32.
    for (int shift = 0; shift < 32; shift += 8)
    {
        int ca = static_cast<int>((a >> shift) & 0xFF);
        int cb = static_cast<int>((b >> shift) & 0xFF);
        float value = static_cast<float>(ca) + t * static_cast<float>(cb - ca);
        result |= static_cast<uint32_t>(ColourByte(value) & 0xFF) << shift;
    }
    return result;
}

const TriangleVertex* Intersect(const TriangleVertex& a, const TriangleVertex& b, float ac, float bc, float limit,
                                ClipVertexPool& pool)
{
    if (pool.mUsed >= kClipListSize)
        return nullptr;
    TriangleVertex& out = pool.mRecords[pool.mUsed++];
    // The fraction of the way from a to b at which the coordinate meets the limit: with ac = -2,
    // bc = 6 and limit 0, t = 0.25, so the new corner sits a quarter of the way along, exactly on
    // the bound.
    float t = (limit - ac) / (bc - ac);
    out.mX = a.mX + t * (b.mX - a.mX);
    out.mY = a.mY + t * (b.mY - a.mY);
    out.mU = a.mU + t * (b.mU - a.mU);
    out.mV = a.mV + t * (b.mV - a.mV);
    out.mColor = LerpColour(a.mColor, b.mColor, t);
    return &out;
}

template <bool kAlongX, bool kMin>
int ClipPass(ClipPolygonList& output, const ClipPolygonList& input, float limit, ClipVertexPool& pool)
{
    auto coordinate = [](const TriangleVertex* v) { return kAlongX ? v->mX : v->mY; };
    auto inside = [&](const TriangleVertex* v) {
        // Written as negated comparisons, so a corner exactly on the bound counts as inside, and
        // so does a NaN coordinate.
        return kMin ? !(coordinate(v) < limit) : !(coordinate(v) > limit);
    };
    // Both call sites below pass the outside corner first, as the intersection helpers expect.
    auto intersect = [&](const TriangleVertex* out, const TriangleVertex* in) {
        return kAlongX ? IntersectEdgeAtX(*out, *in, limit, pool) : IntersectEdgeAtY(*out, *in, limit, pool);
    };
    int count = 0;
    // Counts corners up to the null end, stopping at the list's room if no null appears.
    while (count < kClipListSize && input[count] != nullptr)
        ++count;
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const TriangleVertex* s = input[i];
        // The last corner pairs with the first, which closes the polygon.
        const TriangleVertex* p = input[i + 1 < count ? i + 1 : 0];
        bool sInside = inside(s);
        bool pInside = inside(p);
        // A convex polygon gains at most one corner a pass; the bound guards degenerate input.
        if (written + 2 > kClipListSize)
            return -1;
        // Both inside keeps the start corner; entering emits only the crossing; leaving emits the
        // start corner then the crossing; both outside emits nothing.
        if (sInside && pInside)
            output[written++] = s;
        else if (!sInside && pInside)
        {
            if ((output[written++] = intersect(s, p)) == nullptr)
                return -1;
        }
        else if (sInside && !pInside)
        {
            output[written++] = s;
            if ((output[written++] = intersect(p, s)) == nullptr)
                return -1;
        }
    }
    // The list has one slot beyond kClipListSize, and the room check keeps written at most
    // kClipListSize, so the terminator always fits.
    output[written] = nullptr;
    return written;
}
} // namespace

const TriangleVertex* IntersectEdgeAtX(const TriangleVertex& outside, const TriangleVertex& inside, float limit,
                                       ClipVertexPool& pool)
{
    return Intersect(outside, inside, outside.mX, inside.mX, limit, pool);
}

const TriangleVertex* IntersectEdgeAtY(const TriangleVertex& outside, const TriangleVertex& inside, float limit,
                                       ClipVertexPool& pool)
{
    return Intersect(outside, inside, outside.mY, inside.mY, limit, pool);
}

int ClipPolygonMinX(ClipPolygonList& output, const ClipPolygonList& input, float limit, ClipVertexPool& pool)
{
    return ClipPass<true, true>(output, input, limit, pool);
}

int ClipPolygonMaxX(ClipPolygonList& output, const ClipPolygonList& input, float limit, ClipVertexPool& pool)
{
    return ClipPass<true, false>(output, input, limit, pool);
}

int ClipPolygonMinY(ClipPolygonList& output, const ClipPolygonList& input, float limit, ClipVertexPool& pool)
{
    return ClipPass<false, true>(output, input, limit, pool);
}

int ClipPolygonMaxY(ClipPolygonList& output, const ClipPolygonList& input, float limit, ClipVertexPool& pool)
{
    return ClipPass<false, false>(output, input, limit, pool);
}

int ClipPolygonToRect(const TriangleVertex* const corners[3], ClipPolygonList& output, ClipVertexPool& pool,
                      float xMin, float xMax, float yMin, float yMax)
{
    ClipPolygonList local = {corners[0], corners[1], corners[2], nullptr};
    ClipPolygonList scratch;
    // Resetting the pool reuses its records, so corners held by lists from an earlier call may be
    // overwritten.
    pool.mUsed = 0;
    // An early return leaves the output as an empty list.
    output[0] = nullptr;
    // A pass result of -1 from an exhausted pool is also below 3, so it drops the triangle just as
    // a fully clipped one is dropped.
    if (ClipPolygonMinX(scratch, local, xMin, pool) < 3)
        return 0;
    if (ClipPolygonMaxX(output, scratch, xMax, pool) < 3)
        return 0;
    if (ClipPolygonMinY(scratch, output, yMin, pool) < 3)
        return 0;
    int count = ClipPolygonMaxY(output, scratch, yMax, pool);
    return count < 3 ? 0 : count;
}
} // namespace Lumo

#include "framework/rasteriser/RasterizeTriangleList.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/rasteriser/RasterRecords.h"
#include "framework/rasteriser/TriangleClipper.h"
#include "framework/rasteriser/TriangleDrawTable.h"
#include "framework/rasteriser/TriangleTextureView.h"

namespace Lumo
{
namespace
{
// How far a clipped corner may lie outside the bounds from single-precision rounding. Any
// further and the intersection has lost its meaning (coordinates near the float range), so
// the polygon is dropped; within it no row or span can reach past the bounds.
constexpr float kClipTolerance = 0.25f;

// Truncated toward zero, held at the int32 range; NaN gives 0.
int32_t SaturateFixed(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

bool IsFinite(const TriangleVertex& v)
{
    return std::isfinite(v.mX) && std::isfinite(v.mY);
}

bool WithinBounds(const ClipPolygonList& polygon, int count, float xMin, float xMax, float yMin, float yMax)
{
    for (int k = 0; k < count; ++k)
    {
        const TriangleVertex& v = *polygon[k];
        if (!(v.mX >= xMin - kClipTolerance && v.mX <= xMax + kClipTolerance && v.mY >= yMin - kClipTolerance &&
              v.mY <= yMax + kClipTolerance))
            return false;
    }
    return true;
}

int32_t FloorLog2(int32_t width)
{
    int32_t log = 0;
    while (width > 1)
    {
        width >>= 1;
        ++log;
    }
    return log;
}

// The texture as the fill routines read it, asked anew for every draw.
RasterTexture ReadTexture(TriangleTextureView& texture)
{
    RasterTexture record;
    const int32_t width = texture.GetTextureWidth();
    const int32_t height = texture.GetTextureHeight();
    record.mBits = texture.GetTextureBits();
    record.mWidth = width;
    record.mHeight = height;
    record.mTexelCount = width > 0 && height > 0 ? static_cast<uint32_t>(width) * static_cast<uint32_t>(height) : 0;
    record.mMaxU = static_cast<int32_t>(static_cast<uint32_t>(width - 1) << 16);
    record.mMaxV = static_cast<int32_t>(static_cast<uint32_t>(height - 1) << 16);
    record.mShift = 16 - FloorLog2(width);
    return record;
}

// A corner's position and texture position in 16.16, as the fill routines get them.
RasterVertex ToRaster(const TriangleVertex& v, bool textured, double textureWidth, double textureHeight)
{
    RasterVertex corner;
    corner.mX = SaturateFixed(static_cast<double>(v.mX) * 65536.0);
    corner.mY = SaturateFixed(static_cast<double>(v.mY) * 65536.0);
    if (textured)
    {
        corner.mU = SaturateFixed(static_cast<double>(v.mU) * textureWidth * 65536.0);
        corner.mV = SaturateFixed(static_cast<double>(v.mV) * textureHeight * 65536.0);
    }
    return corner;
}

// The rows of a small draw, both ends of each, asked for at once: rows of a screen-wide image lie
// a page apart, past what the processor fetches ahead on its own, and draws scattered over a
// screen larger than the nearer caches would otherwise wait for each row in turn.
constexpr float kPrefetchRows = 64.0f;

void PrefetchRows(const TriangleVertex* vertices, int count, const TRect<int>& clip, void* destination,
                  uint32_t pitch, TrianglePixelFormat format)
{
    float left = vertices[0].mX, right = left, top = vertices[0].mY, bottom = top;
    for (int k = 1; k < count; ++k)
    {
        left = std::min(left, vertices[k].mX);
        right = std::max(right, vertices[k].mX);
        top = std::min(top, vertices[k].mY);
        bottom = std::max(bottom, vertices[k].mY);
    }
    // NaN fails both tests; the box is held to the clip, where the draw may reach.
    if (!(bottom - top < kPrefetchRows) || !(right >= left))
        return;
    // Whole pixels held inside the image's first row and column and far short of any overflow.
    const auto held = [](float v) { return static_cast<int64_t>(std::min(std::max(v, 0.0f), 1.0e9f)); };
    const int64_t x0 = std::max<int64_t>({clip.mX, held(left), 0});
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(clip.mX) + clip.mWidth - 1, held(right) + 1);
    const int64_t y0 = std::max<int64_t>({clip.mY, held(top), 0});
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(clip.mY) + clip.mHeight - 1, held(bottom) + 1);
    if (x0 > x1)
        return;
    const int64_t bytes = format == TrianglePixelFormat::Rgb565 || format == TrianglePixelFormat::Rgb555 ? 2 : 4;
    // Addresses only: a hint never reads, so it is formed as a number rather than a pointer.
    const uintptr_t base = reinterpret_cast<uintptr_t>(destination);
    for (int64_t y = y0; y <= y1; ++y)
    {
        const uintptr_t row = base + static_cast<uintptr_t>(y * static_cast<int64_t>(pitch));
        __builtin_prefetch(reinterpret_cast<const void*>(row + static_cast<uintptr_t>(x0 * bytes)), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(row + static_cast<uintptr_t>(x1 * bytes)), 1);
    }
}

// A whole-texel rectangle ends on a pixel's edge: half a pixel before its centre.
bool OnPixelEdge(int32_t fixed) { return (fixed & 0xFFFF) == 0x8000; }

// Texture positions arrive as float fractions of the texture's size, so a corner may miss its
// texel edge by a few 65536ths of a texel: far inside the half texel by which the triangles' walk
// may stray from a texel centre before it reads another texel.
constexpr int64_t kTexelSlack = 64;

bool NearTexelEdge(int32_t fixed, int64_t& texel)
{
    texel = (static_cast<int64_t>(fixed) + 0x8000) >> 16;
    const int64_t miss = static_cast<int64_t>(fixed) - texel * 65536;
    return miss >= -kTexelSlack && miss <= kTexelSlack;
}

// Larger rectangles are left to the triangles: up to this size every texel the triangles' walk
// reaches is provably the one the rectangle fill reads.
constexpr int32_t kTexelRectLimit = 4096;
} // namespace

bool RasterizeTexelRect(const TriangleVertex* strip, TriangleTextureView* texture, const Color& colour,
                        const TRect<int>& clip, void* destination, uint32_t pitch, TrianglePixelFormat format)
{
    if (texture == nullptr)
        return false;
    // Both triangles wholly inside the clip, so that neither is cut.
    const float xMin = static_cast<float>(clip.mX);
    const float xMax = static_cast<float>(static_cast<int64_t>(clip.mX) + clip.mWidth - 1);
    const float yMin = static_cast<float>(clip.mY);
    const float yMax = static_cast<float>(static_cast<int64_t>(clip.mY) + clip.mHeight - 1);
    // Corners that line up in floats first: turned and scaled strips leave here, cheaply.
    if (strip[0].mX != strip[2].mX || strip[1].mX != strip[3].mX || strip[0].mY != strip[1].mY ||
        strip[2].mY != strip[3].mY)
        return false;
    for (int k = 0; k < 4; ++k)
    {
        const TriangleVertex& v = strip[k];
        if (!IsFinite(v) || v.mX < xMin || v.mX > xMax || v.mY < yMin || v.mY > yMax)
            return false;
    }
    texture->UpdateTextureAlphaFlags();
    const uint8_t textureAlpha = texture->TextureHasAlpha() || texture->TextureHasTrans() ? 1 : 0;
    const uint8_t global = colour != Color(255, 255, 255) ? 1 : 0;
    const TexelRectRoutine routine = GetTexelRectEntry(TriangleDrawIndex(1, textureAlpha, 0, global, format, 0));
    if (routine == nullptr)
        return false;

    const RasterTexture textureRecord = ReadTexture(*texture);
    const double textureWidth = static_cast<float>(textureRecord.mWidth);
    const double textureHeight = static_cast<float>(textureRecord.mHeight);
    RasterVertex c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = ToRaster(strip[k], true, textureWidth, textureHeight);
    // Top-left, top-right, bottom-left, bottom-right: an upright rectangle, edges on pixel edges,
    // its texture the same size, upright and unmirrored, texel edges on those edges.
    const int64_t width = static_cast<int64_t>(c[1].mX) - c[0].mX;
    const int64_t height = static_cast<int64_t>(c[2].mY) - c[0].mY;
    const bool rectangle = c[0].mX == c[2].mX && c[1].mX == c[3].mX && c[0].mY == c[1].mY && c[2].mY == c[3].mY &&
                           OnPixelEdge(c[0].mX) && OnPixelEdge(c[0].mY) && width > 0 && height > 0 &&
                           (width & 0xFFFF) == 0 && (height & 0xFFFF) == 0;
    int64_t left = 0, right = 0, top = 0, bottom = 0;
    const bool texels = c[0].mU == c[2].mU && c[1].mU == c[3].mU && c[0].mV == c[1].mV && c[2].mV == c[3].mV &&
                        NearTexelEdge(c[0].mU, left) && NearTexelEdge(c[1].mU, right) &&
                        NearTexelEdge(c[0].mV, top) && NearTexelEdge(c[2].mV, bottom) &&
                        right - left == width >> 16 && bottom - top == height >> 16;
    if (!rectangle || !texels)
        return false;
    RasterRect rect;
    rect.mX = (c[0].mX >> 16) + 1;
    rect.mY = (c[0].mY >> 16) + 1;
    rect.mWidth = static_cast<int32_t>(width >> 16);
    rect.mHeight = static_cast<int32_t>(height >> 16);
    rect.mSrcX = static_cast<int32_t>(left);
    rect.mSrcY = static_cast<int32_t>(top);
    if (rect.mWidth > kTexelRectLimit || rect.mHeight > kTexelRectLimit || rect.mSrcX < 0 || rect.mSrcY < 0 ||
        static_cast<int64_t>(rect.mSrcX) + rect.mWidth > textureRecord.mWidth ||
        static_cast<int64_t>(rect.mSrcY) + rect.mHeight > textureRecord.mHeight)
        return false;
    const RasterColor globalColour = {colour.mAlpha, colour.mRed, colour.mGreen, colour.mBlue};
    routine(destination, pitch, &textureRecord, &globalColour, rect);
    return true;
}

void RasterizeTriangleList(const TriangleVertex* vertices, int count, TriangleTextureView* texture,
                           const Color& colour, int /*drawMode*/, const TRect<int>& clip, void* destination,
                           uint32_t pitch, TrianglePixelFormat format, uint8_t bilinear, uint8_t vertexColour)
{
    // Inclusive bounds; the sums are taken in integers.
    const float xMin = static_cast<float>(clip.mX);
    const float xMax = static_cast<float>(static_cast<int64_t>(clip.mX) + clip.mWidth - 1);
    const float yMin = static_cast<float>(clip.mY);
    const float yMax = static_cast<float>(static_cast<int64_t>(clip.mY) + clip.mHeight - 1);

    const RasterColor globalColour = {colour.mAlpha, colour.mRed, colour.mGreen, colour.mBlue};
    const uint8_t global = colour != Color(255, 255, 255) ? 1 : 0;

    uint8_t textured = 0;
    uint8_t textureAlpha = 0;
    if (texture != nullptr)
    {
        texture->UpdateTextureAlphaFlags();
        textured = 1;
        textureAlpha = texture->TextureHasAlpha() || texture->TextureHasTrans() || bilinear ? 1 : 0;
    }
    if (count < 3)
        return;

    // The pool is only wanted for triangles that cross the bounds: most never do.
    std::optional<ClipVertexPool> pool;
    ClipPolygonList polygon;
    // Asked of the texture again for every triangle that survives clipping.
    RasterTexture textureRecord;
    double textureWidth = 0.0, textureHeight = 0.0;
    const auto readTexture = [&]() {
        textureRecord = ReadTexture(*texture);
        textureWidth = static_cast<float>(textureRecord.mWidth);
        textureHeight = static_cast<float>(textureRecord.mHeight);
    };
    const auto toRaster = [&](const TriangleVertex& v) {
        RasterVertex corner = ToRaster(v, textured, textureWidth, textureHeight);
        if (vertexColour)
        {
            corner.mA = static_cast<int32_t>(((v.mColor >> 24) & 0xFF) << 16);
            corner.mR = static_cast<int32_t>(((v.mColor >> 16) & 0xFF) << 16);
            corner.mG = static_cast<int32_t>(((v.mColor >> 8) & 0xFF) << 16);
            corner.mB = static_cast<int32_t>((v.mColor & 0xFF) << 16);
        }
        return corner;
    };
    // The clip keeps a corner on a bound; a triangle inside every bound comes through unchanged.
    const auto inside = [&](const TriangleVertex& v) {
        return !(v.mX < xMin) && !(v.mX > xMax) && !(v.mY < yMin) && !(v.mY > yMax);
    };

    PrefetchRows(vertices, count, clip, destination, pitch, format);
    for (int j = 0; j + 2 < count; ++j)
    {
        const TriangleVertex* a = &vertices[j];
        const TriangleVertex* b = &vertices[j + 1];
        const TriangleVertex* c = &vertices[j + 2];
        if (j % 2 != 0)
            std::swap(b, c);
        if (!IsFinite(*a) || !IsFinite(*b) || !IsFinite(*c))
            continue;
        RasterVertex corners[3];
        if (inside(*a) && inside(*b) && inside(*c))
        {
            if (textured)
                readTexture();
            corners[0] = toRaster(*a);
            corners[1] = toRaster(*b);
            corners[2] = toRaster(*c);
            DispatchTriangleDraw(textured, textureAlpha, vertexColour, global, corners, destination, pitch,
                                 &textureRecord, &globalColour, format, bilinear);
            continue;
        }
        if (!pool)
            pool.emplace();
        const TriangleVertex* triangle[3] = {a, b, c};
        int n = ClipPolygonToRect(triangle, polygon, *pool, xMin, xMax, yMin, yMax);
        if (n < 3 || !WithinBounds(polygon, n, xMin, xMax, yMin, yMax))
            continue;

        if (textured)
            readTexture();
        // The polygon as a fan from its first corner.
        corners[0] = toRaster(*polygon[0]);
        for (int k = 2; k < n; ++k)
        {
            corners[1] = toRaster(*polygon[k - 1]);
            corners[2] = toRaster(*polygon[k]);
            DispatchTriangleDraw(textured, textureAlpha, vertexColour, global, corners, destination, pitch,
                                 &textureRecord, &globalColour, format, bilinear);
        }
    }
}
} // namespace Lumo

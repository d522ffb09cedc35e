#include "framework/rasteriser/RasterizeTriangleList.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/rasteriser/RasterRecords.h"
#include "framework/rasteriser/RasterWorkers.h"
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

// Single precision cuts a triangle with a corner this far out with errors of a row or more: its
// pieces may reach rows that none of the strip's corners' rows come near, anywhere in the clip.
constexpr float kFarCorner = 4194304.0f;

bool HasFarCorner(const TriangleVertex* vertices, int count)
{
    for (int k = 0; k < count; ++k)
        if (std::fabs(vertices[k].mX) > kFarCorner || std::fabs(vertices[k].mY) > kFarCorner)
            return true;
    return false;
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
[[gnu::always_inline]] inline RasterVertex ToRaster(const TriangleVertex& v, bool textured, double textureWidth,
                                                     double textureHeight)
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

// One list as each of its bands draws it.
struct ListDraw
{
    const TriangleVertex* mVertices = nullptr;
    int mCount = 0;
    float mXMin = 0.0f, mXMax = 0.0f, mYMin = 0.0f, mYMax = 0.0f; // inclusive
    uint8_t mTextured = 0, mTextureAlpha = 0, mVertexColour = 0, mGlobal = 0, mBilinear = 0;
    TrianglePixelFormat mFormat = TrianglePixelFormat::Argb8888;
    void* mDestination = nullptr;
    uint32_t mPitch = 0;
    RasterColor mColour;
    // The calling thread asks the texture anew for every triangle it draws; bands share one
    // reading made before they start, as a texture need not answer two threads at once.
    TriangleTextureView* mTexture = nullptr;
    RasterTexture mTextureRecord;
    TriangleBandRoutine mBand = nullptr;
};

// The first row a fill routine draws for a corner at y, or the row it stops before.
int32_t RowAt(float y)
{
    return static_cast<int32_t>((static_cast<int64_t>(SaturateFixed(static_cast<double>(y) * 65536.0)) + 0xFFFF) >> 16);
}

// The strip's triangles, clipped, each drawn whole through the table (kBands false) or only its
// rows firstRow <= y < endRow through the band routine.
template <bool kBands>
[[gnu::always_inline]] inline void DrawTriangles(const ListDraw& d, int32_t firstRow, int32_t endRow)
{
    // The pool is only wanted for triangles that cross the bounds: most never do.
    std::optional<ClipVertexPool> pool;
    ClipPolygonList polygon;
    RasterTexture textureRecord = d.mTextureRecord;
    double textureWidth = static_cast<float>(textureRecord.mWidth);
    double textureHeight = static_cast<float>(textureRecord.mHeight);
    // Asked of the texture again for every triangle that survives clipping.
    const auto readTexture = [&]() {
        if constexpr (!kBands)
        {
            if (!d.mTextured)
                return;
            textureRecord = ReadTexture(*d.mTexture);
            textureWidth = static_cast<float>(textureRecord.mWidth);
            textureHeight = static_cast<float>(textureRecord.mHeight);
        }
    };
    const auto toRaster = [&](const TriangleVertex& v) __attribute__((always_inline)) {
        RasterVertex corner = ToRaster(v, d.mTextured, textureWidth, textureHeight);
        if (d.mVertexColour)
        {
            corner.mA = static_cast<int32_t>(((v.mColor >> 24) & 0xFF) << 16);
            corner.mR = static_cast<int32_t>(((v.mColor >> 16) & 0xFF) << 16);
            corner.mG = static_cast<int32_t>(((v.mColor >> 8) & 0xFF) << 16);
            corner.mB = static_cast<int32_t>((v.mColor & 0xFF) << 16);
        }
        return corner;
    };
    const auto draw = [&](const RasterVertex* corners) {
        if constexpr (kBands)
            d.mBand(corners, d.mDestination, d.mPitch, &textureRecord, &d.mColour, firstRow, endRow);
        else
            DispatchTriangleDraw(d.mTextured, d.mTextureAlpha, d.mVertexColour, d.mGlobal, corners, d.mDestination,
                                 d.mPitch, &textureRecord, &d.mColour, d.mFormat, d.mBilinear);
    };
    // A fill routine draws no row outside its corners' rows: a band passes over the others.
    const auto outsideBand = [&](float top, float bottom) {
        return kBands && (RowAt(bottom) <= firstRow || RowAt(top) >= endRow);
    };
    // The clip keeps a corner on a bound; a triangle inside every bound comes through unchanged.
    const auto inside = [&](const TriangleVertex& v) {
        return !(v.mX < d.mXMin) && !(v.mX > d.mXMax) && !(v.mY < d.mYMin) && !(v.mY > d.mYMax);
    };

    for (int j = 0; j + 2 < d.mCount; ++j)
    {
        const TriangleVertex* a = &d.mVertices[j];
        const TriangleVertex* b = &d.mVertices[j + 1];
        const TriangleVertex* c = &d.mVertices[j + 2];
        if (j % 2 != 0)
            std::swap(b, c);
        if (!IsFinite(*a) || !IsFinite(*b) || !IsFinite(*c))
            continue;
        RasterVertex corners[3];
        if (inside(*a) && inside(*b) && inside(*c))
        {
            if (outsideBand(std::min({a->mY, b->mY, c->mY}), std::max({a->mY, b->mY, c->mY})))
                continue;
            readTexture();
            corners[0] = toRaster(*a);
            corners[1] = toRaster(*b);
            corners[2] = toRaster(*c);
            draw(corners);
            continue;
        }
        if (!pool)
            pool.emplace();
        const TriangleVertex* triangle[3] = {a, b, c};
        int n = ClipPolygonToRect(triangle, polygon, *pool, d.mXMin, d.mXMax, d.mYMin, d.mYMax);
        if (n < 3 || !WithinBounds(polygon, n, d.mXMin, d.mXMax, d.mYMin, d.mYMax))
            continue;
        if constexpr (kBands)
        {
            float top = polygon[0]->mY, bottom = top;
            for (int k = 1; k < n; ++k)
            {
                top = std::min(top, polygon[k]->mY);
                bottom = std::max(bottom, polygon[k]->mY);
            }
            if (outsideBand(top, bottom))
                continue;
        }

        readTexture();
        // The polygon as a fan from its first corner.
        corners[0] = toRaster(*polygon[0]);
        for (int k = 2; k < n; ++k)
        {
            corners[1] = toRaster(*polygon[k - 1]);
            corners[2] = toRaster(*polygon[k]);
            draw(corners);
        }
    }
}

void DrawBand(const void* list, int32_t firstRow, int32_t endRow)
{
    DrawTriangles<true>(*static_cast<const ListDraw*>(list), firstRow, endRow);
}

// The bands a thread takes when the settings name no band height: a thread that finishes early,
// or was not held up by others on the machine, takes another's.
constexpr int kBandsPerThread = 4;
// Past this, bands only repeat the setup of the triangles they share.
constexpr int64_t kMostBands = 1024;

// The areas of a strip's triangles with their corners held to the list's clip.
double HeldArea(const TriangleVertex* vertices, int count, const ListDraw& list)
{
    double pixels = 0.0;
    const auto held = [&](const TriangleVertex& v, float& x, float& y) {
        x = std::clamp(v.mX, list.mXMin, list.mXMax);
        y = std::clamp(v.mY, list.mYMin, list.mYMax);
    };
    for (int j = 0; j + 2 < count; ++j)
    {
        const TriangleVertex& a = vertices[j];
        const TriangleVertex& b = vertices[j + 1];
        const TriangleVertex& c = vertices[j + 2];
        if (!IsFinite(a) || !IsFinite(b) || !IsFinite(c))
            continue;
        float ax, ay, bx, by, cx, cy;
        held(a, ax, ay);
        held(b, bx, by);
        held(c, cx, cy);
        pixels += std::abs(static_cast<double>(bx - ax) * (cy - ay) - static_cast<double>(cx - ax) * (by - ay)) / 2.0;
    }
    return pixels;
}

// The threads for a draw expected to cover `pixels`, 0 when it stays on the calling thread.
int ThreadsFor(double pixels, const RasterWorkerSettings& settings)
{
    if (pixels < settings.mMinPixels)
        return 0;
    return settings.mMinPixels > 0
               ? static_cast<int>(std::clamp(pixels / settings.mMinPixels, 2.0, static_cast<double>(settings.mWorkers)))
               : settings.mWorkers;
}

// Cuts the rows top <= y < end (rows of the clip, so within the int32 range) into bands and draws
// them on the workers; false, with nothing drawn, when they are busy.
bool DrawRows(RasterBandDraw draw, const void* what, int64_t top, int64_t end, int threads,
              const RasterWorkerSettings& settings)
{
    const int64_t rows = std::max<int64_t>(end - top, 1);
    const int64_t bands = settings.mBandRows > 0 ? (rows + settings.mBandRows - 1) / settings.mBandRows
                                                 : threads * kBandsPerThread;
    return DrawRasterBands(draw, what, static_cast<int32_t>(top), static_cast<int32_t>(top + rows),
                           static_cast<int>(std::clamp<int64_t>(bands, 1, std::min<int64_t>(rows, kMostBands))), threads);
}

// Draws a list whose triangles are expected to cover enough pixels in bands on the workers;
// false, with nothing drawn, for the calling thread to draw it.
[[gnu::noinline]] bool DrawInBands(ListDraw& list, const RasterWorkerSettings& settings)
{
    if (!(list.mXMin <= list.mXMax) || !(list.mYMin <= list.mYMax))
        return false;
    // The box of the corners held to the clip, a bound on what the list can cover, turns most
    // small lists away cheaply.
    float left = list.mXMax, right = list.mXMin, top = list.mYMax, bottom = list.mYMin;
    for (int k = 0; k < list.mCount; ++k)
    {
        const TriangleVertex& v = list.mVertices[k];
        if (!IsFinite(v))
            continue;
        left = std::min(left, std::max(v.mX, list.mXMin));
        right = std::max(right, std::min(v.mX, list.mXMax));
        top = std::min(top, std::max(v.mY, list.mYMin));
        bottom = std::max(bottom, std::min(v.mY, list.mYMax));
    }
    if (!(bottom >= top) || !(right >= left) ||
        static_cast<double>(right - left) * (bottom - top) < settings.mMinPixels)
        return false;
    list.mBand = GetTriangleBandEntry(TriangleDrawIndex(list.mTextured, list.mTextureAlpha, list.mVertexColour,
                                                        list.mGlobal, list.mFormat, list.mBilinear));
    if (list.mBand == nullptr)
        return false;
    const int threads = ThreadsFor(HeldArea(list.mVertices, list.mCount, list), settings);
    if (threads == 0)
        return false;
    if (list.mTextured)
        list.mTextureRecord = ReadTexture(*list.mTexture);
    return DrawRows(DrawBand, &list, static_cast<int64_t>(top), static_cast<int64_t>(bottom) + 1, threads, settings);
}

// The rows a list of a batch may draw, mFirst <= y < mEnd, a row wider on either side than its
// corners held to the clip: a clipped corner may stray a little past a bound.
struct RowSpan
{
    int64_t mFirst = 0;
    int64_t mEnd = 0;
};

// A batch as its bands draw it: the lists' shared fields, and each list's rows.
struct BatchDraw
{
    const TriangleBatchList* mLists = nullptr;
    int mCount = 0;
    ListDraw mShared;
    const RowSpan* mSpans = nullptr;
    TriangleBandRoutine mBands[4] = {}; // by vertex colour x 2 + global colour
};

uint8_t IsGlobal(const Color& colour) { return colour != Color(255, 255, 255) ? 1 : 0; }

void DrawBatchBand(const void* batch, int32_t firstRow, int32_t endRow)
{
    const BatchDraw& b = *static_cast<const BatchDraw*>(batch);
    ListDraw d = b.mShared;
    for (int i = 0; i < b.mCount; ++i)
    {
        if (b.mSpans[i].mEnd <= firstRow || b.mSpans[i].mFirst >= endRow)
            continue;
        const TriangleBatchList& list = b.mLists[i];
        d.mVertices = list.mVertices;
        d.mCount = list.mCount;
        d.mColour = {list.mColour.mAlpha, list.mColour.mRed, list.mColour.mGreen, list.mColour.mBlue};
        d.mGlobal = IsGlobal(list.mColour);
        d.mVertexColour = list.mVertexColour != 0 ? 1 : 0;
        d.mBand = b.mBands[d.mVertexColour * 2 + d.mGlobal];
        DrawTriangles<true>(d, firstRow, endRow);
    }
}

// Each batch's rows, kept between batches of a thread so that a frame allocates nothing.
thread_local std::vector<RowSpan> tSpans;

// Draws a batch expected to cover enough pixels in bands on the workers; false, with nothing
// drawn, for the calling thread to draw it list by list.
bool DrawBatchInBands(BatchDraw& batch)
{
    const RasterWorkerSettings settings = GetRasterWorkerSettings();
    ListDraw& shared = batch.mShared;
    if (settings.mWorkers < 2 || !(shared.mXMin <= shared.mXMax) || !(shared.mYMin <= shared.mYMax))
        return false;
    tSpans.resize(static_cast<size_t>(batch.mCount));
    double pixels = 0.0;
    int64_t top = INT32_MAX, end = INT32_MIN;
    bool used[4] = {};
    for (int i = 0; i < batch.mCount; ++i)
    {
        const TriangleBatchList& list = batch.mLists[i];
        RowSpan& span = tSpans[static_cast<size_t>(i)];
        float first = shared.mYMax, last = shared.mYMin;
        for (int k = 0; k < list.mCount && list.mCount >= 3; ++k)
        {
            const TriangleVertex& v = list.mVertices[k];
            if (!IsFinite(v))
                continue;
            first = std::min(first, std::max(v.mY, shared.mYMin));
            last = std::max(last, std::min(v.mY, shared.mYMax));
        }
        span = {INT64_MAX, INT64_MIN};
        if (!(last >= first))
            continue;
        if (HasFarCorner(list.mVertices, list.mCount))
        {
            first = shared.mYMin;
            last = shared.mYMax;
        }
        span.mFirst = static_cast<int64_t>(std::floor(first)) - 1;
        span.mEnd = static_cast<int64_t>(last) + 2;
        top = std::min(top, span.mFirst);
        end = std::max(end, span.mEnd);
        used[(list.mVertexColour != 0 ? 2 : 0) + IsGlobal(list.mColour)] = true;
        pixels += HeldArea(list.mVertices, list.mCount, shared);
    }
    const int threads = ThreadsFor(pixels, settings);
    if (threads == 0)
        return false;
    for (int k = 0; k < 4; ++k)
    {
        if (!used[k])
            continue;
        batch.mBands[k] = GetTriangleBandEntry(TriangleDrawIndex(shared.mTextured, shared.mTextureAlpha, k / 2, k % 2,
                                                                 shared.mFormat, shared.mBilinear));
        if (batch.mBands[k] == nullptr)
            return false;
    }
    if (shared.mTextured)
        shared.mTextureRecord = ReadTexture(*shared.mTexture);
    batch.mSpans = tSpans.data();
    // The bands need only spread the work: their cuts are held to the int32 range.
    top = std::clamp<int64_t>(top, INT32_MIN, INT32_MAX - 1);
    return DrawRows(DrawBatchBand, &batch, top, std::clamp<int64_t>(end, top + 1, INT32_MAX), threads, settings);
}

// The fields every list of a draw shares.
ListDraw SharedDraw(TriangleTextureView* texture, const TRect<int>& clip, void* destination, uint32_t pitch,
                    TrianglePixelFormat format, uint8_t bilinear)
{
    ListDraw list;
    // Inclusive bounds; the sums are taken in integers.
    list.mXMin = static_cast<float>(clip.mX);
    list.mXMax = static_cast<float>(static_cast<int64_t>(clip.mX) + clip.mWidth - 1);
    list.mYMin = static_cast<float>(clip.mY);
    list.mYMax = static_cast<float>(static_cast<int64_t>(clip.mY) + clip.mHeight - 1);
    list.mBilinear = bilinear;
    list.mFormat = format;
    list.mDestination = destination;
    list.mPitch = pitch;
    list.mTexture = texture;
    if (texture != nullptr)
    {
        texture->UpdateTextureAlphaFlags();
        list.mTextured = 1;
        list.mTextureAlpha = texture->TextureHasAlpha() || texture->TextureHasTrans() || bilinear ? 1 : 0;
    }
    return list;
}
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
    ListDraw list = SharedDraw(texture, clip, destination, pitch, format, bilinear);
    list.mVertices = vertices;
    list.mCount = count;
    list.mColour = {colour.mAlpha, colour.mRed, colour.mGreen, colour.mBlue};
    list.mGlobal = IsGlobal(colour);
    list.mVertexColour = vertexColour;
    if (count < 3)
        return;
    const RasterWorkerSettings settings = GetRasterWorkerSettings();
    if (settings.mWorkers > 1 && DrawInBands(list, settings))
        return;
    PrefetchRows(vertices, count, clip, destination, pitch, format);
    DrawTriangles<false>(list, INT32_MIN, INT32_MAX);
}

void RasterizeTriangleBatch(const TriangleBatchList* lists, int count, TriangleTextureView* texture,
                            const TRect<int>& clip, void* destination, uint32_t pitch, TrianglePixelFormat format,
                            uint8_t bilinear)
{
    if (count <= 0)
        return;
    BatchDraw batch;
    batch.mLists = lists;
    batch.mCount = count;
    batch.mShared = SharedDraw(texture, clip, destination, pitch, format, bilinear);
    if (DrawBatchInBands(batch))
        return;
    for (int i = 0; i < count; ++i)
    {
        const TriangleBatchList& list = lists[i];
        // The next list's rows are asked for while this one is drawn.
        if (i + 1 < count && lists[i + 1].mCount >= 3)
            PrefetchRows(lists[i + 1].mVertices, lists[i + 1].mCount, clip, destination, pitch, format);
        if (list.mCount == 4 && !list.mVertexColour && !bilinear &&
            RasterizeTexelRect(list.mVertices, texture, list.mColour, clip, destination, pitch, format))
            continue;
        RasterizeTriangleList(list.mVertices, list.mCount, texture, list.mColour, 0, clip, destination, pitch, format,
                              bilinear, list.mVertexColour);
    }
}
} // namespace Lumo

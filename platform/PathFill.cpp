#include "platform/PathFill.h"

#include "platform/Processor.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform
{
namespace
{
// Where edges cross within a band, it is sampled on up to this many sub-rows a pixel.
constexpr int kSubRows = 16;
// A row where edges begin or end more often than this is sampled whole instead of cut into bands,
// so that no outline costs the square of its edges.
constexpr size_t kMaxBands = 16;
// Cells a bit of the row's touched marks stands for.
constexpr int kBlockShift = 4;
constexpr int kBlock = 1 << kBlockShift;
// Far beyond any picture, near enough that float steps stay exact to a fraction of a pixel.
constexpr double kCoordinateLimit = 1 << 20;
// An edge less tall than this in the precision kept crosses no row visibly; dropping it keeps
// every slope finite.
constexpr float kLeastHeight = 1.0f / 65536;
constexpr int kMaxCurveSteps = 64;
constexpr double kCurveTolerance = 1.0 / 40;
constexpr int kMaxArcSteps = 256;
constexpr double kPi = 3.14159265358979323846;

double Bounded(double value)
{
    if (!(value == value))
        return 0;
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

inline uint32_t Div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// A premultiplied colour scaled by a coverage of 0 to 255.
inline uint32_t Scaled(uint32_t src, uint32_t cover)
{
    return Div255((src >> 24) * cover) << 24 | Div255((src >> 16 & 0xFF) * cover) << 16 |
           Div255((src >> 8 & 0xFF) * cover) << 8 | Div255((src & 0xFF) * cover);
}

// Premultiplied source over an opaque pixel.
inline uint32_t OverScaled(uint32_t dst, uint32_t src)
{
    const uint32_t keep = 255 - (src >> 24);
    if (keep == 0)
        return src | 0xFF000000u;
    const uint32_t r = (src >> 16 & 0xFF) + Div255((dst >> 16 & 0xFF) * keep);
    const uint32_t g = (src >> 8 & 0xFF) + Div255((dst >> 8 & 0xFF) * keep);
    const uint32_t b = (src & 0xFF) + Div255((dst & 0xFF) * keep);
    return 0xFF000000u | std::min(r, 255u) << 16 | std::min(g, 255u) << 8 | std::min(b, 255u);
}

// The same, the source first scaled by the coverage.
inline uint32_t Over(uint32_t dst, uint32_t src, uint32_t cover)
{
    if (cover == 255 && src >= 0xFF000000u)
        return src;
    return OverScaled(dst, cover == 255 ? src : Scaled(src, cover));
}

// Four premultiplied sources over four opaque pixels, each source first scaled by a coverage of
// 0 to 255 held in every 16-bit lane of `cover`: the same sums as Over, four at once.
inline __m128i Over4(__m128i dst, __m128i src, __m128i cover, bool scale)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i full = _mm_set1_epi16(255);
    auto div255 = [half](__m128i x) {
        x = _mm_add_epi16(x, half);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    __m128i srcLow = _mm_unpacklo_epi8(src, zero), srcHigh = _mm_unpackhi_epi8(src, zero);
    if (scale)
    {
        srcLow = div255(_mm_mullo_epi16(srcLow, cover));
        srcHigh = div255(_mm_mullo_epi16(srcHigh, cover));
    }
    const __m128i keepLow = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(srcLow, 0xFF), 0xFF));
    const __m128i keepHigh = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(srcHigh, 0xFF), 0xFF));
    const __m128i low = _mm_add_epi16(srcLow, div255(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), keepLow)));
    const __m128i high = _mm_add_epi16(srcHigh, div255(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), keepHigh)));
    return _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

inline bool Inside(int winding, FillRule rule)
{
    return rule == FillRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
}

// Calls `visit(first, last)` for each pair of crossings, taken in x order, that the inside runs
// between under the rule; an inside the crossings leave open at the end is dropped.
template <typename Crossing, typename Visit>
void ForEachInside(const Crossing* crossings, size_t count, FillRule rule, Visit visit)
{
    int winding = 0;
    const Crossing* open = nullptr;
    for (const Crossing* crossing = crossings; crossing < crossings + count; ++crossing)
    {
        const bool was = Inside(winding, rule);
        winding += crossing->mDir;
        const bool is = Inside(winding, rule);
        if (is && !was)
            open = crossing;
        else if (was && !is && open)
            visit(*open, *crossing);
    }
}

// Insertion sort for the nearly sorted lists a row holds; a full sort once the moves show a list
// far from sorted, so that no row costs the square of its edges.
template <typename T, typename Less>
void SortNearlySorted(T* values, size_t count, Less less)
{
    size_t budget = 8 * count;
    for (size_t i = 1; i < count; ++i)
    {
        const T value = values[i];
        size_t j = i;
        for (; j > 0 && less(value, values[j - 1]); --j)
            values[j] = values[j - 1];
        values[j] = value;
        if (i - j > budget)
        {
            std::sort(values, values + count, less);
            return;
        }
        budget -= i - j;
    }
}

// A short stretch of one colour in overlapping unaligned stores.
inline void FillShort(uint32_t* pixels, int count, __m128i colors)
{
    if (count < 4)
    {
        for (int i = 0; i < count; ++i)
            pixels[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(colors));
        return;
    }
    for (int i = 0; i + 4 < count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), colors);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + count - 4), colors);
}

// The bitmap pixel under a coordinate; a wild mapping lands on some pixel, never outside.
int SampleIndex(double coordinate, int size, bool repeat)
{
    const double whole = coordinate == coordinate ? std::floor(std::clamp(coordinate, -1e9, 1e9)) : 0.0;
    if (!repeat)
        return static_cast<int>(std::clamp(whole, 0.0, static_cast<double>(size - 1)));
    const int value = static_cast<int>(whole) % size;
    return value < 0 ? value + size : value;
}

uint32_t Transformed(uint32_t pixel, const FillPaint& paint)
{
    // The additions act on straight colour: scale them by the sample's alpha to stay premultiplied.
    int channel[4];
    for (int i = 0; i < 4; ++i)
        channel[i] = static_cast<int>(pixel >> (24 - 8 * i) & 0xFF);
    const int alpha = std::clamp(channel[0] * paint.mMul[0] / 256 + paint.mAdd[0], 0, 255);
    uint32_t result = static_cast<uint32_t>(alpha) << 24;
    for (int i = 1; i < 4; ++i)
    {
        const int added = channel[0] == 0 ? 0 : paint.mAdd[i] * channel[0] / 255;
        int value = channel[0] == 0 ? 0 : (channel[i] * paint.mMul[i] / 256 + added) * alpha / channel[0];
        result |= static_cast<uint32_t>(std::clamp(value, 0, alpha)) << (24 - 8 * i);
    }
    return result;
}
} // namespace

void PathFill::AddLine(double x0, double y0, double x1, double y1)
{
    x0 = Bounded(x0), y0 = Bounded(y0), x1 = Bounded(x1), y1 = Bounded(y1);
    if (!(std::fabs(static_cast<float>(y1) - static_cast<float>(y0)) >= kLeastHeight))
        return;
    Edge edge;
    edge.mDir = y0 < y1 ? 1 : -1;
    if (y0 > y1)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    edge.mX0 = static_cast<float>(x0);
    edge.mY0 = static_cast<float>(y0);
    edge.mY1 = static_cast<float>(y1);
    edge.mDxDy = static_cast<float>((x1 - x0) / (y1 - y0));
    mEdges.push_back(edge);
}

void PathFill::FlattenQuad(double x0, double y0, double cx, double cy, double x1, double y1, std::vector<double>* points)
{
    x0 = Bounded(x0), y0 = Bounded(y0), cx = Bounded(cx), cy = Bounded(cy), x1 = Bounded(x1), y1 = Bounded(y1);
    // A quadratic strays from its chords by at most |p0 - 2c + p1| / (8 n²): here 1/40 pixel.
    const double bend = std::hypot(x0 - 2 * cx + x1, y0 - 2 * cy + y1);
    const int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(bend * 5.0))), 1, kMaxCurveSteps);
    for (int i = 1; i < steps; ++i)
    {
        const double t = static_cast<double>(i) / steps, u = 1 - t;
        points->push_back(u * u * x0 + 2 * u * t * cx + t * t * x1);
        points->push_back(u * u * y0 + 2 * u * t * cy + t * t * y1);
    }
    points->push_back(x1);
    points->push_back(y1);
}

void PathFill::AddQuad(double x0, double y0, double cx, double cy, double x1, double y1)
{
    mPoints.clear();
    FlattenQuad(x0, y0, cx, cy, x1, y1, &mPoints);
    double px = x0, py = y0;
    for (size_t i = 0; i + 1 < mPoints.size(); i += 2)
    {
        AddLine(px, py, mPoints[i], mPoints[i + 1]);
        px = mPoints[i], py = mPoints[i + 1];
    }
}

void PathFill::AddStroke(const std::vector<double>& xy, double radius)
{
    // A point repeated in place turns the line nowhere.
    mLine.clear();
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
    {
        const double px = Bounded(xy[i]), py = Bounded(xy[i + 1]);
        if (mLine.empty() || px != mLine[mLine.size() - 2] || py != mLine.back())
            mLine.push_back(px), mLine.push_back(py);
    }
    if (mLine.empty() || !(radius > 0))
        return;
    radius = std::min(radius, kCoordinateLimit);
    // Round parts cut as finely as curves are, within a bounded number of pieces a turn.
    const double step = std::max(2 * std::acos(std::max(0.0, 1 - kCurveTolerance / radius)), 2 * kPi / kMaxArcSteps);
    const size_t points = mLine.size() / 2;
    mOutline.clear();
    if (points == 1)
    {
        Arc(mLine[0], mLine[1], radius, 0, 2 * kPi, step);
        AddOutline();
        return;
    }
    const bool closed = points > 2 && mLine[0] == mLine[2 * points - 2] && mLine[1] == mLine[2 * points - 1];
    StrokeSide(false, closed, radius, step);
    if (closed)
    {
        AddOutline();
        mOutline.clear();
        StrokeSide(true, closed, radius, step);
        AddOutline();
        return;
    }
    // Round ends: half turns from one side to the other.
    auto cap = [&](size_t at, size_t from) {
        const double dx = mLine[2 * at] - mLine[2 * from], dy = mLine[2 * at + 1] - mLine[2 * from + 1];
        Arc(mLine[2 * at], mLine[2 * at + 1], radius, std::atan2(dx, -dy), -kPi, step);
    };
    cap(points - 1, points - 2);
    StrokeSide(true, closed, radius, step);
    cap(0, 1);
    AddOutline();
}

void PathFill::StrokeSide(bool backwards, bool closed, double radius, double step)
{
    // The side to the left of the way the points are walked: the line lies to its right.
    const size_t points = mLine.size() / 2, segments = points - 1;
    auto x = [&](size_t k) { return mLine[2 * (backwards ? points - 1 - k : k)]; };
    auto y = [&](size_t k) { return mLine[2 * (backwards ? points - 1 - k : k) + 1]; };
    // Segment k runs from point k to point k + 1; `n` is its left normal, `radius` long.
    struct Segment
    {
        double mNx, mNy, mLength;
    };
    auto segment = [&](size_t k) {
        const double dx = x(k + 1) - x(k), dy = y(k + 1) - y(k), length = std::hypot(dx, dy);
        return Segment{-dy / length * radius, dx / length * radius, length};
    };
    auto add = [this](double px, double py) { mOutline.push_back(px), mOutline.push_back(py); };
    const double square = radius * radius;
    Segment a = segment(closed ? segments - 1 : 0);
    if (!closed)
        add(x(0) + a.mNx, y(0) + a.mNy);
    for (size_t k = closed ? 0 : 1; k < segments; ++k)
    {
        if (k > 0)
            a = segment(k - 1);
        const Segment b = segment(k);
        const double px = x(k), py = y(k);
        const double cross = a.mNx * b.mNy - a.mNy * b.mNx, dot = a.mNx * b.mNx + a.mNy * b.mNy;
        if (cross < 0 || (cross == 0 && dot < 0))
        {
            // The outer side of the turn: round, turning the way the ends do.
            Arc(px, py, radius, std::atan2(a.mNy, a.mNx), cross == 0 ? -kPi : std::atan2(cross, dot), step);
            continue;
        }
        if (cross == 0)
        {
            add(px + a.mNx, py + a.mNy);
            continue;
        }
        // The inner side: where the two sides meet, when that lies well within both segments;
        // else through the point itself, which still keeps both bands whole.
        if (square + dot > 0 && radius * cross / (square + dot) <= 0.5 * std::min(a.mLength, b.mLength))
        {
            const double reach = square / (square + dot);
            add(px + (a.mNx + b.mNx) * reach, py + (a.mNy + b.mNy) * reach);
            continue;
        }
        add(px + a.mNx, py + a.mNy);
        add(px, py);
        add(px + b.mNx, py + b.mNy);
    }
    if (!closed)
    {
        const Segment last = segment(segments - 1);
        add(x(segments) + last.mNx, y(segments) + last.mNy);
    }
}

void PathFill::Arc(double cx, double cy, double radius, double from, double sweep, double step)
{
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / step)));
    for (int i = 0; i <= steps; ++i)
    {
        const double angle = from + sweep * i / steps;
        mOutline.push_back(cx + radius * std::cos(angle));
        mOutline.push_back(cy + radius * std::sin(angle));
    }
}

void PathFill::AddOutline()
{
    const size_t n = mOutline.size() / 2;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = (i + 1) % n;
        AddLine(mOutline[2 * i], mOutline[2 * i + 1], mOutline[2 * j], mOutline[2 * j + 1]);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace
{
__attribute__((target("avx2"))) void FillRowWide(uint32_t* pixels, size_t count, uint32_t color)
{
    for (; count > 0 && (reinterpret_cast<uintptr_t>(pixels) & 31) != 0; --count)
        *pixels++ = color;
    const __m256i value = _mm256_set1_epi32(static_cast<int>(color));
    __m256i* out = reinterpret_cast<__m256i*>(pixels);
    for (; count >= 32; count -= 32, out += 4)
    {
        _mm256_store_si256(out, value);
        _mm256_store_si256(out + 1, value);
        _mm256_store_si256(out + 2, value);
        _mm256_store_si256(out + 3, value);
    }
    for (; count >= 8; count -= 8)
        _mm256_store_si256(out++, value);
    pixels = reinterpret_cast<uint32_t*>(out);
    for (; count > 0; --count)
        *pixels++ = color;
}
} // namespace
#endif

void PathFill::FillRow(uint32_t* pixels, size_t count, uint32_t color)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (Platform::HasWideVectors())
    {
        FillRowWide(pixels, count, color);
        return;
    }
#endif
    for (; count > 0 && (reinterpret_cast<uintptr_t>(pixels) & 15) != 0; --count)
        *pixels++ = color;
    const __m128i value = _mm_set1_epi32(static_cast<int>(color));
    __m128i* out = reinterpret_cast<__m128i*>(pixels);
    for (; count >= 16; count -= 16, out += 4)
    {
        _mm_store_si128(out, value);
        _mm_store_si128(out + 1, value);
        _mm_store_si128(out + 2, value);
        _mm_store_si128(out + 3, value);
    }
    for (; count >= 4; count -= 4)
        _mm_store_si128(out++, value);
    pixels = reinterpret_cast<uint32_t*>(out);
    for (; count > 0; --count)
        *pixels++ = color;
}

void PathFill::Fill(uint32_t* pixels, int pitch, const PixelRect& clip, FillRule rule, const FillPaint& paint)
{
    if (mEdges.empty() || clip.IsEmpty() || (paint.mBitmap && paint.mBitmap->mPixels.empty()))
        return;
    std::sort(mEdges.begin(), mEdges.end(), [](const Edge& a, const Edge& b) { return a.mY0 < b.mY0; });
    float bottom = mEdges[0].mY1, leftmost = mEdges[0].mX0, rightmost = leftmost;
    for (const Edge& edge : mEdges)
    {
        bottom = std::max(bottom, edge.mY1);
        const float end = Edge::XAt(edge, edge.mY1);
        leftmost = std::min({leftmost, edge.mX0, end});
        rightmost = std::max({rightmost, edge.mX0, end});
    }
    const int firstRow = std::max(clip.mTop, static_cast<int>(std::floor(mEdges[0].mY0)));
    const int endRow = std::min(clip.mBottom, static_cast<int>(std::ceil(bottom)));
    const int firstColumn = std::max(clip.mLeft, static_cast<int>(std::floor(leftmost)));
    const int endColumn = std::min(clip.mRight, static_cast<int>(std::ceil(rightmost)) + 1);
    if (firstRow >= endRow || firstColumn >= endColumn)
        return;

    // The row buffers are left cleared by every row, so they only ever grow here.
    mWidth = clip.Width();
    if (mCells.size() < static_cast<size_t>(mWidth) + 2)
    {
        // Whole blocks of cells, so that the last can be read as one.
        mCells.resize((static_cast<size_t>(mWidth) + 2 + kBlock) & ~static_cast<size_t>(kBlock - 1), 0.0f);
        mRuns.resize(static_cast<size_t>(mWidth) + 2);
        mTouched.resize(((static_cast<size_t>(mWidth) + 2) >> kBlockShift >> 6) + 1, 0);
    }

    FillPaint shown = paint;
    if (const FillBitmap* bitmap = paint.mBitmap)
    {
        // A small bitmap under a colour transform is transformed once, not at every pixel.
        const double area = static_cast<double>(endRow - firstRow) * (endColumn - firstColumn);
        if (paint.mTransformed && static_cast<double>(bitmap->mPixels.size()) <= area)
        {
            mTinted.mWidth = bitmap->mWidth;
            mTinted.mHeight = bitmap->mHeight;
            mTinted.mPixels.resize(bitmap->mPixels.size());
            for (size_t i = 0; i < bitmap->mPixels.size(); ++i)
                mTinted.mPixels[i] = Transformed(bitmap->mPixels[i], paint);
            shown.mBitmap = &mTinted;
            shown.mTransformed = false;
        }
        // A mapping that keeps rows level finds each pixel's column once for the whole fill.
        mColumns.clear();
        if (paint.mU[1] == 0 && paint.mV[0] == 0)
        {
            mColumnsLeft = firstColumn;
            for (int x = firstColumn; x < endColumn; ++x)
                mColumns.push_back(SampleIndex(paint.mU[0] * (x + 0.5) + paint.mU[2], bitmap->mWidth, paint.mRepeat));
            mLineSamples.resize(mColumns.size());
            mLineRow = -1;
        }
    }

    mActive.clear();
    const float left = static_cast<float>(clip.mLeft);
    size_t next = 0;
    // Whether the runs hold the row above, crossed only by upright edges spanning all of it, and
    // where the first of those edges ends.
    bool steady = false;
    float steadyEnd = 0;
    for (int y = firstRow; y < endRow; ++y)
    {
        const float rowTop = static_cast<float>(y), rowBottom = static_cast<float>(y + 1);
        // Upright edges that span the row leave it covered as the row above when they did so
        // there too: its runs are painted again (text, bars and boxes are mostly such rows).
        if (steady && steadyEnd >= rowBottom && (next == mEdges.size() || mEdges[next].mY0 >= rowBottom))
        {
            if (mRunCount > 0)
                PaintRuns(pixels + static_cast<ptrdiff_t>(y) * pitch, y, clip.mLeft, shown);
            continue;
        }
        mActive.erase(std::remove_if(mActive.begin(), mActive.end(),
                                     [&](int i) { return mEdges[static_cast<size_t>(i)].mY1 <= rowTop; }),
                      mActive.end());
        const size_t kept = mActive.size();
        for (; next < mEdges.size() && mEdges[next].mY0 < rowBottom; ++next)
        {
            if (mEdges[next].mY1 > rowTop)
                mActive.push_back(static_cast<int>(next));
        }
        steady = !mActive.empty();
        steadyEnd = std::numeric_limits<float>::max();
        for (int i : mActive)
        {
            const Edge& edge = mEdges[static_cast<size_t>(i)];
            steady = steady && edge.mDxDy == 0 && edge.mY0 <= rowTop && edge.mY1 >= rowBottom;
            steadyEnd = std::min(steadyEnd, edge.mY1);
        }
        if (mActive.empty())
            continue;
        if (mBand.size() < mActive.size())
            mBand.resize(mActive.size());

        // In x order across the row, so that each band's crossings come nearly sorted.
        const float rowMiddle = rowTop + 0.5f;
        SortActive(kept, rowMiddle);
        mBreaks.clear();
        mBreaks.push_back(rowTop);
        for (int i : mActive)
        {
            const Edge& edge = mEdges[static_cast<size_t>(i)];
            // Edges side by side often end together: repeats in a row are dropped at once.
            if (edge.mY0 > rowTop && edge.mY0 != mBreaks.back())
                mBreaks.push_back(edge.mY0);
            if (edge.mY1 < rowBottom && edge.mY1 != mBreaks.back())
                mBreaks.push_back(edge.mY1);
        }
        mBreaks.push_back(rowBottom);
        if (mBreaks.size() > 2)
        {
            std::sort(mBreaks.begin(), mBreaks.end());
            mBreaks.erase(std::unique(mBreaks.begin(), mBreaks.end()), mBreaks.end());
        }
        if (mBreaks.size() > kMaxBands + 1)
            SampleBand(rowTop, rowBottom, left, rule);
        else
        {
            for (size_t b = 0; b + 1 < mBreaks.size(); ++b)
                CoverBand(mBreaks[b], mBreaks[b + 1], left, rule);
        }
        CollectRuns();
        if (mRunCount > 0)
            PaintRuns(pixels + static_cast<ptrdiff_t>(y) * pitch, y, clip.mLeft, shown);
    }
}

void PathFill::SortActive(size_t kept, float y)
{
    // The edges kept from the row above come nearly sorted; those that joined, sorted among
    // themselves, are merged in. Each is keyed by its x once.
    mKeyed.clear();
    for (int i : mActive)
        mKeyed.push_back({Edge::XAt(mEdges[static_cast<size_t>(i)], y), i});
    auto less = [](const Keyed& a, const Keyed& b) { return a.mX < b.mX; };
    SortNearlySorted(mKeyed.data(), kept, less);
    const size_t count = mKeyed.size();
    if (kept < count)
    {
        std::sort(mKeyed.begin() + static_cast<ptrdiff_t>(kept), mKeyed.end(), less);
        mMerged.resize(count);
        std::merge(mKeyed.begin(), mKeyed.begin() + static_cast<ptrdiff_t>(kept),
                   mKeyed.begin() + static_cast<ptrdiff_t>(kept), mKeyed.end(), mMerged.begin(), less);
        mKeyed.swap(mMerged);
    }
    for (size_t i = 0; i < count; ++i)
        mActive[i] = mKeyed[i].mEdge;
}

void PathFill::CoverBand(float top, float bottom, float left, FillRule rule)
{
    // Every edge that begins or ends in the row does so at a band's border: each either spans
    // the band or misses it.
    Crossing* const band = mBand.data();
    size_t count = 0;
    for (int i : mActive)
    {
        const Edge& edge = mEdges[static_cast<size_t>(i)];
        if (edge.mY0 > top || edge.mY1 < bottom)
            continue;
        const float x0 = Edge::XAt(edge, top) - left, x1 = Edge::XAt(edge, bottom) - left;
        band[count++] = {(x0 + x1) * 0.5f, x0, x1, edge.mDir};
    }
    SortNearlySorted(band, count, [](const Crossing& a, const Crossing& b) { return a.mMiddle < b.mMiddle; });
    for (size_t i = 1; i < count; ++i)
    {
        // Edges that cross leave no single order across the band.
        if (band[i].mTop < band[i - 1].mTop || band[i].mBottom < band[i - 1].mBottom)
        {
            SampleBand(top, bottom, left, rule);
            return;
        }
    }
    // The inside runs between pairs of edges the whole band high: it covers what lies right of
    // the first and left of the second, exactly.
    const float height = bottom - top;
    ForEachInside(band, count, rule, [this, height](const Crossing& first, const Crossing& last) {
        AddSegment(first.mTop, first.mBottom, height);
        AddSegment(last.mTop, last.mBottom, -height);
    });
}

void PathFill::SampleBand(float top, float bottom, float left, FillRule rule)
{
    const int rows = std::clamp(static_cast<int>(std::ceil((bottom - top) * kSubRows)), 1, kSubRows);
    const float height = (bottom - top) / static_cast<float>(rows);
    for (int s = 0; s < rows; ++s)
    {
        const float y = top + (static_cast<float>(s) + 0.5f) * height;
        Crossing* const sample = mBand.data();
        size_t count = 0;
        for (int i : mActive)
        {
            const Edge& edge = mEdges[static_cast<size_t>(i)];
            if (edge.mY0 <= y && y < edge.mY1)
                sample[count++] = {Edge::XAt(edge, y) - left, 0.0f, 0.0f, edge.mDir};
        }
        SortNearlySorted(sample, count, [](const Crossing& a, const Crossing& b) { return a.mMiddle < b.mMiddle; });
        ForEachInside(sample, count, rule, [this, height](const Crossing& first, const Crossing& last) {
            AddStep(first.mMiddle, height);
            AddStep(last.mMiddle, -height);
        });
    }
}

void PathFill::AddSegment(float x0, float x1, float height)
{
    // What lies right of a straight line across the band, as changes from one pixel to the next:
    // the pixels it passes through get the area right of it, those beyond it the whole height.
    float lo = std::min(x0, x1), hi = std::max(x0, x1);
    const float width = static_cast<float>(mWidth);
    if (!(lo < width))
        return;
    if (hi <= 0)
    {
        mCells[0] += height;
        Touch(0, 0);
        return;
    }
    // The part left of the clip covers all of it; the part right of it, none.
    if (lo < 0)
    {
        const float part = -lo / (hi - lo) * height;
        mCells[0] += part;
        Touch(0, 0);
        height -= part;
        lo = 0;
    }
    if (hi > width)
    {
        height -= (hi - width) / (hi - lo) * height;
        hi = width;
    }
    const int i0 = static_cast<int>(lo);
    // Both lie in [0, width] here: truncation floors, and a step up where it cut rounds up.
    const int i1 = static_cast<int>(hi) + (static_cast<float>(static_cast<int>(hi)) < hi ? 1 : 0);
    Touch(i0, i1);
    if (i1 <= i0 + 1)
    {
        const float middle = 0.5f * (lo + hi) - static_cast<float>(i0);
        mCells[static_cast<size_t>(i0)] += height * (1 - middle);
        mCells[static_cast<size_t>(i0) + 1] += height * middle;
        return;
    }
    const float slope = 1 / (hi - lo);
    const float f0 = lo - static_cast<float>(i0);
    const float first = 0.5f * slope * (1 - f0) * (1 - f0);
    const float f1 = hi - static_cast<float>(i1) + 1;
    const float last = 0.5f * slope * f1 * f1;
    mCells[static_cast<size_t>(i0)] += height * first;
    if (i1 == i0 + 2)
        mCells[static_cast<size_t>(i0) + 1] += height * (1 - first - last);
    else
    {
        const float second = slope * (1.5f - f0);
        mCells[static_cast<size_t>(i0) + 1] += height * (second - first);
        const float step = height * slope;
        for (int i = i0 + 2; i < i1 - 1; ++i)
            mCells[static_cast<size_t>(i)] += step;
        const float beforeLast = second + static_cast<float>(i1 - i0 - 3) * slope;
        mCells[static_cast<size_t>(i1) - 1] += height * (1 - beforeLast - last);
    }
    mCells[static_cast<size_t>(i1)] += height * last;
}

void PathFill::AddStep(float x, float height)
{
    const float width = static_cast<float>(mWidth);
    x = x > 0 ? (x < width ? x : width) : 0;
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    mCells[static_cast<size_t>(i)] += height * (1 - f);
    mCells[static_cast<size_t>(i) + 1] += height * f;
    Touch(i, i + 1);
}

void PathFill::Touch(int from, int to)
{
    for (int block = from >> kBlockShift; block <= to >> kBlockShift; ++block)
        mTouched[static_cast<size_t>(block >> 6)] |= uint64_t{1} << (block & 63);
}

uint32_t PathFill::ChangedCells(int from) const
{
    const float* cells = mCells.data() + from;
    const __m128 zero = _mm_setzero_ps();
    uint32_t changed = 0;
    for (int i = 0; i < kBlock; i += 4)
        changed |= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(cells + i), zero))) << i;
    return changed;
}

void PathFill::CollectRuns()
{
    mRunCount = 0;
    // Each changed cell starts at most one run, so the runs fit in the cells.
    Run* const runs = mRuns.data();
    size_t count = 0;
    auto emit = [runs, &count](int from, int to, float cover) {
        const float scaled = cover * 255.0f + 0.5f;
        if (from >= to || !(scaled >= 1.0f))
            return;
        const uint32_t alpha = scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
        if (count > 0 && runs[count - 1].mX + runs[count - 1].mCount == from && runs[count - 1].mAlpha == alpha)
            runs[count - 1].mCount += to - from;
        else
            runs[count++] = {from, to - from, alpha};
    };
    // The coverage holds from one changed cell to the next, and past the last to the right edge;
    // blocks no edge touched are passed over whole.
    float cover = 0;
    int start = 0;
    for (size_t word = 0; word < mTouched.size(); ++word)
    {
        for (uint64_t bits = mTouched[word]; bits != 0; bits &= bits - 1)
        {
            const int from = static_cast<int>(word * 64 + static_cast<size_t>(__builtin_ctzll(bits))) << kBlockShift;
            const int end = std::min(from + kBlock, mWidth);
            if (end <= from)
                break;
            for (uint32_t changed = ChangedCells(from) & ((1u << (end - from)) - 1); changed != 0; changed &= changed - 1)
            {
                const int i = from + __builtin_ctz(changed);
                emit(start, i, cover);
                cover += mCells[static_cast<size_t>(i)];
                mCells[static_cast<size_t>(i)] = 0;
                start = i;
            }
        }
        mTouched[word] = 0;
    }
    emit(start, mWidth, cover);
    mRunCount = count;
    // Changes at and past the right edge only ever sum back to nothing.
    mCells[static_cast<size_t>(mWidth)] = mCells[static_cast<size_t>(mWidth) + 1] = 0;
}

void PathFill::PaintRuns(uint32_t* row, int y, int left, const FillPaint& paint)
{
    row += left;
    const FillBitmap* bitmap = paint.mBitmap;
    if (!bitmap)
    {
        const uint32_t color = paint.mColor;
        const __m128i colors = _mm_set1_epi32(static_cast<int>(color));
        for (size_t r = 0; r < mRunCount; ++r)
        {
            const Run& run = mRuns[r];
            uint32_t* pixel = row + run.mX;
            if (run.mAlpha == 255 && color >= 0xFF000000u)
            {
                if (run.mCount < 32)
                    FillShort(pixel, run.mCount, colors);
                else
                    FillRow(pixel, static_cast<size_t>(run.mCount), color);
                continue;
            }
            if (run.mCount == 1)
            {
                // Edge pixels come one at a time: the colour scaled and laid over in one step.
                const __m128i cover = _mm_set1_epi16(static_cast<short>(run.mAlpha));
                *pixel = static_cast<uint32_t>(
                    _mm_cvtsi128_si32(Over4(_mm_cvtsi32_si128(static_cast<int>(*pixel)), colors, cover, true)));
                continue;
            }
            const uint32_t source = Scaled(color, run.mAlpha);
            int i = 0;
            for (const __m128i sources = _mm_set1_epi32(static_cast<int>(source)); i + 4 <= run.mCount; i += 4)
            {
                __m128i* at = reinterpret_cast<__m128i*>(pixel + i);
                _mm_storeu_si128(at, Over4(_mm_loadu_si128(at), sources, sources, false));
            }
            for (; i < run.mCount; ++i)
                pixel[i] = OverScaled(pixel[i], source);
        }
        return;
    }
    const double cy = y + 0.5;
    const uint32_t* line = nullptr;
    if (!mColumns.empty() && !paint.mTransformed)
    {
        // The samples of a bitmap row across the fill, kept while the rows below show the same.
        const int sampled = SampleIndex(paint.mV[1] * cy + paint.mV[2], bitmap->mHeight, paint.mRepeat);
        if (sampled != mLineRow)
        {
            const uint32_t* source = &bitmap->mPixels[static_cast<size_t>(sampled) * static_cast<size_t>(bitmap->mWidth)];
            for (size_t i = 0; i < mColumns.size(); ++i)
                mLineSamples[i] = source[mColumns[i]];
            mLineRow = sampled;
        }
        line = mLineSamples.data();
    }
    const int columnsEnd = mColumnsLeft + static_cast<int>(mColumns.size());
    for (size_t r = 0; r < mRunCount; ++r)
    {
        const Run& run = mRuns[r];
        uint32_t* pixel = row + run.mX;
        const int x = left + run.mX;
        if (line && x >= mColumnsLeft && x + run.mCount <= columnsEnd)
        {
            const uint32_t* samples = line + (x - mColumnsLeft);
            const __m128i cover = _mm_set1_epi16(static_cast<short>(run.mAlpha));
            const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            int i = 0;
            for (; i + 4 <= run.mCount; i += 4)
            {
                const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
                __m128i* at = reinterpret_cast<__m128i*>(pixel + i);
                if (run.mAlpha == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(four, opaque), opaque)) == 0xFFFF)
                    _mm_storeu_si128(at, four);
                else
                    _mm_storeu_si128(at, Over4(_mm_loadu_si128(at), four, cover, run.mAlpha != 255));
            }
            for (; i < run.mCount; ++i)
                pixel[i] = Over(pixel[i], samples[i], run.mAlpha);
            continue;
        }
        // Stepped across the run from the first pixel's centre.
        const double cx = x + 0.5;
        double u = paint.mU[0] * cx + paint.mU[1] * cy + paint.mU[2];
        double v = paint.mV[0] * cx + paint.mV[1] * cy + paint.mV[2];
        for (int i = 0; i < run.mCount; ++i, u += paint.mU[0], v += paint.mV[0])
        {
            const size_t at = static_cast<size_t>(SampleIndex(v, bitmap->mHeight, paint.mRepeat)) *
                                  static_cast<size_t>(bitmap->mWidth) +
                              static_cast<size_t>(SampleIndex(u, bitmap->mWidth, paint.mRepeat));
            uint32_t sample = bitmap->mPixels[at];
            if (paint.mTransformed)
                sample = Transformed(sample, paint);
            pixel[i] = Over(pixel[i], sample, run.mAlpha);
        }
    }
}
} // namespace Platform

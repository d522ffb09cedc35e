#include "platform/PathFill.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Platform
{
namespace
{
constexpr int kSubRows = 16;
constexpr int kFullCover = 256 * kSubRows;
// Far beyond any picture, near enough that float steps stay exact to a fraction of a pixel.
constexpr double kCoordinateLimit = 1 << 20;
constexpr int kMaxCurveSteps = 64;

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

// Premultiplied source over an opaque pixel, the source first scaled by the coverage.
inline uint32_t Over(uint32_t dst, uint32_t src, uint32_t cover)
{
    if (cover != 255)
    {
        src = Div255((src >> 24) * cover) << 24 | Div255((src >> 16 & 0xFF) * cover) << 16 |
              Div255((src >> 8 & 0xFF) * cover) << 8 | Div255((src & 0xFF) * cover);
    }
    const uint32_t keep = 255 - (src >> 24);
    if (keep == 0)
        return src | 0xFF000000u;
    const uint32_t r = (src >> 16 & 0xFF) + Div255((dst >> 16 & 0xFF) * keep);
    const uint32_t g = (src >> 8 & 0xFF) + Div255((dst >> 8 & 0xFF) * keep);
    const uint32_t b = (src & 0xFF) + Div255((dst & 0xFF) * keep);
    return 0xFF000000u | std::min(r, 255u) << 16 | std::min(g, 255u) << 8 | std::min(b, 255u);
}

// Insertion sort for the short, nearly sorted lists a row holds; a full sort for long ones, so
// that no outline costs the square of its edges.
template <typename Less>
void SortNearlySorted(std::vector<int>& values, Less less)
{
    if (values.size() > 64)
    {
        std::sort(values.begin(), values.end(), less);
        return;
    }
    for (size_t i = 1; i < values.size(); ++i)
    {
        const int value = values[i];
        size_t j = i;
        for (; j > 0 && less(value, values[j - 1]); --j)
            values[j] = values[j - 1];
        values[j] = value;
    }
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
    // Level in the precision kept: it crosses no sub-row, and its slope would not be finite.
    if (static_cast<float>(y0) == static_cast<float>(y1))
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

void PathFill::AddPolygon(const std::vector<double>& xy)
{
    const size_t n = xy.size() / 2;
    if (n < 3)
        return;
    double area = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = (i + 1) % n;
        area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = (i + 1) % n;
        if (area >= 0)
            AddLine(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1]);
        else
            AddLine(xy[2 * j], xy[2 * j + 1], xy[2 * i], xy[2 * i + 1]);
    }
}

void PathFill::Fill(uint32_t* pixels, int pitch, const PixelRect& clip, FillRule rule, const FillPaint& paint)
{
    if (mEdges.empty() || clip.IsEmpty() || (paint.mBitmap && paint.mBitmap->mPixels.empty()))
        return;
    std::sort(mEdges.begin(), mEdges.end(), [](const Edge& a, const Edge& b) { return a.mY0 < b.mY0; });
    float bottom = mEdges[0].mY1;
    for (const Edge& edge : mEdges)
        bottom = std::max(bottom, edge.mY1);
    const int firstRow = std::max(clip.mTop, static_cast<int>(std::floor(mEdges[0].mY0)));
    const int endRow = std::min(clip.mBottom, static_cast<int>(std::ceil(bottom)));
    const int width = clip.Width();
    mCover.assign(static_cast<size_t>(width) + 2, 0);
    mActive.clear();
    const float left = static_cast<float>(clip.mLeft);

    size_t next = 0;
    for (int y = firstRow; y < endRow; ++y)
    {
        const float rowTop = static_cast<float>(y), rowBottom = static_cast<float>(y + 1);
        mActive.erase(std::remove_if(mActive.begin(), mActive.end(),
                                     [&](int i) { return mEdges[static_cast<size_t>(i)].mY1 <= rowTop; }),
                      mActive.end());
        for (; next < mEdges.size() && mEdges[next].mY0 < rowBottom; ++next)
        {
            if (mEdges[next].mY1 > rowTop)
                mActive.push_back(static_cast<int>(next));
        }
        if (mActive.empty())
            continue;

        const float rowMiddle = rowTop + 0.5f;
        // In x order across the row, so that each sub-row's crossings come nearly sorted.
        SortNearlySorted(mActive, [this, rowMiddle](int a, int b) {
            return Edge::XAt(mEdges[static_cast<size_t>(a)], rowMiddle) < Edge::XAt(mEdges[static_cast<size_t>(b)], rowMiddle);
        });
        // Each edge drops its crossings into the sub-rows whose centres it spans.
        for (std::vector<int>& crossings : mSubRows)
            crossings.clear();
        const float widthFixed = static_cast<float>(width) * 256.0f;
        for (int i : mActive)
        {
            const Edge& edge = mEdges[static_cast<size_t>(i)];
            const int first = std::max(0, static_cast<int>(std::ceil((edge.mY0 - rowTop) * kSubRows - 0.5f)));
            const int end = std::min(kSubRows, static_cast<int>(std::ceil((edge.mY1 - rowTop) * kSubRows - 0.5f)));
            const float base = (edge.mX0 + (rowTop + 0.5f / kSubRows - edge.mY0) * edge.mDxDy - left) * 256.0f;
            const float step = edge.mDxDy * (256.0f / kSubRows);
            const int direction = edge.mDir > 0 ? 1 : 0;
            for (int s = first; s < end; ++s)
            {
                const float x = std::clamp(base + static_cast<float>(s) * step, 0.0f, widthFixed);
                mSubRows[s].push_back(static_cast<int>(x + 0.5f) * 2 + direction);
            }
        }
        int from = width + 1, to = -1;
        for (std::vector<int>& crossings : mSubRows)
        {
            mCrossings.swap(crossings);
            if (mCrossings.size() < 2)
                continue;
            SortNearlySorted(mCrossings, std::less<int>());
            int winding = 0, start = 0;
            for (int crossing : mCrossings)
            {
                const bool wasInside = rule == FillRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
                winding += (crossing & 1) ? 1 : -1;
                const bool inside = rule == FillRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
                const int x = crossing >> 1;
                if (inside && !wasInside)
                    start = x;
                else if (!inside && wasInside && x > start)
                {
                    const int i0 = start >> 8, f0 = start & 255, i1 = x >> 8, f1 = x & 255;
                    mCover[static_cast<size_t>(i0)] += 256 - f0;
                    mCover[static_cast<size_t>(i0) + 1] += f0;
                    mCover[static_cast<size_t>(i1)] -= 256 - f1;
                    mCover[static_cast<size_t>(i1) + 1] -= f1;
                    from = std::min(from, i0);
                    to = std::max(to, i1 + 2);  // past the last change
                }
            }
        }
        if (to >= 0)
            CompositeRow(pixels + static_cast<ptrdiff_t>(y) * pitch, y, clip.mLeft, from, std::min(to, width), paint);
        // The row's changes are cleared as it is painted; those at or past the right edge only
        // ever sum back to zero and are cleared here.
        mCover[static_cast<size_t>(width)] = mCover[static_cast<size_t>(width) + 1] = 0;
    }
}

void PathFill::CompositeRow(uint32_t* row, int y, int left, int from, int to, const FillPaint& paint)
{
    const FillBitmap* bitmap = paint.mBitmap;
    const bool opaque = !bitmap && paint.mColor >= 0xFF000000u;
    const double cy = y + 0.5;
    int cover = 0;
    for (int i = from; i < to;)
    {
        cover += mCover[static_cast<size_t>(i)];
        mCover[static_cast<size_t>(i)] = 0;
        // The coverage holds until the next change.
        int end = i + 1;
        while (end < to && mCover[static_cast<size_t>(end)] == 0)
            ++end;
        if (cover > 0)
        {
            const uint32_t alpha =
                cover >= kFullCover ? 255u : static_cast<uint32_t>((cover * 255 + kFullCover / 2) / kFullCover);
            uint32_t* pixel = row + left + i;
            uint32_t* const last = row + left + end;
            if (alpha == 255 && opaque)
                std::fill(pixel, last, paint.mColor);
            else if (!bitmap)
            {
                for (; pixel < last; ++pixel)
                    *pixel = Over(*pixel, paint.mColor, alpha);
            }
            else
            {
                // Stepped across the run from the first pixel's centre.
                const double cx = left + i + 0.5;
                double u = paint.mU[0] * cx + paint.mU[1] * cy + paint.mU[2];
                double v = paint.mV[0] * cx + paint.mV[1] * cy + paint.mV[2];
                for (; pixel < last; ++pixel, u += paint.mU[0], v += paint.mV[0])
                {
                    const size_t at = static_cast<size_t>(SampleIndex(v, bitmap->mHeight, paint.mRepeat)) *
                                          static_cast<size_t>(bitmap->mWidth) +
                                      static_cast<size_t>(SampleIndex(u, bitmap->mWidth, paint.mRepeat));
                    uint32_t sample = bitmap->mPixels[at];
                    if (paint.mTransformed)
                        sample = Transformed(sample, paint);
                    *pixel = Over(*pixel, sample, alpha);
                }
            }
        }
        i = end;
    }
}
} // namespace Platform

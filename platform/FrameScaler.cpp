/*
 * Scales 32-bit pixel frames to another size by bilinear filtering, and finds the rectangles where
 * two frames differ. SetGeometry builds one tap table for columns and one for rows, and Scale and
 * DestOf both read these tables, so the geometry must be set before either is called. DestOf turns
 * a changed source rectangle into the destination rectangle it affects, so Scale can redraw only
 * that part. ChangedRects produces such source rectangles by comparing two frames.
 */
#include "platform/FrameScaler.h"

#include <algorithm>
#include <cstring>

namespace Platform
{
namespace
{
// a and b mixed, b weighted w of 256, for all three channels at once.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w)
{
    // v is a's share, so v + w is always 256. Each channel's product then stays within its own
    // 16-bit lane; for example, a channel of 0 mixed with 255 at w = 128 gives (255 * 128) >> 8 =
    // 127. Each part is masked after the shift, so the top byte comes out zero.
    const uint32_t v = 256 - w;
    const uint32_t rb = ((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8 & 0xFF00FFu;
    const uint32_t g = ((a & 0xFF00u) * v + (b & 0xFF00u) * w) >> 8 & 0xFF00u;
    return rb | g;
}

// The span of destination indexes whose taps touch source indexes first..last (inclusive).
template <typename TapList>
bool Reach(const TapList& taps, int first, int last, int& from, int& to)
{
    from = -1;
    to = -1;
    // Taps move monotonically across the source, so the touching indexes form one run; the scan
    // keeps the first and the last of them. mSecond counts only when it carries weight.
    for (int i = 0; i < static_cast<int>(taps.size()); ++i)
    {
        const auto& tap = taps[static_cast<size_t>(i)];
        const bool touches = (tap.mFirst >= first && tap.mFirst <= last) ||
                             (tap.mWeight > 0 && tap.mSecond >= first && tap.mSecond <= last);
        if (!touches)
            continue;
        if (from < 0)
            from = i;
        to = i;
    }
    return from >= 0;
}
} // namespace

std::vector<FrameScaler::Tap> FrameScaler::Taps(int source, int dest)
{
    // A negative dest gives an empty list.
    std::vector<Tap> taps(static_cast<size_t>(std::max(dest, 0)));
    for (int i = 0; i < dest; ++i)
    {
        // The destination pixel's centre in source pixels, 16.16 fixed point.
        const int64_t centre = (static_cast<int64_t>(2 * i + 1) * source * 65536) / (2 * static_cast<int64_t>(dest)) - 32768;
        Tap& tap = taps[static_cast<size_t>(i)];
        // A centre left of source pixel 0's centre (i = 0 in that example gives -16384) takes
        // pixel 0 unblended.
        if (centre <= 0)
        {
            tap = Tap{0, 0, 0};
            continue;
        }
        // At the right edge both taps clamp to the last pixel and the weight becomes 0. The weight
        // is the fraction cut to 8 bits (0..255), so Mix never gets 256.
        tap.mFirst = std::min(static_cast<int>(centre >> 16), source - 1);
        tap.mSecond = std::min(tap.mFirst + 1, source - 1);
        tap.mWeight = tap.mSecond == tap.mFirst ? 0 : static_cast<uint32_t>((centre & 0xFFFF) >> 8);
    }
    return taps;
}

void FrameScaler::SetGeometry(int sourceWidth, int sourceHeight, int destWidth, int destHeight)
{
    // When the sizes are unchanged, the tables are kept, so calling this every frame costs
    // nothing.
    if (sourceWidth == mSourceWidth && sourceHeight == mSourceHeight && destWidth == mDestWidth &&
        destHeight == mDestHeight)
        return;
    mSourceWidth = sourceWidth;
    mSourceHeight = sourceHeight;
    mDestWidth = destWidth;
    mDestHeight = destHeight;
    mColumns = Taps(sourceWidth, destWidth);
    mRows = Taps(sourceHeight, destHeight);
}

PixelRect FrameScaler::DestOf(const PixelRect& sourcePart) const
{
    // The rectangle is clipped to the source. An empty or outside part affects nothing.
    const int left = std::max(sourcePart.mLeft, 0), right = std::min(sourcePart.mRight, mSourceWidth);
    const int top = std::max(sourcePart.mTop, 0), bottom = std::min(sourcePart.mBottom, mSourceHeight);
    if (left >= right || top >= bottom)
        return PixelRect{};
    if (IsIdentity())
        return PixelRect{left, top, right, bottom};
    int x0, x1, y0, y1;
    if (!Reach(mColumns, left, right - 1, x0, x1) || !Reach(mRows, top, bottom - 1, y0, y1))
        return PixelRect{};
    return PixelRect{x0, y0, x1 + 1, y1 + 1};
}

void FrameScaler::Scale(const uint32_t* source, int sourcePitch, uint32_t* dest, int destPitch,
                        const PixelRect& part) const
{
    // part is in destination coordinates and is clipped to the destination size.
    const int left = std::max(part.mLeft, 0), right = std::min(part.mRight, mDestWidth);
    const int top = std::max(part.mTop, 0), bottom = std::min(part.mBottom, mDestHeight);
    if (left >= right || top >= bottom)
        return;
    const size_t width = static_cast<size_t>(right - left);
    if (IsIdentity())
    {
        for (int y = top; y < bottom; ++y)
            std::memcpy(dest + static_cast<size_t>(y) * destPitch + left,
                        source + static_cast<size_t>(y) * sourcePitch + left, width * 4);
        return;
    }
    // Source rows scaled across, two at a time: consecutive destination rows mostly share them.
    std::vector<uint32_t> across[2] = {std::vector<uint32_t>(width), std::vector<uint32_t>(width)};
    int held[2] = {-1, -1};
    auto rowAcross = [&](int sourceRow) -> const uint32_t* {
        for (int k = 0; k < 2; ++k)
            if (held[k] == sourceRow)
                return across[k].data();
        // The slot to fill is an empty one, or else the one holding the lower row number. For
        // example, held {4, 5} and a request for row 6 replaces slot 0.
        const int k = held[0] == -1 || (held[1] != -1 && held[0] < held[1]) ? 0 : 1;
        const uint32_t* in = source + static_cast<size_t>(sourceRow) * sourcePitch;
        uint32_t* out = across[k].data();
        for (int x = left; x < right; ++x)
        {
            const Tap& tap = mColumns[static_cast<size_t>(x)];
            // An unblended pixel also has its top byte cleared, so it matches Mix's output.
            out[x - left] = tap.mWeight == 0 ? in[tap.mFirst] & 0xFFFFFFu : Mix(in[tap.mFirst], in[tap.mSecond], tap.mWeight);
        }
        held[k] = sourceRow;
        return out;
    };
    for (int y = top; y < bottom; ++y)
    {
        const Tap& tap = mRows[static_cast<size_t>(y)];
        uint32_t* out = dest + static_cast<size_t>(y) * destPitch + left;
        const uint32_t* upper = rowAcross(tap.mFirst);
        if (tap.mWeight == 0)
        {
            // With a weight of 0 the upper row is used alone, so the lower row is never fetched.
            std::memcpy(out, upper, width * 4);
            continue;
        }
        const uint32_t* lower = rowAcross(tap.mSecond);
        // Rows only move down, so fetching the lower row evicts an older one, never the upper.
        for (size_t x = 0; x < width; ++x)
            out[x] = Mix(upper[x], lower[x], tap.mWeight);
    }
}

std::vector<PixelRect> ChangedRects(const uint8_t* before, const uint8_t* after, int width, int height, int pitch,
                                    int bytesPerPixel)
{
    // Bands of rows, each reduced to the span of columns that changed in it; touching bands whose
    // spans overlap join. Few rectangles, little paid for what did not change.
    constexpr int kBand = 16;
    constexpr size_t kMostRects = 24;
    std::vector<PixelRect> rects;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    for (int band = 0; band < height; band += kBand)
    {
        int first = width, last = -1;
        const int end = std::min(band + kBand, height);
        for (int y = band; y < end; ++y)
        {
            const uint8_t* a = before + static_cast<size_t>(y) * pitch;
            const uint8_t* b = after + static_cast<size_t>(y) * pitch;
            // Rows that are equal are skipped with one compare. Otherwise the first and last
            // differing bytes become pixel columns: with 4 bytes a pixel, lo = 9 and hi = 16 give
            // columns 2 through 3.
            if (std::memcmp(a, b, rowBytes) == 0)
                continue;
            size_t lo = 0;
            while (lo < rowBytes && a[lo] == b[lo])
                ++lo;
            size_t hi = rowBytes;
            while (hi > lo && a[hi - 1] == b[hi - 1])
                --hi;
            first = std::min(first, static_cast<int>(lo / static_cast<size_t>(bytesPerPixel)));
            last = std::max(last, static_cast<int>((hi - 1) / static_cast<size_t>(bytesPerPixel)));
        }
        if (last < 0)
            continue;
        PixelRect rect{first, band, last + 1, end};
        if (!rects.empty())
        {
            PixelRect& previous = rects.back();
            // A band joins only the latest rectangle, and only when that rectangle ends where this
            // band starts and the column spans overlap; spans that merely touch stay apart.
            if (previous.mBottom == band && previous.mLeft < rect.mRight && rect.mLeft < previous.mRight)
            {
                previous.mLeft = std::min(previous.mLeft, rect.mLeft);
                previous.mRight = std::max(previous.mRight, rect.mRight);
                previous.mBottom = end;
                continue;
            }
        }
        rects.push_back(rect);
    }
    // More than 24 rectangles collapse into their single bounding rectangle.
    if (rects.size() > kMostRects)
    {
        PixelRect all = rects.front();
        for (const PixelRect& r : rects)
        {
            all.mLeft = std::min(all.mLeft, r.mLeft);
            all.mTop = std::min(all.mTop, r.mTop);
            all.mRight = std::max(all.mRight, r.mRight);
            all.mBottom = std::max(all.mBottom, r.mBottom);
        }
        rects.assign(1, all);
    }
    return rects;
}
} // namespace Platform

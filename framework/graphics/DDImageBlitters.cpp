/*
 * Draws fills, lines, anti-aliased lines, coverage spans and premultiplied pixel blocks straight
 * into a surface's pixels, in the surface's own channel layout. The drawing functions first hold
 * their geometry to the surface, either by intersecting rectangles with SurfaceRect or by testing
 * each plotted pixel, then pick the pixel type through WithPixelSize or WithFormat and run a
 * per-pixel lambda. The colour is turned into a constant term or into per-channel levels once,
 * outside the pixel loop, so the loop only scales or adds destination channels. Normal modes
 * weight the destination by 256 minus alpha; additive modes add levels that saturate per channel.
 */
#include "framework/graphics/DDImageBlitters.h"

#include "framework/graphics/DDBlitFormats.h"

#include <cmath>
#include <cstdlib>

// Fills, lines and coverage spans on surfaces.

namespace Lumo
{
using namespace DDBlit;

namespace
{
// The whole surface at the origin; intersecting a caller's rectangle with it keeps every write
// inside the pixels.
Rect SurfaceRect(const Platform::LockedSurface& s) { return Rect(0, 0, s.mWidth, s.mHeight); }

// No coordinate is tested here, so r must already lie inside the surface; the fill callers pass
// the result of an intersection with SurfaceRect.
template <typename Pixel, typename Op>
void ForEachPixel(const Platform::LockedSurface& s, const Rect& r, Op op)
{
    for (int y = r.mY; y < r.mY + r.mHeight; ++y)
    {
        Pixel* row = RowOf<Pixel>(s, y) + r.mX;
        for (int x = 0; x < r.mWidth; ++x)
            row[x] = static_cast<Pixel>(op(row[x]));
    }
}

// The constant colour term of a fill or line: Σm ((round + m × level(c)) >> 8 & m).
template <typename Level>
uint32_t ColorTerm(const Channels& ch, const Color& c, uint64_t roundHalfMask, Level level)
{
    uint32_t cc[3];
    ColorChannels(c, cc);
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i)
    {
        const uint64_t m = ch.mMask[i];
        // level maps an 8-bit channel to a multiplier of at most 256; multiplying the whole mask
        // keeps the channel in place, and the & drops what spills below it. For a 16-bit red mask
        // 0xF800 and level 256, 0xF800 × 256 >> 8 gives 0xF800 again, the full channel.
        v |= static_cast<uint32_t>(((roundHalfMask ? m >> 1 : 0) + m * level(cc[i])) >> 8) & ch.mMask[i];
    }
    return v;
}

// The additive amount of a colour per channel in the channel's own width.
void AdditiveLevels(const Channels& ch, const Color& c, uint32_t out[3])
{
    PremultipliedTint(c, out);
    // Channels narrower than 8 bits drop the low bits, so a 5-bit channel turns 200 into 200 >> 3
    // = 25.
    for (int i = 0; i < 3; ++i)
        out[i] = ch.mBits[i] >= 8 ? out[i] : out[i] >> (8 - ch.mBits[i]);
}

uint32_t AddLevels(const Channels& ch, uint32_t d, const uint32_t levels[3])
{
    uint32_t v = 0;
    // Each sum is clamped at the channel's own maximum, so additive drawing saturates instead of
    // carrying into the neighbouring channel.
    for (int i = 0; i < 3; ++i)
        v |= ClampChannel(levels[i] + ch.Get(d, i), ch.mMax[i]) << ch.mShift[i];
    return v;
}

// Walks a line as the plain line members do, calling plot(x, y) for every pixel.
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, Plot plot)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // The axis with the larger extent is major, ties going to y; the swap below makes the major
    // coordinate always increase.
    const bool yMajor = std::fabs(dx) <= std::fabs(dy);
    double maj1 = yMajor ? y1 : x1, min1 = yMajor ? x1 : y1;
    double maj2 = yMajor ? y2 : x2, min2 = yMajor ? x2 : y2;
    if (maj2 < maj1)
    {
        std::swap(maj1, maj2);
        std::swap(min1, min2);
    }
    const double dMaj = std::fabs(maj2 - maj1);
    const double dMin = std::fabs(min2 - min1);
    const int step = min2 < min1 ? -1 : 1;
    const double minLo = std::min(min1, min2), minHi = std::max(min1, min2);
    // Integer error terms: i1 is added while the minor coordinate stays, i2 (never positive) when
    // it steps, and e starts from the fractional part of the start point.
    const int i1 = static_cast<int>(2 * dMin);
    const int i2 = static_cast<int>(2 * (dMin - dMaj));
    const double frac = min1 - std::trunc(min1);
    int e = static_cast<int>(frac * i1 + std::trunc(2 * dMin - dMaj));
    int major = static_cast<int>(maj1);
    int minor = static_cast<int>(min1);
    // From (0, 0) to (4, 2): x is major, i1 = 4, i2 = −4, e = 0, so the pixels are (0,0), (1,0),
    // (2,1), (3,1), (4,2), and the walk stops when major reaches 5.
    for (;;)
    {
        if (yMajor)
            plot(minor, major);
        else
            plot(major, minor);
        ++major;
        if (major > maj2)
            break;
        if (e < 1)
            e += i1;
        else
        {
            minor += step;
            // Leaving the range between the two minor endpoints ends the walk, so the error term
            // can never carry the line past its end.
            if (minor < minLo || minor > minHi)
                break;
            e += i2;
        }
    }
}
} // namespace

void DDImageBlitters::NormalFillRect(const Surface& theSurface, const Rect& theRect, const Color& theColor)
{
    const Rect r = theRect.Intersection(SurfaceRect(theSurface));
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    const Channels ch(theSurface.mFormat);
    const uint32_t A = static_cast<uint32_t>(theColor.mAlpha);
    WithPixelSize(theSurface, [&](auto pixel) {
        using Pixel = decltype(pixel);
        constexpr bool k16 = sizeof(Pixel) == 2;
        // An opaque colour is one precomputed value stored into every pixel; in 16 bits each level
        // is c + 1, so channel 255 fills the whole mask.
        if (A >= 255)
        {
            const uint32_t value = ColorTerm(ch, theColor, 0, [](uint32_t c) { return k16 ? c + 1 : c; });
            ForEachPixel<Pixel>(theSurface, r, [value](uint32_t) { return value; });
            return;
        }
        // Translucent: t is the colour already weighted by alpha, and each pixel keeps f = 256 − A
        // of its own channels; A = 128 gives both halves.
        const uint32_t t = ColorTerm(ch, theColor, 0, [A](uint32_t c) {
            return ((A * c + (k16 ? 128u : 127u)) >> 8) + 1;
        });
        const uint32_t f = 256 - A;
        if (k16)
        {
            // Each destination channel rounds up by its own maximum.
            ForEachPixel<Pixel>(theSurface, r, [&ch, t, f](uint32_t d) {
                uint32_t v = t;
                for (int i = 0; i < 3; ++i)
                    v += ch.Put((ch.mMax[i] + ch.Get(d, i) * f) >> 8, i);
                return v;
            });
        }
        else
        {
            ForEachPixel<Pixel>(theSurface, r, [&ch, t, f](uint32_t d) { return t + MaskWeight(ch, d, f); });
        }
    });
}

void DDImageBlitters::AdditiveFillRect(const Surface& theSurface, const Rect& theRect, const Color& theColor)
{
    const Rect r = theRect.Intersection(SurfaceRect(theSurface));
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    const Channels ch(theSurface.mFormat);
    uint32_t levels[3];
    // The levels are computed once; each pixel then only adds and clamps.
    AdditiveLevels(ch, theColor, levels);
    WithPixelSize(theSurface, [&](auto pixel) {
        using Pixel = decltype(pixel);
        ForEachPixel<Pixel>(theSurface, r, [&](uint32_t d) { return AddLevels(ch, d, levels); });
    });
}

void DDImageBlitters::NormalDrawLine(const Surface& theSurface, double theStartX, double theStartY, double theEndX,
                                     double theEndY, const Color& theColor)
{
    const Channels ch(theSurface.mFormat);
    const uint32_t A = static_cast<uint32_t>(theColor.mAlpha);
    WithPixelSize(theSurface, [&](auto pixel) {
        using Pixel = decltype(pixel);
        const Surface& s = theSurface;
        if (A >= 255)
        {
            const Pixel value = static_cast<Pixel>(ColorTerm(ch, theColor, 1, [](uint32_t c) { return c; }));
            // WalkLine does not clip, so each plotted pixel is tested against the surface before
            // the store.
            WalkLine(theStartX, theStartY, theEndX, theEndY, [&](int x, int y) {
                if (x >= 0 && y >= 0 && x < s.mWidth && y < s.mHeight)
                    RowOf<Pixel>(s, y)[x] = value;
            });
            return;
        }
        // Lines round with half the mask in ColorTerm and use (A × c + 128) >> 8 as the level, not
        // the fill's + 1 form.
        const uint32_t t = ColorTerm(ch, theColor, 1, [A](uint32_t c) { return (A * c + 128) >> 8; });
        const uint32_t f = 256 - A;
        WalkLine(theStartX, theStartY, theEndX, theEndY, [&](int x, int y) {
            if (x < 0 || y < 0 || x >= s.mWidth || y >= s.mHeight)
                return;
            Pixel& p = RowOf<Pixel>(s, y)[x];
            uint32_t v = t;
            // ((m >> 1) + f × (d & m)) >> 8 & m, taken per channel: half the maximum rounds.
            for (int i = 0; i < 3; ++i)
                v += ch.Put((ch.Get(p, i) * f + (ch.mMax[i] >> 1)) >> 8, i);
            p = static_cast<Pixel>(v);
        });
    });
}

void DDImageBlitters::AdditiveDrawLine(const Surface& theSurface, double theStartX, double theStartY,
                                       double theEndX, double theEndY, const Color& theColor)
{
    const Channels ch(theSurface.mFormat);
    uint32_t levels[3];
    // The same levels as the additive fill, added at each walked pixel that lies inside the
    // surface.
    AdditiveLevels(ch, theColor, levels);
    WithPixelSize(theSurface, [&](auto pixel) {
        using Pixel = decltype(pixel);
        const Surface& s = theSurface;
        WalkLine(theStartX, theStartY, theEndX, theEndY, [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < s.mWidth && y < s.mHeight)
            {
                Pixel& p = RowOf<Pixel>(s, y)[x];
                p = static_cast<Pixel>(AddLevels(ch, p, levels));
            }
        });
    });
}

namespace
{
// Blends the native colour into one pixel with weight w (0..255).
template <Layout L>
struct AABlend;

template <>
struct AABlend<Layout::Bits32>
{
    // Red and blue share one multiply under 0xFF00FF: each 8-bit field times a weight of at most
    // 256 stays within its own 16 bits, then green is mixed alone. The weights w and 256 − w sum
    // to 256.
    static uint32_t Mix(uint32_t d, uint32_t c, uint32_t w)
    {
        const uint32_t k = 256 - w;
        return ((((c & 0xFF00FFu) * w + (d & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) |
               ((((c & 0xFF00u) * w + (d & 0xFF00u) * k) >> 8) & 0xFF00u);
    }
};

template <Layout L, typename Fields>
struct AABlendPacked
{
    static uint32_t Mix(uint32_t d, uint32_t c, uint32_t w)
    {
        // Packed formats mix with a 5-bit weight, w >> 3 from 0 to 31, so w = 255 still leaves the
        // destination 1/32 of the result.
        const uint32_t w5 = w >> 3;
        return Fields::Fold(((Fields::Expand(c) * w5 + Fields::Expand(d) * (32 - w5)) >> 5) & Fields::kMask);
    }
};
template <>
struct AABlend<Layout::Packed565> : AABlendPacked<Layout::Packed565, PackedFields<0x07E0F81Fu, 0xF81Fu>>
{
};
template <>
struct AABlend<Layout::Packed555> : AABlendPacked<Layout::Packed555, PackedFields<0x03E07C1Fu, 0x7C1Fu>>
{
};
} // namespace

void DDImageBlitters::NormalDrawLineAA(const Surface& theSurface, double theStartX, double theStartY,
                                       double theEndX, double theEndY, const Color& theColor)
{
    WithFormat(theSurface, [&](auto fmt) {
        using Fmt = decltype(fmt);
        using Pixel = typename Fmt::Pixel;
        // Generic 16-bit layouts get no line at all.
        if constexpr (Fmt::kLayout != Layout::Generic16)
        {
            const Surface& s = theSurface;
            double ex1 = theStartX, ey1 = theStartY, ex2 = theEndX, ey2 = theEndY;
            int x1 = static_cast<int>(ex1), y1 = static_cast<int>(ey1);
            int x2 = static_cast<int>(ex2), y2 = static_cast<int>(ey2);
            // Endpoints are truncated to pixels and ordered so y never decreases; dir then carries
            // the x direction.
            if (y1 > y2)
            {
                std::swap(x1, x2);
                std::swap(y1, y2);
                std::swap(ex1, ex2);
                std::swap(ey1, ey2);
            }
            const int dir = x2 < x1 ? -1 : 1;
            const int adx = std::abs(x2 - x1);
            const int dy = y2 - y1;
            const uint32_t colour = NativeColor(fmt.mCh, theColor);
            const uint32_t A = static_cast<uint32_t>(theColor.mAlpha);
            auto blend = [&](int x, int y, uint32_t w) {
                if (x < 0 || y < 0 || x >= s.mWidth || y >= s.mHeight)
                    return;
                if (A < 255)
                    w = ((A + 1) * w) >> 8;
                Pixel& p = RowOf<Pixel>(s, y)[x];
                p = static_cast<Pixel>(AABlend<Fmt::kLayout>::Mix(p, colour, w));
            };
            // The first pixel's coverage comes from the fractional parts of the start point, kept
            // in 16.16 fixed point like the slope.
            uint32_t e = static_cast<uint32_t>(std::fabs(ey1 - y1) * std::fabs(ex1 - x1) * 65536.0);
            blend(x1, y1, 255 - (e >> 8));
            // Both ends in one pixel: that pixel is the whole line (the slope would be 0 / 0).
            if (adx == 0 && dy == 0)
                return;
            const bool xMajor = adx >= dy;
            // From (0, 0) to (4, 2): x is major and slope = 32768. The first step leaves e =
            // 32768, so (1,0) gets 127 and (1,1) gets 128. The next step overflows e to 0 and
            // moves y, so (2,1) gets 255.
            const uint32_t slope = static_cast<uint32_t>(
                xMajor ? static_cast<double>(dy) / adx * 65536.0 : static_cast<double>(adx) / dy * 65536.0);
            int x = x1, y = y1;
            const int steps = xMajor ? adx : dy;
            for (int i = 0; i < steps; ++i)
            {
                e += slope;
                if (e >= 0x10000)
                {
                    e &= 0xFFFF;
                    if (xMajor)
                        ++y;
                    else
                        x += dir;
                }
                if (xMajor)
                    x += dir;
                else
                    ++y;
                const uint32_t w = 255 - (e >> 8);
                blend(x, y, w);
                // The neighbour across the minor axis takes the rest of the coverage, so each step
                // spreads 255 over two pixels.
                blend(xMajor ? x : x + dir, xMajor ? y + 1 : y, 255 - w);
            }
        }
    });
}

void DDImageBlitters::AdditiveDrawLineAA(const Surface&, double, double, double, double, const Color&) {}

void DDImageBlitters::FillScanLinesWithCoverage(const Surface& theSurface, const ScanLineSpan* theSpans,
                                                int theSpanCount, const Color& theColor, const uint8_t* theCoverage,
                                                int theCoverX, int theCoverY, int theCoverWidth, int theCoverHeight)
{
    if (!theSpans || !theCoverage)
        return;
    const Channels ch(theSurface.mFormat);
    const uint32_t colour = NativeColor(ch, theColor);
    const uint32_t A = static_cast<uint32_t>(theColor.mAlpha);
    WithPixelSize(theSurface, [&](auto pixel) {
        using Pixel = decltype(pixel);
        const Surface& s = theSurface;
        for (int n = 0; n < theSpanCount; ++n)
        {
            const ScanLineSpan& span = theSpans[n];
            const int y = span.mY;
            // Spans on rows outside the surface or outside the coverage map are skipped whole.
            const int my = y - theCoverY;
            if (y < 0 || y >= s.mHeight || my < 0 || my >= theCoverHeight)
                continue;
            // Only the pixels both on the surface and on the map are drawn.
            const int x0 = std::max({span.mX, 0, theCoverX});
            const int x1 = std::min({span.mX + span.mWidth, s.mWidth, theCoverX + theCoverWidth});
            Pixel* row = RowOf<Pixel>(s, y);
            // The row pointer is shifted back by theCoverX so that map[x] is indexed by the
            // surface x directly.
            const uint8_t* map = theCoverage + static_cast<ptrdiff_t>(my) * theCoverWidth - theCoverX;
            for (int x = x0; x < x1; ++x)
            {
                // Coverage 255 with A = 255 gives D = 256, the colour alone. Coverage 0 gives D =
                // 0 at any alpha, so the pixel is kept.
                const uint32_t D = ((map[x] + 1u) * A) >> 8;
                uint32_t v = 0;
                for (int i = 0; i < 3; ++i)
                    v |= ch.Put((ch.Get(colour, i) * D + ch.Get(row[x], i) * (256 - D)) >> 8, i);
                row[x] = static_cast<Pixel>(v);
            }
        }
    });
}

void DDImageBlitters::BltPremultiplied(const Surface& theSurface, const uint32_t* theBits, int theWidth,
                                       int theHeight, int theX, int theY, DrawMode theDrawMode)
{
    // Modes other than normal and additive draw nothing.
    if (!theBits || (theDrawMode != DrawModeNormal && theDrawMode != DrawModeAdditive))
        return;
    const Rect r = Rect(theX, theY, theWidth, theHeight).Intersection(SurfaceRect(theSurface));
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    const Channels ch(theSurface.mFormat);
    // The ARGB byte of each surface channel: red 16, green 8, blue 0.
    const int argbShift[3] = {16, 8, 0};
    WithPixelSize(theSurface, [&](auto pixel) {
        using Pixel = decltype(pixel);
        for (int y = r.mY; y < r.mY + r.mHeight; ++y)
        {
            Pixel* row = RowOf<Pixel>(theSurface, y);
            // Shifted back by theX so that src[x] is indexed by the surface x, as with the
            // coverage map.
            const uint32_t* src = theBits + static_cast<ptrdiff_t>(y - theY) * theWidth - theX;
            for (int x = r.mX; x < r.mX + r.mWidth; ++x)
            {
                const uint32_t p = src[x];
                const uint32_t u = p >> 24;
                // In normal mode a fully transparent source pixel leaves the destination
                // untouched.
                if (theDrawMode == DrawModeNormal && u == 0)
                    continue;
                uint32_t v = 0;
                for (int i = 0; i < 3; ++i)
                {
                    const uint32_t c8 = (p >> argbShift[i]) & 0xFF;
                    const uint32_t c = ch.mBits[i] >= 8 ? c8 : c8 >> (8 - ch.mBits[i]);
                    const uint32_t d = ch.Get(row[x], i);
                    // Normal adds the premultiplied colour to the destination scaled by 256 −
                    // alpha, so alpha 255 leaves d × 1 >> 8 = 0 of any channel below 256. Additive
                    // adds both, and the clamp keeps either result within the channel.
                    const uint32_t out = theDrawMode == DrawModeNormal ? c + ((d * (256 - u)) >> 8) : c + d;
                    v |= ClampChannel(out, ch.mMax[i]) << ch.mShift[i];
                }
                row[x] = static_cast<Pixel>(v);
            }
        }
    });
}
} // namespace Lumo

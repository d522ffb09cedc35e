#include "framework/graphics/MemoryImage.h"

#include "framework/base/types/Color.h"
#include "framework/base/types/Matrix.h"
#include "framework/graphics/BlitPixelOps.h"
#include "framework/graphics/BlitSpans.h"
#include "framework/graphics/MatrixQuad.h"
#include "framework/graphics/MemoryImageSource.h"
#include "framework/rasteriser/RasterizeTriangleList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <vector>

#if defined(LUMO_WIDE_SPANS)
#include <immintrin.h>
#endif

// The software drawing operations on the 32-bit pixels: fills, lines and the normal and additive
// blits here, the stretched and rotated blits beside them, the matrix and triangle blits through
// the triangle rasteriser.

namespace Lumo
{
namespace
{
using namespace BlitOps;

struct ColorBytes
{
    uint32_t mRed, mGreen, mBlue, mAlpha;
    bool mWhite;
};

// Channels read as their low byte, so a colour outside 0..255 cannot carry into its neighbours.
ColorBytes BytesOf(const Color& theColor)
{
    return {static_cast<uint32_t>(theColor.mRed) & 0xFF, static_cast<uint32_t>(theColor.mGreen) & 0xFF,
            static_cast<uint32_t>(theColor.mBlue) & 0xFF, static_cast<uint32_t>(theColor.mAlpha) & 0xFF,
            theColor == Color(255, 255, 255, 255)};
}

// Toward zero, held inside the int range so that a wild coordinate cannot overflow.
int TruncInt(double theValue)
{
    if (!(theValue > -1e9))
        return theValue != theValue ? 0 : -1000000000;
    if (theValue > 1e9)
        return 1000000000;
    return static_cast<int>(theValue);
}

// Cuts one axis of a blit so that it reads only inside the source and writes only inside the
// destination; the two stay in step.
void CutSpan(int& theDest, int& theSrc, int& theLength, int theSrcLimit, int theDestLimit)
{
    if (theSrc < 0)
    {
        theDest -= theSrc;
        theLength += theSrc;
        theSrc = 0;
    }
    if (theDest < 0)
    {
        theSrc -= theDest;
        theLength += theDest;
        theDest = 0;
    }
    theLength = static_cast<int>(std::min<long long>(theLength, static_cast<long long>(theSrcLimit) - theSrc));
    theLength = static_cast<int>(std::min<long long>(theLength, static_cast<long long>(theDestLimit) - theDest));
}

// A blit after cutting: destination (mX, mY), source rectangle mSrc.
struct BlitArea
{
    int mX, mY;
    Rect mSrc;
};

// Rows narrower than this are blended in pairs.
constexpr int kPairedRowWidth = 32;

// The additive forms as function objects, so that a span of a 32-bit source can take its vector
// form; the over-blend forms are those of BlitSpans.
template <bool SourceAlpha>
struct AddWhiteOp
{
    uint32_t operator()(uint32_t s, uint32_t d) const { return AddWhite<SourceAlpha>(s, d); }
};
template <bool SourceAlpha>
struct AddTintedOp
{
    uint32_t mRed, mGreen, mBlue;
    uint32_t operator()(uint32_t s, uint32_t d) const { return AddTinted<SourceAlpha>(s, d, mRed, mGreen, mBlue); }
};

// A source of additive terms.
struct AddTermOp
{
    uint32_t operator()(uint32_t t, uint32_t d) const { return AddTerm(t, d); }
};

// A destination counted as opaque.
struct OverOpaqueOp
{
    uint32_t operator()(uint32_t s, uint32_t d) const { return OverOpaque(s, d); }
};

template <typename Pixels, typename Op>
inline void BlendSpan(uint32_t* theDest, const Pixels& theSrc, size_t theBase, int theCount, Op theOp)
{
    for (int i = 0; i < theCount; ++i)
        theDest[i] = theOp(theSrc[theBase + i], theDest[i]);
}

inline void BlendSpan(uint32_t* theDest, const DirectPixels& theSrc, size_t theBase, int theCount, OverOpaqueOp)
{
    OverOpaqueSpan(theDest, theSrc.mBits + theBase, theCount);
}

#if defined(LUMO_WIDE_SPANS)
// The same eight pixels at a time, for a source apart from the destination.
struct OverOpaqueWideOp
{
};

inline void BlendSpan(uint32_t* theDest, const DirectPixels& theSrc, size_t theBase, int theCount, OverOpaqueWideOp)
{
    OverOpaqueSpanWide(theDest, theSrc.mBits + theBase, theCount);
}
#endif

template <typename Form, typename = std::enable_if_t<kIsOverForm<Form>>>
inline void BlendSpan(uint32_t* theDest, const DirectPixels& theSrc, size_t theBase, int theCount, Form theForm)
{
    OverSpan(theDest, theSrc.mBits + theBase, theCount, theForm);
}

template <bool SourceAlpha>
inline void BlendSpan(uint32_t* theDest, const DirectPixels& theSrc, size_t theBase, int theCount,
                      AddWhiteOp<SourceAlpha>)
{
    AddWhiteSpan<SourceAlpha>(theDest, theSrc.mBits + theBase, theCount);
}

#if defined(LUMO_WIDE_SPANS)
// The saturating add in 32-byte registers where the processor has them: the same bytes, half the
// instructions.
__attribute__((target("avx2"))) inline void AddTermSpanWide(uint32_t* d, const uint32_t* t, int n)
{
    int i = std::min(n, Wide::PixelsBeforeAlignedBlock(d));
    AddTermSpan(d, t, i);
    // All loads of a block before its stores, as the short copies do: a load of the terms must not
    // wait on a store to the row that only seems to overlap it.
    for (; i + 32 <= n; i += 32)
    {
        const auto* from = reinterpret_cast<const __m256i*>(t + i);
        auto* to = reinterpret_cast<__m256i*>(d + i);
        const __m256i a = _mm256_adds_epu8(_mm256_loadu_si256(from), _mm256_load_si256(to));
        const __m256i b = _mm256_adds_epu8(_mm256_loadu_si256(from + 1), _mm256_load_si256(to + 1));
        const __m256i c = _mm256_adds_epu8(_mm256_loadu_si256(from + 2), _mm256_load_si256(to + 2));
        const __m256i e = _mm256_adds_epu8(_mm256_loadu_si256(from + 3), _mm256_load_si256(to + 3));
        _mm256_store_si256(to, a);
        _mm256_store_si256(to + 1, b);
        _mm256_store_si256(to + 2, c);
        _mm256_store_si256(to + 3, e);
    }
    for (; i + 8 <= n; i += 8)
    {
        const __m256i sum = _mm256_adds_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sum);
    }
    AddTermSpan(d + i, t + i, n - i);
}
#endif

inline void BlendSpan(uint32_t* theDest, const DirectPixels& theSrc, size_t theBase, int theCount, AddTermOp)
{
    AddTermSpan(theDest, theSrc.mBits + theBase, theCount);
}

#if defined(LUMO_WIDE_SPANS)
// Every row in one call: a call per row costs as much as a short row's adds.
__attribute__((target("avx2"))) void AddTermRowsWide(uint32_t* d, size_t theDestStride, const uint32_t* t,
                                                     size_t theTermStride, int w, int h)
{
    for (int row = 0; row < h; ++row, d += theDestStride, t += theTermStride)
        AddTermSpanWide(d, t, w);
}
#endif

template <bool SourceAlpha>
inline void BlendSpan(uint32_t* theDest, const DirectPixels& theSrc, size_t theBase, int theCount,
                      AddTintedOp<SourceAlpha> theOp)
{
    AddTintedSpan<SourceAlpha>(theDest, theSrc.mBits + theBase, theCount, theOp.mRed, theOp.mGreen, theOp.mBlue);
}

template <typename Pixels>
inline void CopySpan(uint32_t* theDest, const Pixels& theSrc, size_t theBase, int theCount)
{
    for (int k = 0; k < theCount; ++k)
        theDest[k] = theSrc[theBase + k];
}

inline void CopySpan(uint32_t* theDest, const DirectPixels& theSrc, size_t theBase, int theCount)
{
    CopyPixels(theDest, theSrc.mBits + theBase, theCount);
}

// Every pixel of the area through theOp(source, destination) -> new destination.
template <typename Pixels, typename Op>
void BlendRows(uint32_t* theDest, int theDestWidth, const Pixels& theSrc, int theSrcWidth, const BlitArea& theArea,
               Op theOp)
{
    const int w = theArea.mSrc.mWidth;
    for (int row = 0; row < theArea.mSrc.mHeight; ++row)
    {
        uint32_t* d = theDest + static_cast<size_t>(theArea.mY + row) * theDestWidth + theArea.mX;
        const size_t base = static_cast<size_t>(theArea.mSrc.mY + row) * theSrcWidth + theArea.mSrc.mX;
        BlendSpan(d, theSrc, base, w, theOp);
    }
}

#if defined(LUMO_WIDE_SPANS)
// A 32-bit source eight pixels at a time where the processor has the wider vectors; narrow rows of
// another image, as of glyphs, in pairs.
template <typename Form, typename = std::enable_if_t<kIsOverForm<Form>>>
void BlendRows(uint32_t* theDest, int theDestWidth, const DirectPixels& theSrc, int theSrcWidth,
               const BlitArea& theArea, Form theForm)
{
    const int w = theArea.mSrc.mWidth;
    uint32_t* d = theDest + static_cast<size_t>(theArea.mY) * theDestWidth + theArea.mX;
    const uint32_t* s = theSrc.mBits + static_cast<size_t>(theArea.mSrc.mY) * theSrcWidth + theArea.mSrc.mX;
    // An image drawn onto itself keeps the four-pixel order of reads and writes.
    if (theDest != theSrc.mBits && Platform::HasWideVectors())
    {
        if (w < kPairedRowWidth)
            OverRowPairs(d, static_cast<size_t>(theDestWidth), s, static_cast<size_t>(theSrcWidth), w,
                         theArea.mSrc.mHeight, theForm);
        else
            for (int row = 0; row < theArea.mSrc.mHeight; ++row, d += theDestWidth, s += theSrcWidth)
                OverSpanWide(d, s, w, theForm);
        return;
    }
    for (int row = 0; row < theArea.mSrc.mHeight; ++row, d += theDestWidth, s += theSrcWidth)
        OverSpan(d, s, w, theForm);
}
#endif

#if defined(LUMO_WIDE_SPANS)
void BlendRows(uint32_t* theDest, int theDestWidth, const DirectPixels& theSrc, int theSrcWidth,
               const BlitArea& theArea, AddTermOp theOp)
{
    uint32_t* d = theDest + static_cast<size_t>(theArea.mY) * theDestWidth + theArea.mX;
    const uint32_t* t = theSrc.mBits + static_cast<size_t>(theArea.mSrc.mY) * theSrcWidth + theArea.mSrc.mX;
    if (Platform::HasWideVectors())
    {
        AddTermRowsWide(d, static_cast<size_t>(theDestWidth), t, static_cast<size_t>(theSrcWidth),
                        theArea.mSrc.mWidth, theArea.mSrc.mHeight);
        return;
    }
    for (int row = 0; row < theArea.mSrc.mHeight; ++row, d += theDestWidth, t += theSrcWidth)
        BlendSpan(d, DirectPixels{t}, 0, theArea.mSrc.mWidth, theOp);
}
#endif

// Opaque runs copied, transparent runs skipped, the rest blended onto a destination that counts
// as opaque by theBlend.
template <typename Pixels, typename Blend = OverOpaqueOp>
void RunLengthRows(uint32_t* theDest, int theDestWidth, const Pixels& theSrc, const uint8_t* theRuns,
                   int theSrcWidth, const BlitArea& theArea, Blend theBlend = Blend())
{
    const int w = theArea.mSrc.mWidth;
    for (int row = 0; row < theArea.mSrc.mHeight; ++row)
    {
        uint32_t* d = theDest + static_cast<size_t>(theArea.mY + row) * theDestWidth + theArea.mX;
        const size_t base = static_cast<size_t>(theArea.mSrc.mY + row) * theSrcWidth + theArea.mSrc.mX;
        // A run is copied, skipped or blended by the alpha of its first pixel; neighbouring runs
        // treated alike are taken together (a table caps runs at 255 pixels).
        auto runEnd = [&](int i) { return i + std::max(1, std::min<int>(theRuns[base + i], w - i)); };
        auto kind = [&](int i) {
            const uint32_t a = AlphaOf(theSrc[base + i]);
            return a == 255 ? 2 : a != 0 ? 1 : 0;
        };
        int i = 0;
        while (i < w)
        {
            const int k = kind(i);
            int end = runEnd(i);
            while (end < w && kind(end) == k)
                end = runEnd(end);
            if (k == 2)
                CopySpan(d + i, theSrc, base + i, end - i);
            else if (k == 1)
                BlendSpan(d + i, theSrc, base + i, end - i, theBlend);
            i = end;
        }
    }
}

// Every row of the area copied whole.
template <typename Pixels>
void CopyRows(uint32_t* theDest, int theDestWidth, const Pixels& theSrc, int theSrcWidth, const BlitArea& theArea)
{
    for (int row = 0; row < theArea.mSrc.mHeight; ++row)
    {
        uint32_t* d = theDest + static_cast<size_t>(theArea.mY + row) * theDestWidth + theArea.mX;
        const size_t base = static_cast<size_t>(theArea.mSrc.mY + row) * theSrcWidth + theArea.mSrc.mX;
        CopySpan(d, theSrc, base, theArea.mSrc.mWidth);
    }
}

#if defined(LUMO_WIDE_SPANS)
// Short opaque rows in 32-byte registers: half the loads and stores of the 16-byte loop, which
// bounds the copy of a sprite's rows held in the first-level cache. Rows of two images are stored
// in whole aligned blocks, as a store that straddles two cache lines costs two: the pixels before
// the first and after the last aligned block go as one more unaligned block each, which write
// some pixels of their neighbours again alike. A row of an image drawn onto itself keeps the
// plain order.
__attribute__((target("avx2"))) void CopyShortRowsWide(uint32_t* d, size_t theDestStride, const uint32_t* s,
                                                       size_t theSrcStride, int w, int h, bool theApart)
{
    const bool aligned = theApart && w >= 8;
    for (int row = 0; row < h; ++row, d += theDestStride, s += theSrcStride)
    {
        int i = 0;
        if (aligned)
        {
            i = Wide::PixelsBeforeAlignedBlock(d);
            if (i != 0)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
        }
        const auto* from = reinterpret_cast<const __m256i*>(s + i);
        auto* to = reinterpret_cast<__m256i*>(d + i);
        // All loads of a block before its stores, so that no load waits on a store it only seems
        // to overlap (addresses alike in their low twelve bits).
        for (; i + 32 <= w; i += 32, from += 4, to += 4)
        {
            const __m256i a = _mm256_loadu_si256(from), b = _mm256_loadu_si256(from + 1),
                          c = _mm256_loadu_si256(from + 2), e = _mm256_loadu_si256(from + 3);
            _mm256_storeu_si256(to, a);
            _mm256_storeu_si256(to + 1, b);
            _mm256_storeu_si256(to + 2, c);
            _mm256_storeu_si256(to + 3, e);
        }
        for (; i + 8 <= w; i += 8)
            _mm256_storeu_si256(to++, _mm256_loadu_si256(from++));
        if (aligned && i != w)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + w - 8),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + w - 8)));
        else
            CopyPixels(d + i, s + i, w - i);
    }
}
#endif

// Short rows go through the inline vector loop (a library call per row costs as much as the copy),
// long ones through the long copy, and rows that touch in both images as one.
void CopyRows(uint32_t* theDest, int theDestWidth, const DirectPixels& theSrc, int theSrcWidth,
              const BlitArea& theArea)
{
    const int w = theArea.mSrc.mWidth;
    const bool joined = w == theDestWidth && w == theSrcWidth;
    const int rows = joined ? 1 : theArea.mSrc.mHeight;
    const size_t count = static_cast<size_t>(w) * (joined ? theArea.mSrc.mHeight : 1);
    uint32_t* d = theDest + static_cast<size_t>(theArea.mY) * theDestWidth + theArea.mX;
    const uint32_t* s = theSrc.mBits + static_cast<size_t>(theArea.mSrc.mY) * theSrcWidth + theArea.mSrc.mX;
#if defined(LUMO_WIDE_SPANS)
    if (count < 256 && Platform::HasWideVectors())
    {
        CopyShortRowsWide(d, static_cast<size_t>(theDestWidth), s, static_cast<size_t>(theSrcWidth),
                          static_cast<int>(count), rows, theDest != theSrc.mBits);
        return;
    }
#endif
    for (int row = 0; row < rows; ++row, d += theDestWidth, s += theSrcWidth)
    {
        if (count < 256)
            CopyPixels(d, s, static_cast<int>(count));
        else
            CopyLong(d, s, count * sizeof(uint32_t));
    }
}

// Opaque everywhere, as its pixels say: forced flags may hide partial alpha, which still blends.
bool TrulyOpaque(MemoryImage& theImage)
{
    theImage.UpdateAlphaFlags();
    return !theImage.mForcedAlpha && !theImage.mHasAlpha && !theImage.mHasTrans;
}

// The blits choose their rows once for a series of areas: theEach(rows) calls rows(area) for each.
template <typename Each>
void NormalBlt(MemoryImage& theDest, MemoryImage& theSource, const ColorBytes& theColor, Each theEach)
{
    uint32_t* bits = theDest.GetBits();
    const int dw = theDest.mWidth;
    const int sw = theSource.mWidth;
    if (!theDest.mHasAlpha && !theDest.mHasTrans && theColor.mWhite)
    {
        // A source without a pixel to skip or blend is one copy a row, without the run table.
        if (TrulyOpaque(theSource))
        {
            WithSourcePixels(&theSource, [&](const auto& src) {
                theEach([&](const BlitArea& theArea) { CopyRows(bits, dw, src, sw, theArea); });
            });
            return;
        }
        const uint8_t* runs = theSource.GetRLAlphaData();
        WithSourcePixels(&theSource, [&](const auto& src) {
#if defined(LUMO_WIDE_SPANS)
            if constexpr (std::is_same_v<std::decay_t<decltype(src)>, DirectPixels>)
            {
                if (&theSource != &theDest && Platform::HasWideVectors())
                {
                    theEach([&](const BlitArea& theArea) {
                        RunLengthRows(bits, dw, src, runs, sw, theArea, OverOpaqueWideOp());
                    });
                    return;
                }
            }
#endif
            theEach([&](const BlitArea& theArea) { RunLengthRows(bits, dw, src, runs, sw, theArea); });
        });
        return;
    }
    WithSourcePixels(&theSource, [&](const auto& src) {
        const ColorBytes& c = theColor;
        auto rows = [&](auto op) {
            theEach([&](const BlitArea& theArea) { BlendRows(bits, dw, src, sw, theArea, op); });
        };
        if (c.mWhite)
            rows(OverWhite());
        else if (c.mRed == c.mGreen && c.mGreen == c.mBlue)
            rows(OverGreyForm{c.mRed, c.mAlpha});
        else
            rows(OverTintedForm{c.mRed, c.mGreen, c.mBlue, c.mAlpha});
    });
}

template <typename Each>
void AdditiveBlt(MemoryImage& theDest, MemoryImage& theSource, const ColorBytes& theColor, Each theEach)
{
    uint32_t* bits = theDest.GetBits();
    const int dw = theDest.mWidth;
    const int sw = theSource.mWidth;
    const bool sourceAlpha = theSource.mHasAlpha;
    if (theColor.mWhite && sourceAlpha)
    {
        if (const uint32_t* terms = theSource.GetAdditiveTerms())
        {
            theEach([&](const BlitArea& theArea) {
                BlendRows(bits, dw, DirectPixels{terms}, sw, theArea, AddTermOp());
            });
            return;
        }
    }
    WithSourcePixels(&theSource, [&](const auto& src) {
        auto rows = [&](auto op) {
            theEach([&](const BlitArea& theArea) { BlendRows(bits, dw, src, sw, theArea, op); });
        };
        if (theColor.mWhite)
        {
            if (sourceAlpha)
                rows(AddWhiteOp<true>());
            else
                rows(AddWhiteOp<false>());
            return;
        }
        const uint32_t pr = Premultiply(theColor.mRed, theColor.mAlpha);
        const uint32_t pg = Premultiply(theColor.mGreen, theColor.mAlpha);
        const uint32_t pb = Premultiply(theColor.mBlue, theColor.mAlpha);
        if (sourceAlpha)
            rows(AddTintedOp<true>{pr, pg, pb});
        else
            rows(AddTintedOp<false>{pr, pg, pb});
    });
}

// A blit of theSource in a normal or additive mode over the areas theEach gives.
template <typename Each>
void BltAreas(MemoryImage& theDest, MemoryImage& theSource, const Color& theColor, DrawMode theDrawMode,
              Each theEach)
{
    if (theDrawMode == DrawModeNormal)
        NormalBlt(theDest, theSource, BytesOf(theColor), theEach);
    else
        AdditiveBlt(theDest, theSource, BytesOf(theColor), theEach);
}

// The pixels of theRect that lie inside a width x height image, rows then columns.
template <typename Op>
void ForEachRow(uint32_t* theBits, int theWidth, int theHeight, const Rect& theRect, Op theOp)
{
    const Rect r = theRect.Intersection(Rect(0, 0, theWidth, theHeight));
    for (int y = r.mY; y < r.mY + r.mHeight; ++y)
        theOp(theBits + static_cast<size_t>(y) * theWidth + r.mX, r.mWidth);
}

// Steps a line like Bresenham's algorithm on double end points, calling thePlot(x, y) for every
// pixel. The two line forms differ only in the start of the error and its test.
template <typename Plot>
void StepLine(double x1, double y1, double x2, double y2, bool additive, int theMajorLimit, Plot thePlot)
{
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    double maj1 = xMajor ? x1 : y1, min1 = xMajor ? y1 : x1;
    double maj2 = xMajor ? x2 : y2, min2 = xMajor ? y2 : x2;
    if (maj2 < maj1)
    {
        std::swap(maj1, maj2);
        std::swap(min1, min2);
    }
    const int minorStep = min2 > min1 ? 1 : -1;
    const double dmaj = maj2 - maj1;
    const double dmin = std::fabs(min2 - min1);
    const int grow = TruncInt(2 * dmin);
    const int growStep = TruncInt(2 * (dmin - dmaj));
    int error;
    if (additive)
    {
        error = TruncInt(2 * dmin - dmaj);
    }
    else
    {
        const double frac = min1 - TruncInt(min1);
        error = TruncInt(frac * grow + TruncInt(2 * dmin - dmaj));
    }
    int major = TruncInt(maj1);
    int minor = TruncInt(min1);
    // The walk stops at the exact end points, as the display surfaces' walk does.
    const double minorLow = std::min(min1, min2);
    const double minorHigh = std::max(min1, min2);
    thePlot(xMajor ? major : minor, xMajor ? minor : major);
    while (major < theMajorLimit)
    {
        ++major;
        if (major > maj2)
            break;
        if (additive ? error <= 0 : error < 1)
        {
            error += grow;
        }
        else
        {
            minor += minorStep;
            if (minor < minorLow || minor > minorHigh)
                break;
            error += growStep;
        }
        thePlot(xMajor ? major : minor, xMajor ? minor : major);
    }
}

// Horizontal and vertical lines and points go to FillRect; true when the line was one of those.
bool StraightLine(Image& theImage, double x1, double y1, double x2, double y2, const Color& theColor,
                  DrawMode theDrawMode)
{
    if (y1 == y2)
    {
        const int left = TruncInt(std::min(x1, x2)), right = TruncInt(std::max(x1, x2));
        theImage.FillRect(Rect(left, TruncInt(y1), right - left + 1, 1), theColor, theDrawMode);
        return true;
    }
    if (x1 == x2)
    {
        const int top = TruncInt(std::min(y1, y2)), bottom = TruncInt(std::max(y1, y2));
        theImage.FillRect(Rect(TruncInt(x1), top, 1, bottom - top + 1), theColor, theDrawMode);
        return true;
    }
    return false;
}
} // namespace

void MemoryImage::FillRect(const Rect& theRect, const Color& theColor, DrawMode)
{
    uint32_t* bits = GetBits();
    const ColorBytes c = BytesOf(theColor);
    if (c.mAlpha == 255)
    {
        const uint32_t packed = theColor.ToInt();
        ForEachRow(bits, mWidth, mHeight, theRect,
                   [packed](uint32_t* row, int n) { std::fill(row, row + n, packed); });
    }
    else if (c.mAlpha != 0)
    {
        ForEachRow(bits, mWidth, mHeight, theRect, [&c](uint32_t* row, int n) {
            for (int i = 0; i < n; ++i)
                row[i] = OverJoint(c.mRed, c.mGreen, c.mBlue, c.mAlpha, row[i]);
        });
    }
    BitsChanged();
}

void MemoryImage::ClearRect(const Rect& theRect)
{
    ForEachRow(GetBits(), mWidth, mHeight, theRect, [](uint32_t* row, int n) { std::fill(row, row + n, 0u); });
    BitsChanged();
}

void MemoryImage::FillScanLinesWithCoverage(const ScanLineSpan* theSpans, int theSpanCount, const Color& theColor,
                                            DrawMode, const uint8_t* theCoverage, int theCoverX, int theCoverY,
                                            int theCoverWidth, int theCoverHeight)
{
    uint32_t* bits = GetBits();
    const ColorBytes c = BytesOf(theColor);
    // Pixels outside the image or the coverage map are left alone rather than read or written.
    const Rect map(theCoverX, theCoverY, theCoverWidth, theCoverHeight);
    for (int i = 0; i < theSpanCount; ++i)
    {
        const ScanLineSpan& span = theSpans[i];
        const Rect r = Rect(span.mX, span.mY, span.mWidth, 1).Intersection(map);
        ForEachRow(bits, mWidth, mHeight, r, [&](uint32_t* row, int n) {
            const int x0 = std::max(r.mX, 0);
            const uint8_t* cover =
                theCoverage + static_cast<size_t>(span.mY - theCoverY) * theCoverWidth + (x0 - theCoverX);
            for (int k = 0; k < n; ++k)
            {
                const uint32_t a = (c.mAlpha * (cover[k] + 1u)) >> 8;
                if (a != 0)
                    row[k] = OverJoint(c.mRed, c.mGreen, c.mBlue, a, row[k]);
            }
        });
    }
    BitsChanged();
}

void MemoryImage::Blt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor,
                      DrawMode theDrawMode)
{
    MemoryImage* source = AsMemoryImage(theImage);
    if (!source)
        return;
    source->mUsedAsSource = true;
    if (theDrawMode != DrawModeNormal && theDrawMode != DrawModeAdditive)
        return;
    BlitArea area{theX, theY, theSrcRect};
    CutSpan(area.mX, area.mSrc.mX, area.mSrc.mWidth, source->mWidth, mWidth);
    CutSpan(area.mY, area.mSrc.mY, area.mSrc.mHeight, source->mHeight, mHeight);
    if (area.mSrc.mWidth > 0 && area.mSrc.mHeight > 0)
        BltAreas(*this, *source, theColor, theDrawMode, [&](auto theRows) { theRows(area); });
    BitsChanged();
}

void MemoryImage::BltPlaces(Image* theImage, const ImagePlace* thePlaces, int theCount, const Color& theColor,
                            DrawMode theDrawMode)
{
    MemoryImage* source = AsMemoryImage(theImage);
    // An image drawn onto itself sees its own changes blit by blit.
    if (!source || source == this || theCount <= 0)
    {
        Image::BltPlaces(theImage, thePlaces, theCount, theColor, theDrawMode);
        return;
    }
    source->mUsedAsSource = true;
    if (theDrawMode != DrawModeNormal && theDrawMode != DrawModeAdditive)
        return;
    BltAreas(*this, *source, theColor, theDrawMode, [&](auto theRows) {
        for (int i = 0; i < theCount; ++i)
        {
            BlitArea area{thePlaces[i].mX, thePlaces[i].mY, thePlaces[i].mSrcRect};
            CutSpan(area.mX, area.mSrc.mX, area.mSrc.mWidth, source->mWidth, mWidth);
            CutSpan(area.mY, area.mSrc.mY, area.mSrc.mHeight, source->mHeight, mHeight);
            if (area.mSrc.mWidth > 0 && area.mSrc.mHeight > 0)
                theRows(area);
        }
    });
    BitsChanged();
}

namespace
{
// The area of a mask place cut to the mask and to a width x height image; false when nothing of
// it lies inside both.
bool CutMaskPlace(const MaskPlace& thePlace, int theWidth, int theHeight, BlitArea& theArea)
{
    theArea = BlitArea{thePlace.mX, thePlace.mY, thePlace.mSrcRect};
    CutSpan(theArea.mX, theArea.mSrc.mX, theArea.mSrc.mWidth, thePlace.mMaskWidth, theWidth);
    CutSpan(theArea.mY, theArea.mSrc.mY, theArea.mSrc.mHeight, thePlace.mMaskHeight, theHeight);
    return theArea.mSrc.mWidth > 0 && theArea.mSrc.mHeight > 0;
}

// A cut mask place blended with white as the normal blit blends onto an image of theBits. Onto an
// opaque destination every pixel is classed by its own alpha, as the run-length rows class their
// runs.
void MaskColorsArea(uint32_t* theBits, int theWidth, bool theOpaque, bool theWide, const MaskPlace& thePlace,
                    const BlitArea& theArea, const uint32_t* theColors)
{
    uint32_t* d = theBits + static_cast<size_t>(theArea.mY) * theWidth + theArea.mX;
    const size_t maskStride = static_cast<size_t>(thePlace.mMaskWidth);
    const uint8_t* mask = thePlace.mMask + static_cast<size_t>(theArea.mSrc.mY) * maskStride + theArea.mSrc.mX;
    const int w = theArea.mSrc.mWidth, h = theArea.mSrc.mHeight;
#if defined(LUMO_WIDE_SPANS)
    if (theWide)
    {
        if (theOpaque)
            MaskColorsRowPairs<true>(d, static_cast<size_t>(theWidth), mask, maskStride, theColors, w, h);
        else
            MaskColorsRowPairs<false>(d, static_cast<size_t>(theWidth), mask, maskStride, theColors, w, h);
        return;
    }
#endif
    static_cast<void>(theWide);
    for (int row = 0; row < h; ++row, d += theWidth, mask += maskStride)
    {
        if (theOpaque)
            MaskColorsOntoOpaqueSpan(d, mask, theColors, w);
        else
            MaskColorsOverSpan(d, mask, theColors, w);
    }
}
} // namespace

void MemoryImage::BltMaskColors(const uint8_t* theMask, int theMaskWidth, int theMaskHeight, int theX, int theY,
                                const Rect& theSrcRect, const uint32_t* theColors)
{
    const MaskPlace place{theMask, theMaskWidth, theMaskHeight, theX, theY, theSrcRect};
    MemoryImage::BltMaskColorsPlaces(&place, 1, theColors);
}

void MemoryImage::BltMaskColorsPlaces(const MaskPlace* thePlaces, int theCount, const uint32_t* theColors)
{
#if defined(LUMO_WIDE_SPANS)
    const bool wide = Platform::HasWideVectors();
#else
    const bool wide = false;
#endif
    uint32_t* bits = nullptr;
    bool opaque = false;
    for (int i = 0; i < theCount; ++i)
    {
        BlitArea area;
        if (!CutMaskPlace(thePlaces[i], mWidth, mHeight, area))
            continue;
        if (!bits)
        {
            bits = GetBits();
            opaque = !mHasAlpha && !mHasTrans;
        }
        MaskColorsArea(bits, mWidth, opaque, wide, thePlaces[i], area, theColors);
    }
    if (bits)
        BitsChanged();
}

void MemoryImage::DrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                           const Color& theColor, DrawMode theDrawMode)
{
    if (StraightLine(*this, theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode))
        return;
    if (theDrawMode != DrawModeNormal && theDrawMode != DrawModeAdditive)
        return;
    uint32_t* bits = GetBits();
    const ColorBytes c = BytesOf(theColor);
    const bool additive = theDrawMode == DrawModeAdditive;
    const bool xMajor = std::fabs(theEndX - theStartX) > std::fabs(theEndY - theStartY);
    const int majorLimit = (xMajor ? mWidth : mHeight) - 1;
    const int w = mWidth, h = mHeight;
    auto plotWith = [&](auto pixel) {
        StepLine(theStartX, theStartY, theEndX, theEndY, additive, majorLimit, [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < w && y < h)
            {
                uint32_t& p = bits[static_cast<size_t>(y) * w + x];
                p = pixel(p);
            }
        });
    };
    if (additive)
    {
        const uint32_t pr = Premultiply(c.mRed, c.mAlpha), pg = Premultiply(c.mGreen, c.mAlpha),
                       pb = Premultiply(c.mBlue, c.mAlpha);
        plotWith([=](uint32_t d) {
            return Pack(255, AddClamp(RedOf(d) + pr), AddClamp(GreenOf(d) + pg), AddClamp(BlueOf(d) + pb));
        });
    }
    else if (c.mAlpha == 255)
    {
        auto scale = [](uint32_t v) { return (v * 255 + 127) >> 8; };
        const uint32_t packed = Pack(255, scale(c.mRed), scale(c.mGreen), scale(c.mBlue));
        plotWith([packed](uint32_t) { return packed; });
    }
    else
    {
        // The colour premultiplied by its alpha and scaled by 255 / 256, both rounded.
        auto term = [&c](uint32_t v) { return ((((v * c.mAlpha + 128) >> 8) * 255) + 127) >> 8; };
        const uint32_t tr = term(c.mRed), tg = term(c.mGreen), tb = term(c.mBlue), keep = 256 - c.mAlpha;
        auto mix = [keep](uint32_t d, uint32_t t) { return std::min<uint32_t>(((d * keep + 127) >> 8) + t, 255); };
        plotWith([=](uint32_t d) { return Pack(255, mix(RedOf(d), tr), mix(GreenOf(d), tg), mix(BlueOf(d), tb)); });
    }
    BitsChanged();
}

void MemoryImage::DrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                             const Color& theColor, DrawMode theDrawMode)
{
    if (StraightLine(*this, theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode))
        return;
    uint32_t* bits = GetBits();
    if (theDrawMode == DrawModeNormal)
    {
        double x1 = theStartX, y1 = theStartY, x2 = theEndX, y2 = theEndY;
        if (TruncInt(y2) < TruncInt(y1))
        {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int startX = TruncInt(x1), startY = TruncInt(y1), endX = TruncInt(x2), endY = TruncInt(y2);
        const int dir = endX >= startX ? 1 : -1;
        const int dx = std::abs(endX - startX), dy = endY - startY;
        const ColorBytes c = BytesOf(theColor);
        const int w = mWidth, h = mHeight;
        auto plot = [&](int x, int y, uint32_t k) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                return;
            const uint32_t a = c.mAlpha == 255 ? k : ((c.mAlpha + 1) * k) >> 8;
            if (a == 0)
                return;
            uint32_t& p = bits[static_cast<size_t>(y) * w + x];
            p = OverJoint(c.mRed, c.mGreen, c.mBlue, a, p);
        };
        uint32_t acc = static_cast<uint32_t>(std::fabs(y1 - startY) * std::fabs(x1 - startX) * 65536.0);
        plot(startX, startY, 255 - ((acc >> 8) & 255));
        // Both end points in one row with y falling would step backwards: such a line gets no slope.
        auto stepOf = [](double rise, double run) {
            const double step = rise / run * 65536.0;
            return step > 0 ? static_cast<uint32_t>(std::min(step, 1e9)) : 0u;
        };
        int x = startX, y = startY;
        if (dx < dy)
        {
            const uint32_t step = stepOf(std::fabs(x2 - x1), y2 - y1);
            for (int i = 1; i < dy && y < h; ++i)
            {
                ++y;
                acc += step;
                if (acc >= 65536)
                {
                    x += dir;
                    acc &= 0xFFFF;
                }
                plot(x, y, 255 - (acc >> 8));
                plot(x + dir, y, acc >> 8);
            }
        }
        else
        {
            const uint32_t step = stepOf(y2 - y1, std::fabs(x2 - x1));
            for (int i = 1; i < dx; ++i)
            {
                x += dir;
                if ((dir > 0 && x >= w) || (dir < 0 && x < 0))
                    break;
                acc += step;
                if (acc >= 65536)
                {
                    ++y;
                    acc &= 0xFFFF;
                }
                plot(x, y, 255 - (acc >> 8));
                plot(x, y + 1, acc >> 8);
            }
        }
        plot(endX, endY, 255 - (acc >> 8));
    }
    BitsChanged();
}

// Rows of a screen-wide image lie a page apart, past what the processor fetches ahead on its own;
// small draws scattered over more than the nearer caches hold would wait for each row in turn.
void MemoryImage::PrefetchRect(const Rect& theRect)
{
    if (!mBits)
        return;
    const Rect r = theRect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    const uint32_t* bits = mBits.get();
    for (int y = r.mY; y < r.mY + r.mHeight; ++y)
    {
        const uint32_t* row = bits + static_cast<size_t>(y) * mWidth;
        __builtin_prefetch(row + r.mX, 1);
        __builtin_prefetch(row + r.mX + r.mWidth - 1, 1);
    }
}

TrianglePixelFormat MemoryImage::GetTriangleFormat() const
{
    return (mForcedAlpha && !mHasAlpha && !mHasTrans) ? TrianglePixelFormat::Rgb888 : TrianglePixelFormat::Argb8888;
}

void MemoryImage::BltMatrix(Image* theImage, float x, float y, const Matrix3& theMatrix, const Rect& theClipRect,
                            const Color& theColor, DrawMode theDrawMode, const Rect& theSrcRect, bool blend)
{
    MemoryImage* source = AsMemoryImage(theImage);
    if (!source)
        return;
    source->mUsedAsSource = true;
    // The rasteriser writes wherever the clip lets it: never past this image.
    const Rect clip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BltMatrixSoftware(source, x, y, theMatrix, clip, theColor, theDrawMode, theSrcRect, GetBits(),
                      static_cast<uint32_t>(mWidth) * 4, GetTriangleFormat(), blend);
    BitsChanged();
}

void MemoryImage::BltMatrices(Image* theImage, const MatrixQuad* theQuads, int theCount, float tx, float ty,
                              const Rect& theClipRect, bool theColorize, DrawMode /*theDrawMode*/,
                              const Rect& theSrcRect, bool blend)
{
    MemoryImage* source = AsMemoryImage(theImage);
    if (!source)
        return;
    source->mUsedAsSource = true;
    const Rect clip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BltMatricesSoftware(source, theQuads, theCount, tx, ty, clip, theColorize, theSrcRect, GetBits(),
                        static_cast<uint32_t>(mWidth) * 4, GetTriangleFormat(), blend);
    BitsChanged();
}

void MemoryImage::BltTrianglesTex(Image* theTexture, const TriangleVertex (*theVertices)[3], int theNumTriangles,
                                  const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode, float tx,
                                  float ty, bool blend)
{
    MemoryImage* texture = AsMemoryImage(theTexture);
    if (theTexture && !texture)
        return;
    if (texture)
        texture->mUsedAsSource = true;
    const Rect clip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    BltTrianglesSoftware(texture, theVertices, theNumTriangles, clip, theColor, theDrawMode, tx, ty, GetBits(),
                         static_cast<uint32_t>(mWidth) * 4, GetTriangleFormat(), blend);
    BitsChanged();
}

namespace
{
// The source rectangle centred on the matrix's origin as a strip of two triangles (four corners),
// placed at (x, y).
void MatrixStrip(const MemoryImage& theImage, float x, float y, const Matrix3& theMatrix, const Rect& theSrcRect,
                 TriangleVertex* theStrip)
{
    const float w = static_cast<float>(theSrcRect.mWidth);
    const float h = static_cast<float>(theSrcRect.mHeight);
    const float imageW = static_cast<float>(theImage.mWidth);
    const float imageH = static_cast<float>(theImage.mHeight);
    const float left = static_cast<float>(theSrcRect.mX) / imageW;
    const float right = (static_cast<float>(theSrcRect.mX) + w) / imageW;
    const float top = static_cast<float>(theSrcRect.mY) / imageH;
    const float bottom = (static_cast<float>(theSrcRect.mY) + h) / imageH;
    const float corners[4][4] = {
        {-w / 2, -h / 2, left, top},
        {w / 2, -h / 2, right, top},
        {-w / 2, h / 2, left, bottom},
        {w / 2, h / 2, right, bottom},
    };
    for (int i = 0; i < 4; ++i)
    {
        const Vector2 p = theMatrix.TransformPoint(corners[i][0], corners[i][1]);
        theStrip[i].mX = p.mX + x - 0.5f;
        theStrip[i].mY = p.mY + y - 0.5f;
        theStrip[i].mU = corners[i][2];
        theStrip[i].mV = corners[i][3];
        theStrip[i].mColor = 0xFFFFFFFF;
    }
}

// The corners and lists of a batch, kept between batches of a thread so that a frame allocates
// nothing once they have grown.
struct BatchScratch
{
    std::vector<TriangleVertex> mVertices;
    std::vector<TriangleBatchList> mLists;
};
thread_local BatchScratch tBatch;
} // namespace

void MemoryImage::BltMatrixSoftware(MemoryImage* theImage, float x, float y, const Matrix3& theMatrix,
                                    const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode,
                                    const Rect& theSrcRect, void* thePixels, uint32_t thePitch,
                                    TrianglePixelFormat theFormat, bool blend)
{
    if (theImage->mWidth <= 0 || theImage->mHeight <= 0)
        return;
    TriangleVertex vertices[4];
    MatrixStrip(*theImage, x, y, theMatrix, theSrcRect, vertices);
    // A whole-pixel translation is a plain blend of texel rows.
    const bool upright = theMatrix.m[0][0] == 1.0f && theMatrix.m[1][1] == 1.0f && theMatrix.m[0][1] == 0.0f &&
                         theMatrix.m[1][0] == 0.0f;
    if (upright && !blend &&
        RasterizeTexelRect(vertices, theImage, theColor, theClipRect, thePixels, thePitch, theFormat))
        return;
    RasterizeTriangleList(vertices, 4, theImage, theColor, theDrawMode, theClipRect, thePixels, thePitch, theFormat,
                          blend ? 1 : 0, 0);
}

void MemoryImage::BltMatricesSoftware(MemoryImage* theImage, const MatrixQuad* theQuads, int theCount, float tx,
                                      float ty, const Rect& theClipRect, bool theColorize, const Rect& theSrcRect,
                                      void* thePixels, uint32_t thePitch, TrianglePixelFormat theFormat, bool blend)
{
    if (theImage->mWidth <= 0 || theImage->mHeight <= 0 || theCount <= 0)
        return;
    std::vector<TriangleVertex>& vertices = tBatch.mVertices;
    std::vector<TriangleBatchList>& lists = tBatch.mLists;
    vertices.resize(static_cast<size_t>(theCount) * 4);
    lists.resize(static_cast<size_t>(theCount));
    for (int i = 0; i < theCount; ++i)
    {
        const MatrixQuad& q = theQuads[i];
        TriangleVertex* strip = &vertices[static_cast<size_t>(i) * 4];
        MatrixStrip(*theImage, q.mX + tx, q.mY + ty, q.mMatrix, theSrcRect, strip);
        lists[static_cast<size_t>(i)] = {strip, 4, theColorize ? q.mColor : Color(255, 255, 255), 0};
    }
    RasterizeTriangleBatch(lists.data(), theCount, theImage, theClipRect, thePixels, thePitch, theFormat,
                           blend ? 1 : 0);
}

// One list a triangle, each with vertex colour unless all three of its corners' colours are 0.
void MemoryImage::BltTrianglesSoftware(MemoryImage* theTexture, const TriangleVertex (*theVertices)[3],
                                       int theNumTriangles, const Rect& theClipRect, const Color& theColor,
                                       DrawMode /*theDrawMode*/, float tx, float ty, void* thePixels,
                                       uint32_t thePitch, TrianglePixelFormat theFormat, bool blend)
{
    if (theNumTriangles <= 0)
        return;
    std::vector<TriangleVertex>& vertices = tBatch.mVertices;
    std::vector<TriangleBatchList>& lists = tBatch.mLists;
    vertices.resize(static_cast<size_t>(theNumTriangles) * 3);
    lists.resize(static_cast<size_t>(theNumTriangles));
    for (int t = 0; t < theNumTriangles; ++t)
    {
        TriangleVertex* triangle = &vertices[static_cast<size_t>(t) * 3];
        bool vertexColor = false;
        for (int k = 0; k < 3; ++k)
        {
            triangle[k] = theVertices[t][k];
            triangle[k].mX += tx;
            triangle[k].mY += ty;
            vertexColor = vertexColor || triangle[k].mColor != 0;
        }
        lists[static_cast<size_t>(t)] = {triangle, 3, theColor, static_cast<uint8_t>(vertexColor ? 1 : 0)};
    }
    RasterizeTriangleBatch(lists.data(), theNumTriangles, theTexture, theClipRect, thePixels, thePitch, theFormat,
                           blend ? 1 : 0);
}
} // namespace Lumo

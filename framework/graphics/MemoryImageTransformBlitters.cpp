#include "framework/base/types/Color.h"
#include "framework/graphics/BlitPixelOps.h"
#include "framework/graphics/BlitSpans.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryImageSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#if defined(LUMO_WIDE_SPANS)
#include <immintrin.h>
#endif

// The stretched and rotated blits of memory images.

namespace Lumo
{
namespace
{
using namespace BlitOps;

bool IsWhite(const Color& theColor) { return theColor == Color(255, 255, 255, 255); }

// Toward zero, held inside a range that no product of the blitters can overflow from.
int64_t TruncWide(double theValue)
{
    if (!(theValue > -1e12))
        return theValue != theValue ? 0 : -1000000000000LL;
    return theValue > 1e12 ? 1000000000000LL : static_cast<int64_t>(theValue);
}

// ---- Fast stretch: the nearest source pixel, blended like the white path of the normal blit.

// The source columns of a strip of destination columns, worked out once for all its rows. Where
// the eight columns of a block lie within eight neighbouring source pixels (as when the stretch
// enlarges), the block's samples are one load of those pixels put in order.
struct StripColumns
{
    static constexpr int kStrip = 1024;
    int mColumns[kStrip];  // -1 where the sample falls outside the source image
    int mOffsets[kStrip];  // each column's place from the first column of its block
    bool mLoadable[kStrip / 8];
    int mCount = 0;

    // The blocks whose pixels all lie within a source row of theWidth pixels.
    void FindLoadable(int theWidth)
    {
        for (int b = 0; b < mCount / 8; ++b)
        {
            const int first = mColumns[8 * b], last = mColumns[8 * b + 7];
            mLoadable[b] = first >= 0 && last >= first && last - first < 8 && first + 8 <= theWidth;
            for (int k = 0; k < 8; ++k)
                mOffsets[8 * b + k] = mColumns[8 * b + k] - first;
        }
    }
};

#if defined(LUMO_WIDE_SPANS)
__attribute__((target("avx2"))) void GatherSamplesWide(uint32_t* theSamples, const uint32_t* theRow,
                                                       const StripColumns& theStrip)
{
    int j = 0;
    for (; j + 8 <= theStrip.mCount; j += 8)
    {
        if (!theStrip.mLoadable[j / 8])
        {
            for (int k = j; k < j + 8; ++k)
                theSamples[k] = theRow[theStrip.mColumns[k]];
            continue;
        }
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(theRow + theStrip.mColumns[j]));
        const __m256i order = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(theStrip.mOffsets + j));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(theSamples + j), _mm256_permutevar8x32_epi32(pixels, order));
    }
    for (; j < theStrip.mCount; ++j)
        theSamples[j] = theRow[theStrip.mColumns[j]];
}
#endif

// The samples of one destination row of the strip.
void GatherSamples(uint32_t* theSamples, const uint32_t* theRow, const StripColumns& theStrip, bool theWide)
{
#if defined(LUMO_WIDE_SPANS)
    if (theWide)
    {
        GatherSamplesWide(theSamples, theRow, theStrip);
        return;
    }
#endif
    static_cast<void>(theWide);
    for (int j = 0; j < theStrip.mCount; ++j)
        theSamples[j] = theRow[theStrip.mColumns[j]];
}

// A gathered row blended onto its destination row; the samples never share memory with it.
void BlendSamples(uint32_t* theRow, const uint32_t* theSamples, int theCount, bool theWide)
{
#if defined(LUMO_WIDE_SPANS)
    if (theWide)
    {
        OverSpanWide(theRow, theSamples, theCount, OverWhite());
        return;
    }
#endif
    static_cast<void>(theWide);
    OverSplitBlueSpan(theRow, theSamples, theCount);
}

void FastStretch(MemoryImage& theDest, MemoryImage& theSource, const Rect& theDestRect, const FRect& theSrc)
{
    const uint32_t* src = theSource.GetBits();
    uint32_t* dst = theDest.GetBits();
    const int sw = theSource.mWidth, sh = theSource.mHeight;
    constexpr int Strip = StripColumns::kStrip;
    StripColumns strip;
    int* columns = strip.mColumns;
    uint32_t samples[Strip];
#if defined(LUMO_WIDE_SPANS)
    const bool wide = Platform::HasWideVectors();
#else
    const bool wide = false;
#endif
    for (int j0 = 0; j0 < theDestRect.mWidth; j0 += Strip)
    {
        const int count = std::min(Strip, theDestRect.mWidth - j0);
        bool allInside = true;
        for (int j = 0; j < count; ++j)
        {
            const int64_t c = TruncWide(theSrc.mX + static_cast<double>(j0 + j) * theSrc.mWidth / theDestRect.mWidth);
            columns[j] = (c >= 0 && c < sw) ? static_cast<int>(c) : -1;
            allInside = allInside && columns[j] >= 0;
        }
        strip.mCount = count;
        if (allInside && wide)
            strip.FindLoadable(sw);
        int64_t gathered = -1;
        for (int i = 0; i < theDestRect.mHeight; ++i)
        {
            const int64_t r = TruncWide(theSrc.mY + static_cast<double>(i) * theSrc.mHeight / theDestRect.mHeight);
            if (r < 0 || r >= sh)
                continue;
            const uint32_t* srow = src + static_cast<size_t>(r) * sw;
            uint32_t* drow = dst + static_cast<size_t>(theDestRect.mY + i) * theDest.mWidth + theDestRect.mX + j0;
            if (allInside)
            {
                // Gathered first, so that the row blends as one span; an enlarged source row
                // serves several destination rows.
                if (r != gathered)
                {
                    GatherSamples(samples, srow, strip, wide);
                    gathered = r;
                }
                BlendSamples(drow, samples, count, wide);
                continue;
            }
            for (int j = 0; j < count; ++j)
                if (columns[j] >= 0)
                    drow[j] = OverSplitBlue(srow[columns[j]], drow[j]);
        }
    }
}

// ---- Filtered stretch: by area when shrinking, linear when enlarging, in two integer passes.
// The passes run row by row: each horizontal row is built when the vertical pass first needs it,
// and each output row is drawn as soon as no later row can add to it, so that only a few rows of
// sums are ever held. Every sum comes out as the same unsigned 32-bit value; those of enlarged
// rows fit 16 bits and are held so.

// Four sums per cell: blue, green, red, alpha. Cell c of a row feeds destination column c - 1.
constexpr int CellInts = 4;

void AddPixel(uint32_t* theCell, uint32_t theWeight, uint32_t p)
{
#if defined(__SSE2__)
    // A weight is at most 257: each channel times it is exact in a 16-bit multiply-add.
    const __m128i zero = _mm_setzero_si128();
    const __m128i channels = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), zero);
    const __m128i products = _mm_madd_epi16(channels, _mm_set1_epi32(static_cast<int>(theWeight)));
    Detail::Store(theCell, _mm_add_epi32(Detail::Load(theCell), products));
#else
    theCell[0] += theWeight * BlueOf(p);
    theCell[1] += theWeight * GreenOf(p);
    theCell[2] += theWeight * RedOf(p);
    theCell[3] += theWeight * AlphaOf(p);
#endif
}

// Step between samples when enlarging. A clip that leaves less than one source pixel would make
// it negative and walk out of the region, so it is held at 0.
double EnlargeStep(double theSrcSize, int theDestSize)
{
    const double t = theDestSize == 1 ? theSrcSize / theDestSize : (theSrcSize - 1) / (theDestSize - 1);
    return std::max(t, 0.0);
}

#if defined(__SSE2__)
// Two source pixels side by side in the low half of a vector.
template <typename Pixels>
inline __m128i PixelPair(const Pixels& thePixels, size_t theFirst, size_t theSecond, bool)
{
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(thePixels[theFirst])),
                              _mm_cvtsi32_si128(static_cast<int>(thePixels[theSecond])));
}

inline __m128i PixelPair(const DirectPixels& thePixels, size_t theFirst, size_t theSecond, bool theAdjacent)
{
    if (theAdjacent || theSecond == theFirst + 1)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(thePixels.mBits + theFirst));
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(thePixels.mBits[theFirst])),
                              _mm_cvtsi32_si128(static_cast<int>(thePixels.mBits[theSecond])));
}
#endif

// The horizontal pass as the same few steps for every source row, worked out once. Shrinking:
// each source column adds its pixel to one or two cells with a weight out of 257. Enlarging: each
// cell mixes two source columns. Shares aimed at cells that no output pixel reads are dropped.
struct HorizontalPlan
{
    struct Share
    {
        int mColumn, mCell;
        uint32_t mWeight;
    };
    struct Mix
    {
        int mLeft, mRight;
        uint16_t mWeights[8]; // the left pixel's weight four times, then the right pixel's
    };
    bool mEnlarge = false;
    bool mAdjacent = true; // every mix reads two neighbouring pixels
    std::vector<Share> mShares;
    std::vector<Mix> mMixes; // for cells 1 .. destination width

    HorizontalPlan(int f, int n, const FRect& theSrc, int theDestWidth)
    {
        mEnlarge = theDestWidth > theSrc.mWidth;
        if (!mEnlarge)
        {
            const double r = theDestWidth / theSrc.mWidth;
            mShares.reserve(static_cast<size_t>(n) * 2);
            auto share = [&](int theColumn, int64_t theCell, double theWeight) {
                if (theCell >= 1 && theCell <= theDestWidth)
                    mShares.push_back({theColumn, static_cast<int>(theCell),
                                       static_cast<uint32_t>(TruncWide(theWeight * 257))});
            };
            for (int i = 0; i < n; ++i)
            {
                const double o = r * (f - theSrc.mX) + 1 + r * i;
                const int64_t left = TruncWide(o), right = TruncWide(o + r);
                if (left == right)
                {
                    share(f + i, left, r);
                }
                else
                {
                    share(f + i, left, right - o);
                    share(f + i, left + 1, r + o - right);
                }
            }
            return;
        }
        // Samples are held inside the region, so neither neighbour is read past the row.
        const double t = EnlargeStep(theSrc.mWidth, theDestWidth);
        const double low = f, high = f + n - 1;
        for (int cell = 1; cell <= theDestWidth; ++cell)
        {
            const double v = std::min(std::max(t * (cell - 1) + theSrc.mX, low), high);
            int i0 = static_cast<int>(v);
            uint32_t w0 = static_cast<uint32_t>((1 - (v - i0)) * 257);
            // At the region's last column both neighbours are that pixel, 257 times it; so is the
            // pair ending there with weights 0 and 257, and neighbouring pixels load as one.
            if (i0 + 1 > f + n - 1 && i0 > f)
            {
                --i0;
                w0 = 0;
            }
            Mix mix{i0, std::min(i0 + 1, f + n - 1), {}};
            mAdjacent = mAdjacent && mix.mRight == i0 + 1;
            for (int k = 0; k < 4; ++k)
            {
                mix.mWeights[k] = static_cast<uint16_t>(w0);
                mix.mWeights[k + 4] = static_cast<uint16_t>(257 - w0);
            }
            mMixes.push_back(mix);
        }
    }

    // One row of cells (destination width + 2 of them) from the source row at theBase. Enlarged
    // cells stay within 255 * 257 and may be 16-bit; summed shares need 32 bits.
    template <typename Cell, typename Pixels>
    void Build(const Pixels& thePixels, size_t theBase, Cell* theRow, size_t theRowInts) const
    {
        if (!mEnlarge)
        {
            std::fill(theRow, theRow + theRowInts, Cell(0));
            if constexpr (sizeof(Cell) == 4)
                for (const Share& s : mShares)
                    AddPixel(theRow + s.mCell * CellInts, s.mWeight, thePixels[theBase + s.mColumn]);
            return;
        }
        Cell* c = theRow + CellInts;
        for (const Mix& m : mMixes)
        {
#if defined(__SSE2__)
            // Both pixels' channels in 16-bit lanes; a channel times its weight, and the sum of the
            // two, stay within 255 * 257. Neighbouring 32-bit pixels load as one.
            const __m128i zero = _mm_setzero_si128();
            const __m128i pair = PixelPair(thePixels, theBase + m.mLeft, theBase + m.mRight, mAdjacent);
            const __m128i products = _mm_mullo_epi16(_mm_unpacklo_epi8(pair, zero),
                                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.mWeights)));
            const __m128i sums = _mm_add_epi16(products, _mm_srli_si128(products, 8));
            if constexpr (sizeof(Cell) == 4)
                Detail::Store(reinterpret_cast<uint32_t*>(c), _mm_unpacklo_epi16(sums, zero));
            else
                _mm_storel_epi64(reinterpret_cast<__m128i*>(c), sums);
#else
            const uint32_t p0 = thePixels[theBase + m.mLeft], p1 = thePixels[theBase + m.mRight];
            const uint32_t w0 = m.mWeights[0], w1 = m.mWeights[4];
            c[0] = static_cast<Cell>(BlueOf(p0) * w0 + BlueOf(p1) * w1);
            c[1] = static_cast<Cell>(GreenOf(p0) * w0 + GreenOf(p1) * w1);
            c[2] = static_cast<Cell>(RedOf(p0) * w0 + RedOf(p1) * w1);
            c[3] = static_cast<Cell>(AlphaOf(p0) * w0 + AlphaOf(p1) * w1);
#endif
            c += CellInts;
        }
    }
};

// Lays one row of finished sums over the destination row: each channel is its sum >> 16, the
// alpha u = 0 leaves the pixel alone, the channels mix split.
inline uint32_t DrawCell(const uint32_t* c, uint32_t d)
{
    const uint32_t u = std::min<uint32_t>(c[3] >> 16, 255);
    if (u == 0)
        return d;
    return Pack(OverAlpha(AlphaOf(d), u), MixSplit(c[2] >> 16, RedOf(d), u), MixSplit(c[1] >> 16, GreenOf(d), u),
                MixSplit(c[0] >> 16, BlueOf(d), u));
}

#if defined(__SSE2__)
// DrawCell for two pixels whose channel values (blue, green, red, alpha in 16-bit lanes) are at
// most 255.
inline void DrawTwoCells(uint32_t* theDest, __m128i s)
{
    const __m128i u = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(theDest)), _mm_setzero_si128());
    const __m128i mix = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, u), 8),
                                      _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), u)), 8));
    const __m128i alpha = _mm_add_epi16(d, PixelMath::Div255(_mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), d), u)));
    // u = 0 gives back d in every lane, as leaving the pixel alone does.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i out = PixelMath::Select(alphaLanes, alpha, mix);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(theDest), _mm_packus_epi16(out, out));
}
#endif

void DrawCells(uint32_t* theDest, const uint32_t* theRow, int theWidth)
{
    const uint32_t* cells = theRow + CellInts;
    int j = 0;
#if defined(__SSE2__)
    // A channel sum past 255 << 16 would spill into its neighbour when packed: such pairs take the
    // one-pixel form. The alpha is held at 255.
    const __m128i limit = _mm_set_epi16(32767, 255, 255, 255, 32767, 255, 255, 255);
    for (; j + 2 <= theWidth; j += 2)
    {
        const uint32_t* c = cells + j * CellInts;
        const __m128i s = _mm_packs_epi32(_mm_srli_epi32(Detail::Load(c), 16), _mm_srli_epi32(Detail::Load(c + 4), 16));
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(s, limit)) != 0)
        {
            theDest[j] = DrawCell(c, theDest[j]);
            theDest[j + 1] = DrawCell(c + CellInts, theDest[j + 1]);
            continue;
        }
        DrawTwoCells(theDest + j, _mm_min_epi16(s, _mm_set1_epi16(255)));
    }
#endif
    for (; j < theWidth; ++j)
        theDest[j] = DrawCell(cells + j * CellInts, theDest[j]);
}

#if defined(LUMO_WIDE_SPANS)
// DrawMixedCells four pixels at a time in 32-byte vectors: the same lanes, twice as many.
__attribute__((target("avx2"))) int DrawMixedCellsWide(uint32_t* theDest, const uint16_t* h0, const uint16_t* h1,
                                                      uint32_t e, int theWidth)
{
    const __m256i e0 = _mm256_set1_epi16(static_cast<short>(e)), e1 = _mm256_set1_epi16(static_cast<short>(256 - e));
    const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i alphaLanes = _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
    int j = 0;
    for (; j + 4 <= theWidth; j += 4)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h0 + j * CellInts));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1 + j * CellInts));
        const __m256i low0 = _mm256_mullo_epi16(a, e0);
        const __m256i low = _mm256_add_epi16(low0, _mm256_mullo_epi16(b, e1));
        const __m256i carry = _mm256_cmpgt_epi16(_mm256_xor_si256(low0, flip), _mm256_xor_si256(low, flip));
        const __m256i s = _mm256_sub_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(a, e0), _mm256_mulhi_epu16(b, e1)), carry);
        // DrawTwoCells on four pixels.
        const __m256i u = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        const __m256i d = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(theDest + j)));
        const __m256i mix = _mm256_add_epi16(
            _mm256_srli_epi16(_mm256_mullo_epi16(s, u), 8),
            _mm256_srli_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(256), u)), 8));
        const __m256i spare = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), d), u);
        const __m256i div255 = _mm256_srli_epi16(_mm256_mulhi_epu16(spare, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
        const __m256i out = _mm256_blendv_epi8(mix, _mm256_add_epi16(d, div255), alphaLanes);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(out, out), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(theDest + j), _mm256_castsi256_si128(packed));
    }
    return j;
}
#endif

// Draws the output row e * theRow0 + (256 - e) * theRow1 of enlarged 16-bit cells. Each sum stays
// below 256 << 16, so every channel is at most 255.
void DrawMixedCells(uint32_t* theDest, const uint16_t* theRow0, const uint16_t* theRow1, uint32_t e, int theWidth)
{
    const uint16_t* h0 = theRow0 + CellInts;
    const uint16_t* h1 = theRow1 + CellInts;
    int j = 0;
#if defined(LUMO_WIDE_SPANS)
    if (Platform::HasWideVectors())
        j = DrawMixedCellsWide(theDest, h0, h1, e, theWidth);
#endif
#if defined(__SSE2__)
    // The 32-bit products as high and low halves: the sum's high half is the two high halves and
    // the carry out of the two low ones.
    const __m128i e0 = _mm_set1_epi16(static_cast<short>(e)), e1 = _mm_set1_epi16(static_cast<short>(256 - e));
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    for (; j + 2 <= theWidth; j += 2)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h0 + j * CellInts));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h1 + j * CellInts));
        const __m128i low0 = _mm_mullo_epi16(a, e0);
        const __m128i low = _mm_add_epi16(low0, _mm_mullo_epi16(b, e1));
        const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(low0, flip), _mm_xor_si128(low, flip));
        const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(a, e0), _mm_mulhi_epu16(b, e1));
        DrawTwoCells(theDest + j, _mm_sub_epi16(high, carry));
    }
#endif
    for (; j < theWidth; ++j)
    {
        uint32_t c[CellInts];
        for (int k = 0; k < CellInts; ++k)
            c[k] = e * h0[j * CellInts + k] + (256 - e) * h1[j * CellInts + k];
        theDest[j] = DrawCell(c, theDest[j]);
    }
}

// theOut = e * theRow0 + (256 - e) * theRow1 per unsigned 32-bit sum, taken as theRow1 * 256 +
// e * (theRow0 - theRow1), the same modulo 2^32. theCount is a multiple of four.
void MixRows(uint32_t* theOut, const uint32_t* theRow0, const uint32_t* theRow1, size_t theCount, uint32_t e)
{
    size_t j = 0;
#if defined(__SSE2__)
    const __m128i factor = _mm_set1_epi32(static_cast<int>(e));
    const __m128i low = _mm_set_epi32(0, -1, 0, -1);
    for (; j < theCount; j += 4)
    {
        const __m128i h1 = Detail::Load(theRow1 + j);
        const __m128i diff = _mm_sub_epi32(Detail::Load(theRow0 + j), h1);
        // SSE2 multiplies two 32-bit lanes at a time: the even lanes, then the odd ones.
        const __m128i even = _mm_mul_epu32(diff, factor);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(diff, 32), factor);
        const __m128i product = _mm_or_si128(_mm_and_si128(even, low), _mm_slli_epi64(odd, 32));
        Detail::Store(theOut + j, _mm_add_epi32(_mm_slli_epi32(h1, 8), product));
    }
#endif
    for (; j < theCount; ++j)
        theOut[j] = e * theRow0[j] + (256 - e) * theRow1[j];
}

// Output rows still open to sums while the shrinking vertical pass runs: rows first..first+k-1.
class OpenRows
{
public:
    explicit OpenRows(size_t theRowInts) : mRowInts(theRowInts) {}

    uint32_t* Row(int64_t theIndex)
    {
        if (mRows.empty())
            mFirst = theIndex;
        while (theIndex >= mFirst + static_cast<int64_t>(mRows.size()))
        {
            if (mSpare.empty())
                mSpare.emplace_back(mRowInts);
            mRows.push_back(std::move(mSpare.back()));
            mSpare.pop_back();
            std::fill(mRows.back().begin(), mRows.back().end(), 0u);
        }
        return mRows[static_cast<size_t>(theIndex - mFirst)].data();
    }

    // Hands every open row before theIndex to theDraw(index, sums) and closes it.
    template <typename Draw>
    void CloseBefore(int64_t theIndex, Draw theDraw)
    {
        while (!mRows.empty() && mFirst < theIndex)
        {
            theDraw(mFirst, mRows.front().data());
            mSpare.push_back(std::move(mRows.front()));
            mRows.pop_front();
            ++mFirst;
        }
    }

private:
    size_t mRowInts;
    int64_t mFirst = 0;
    std::deque<std::vector<uint32_t>> mRows;
    std::vector<std::vector<uint32_t>> mSpare;
};

template <typename Pixels>
void FilteredRows(const Pixels& thePixels, int theImageWidth, int f, int g, int n, int m, const FRect& theSrc,
                  uint32_t* theDest, int theDestPitch, int theDestWidth, int theDestHeight)
{
    const HorizontalPlan plan(f, n, theSrc, theDestWidth);
    const size_t rowInts = static_cast<size_t>(theDestWidth + 2) * CellInts;
    auto drawRow = [&](int64_t theRow, const uint32_t* theSums) {
        DrawCells(theDest + static_cast<size_t>(theRow - 1) * theDestPitch, theSums, theDestWidth);
    };
    auto sourceRow = [&](int theRow) { return static_cast<size_t>(g + theRow) * theImageWidth; };

    if (theDestHeight <= theSrc.mHeight)
    {
        // Shrinking: horizontal row i adds to output rows floor(o) and floor(o + r), which never
        // move back as i grows; rows 1 .. destination height are the ones drawn.
        const double r = theDestHeight / theSrc.mHeight;
        std::vector<uint32_t> horiz(rowInts);
        OpenRows open(rowInts);
        auto addRow = [&](int64_t theRow, uint32_t theWeight) {
            if (theRow < 1 || theRow > theDestHeight)
                return;
            uint32_t* out = open.Row(theRow);
            for (size_t j = 0; j < rowInts; ++j)
                out[j] += theWeight * horiz[j];
        };
        for (int i = 0; i < m; ++i)
        {
            const double o = r * (g - theSrc.mY) + 1 + r * i;
            const int64_t top = TruncWide(std::floor(o)), bottom = TruncWide(std::floor(o + r));
            open.CloseBefore(top, drawRow);
            plan.Build(thePixels, sourceRow(i), horiz.data(), rowInts);
            if (top == bottom)
            {
                addRow(top, static_cast<uint32_t>(TruncWide(r * 256)));
            }
            else
            {
                addRow(top, static_cast<uint32_t>(TruncWide((bottom - o) * 256)));
                addRow(bottom, static_cast<uint32_t>(TruncWide((r + o - bottom) * 256)));
            }
        }
        open.CloseBefore(std::numeric_limits<int64_t>::max(), drawRow);
        return;
    }

    // Enlarging: output row k mixes horizontal rows i and i + 1, with i never moving back, so two
    // built rows are kept: 16-bit cells when the rows were enlarged too.
    const double t = EnlargeStep(theSrc.mHeight, theDestHeight);
    const double start = theSrc.mY - std::floor(theSrc.mY);
    auto enlarge = [&](auto theCellZero) {
        using Cell = decltype(theCellZero);
        std::vector<Cell> built(2 * rowInts);
        std::vector<uint32_t> out(sizeof(Cell) == 4 ? rowInts : 0);
        int builtRow[2] = {-1, -1};
        auto horizontal = [&](int theRow, int theKeep) -> const Cell* {
            for (int slot = 0; slot < 2; ++slot)
                if (builtRow[slot] == theRow)
                    return built.data() + slot * rowInts;
            const int slot = builtRow[0] == theKeep ? 1 : 0;
            builtRow[slot] = theRow;
            plan.Build(thePixels, sourceRow(theRow), built.data() + slot * rowInts, rowInts);
            return built.data() + slot * rowInts;
        };
        for (int k = 1; k <= theDestHeight; ++k)
        {
            const double a = std::min(start + t * (k - 1), static_cast<double>(m - 1));
            const int i = static_cast<int>(a);
            const uint32_t e = static_cast<uint32_t>((1 - (a - i)) * 256);
            const Cell* h0 = horizontal(i, -1);
            const Cell* h1 = i + 1 == m ? h0 : horizontal(i + 1, i);
            if constexpr (sizeof(Cell) == 4)
            {
                MixRows(out.data() + CellInts, h0 + CellInts, h1 + CellInts, rowInts - CellInts, e);
                drawRow(k, out.data());
            }
            else
            {
                DrawMixedCells(theDest + static_cast<size_t>(k - 1) * theDestPitch, h0, h1, e, theDestWidth);
            }
        }
    };
    if (plan.mEnlarge)
        enlarge(uint16_t(0));
    else
        enlarge(uint32_t(0));
}

// False when the region holds no source pixel.
bool FilteredStretch(MemoryImage& theDest, MemoryImage& theSource, const Rect& theDestRect, const FRect& theSrc)
{
    int64_t f = TruncWide(std::floor(theSrc.mX)), g = TruncWide(std::floor(theSrc.mY));
    int64_t n = TruncWide(std::ceil(theSrc.mX - f + theSrc.mWidth));
    int64_t m = TruncWide(std::ceil(theSrc.mY - g + theSrc.mHeight));
    f = std::max<int64_t>(f, 0);
    g = std::max<int64_t>(g, 0);
    n = std::min<int64_t>(n, theSource.mWidth - f);
    m = std::min<int64_t>(m, theSource.mHeight - g);
    if (n < 1 || m < 1)
        return false;
    uint32_t* dst = theDest.GetBits() + static_cast<size_t>(theDestRect.mY) * theDest.mWidth + theDestRect.mX;
    WithSourcePixels(&theSource, [&](const auto& pixels) {
        FilteredRows(pixels, theSource.mWidth, static_cast<int>(f), static_cast<int>(g), static_cast<int>(n),
                     static_cast<int>(m), theSrc, dst, theDest.mWidth, theDestRect.mWidth, theDestRect.mHeight);
    });
    return true;
}

// ---- Rotated blit: 16.16 steps through the source, bilinear samples weighted by alpha.

// Narrows [theFirst, theLast] to the pixels whose samples along one axis keep both neighbours
// inside a source of theSize pixels; false when the row has none.
bool NarrowAxis(int64_t theStart, int64_t theStep, int64_t theSize, int64_t& theFirst, int64_t& theLast)
{
    if (theStep > 0)
    {
        if ((theStart >> 16) >= theSize - 1)
            return false;
        theFirst = std::max(theFirst, std::max<int64_t>(0, (65536 - theStart) / theStep));
        theLast = std::min(theLast, (theSize * 65536 - theStart - 0x17FFF) / theStep);
    }
    else if (theStep < 0)
    {
        if ((theStart >> 16) < 0)
            return false;
        const int64_t first = (theSize * 65536 - theStart - 0x27FFF) / theStep;
        if (first >= 0)
            theFirst = std::max(theFirst, first);
        theLast = std::min(theLast, (0x7FFF - theStart) / theStep);
    }
    else if (theStart < 0 || theStart >= theSize * 65536 - 65536)
    {
        return false;
    }
    return true;
}

struct RotatedColor
{
    bool mWhite;
    uint32_t mAlpha;
    uint32_t mRed, mGreen, mBlue; // normal: the channels; additive: premultiplied by the alpha
};

// The normal mode's blend of a sample with alpha a and channels r, g, b over d: nearly opaque
// samples replace the pixel, the rest mix by the coverage of both alphas.
inline uint32_t RotatedOver(uint32_t d, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    if (a >= 251)
        return Pack(255, r, g, b);
    const uint32_t dA = AlphaOf(d);
    const uint32_t coverage = 256 - (((256 - dA) * (256 - a)) >> 8);
    auto over = [&](uint32_t dc, uint32_t s) {
        return std::min<uint32_t>(DivSmall((((dc * dA) >> 8) * (256 - a)) + s * 256, coverage), 255);
    };
    return Pack(coverage - 1, over(RedOf(d), r), over(GreenOf(d), g), over(BlueOf(d), b));
}

// One destination pixel from the four texels around (u, v). Additive adds; the normal mode lays
// the alpha-weighted average over the destination.
template <bool Additive, bool White, typename Pixels>
inline uint32_t RotatedPixel(const Pixels& thePixels, size_t theIndex, size_t theStride, uint32_t u, uint32_t v,
                             const RotatedColor& theColor, uint32_t d)
{
    const uint32_t t00 = thePixels[theIndex], t10 = thePixels[theIndex + 1];
    const uint32_t t01 = thePixels[theIndex + theStride], t11 = thePixels[theIndex + theStride + 1];
    const uint32_t fu = (u & 0xFFFE) + 1, fv = (v & 0xFFFE) + 1;
    uint32_t w00 = ((((65536 - fu) * (65536 - fv)) >> 16) * AlphaOf(t00)) >> 16;
    uint32_t w10 = (((fu * (65536 - fv)) >> 16) * AlphaOf(t10)) >> 16;
    uint32_t w01 = ((((65536 - fu) * fv) >> 16) * AlphaOf(t01)) >> 16;
    uint32_t w11 = (((fu * fv) >> 16) * AlphaOf(t11)) >> 16;
    if (!Additive && !White)
    {
        w00 = (w00 * theColor.mAlpha) >> 8;
        w10 = (w10 * theColor.mAlpha) >> 8;
        w01 = (w01 * theColor.mAlpha) >> 8;
        w11 = (w11 * theColor.mAlpha) >> 8;
    }
    const uint32_t a = w00 + w10 + w01 + w11;
    if (a == 0)
        return d;
    auto sum = [&](uint32_t (*channel)(uint32_t)) {
        return channel(t00) * w00 + channel(t10) * w10 + channel(t01) * w01 + channel(t11) * w11;
    };
    const uint32_t sr = sum(RedOf), sg = sum(GreenOf), sb = sum(BlueOf);
    if (Additive)
    {
        if (White)
            return (d & 0xFF000000u) | (AddClamp(RedOf(d) + (sr >> 8)) << 16) |
                   (AddClamp(GreenOf(d) + (sg >> 8)) << 8) | AddClamp(BlueOf(d) + (sb >> 8));
        return (d & 0xFF000000u) | (AddClamp(RedOf(d) + (((sr >> 8) * theColor.mRed) >> 8)) << 16) |
               (AddClamp(GreenOf(d) + ((sg * theColor.mGreen) >> 16)) << 8) |
               AddClamp(BlueOf(d) + ((sb * theColor.mBlue) >> 16));
    }
    uint32_t r, g, b;
    if (White)
    {
        r = sr >> 8;
        g = sg >> 8;
        b = sb >> 8;
    }
    else
    {
        r = (sr * (theColor.mRed + 1)) >> 16;
        g = ((sg >> 8) * (theColor.mGreen + 1)) >> 8;
        b = ((sb >> 8) * (theColor.mBlue + 1)) >> 8;
    }
    return RotatedOver(d, a, r, g, b);
}

#if defined(__SSE2__)
// The same for a 32-bit source, in 16-bit lanes: t00 and t10 side by side in one vector, t01 and
// t11 in the other, each texel's four channels beside its weight. Every product and sum stays
// within 255 * 255, as the weights of one sample add up to at most 255.
template <bool Additive, bool White>
inline uint32_t RotatedPixel(const DirectPixels& thePixels, size_t theIndex, size_t theStride, uint32_t u, uint32_t v,
                             const RotatedColor& theColor, uint32_t d)
{
    const __m128i zero = _mm_setzero_si128();
    auto texels = [&](size_t i) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(thePixels.mBits + i)), zero);
    };
    auto alphas = [](__m128i t) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    };
    const __m128i top = texels(theIndex), bottom = texels(theIndex + theStride);
    const uint32_t fu = (u & 0xFFFE) + 1, fv = (v & 0xFFFE) + 1;
    // 65536 - fu in the lanes of the left texel, fu in those of the right; the shares are the high
    // halves of their products with 65536 - fv and fv, the weights those of shares times alphas.
    __m128i across = _mm_cvtsi32_si128(static_cast<int>((fu << 16) | (65536 - fu)));
    across = _mm_unpacklo_epi16(across, across);
    across = _mm_unpacklo_epi32(across, across);
    __m128i wTop = _mm_mulhi_epu16(_mm_mulhi_epu16(across, _mm_set1_epi16(static_cast<short>(65536 - fv))), alphas(top));
    __m128i wBottom = _mm_mulhi_epu16(_mm_mulhi_epu16(across, _mm_set1_epi16(static_cast<short>(fv))), alphas(bottom));
    if (!Additive && !White)
    {
        const __m128i cA = _mm_set1_epi16(static_cast<short>(theColor.mAlpha));
        wTop = _mm_srli_epi16(_mm_mullo_epi16(wTop, cA), 8);
        wBottom = _mm_srli_epi16(_mm_mullo_epi16(wBottom, cA), 8);
    }
    const __m128i weights = _mm_add_epi16(wTop, wBottom);
    const uint32_t a = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi16(weights, _mm_srli_si128(weights, 8)))) & 0xFFFF;
    if (a == 0)
        return d;
    __m128i sums = _mm_add_epi16(_mm_mullo_epi16(top, wTop), _mm_mullo_epi16(bottom, wBottom));
    sums = _mm_add_epi16(sums, _mm_srli_si128(sums, 8)); // lanes 0..3: the sums of blue, green, red, alpha
    const __m128i redLane = _mm_set_epi16(0, 0, 0, 0, 0, -1, 0, 0);
    auto pick = [&](__m128i red, __m128i others) {
        return PixelMath::Select(redLane, red, others);
    };
    __m128i channels;
    if (White)
    {
        channels = _mm_srli_epi16(sums, 8);
    }
    else if (Additive)
    {
        // Red: (((sum >> 8) * c') >> 8); green, blue: (sum * c') >> 16. Nothing in the alpha lane.
        const __m128i c = _mm_set_epi16(0, 0, 0, 0, 0, static_cast<short>(theColor.mRed),
                                        static_cast<short>(theColor.mGreen), static_cast<short>(theColor.mBlue));
        channels = pick(_mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(sums, 8), c), 8), _mm_mulhi_epu16(sums, c));
    }
    else
    {
        // Red: (sum * (c + 1)) >> 16; green, blue: ((sum >> 8) * (c + 1)) >> 8.
        const __m128i c = _mm_set_epi16(0, 0, 0, 0, 0, static_cast<short>(theColor.mRed + 1),
                                        static_cast<short>(theColor.mGreen + 1), static_cast<short>(theColor.mBlue + 1));
        channels = pick(_mm_mulhi_epu16(sums, c), _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(sums, 8), c), 8));
    }
    if (Additive)
    {
        const __m128i add = _mm_and_si128(channels, _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(
            _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(d)), _mm_packus_epi16(add, add))));
    }
    const uint32_t s = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(channels, channels)));
    if (a >= 251 || AlphaOf(d) != 255)
        return RotatedOver(d, a, RedOf(s), GreenOf(s), BlueOf(s));
    // Onto an opaque pixel the coverage is 256, so each channel is
    // min(((((d * 255) >> 8) * (256 - a)) >> 8) + S, 255) and the alpha 255.
    const __m128i d16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero);
    const __m128i kept = _mm_srli_epi16(
        _mm_mullo_epi16(_mm_srli_epi16(_mm_mullo_epi16(d16, _mm_set1_epi16(255)), 8), _mm_set1_epi16(static_cast<short>(256 - a))),
        8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_add_epi16(kept, channels), zero))) | 0xFF000000u;
}
#endif

struct RotatedSetup
{
    float mX, mY, mCenterX, mCenterY, mCos, mSin;
    Rect mSrcRect;
    int mImageWidth, mImageHeight;
};

template <bool Additive, bool White, typename Pixels>
void RotatedRows(uint32_t* theDest, int theDestWidth, const Pixels& thePixels, const RotatedSetup& theSetup,
                 const FRect& theBox, const RotatedColor& theColor)
{
    const Rect& s = theSetup.mSrcRect;
    const int64_t du = TruncWide(theSetup.mCos * 65536.0f), dv = TruncWide(theSetup.mSin * 65536.0f);
    const int x0 = static_cast<int>(theBox.mX), y0 = static_cast<int>(theBox.mY);
    const int64_t lastColumn = TruncWide(theBox.mWidth - 1);
    // Texels the samples may reach, relative to the source rect: the rect cut by the image.
    const int64_t uLow = std::max(0, -s.mX), uHigh = std::min(s.mWidth, theSetup.mImageWidth - s.mX);
    const int64_t vLow = std::max(0, -s.mY), vHigh = std::min(s.mHeight, theSetup.mImageHeight - s.mY);
    const size_t stride = static_cast<size_t>(theSetup.mImageWidth);
    for (int i = 0; i < theBox.mHeight; ++i)
    {
        const int y = y0 + i;
        const float A = static_cast<float>(x0) - theSetup.mCenterX - theSetup.mX;
        const float B = static_cast<float>(y) - theSetup.mCenterY - theSetup.mY;
        const int64_t U =
            TruncWide((A * theSetup.mCos - B * theSetup.mSin + theSetup.mCenterX) * 65536.0f);
        const int64_t V =
            TruncWide((A * theSetup.mSin + B * theSetup.mCos + theSetup.mCenterY) * 65536.0f);
        int64_t first = 0, last = lastColumn;
        if (!NarrowAxis(U, du, s.mWidth, first, last) || !NarrowAxis(V, dv, s.mHeight, first, last))
            continue;
        // The samples move along a line, so checking the two ends keeps every read inside the
        // source image even where the source rect reaches past it.
        auto inside = [&](int64_t k) {
            const int64_t tu = (U + k * du) >> 16, tv = (V + k * dv) >> 16;
            return tu >= uLow && tu + 1 < uHigh && tv >= vLow && tv + 1 < vHigh;
        };
        while (first <= last && !inside(first))
            ++first;
        while (first <= last && !inside(last))
            --last;
        uint32_t* drow = theDest + static_cast<size_t>(y) * theDestWidth + x0;
        for (int64_t k = first; k <= last; ++k)
        {
            const uint32_t u = static_cast<uint32_t>(U + k * du), v = static_cast<uint32_t>(V + k * dv);
            const size_t index = static_cast<size_t>(s.mY + static_cast<int>(v >> 16)) * stride +
                                 static_cast<size_t>(s.mX + static_cast<int>(u >> 16));
            drow[k] = RotatedPixel<Additive, White>(thePixels, index, stride, u, v, theColor, drow[k]);
        }
    }
}
} // namespace

void MemoryImage::StretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                             const Rect& theClipRect, const Color& theColor, DrawMode, bool fastStretch)
{
    MemoryImage* source = AsMemoryImage(theImage);
    if (!source)
        return;
    source->mUsedAsSource = true;
    if (theDestRect.mWidth <= 0 || theDestRect.mHeight <= 0)
        return;
    // A clip reaching past this image never lets a stretch write outside it.
    const Rect clip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    const Rect c = theDestRect.Intersection(clip);
    const double sx = static_cast<double>(theSrcRect.mWidth) / theDestRect.mWidth;
    const double sy = static_cast<double>(theSrcRect.mHeight) / theDestRect.mHeight;
    const FRect src(theSrcRect.mX + sx * (c.mX - theDestRect.mX), theSrcRect.mY + sy * (c.mY - theDestRect.mY),
                    theSrcRect.mWidth + sx * (c.mWidth - theDestRect.mWidth),
                    theSrcRect.mHeight + sy * (c.mHeight - theDestRect.mHeight));
    if (!(src.mWidth > 0 && src.mHeight > 0) || c.mWidth <= 0 || c.mHeight <= 0)
        return;
    if (fastStretch)
    {
        if (!IsWhite(theColor))
            return;
        FastStretch(*this, *source, c, src);
    }
    else if (!FilteredStretch(*this, *source, c, src))
    {
        return;
    }
    BitsChanged();
}

void MemoryImage::BltF(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                       const Color& theColor, DrawMode theDrawMode)
{
    BltRotated(theImage, theX, theY, theSrcRect, theClipRect, theColor, theDrawMode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::BltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                             const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode, double theRot,
                             float theRotCenterX, float theRotCenterY)
{
    MemoryImage* source = AsMemoryImage(theImage);
    if (!source)
        return;
    source->mUsedAsSource = true;
    RotatedSetup setup{theX, theY, theRotCenterX, theRotCenterY, static_cast<float>(std::cos(theRot)),
                       static_cast<float>(std::sin(theRot)), theSrcRect, source->mWidth, source->mHeight};
    const float c = setup.mCos, s = setup.mSin;
    const float w = static_cast<float>(theSrcRect.mWidth), h = static_cast<float>(theSrcRect.mHeight);
    const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
    for (const auto& corner : corners)
    {
        const float px = corner[0] - theRotCenterX, py = corner[1] - theRotCenterY;
        const float x = theX + theRotCenterX + px * c + py * s;
        const float y = theY + theRotCenterY - px * s + py * c;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const Rect clip = theClipRect.Intersection(Rect(0, 0, mWidth, mHeight));
    const FRect box = FRect(minX, minY, static_cast<double>(maxX) - minX, static_cast<double>(maxY) - minY)
                          .Intersection(FRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
    if (!(box.mWidth > 0 && box.mHeight > 0))
        return;

    uint32_t* bits = GetBits();
    const bool additive = theDrawMode != DrawModeNormal;
    RotatedColor color{IsWhite(theColor), static_cast<uint32_t>(theColor.mAlpha) & 0xFF,
                       static_cast<uint32_t>(theColor.mRed) & 0xFF, static_cast<uint32_t>(theColor.mGreen) & 0xFF,
                       static_cast<uint32_t>(theColor.mBlue) & 0xFF};
    if (additive && !color.mWhite)
    {
        color.mRed = Premultiply(color.mRed, color.mAlpha);
        color.mGreen = Premultiply(color.mGreen, color.mAlpha);
        color.mBlue = Premultiply(color.mBlue, color.mAlpha);
    }
    WithSourcePixels(source, [&](const auto& pixels) {
        if (additive)
        {
            if (color.mWhite)
                RotatedRows<true, true>(bits, mWidth, pixels, setup, box, color);
            else
                RotatedRows<true, false>(bits, mWidth, pixels, setup, box, color);
        }
        else if (color.mWhite)
        {
            RotatedRows<false, true>(bits, mWidth, pixels, setup, box, color);
        }
        else
        {
            RotatedRows<false, false>(bits, mWidth, pixels, setup, box, color);
        }
    });
    BitsChanged();
}
} // namespace Lumo

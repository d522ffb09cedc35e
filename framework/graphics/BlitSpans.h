#pragma once

#include "framework/graphics/BlitPixelOps.h"
#include "platform/Processor.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// Spans of the hot blit forms over 32-bit sources: four pixels at a time where SSE2 is there, the
// remaining pixels through the one-pixel forms of BlitPixelOps. The vector forms compute the same
// truncating formulas in 16-bit lanes: a block of four pixels is split into its even bytes (blue,
// red) and its odd bytes (green, alpha), each byte in the low half of a lane, and every
// intermediate of the formulas fits in 16 bits.
namespace Lumo
{
namespace BlitOps
{
// The spans built twice over: the wider form runs where Platform::HasWideVectors() says so.
#if defined(__x86_64__) && defined(__GNUC__)
#define LUMO_WIDE_SPANS 1
#endif

// A copy of many bytes, as of a whole opaque picture. The library copy leaves the string copy for a
// vector loop past the second-level cache, where the fast string copy still moves the bytes faster.
inline void CopyLong(void* theDest, const void* theSrc, size_t theBytes)
{
#if defined(LUMO_WIDE_SPANS)
    if (theBytes >= 4096 && Platform::HasFastStringCopy())
    {
        asm volatile("rep movsb" : "+D"(theDest), "+S"(theSrc), "+c"(theBytes) : : "memory");
        return;
    }
#endif
    std::memcpy(theDest, theSrc, theBytes);
}

#if defined(__SSE2__)
namespace Detail
{
inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i EvenBytes(__m128i v) { return _mm_and_si128(v, _mm_set1_epi32(0x00FF00FF)); }
inline __m128i OddBytes(__m128i v) { return _mm_srli_epi16(v, 8); }

// Each pixel's alpha in both lanes of that pixel, from its odd bytes.
inline __m128i AlphaPairs(__m128i odd)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(odd, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
}

// All four destination pixels opaque.
inline bool AllOpaque(__m128i d)
{
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, alpha), alpha)) == 0xFFFF;
}

// The mix onto an opaque destination with weight w (in both lanes of each pixel), from the source
// products: red and green joint, (p1 + p2) >> 8; blue split, (p1 >> 8) + (p2 >> 8), which is the
// same sum with the low byte of each product cleared. Alpha 255.
inline __m128i MixOntoOpaque(__m128i p1Even, __m128i p1Odd, __m128i d, __m128i w)
{
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), w);
    const __m128i p2Even = _mm_mullo_epi16(EvenBytes(d), keep);
    const __m128i p2Odd = _mm_mullo_epi16(OddBytes(d), keep);
    const __m128i splitBlue = _mm_set1_epi32(static_cast<int>(0xFFFFFF00u));
    const __m128i even =
        _mm_srli_epi16(_mm_add_epi16(_mm_and_si128(p1Even, splitBlue), _mm_and_si128(p2Even, splitBlue)), 8);
    const __m128i odd = _mm_and_si128(_mm_add_epi16(p1Odd, p2Odd), _mm_set1_epi32(0x0000FF00));
    return _mm_or_si128(_mm_or_si128(even, odd), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}
} // namespace Detail
#endif

#if defined(LUMO_WIDE_SPANS)
// The same helpers on eight pixels in 32-byte registers (every step keeps to its 16-byte half).
#define LUMO_WIDE __attribute__((target("avx2")))
namespace Wide
{
LUMO_WIDE inline __m256i Splat(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
LUMO_WIDE inline __m256i EvenBytes(__m256i v) { return _mm256_and_si256(v, Splat(0x00FF00FF)); }
LUMO_WIDE inline __m256i OddBytes(__m256i v) { return _mm256_srli_epi16(v, 8); }
LUMO_WIDE inline __m256i AlphaPairs(__m256i odd)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(odd, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
}
LUMO_WIDE inline __m256i Div255(__m256i x)
{
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}
LUMO_WIDE inline __m256i MixOntoOpaque(__m256i p1Even, __m256i p1Odd, __m256i d, __m256i w)
{
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    const __m256i p2Even = _mm256_mullo_epi16(EvenBytes(d), keep);
    const __m256i p2Odd = _mm256_mullo_epi16(OddBytes(d), keep);
    const __m256i splitBlue = Splat(0xFFFFFF00u);
    const __m256i even = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_and_si256(p1Even, splitBlue), _mm256_and_si256(p2Even, splitBlue)), 8);
    const __m256i odd = _mm256_and_si256(_mm256_add_epi16(p1Odd, p2Odd), Splat(0x0000FF00));
    return _mm256_or_si256(_mm256_or_si256(even, odd), Splat(0xFF000000u));
}
// The pixels before the first 32-byte aligned block of a row starting at d (0 to 7): a store
// that straddles two cache lines costs two, so long rows take these the narrower way.
inline int PixelsBeforeAlignedBlock(const uint32_t* d)
{
    return static_cast<int>(((32 - (reinterpret_cast<uintptr_t>(d) & 31)) & 31) / 4);
}
// Two blocks of four, the first in the low half.
LUMO_WIDE inline __m256i Join(const uint32_t* low, const uint32_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Detail::Load(low)), Detail::Load(high), 1);
}
LUMO_WIDE inline void Split(__m256i v, uint32_t* low, uint32_t* high)
{
    Detail::Store(low, _mm256_castsi256_si128(v));
    Detail::Store(high, _mm256_extracti128_si256(v, 1));
}
} // namespace Wide
#endif

// The over-blends of the normal blit, each as its one-pixel form and, onto four opaque destination
// pixels (alpha 255, w = a), its vector form.
struct OverWhite
{
    uint32_t operator()(uint32_t s, uint32_t d) const { return OverSplitBlue(s, d); }
#if defined(__SSE2__)
    __m128i OntoOpaque(__m128i s, __m128i d) const
    {
        const __m128i w = Detail::AlphaPairs(Detail::OddBytes(s));
        return Detail::MixOntoOpaque(_mm_mullo_epi16(Detail::EvenBytes(s), w),
                                     _mm_mullo_epi16(Detail::OddBytes(s), w), d, w);
    }
#endif
#if defined(LUMO_WIDE_SPANS)
    LUMO_WIDE __m256i OntoOpaque(__m256i s, __m256i d) const
    {
        const __m256i w = Wide::AlphaPairs(Wide::OddBytes(s));
        return Wide::MixOntoOpaque(_mm256_mullo_epi16(Wide::EvenBytes(s), w),
                                   _mm256_mullo_epi16(Wide::OddBytes(s), w), d, w);
    }
#endif
};

// A grey colour modulates red and blue before the mix and green inside it.
struct OverGreyForm
{
    uint32_t mGrey, mAlpha;
    uint32_t operator()(uint32_t s, uint32_t d) const { return OverGrey(s, d, mGrey, mAlpha); }
#if defined(__SSE2__)
    __m128i OntoOpaque(__m128i s, __m128i d) const
    {
        const __m128i k = _mm_set1_epi16(static_cast<short>(mGrey));
        const __m128i odd = Detail::OddBytes(s);
        const __m128i w =
            PixelMath::Div255(_mm_mullo_epi16(Detail::AlphaPairs(odd), _mm_set1_epi16(static_cast<short>(mAlpha))));
        // Red, blue: ((s * k) >> 8) * w; green: (s * k * w) >> 8, as the high half of s * k times w << 8.
        const __m128i p1Even = _mm_mullo_epi16(_mm_srli_epi16(_mm_mullo_epi16(Detail::EvenBytes(s), k), 8), w);
        const __m128i p1Odd = _mm_mulhi_epu16(_mm_mullo_epi16(odd, k), _mm_slli_epi16(w, 8));
        return Detail::MixOntoOpaque(p1Even, p1Odd, d, w);
    }
#endif
#if defined(LUMO_WIDE_SPANS)
    LUMO_WIDE __m256i OntoOpaque(__m256i s, __m256i d) const
    {
        const __m256i k = _mm256_set1_epi16(static_cast<short>(mGrey));
        const __m256i odd = Wide::OddBytes(s);
        const __m256i w = Wide::Div255(
            _mm256_mullo_epi16(Wide::AlphaPairs(odd), _mm256_set1_epi16(static_cast<short>(mAlpha))));
        const __m256i p1Even =
            _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(Wide::EvenBytes(s), k), 8), w);
        const __m256i p1Odd = _mm256_mulhi_epu16(_mm256_mullo_epi16(odd, k), _mm256_slli_epi16(w, 8));
        return Wide::MixOntoOpaque(p1Even, p1Odd, d, w);
    }
#endif
};

// Any other colour modulates every channel inside the mix: the source product is (s * c * w) >> 8.
// The split blue then gives (s * w * c) >> 16 and the joint red (s * w * c + d * (256 - w) * 256) >> 16.
struct OverTintedForm
{
    uint32_t mRed, mGreen, mBlue, mAlpha;
    uint32_t operator()(uint32_t s, uint32_t d) const { return OverTinted(s, d, mRed, mGreen, mBlue, mAlpha); }
#if defined(__SSE2__)
    __m128i OntoOpaque(__m128i s, __m128i d) const
    {
        const __m128i cEven = _mm_set1_epi32(static_cast<int>((mRed << 16) | mBlue));
        const __m128i cOdd = _mm_set1_epi32(static_cast<int>(mGreen));
        const __m128i odd = Detail::OddBytes(s);
        const __m128i w =
            PixelMath::Div255(_mm_mullo_epi16(Detail::AlphaPairs(odd), _mm_set1_epi16(static_cast<short>(mAlpha))));
        const __m128i w8 = _mm_slli_epi16(w, 8);
        const __m128i p1Even = _mm_mulhi_epu16(_mm_mullo_epi16(Detail::EvenBytes(s), cEven), w8);
        const __m128i p1Odd = _mm_mulhi_epu16(_mm_mullo_epi16(odd, cOdd), w8);
        return Detail::MixOntoOpaque(p1Even, p1Odd, d, w);
    }
#endif
#if defined(LUMO_WIDE_SPANS)
    LUMO_WIDE __m256i OntoOpaque(__m256i s, __m256i d) const
    {
        const __m256i cEven = Wide::Splat((mRed << 16) | mBlue);
        const __m256i cOdd = Wide::Splat(mGreen);
        const __m256i odd = Wide::OddBytes(s);
        const __m256i w = Wide::Div255(
            _mm256_mullo_epi16(Wide::AlphaPairs(odd), _mm256_set1_epi16(static_cast<short>(mAlpha))));
        const __m256i w8 = _mm256_slli_epi16(w, 8);
        const __m256i p1Even = _mm256_mulhi_epu16(_mm256_mullo_epi16(Wide::EvenBytes(s), cEven), w8);
        const __m256i p1Odd = _mm256_mulhi_epu16(_mm256_mullo_epi16(odd, cOdd), w8);
        return Wide::MixOntoOpaque(p1Even, p1Odd, d, w);
    }
#endif
};

// Opaque runs. The runs are short (a row of a sprite, at most 255 pixels), where a plain vector
// loop beats the string copy that memcpy of a bounded length becomes.
inline void CopyPixels(uint32_t* d, const uint32_t* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8)
    {
        const __m128i a = Detail::Load(s + i), b = Detail::Load(s + i + 4);
        Detail::Store(d + i, a);
        Detail::Store(d + i + 4, b);
    }
    if (i + 4 <= n)
    {
        Detail::Store(d + i, Detail::Load(s + i));
        i += 4;
    }
#endif
    for (; i < n; ++i)
        d[i] = s[i];
}

// OverOpaque over a span: the white blend onto a destination counted as opaque.
inline void OverOpaqueSpan(uint32_t* d, const uint32_t* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        Detail::Store(d + i, OverWhite().OntoOpaque(Detail::Load(s + i), Detail::Load(d + i)));
#endif
    for (; i < n; ++i)
        d[i] = OverOpaque(s[i], d[i]);
}

// An over-blend form over a span. Blocks of four opaque destination pixels take the vector form;
// onto those the full formula has alpha 255 and w = a, and a = 0 leaves the pixel as it is.
// Blocks whose four source pixels are clear are left alone. A span of at least four pixels that does
// not end on a block takes its last four pixels as one more block, blended from the destination as
// it was before any store: the pixels it shares with the block before it come out the same twice
// (unless the span reads what it writes, as an image drawn onto itself may).
template <typename Form>
inline void OverSpan(uint32_t* d, const uint32_t* s, int n, const Form& theForm)
{
    int i = 0;
#if defined(__SSE2__)
    auto block = [&theForm](const uint32_t* from, uint32_t* to, __m128i& out) {
        const __m128i dv = Detail::Load(to);
        if (!Detail::AllOpaque(dv))
            return false;
        const __m128i sv = Detail::Load(from);
        out = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), _mm_setzero_si128())) == 0xFFFF
                  ? dv
                  : theForm.OntoOpaque(sv, dv);
        return true;
    };
    const int blocks = n & ~3;
    __m128i last = _mm_setzero_si128();
    const uintptr_t from = reinterpret_cast<uintptr_t>(s), to = reinterpret_cast<uintptr_t>(d);
    const bool apart = from + 4u * n <= to || to + 4u * n <= from;
    const bool lastBlock = blocks != n && n >= 4 && apart && block(s + n - 4, d + n - 4, last);
    for (; i < blocks; i += 4)
    {
        __m128i out;
        if (block(s + i, d + i, out))
        {
            Detail::Store(d + i, out);
        }
        else
        {
            for (int k = i; k < i + 4; ++k)
                d[k] = theForm(s[k], d[k]);
        }
    }
    if (lastBlock)
    {
        Detail::Store(d + n - 4, last);
        return;
    }
#endif
    for (; i < n; ++i)
        d[i] = theForm(s[i], d[i]);
}

// The over-blend forms, which OverSpan takes.
template <typename Op>
constexpr bool kIsOverForm =
    std::is_same_v<Op, OverWhite> || std::is_same_v<Op, OverGreyForm> || std::is_same_v<Op, OverTintedForm>;

#if defined(LUMO_WIDE_SPANS)
// OverSpan over rows two at a time, as for glyphs: each step blends a block of four of one row
// and the same block of the next in one 32-byte register. The rows of a pair take the scalar way
// alone where a block of either is not all opaque; an odd last row goes alone. The source rows
// must not share memory with the destination rows.
namespace Wide
{
// A pair's block at from / to and one row below: false (nothing to store) when a destination
// pixel is not opaque.
template <typename Form>
LUMO_WIDE inline bool PairBlock(const Form& theForm, const uint32_t* from, size_t theSrcStride, uint32_t* to,
                                size_t theDestStride, __m256i& out)
{
    const __m256i opaque = Splat(0xFF000000u);
    const __m256i dv = Join(to, to + theDestStride);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(dv, opaque), opaque)) != -1)
        return false;
    const __m256i sv = Join(from, from + theSrcStride);
    out = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(sv, 24), _mm256_setzero_si256())) == -1
              ? dv
              : theForm.OntoOpaque(sv, dv);
    return true;
}
} // namespace Wide

template <typename Form>
LUMO_WIDE void OverRowPairs(uint32_t* d, size_t theDestStride, const uint32_t* s, size_t theSrcStride, int n,
                            int rows, const Form& theForm)
{
    auto block = [&](const uint32_t* from, uint32_t* to, __m256i& out) LUMO_WIDE {
        return Wide::PairBlock(theForm, from, theSrcStride, to, theDestStride, out);
    };
    const int blocks = n & ~3;
    int row = 0;
    for (; row + 2 <= rows; row += 2, d += 2 * theDestStride, s += 2 * theSrcStride)
    {
        __m256i last = _mm256_setzero_si256();
        if (n < 4 || (blocks != n && !block(s + n - 4, d + n - 4, last)))
        {
            OverSpan(d, s, n, theForm);
            OverSpan(d + theDestStride, s + theSrcStride, n, theForm);
            continue;
        }
        for (int k = 0; k < blocks; k += 4)
        {
            __m256i out;
            if (block(s + k, d + k, out))
                Wide::Split(out, d + k, d + theDestStride + k);
            else
                for (int r = 0; r < 2; ++r)
                    for (int i = k; i < k + 4; ++i)
                        d[r * theDestStride + i] = theForm(s[r * theSrcStride + i], d[r * theDestStride + i]);
        }
        if (blocks != n)
            Wide::Split(last, d + n - 4, d + theDestStride + n - 4);
    }
    if (row < rows)
        OverSpan(d, s, n, theForm);
}

// OverSpan eight pixels at a time, for long rows.
template <typename Form>
LUMO_WIDE void OverSpanWide(uint32_t* d, const uint32_t* s, int n, const Form& theForm)
{
    const uintptr_t from = reinterpret_cast<uintptr_t>(s), to = reinterpret_cast<uintptr_t>(d);
    const bool apart = from + 4u * n <= to || to + 4u * n <= from;
    // A long row takes the pixels before its first aligned 32-byte block the narrower way, so that
    // no store straddles two cache lines, which costs two.
    if (apart && n >= 32)
    {
        const int head = Wide::PixelsBeforeAlignedBlock(d);
        OverSpan(d, s, head, theForm);
        d += head;
        s += head;
        n -= head;
    }
    auto block = [&](int at, __m256i& out) LUMO_WIDE { return Wide::PairBlock(theForm, s + at, 4, d + at, 4, out); };
    const int blocks = n & ~7;
    __m256i last = _mm256_setzero_si256();
    const bool lastBlock = blocks != n && n >= 8 && apart && block(n - 8, last);
    int i = 0;
    for (; i < blocks; i += 8)
    {
        __m256i out;
        if (block(i, out))
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
        else
            OverSpan(d + i, s + i, 8, theForm);
    }
    if (lastBlock)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 8), last);
    else
        OverSpan(d + i, s + i, n - i, theForm);
}

// OverOpaqueSpan eight pixels at a time, a long span in aligned blocks as OverSpanWide; the
// source must not share memory with the destination.
LUMO_WIDE inline void OverOpaqueSpanWide(uint32_t* d, const uint32_t* s, int n)
{
    int i = 0;
    if (n >= 32)
    {
        i = Wide::PixelsBeforeAlignedBlock(d);
        OverOpaqueSpan(d, s, i);
    }
    for (; i + 8 <= n; i += 8)
    {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), OverWhite().OntoOpaque(sv, dv));
    }
    OverOpaqueSpan(d + i, s + i, n - i);
}
#endif

inline void OverSplitBlueSpan(uint32_t* d, const uint32_t* s, int n) { OverSpan(d, s, n, OverWhite()); }

#if defined(__SSE2__)
namespace Detail
{
// Four colours picked by four bytes of a mask.
inline __m128i Gather(const uint8_t* mask, const uint32_t* colors)
{
    return _mm_set_epi32(static_cast<int>(colors[mask[3]]), static_cast<int>(colors[mask[2]]),
                         static_cast<int>(colors[mask[1]]), static_cast<int>(colors[mask[0]]));
}
} // namespace Detail
#endif

// Spans of a mask whose bytes index 32-bit colours, blended as the normal blit with white blends an
// image of those colours: theBlock takes four pixels (vector form), thePixel one. Blocks of four
// bytes of zero are skipped when that colour is clear, as every over-blend leaves them.
template <typename Block, typename Pixel>
inline void MaskColorsSpan(uint32_t* d, const uint8_t* mask, const uint32_t* colors, int n, Block theBlock,
                           Pixel thePixel)
{
    int i = 0;
#if defined(__SSE2__)
    const bool zeroIsClear = AlphaOf(colors[0]) == 0;
    for (; i + 4 <= n; i += 4)
        if (!zeroIsClear || (mask[i] | mask[i + 1] | mask[i + 2] | mask[i + 3]) != 0)
            theBlock(d + i, mask + i);
#else
    static_cast<void>(theBlock);
#endif
    for (; i < n; ++i)
        d[i] = thePixel(colors[mask[i]], d[i]);
}

// Onto a destination counted as opaque, as the run-length rows draw: alpha 255 copied, 0 left,
// the rest through OverOpaque.
inline void MaskColorsOntoOpaqueSpan(uint32_t* d, const uint8_t* mask, const uint32_t* colors, int n)
{
    auto pixel = [](uint32_t s, uint32_t dest) {
        const uint32_t a = AlphaOf(s);
        return a == 255 ? s : a != 0 ? OverOpaque(s, dest) : dest;
    };
#if defined(__SSE2__)
    auto block = [colors](uint32_t* dest, const uint8_t* bytes) {
        const __m128i s = Detail::Gather(bytes, colors);
        const __m128i alpha = _mm_srli_epi32(s, 24);
        const __m128i opaque = _mm_cmpeq_epi32(alpha, _mm_set1_epi32(255));
        const __m128i clear = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
        const __m128i dv = Detail::Load(dest);
        const __m128i mixed = PixelMath::Select(opaque, s, OverWhite().OntoOpaque(s, dv));
        Detail::Store(dest, PixelMath::Select(clear, dv, mixed));
    };
#else
    auto block = [](uint32_t*, const uint8_t*) {};
#endif
    MaskColorsSpan(d, mask, colors, n, block, pixel);
}

// Onto any destination, through OverSplitBlue as OverSpan blends.
inline void MaskColorsOverSpan(uint32_t* d, const uint8_t* mask, const uint32_t* colors, int n)
{
#if defined(__SSE2__)
    auto block = [colors](uint32_t* dest, const uint8_t* bytes) {
        const __m128i dv = Detail::Load(dest);
        if (Detail::AllOpaque(dv))
        {
            Detail::Store(dest, OverWhite().OntoOpaque(Detail::Gather(bytes, colors), dv));
            return;
        }
        for (int k = 0; k < 4; ++k)
            dest[k] = OverSplitBlue(colors[bytes[k]], dest[k]);
    };
#else
    auto block = [](uint32_t*, const uint8_t*) {};
#endif
    MaskColorsSpan(d, mask, colors, n, block, OverSplitBlue);
}

#if defined(LUMO_WIDE_SPANS)
// The mask spans over rows two at a time, as for glyphs: each step takes four bytes of a row and
// the same four of the next into one 32-byte register, onto a destination counted as opaque
// (OntoOpaque) or onto any (as MaskColorsOverSpan). Columns past the last whole block and an odd
// last row go through the spans above.
template <bool OntoOpaque>
LUMO_WIDE void MaskColorsRowPairs(uint32_t* d, size_t theDestStride, const uint8_t* mask, size_t theMaskStride,
                                  const uint32_t* colors, int n, int rows)
{
    auto span = [colors](uint32_t* to, const uint8_t* bytes, int count) {
        if (OntoOpaque)
            MaskColorsOntoOpaqueSpan(to, bytes, colors, count);
        else
            MaskColorsOverSpan(to, bytes, colors, count);
    };
    const bool zeroIsClear = AlphaOf(colors[0]) == 0;
    const int blocks = n & ~3;
    const __m256i opaque = Wide::Splat(0xFF000000u);
    int row = 0;
    for (; row + 2 <= rows; row += 2, d += 2 * theDestStride, mask += 2 * theMaskStride)
    {
        const uint8_t* next = mask + theMaskStride;
        uint32_t* below = d + theDestStride;
        for (int k = 0; k < blocks; k += 4)
        {
            uint32_t top, bottom;
            std::memcpy(&top, mask + k, 4);
            std::memcpy(&bottom, next + k, 4);
            if (zeroIsClear && (top | bottom) == 0)
                continue;
            const __m256i s = _mm256_setr_epi32(
                static_cast<int>(colors[mask[k]]), static_cast<int>(colors[mask[k + 1]]),
                static_cast<int>(colors[mask[k + 2]]), static_cast<int>(colors[mask[k + 3]]),
                static_cast<int>(colors[next[k]]), static_cast<int>(colors[next[k + 1]]),
                static_cast<int>(colors[next[k + 2]]), static_cast<int>(colors[next[k + 3]]));
            const __m256i dv = Wide::Join(d + k, below + k);
            if (OntoOpaque)
            {
                // Alpha 255 copied, 0 left, the rest mixed, as the span's four-pixel form.
                const __m256i alpha = _mm256_srli_epi32(s, 24);
                const __m256i copy = _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255));
                const __m256i keep = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
                const __m256i mixed = _mm256_blendv_epi8(OverWhite().OntoOpaque(s, dv), s, copy);
                Wide::Split(_mm256_blendv_epi8(mixed, dv, keep), d + k, below + k);
                continue;
            }
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(dv, opaque), opaque)) == -1)
            {
                Wide::Split(OverWhite().OntoOpaque(s, dv), d + k, below + k);
                continue;
            }
            for (int i = k; i < k + 4; ++i)
            {
                d[i] = OverSplitBlue(colors[mask[i]], d[i]);
                below[i] = OverSplitBlue(colors[next[i]], below[i]);
            }
        }
        if (blocks != n)
        {
            span(d + blocks, mask + blocks, n - blocks);
            span(below + blocks, next + blocks, n - blocks);
        }
    }
    if (row < rows)
        span(d, mask, n);
}
#endif

// AddWhite over a span.
template <bool SourceAlpha>
inline void AddWhiteSpan(uint32_t* d, const uint32_t* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i < n && (reinterpret_cast<uintptr_t>(d + i) & 15) != 0; ++i)
        d[i] = AddWhite<SourceAlpha>(s[i], d[i]);
    for (; i + 4 <= n; i += 4)
    {
        const __m128i sv = Detail::Load(s + i);
        __m128i add;
        if (SourceAlpha)
        {
            // (s * sA) >> 8: the high halves of the even bytes moved up times sA, and the odd
            // products masked to green.
            const __m128i odd = Detail::OddBytes(sv);
            const __m128i a = Detail::AlphaPairs(odd);
            add = _mm_or_si128(_mm_mulhi_epu16(_mm_slli_epi16(sv, 8), a),
                               _mm_and_si128(_mm_mullo_epi16(odd, a), _mm_set1_epi32(0x0000FF00)));
        }
        else
        {
            add = _mm_and_si128(sv, _mm_set1_epi32(0x00FFFFFF));
        }
        // A saturating byte add is the clamp table.
        __m128i* dv = reinterpret_cast<__m128i*>(d + i);
        _mm_store_si128(dv, _mm_adds_epu8(add, _mm_load_si128(dv)));
    }
#endif
    for (; i < n; ++i)
        d[i] = AddWhite<SourceAlpha>(s[i], d[i]);
}

// AddTerm over a span: a saturating byte add, as pixman adds premultiplied pixels.
inline void AddTermSpan(uint32_t* d, const uint32_t* t, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8)
    {
        Detail::Store(d + i, _mm_adds_epu8(Detail::Load(t + i), Detail::Load(d + i)));
        Detail::Store(d + i + 4, _mm_adds_epu8(Detail::Load(t + i + 4), Detail::Load(d + i + 4)));
    }
    if (i + 4 <= n)
    {
        Detail::Store(d + i, _mm_adds_epu8(Detail::Load(t + i), Detail::Load(d + i)));
        i += 4;
    }
#endif
    for (; i < n; ++i)
        d[i] = AddTerm(t[i], d[i]);
}

// AddTinted over a span; pr, pg, pb are the premultiplied colour.
template <bool SourceAlpha>
inline void AddTintedSpan(uint32_t* d, const uint32_t* s, int n, uint32_t pr, uint32_t pg, uint32_t pb)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i cEven = _mm_set1_epi32(static_cast<int>((pr << 16) | pb));
    const __m128i cOdd = _mm_set1_epi32(static_cast<int>(pg)); // 0 in the alpha lane: alpha adds nothing
    const __m128i blueLanes = _mm_set1_epi32(0x0000FFFF);
    for (; i + 4 <= n; i += 4)
    {
        const __m128i sv = Detail::Load(s + i);
        const __m128i odd = Detail::OddBytes(sv);
        const __m128i xEven = _mm_mullo_epi16(Detail::EvenBytes(sv), cEven); // s * c' fits 16 bits
        const __m128i xOdd = _mm_mullo_epi16(odd, cOdd);
        __m128i even, green;
        if (SourceAlpha)
        {
            // Red and green: (s * c' * sA) >> 16; blue: (((s * c') >> 8) * sA) >> 8.
            const __m128i a = Detail::AlphaPairs(odd);
            const __m128i red = _mm_mulhi_epu16(xEven, a);
            const __m128i blue = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(xEven, 8), a), 8);
            even = PixelMath::Select(blueLanes, blue, red);
            green = _mm_slli_epi16(_mm_mulhi_epu16(xOdd, a), 8);
        }
        else
        {
            even = _mm_srli_epi16(xEven, 8);
            green = _mm_and_si128(xOdd, _mm_set1_epi16(static_cast<short>(0xFF00)));
        }
        Detail::Store(d + i, _mm_adds_epu8(Detail::Load(d + i), _mm_or_si128(even, green)));
    }
#endif
    for (; i < n; ++i)
        d[i] = AddTinted<SourceAlpha>(s[i], d[i], pr, pg, pb);
}
} // namespace BlitOps
} // namespace Lumo

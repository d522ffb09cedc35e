#pragma once

#include "framework/graphics/BlitPixelOps.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Spans of the hottest blit forms over 32-bit sources: four pixels at a time where SSE2 is there,
// the remaining pixels through the one-pixel forms of BlitPixelOps. The vector forms compute the
// same truncating formulas in 16-bit lanes; every intermediate fits in 16 bits.
namespace Lumo
{
namespace BlitOps
{
#if defined(__SSE2__)
namespace Detail
{
// Each pixel's alpha in the four 16-bit lanes of that pixel, for the low and the high two pixels.
inline void SpreadAlpha(__m128i s, __m128i& lo, __m128i& hi)
{
    __m128i a = _mm_srli_epi32(s, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    lo = _mm_unpacklo_epi32(a, a);
    hi = _mm_unpackhi_epi32(a, a);
}

inline __m128i BlueLanes() { return _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1); }
inline __m128i AlphaByte() { return _mm_set1_epi32(static_cast<int>(0xFF000000u)); }

// Red and green joint, blue split, of two pixels widened to 16-bit lanes.
inline __m128i MixJointSplit16(__m128i s, __m128i d, __m128i w)
{
    const __m128i p1 = _mm_mullo_epi16(s, w);
    const __m128i p2 = _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), w));
    const __m128i joint = _mm_srli_epi16(_mm_add_epi16(p1, p2), 8);
    const __m128i split = _mm_add_epi16(_mm_srli_epi16(p1, 8), _mm_srli_epi16(p2, 8));
    const __m128i blue = BlueLanes();
    return _mm_or_si128(_mm_and_si128(blue, split), _mm_andnot_si128(blue, joint));
}
} // namespace Detail
#endif

// OverOpaque over a span.
inline void OverOpaqueSpan(uint32_t* d, const uint32_t* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4)
    {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i aLo, aHi;
        Detail::SpreadAlpha(sv, aLo, aHi);
        const __m128i lo =
            Detail::MixJointSplit16(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), aLo);
        const __m128i hi =
            Detail::MixJointSplit16(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), aHi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), Detail::AlphaByte()));
    }
#endif
    for (; i < n; ++i)
        d[i] = OverOpaque(s[i], d[i]);
}

// OverSplitBlue over a span. Onto an opaque destination it equals OverOpaque (alpha 255, w = a, and
// a = 0 leaves the pixel as it is), so blocks of four opaque destination pixels take that form.
inline void OverSplitBlueSpan(uint32_t* d, const uint32_t* s, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        if (((d[i] & d[i + 1] & d[i + 2] & d[i + 3]) >> 24) == 255)
        {
            OverOpaqueSpan(d + i, s + i, 4);
        }
        else
        {
            for (int k = i; k < i + 4; ++k)
                d[k] = OverSplitBlue(s[k], d[k]);
        }
    }
    for (; i < n; ++i)
        d[i] = OverSplitBlue(s[i], d[i]);
}

// AddWhite over a span.
template <bool SourceAlpha>
inline void AddWhiteSpan(uint32_t* d, const uint32_t* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4)
    {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i add = sv;
        if (SourceAlpha)
        {
            __m128i aLo, aHi;
            Detail::SpreadAlpha(sv, aLo, aHi);
            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), aLo), 8);
            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), aHi), 8);
            add = _mm_packus_epi16(lo, hi);
        }
        // A saturating byte add is the clamp table.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(dv, _mm_and_si128(add, colour)));
    }
#endif
    for (; i < n; ++i)
        d[i] = AddWhite<SourceAlpha>(s[i], d[i]);
}

// AddTinted over a span; pr, pg, pb are the premultiplied colour.
template <bool SourceAlpha>
inline void AddTintedSpan(uint32_t* d, const uint32_t* s, int n, uint32_t pr, uint32_t pg, uint32_t pb)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_set_epi16(0, static_cast<short>(pr), static_cast<short>(pg), static_cast<short>(pb), 0,
                                    static_cast<short>(pr), static_cast<short>(pg), static_cast<short>(pb));
    const __m128i blue = Detail::BlueLanes();
    auto lanes = [&](__m128i s16, __m128i a) {
        const __m128i x = _mm_mullo_epi16(s16, c); // s * c' fits 16 bits
        if (!SourceAlpha)
            return _mm_srli_epi16(x, 8);
        // Red and green: (s * c' * sA) >> 16; blue: (((s * c') >> 8) * sA) >> 8.
        const __m128i rg = _mm_mulhi_epu16(x, a);
        const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(x, 8), a), 8);
        return _mm_or_si128(_mm_and_si128(blue, b), _mm_andnot_si128(blue, rg));
    };
    for (; i + 4 <= n; i += 4)
    {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i aLo = zero, aHi = zero;
        if (SourceAlpha)
            Detail::SpreadAlpha(sv, aLo, aHi);
        const __m128i add =
            _mm_packus_epi16(lanes(_mm_unpacklo_epi8(sv, zero), aLo), lanes(_mm_unpackhi_epi8(sv, zero), aHi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(dv, add));
    }
#endif
    for (; i < n; ++i)
        d[i] = AddTinted<SourceAlpha>(s[i], d[i], pr, pg, pb);
}
} // namespace BlitOps
} // namespace Lumo

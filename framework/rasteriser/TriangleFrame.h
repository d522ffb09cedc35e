#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "framework/rasteriser/RasterPixelOps.h"
#include "framework/rasteriser/RasterRecords.h"
#include "platform/Processor.h"

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMO_WIDE_ROWS 1
#endif

// The one routine template behind every fill routine: the scan conversion shared by all of them,
// and per pixel the stages its flags select at compile time. A destination format is a policy
// that stores and blends; everything before the store is common, so a routine of any format
// visits, skips, stores and blends exactly the pixels of its 32-bit ARGB twin.
namespace Lumo
{
namespace RasterDetail
{
// Feature bits of a routine, equal to their weights in the table index.
enum : int
{
    kTextured = 16,
    kTextureAlpha = 8,
    kVertexColour = 4,
    kGlobalColour = 2,
    kBilinear = 1,
};


#ifdef __SSE2__
// Four shaded pixels on their way to the destination. Colour and source alpha sit in 16-bit
// lanes, two pixels a register in the byte order of a texel (blue, green, red, alpha); the
// alpha lane of the colour is never stored. The masks hold a 32-bit lane a pixel.
struct PixelQuad
{
    __m128i mColourLo, mColourHi; // pixels 0-1, 2-3
    __m128i mAlphaLo, mAlphaHi;   // the pixel's source alpha in each of its lanes
    __m128i mOpaque;              // source alpha 240 or more: stored without a blend
    __m128i mDraw;                // clear where the pixel stays as it is
};

using PixelMath::Select;

#ifdef LUMO_WIDE_ROWS
// Eight shaded pixels: two PixelQuads side by side, pixels 0-3 in the low 16 bytes of every
// register and 4-7 in the high ones.
struct PixelOctet
{
    __m256i mColourLo, mColourHi; // pixels 0-1 and 4-5, 2-3 and 6-7
    __m256i mAlphaLo, mAlphaHi;
    __m256i mOpaque;
    __m256i mDraw;
};

// ScaleLanes on both halves of a register.
__attribute__((always_inline, target("avx2"))) inline __m256i ScaleWide(__m256i colour, __m256i alpha)
{
    return _mm256_srli_epi16(_mm256_mullo_epi16(colour, alpha), 8);
}

// Formats that store eight pixels in one go.
template <class Format, class = void>
struct HasStoreOctet : std::false_type
{
};
template <class Format>
struct HasStoreOctet<Format, std::void_t<decltype(&Format::template StoreOctet<false>)>> : std::true_type
{
};
#endif

// The colour scaled by its source alpha, each channel floored: exact in 16 bits for alpha below
// 256; lanes whose alpha is larger are opaque and take no blend.
inline __m128i ScaleLanes(__m128i colour, __m128i alpha)
{
    return _mm_srli_epi16(_mm_mullo_epi16(colour, alpha), 8);
}

// The lanes of a 32-bit mask as four bits, lane 0 lowest.
inline int LaneBits(__m128i mask)
{
    return _mm_movemask_ps(_mm_castsi128_ps(mask));
}

// Only the pixels of the mask's lanes are written: a pixel the quad leaves as it is is not
// written back, so neither a read-only destination nor a draw beside this one on it suffers.
// The four pixels lie in the low lanes of `packed`; storeAll writes them at once. Returns the
// lanes written.
template <typename Pixel, typename StoreAll>
inline int StoreMasked(Pixel* pixel, __m128i packed, __m128i mask, StoreAll storeAll)
{
    const int lanes = LaneBits(mask);
    if (lanes == 0xF)
    {
        storeAll(pixel, packed);
        return lanes;
    }
    alignas(16) Pixel values[16 / sizeof(Pixel)];
    _mm_store_si128(reinterpret_cast<__m128i*>(values), packed);
    for (int i = 0; i < 4; ++i)
        if (lanes & (1 << i))
            pixel[i] = values[i];
    return lanes;
}

inline int StoreLanes32(uint32_t* pixel, __m128i value, __m128i mask)
{
    return StoreMasked(pixel, value, mask,
                       [](uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); });
}

// A 32-bit lane a pixel, truncated to 16 bits, stored as four 16-bit pixels where the mask is set.
inline int StoreWords16(uint16_t* pixel, __m128i words, __m128i mask)
{
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(words, 16), 16);
    return StoreMasked(pixel, _mm_packs_epi32(low, low), mask,
                       [](uint16_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); });
}

// Four 16-bit pixels of 5-bit red and blue and a green of kGreenBits bits, blended as the 16-bit
// policies say: the destination's fields weighted by (255 - sa) >> 3 over 32, plus the packed
// source. Each lane holds one pixel's 16-bit word.
template <int kGreenBits, bool kPremultiplied>
inline int StoreQuad16(uint16_t* pixel, const PixelQuad& q)
{
    constexpr int kRedShift = 5 + kGreenBits;
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel)), zero);
    const auto pack = [](__m128i words) {
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(words, 19 - kRedShift), _mm_set1_epi32(0x1F << kRedShift)),
                                         _mm_and_si128(_mm_srli_epi32(words, 11 - kGreenBits),
                                                       _mm_set1_epi32(((1 << kGreenBits) - 1) << 5))),
                            _mm_and_si128(_mm_srli_epi32(words, 3), _mm_set1_epi32(0x1F)));
    };
    // One alpha a pixel in the low half of its lane; blended lanes hold alpha below 240.
    const __m128i lowLane = _mm_set1_epi64x(0xFFFF);
    const __m128i alpha = _mm_packs_epi32(_mm_and_si128(q.mAlphaLo, lowLane), _mm_and_si128(q.mAlphaHi, lowLane));
    const __m128i k = _mm_srli_epi32(_mm_sub_epi32(_mm_set1_epi32(255), alpha), 3);
    const auto weigh = [&](__m128i field) { return _mm_srli_epi32(_mm_mullo_epi16(field, k), 5); };
    const __m128i kept =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi32(weigh(_mm_and_si128(_mm_srli_epi32(d, kRedShift), _mm_set1_epi32(0x1F))), kRedShift),
                                  _mm_slli_epi32(weigh(_mm_and_si128(_mm_srli_epi32(d, 5), _mm_set1_epi32((1 << kGreenBits) - 1))), 5)),
                     weigh(_mm_and_si128(d, _mm_set1_epi32(0x1F))));
    const __m128i colour = _mm_packus_epi16(q.mColourLo, q.mColourHi);
    const __m128i source = kPremultiplied ? colour
                                          : _mm_packus_epi16(ScaleLanes(q.mColourLo, q.mAlphaLo), ScaleLanes(q.mColourHi, q.mAlphaHi));
    const __m128i blended = _mm_add_epi32(kept, pack(source));
    return StoreWords16(pixel, Select(q.mOpaque, pack(colour), blended), q.mDraw);
}
#endif

// 32-bit ARGB: opaque pixels get alpha 255, blends weigh the destination by its alpha.
struct Format8888
{
    using Pixel = uint32_t;
    static constexpr int kPitchShift = 2;
    // A blend divides: three pixels at the end of a span shade faster as a quad.
    static constexpr int32_t kQuadTail = 3;

    static Pixel Opaque(uint32_t colour) { return colour | 0xFF000000u; }

    // Untextured blend, straight from the 16.16 accumulators: blue enters with the whole part
    // of B, green with 8 fraction bits, red with all 16. Each numerator is a multiple of 2^16,
    // 2^8 or 1 of a value below 2^24, so its quotient's kept byte is that value over D.
    static Pixel BlendVertex(Pixel d, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        uint32_t sa = a >> 16; // 8..240, so D >= 8
        uint32_t da = d >> 24;
        uint32_t coverage = 256 - (((256 - da) * (256 - sa)) >> 8);
        uint32_t keep = 256 - sa;
        uint32_t yb = (((d & 0xFF) * da) >> 8) * keep + (((b >> 16) * sa) & 0xFF00u);
        uint32_t yg = ((((d >> 8) & 0xFF) * da) >> 8) * keep + ((((g >> 8) * sa) >> 16) & 0xFF) * 256;
        uint32_t yr = (((((d >> 16) & 0xFF) * da) >> 8) * keep + ((r * sa) >> 24) * 256) & 0xFFFFu;
        uint32_t blue = DivideByCoverage(yb, coverage) & 0xFF;
        uint32_t green = DivideByCoverage(yg, coverage) & 0xFF;
        uint32_t red = DivideByCoverage(yr, coverage) & 0xFF;
        return ((coverage - 1) << 24) | (red << 16) | (green << 8) | blue;
    }
    static Pixel BlendStraight(Pixel d, uint32_t c, uint32_t sa) { return BlendOver(c, sa, false, d); }
    static Pixel BlendPremultiplied(Pixel d, uint32_t c, uint32_t sa) { return BlendOver(c, sa, true, d); }
#ifdef __SSE2__
    // BlendOver four pixels at once, a 32-bit lane a pixel. The numerators stay below 2^17 and
    // both operands are exact in single precision, whose correctly rounded quotient is below
    // the next integer by less than 1 / D: truncating it gives the floor of the division.
    template <bool kPremultiplied>
    [[gnu::always_inline]] static int StoreQuad(Pixel* pixel, const PixelQuad& q)
    {
        const __m128i colour = _mm_packus_epi16(q.mColourLo, q.mColourHi);
        // Four opaque pixels, as a picture's inside mostly is: stored without reading the destination.
        if (LaneBits(_mm_and_si128(q.mOpaque, q.mDraw)) == 0xF)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), _mm_or_si128(colour, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
            return 0xF;
        }
        const __m128i byte = _mm_set1_epi32(0xFF);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
        const __m128i lowLane = _mm_set1_epi64x(0xFFFF);
        // Blended lanes hold alpha below 240; the others are masked off below.
        const __m128i sa = _mm_packs_epi32(_mm_and_si128(q.mAlphaLo, lowLane), _mm_and_si128(q.mAlphaHi, lowLane));
        const __m128i da = _mm_srli_epi32(d, 24);
        const __m128i full = _mm_set1_epi32(256);
        // Products of values below 2^16 in the low halves of the lanes, exact in 32 bits.
        const auto multiply = [](__m128i x, __m128i y) { return _mm_madd_epi16(x, y); };
        const __m128i coverage = _mm_sub_epi32(full, _mm_srli_epi32(multiply(_mm_sub_epi32(full, da), _mm_sub_epi32(full, sa)), 8));
        const __m128i keep = _mm_sub_epi32(full, sa);
        const __m128i opaque = _mm_or_si128(colour, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        // Over an opaque or nearly opaque destination a blended pixel's coverage is 256: the
        // division is a shift, every term fits a 16-bit lane, and a channel is (d' * keep) >> 8
        // plus the source term. The lanes stored unblended or not at all may have any coverage.
        const __m128i unblended = _mm_or_si128(q.mOpaque, _mm_xor_si128(q.mDraw, _mm_set1_epi32(-1)));
        if (LaneBits(_mm_or_si128(_mm_cmpeq_epi32(coverage, full), unblended)) == 0xF)
        {
            const __m128i zero = _mm_setzero_si128();
            const auto blend = [](__m128i dPair, __m128i cPair, __m128i aPair) {
                const __m128i da = _mm_shufflehi_epi16(_mm_shufflelo_epi16(dPair, 0xFF), 0xFF);
                const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(dPair, da), 8);
                const __m128i weighed = _mm_srli_epi16(_mm_mullo_epi16(kept, _mm_sub_epi16(_mm_set1_epi16(256), aPair)), 8);
                return _mm_add_epi16(weighed, kPremultiplied ? cPair : _mm_srli_epi16(_mm_mullo_epi16(cPair, aPair), 8));
            };
            const __m128i blended =
                _mm_or_si128(_mm_packus_epi16(blend(_mm_unpacklo_epi8(d, zero), q.mColourLo, q.mAlphaLo),
                                              blend(_mm_unpackhi_epi8(d, zero), q.mColourHi, q.mAlphaHi)),
                             _mm_set1_epi32(static_cast<int>(0xFF000000u)));
            return StoreLanes32(pixel, Select(q.mOpaque, opaque, blended), q.mDraw);
        }
        const __m128 divisor = _mm_cvtepi32_ps(coverage);
        __m128i result = _mm_slli_epi32(_mm_sub_epi32(coverage, _mm_set1_epi32(1)), 24);
        for (int shift = 0; shift <= 16; shift += 8)
        {
            const __m128i c = _mm_and_si128(_mm_srli_epi32(colour, shift), byte);
            const __m128i source = kPremultiplied ? _mm_slli_epi32(c, 8) : _mm_slli_epi32(_mm_srli_epi32(multiply(c, sa), 8), 8);
            const __m128i kept = _mm_srli_epi32(multiply(_mm_and_si128(_mm_srli_epi32(d, shift), byte), da), 8);
            const __m128i y = _mm_add_epi32(multiply(kept, keep), source);
            __m128i quotient = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(y), divisor));
            quotient = Select(_mm_cmpgt_epi32(quotient, byte), byte, quotient);
            result = _mm_or_si128(result, _mm_slli_epi32(quotient, shift));
        }
        // Nothing covers a pixel whose coverage is 0: it stays.
        const __m128i draw = _mm_andnot_si128(_mm_cmpeq_epi32(coverage, _mm_setzero_si128()), q.mDraw);
        return StoreLanes32(pixel, Select(q.mOpaque, opaque, result), Select(q.mOpaque, q.mDraw, draw));
    }
#endif
};

// 32-bit RGB: the top byte is no alpha; it is written as 0xFF and never read.
struct Format888
{
    using Pixel = uint32_t;
    static constexpr int kPitchShift = 2;
    static constexpr int32_t kQuadTail = 4; // never: pixels one by one are cheaper

    static Pixel Opaque(uint32_t colour) { return colour | 0xFF000000u; }
    static Pixel BlendVertex(Pixel d, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        uint32_t sa = a >> 16;
        uint32_t rb = (((((r & 0xFF0000u) | (b >> 16)) * sa) >> 8) & 0xFF00FFu);
        uint32_t gr = (((g & 0xFF0000u) * sa) >> 16) & 0xFF00u;
        return BlendOverRgb(rb | gr, sa, d);
    }
    static Pixel BlendStraight(Pixel d, uint32_t c, uint32_t sa) { return BlendStraightRgb(c, sa, d); }
    static Pixel BlendPremultiplied(Pixel d, uint32_t c, uint32_t sa) { return BlendOverRgb(c & 0xFFFFFFu, sa, d); }
#ifdef __SSE2__
    // The blends above, four pixels at once; the premultiplied sum is added as words, carries
    // and all, as BlendOverRgb adds it.
    template <bool kPremultiplied>
    static int StoreQuad(Pixel* pixel, const PixelQuad& q)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
        const __m128i keep = _mm_set1_epi16(255);
        const __m128i keptLo = ScaleLanes(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(keep, q.mAlphaLo));
        const __m128i keptHi = ScaleLanes(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(keep, q.mAlphaHi));
        const __m128i colour = _mm_packus_epi16(q.mColourLo, q.mColourHi);
        __m128i blended;
        if constexpr (kPremultiplied)
            blended = _mm_add_epi32(colour, _mm_packus_epi16(keptLo, keptHi));
        else
            blended = _mm_packus_epi16(_mm_add_epi16(ScaleLanes(q.mColourLo, q.mAlphaLo), keptLo),
                                       _mm_add_epi16(ScaleLanes(q.mColourHi, q.mAlphaHi), keptHi));
        const __m128i result = _mm_or_si128(Select(q.mOpaque, colour, blended), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        return StoreLanes32(pixel, result, q.mDraw);
    }
#endif
#ifdef LUMO_WIDE_ROWS
    // StoreQuad of eight pixels; eight opaque ones are stored without reading the destination.
    template <bool kPremultiplied>
    __attribute__((always_inline, target("avx2"))) static void StoreOctet(Pixel* pixel, const PixelOctet& o)
    {
        const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        const __m256i colour = _mm256_packus_epi16(o.mColourLo, o.mColourHi);
        __m256i result;
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(o.mOpaque, o.mDraw))) == 0xFF)
        {
            result = _mm256_or_si256(colour, alphaByte);
        }
        else
        {
            const __m256i zero = _mm256_setzero_si256();
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixel));
            const __m256i keep = _mm256_set1_epi16(255);
            const __m256i keptLo = ScaleWide(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(keep, o.mAlphaLo));
            const __m256i keptHi = ScaleWide(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(keep, o.mAlphaHi));
            __m256i blended;
            if constexpr (kPremultiplied)
                blended = _mm256_add_epi32(colour, _mm256_packus_epi16(keptLo, keptHi));
            else
                blended = _mm256_packus_epi16(_mm256_add_epi16(ScaleWide(o.mColourLo, o.mAlphaLo), keptLo),
                                              _mm256_add_epi16(ScaleWide(o.mColourHi, o.mAlphaHi), keptHi));
            result = _mm256_or_si256(_mm256_blendv_epi8(blended, colour, o.mOpaque), alphaByte);
        }
        const int lanes = _mm256_movemask_ps(_mm256_castsi256_ps(o.mDraw));
        if (lanes == 0xFF)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel), result);
            return;
        }
        alignas(32) Pixel values[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(values), result);
        for (int i = 0; i < 8; ++i)
            if (lanes & (1 << i))
                pixel[i] = values[i];
    }
#endif
};

// 16-bit 5-6-5: truncating packs; the destination is weighted by (255 - sa) >> 3 over 32.
struct Format565
{
    using Pixel = uint16_t;
    static constexpr int kPitchShift = 1;
    static constexpr int32_t kQuadTail = 4; // never: pixels one by one are cheaper

    static Pixel Opaque(uint32_t colour) { return static_cast<Pixel>(Pack565(colour)); }
    static Pixel BlendVertex(Pixel d, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        uint32_t sa = a >> 16;
        uint32_t t = ((((r & 0xFF0000u) | (b >> 16)) * sa) >> 8) & 0xFF00FFu;
        uint32_t source = ((t >> 8) & 0xF800u) | ((t >> 3) & 0x1Fu) | ((((g & 0xFF0000u) * sa) >> 21) & 0x07E0u);
        return static_cast<Pixel>(Weight565(d, (255 - sa) >> 3) + source);
    }
    static Pixel BlendStraight(Pixel d, uint32_t c, uint32_t sa)
    {
        uint32_t t = (((c & 0xFF00FFu) * sa) >> 8) & 0xFF00FFu;
        uint32_t source = ((t >> 8) & 0xF800u) | ((t >> 3) & 0x1Fu) | ((((c & 0xFF00u) * sa) >> 13) & 0x07E0u);
        return static_cast<Pixel>(Weight565(d, (255 - sa) >> 3) + source);
    }
    static Pixel BlendPremultiplied(Pixel d, uint32_t c, uint32_t sa)
    {
        return static_cast<Pixel>(Weight565(d, (255 - sa) >> 3) + Pack565(c));
    }
#ifdef __SSE2__
    template <bool kPremultiplied>
    static int StoreQuad(Pixel* pixel, const PixelQuad& q) { return StoreQuad16<6, kPremultiplied>(pixel, q); }
#endif
};

// 16-bit 5-5-5: the 5-6-5 rules on three 5-bit fields; bit 15 is dropped by every write.
struct Format555
{
    using Pixel = uint16_t;
    static constexpr int kPitchShift = 1;
    static constexpr int32_t kQuadTail = 4; // never: pixels one by one are cheaper

    static Pixel Opaque(uint32_t colour) { return static_cast<Pixel>(Pack555(colour)); }
    static Pixel BlendVertex(Pixel d, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        uint32_t sa = a >> 16;
        uint32_t t = ((((r & 0xFF0000u) | (b >> 16)) * sa) >> 8) & 0xFF00FFu;
        uint32_t source = ((t >> 9) & 0x7C00u) | ((t >> 3) & 0x1Fu) | ((((g & 0xFF0000u) * sa) >> 22) & 0x03E0u);
        return static_cast<Pixel>(Weight555(d, (255 - sa) >> 3) + source);
    }
    static Pixel BlendStraight(Pixel d, uint32_t c, uint32_t sa)
    {
        uint32_t t = (((c & 0xFF00FFu) * sa) >> 8) & 0xFF00FFu;
        uint32_t source = ((t >> 9) & 0x7C00u) | ((t >> 3) & 0x1Fu) | ((((c & 0xFF00u) * sa) >> 14) & 0x03E0u);
        return static_cast<Pixel>(Weight555(d, (255 - sa) >> 3) + source);
    }
    static Pixel BlendPremultiplied(Pixel d, uint32_t c, uint32_t sa)
    {
        return static_cast<Pixel>(Weight555(d, (255 - sa) >> 3) + Pack555(c));
    }
#ifdef __SSE2__
    template <bool kPremultiplied>
    static int StoreQuad(Pixel* pixel, const PixelQuad& q) { return StoreQuad16<5, kPremultiplied>(pixel, q); }
#endif
};

// The per-pixel stages of one routine. Attributes arrive as unsigned 16.16 accumulators in the
// order u, v (textured), a, r, g, b (vertex colour).
template <class Format, int Flags>
struct PixelStages
{
    static constexpr bool kTex = (Flags & kTextured) != 0;
    static constexpr bool kAlpha = kTex && (Flags & kTextureAlpha) != 0;
    static constexpr bool kMod = (Flags & kVertexColour) != 0;
    static constexpr bool kGlob = (Flags & kGlobalColour) != 0;
    static constexpr bool kBil = kTex && (Flags & kBilinear) != 0;
    static constexpr int kColour = kTex ? 2 : 0; // index of a in the accumulators
    static constexpr int kCount = kColour + (kMod ? 4 : 0);

    using Policy = Format;
    using Pixel = typename Format::Pixel;

    const uint32_t* mBits = nullptr;
    uint32_t mWidth = 0;
    uint32_t mTexelCount = 0;
    uint32_t mGlobA = 0, mGlobR = 0, mGlobG = 0, mGlobB = 0;
    // The quads' 16-bit lanes give the scalar formulas' results for colour channels in 0..255;
    // a colour outside (nothing clamps one) is shaded one pixel at a time, so a span never mixes
    // two results.
    bool mQuadsExact = true;
    // Filtered rows sample eight pixels at a time in 32-byte registers.
    bool mWideRows = false;

    // True when every fetch of a span of count pixels from (u, v) by (du, dv) lands inside the
    // texture without the coordinates wrapping, so that its pixels may skip the range checks.
    bool SpanInRange(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int32_t count) const
    {
        const int64_t steps = count - 1;
        // Bilinear coordinates count as signed, point ones as unsigned.
        const int64_t low = 0;
        const int64_t high = kBil ? INT32_MAX : UINT32_MAX;
        const int64_t u0 = kBil ? static_cast<int32_t>(u) : static_cast<int64_t>(u);
        const int64_t v0 = kBil ? static_cast<int32_t>(v) : static_cast<int64_t>(v);
        const int64_t u1 = u0 + steps * static_cast<int32_t>(du);
        const int64_t v1 = v0 + steps * static_cast<int32_t>(dv);
        if (std::min(u0, u1) < low || std::max(u0, u1) > high || std::min(v0, v1) < low || std::max(v0, v1) > high)
            return false;
        uint64_t last = static_cast<uint64_t>(std::max(v0, v1) >> 16) * mWidth + static_cast<uint64_t>(std::max(u0, u1) >> 16);
        if constexpr (kBil)
            last += mWidth + 1;
        return last < mTexelCount;
    }

    template <bool kChecked = true>
    inline void operator()(Pixel* pixel, const uint32_t* acc) const
    {
        if constexpr (!kTex)
        {
            uint32_t a = acc[0];
            if (a > 0xF00000u)
                *pixel = Format::Opaque(((acc[1] >> 16) & 0xFF) << 16 | ((acc[2] >> 16) & 0xFF) << 8 |
                                        ((acc[3] >> 16) & 0xFF));
            else if (a > 0x80000u)
                *pixel = Format::BlendVertex(*pixel, a, acc[1], acc[2], acc[3]);
        }
        else
        {
            uint32_t texel;
            if constexpr (kBil)
                texel = SampleBilinear<kChecked>(acc[0], acc[1], mBits, mWidth, mTexelCount);
            else
                texel = FetchTexel<kChecked>(acc[0], acc[1], mBits, mWidth, mTexelCount);
            uint32_t ta = texel >> 24;
            if constexpr (kAlpha)
            {
                if (ta <= 8)
                    return;
            }
            if constexpr (!kMod && !kGlob)
            {
                if constexpr (!kAlpha)
                {
                    *pixel = Format::Opaque(texel);
                    return;
                }
                else
                {
                    Finish(pixel, texel, ta);
                }
            }
            else
            {
                uint32_t ma, mr, mg, mb;
                if constexpr (kMod && kGlob)
                {
                    ma = (mGlobA * acc[kColour]) >> 24;
                    mr = (mGlobR * acc[kColour + 1]) >> 24;
                    mg = (mGlobG * acc[kColour + 2]) >> 24;
                    mb = (mGlobB * acc[kColour + 3]) >> 24;
                }
                else if constexpr (kMod)
                {
                    ma = acc[kColour] >> 16;
                    mr = acc[kColour + 1] >> 16;
                    mg = acc[kColour + 2] >> 16;
                    mb = acc[kColour + 3] >> 16;
                }
                else
                {
                    ma = mGlobA;
                    mr = mGlobR;
                    mg = mGlobG;
                    mb = mGlobB;
                }
                uint32_t c = ModulateColor(texel, mr, mg, mb);
                if constexpr (kBil)
                    c = ModulateColor(c, ma, ma, ma);
                Finish(pixel, c, kAlpha ? (ta * ma) >> 8 : (ma * 255) >> 8);
            }
        }
    }

    inline void Finish(Pixel* pixel, uint32_t c, uint32_t sa) const
    {
        if (sa >= 240)
            *pixel = Format::Opaque(c);
        else if constexpr (kBil)
            *pixel = Format::BlendPremultiplied(*pixel, c, sa);
        else
            *pixel = Format::BlendStraight(*pixel, c, sa);
    }

#ifdef __SSE2__
    // Routines that modulate or blend shade four pixels at a time: the texels are fetched one by
    // one, the rest runs in 16-bit lanes, and the choices of each pixel become masks.
    static constexpr bool kQuads = kTex && (kAlpha || kMod || kGlob);

    // Accumulators a, r, g, b as 32-bit lanes in texel order.
    static __m128i ColourLanes(const uint32_t* acc)
    {
        return _mm_set_epi32(static_cast<int>(acc[kColour]), static_cast<int>(acc[kColour + 1]),
                             static_cast<int>(acc[kColour + 2]), static_cast<int>(acc[kColour + 3]));
    }

    __m128i GlobalLanes() const
    {
        return _mm_set_epi16(static_cast<short>(mGlobA), static_cast<short>(mGlobR), static_cast<short>(mGlobG),
                             static_cast<short>(mGlobB), static_cast<short>(mGlobA), static_cast<short>(mGlobR),
                             static_cast<short>(mGlobG), static_cast<short>(mGlobB));
    }

    // The modulation factors of two pixels from their accumulators: the whole parts, exact in
    // 16-bit lanes (packing the arithmetic-shifted halves cannot saturate). With a global colour
    // too, (global x accumulator) >> 24 in 32 bits is the high half's product plus the top of
    // the low half's, modulo 2^16, shifted right by 8.
    __m128i Factors(__m128i first, __m128i second) const
    {
        const __m128i high = _mm_packs_epi32(_mm_srai_epi32(first, 16), _mm_srai_epi32(second, 16));
        if constexpr (kGlob)
        {
            const __m128i low = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(first, 16), 16),
                                                _mm_srai_epi32(_mm_slli_epi32(second, 16), 16));
            const __m128i global = GlobalLanes();
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(global, high), _mm_mulhi_epu16(global, low)), 8);
        }
        else
        {
            return high;
        }
    }

    // Lane 3 of each pixel (its alpha) copied into all four of its lanes.
    static __m128i SpreadAlpha(__m128i lanes)
    {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
    }

    // Two pixels' colour and source alpha from their texels and factors, as the scalar stages
    // compute them: each channel's product modulo 2^16 shifted right by 8, and the alpha's whole
    // product (below 2^24) shifted right by 8.
    static void Modulate(__m128i texels, __m128i factors, __m128i& colour, __m128i& alpha)
    {
        const __m128i low = _mm_mullo_epi16(texels, factors);
        const __m128i high = _mm_mulhi_epu16(texels, factors);
        colour = _mm_srli_epi16(low, 8);
        alpha = SpreadAlpha(_mm_or_si128(colour, _mm_slli_epi16(high, 8)));
        if constexpr (kBil)
            colour = _mm_srli_epi16(_mm_mullo_epi16(colour, SpreadAlpha(factors)), 8);
    }

    static __m128i Lanes(const uint32_t* words)
    {
        return _mm_set_epi32(static_cast<int>(words[3]), static_cast<int>(words[2]), static_cast<int>(words[1]),
                             static_cast<int>(words[0]));
    }

    // The low halves of 32-bit lanes 0-1 (kHigh: 2-3), each spread over the four lanes of its pixel.
    template <bool kHigh>
    static __m128i SpreadPixels(__m128i lanes)
    {
        if constexpr (kHigh)
        {
            const __m128i pairs = _mm_shufflehi_epi16(lanes, _MM_SHUFFLE(2, 2, 0, 0));
            return _mm_unpackhi_epi16(pairs, pairs);
        }
        else
        {
            const __m128i pairs = _mm_shufflelo_epi16(lanes, _MM_SHUFFLE(2, 2, 0, 0));
            return _mm_unpacklo_epi16(pairs, pairs);
        }
    }

    // SampleBilinear of two pixels from their four texels each (t00, t10, t01, t11 in 32-bit
    // lanes) and their fractions. Every weight, and every channel's weighted sum, stays below
    // 2^16, so 16-bit products and sums give the scalar sample exactly.
    template <bool kHigh>
    static __m128i SamplePair(__m128i first, __m128i second, __m128i fx, __m128i fy)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i top = _mm_unpacklo_epi32(first, second);    // t00, t00', t10, t10'
        const __m128i bottom = _mm_unpackhi_epi32(first, second); // t01, t01', t11, t11'
        const __m128i c00 = _mm_unpacklo_epi8(top, zero);
        const __m128i c10 = _mm_unpackhi_epi8(top, zero);
        const __m128i c01 = _mm_unpacklo_epi8(bottom, zero);
        const __m128i c11 = _mm_unpackhi_epi8(bottom, zero);
        // 0x10000 - f is the 16-bit negation of f, as f lies in 1..0xFFFF.
        const __m128i x1 = SpreadPixels<kHigh>(fx);
        const __m128i y1 = SpreadPixels<kHigh>(fy);
        const __m128i x0 = _mm_sub_epi16(zero, x1);
        const __m128i y0 = _mm_sub_epi16(zero, y1);
        const __m128i w00 = _mm_mulhi_epu16(_mm_mulhi_epu16(x0, y0), SpreadAlpha(c00));
        const __m128i w10 = _mm_mulhi_epu16(_mm_mulhi_epu16(x1, y0), SpreadAlpha(c10));
        const __m128i w01 = _mm_mulhi_epu16(_mm_mulhi_epu16(x0, y1), SpreadAlpha(c01));
        const __m128i w11 = _mm_mulhi_epu16(_mm_mulhi_epu16(x1, y1), SpreadAlpha(c11));
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c00, w00), _mm_mullo_epi16(c10, w10)),
                                          _mm_add_epi16(_mm_mullo_epi16(c01, w01), _mm_mullo_epi16(c11, w11)));
        const __m128i alpha = _mm_add_epi16(_mm_add_epi16(w00, w10), _mm_add_epi16(w01, w11));
        const __m128i alphaLanes = _mm_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
        return Select(alphaLanes, alpha, _mm_srli_epi16(sum, 8));
    }

    // Bilinear samples of four pixels in 16-bit lanes (pixels 0-1, 2-3); acc steps past them.
    template <bool kChecked>
    inline void SampleQuad(uint32_t* acc, const uint32_t* step, __m128i& lo, __m128i& hi) const
    {
        __m128i texels[4];
        uint32_t su[4], sv[4];
        for (int i = 0; i < 4; ++i, acc[0] += step[0], acc[1] += step[1])
        {
            su[i] = acc[0];
            sv[i] = acc[1];
            const uint32_t index = static_cast<uint32_t>(static_cast<int32_t>(acc[1]) >> 16) * mWidth +
                                   static_cast<uint32_t>(static_cast<int32_t>(acc[0]) >> 16);
            if constexpr (kChecked)
            {
                const auto fetch = [this](uint32_t k) { return static_cast<int>(k < mTexelCount ? mBits[k] : 0u); };
                texels[i] = _mm_set_epi32(fetch(index + mWidth + 1), fetch(index + mWidth), fetch(index + 1), fetch(index));
            }
            else
            {
                texels[i] = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mBits + index)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mBits + index + mWidth)));
            }
        }
        const __m128i fraction = _mm_set1_epi32(0xFFFE);
        const __m128i one = _mm_set1_epi32(1);
        const __m128i fx = _mm_add_epi32(_mm_and_si128(Lanes(su), fraction), one);
        const __m128i fy = _mm_add_epi32(_mm_and_si128(Lanes(sv), fraction), one);
        lo = SamplePair<false>(texels[0], texels[1], fx, fy);
        hi = SamplePair<true>(texels[2], texels[3], fx, fy);
    }

    // SampleBilinear of two pixels (kHigh: the second two) of four, from the texels above-left
    // of each (t: their 00, 10, 01 and 11 neighbours, four pixels a register) and the four
    // pixels' fractions (a 32-bit lane each): SamplePair's lanes. A column (kRight) or row
    // (kBelow) of texels whose weights are zero adds nothing: left out.
    template <bool kHigh, bool kRight, bool kBelow>
    static __m128i SampleRowPair(const __m128i (&t)[4], __m128i fx, __m128i fy)
    {
        const __m128i zero = _mm_setzero_si128();
        const auto widen = [&](__m128i x) { return kHigh ? _mm_unpackhi_epi8(x, zero) : _mm_unpacklo_epi8(x, zero); };
        // 0x10000 - f is the 16-bit negation of f, as f lies in 1..0xFFFF.
        const __m128i x1 = SpreadPixels<kHigh>(fx);
        const __m128i y1 = SpreadPixels<kHigh>(fy);
        const __m128i x0 = _mm_sub_epi16(zero, x1);
        const __m128i y0 = _mm_sub_epi16(zero, y1);
        __m128i alpha, sum;
        const auto add = [&](__m128i texels, __m128i weight) {
            const __m128i c = widen(texels);
            const __m128i share = _mm_mulhi_epu16(weight, SpreadAlpha(c));
            alpha = _mm_add_epi16(alpha, share);
            sum = _mm_add_epi16(sum, _mm_mullo_epi16(c, share));
        };
        const __m128i c00 = widen(t[0]);
        alpha = _mm_mulhi_epu16(_mm_mulhi_epu16(x0, y0), SpreadAlpha(c00));
        sum = _mm_mullo_epi16(c00, alpha);
        if constexpr (kRight)
            add(t[1], _mm_mulhi_epu16(x1, y0));
        if constexpr (kBelow)
            add(t[2], _mm_mulhi_epu16(x0, y1));
        if constexpr (kRight && kBelow)
            add(t[3], _mm_mulhi_epu16(x1, y1));
        const __m128i alphaLanes = _mm_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
        return Select(alphaLanes, alpha, _mm_srli_epi16(sum, 8));
    }

    // The quads of a span whose pixel i reads the texels from top[i] and the row below:
    // contiguous loads in place of gathers, the caller having checked the texels.
    template <bool kRight, bool kBelow>
    inline void ShadeRowQuads(Pixel* pixel, const uint32_t* top, int32_t quads, const uint32_t* acc,
                              const uint32_t* step, __m128i& colour, __m128i colourStep) const
    {
        const auto load = [](const uint32_t* x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(x)); };
        const auto walk = [](uint32_t from, uint32_t by) {
            return _mm_set_epi32(static_cast<int>(from + 3 * by), static_cast<int>(from + 2 * by),
                                 static_cast<int>(from + by), static_cast<int>(from));
        };
        const __m128i fraction = _mm_set1_epi32(0xFFFE);
        const __m128i one = _mm_set1_epi32(1);
        const __m128i uStep = _mm_set1_epi32(static_cast<int>(step[0] * 4));
        const __m128i vStep = _mm_set1_epi32(static_cast<int>(step[1] * 4));
        __m128i u = walk(acc[0], step[0]);
        __m128i v = walk(acc[1], step[1]);
        for (int32_t q = 0; q < quads; ++q, pixel += 4, top += 4)
        {
            __m128i t[4] = {load(top), {}, {}, {}};
            if constexpr (kRight)
                t[1] = load(top + 1);
            if constexpr (kBelow)
                t[2] = load(top + mWidth);
            if constexpr (kRight && kBelow)
                t[3] = load(top + mWidth + 1);
            const __m128i fx = _mm_add_epi32(_mm_and_si128(u, fraction), one);
            const __m128i fy = _mm_add_epi32(_mm_and_si128(v, fraction), one);
            ShadeTexels(pixel, SampleRowPair<false, kRight, kBelow>(t, fx, fy),
                        SampleRowPair<true, kRight, kBelow>(t, fx, fy), colour, colourStep);
            u = _mm_add_epi32(u, uStep);
            v = _mm_add_epi32(v, vStep);
        }
    }

    // Up to quads quads of a span from acc by step at about a texel a pixel along one texture
    // row, as long as pixel i reads the texels at column (u >> 16) + i of row v >> 16: until a
    // fraction, walking one way, wraps. Returns the quads drawn. The texel columns and rows left
    // out are those every pixel drawn weighs zero.
    inline int32_t ShadeRow(Pixel* pixel, const uint32_t* acc, const uint32_t* step, int32_t quads,
                            __m128i& colour, __m128i colourStep) const
    {
        // The pixels over which a fraction starting at first, moved by drift a pixel, stays put.
        const auto room = [](int64_t first, int64_t drift) -> int64_t {
            return drift < 0 ? first / -drift + 1 : drift > 0 ? (0xFFFF - first) / drift + 1 : INT32_MAX;
        };
        const int64_t uDrift = static_cast<int64_t>(static_cast<int32_t>(step[0])) - 0x10000;
        const int64_t vDrift = static_cast<int32_t>(step[1]);
        const int64_t uFirst = acc[0] & 0xFFFFu, vFirst = acc[1] & 0xFFFFu;
        quads = static_cast<int32_t>(std::min<int64_t>({quads, room(uFirst, uDrift) / 4, room(vFirst, vDrift) / 4}));
        if (quads <= 0)
            return 0;
        const int64_t steps = static_cast<int64_t>(quads) * 4 - 1;
        const int64_t uLast = uFirst + uDrift * steps, vLast = vFirst + vDrift * steps;
        const auto weight = [](int64_t f) { return (static_cast<uint32_t>(f) & 0xFFFEu) + 1; };
        const uint32_t fxMin = weight(std::min(uFirst, uLast)), fxMax = weight(std::max(uFirst, uLast));
        const uint32_t fyMin = weight(std::min(vFirst, vLast)), fyMax = weight(std::max(vFirst, vLast));
        const bool right = ((fxMax * std::max(0x10000u - fyMin, fyMax)) >> 16) != 0;
        const bool below = ((std::max(0x10000u - fxMin, fxMax) * fyMax) >> 16) != 0;
        const uint32_t* top = mBits + static_cast<uint32_t>(static_cast<int32_t>(acc[1]) >> 16) * mWidth +
                              static_cast<uint32_t>(static_cast<int32_t>(acc[0]) >> 16);
        if (right && below)
            ShadeRowRun<true, true>(pixel, top, quads, acc, step, colour, colourStep);
        else if (right)
            ShadeRowRun<true, false>(pixel, top, quads, acc, step, colour, colourStep);
        else if (below)
            ShadeRowRun<false, true>(pixel, top, quads, acc, step, colour, colourStep);
        else
            ShadeRowRun<false, false>(pixel, top, quads, acc, step, colour, colourStep);
        return quads;
    }

    // ShadeRowQuads, pairs of quads in 32-byte registers where the processor has them.
    template <bool kRight, bool kBelow>
    inline void ShadeRowRun(Pixel* pixel, const uint32_t* top, int32_t quads, const uint32_t* acc,
                            const uint32_t* step, __m128i& colour, __m128i colourStep) const
    {
#ifdef LUMO_WIDE_ROWS
        if (mWideRows && quads >= 2)
        {
            const int32_t pairs = quads >> 1;
            ShadeRowOctets<kRight, kBelow>(pixel, top, pairs, acc, step, colour, colourStep);
            if ((quads & 1) == 0)
                return;
            const uint32_t a[2] = {acc[0] + static_cast<uint32_t>(pairs) * 8u * step[0],
                                   acc[1] + static_cast<uint32_t>(pairs) * 8u * step[1]};
            ShadeRowQuads<kRight, kBelow>(pixel + pairs * 8, top + pairs * 8, 1, a, step, colour, colourStep);
            return;
        }
#endif
        ShadeRowQuads<kRight, kBelow>(pixel, top, quads, acc, step, colour, colourStep);
    }

#ifdef LUMO_WIDE_ROWS
    // SampleRowPair of four pixels at once: pixels 0-1 and 4-5 of eight (kHigh: 2-3 and 6-7),
    // each 16-byte half of a register as SampleRowPair's register, from the texels widened the
    // same way (c00, c10, c01, c11) and the pixels' fractions spread over their lanes.
    template <bool kRight, bool kBelow>
    __attribute__((always_inline, target("avx2"))) static __m256i SampleRowWide(__m256i c00, __m256i c10, __m256i c01,
                                                                                __m256i c11, __m256i x1, __m256i y1)
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i x0 = _mm256_sub_epi16(zero, x1);
        const __m256i y0 = _mm256_sub_epi16(zero, y1);
#define LUMO_SPREAD_ALPHA(c) _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF)
        __m256i alpha = _mm256_mulhi_epu16(_mm256_mulhi_epu16(x0, y0), LUMO_SPREAD_ALPHA(c00));
        __m256i sum = _mm256_mullo_epi16(c00, alpha);
#define LUMO_ADD_TEXELS(c, weight)                                                                                     \
    {                                                                                                                  \
        const __m256i share = _mm256_mulhi_epu16(weight, LUMO_SPREAD_ALPHA(c));                                        \
        alpha = _mm256_add_epi16(alpha, share);                                                                        \
        sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(c, share));                                                     \
    }
        if constexpr (kRight)
            LUMO_ADD_TEXELS(c10, _mm256_mulhi_epu16(x1, y0))
        if constexpr (kBelow)
            LUMO_ADD_TEXELS(c01, _mm256_mulhi_epu16(x0, y1))
        if constexpr (kRight && kBelow)
            LUMO_ADD_TEXELS(c11, _mm256_mulhi_epu16(x1, y1))
#undef LUMO_ADD_TEXELS
#undef LUMO_SPREAD_ALPHA
        // Lanes 3 and 7 of each half are the pixels' alphas.
        return _mm256_blend_epi16(_mm256_srli_epi16(sum, 8), alpha, 0x88);
    }

    // ShadeRowQuads two quads at a time: their texels loaded, widened and sampled eight pixels a
    // register, then shaded and stored a quad at a time.
    template <bool kRight, bool kBelow>
    __attribute__((target("avx2"))) void ShadeRowOctets(Pixel* pixel, const uint32_t* top, int32_t pairs, const uint32_t* acc,
                                                        const uint32_t* step, __m128i& colour, __m128i colourStep) const
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i fraction = _mm256_set1_epi32(0xFFFE);
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(acc[0])),
                                     _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(step[0]))));
        __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(acc[1])),
                                     _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(step[1]))));
        const __m256i uStep = _mm256_set1_epi32(static_cast<int>(step[0] * 8));
        const __m256i vStep = _mm256_set1_epi32(static_cast<int>(step[1] * 8));
        const std::ptrdiff_t below = mWidth;
#define LUMO_LOAD(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
        for (int32_t k = 0; k < pairs; ++k, pixel += 8, top += 8)
        {
            const __m256i t00 = LUMO_LOAD(top);
            const __m256i t10 = kRight ? LUMO_LOAD(top + 1) : zero;
            const __m256i t01 = kBelow ? LUMO_LOAD(top + below) : zero;
            const __m256i t11 = kRight && kBelow ? LUMO_LOAD(top + below + 1) : zero;
            const __m256i fx = _mm256_add_epi32(_mm256_and_si256(u, fraction), one);
            const __m256i fy = _mm256_add_epi32(_mm256_and_si256(v, fraction), one);
            // Each pixel's fraction over its four 16-bit lanes, as SpreadPixels does a half at a time.
            const __m256i xLo = _mm256_shufflelo_epi16(fx, _MM_SHUFFLE(2, 2, 0, 0));
            const __m256i xHi = _mm256_shufflehi_epi16(fx, _MM_SHUFFLE(2, 2, 0, 0));
            const __m256i yLo = _mm256_shufflelo_epi16(fy, _MM_SHUFFLE(2, 2, 0, 0));
            const __m256i yHi = _mm256_shufflehi_epi16(fy, _MM_SHUFFLE(2, 2, 0, 0));
            const __m256i lo = SampleRowWide<kRight, kBelow>(
                _mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t10, zero), _mm256_unpacklo_epi8(t01, zero),
                _mm256_unpacklo_epi8(t11, zero), _mm256_unpacklo_epi16(xLo, xLo), _mm256_unpacklo_epi16(yLo, yLo));
            const __m256i hi = SampleRowWide<kRight, kBelow>(
                _mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t10, zero), _mm256_unpackhi_epi8(t01, zero),
                _mm256_unpackhi_epi8(t11, zero), _mm256_unpackhi_epi16(xHi, xHi), _mm256_unpackhi_epi16(yHi, yHi));
            u = _mm256_add_epi32(u, uStep);
            v = _mm256_add_epi32(v, vStep);
            if constexpr (!kMod && !kGlob && std::is_same_v<Format, Format8888>)
            {
                // Eight opaque texture pixels (alpha 240 or more, the colour lanes the samples'
                // own): stored as they are, as ShadeTexels would store each quad.
                const __m256i notAlpha = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll);
                const __m256i least = _mm256_or_si256(_mm256_min_epu16(lo, hi), notAlpha);
                const __m256i faint = _mm256_cmpeq_epi16(_mm256_subs_epu16(least, _mm256_set1_epi16(239)), zero);
                if (_mm256_movemask_epi8(faint) == 0)
                {
                    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel), _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
                    continue;
                }
            }
            ShadeTexels(pixel, _mm256_castsi256_si128(lo), _mm256_castsi256_si128(hi), colour, colourStep);
            ShadeTexels(pixel + 4, _mm256_extracti128_si256(lo, 1), _mm256_extracti128_si256(hi, 1), colour, colourStep);
        }
#undef LUMO_LOAD
    }
#endif

    // The texels of four pixels in 16-bit lanes (pixels 0-1, 2-3), sampled or fetched; acc steps
    // past them.
    template <bool kChecked>
    [[gnu::always_inline]] inline void FetchQuad(uint32_t* acc, const uint32_t* step, __m128i& texelsLo, __m128i& texelsHi) const
    {
        if constexpr (kBil)
        {
            SampleQuad<kChecked>(acc, step, texelsLo, texelsHi);
        }
        else
        {
            // Gathered in registers: four stores read back as one would stall the load.
            const __m128i zero = _mm_setzero_si128();
            uint32_t texel[4];
            for (int i = 0; i < 4; ++i, acc[0] += step[0], acc[1] += step[1])
                texel[i] = FetchTexel<kChecked>(acc[0], acc[1], mBits, mWidth, mTexelCount);
            const __m128i texels = Lanes(texel);
            texelsLo = _mm_unpacklo_epi8(texels, zero);
            texelsHi = _mm_unpackhi_epi8(texels, zero);
        }
    }

    // Returns the lanes written.
    template <bool kChecked>
    inline int ShadeQuad(Pixel* pixel, uint32_t* acc, const uint32_t* step, __m128i& colour, __m128i colourStep) const
    {
        __m128i texelsLo, texelsHi;
        FetchQuad<kChecked>(acc, step, texelsLo, texelsHi);
        return ShadeTexels(pixel, texelsLo, texelsHi, colour, colourStep);
    }

#ifdef LUMO_WIDE_ROWS
    // Pairs of point-sampled quads, each fetched as ShadeQuad fetches it and the two shaded in one
    // register pair: pixels 0-1 and 4-5 in the low one, 2-3 and 6-7 in the high one, every
    // 16-byte half laid out as ShadeTexels lays out its quad, so every lane computes what
    // ShadeTexels does.
    template <bool kChecked>
    __attribute__((target("avx2"))) void ShadeOctets(Pixel* pixel, uint32_t* acc, const uint32_t* step, int32_t pairs,
                                                     __m128i& colour, __m128i colourStep) const
    {
        static_assert(!kBil, "filtered samples are shaded a quad at a time");
        for (int32_t k = 0; k < pairs; ++k, pixel += 8)
        {
            __m128i lo0, hi0, lo1, hi1;
            FetchQuad<kChecked>(acc, step, lo0, hi0);
            FetchQuad<kChecked>(acc, step, lo1, hi1);
            ShadeOctet(pixel, _mm256_set_m128i(lo1, lo0), _mm256_set_m128i(hi1, hi0), colour, colourStep);
        }
    }

    // SpreadAlpha, Factors and Modulate on both halves of a register.
    __attribute__((always_inline, target("avx2"))) static __m256i SpreadAlphaWide(__m256i lanes)
    {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lanes, 0xFF), 0xFF);
    }

    __attribute__((always_inline, target("avx2"))) static __m256i FactorsWide(__m256i first, __m256i second, __m256i global)
    {
        const __m256i high = _mm256_packs_epi32(_mm256_srai_epi32(first, 16), _mm256_srai_epi32(second, 16));
        if constexpr (kGlob)
        {
            const __m256i low = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(first, 16), 16),
                                                   _mm256_srai_epi32(_mm256_slli_epi32(second, 16), 16));
            return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(global, high), _mm256_mulhi_epu16(global, low)), 8);
        }
        else
        {
            return high;
        }
    }

    __attribute__((always_inline, target("avx2"))) static void ModulateWide(__m256i texels, __m256i factors, __m256i& colour,
                                                                           __m256i& alpha)
    {
        if constexpr (!kAlpha)
            texels = _mm256_or_si256(texels, _mm256_set1_epi64x(static_cast<long long>(0x00FF000000000000ull)));
        const __m256i low = _mm256_mullo_epi16(texels, factors);
        const __m256i high = _mm256_mulhi_epu16(texels, factors);
        colour = _mm256_srli_epi16(low, 8);
        alpha = SpreadAlphaWide(_mm256_or_si256(colour, _mm256_slli_epi16(high, 8)));
    }

    // ShadeTexels of eight pixels.
    __attribute__((always_inline, target("avx2"))) inline void ShadeOctet(Pixel* pixel, __m256i texelsLo, __m256i texelsHi,
                                                                         __m128i& colour, __m128i colourStep) const
    {
        const __m256i zero = _mm256_setzero_si256();
        PixelOctet o;
        if constexpr (kAlpha)
        {
            const __m256i faint = _mm256_set1_epi16(8);
            o.mDraw = _mm256_packs_epi16(_mm256_cmpgt_epi16(SpreadAlphaWide(texelsLo), faint),
                                         _mm256_cmpgt_epi16(SpreadAlphaWide(texelsHi), faint));
            if (_mm256_movemask_epi8(o.mDraw) == 0)
            {
                if constexpr (kMod)
                    colour = _mm_add_epi32(colour, _mm_slli_epi32(colourStep, 3));
                return;
            }
        }
        else
        {
            o.mDraw = _mm256_set1_epi32(-1);
        }
        if constexpr (!kMod && !kGlob)
        {
            o.mColourLo = texelsLo;
            o.mColourHi = texelsHi;
            o.mAlphaLo = SpreadAlphaWide(texelsLo);
            o.mAlphaHi = SpreadAlphaWide(texelsHi);
        }
        else
        {
            __m256i factorsLo, factorsHi;
            const __m256i global = _mm256_broadcastsi128_si256(GlobalLanes());
            if constexpr (kMod)
            {
                __m128i c[8];
                c[0] = colour;
                for (int i = 1; i < 8; ++i)
                    c[i] = _mm_add_epi32(c[i - 1], colourStep);
                colour = _mm_add_epi32(c[7], colourStep);
                factorsLo = FactorsWide(_mm256_set_m128i(c[4], c[0]), _mm256_set_m128i(c[5], c[1]), global);
                factorsHi = FactorsWide(_mm256_set_m128i(c[6], c[2]), _mm256_set_m128i(c[7], c[3]), global);
            }
            else
            {
                factorsLo = factorsHi = global;
            }
            ModulateWide(texelsLo, factorsLo, o.mColourLo, o.mAlphaLo);
            ModulateWide(texelsHi, factorsHi, o.mColourHi, o.mAlphaHi);
        }
        const __m256i limit = _mm256_set1_epi16(239);
        const __m256i blendLo = _mm256_cmpeq_epi16(_mm256_subs_epu16(o.mAlphaLo, limit), zero);
        const __m256i blendHi = _mm256_cmpeq_epi16(_mm256_subs_epu16(o.mAlphaHi, limit), zero);
        o.mOpaque = _mm256_xor_si256(_mm256_packs_epi16(blendLo, blendHi), _mm256_set1_epi32(-1));
        Format::template StoreOctet<kBil>(pixel, o);
    }
#endif

    // Four sampled texels in 16-bit lanes (pixels 0-1, 2-3) modulated, blended and stored.
    [[gnu::always_inline]] inline int ShadeTexels(Pixel* pixel, __m128i texelsLo, __m128i texelsHi, __m128i& colour, __m128i colourStep) const
    {
        const __m128i zero = _mm_setzero_si128();
        PixelQuad q;
        if constexpr (kAlpha)
        {
            const __m128i faint = _mm_set1_epi16(8);
            q.mDraw = _mm_packs_epi16(_mm_cmpgt_epi16(SpreadAlpha(texelsLo), faint),
                                      _mm_cmpgt_epi16(SpreadAlpha(texelsHi), faint));
            // Clear texture around a sprite: nothing to shade.
            if (_mm_movemask_epi8(q.mDraw) == 0)
            {
                if constexpr (kMod)
                    colour = _mm_add_epi32(colour, _mm_slli_epi32(colourStep, 2));
                return 0;
            }
        }
        else
        {
            q.mDraw = _mm_set1_epi32(-1);
        }
        if constexpr (!kMod && !kGlob)
        {
            q.mColourLo = texelsLo;
            q.mColourHi = texelsHi;
            q.mAlphaLo = SpreadAlpha(texelsLo);
            q.mAlphaHi = SpreadAlpha(texelsHi);
        }
        else
        {
            __m128i factorsLo, factorsHi;
            if constexpr (kMod)
            {
                const __m128i c1 = _mm_add_epi32(colour, colourStep);
                const __m128i c2 = _mm_add_epi32(c1, colourStep);
                const __m128i c3 = _mm_add_epi32(c2, colourStep);
                factorsLo = Factors(colour, c1);
                factorsHi = Factors(c2, c3);
                colour = _mm_add_epi32(c3, colourStep);
            }
            else
            {
                factorsLo = factorsHi = GlobalLanes();
            }
            // Without texture alpha the source alpha is the factor's times 255.
            const __m128i opaqueAlpha = _mm_set1_epi64x(static_cast<long long>(0x00FF000000000000ull));
            Modulate(kAlpha ? texelsLo : _mm_or_si128(texelsLo, opaqueAlpha), factorsLo, q.mColourLo, q.mAlphaLo);
            Modulate(kAlpha ? texelsHi : _mm_or_si128(texelsHi, opaqueAlpha), factorsHi, q.mColourHi, q.mAlphaHi);
        }

        const __m128i limit = _mm_set1_epi16(239);
        const __m128i blendLo = _mm_cmpeq_epi16(_mm_subs_epu16(q.mAlphaLo, limit), zero);
        const __m128i blendHi = _mm_cmpeq_epi16(_mm_subs_epu16(q.mAlphaHi, limit), zero);
        q.mOpaque = _mm_xor_si128(_mm_packs_epi16(blendLo, blendHi), _mm_set1_epi32(-1));
        return Format::template StoreQuad<kBil>(pixel, q);
    }
#endif
};

// --- Scan conversion ---------------------------------------------------------------------------
// Positions follow the 16.16 rules bit for bit. They are also computed exactly; when an exact
// value does not fit where the rules keep it (nearly flat edges, extents beyond 32767 pixels,
// very tall triangles), the triangle's spans are clamped to its corners' columns.

inline int32_t RowOf(int32_t y)
{
    return static_cast<int32_t>((static_cast<int64_t>(y) + 0xFFFF) >> 16);
}

inline int64_t Reciprocal48(int64_t d)
{
    return (int64_t(1) << 48) / d;
}

// (a x b) >> shift kept to its low 32 bits; notes when the exact value does not fit in 32 bits.
inline int32_t MulShiftChecked(int64_t a, int64_t b, int shift, bool& inexact)
{
    __int128 exact = (static_cast<__int128>(a) * b) >> shift;
    if (exact < INT32_MIN || exact > INT32_MAX)
        inexact = true;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned __int128>(exact)));
}

// (a x b) >> shift over a 64-bit product, low 32 bits kept: attributes wrap as the rules say.
inline uint32_t MulShiftWrap(int64_t a, int64_t b, int shift)
{
    uint64_t product = static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
    return static_cast<uint32_t>(static_cast<int64_t>(product) >> shift);
}

inline int32_t Narrow(int64_t value, bool& inexact)
{
    if (value < INT32_MIN || value > INT32_MAX)
        inexact = true;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Bilinear span ends of this many pixels or more shade as a quad rather than one by one; point
// sampled ones as the format says.
constexpr int32_t kBilinearQuadTail = 2;

template <class Stages>
constexpr bool QuadTail(int32_t count)
{
#ifdef __SSE2__
    return Stages::kQuads && (count & 3) >= (Stages::kBil ? kBilinearQuadTail : Stages::Policy::kQuadTail);
#else
    return false;
#endif
}

// One span of count pixels. Everything the loop reads is copied in, so that neither the pixel
// stores nor the caller's state keep the constants and accumulators out of registers.
template <bool kChecked, bool kQuadsExact, bool kWide = false, class Stages>
[[gnu::always_inline]] inline void DrawSpan(const Stages& stages, typename Stages::Pixel* pixel, const uint32_t* acc, const uint32_t* dcdx,
              int32_t count)
{
    constexpr int N = Stages::kCount;
    const Stages local = stages;
    uint32_t a[N > 0 ? N : 1], step[N > 0 ? N : 1];
    #pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
    {
        a[k] = acc[k];
        step[k] = dcdx[k];
    }
#ifdef __SSE2__
    if constexpr (Stages::kQuads && kQuadsExact)
    {
        __m128i colour = _mm_setzero_si128(), colourStep = _mm_setzero_si128();
        if constexpr (Stages::kMod)
        {
            colour = Stages::ColourLanes(a);
            colourStep = Stages::ColourLanes(step);
        }
        const int32_t quads = count >> 2;
        int32_t q = 0;
#ifdef LUMO_WIDE_ROWS
        // Formats that store eight pixels at once shade quads two at a time; for the others the
        // two halves' stores cost what the wider shading saves.
        if constexpr (kWide && !Stages::kBil && HasStoreOctet<typename Stages::Policy>::value)
        {
            const int32_t pairs = quads >> 1;
            local.template ShadeOctets<kChecked>(pixel, a, step, pairs, colour, colourStep);
            q = pairs * 2;
            pixel += pairs * 8;
        }
#endif
        while (q < quads)
        {
            // Along one texture row at about a texel a pixel the texels lie side by side; the
            // quad where the fraction wraps takes the general path.
            if constexpr (Stages::kBil && !kChecked)
            {
                if (step[0] - 0xFF00u <= 0x200u && step[1] + 0x100u <= 0x200u)
                {
                    const int32_t run = local.ShadeRow(pixel, a, step, quads - q, colour, colourStep);
                    q += run;
                    pixel += run * 4;
                    a[0] += static_cast<uint32_t>(run) * 4u * step[0];
                    a[1] += static_cast<uint32_t>(run) * 4u * step[1];
                    if (q == quads)
                        break;
                }
            }
            local.template ShadeQuad<kChecked>(pixel, a, step, colour, colourStep);
            ++q;
            pixel += 4;
        }
        count -= quads * 4;
        // A filtered sample, or a blend with a divide, costs more than a quad's other stages:
        // the last pixels shade as a quad of their own, copied out and the drawn ones back. The
        // caller checked the texels of the whole last quad; the lanes past the span are dropped.
        if (QuadTail<Stages>(count))
        {
            typename Stages::Pixel spare[4] = {};
            for (int32_t i = 0; i < count; ++i)
                spare[i] = pixel[i];
            const int drawn = local.template ShadeQuad<kChecked>(spare, a, step, colour, colourStep);
            for (int32_t i = 0; i < count; ++i)
                if (drawn & (1 << i))
                    pixel[i] = spare[i];
            return;
        }
#pragma GCC unroll 8
        for (int k = Stages::kColour; k < N; ++k)
            a[k] += step[k] * static_cast<uint32_t>(quads * 4);
    }
#endif
    if constexpr (Stages::kTex && !Stages::kBil && !Stages::kAlpha && !Stages::kMod && !Stages::kGlob && !kChecked)
    {
        // Opaque copies along one texture row: the row is found once.
        if (step[1] == 0)
        {
            const uint32_t* texels = local.mBits + (a[1] >> 16) * local.mWidth;
            uint32_t u = a[0];
            for (int32_t i = 0; i < count; ++i, u += step[0])
                pixel[i] = Stages::Policy::Opaque(texels[u >> 16]);
            return;
        }
    }
    for (int32_t i = 0; i < count; ++i, ++pixel)
    {
        local.template operator()<kChecked>(pixel, a);
        #pragma GCC unroll 8
        for (int k = 0; k < N; ++k)
            a[k] += step[k];
    }
}

// Spans of colours the quads cannot carry exactly are shaded one pixel at a time; chosen per
// span, outside the pixel loops.
// kWide: the span is drawn inside a routine compiled for 32-byte vectors.
template <bool kChecked, bool kWide = false, class Stages>
[[gnu::always_inline]] inline void DrawSpanOf(const Stages& stages, typename Stages::Pixel* pixel, const uint32_t* acc,
                                              const uint32_t* dcdx, int32_t count)
{
    if (stages.mQuadsExact)
        DrawSpan<kChecked, true, kWide>(stages, pixel, acc, dcdx, count);
    else
        DrawSpan<kChecked, false, kWide>(stages, pixel, acc, dcdx, count);
}

// The stages of a routine with its texture and global colour.
template <class Stages>
Stages MakeStages(const RasterTexture* texture, const RasterColor* colour)
{
    Stages stages;
    if constexpr (Stages::kTex)
    {
        stages.mBits = texture->mBits;
        stages.mWidth = static_cast<uint32_t>(texture->mWidth);
        stages.mTexelCount = texture->mTexelCount;
    }
#ifdef LUMO_WIDE_ROWS
    if constexpr (Stages::kBil)
        stages.mWideRows = Platform::HasWideVectors();
#endif
    if constexpr (Stages::kGlob)
    {
        stages.mGlobA = static_cast<uint32_t>(colour->mA);
        stages.mGlobR = static_cast<uint32_t>(colour->mR);
        stages.mGlobG = static_cast<uint32_t>(colour->mG);
        stages.mGlobB = static_cast<uint32_t>(colour->mB);
        stages.mQuadsExact = stages.mGlobA <= 255 && stages.mGlobR <= 255 && stages.mGlobG <= 255 && stages.mGlobB <= 255;
    }
    return stages;
}

// A rectangle of whole texels, one a pixel and each centred on its pixel: every row is one span
// along a texture row, at the texel centres, shaded by the stages of the routine whose triangles
// would cover it. The triangles' own walk lands on the same texels; it only splits the rows.
template <class Format, int Flags>
void DrawTexelRectT(void* destination, uint32_t pitch, const RasterTexture* texture, const RasterColor* colour,
                    const RasterRect& rect)
{
    using Stages = PixelStages<Format, Flags>;
    static_assert(Stages::kTex && !Stages::kBil && !Stages::kMod, "whole texels, without vertex colour");
    const Stages stages = MakeStages<Stages>(texture, colour);
    const ptrdiff_t rowPitch = static_cast<ptrdiff_t>(pitch >> Format::kPitchShift);
    typename Format::Pixel* row =
        static_cast<typename Format::Pixel*>(destination) + static_cast<ptrdiff_t>(rect.mY) * rowPitch + rect.mX;
    const uint32_t step[2] = {0x10000u, 0u};
    const int32_t fetched = QuadTail<Stages>(rect.mWidth) ? (rect.mWidth + 3) & ~3 : rect.mWidth;
    for (int32_t k = 0; k < rect.mHeight; ++k, row += rowPitch)
    {
        const uint32_t acc[2] = {(static_cast<uint32_t>(rect.mSrcX) << 16) + 0x8000u,
                                 (static_cast<uint32_t>(rect.mSrcY + k) << 16) + 0x8000u};
        if (stages.SpanInRange(acc[0], acc[1], step[0], step[1], fetched))
            DrawSpanOf<false>(stages, row, acc, step, rect.mWidth);
        else
            DrawSpanOf<true>(stages, row, acc, step, rect.mWidth);
    }
}

// Up to this many rows the 16.16 edge walk stays within a quarter pixel of the true edge.
constexpr int32_t kExactRowLimit = 8192;

// Draws the rows firstRow <= y < endRow of the triangle and no other: the walk steps over the rows
// outside by multiplying its 32-bit steps, which wrap as the row-by-row sums do, so a row drawn
// here holds the pixels the whole triangle gives it. Bands of one triangle can then be drawn apart.
template <class Format, int Flags, bool kWide>
[[gnu::always_inline]] inline void DrawTriangleRowsBody(const RasterVertex* vertices, void* destination, uint32_t pitch,
                                                        const RasterTexture* texture, const RasterColor* colour,
                                                        int32_t firstRow, int32_t endRow)
{
    using Stages = PixelStages<Format, Flags>;
    using Pixel = typename Format::Pixel;
    constexpr int N = Stages::kCount;
    constexpr int C = Stages::kColour;

    Stages stages = MakeStages<Stages>(texture, colour);

    // 1. Sort by y; only strict comparisons swap, so equal rows keep their record order.
    const RasterVertex* p = &vertices[0];
    const RasterVertex* q = &vertices[1];
    const RasterVertex* r = &vertices[2];
    if (p->mY > q->mY)
        std::swap(p, q);
    if (q->mY > r->mY)
        std::swap(q, r);
    if (p->mY > q->mY)
        std::swap(p, q);
    const RasterVertex* corner[3] = {p, q, r}; // T, M, B

    // 2. Rows.
    int32_t yT = RowOf(p->mY);
    int32_t yB = RowOf(r->mY);
    if (yT == yB || yB <= firstRow || yT >= endRow)
        return;
    int32_t yM = RowOf(q->mY);

    // Attributes per corner. Untextured global colour scales the corners for this triangle only.
    int32_t attr[3][N > 0 ? N : 1];
    for (int k = 0; k < 3; ++k)
    {
        const RasterVertex& v = *corner[k];
        if constexpr (Stages::kTex)
        {
            attr[k][0] = v.mU;
            attr[k][1] = v.mV;
        }
        if constexpr (Stages::kMod)
        {
            if constexpr (!Stages::kTex && Stages::kGlob)
            {
                attr[k][C] = static_cast<int32_t>((static_cast<uint32_t>(v.mA) * stages.mGlobA) >> 8);
                attr[k][C + 1] = static_cast<int32_t>((static_cast<uint32_t>(v.mR) * stages.mGlobR) >> 8);
                attr[k][C + 2] = static_cast<int32_t>((static_cast<uint32_t>(v.mG) * stages.mGlobG) >> 8);
                attr[k][C + 3] = static_cast<int32_t>((static_cast<uint32_t>(v.mB) * stages.mGlobB) >> 8);
            }
            else
            {
                attr[k][C] = v.mA;
                attr[k][C + 1] = v.mR;
                attr[k][C + 2] = v.mG;
                attr[k][C + 3] = v.mB;
            }
            for (int c = C; c < C + 4; ++c)
                stages.mQuadsExact = stages.mQuadsExact && static_cast<uint32_t>(attr[k][c]) <= 0xFFFFFFu;
        }
    }

    const int64_t tx = p->mX, ty = p->mY, mx = q->mX, my = q->mY, bx = r->mX, by = r->mY;
    bool inexact = yB - yT > kExactRowLimit;

    // 3. Long edge.
    int64_t kL = Reciprocal48(by - ty);
    Narrow(by - ty, inexact);
    int32_t dxL = MulShiftChecked(Narrow(bx - tx, inexact), kL, 32, inexact);
    uint32_t dcL[N > 0 ? N : 1];
    #pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
        dcL[k] = MulShiftWrap(static_cast<int32_t>(static_cast<uint32_t>(attr[2][k]) - static_cast<uint32_t>(attr[0][k])),
                              kL, 32);

    // 4. No width at the middle vertex: nothing to draw.
    int32_t xMid = Narrow(tx + ((static_cast<int64_t>(dxL) * (my - ty)) >> 16), inexact);
    if (q->mX == xMid)
        return;

    // 5. Prestep of the long edge to the first row.
    int32_t pre = Narrow((static_cast<int64_t>(yT) * 65536) - ty, inexact);
    uint32_t xL = static_cast<uint32_t>(Narrow(tx + ((static_cast<int64_t>(dxL) * pre) >> 16), inexact));
    uint32_t cL[N > 0 ? N : 1];
    #pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
        cL[k] = static_cast<uint32_t>(attr[0][k]) +
                static_cast<uint32_t>((static_cast<int64_t>(static_cast<int32_t>(dcL[k])) * pre) >> 16);

    // 6. Span gradients, fixed for the triangle.
    int64_t width = mx - xMid;
    Narrow(width, inexact);
    int64_t kW = Reciprocal48(width);
    uint32_t dcdx[N > 0 ? N : 1];
    #pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
    {
        int64_t bracket = static_cast<int64_t>(attr[1][k]) - attr[0][k] -
                          ((static_cast<int64_t>(static_cast<int32_t>(dcL[k])) * (my - ty)) >> 16);
        dcdx[k] = MulShiftWrap(bracket, kW, 32);
    }

    // 7. The long edge is on the left when the middle vertex lies right of it.
    const bool longLeft = xMid < q->mX;

    // Columns of the corners, for triangles whose positions could not be kept exactly.
    int64_t minX = std::min(tx, std::min(mx, bx));
    int64_t maxX = std::max(tx, std::max(mx, bx));
    const int64_t firstColumn = (minX + 0xFFFF) >> 16;
    const int64_t endColumn = (maxX + 0xFFFF) >> 16;

    // 8. First row.
    const ptrdiff_t rowPitch = static_cast<ptrdiff_t>(pitch >> Format::kPitchShift);
    Pixel* row = static_cast<Pixel*>(destination) + static_cast<ptrdiff_t>(yT) * rowPitch;

    // n rows on, as n single steps would leave the walk.
    // Both walks are inlined, so that each is compiled for the processor its caller is.
    auto stepRows = [&](int32_t n, uint32_t& xS, int32_t dxS) __attribute__((always_inline)) {
        const uint32_t times = static_cast<uint32_t>(n);
        xL += times * static_cast<uint32_t>(dxL);
        #pragma GCC unroll 8
        for (int k = 0; k < N; ++k)
            cL[k] += times * dcL[k];
        xS += times * static_cast<uint32_t>(dxS);
        row += static_cast<ptrdiff_t>(n) * rowPitch;
    };

    auto drawRows = [&](int32_t top, int32_t rows, uint32_t xS, int32_t dxS, bool clamp) __attribute__((always_inline)) {
        const int32_t skipped = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(firstRow) - top, 0, rows));
        const int32_t drawn = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(endRow) - top, skipped, rows));
        if (skipped > 0)
            stepRows(skipped, xS, dxS);
        for (int32_t n = drawn - skipped; n > 0; --n)
        {
            uint32_t left = longLeft ? xL : xS;
            uint32_t right = longLeft ? xS : xL;
            uint32_t xs = (left + 0xFFFFu) & 0xFFFF0000u;
            int32_t count;
            int32_t column;
            if (!clamp)
            {
                uint32_t xe = (right + 0xFFFFu) & 0xFFFF0000u;
                count = static_cast<int32_t>(xe - xs) >> 16;
                column = static_cast<int32_t>(xs) >> 16;
            }
            else
            {
                int64_t first = std::max<int64_t>((static_cast<int64_t>(static_cast<int32_t>(left)) + 0xFFFF) >> 16,
                                                  firstColumn);
                int64_t end = std::min<int64_t>((static_cast<int64_t>(static_cast<int32_t>(right)) + 0xFFFF) >> 16,
                                                endColumn);
                count = end > first ? static_cast<int32_t>(end - first) : 0;
                column = static_cast<int32_t>(first);
                xs = static_cast<uint32_t>(column) << 16;
            }
            if (count > 0)
            {
                int32_t off = static_cast<int32_t>(xs - xL);
                uint32_t acc[N > 0 ? N : 1];
                #pragma GCC unroll 8
                for (int k = 0; k < N; ++k)
                    acc[k] = cL[k] + static_cast<uint32_t>((static_cast<int64_t>(static_cast<int32_t>(dcdx[k])) * off) >> 16);
                if constexpr (Stages::kBil)
                {
                    acc[0] -= 0x8000u;
                    acc[1] -= 0x8000u;
                }
                Pixel* pixel = row + column;
                if constexpr (Stages::kTex)
                {
                    // A span ending in a whole quad has the last one's texels checked too.
                    const int32_t fetched = QuadTail<Stages>(count) ? (count + 3) & ~3 : count;
                    if (stages.SpanInRange(acc[0], acc[1], dcdx[0], dcdx[1], fetched))
                        DrawSpanOf<false, kWide>(stages, pixel, acc, dcdx, count);
                    else
                        DrawSpanOf<true, kWide>(stages, pixel, acc, dcdx, count);
                }
                else
                {
                    DrawSpanOf<true, kWide>(stages, pixel, acc, dcdx, count);
                }
            }
            xL += static_cast<uint32_t>(dxL);
            #pragma GCC unroll 8
            for (int k = 0; k < N; ++k)
                cL[k] += dcL[k];
            xS += static_cast<uint32_t>(dxS);
            row += rowPitch;
        }
        if (rows > drawn)
            stepRows(rows - drawn, xS, dxS);
    };

    // 9. Upper half, from T to M; 10. lower half, from M to B, the long edge carrying on. One
    // loop, so that the row walk is inlined once.
    for (int half = 0; half < 2; ++half)
    {
        const int32_t top = half == 0 ? yT : yM;
        const int32_t rows = half == 0 ? yM - yT : yB - yM;
        if (rows <= 0)
            continue;
        bool halfInexact = inexact;
        int32_t dxS;
        uint32_t xS;
        if (half == 0)
        {
            dxS = MulShiftChecked(Narrow(mx - tx, halfInexact), Reciprocal48(my - ty), 32, halfInexact);
            xS = static_cast<uint32_t>(Narrow(tx + ((static_cast<int64_t>(dxS) * pre) >> 16), halfInexact));
        }
        else
        {
            dxS = MulShiftChecked(Narrow(bx - mx, halfInexact), Reciprocal48(by - my), 32, halfInexact);
            int64_t preM = (static_cast<int64_t>(yM) * 65536) - my;
            xS = static_cast<uint32_t>(Narrow(mx + ((preM * dxS) >> 16), halfInexact));
        }
        drawRows(top, rows, xS, dxS, halfInexact);
    }
}

#ifdef LUMO_WIDE_ROWS
// The same routine for processors with 32-byte vectors: everything it calls compiled into it for
// them, and its point-sampled quads shaded two at a time, each pixel by the same integer steps.
template <class Format, int Flags>
__attribute__((target("avx2"), flatten, noinline)) void DrawTriangleRowsWideT(
    const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
    const RasterColor* colour, int32_t firstRow, int32_t endRow)
{
    DrawTriangleRowsBody<Format, Flags, true>(vertices, destination, pitch, texture, colour, firstRow, endRow);
}
#endif

// Not inlined, so that the routines that draw every row call this one rather than copy it.
template <class Format, int Flags>
[[gnu::noinline]] void DrawTriangleRowsT(const RasterVertex* vertices, void* destination, uint32_t pitch,
                                         const RasterTexture* texture, const RasterColor* colour, int32_t firstRow,
                                         int32_t endRow)
{
#ifdef LUMO_WIDE_ROWS
    // Plain copies and filtered routines were measured no faster in it: they keep the baseline.
    if constexpr (PixelStages<Format, Flags>::kQuads && !PixelStages<Format, Flags>::kBil)
    {
        if (Platform::HasWideVectors())
        {
            DrawTriangleRowsWideT<Format, Flags>(vertices, destination, pitch, texture, colour, firstRow, endRow);
            return;
        }
    }
#endif
    DrawTriangleRowsBody<Format, Flags, false>(vertices, destination, pitch, texture, colour, firstRow, endRow);
}

template <class Format, int Flags>
void DrawTriangleT(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
                   const RasterColor* colour)
{
    DrawTriangleRowsT<Format, Flags>(vertices, destination, pitch, texture, colour, INT32_MIN, INT32_MAX);
}

inline void DrawNoRows(const RasterVertex*, void*, uint32_t, const RasterTexture*, const RasterColor*, int32_t, int32_t) {}

// The band routine of a table offset (0..31) in a format's block, as the triangle table holds it:
// untextured offsets without vertex colour draw nothing, the others look at global colour only;
// the opaque textured ones come from OpaqueFormat.
template <class Format, class OpaqueFormat, int kOffset>
constexpr TriangleBandRoutine BandRoutineAt()
{
    if constexpr (kOffset == 16 || kOffset == 17)
        return &DrawTriangleRowsT<OpaqueFormat, kOffset>;
    else if constexpr (kOffset >= 16)
        return &DrawTriangleRowsT<Format, kOffset>;
    else if constexpr ((kOffset & 4) == 0)
        return &DrawNoRows;
    else
        return &DrawTriangleRowsT<Format, 4 | (kOffset & 2)>;
}

template <class Format, class OpaqueFormat, int... kOffsets>
TriangleBandRoutine BandRoutineOf(int offset, std::integer_sequence<int, kOffsets...>)
{
    static constexpr TriangleBandRoutine kTable[] = {BandRoutineAt<Format, OpaqueFormat, kOffsets>()...};
    return offset >= 0 && offset < static_cast<int>(sizeof...(kOffsets)) ? kTable[offset] : nullptr;
}

template <class Format, class OpaqueFormat = Format>
TriangleBandRoutine BandRoutineOf(int offset)
{
    return BandRoutineOf<Format, OpaqueFormat>(offset, std::make_integer_sequence<int, 32>());
}
} // namespace RasterDetail
} // namespace Lumo

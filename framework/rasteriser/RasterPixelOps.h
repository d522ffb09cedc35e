#pragma once

#include "framework/rasteriser/PixelMath.h"

#include <algorithm>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Per-pixel building blocks of the fill routines: texel fetches, modulation and the blends of each
// destination format. All arithmetic is unsigned 32-bit and truncating, as the stored pixels
// depend on every dropped bit.
namespace Lumo
{
// Floor of a 16.16 number: the fraction bits cleared, which rounds toward minus infinity.
inline int32_t FloorFixed(int32_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFF0000u);
}

// Point fetch: the texel at (u >> 16, v >> 16) read as unsigned, 0 when the wrapped index falls
// outside the texture.
// kChecked false: the caller has made sure the index is inside the texture.
template <bool kChecked = true>
inline uint32_t FetchTexel(uint32_t u, uint32_t v, const uint32_t* bits, uint32_t width, uint32_t texelCount)
{
    uint32_t index = (v >> 16) * width + (u >> 16);
    if constexpr (kChecked)
        return index < texelCount ? bits[index] : 0u;
    else
        return bits[index];
}

// Four texels around (su, sv) (already moved back by half a texel), each weighted by its share
// and its alpha. The colour comes out multiplied by alpha, the summed alpha in the top byte. The
// texture is one array: neighbours past a row's end are texels of the next row. kChecked false:
// the caller has made sure all four lie inside the texture.
template <bool kChecked = true>
inline uint32_t SampleBilinear(uint32_t su, uint32_t sv, const uint32_t* bits, uint32_t width, uint32_t texelCount)
{
    uint32_t fu = su & 0xFFFF0000u;
    uint32_t fv = sv & 0xFFFF0000u;
    uint32_t cx = static_cast<uint32_t>(static_cast<int32_t>(fu) >> 16);
    uint32_t cy = static_cast<uint32_t>(static_cast<int32_t>(fv) >> 16);
    uint32_t i = cy * width + cx;
    auto fetch = [&](uint32_t index) {
        if constexpr (kChecked)
            return index < texelCount ? bits[index] : 0u;
        else
            return bits[index];
    };
    uint32_t t00 = fetch(i);
    uint32_t t10 = fetch(i + 1);
    uint32_t t01 = fetch(i + width);
    uint32_t t11 = fetch(i + width + 1);
    // The forced low bit keeps every weight product inside 32 bits.
    uint32_t fx = ((su - fu) & 0xFFFEu) + 1;
    uint32_t fy = ((sv - fv) & 0xFFFEu) + 1;
    uint32_t w00 = ((0x10000u - fx) * (0x10000u - fy)) >> 16;
    uint32_t w10 = (fx * (0x10000u - fy)) >> 16;
    uint32_t w01 = ((0x10000u - fx) * fy) >> 16;
    uint32_t w11 = (fx * fy) >> 16;
    w00 = (w00 * (t00 >> 24)) >> 16;
    w10 = (w10 * (t10 >> 24)) >> 16;
    w01 = (w01 * (t01 >> 24)) >> 16;
    w11 = (w11 * (t11 >> 24)) >> 16;
    uint32_t alpha = w00 + w10 + w01 + w11;
    // Weights sum to at most 254, so red and blue share one product without spilling.
    uint32_t rb = (t00 & 0xFF00FFu) * w00 + (t10 & 0xFF00FFu) * w10 + (t01 & 0xFF00FFu) * w01 +
                  (t11 & 0xFF00FFu) * w11;
    uint32_t g = (t00 & 0xFF00u) * w00 + (t10 & 0xFF00u) * w10 + (t01 & 0xFF00u) * w01 + (t11 & 0xFF00u) * w11;
    return (alpha << 24) | ((rb >> 8) & 0xFF00FFu) | ((g >> 8) & 0xFF00u);
}

// Each colour channel times its factor, shifted right by 8 and kept to its byte; alpha dropped.
inline uint32_t ModulateColor(uint32_t colour, uint32_t mr, uint32_t mg, uint32_t mb)
{
    return ((((colour & 0xFF0000u) * mr) & 0xFF000000u) | (((colour & 0xFF00u) * mg) & 0xFF0000u) |
            (((colour & 0xFFu) * mb) & 0xFF00u)) >>
           8;
}

namespace RasterDetail
{
// floor(y / d) for y < 2^24 and a coverage d in 1..256.
inline uint32_t DivideByCoverage(uint32_t y, uint32_t d) { return PixelMath::DivSmall(y, d); }
} // namespace RasterDetail

// Source over an ARGB destination that has alpha of its own. sa is the source alpha (0..239);
// a straight source is scaled by sa here, a premultiplied one arrives scaled. The coverage D
// is 0 only for sa 0 over alpha 0: there is nothing to draw, so the pixel stays. A
// premultiplied quotient can reach 256 over faint destinations and is held at 255.
inline uint32_t BlendOver(uint32_t colour, uint32_t sa, bool premultiplied, uint32_t destination)
{
    uint32_t da = destination >> 24;
    uint32_t coverage = 256 - (((256 - da) * (256 - sa)) >> 8);
    if (coverage == 0)
        return destination;
    uint32_t keep = 256 - sa;
    uint32_t result = (coverage - 1) << 24;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        uint32_t c = (colour >> shift) & 0xFF;
        uint32_t source = premultiplied ? c << 8 : ((c * sa) >> 8) << 8;
        uint32_t d = (((destination >> shift) & 0xFF) * da) >> 8;
        uint32_t q = RasterDetail::DivideByCoverage(d * keep + source, coverage);
        result |= std::min(q, 255u) << shift;
    }
    return result;
}

// The straight colour scaled by sa, red and blue in one product.
inline uint32_t ScaleColor(uint32_t colour, uint32_t sa)
{
    return ((((colour & 0xFF00FFu) * sa) >> 8) & 0xFF00FFu) | ((((colour & 0xFF00u) * sa) >> 8) & 0xFF00u);
}

#ifdef __SSE2__
// The bytes of a word times k (below 256), each product shifted right by 8: one 16-bit lane a
// byte, whose products stay below 2^16, so every lane is the scalar channel exactly.
inline __m128i ScaleBytes(uint32_t word, uint32_t k)
{
    const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128());
    const __m128i factor = _mm_set1_epi16(static_cast<short>(k));
    return _mm_srli_epi16(_mm_mullo_epi16(bytes, factor), 8);
}
#endif

// Source over a destination without alpha: the premultiplied source term plus the destination
// weighted by 255 - sa, each floored. Channels never carry; the top byte is written as 0xFF.
inline uint32_t BlendOverRgb(uint32_t source, uint32_t sa, uint32_t destination)
{
    uint32_t keep = 255 - sa;
#ifdef __SSE2__
    // The three weighted channels are below 256, so packing them back loses nothing; the
    // source is added as a word, carries and all.
    const __m128i kept = ScaleBytes(destination & 0xFFFFFFu, keep);
    return 0xFF000000u | (source + static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(kept, kept))));
#else
    uint32_t rb = (((destination & 0xFF00FFu) * keep) >> 8) & 0xFF00FFu;
    uint32_t g = (((destination & 0xFF00u) * keep) >> 8) & 0xFF00u;
    return 0xFF000000u | (source + rb + g);
#endif
}

// BlendOverRgb of the straight colour scaled by sa (below 240). Each channel's two terms sum
// to less than 255, so no channel carries into the next.
inline uint32_t BlendStraightRgb(uint32_t colour, uint32_t sa, uint32_t destination)
{
#ifdef __SSE2__
    const __m128i sum = _mm_add_epi16(ScaleBytes(colour & 0xFFFFFFu, sa), ScaleBytes(destination & 0xFFFFFFu, 255 - sa));
    return 0xFF000000u | static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
#else
    return BlendOverRgb(ScaleColor(colour, sa), sa, destination);
#endif
}


inline uint32_t Pack565(uint32_t colour)
{
    return ((colour >> 8) & 0xF800u) | ((colour >> 5) & 0x07E0u) | ((colour >> 3) & 0x001Fu);
}

inline uint32_t Pack555(uint32_t colour)
{
    return ((colour >> 9) & 0x7C00u) | ((colour >> 6) & 0x03E0u) | ((colour >> 3) & 0x001Fu);
}

// Each field of a 16-bit word times k / 32, floored, red and blue in one product.
inline uint32_t Weight565(uint32_t destination, uint32_t k)
{
    return ((((destination & 0xF81Fu) * k) >> 5) & 0xF81Fu) | ((((destination & 0x07E0u) * k) >> 5) & 0x07E0u);
}

inline uint32_t Weight555(uint32_t destination, uint32_t k)
{
    return ((((destination & 0x7C1Fu) * k) >> 5) & 0x7C1Fu) | ((((destination & 0x03E0u) * k) >> 5) & 0x03E0u);
}
} // namespace Lumo

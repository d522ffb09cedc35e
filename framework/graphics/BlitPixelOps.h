#pragma once

#include "framework/rasteriser/PixelMath.h"

#include <cstdint>

// The blend arithmetic of the memory-image blitters, one function per formula so that every
// family of blits composes the same pieces. All of it is unsigned 32-bit and truncating: images
// composed in memory depend on every dropped bit.
namespace Lumo
{
namespace BlitOps
{
inline uint32_t AlphaOf(uint32_t p) { return p >> 24; }
inline uint32_t RedOf(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t GreenOf(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t BlueOf(uint32_t p) { return p & 0xFF; }
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

using PixelMath::Div255;
using PixelMath::DivSmall;

// The alpha after laying an effective alpha a over a destination alpha dA.
inline uint32_t OverAlpha(uint32_t dA, uint32_t a) { return dA + Div255((255 - dA) * a); }

// The source's share of the mix (0..255) once the result has alpha overA (never 0 when a > 0).
inline uint32_t SourceWeight(uint32_t a, uint32_t overA) { return DivSmall(a * 255, overA); }

// The alpha after the blend and the source weight; onto an opaque destination they are 255 and a,
// which saves the division.
inline void OverShares(uint32_t dA, uint32_t a, uint32_t& overA, uint32_t& w)
{
    if (dA == 255)
    {
        overA = 255;
        w = a;
        return;
    }
    overA = OverAlpha(dA, a);
    w = SourceWeight(a, overA);
}

// The two ways a channel is mixed: products summed before the shift, or each shifted alone.
inline uint32_t MixJoint(uint32_t s, uint32_t d, uint32_t w) { return (s * w + d * (256 - w)) >> 8; }
inline uint32_t MixSplit(uint32_t s, uint32_t d, uint32_t w) { return ((s * w) >> 8) + ((d * (256 - w)) >> 8); }

// What the application's 512-entry additive clamp table gives for a channel sum.
inline uint32_t AddClamp(uint32_t sum) { return sum < 255 ? sum : 255; }

// A colour channel premultiplied by the colour's alpha, as the additive operations use it.
inline uint32_t Premultiply(uint32_t c, uint32_t cA) { return Div255(c * cA); }

// Over-blend with weight w: red, green, blue joint. Fills, coverage fills and anti-aliased lines.
inline uint32_t OverJoint(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t d)
{
    uint32_t overA, w;
    OverShares(AlphaOf(d), a, overA, w);
    return Pack(overA, MixJoint(r, RedOf(d), w), MixJoint(g, GreenOf(d), w), MixJoint(b, BlueOf(d), w));
}

// Over-blend of a source pixel with its own alpha: red and green joint, blue split (the trace of
// red and blue sharing one word). Blits with a white colour and the fast stretch.
inline uint32_t OverSplitBlue(uint32_t s, uint32_t d)
{
    const uint32_t a = AlphaOf(s);
    if (a == 0)
        return d;
    uint32_t overA, w;
    OverShares(AlphaOf(d), a, overA, w);
    return Pack(overA, MixJoint(RedOf(s), RedOf(d), w), MixJoint(GreenOf(s), GreenOf(d), w),
                MixSplit(BlueOf(s), BlueOf(d), w));
}

// The same onto a destination counted as opaque: w = a and the alpha becomes 255.
inline uint32_t OverOpaque(uint32_t s, uint32_t d)
{
    const uint32_t w = AlphaOf(s);
    return Pack(255, MixJoint(RedOf(s), RedOf(d), w), MixJoint(GreenOf(s), GreenOf(d), w),
                MixSplit(BlueOf(s), BlueOf(d), w));
}

// The colour path of the normal blit. a = sA * cA / 255; a grey colour (k, k, k) modulates red
// and blue before the mix and green inside it.
inline uint32_t OverGrey(uint32_t s, uint32_t d, uint32_t k, uint32_t cA)
{
    const uint32_t a = Div255(AlphaOf(s) * cA);
    if (a == 0)
        return d;
    uint32_t overA, w;
    OverShares(AlphaOf(d), a, overA, w);
    const uint32_t red = MixJoint((RedOf(s) * k) >> 8, RedOf(d), w);
    const uint32_t green = (((GreenOf(s) * w * k) >> 8) + GreenOf(d) * (256 - w)) >> 8;
    const uint32_t blue = MixSplit((BlueOf(s) * k) >> 8, BlueOf(d), w);
    return Pack(overA, red, green, blue);
}

inline uint32_t OverTinted(uint32_t s, uint32_t d, uint32_t cR, uint32_t cG, uint32_t cB, uint32_t cA)
{
    const uint32_t a = Div255(AlphaOf(s) * cA);
    if (a == 0)
        return d;
    uint32_t overA, w;
    OverShares(AlphaOf(d), a, overA, w);
    const uint32_t red = (RedOf(s) * w * cR + RedOf(d) * (256 - w) * 256) >> 16;
    const uint32_t green = (((GreenOf(s) * w * cG) >> 8) + GreenOf(d) * (256 - w)) >> 8;
    const uint32_t blue = ((BlueOf(s) * w * cB) >> 16) + ((BlueOf(d) * (256 - w)) >> 8);
    return Pack(overA, red, green, blue);
}

// What the additive blit with a white colour adds for a source pixel: each colour channel, times
// the pixel's alpha over 256 for a source with alpha. The alpha byte is 0.
template <bool SourceAlpha>
inline uint32_t AdditiveTerm(uint32_t s)
{
    const uint32_t sA = AlphaOf(s);
    auto term = [sA](uint32_t c) { return SourceAlpha ? (c * sA) >> 8 : c; };
    return (term(RedOf(s)) << 16) | (term(GreenOf(s)) << 8) | term(BlueOf(s));
}

// A term added channel by channel, each clamped; the destination alpha stays.
inline uint32_t AddTerm(uint32_t t, uint32_t d)
{
    return (d & 0xFF000000u) | (AddClamp(RedOf(d) + RedOf(t)) << 16) | (AddClamp(GreenOf(d) + GreenOf(t)) << 8) |
           AddClamp(BlueOf(d) + BlueOf(t));
}

// Additive blit with a white colour; the destination alpha stays.
template <bool SourceAlpha>
inline uint32_t AddWhite(uint32_t s, uint32_t d)
{
    return AddTerm(AdditiveTerm<SourceAlpha>(s), d);
}

// Additive blit with another colour, whose channels (pr, pg, pb) arrive premultiplied by its alpha.
template <bool SourceAlpha>
inline uint32_t AddTinted(uint32_t s, uint32_t d, uint32_t pr, uint32_t pg, uint32_t pb)
{
    uint32_t red, green, blue;
    if (SourceAlpha)
    {
        const uint32_t sA = AlphaOf(s);
        red = (RedOf(s) * pr * sA) >> 16;
        green = (GreenOf(s) * pg * sA) >> 16;
        blue = (((BlueOf(s) * pb) >> 8) * sA) >> 8;
    }
    else
    {
        red = (RedOf(s) * pr) >> 8;
        green = (GreenOf(s) * pg) >> 8;
        blue = (BlueOf(s) * pb) >> 8;
    }
    return (d & 0xFF000000u) | (AddClamp(RedOf(d) + red) << 16) | (AddClamp(GreenOf(d) + green) << 8) |
           AddClamp(BlueOf(d) + blue);
}
} // namespace BlitOps
} // namespace Lumo

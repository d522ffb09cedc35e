#pragma once

#include "framework/base/types/Color.h"
#include "framework/graphics/RGBOrderedDisplay.h"
#include "framework/rasteriser/PixelMath.h"
#include "platform/Surface.h"

#include <algorithm>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Pixel arithmetic of the display-image blitters, one policy per surface layout: packed 5-6-5 and
// 5-5-5 (green moved to the upper half so one product weights all three fields), any other 16-bit
// masks, and 32 bits. The loops are templates over these, so no format test stays inside them.
// Per-channel formulas are computed on the channel shifted down to bit 0: the mask-positioned
// form of the same expression keeps exactly the same bits but would overflow on 32-bit red.
namespace Lumo
{
namespace DDBlit
{
#ifdef __SSE2__
// Four 32-bit pixels at once. Channels are widened to 16-bit lanes, where a channel times a
// weight of at most 256 fits exactly; every four-pixel form is bit for bit its scalar formula.
namespace Vec
{
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline __m128i Splat(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
// The bytes of pixels 0 and 1 (Low) or 2 and 3 (High) in 16-bit lanes.
inline __m128i Low(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i High(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// A per-pixel value below 65536 repeated in all four lanes of its pixel, as Low and High lay them out.
inline __m128i SpreadLow(__m128i v)
{
    v = _mm_or_si128(v, _mm_slli_epi32(v, 16));
    return _mm_unpacklo_epi32(v, v);
}
inline __m128i SpreadHigh(__m128i v)
{
    v = _mm_or_si128(v, _mm_slli_epi32(v, 16));
    return _mm_unpackhi_epi32(v, v);
}
inline __m128i Alpha(__m128i s) { return _mm_srli_epi32(s, 24); }
// (byte × y) >> 8 per lane for y up to 256, for the bytes of pixels 0-1 (Low) or 2-3 (High):
// the byte is put in the lane's top half, so the product's high half is the result.
inline __m128i MulShiftLow(__m128i v, __m128i y)
{
    return _mm_mulhi_epu16(_mm_unpacklo_epi8(_mm_setzero_si128(), v), y);
}
inline __m128i MulShiftHigh(__m128i v, __m128i y)
{
    return _mm_mulhi_epu16(_mm_unpackhi_epi8(_mm_setzero_si128(), v), y);
}
// Lanes of pixels 0-1 and 2-3 back to bytes.
inline __m128i Pack(__m128i low, __m128i high) { return _mm_packus_epi16(low, high); }
using PixelMath::Div255;
using PixelMath::Select;
} // namespace Vec
#endif

struct Channels
{
    uint32_t mMask[3];  // red, green, blue
    int mShift[3];
    int mBits[3];
    uint32_t mMax[3];

    explicit Channels(const Platform::PixelFormat& f)
    {
        const uint32_t masks[3] = {f.mRedMask, f.mGreenMask, f.mBlueMask};
        for (int i = 0; i < 3; ++i)
        {
            // The lowest set bit and the run of set bits from it, counted by instruction: a blit
            // of a small glyph takes this for every call.
            mMask[i] = masks[i];
            const int shift = masks[i] != 0 ? __builtin_ctz(masks[i]) : 0;
            const uint32_t run = masks[i] >> shift;
            const int bits = masks[i] == 0 ? 0 : ~run == 0 ? 32 : __builtin_ctz(~run);
            mShift[i] = shift;
            mBits[i] = bits;
            mMax[i] = bits ? masks[i] >> mShift[i] : 0;
        }
    }
    uint32_t Get(uint32_t pixel, int i) const { return (pixel & mMask[i]) >> mShift[i]; }
    uint32_t Put(uint32_t value, int i) const { return (value & mMax[i]) << mShift[i]; }
};

// Colour channels (r, g, b) in mask order.
inline void ColorChannels(const Color& c, uint32_t out[3])
{
    out[0] = static_cast<uint32_t>(c.mRed);
    out[1] = static_cast<uint32_t>(c.mGreen);
    out[2] = static_cast<uint32_t>(c.mBlue);
}

// Σm ((m × c) >> 8 & m): a colour as a surface value, each channel's top bits.
inline uint32_t NativeColor(const Channels& ch, const Color& c)
{
    uint32_t cc[3];
    ColorChannels(c, cc);
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i)
        v |= static_cast<uint32_t>((uint64_t(ch.mMask[i]) * cc[i]) >> 8) & ch.mMask[i];
    return v;
}

// The colour premultiplied by its alpha, c × A / 255 per channel.
inline void PremultipliedTint(const Color& c, uint32_t out[3])
{
    ColorChannels(c, out);
    for (int i = 0; i < 3; ++i)
        out[i] = out[i] * static_cast<uint32_t>(c.mAlpha) / 255;
}

inline bool IsWhite(const Color& c) { return c == Color(255, 255, 255, 255); }

// Σm (((d & m) × f + (s & m) × c'(m)) >> 8 & m): the per-mask tinted blend.
inline uint32_t MaskBlend(const Channels& ch, uint32_t d, uint32_t f, uint32_t s, const uint32_t tint[3])
{
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i)
        v |= ch.Put((ch.Get(d, i) * f + ch.Get(s, i) * tint[i]) >> 8, i);
    return v;
}

// Σm ((s & m) × c'(m) >> 8 & m)
inline uint32_t MaskScale(const Channels& ch, uint32_t s, const uint32_t tint[3])
{
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i)
        v |= ch.Put((ch.Get(s, i) * tint[i]) >> 8, i);
    return v;
}

// Σm (((d & m) × f) >> 8 & m)
inline uint32_t MaskWeight(const Channels& ch, uint32_t d, uint32_t f)
{
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i)
        v |= ch.Put((ch.Get(d, i) * f) >> 8, i);
    return v;
}

// Saturating per-channel add (the display's clamp tables: a sum at or above the channel maximum
// gives the maximum).
inline uint32_t ClampChannel(uint32_t sum, uint32_t max) { return sum < max ? sum : max; }

inline uint32_t MaskAdd(const Channels& ch, uint32_t d, uint32_t s)
{
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i)
        v |= ClampChannel(ch.Get(d, i) + ch.Get(s, i), ch.mMax[i]) << ch.mShift[i];
    return v;
}

inline uint32_t MaskAddTinted(const Channels& ch, uint32_t d, uint32_t s, const uint32_t tint[3])
{
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i)
        v |= ClampChannel(ch.Get(d, i) + ((ch.Get(s, i) * tint[i]) >> 8), ch.mMax[i]) << ch.mShift[i];
    return v;
}

// Three 8-bit channels in the low three bytes, in any order.
inline bool ByteChannels(const Channels& ch)
{
    return (ch.mMask[0] | ch.mMask[1] | ch.mMask[2]) == 0xFFFFFFu && ch.mBits[0] == 8 && ch.mBits[1] == 8 &&
           ch.mBits[2] == 8;
}

// MaskAdd for byte channels, all three at once: each byte summed without carrying into the next,
// and a byte whose sum carried out of its top bit saturated to 0xFF.
inline uint32_t AddBytes(uint32_t d, uint32_t s)
{
    d &= 0xFFFFFFu;
    s &= 0xFFFFFFu;
    const uint32_t low = (d & 0x7F7F7Fu) + (s & 0x7F7F7Fu);
    const uint32_t sum = low ^ ((d ^ s) & 0x808080u);
    const uint32_t carries = ((d & s) | ((d | s) & low)) & 0x808080u;
    return sum | ((carries >> 7) * 0xFF);
}

#ifdef __SSE2__
inline __m128i AddBytes(__m128i d, __m128i s)
{
    const __m128i rgb = Vec::Splat(0xFFFFFFu);
    return _mm_adds_epu8(_mm_and_si128(d, rgb), _mm_and_si128(s, rgb));
}

// MaskScale and MaskBlend on byte channels: tint holds each channel's c'(m) in the lanes of its
// byte (0 in the unused byte). Each channel's sum is taken modulo 65536, whose top byte is the
// masked (sum >> 8) of the scalar form.
inline __m128i ScaleBytes(__m128i s, __m128i tint)
{
    return Vec::Pack(Vec::MulShiftLow(s, tint), Vec::MulShiftHigh(s, tint));
}
inline __m128i BlendBytes(__m128i d, __m128i f, __m128i s, __m128i tint)
{
    const __m128i low = _mm_add_epi16(_mm_mullo_epi16(Vec::Low(d), Vec::SpreadLow(f)),
                                      _mm_mullo_epi16(Vec::Low(s), tint));
    const __m128i high = _mm_add_epi16(_mm_mullo_epi16(Vec::High(d), Vec::SpreadHigh(f)),
                                       _mm_mullo_epi16(Vec::High(s), tint));
    return _mm_and_si128(Vec::Pack(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)), Vec::Splat(0xFFFFFFu));
}
#endif

// 5-6-5 and 5-5-5 with green moved above the other two fields.
template <uint32_t M, uint32_t RB>
struct PackedFields
{
    static constexpr uint32_t kMask = M;
    static constexpr uint32_t kRedBlue = RB;
    static uint32_t Expand(uint32_t d) { return (d | (d << 16)) & M; }
    static uint32_t Fold(uint32_t x) { return (x | (x >> 16)) & 0xFFFF; }
    // The low 16 bits of a native word, expanded.
    static uint32_t ExpandNative(uint32_t s) { return ((s & RB) | (s << 16)) & M; }
};

enum class Layout
{
    Packed565,
    Packed555,
    Generic16,
    Bits32
};

// One policy per layout; the blend formulas of a layout live here and nowhere else.
template <Layout L>
struct Format;

template <>
struct Format<Layout::Bits32>
{
    using Pixel = uint32_t;
    static constexpr Layout kLayout = Layout::Bits32;
    Channels mCh;
    explicit Format(const Platform::PixelFormat& f) : mCh(f) {}

    static uint32_t Native(uint32_t s) { return s; }
    // White blend of a premultiplied native word with its alpha a.
    static uint32_t Blend(uint32_t d, uint32_t s)
    {
        const uint32_t f = 256 - (s >> 24);
        return ((((d & 0xFF00FFu) * f) >> 8) & 0xFF00FFu) + s + ((((d & 0xFF00u) * f) >> 8) & 0xFF00u);
    }
#ifdef __SSE2__
    static __m128i Blend(__m128i d, __m128i s)
    {
        const __m128i f = _mm_sub_epi32(Vec::Splat(256), Vec::Alpha(s));
        const __m128i kept =
            Vec::Pack(Vec::MulShiftLow(d, Vec::SpreadLow(f)), Vec::MulShiftHigh(d, Vec::SpreadHigh(f)));
        return _mm_add_epi32(_mm_and_si128(kept, Vec::Splat(0xFFFFFFu)), s);
    }
#endif
    static uint32_t GreyOpaque(uint32_t s, uint32_t l)
    {
        return ((((s & 0xFF00FFu) * l) >> 8) & 0xFF00FFu) | ((((s & 0xFF00u) * l) >> 8) & 0xFF00u);
    }
    static uint32_t GreyBlend(uint32_t d, uint32_t s, uint32_t f, uint32_t l)
    {
        return ((((d & 0xFF00FFu) * f + (s & 0xFF00FFu) * l) >> 8) & 0xFF00FFu) |
               ((((d & 0xFF00u) * f + (s & 0xFF00u) * l) >> 8) & 0xFF00u);
    }
#ifdef __SSE2__
    // GreyBlend of four pixels, f per pixel (each at most 256), l at most 256; GreyOpaque is f = 0.
    // Each byte's d × f + s × l is summed whole in a 32-bit lane; the scalar form's packed sum
    // carries the low byte's overflow past 16 bits into the third byte, and so does this one.
    static __m128i GreyBlend(__m128i d, __m128i s, __m128i f, uint32_t l)
    {
        const __m128i coefficients = _mm_or_si128(f, Vec::Splat(l << 16)); // (f, l) in each pixel's lanes
        auto sums = [](__m128i pairs, __m128i both) {
            const __m128i v = _mm_madd_epi16(pairs, both);
            return _mm_srli_epi32(_mm_add_epi32(v, _mm_slli_si128(_mm_srli_epi32(v, 16), 8)), 8);
        };
        const __m128i dl = Vec::Low(d), dh = Vec::High(d), sl = Vec::Low(s), sh = Vec::High(s);
        const __m128i p0 = sums(_mm_unpacklo_epi16(dl, sl), _mm_shuffle_epi32(coefficients, 0x00));
        const __m128i p1 = sums(_mm_unpackhi_epi16(dl, sl), _mm_shuffle_epi32(coefficients, 0x55));
        const __m128i p2 = sums(_mm_unpacklo_epi16(dh, sh), _mm_shuffle_epi32(coefficients, 0xAA));
        const __m128i p3 = sums(_mm_unpackhi_epi16(dh, sh), _mm_shuffle_epi32(coefficients, 0xFF));
        const __m128i bytes = _mm_set1_epi16(0xFF);
        const __m128i low = _mm_and_si128(_mm_packs_epi32(p0, p1), bytes);
        const __m128i high = _mm_and_si128(_mm_packs_epi32(p2, p3), bytes);
        return _mm_and_si128(Vec::Pack(low, high), Vec::Splat(0xFFFFFFu));
    }
#endif
};

template <Layout L, uint32_t M, uint32_t RB>
struct Packed16
{
    using Pixel = uint16_t;
    using Fields = PackedFields<M, RB>;
    static constexpr Layout kLayout = L;
    Channels mCh;
    explicit Packed16(const Platform::PixelFormat& f) : mCh(f) {}

    static uint32_t Blend(uint32_t d, uint32_t s)
    {
        const uint32_t t = Fields::Expand(d);
        const uint32_t c = ((t * ((256 - (s >> 24)) >> 3)) >> 5) & M;
        return (Fields::Fold(c) + s) & 0xFFFF;
    }
    static uint32_t GreyOpaque(uint32_t s, uint32_t l)
    {
        return Fields::Fold(((Fields::ExpandNative(s) * (l >> 3)) >> 5) & M);
    }
    static uint32_t GreyBlend(uint32_t d, uint32_t s, uint32_t f, uint32_t l)
    {
        return Fields::Fold(((Fields::ExpandNative(s) * (l >> 3) + Fields::Expand(d) * (f >> 3)) >> 5) & M);
    }
};

template <>
struct Format<Layout::Packed565> : Packed16<Layout::Packed565, 0x07E0F81Fu, 0xF81Fu>
{
    using Packed16::Packed16;
    // 0xAARRGGBB to the expanded 5-6-5 word.
    static uint32_t PackArgb(uint32_t p) { return ((p & 0xFC00u) << 11) + ((p >> 3) & 0x1Fu) + ((p >> 8) & 0xF800u); }
};

template <>
struct Format<Layout::Packed555> : Packed16<Layout::Packed555, 0x03E07C1Fu, 0x7C1Fu>
{
    using Packed16::Packed16;
    static uint32_t PackArgb(uint32_t p) { return ((p >> 3) & 0x1Fu) + ((p >> 9) & 0x7C00u) + ((p & 0xF800u) << 10); }
};

template <>
struct Format<Layout::Generic16>
{
    using Pixel = uint16_t;
    static constexpr Layout kLayout = Layout::Generic16;
    Channels mCh;
    explicit Format(const Platform::PixelFormat& f) : mCh(f) {}

    uint32_t Blend(uint32_t d, uint32_t s) const { return (MaskWeight(mCh, d, 256 - (s >> 24)) + s) & 0xFFFF; }
};

template <Layout L>
using PixelOf = typename Format<L>::Pixel;

// Calls body with the policy of the surface's layout; other bit counts draw nothing.
template <typename Body>
void WithFormat(const Platform::LockedSurface& s, Body&& body)
{
    if (!s.mBits || s.mWidth <= 0 || s.mHeight <= 0)
        return;
    if (s.mFormat.mBitCount == 32)
        body(Format<Layout::Bits32>(s.mFormat));
    else if (s.mFormat.mBitCount == 16)
    {
        if (s.mFormat.mGreenMask == 0x07E0)
            body(Format<Layout::Packed565>(s.mFormat));
        else if (s.mFormat.mGreenMask == 0x03E0)
            body(Format<Layout::Packed555>(s.mFormat));
        else
            body(Format<Layout::Generic16>(s.mFormat));
    }
}

// The same, but with only the two pixel sizes told apart, for members written per mask.
template <typename Body>
void WithPixelSize(const Platform::LockedSurface& s, Body&& body)
{
    if (!s.mBits || s.mWidth <= 0 || s.mHeight <= 0)
        return;
    if (s.mFormat.mBitCount == 32)
        body(uint32_t());
    else if (s.mFormat.mBitCount == 16)
        body(uint16_t());
}

template <typename Pixel>
inline Pixel* RowOf(const Platform::LockedSurface& s, int y)
{
    return reinterpret_cast<Pixel*>(s.mBits + static_cast<ptrdiff_t>(y) * s.mPitch);
}
} // namespace DDBlit
} // namespace Lumo

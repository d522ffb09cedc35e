/*
 * Draws a MemoryImage onto a locked surface in two ways: stretched with nearest-texel sampling, or
 * rotated with bilinear sampling. Both work in normal or additive mode, with an optional colour
 * tint. The stretch entry points first clip, moving the floating source rectangle in proportion.
 * StretchInPlace then builds a column table and runs one of four per-pixel member structs over
 * each row. BltRotated bounds the rotated rectangle and maps each destination row back into the
 * source in 16.16 fixed point. NarrowSpan keeps only pixels whose 2×2 sample lies inside the
 * source before RotatedNormal or RotatedAdditive blends them. WithFormat instantiates every member
 * per surface format, and if constexpr picks its arithmetic.
 */
#include "framework/graphics/DDBlitSource.h"
#include "framework/graphics/DDImageBlitters.h"

#include <cmath>
#include <type_traits>
#include <vector>

// Stretched (nearest texel) and rotated (bilinear) blits onto surfaces.

namespace Lumo
{
using namespace DDBlit;

namespace
{
// Intersects the caller's clip with the surface's full area, so the drawing loops that use it stay
// inside the locked pixels.
Rect ClipOnSurface(const Platform::LockedSurface& s, const Rect& clip)
{
    return clip.Intersection(Rect(0, 0, s.mWidth, s.mHeight));
}

// The stretch members: a nearest texel's native word onto a destination pixel.
// kVector: the member also takes four 32-bit pixels, and draws or leaves each on its own.
template <typename Fmt>
struct StretchWhite
{
    // Only the 32-bit layout has the four-pixel form; every other format goes texel by texel.
    static constexpr bool kVector = Fmt::kLayout == Layout::Bits32;
    const Fmt& mFmt;
    // Draws exactly when the alpha byte is nonzero: a word above 0x00FFFFFF has some bit set in
    // its top byte.
    bool Draws(uint32_t s) const { return s > 0x00FFFFFFu; }
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        if constexpr (Fmt::kLayout == Layout::Bits32)
            return Fmt::Blend(d, s);
        else
            return MaskWeight(mFmt.mCh, d, 256 - (s >> 24)) + s;
    }
#ifdef __SSE2__
    __m128i operator()(__m128i d, __m128i s) const
    {
        // Lanes whose texel alpha is zero keep the destination, matching Draws in the scalar path;
        // the rest go through the format's blend.
        const __m128i clear = _mm_cmpeq_epi32(Vec::Alpha(s), _mm_setzero_si128());
        return Vec::Select(clear, d, Fmt::Blend(d, s));
    }
#endif
};

template <typename Fmt>
struct StretchTinted
{
    static constexpr bool kVector = false;
    const Fmt& mFmt;
    uint32_t mTint[3];
    const TintAlpha& mAlpha;
    // Indexes the tint's alpha table by the texel's alpha byte; a zero entry means the pixel is
    // skipped.
    bool Draws(uint32_t s) const { return mAlpha.mScaled[s >> 24] != 0; }
    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        // The destination is weighted by the complement of that scaled alpha, and the texel is
        // combined with the tint.
        return MaskBlend(mFmt.mCh, d, 256 - mAlpha.mScaled[s >> 24], s, mTint);
    }
};

template <typename Fmt>
struct StretchAdd
{
    static constexpr bool kVector = false;
    const Fmt& mFmt;
    // Any nonzero word adds something, even with a zero alpha byte, so only an all-zero texel is
    // skipped.
    bool Draws(uint32_t s) const { return s != 0; }
    uint32_t operator()(uint32_t d, uint32_t s) const { return MaskAdd(mFmt.mCh, d, s); }
};

template <typename Fmt>
struct StretchAddTinted
{
    static constexpr bool kVector = false;
    const Fmt& mFmt;
    uint32_t mTint[3];
    bool Draws(uint32_t s) const { return s != 0; }
    uint32_t operator()(uint32_t d, uint32_t s) const { return MaskAddTinted(mFmt.mCh, d, s, mTint); }
};

// Nearest-texel sampling in 16.16 steps from the (clipped) source rectangle's corner.
void StretchInPlace(const Platform::LockedSurface& s, MemoryImage* image, const Rect& dest, const FRect& src,
                    const Color& color, DrawMode mode, bool mirror)
{
    // A null image or a mode other than normal or additive returns before the image is marked as a
    // source.
    if (!image || (mode != DrawModeNormal && mode != DrawModeAdditive))
        return;
    image->mUsedAsSource = true;
    // An empty image is still marked as used, but has no texel to sample.
    if (image->mWidth <= 0 || image->mHeight <= 0)
        return;
    // Source origin and step in 16.16 fixed point. Example: a 32-wide source drawn 64 wide gives
    // du = 32 × 65536 / 64 = 32768, so each source column serves two destination columns. dest's
    // width and height are positive because both callers run ClipStretch or ClipStretchMirror
    // first.
    const int64_t us = static_cast<int64_t>(src.mX * 65536.0);
    const int64_t vs = static_cast<int64_t>(src.mY * 65536.0);
    const int64_t du = static_cast<int64_t>(src.mWidth * 65536.0 / dest.mWidth);
    const int64_t dv = static_cast<int64_t>(src.mHeight * 65536.0 / dest.mHeight);
    // Source columns per destination column, kept inside the image whatever the caller passed.
    std::vector<int> columns(static_cast<size_t>(dest.mWidth));
    for (int i = 0; i < dest.mWidth; ++i)
    {
        // i * du is computed in 64 bits since du is int64_t, so the running coordinate cannot
        // overflow an int.
        const int64_t c = (us + i * du) >> 16;
        // With mirror the table is filled back to front, so destination column 0 takes the last
        // sampled column and the row loop needs no mirror case of its own.
        columns[static_cast<size_t>(mirror ? dest.mWidth - 1 - i : i)] =
            static_cast<int>(std::clamp<int64_t>(c, 0, image->mWidth - 1));
    }
    NativeDisplay display = DisplayOf(s.mFormat);
    const bool white = IsWhite(color);
    WithFormat(s, [&](auto fmt) {
        using Fmt = decltype(fmt);
        using Pixel = typename Fmt::Pixel;
        WithNativeSource(image, &display, [&](auto source) {
            // Runs one member struct over every clipped destination row; the generic lambda gives
            // each mode and format its own loop.
            auto rows = [&](const auto& op) {
                for (int j = 0; j < dest.mHeight; ++j)
                {
                    // Same 16.16 stepping as the columns, clamped to the image; base is the index
                    // of that row's first texel.
                    const int64_t row = std::clamp<int64_t>((vs + j * dv) >> 16, 0, image->mHeight - 1);
                    const size_t base = static_cast<size_t>(row) * static_cast<size_t>(image->mWidth);
                    Pixel* d = RowOf<Pixel>(s, dest.mY + j) + dest.mX;
                    int i = 0;
#ifdef __SSE2__
                    // Only StretchWhite on a 32-bit surface takes four pixels per step; the scalar
                    // loop below finishes the last 0-3 pixels, or the whole row for every other
                    // member.
                    if constexpr (std::decay_t<decltype(op)>::kVector)
                        for (; i + 4 <= dest.mWidth; i += 4)
                        {
                            const __m128i w = source.Gather4(base, &columns[static_cast<size_t>(i)]);
                            Vec::Store(d + i, op(Vec::Load(d + i), w));
                        }
#endif
                    for (; i < dest.mWidth; ++i)
                    {
                        const uint32_t w = source[base + static_cast<size_t>(columns[static_cast<size_t>(i)])];
                        // Pixels that Draws rejects are left untouched.
                        if (op.Draws(w))
                            d[i] = static_cast<Pixel>(op(d[i], w));
                    }
                }
            };
            uint32_t tint[3];
            // The premultiplied tint is worked out once here, though only the two tinted members
            // read it.
            PremultipliedTint(color, tint);
            // Four members: white normal, tinted normal, white additive, tinted additive.
            if (mode == DrawModeNormal && white)
                rows(StretchWhite<Fmt>{fmt});
            else if (mode == DrawModeNormal)
            {
                const TintAlpha alpha(static_cast<uint32_t>(color.mAlpha));
                rows(StretchTinted<Fmt>{fmt, {tint[0], tint[1], tint[2]}, alpha});
            }
            else if (white)
                rows(StretchAdd<Fmt>{fmt});
            else
                rows(StretchAddTinted<Fmt>{fmt, {tint[0], tint[1], tint[2]}});
        });
    });
}
} // namespace

// Shrinks theDestRect to the clip and moves theSrcRect by the same proportion, so each remaining
// destination pixel keeps its source point. Example: dest (0,0,100,100), src (0,0,50,50), clip
// from x 20 width 60 gives sx = 0.5, source x 10 and width 50 + 0.5 × (60 − 100) = 30. A false
// result may come after both rectangles were already changed.
bool DDImageBlitters::ClipStretch(const Rect& theClipRect, Rect& theDestRect, FRect& theSrcRect)
{
    const Rect clipped = theDestRect.Intersection(theClipRect);
    if (clipped.mWidth <= 0 || clipped.mHeight <= 0 || theDestRect.mWidth <= 0 || theDestRect.mHeight <= 0)
        return false;
    const double sx = theSrcRect.mWidth / theDestRect.mWidth;
    const double sy = theSrcRect.mHeight / theDestRect.mHeight;
    theSrcRect = FRect(theSrcRect.mX + sx * (clipped.mX - theDestRect.mX),
                       theSrcRect.mY + sy * (clipped.mY - theDestRect.mY),
                       theSrcRect.mWidth + sx * (clipped.mWidth - theDestRect.mWidth),
                       theSrcRect.mHeight + sy * (clipped.mHeight - theDestRect.mHeight));
    theDestRect = clipped;
    return theSrcRect.mWidth > 0 && theSrcRect.mHeight > 0;
}

bool DDImageBlitters::ClipStretchMirror(const Rect& theClipRect, Rect& theDestRect, FRect& theSrcRect)
{
    const Rect clipped = theDestRect.Intersection(theClipRect);
    if (clipped.mWidth <= 0 || clipped.mHeight <= 0 || theDestRect.mWidth <= 0 || theDestRect.mHeight <= 0)
        return false;
    const double sx = theSrcRect.mWidth / theDestRect.mWidth;
    const double sy = theSrcRect.mHeight / theDestRect.mHeight;
    // Mirrored, the destination columns cut from the right come from the left of the source.
    // Example: dest x 0 width 100 clipped to x 0 width 60 with sx = 0.5 moves the source x by 0.5
    // × (0 + 100 − 0 − 60) = 20, and the width drops to 30.
    theSrcRect = FRect(
        theSrcRect.mX + sx * (theDestRect.mX + theDestRect.mWidth - clipped.mX - clipped.mWidth),
        theSrcRect.mY + sy * (clipped.mY - theDestRect.mY),
        theSrcRect.mWidth + sx * (clipped.mWidth - theDestRect.mWidth),
        theSrcRect.mHeight + sy * (clipped.mHeight - theDestRect.mHeight));
    theDestRect = clipped;
    return theSrcRect.mWidth > 0 && theSrcRect.mHeight > 0;
}

// Copies the integer source rectangle into an FRect, clips against the caller's clip within the
// surface, and draws only when some area remains.
void DDImageBlitters::StretchBlt(const Surface& theSurface, MemoryImage* theImage, const Rect& theDestRect,
                                 const Rect& theSrcRect, const Rect& theClipRect, const Color& theColor,
                                 DrawMode theDrawMode)
{
    Rect dest = theDestRect;
    FRect src(theSrcRect.mX, theSrcRect.mY, theSrcRect.mWidth, theSrcRect.mHeight);
    if (ClipStretch(ClipOnSurface(theSurface, theClipRect), dest, src))
        StretchInPlace(theSurface, theImage, dest, src, theColor, theDrawMode, false);
}

// As StretchBlt, with mirrored clipping and the column table reversed.
void DDImageBlitters::StretchBltMirror(const Surface& theSurface, MemoryImage* theImage, const Rect& theDestRect,
                                       const Rect& theSrcRect, const Rect& theClipRect, const Color& theColor,
                                       DrawMode theDrawMode)
{
    Rect dest = theDestRect;
    FRect src(theSrcRect.mX, theSrcRect.mY, theSrcRect.mWidth, theSrcRect.mHeight);
    if (ClipStretchMirror(ClipOnSurface(theSurface, theClipRect), dest, src))
        StretchInPlace(theSurface, theImage, dest, src, theColor, theDrawMode, true);
}

namespace
{
// The four texels around a 16.16 sample, each weighted by its bilinear share and its alpha.
struct Sample
{
    uint32_t mTexel[4];   // (0,0), right, below, below right
    uint32_t mWeight[4];
};

// Reads the 2×2 block whose top-left texel is at index; the caller keeps index off the last column
// and row of the source rectangle, so index + stride + 1 stays inside the image.
template <typename Src>
inline void TakeSample(const Src& src, size_t index, size_t stride, uint32_t u, uint32_t v, Sample& out)
{
    out.mTexel[0] = src[index];
    out.mTexel[1] = src[index + 1];
    out.mTexel[2] = src[index + stride];
    out.mTexel[3] = src[index + stride + 1];
    // fx and gx both land in [1, 0xFFFF], since the fraction's low bit is cleared and 1 added;
    // every product below fits in 32 bits and no share is zero.
    const uint32_t fx = (u & 0xFFFEu) + 1, fy = (v & 0xFFFEu) + 1;
    const uint32_t gx = 0x10000u - fx, gy = 0x10000u - fy;
    // Each weight is the 16-bit bilinear share times the texel alpha, shifted down 16. Example: u
    // fraction 0x8000 and v fraction 0 give fx = 0x8001, gx = 0x7FFF, fy = 1, gy = 0xFFFF; with
    // alpha 255 the weights are 127, 127, 0, 0. The shares add to at most 0x10000, so the weights
    // add to at most 255.
    out.mWeight[0] = (((gx * gy) >> 16) * (out.mTexel[0] >> 24)) >> 16;
    out.mWeight[1] = (((fx * gy) >> 16) * (out.mTexel[1] >> 24)) >> 16;
    out.mWeight[2] = (((gx * fy) >> 16) * (out.mTexel[2] >> 24)) >> 16;
    out.mWeight[3] = (((fx * fy) >> 16) * (out.mTexel[3] >> 24)) >> 16;
}

// Σ w × channel for the ARGB byte at shift.
inline uint32_t WeightedSum(const Sample& s, int shift)
{
    // With weights adding to at most 255 and bytes at most 255, the sum stays below 65536, and >>
    // 8 gives back a byte.
    uint32_t sum = 0;
    for (int k = 0; k < 4; ++k)
        sum += ((s.mTexel[k] >> shift) & 0xFF) * s.mWeight[k];
    return sum;
}

#ifdef __SSE2__
// The same sample with the four texels and their weights in 32-bit lanes.
struct SampleLanes
{
    __m128i mTexels;
    __m128i mWeights;
};

template <typename Src>
inline SampleLanes TakeSampleLanes(const Src& src, size_t index, size_t stride, uint32_t u, uint32_t v)
{
    const __m128i texels = src.Quad(index, stride);
    // fx = (u & 0xFFFE) + 1 and gx = 0x10000 - fx = (u & 0xFFFE) ^ 0xFFFF, laid out (gx, fx, gx, fx);
    // below, (gy, gy, fy, fy). Both stay under 0x10000, so each product's >> 16 is its high half.
    const __m128i fraction = Vec::Splat(0xFFFEu);
    const __m128i x = _mm_add_epi32(
        _mm_xor_si128(_mm_and_si128(Vec::Splat(u), fraction), _mm_setr_epi32(0xFFFF, 0, 0xFFFF, 0)),
        _mm_setr_epi32(0, 1, 0, 1));
    const __m128i y = _mm_add_epi32(
        _mm_xor_si128(_mm_and_si128(Vec::Splat(v), fraction), _mm_setr_epi32(0xFFFF, 0xFFFF, 0, 0)),
        _mm_setr_epi32(0, 0, 1, 1));
    // Within each 32-bit lane both factors have zero high halves, so the unsigned 16-bit high
    // multiply leaves (x × y) >> 16 in the low half and zero above it.
    const __m128i share = _mm_mulhi_epu16(x, y);
    // The weights then follow TakeSample: the share times the texel alpha, high half kept.
    return {texels, _mm_mulhi_epu16(share, Vec::Alpha(texels))};
}

inline uint32_t TotalWeight(const SampleLanes& s)
{
    // Two shuffle-and-add steps sum the four 32-bit lanes, leaving the total in lane 0.
    __m128i sum = _mm_add_epi32(s.mWeights, _mm_shuffle_epi32(s.mWeights, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
}

// Σ w × texel byte for each of the four bytes, in 16-bit lanes 0-3. Every channel's sum, with
// the destination's share added, stays below 65536 as the weights add up to at most 256.
inline __m128i WeightedLanes(const SampleLanes& s)
{
    // Each weight fills both 16-bit halves of its lane, and the unpacks repeat each lane twice, so
    // every widened byte of a texel meets that texel's weight. The first add pairs texels 0 with 2
    // and 1 with 3; the 8-byte shift folds the second pair onto the first.
    const __m128i w = _mm_or_si128(s.mWeights, _mm_slli_epi32(s.mWeights, 16));
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(Vec::Low(s.mTexels), _mm_unpacklo_epi32(w, w)),
                                      _mm_mullo_epi16(Vec::High(s.mTexels), _mm_unpackhi_epi32(w, w)));
    return _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
}

// Lanes 0-2 shifted down by 8 as the colour 0x00RRGGBB.
inline uint32_t LaneColour(__m128i lanes)
{
    // The fourth byte, from lane 3, is masked off after packing.
    return static_cast<uint32_t>(_mm_cvtsi128_si32(Vec::Pack(_mm_srli_epi16(lanes, 8), _mm_setzero_si128()))) &
           0xFFFFFFu;
}
#endif

// Narrows [first, last] to the pixels whose sample keeps its four texels inside size texels
// along one axis. False when the row has none.
bool NarrowSpan(int64_t U, int64_t du, int64_t size, int64_t& first, int64_t& last)
{
    // U is the 16.16 coordinate at column 0 and du its step per column. Called once per axis, so
    // the second call narrows what the first left. With rising coordinates, a span starting at or
    // past the last texel has no valid sample.
    if (du > 0)
    {
        if ((U >> 16) >= size - 1)
            return false;
        first = std::max<int64_t>(first, (65536 - U) / du);
        last = std::min<int64_t>(last, (size * 65536 - U - 0x17FFF) / du);
    }
    else if (du < 0)
    {
        // With falling coordinates, a span starting below zero has none; the lower bound below
        // applies only when nonnegative.
        if ((U >> 16) < 0)
            return false;
        const int64_t from = (size * 65536 - U - 0x27FFF) / du;
        if (from >= 0)
            first = std::max(first, from);
        last = std::min<int64_t>(last, (0x7FFF - U) / du);
    }
    else if (U < 0 || U >= size * 65536 - 65536)
        return false;
    // The bounds above come from truncating divisions; the ends are checked exactly so that no
    // sample can read past the rectangle.
    auto inside = [&](int64_t k) {
        // A sample is valid when its integer part is 0 through size − 2, so the texel to its right
        // or below exists too. Example: size 10 accepts u from 0 up to 8 × 65536 + 65535.
        const int64_t u = U + k * du;
        return u >= 0 && (u >> 16) <= size - 2;
    };
    while (first <= last && !inside(first))
        ++first;
    while (last >= first && !inside(last))
        --last;
    return first <= last;
}

// Ordered: the display puts red highest and blue lowest (the packed forms need it).
template <typename Fmt, bool Tinted, bool Ordered>
struct RotatedNormal
{
    const Fmt& mFmt;
    uint32_t mAlpha;    // the tint's alpha
    uint32_t mTint[3];  // the tint's channels + 1 (the memory images' colour path)

    template <typename Src>
    uint32_t operator()(uint32_t d, const Src& src, size_t index, size_t stride, uint32_t u, uint32_t v) const
    {
#ifdef __SSE2__
        // The SSE path serves only untinted, ordered draws; every other case takes the scalar
        // sample.
        if constexpr (!Tinted && Ordered)
            return FromLanes(d, TakeSampleLanes(src, index, stride, u, v));
#endif
        Sample sample;
        TakeSample(src, index, stride, u, v, sample);
        return FromSample(d, sample);
    }

#ifdef __SSE2__
    uint32_t FromLanes(uint32_t d, const SampleLanes& s) const
    {
        // keep is the destination's share: 256 minus the total weight, at least 1 since the
        // weights add to at most 255.
        const uint32_t keep = 256 - TotalWeight(s);
        const __m128i sum = WeightedLanes(s);
        if constexpr (Fmt::kLayout == Layout::Bits32)
        {
            // The destination's bytes are widened to 16-bit lanes, scaled by keep and added to the
            // weighted sums; LaneColour's >> 8 divides the total by 256.
            const __m128i kept = _mm_mullo_epi16(Vec::Low(_mm_cvtsi32_si128(static_cast<int>(d))),
                                                 _mm_set1_epi16(static_cast<short>(keep)));
            return LaneColour(_mm_add_epi16(sum, kept));
        }
        else
        {
            using Fields = typename Fmt::Fields;
            const uint32_t weighted = Fmt::PackArgb(LaneColour(sum));
            // The destination is scaled by keep in 1/32 steps (keep >> 3, then >> 5): keep 256
            // keeps it whole, keep 128 halves it. The packed weighted colour is then added.
            return Fields::Fold((((Fields::Expand(d) * (keep >> 3)) >> 5) & Fields::kMask) + weighted);
        }
    }
#endif

    uint32_t FromSample(uint32_t d, Sample& s) const
    {
        // A tint alpha scales each weight; alpha 128 halves them, and keep grows to match.
        if (Tinted)
            for (int k = 0; k < 4; ++k)
                s.mWeight[k] = (s.mWeight[k] * mAlpha) >> 8;
        const uint32_t total = s.mWeight[0] + s.mWeight[1] + s.mWeight[2] + s.mWeight[3];
        const uint32_t keep = 256 - total;
        const uint32_t sumR = WeightedSum(s, 16), sumG = WeightedSum(s, 8), sumB = WeightedSum(s, 0);
        uint32_t r, g, b;
        if (Tinted)
        {
            // mTint holds channel + 1, so a full channel (256) leaves the colour as sampled: (c ×
            // 256) >> 8 = c. Red multiplies its unshifted sum and shifts by 16 in one step. Green
            // and blue are shifted first. Each product fits in 32 bits, since sums stay below
            // 65536 and mTint is at most 256.
            r = (sumR * mTint[0]) >> 16;
            g = ((sumG >> 8) * mTint[1]) >> 8;
            b = ((sumB >> 8) * mTint[2]) >> 8;
        }
        else
        {
            r = sumR >> 8;
            g = sumG >> 8;
            b = sumB >> 8;
        }
        // Packed layouts on an ordered display use the same fold as FromLanes; unordered packed
        // displays fall through to the per-mask path at the end.
        if constexpr (Fmt::kLayout == Layout::Packed565 || Fmt::kLayout == Layout::Packed555)
        {
            if (Ordered)
            {
                using Fields = typename Fmt::Fields;
                const uint32_t weighted = Fmt::PackArgb((r << 16) | (g << 8) | b);
                return Fields::Fold((((Fields::Expand(d) * (keep >> 3)) >> 5) & Fields::kMask) + weighted);
            }
        }
        if constexpr (Fmt::kLayout == Layout::Bits32)
        {
            if (Ordered)
            {
                if (!Tinted)
                {
                    // Red and blue share one word. Each field gathers channel × weight plus the
                    // destination's channel × keep, at most 255 × 256, so the two 16-bit fields
                    // never carry into each other. Green is kept alone for the same reason.
                    uint32_t rb = keep * (d & 0xFF00FFu), gg = keep * (d & 0xFF00u);
                    for (int k = 0; k < 4; ++k)
                    {
                        rb += (s.mTexel[k] & 0xFF00FFu) * s.mWeight[k];
                        gg += (s.mTexel[k] & 0xFF00u) * s.mWeight[k];
                    }
                    return ((rb >> 8) & 0xFF00FFu) | ((gg >> 8) & 0xFF00u);
                }
                // The tinted channels are placed at 256 times their position to match the keep
                // products, then extracted the same way.
                const uint32_t rb = (((r << 16) | b) << 8) + keep * (d & 0xFF00FFu);
                const uint32_t gg = (g << 16) + keep * (d & 0xFF00u);
                return ((rb >> 8) & 0xFF00FFu) | ((gg >> 8) & 0xFF00u);
            }
        }
        const Channels& ch = mFmt.mCh;
        if constexpr (Fmt::kLayout == Layout::Bits32)
        {
            if (!Tinted)
            {
                // Any channel order: the weighted sum and the kept destination rounded down once.
                const uint32_t sums[3] = {sumR, sumG, sumB};
                uint32_t v = 0;
                for (int i = 0; i < 3; ++i)
                    v |= ClampChannel((sums[i] + ch.Get(d, i) * keep) >> 8, ch.mMax[i]) << ch.mShift[i];
                return v;
            }
        }
        // Any other layout: the destination weighted per mask, the colour's top bits added.
        const uint32_t c[3] = {r, g, b};
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i)
        {
            // Colour bytes are cut to the channel's width: 200 into a 5-bit channel adds 200 >> 3
            // = 25 to the destination's keep-scaled value.
            const uint32_t top = ch.mBits[i] >= 8 ? c[i] : c[i] >> (8 - ch.mBits[i]);
            v |= ClampChannel(((ch.Get(d, i) * keep) >> 8) + top, ch.mMax[i]) << ch.mShift[i];
        }
        return v;
    }
};

template <typename Fmt>
struct RotatedAdditive
{
    const Fmt& mFmt;
    uint32_t mTint[3];  // premultiplied; 255 each for white

    template <typename Src>
    uint32_t operator()(uint32_t d, const Src& src, size_t index, size_t stride, uint32_t u, uint32_t w) const
    {
        Sample s;
        TakeSample(src, index, stride, u, w, s);
        const Channels& ch = mFmt.mCh;
        const uint32_t sums[3] = {WeightedSum(s, 16), WeightedSum(s, 8), WeightedSum(s, 0)};
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i)
        {
            // Sums are at most 65025, so each product stays within 32 bits. Example: 8-bit green
            // with sum 65280 and tint 255 adds (65280 × 255) >> 16 = 254.
            const int bits = std::min(ch.mBits[i], 8);
            // Red is brought down to the channel width before the tint, as its sum sits highest.
            const uint32_t add =
                i == 0 ? ((sums[0] >> (16 - bits)) * mTint[0]) >> 8 : (sums[i] * mTint[i]) >> (24 - bits);
            // The add saturates at the channel's maximum instead of wrapping into the next
            // channel.
            v |= ClampChannel(ch.Get(d, i) + add, ch.mMax[i]) << ch.mShift[i];
        }
        return v;
    }
};
} // namespace

void DDImageBlitters::BltRotated(const Surface& theSurface, MemoryImage* theImage, float theX, float theY,
                                 const Rect& theSrcRect, const Rect& theClipRect, const Color& theColor,
                                 DrawMode theDrawMode, double theRot, float theRotCenterX, float theRotCenterY)
{
    // A null image returns at once; rejected modes and bit depths below still mark the image as
    // used.
    if (!theImage)
        return;
    theImage->mUsedAsSource = true;
    // Only normal and additive draw in place (memory images draw every other mode additively).
    if (theDrawMode != DrawModeNormal && theDrawMode != DrawModeAdditive)
        return;
    if (theSurface.mFormat.mBitCount != 16 && theSurface.mFormat.mBitCount != 32)
        return;
    // A source rectangle reaching past the image is cut; the same source point stays on the same
    // destination point.
    const Rect srcRect = theSrcRect.Intersection(Rect(0, 0, theImage->mWidth, theImage->mHeight));
    // A bilinear sample needs a 2×2 block, so a narrower cut rectangle draws nothing.
    if (srcRect.mWidth < 2 || srcRect.mHeight < 2)
        return;
    // Example: theSrcRect.mX = −3 gives srcRect.mX = 0 and shiftX = 3. Drawing starts 3 pixels
    // further right, and the centre, measured from the new corner, moves 3 to the left, keeping
    // the same image point under it.
    const float shiftX = static_cast<float>(srcRect.mX - theSrcRect.mX);
    const float shiftY = static_cast<float>(srcRect.mY - theSrcRect.mY);
    const float x = theX + shiftX, y = theY + shiftY;
    const float cx = theRotCenterX - shiftX, cy = theRotCenterY - shiftY;

    const float c = static_cast<float>(std::cos(theRot));
    const float s = static_cast<float>(std::sin(theRot));
    const float w = static_cast<float>(srcRect.mWidth), h = static_cast<float>(srcRect.mHeight);
    // The four corners are rotated about the centre to get the destination bounding box, which is
    // then cut to the clip within the surface.
    float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
    const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (const auto& corner : corners)
    {
        const float px = corner[0] - cx, py = corner[1] - cy;
        const float X = x + cx + px * c + py * s;
        const float Y = y + cy - px * s + py * c;
        minX = std::min(minX, X);
        minY = std::min(minY, Y);
        maxX = std::max(maxX, X);
        maxY = std::max(maxY, Y);
    }
    const Rect clip = ClipOnSurface(theSurface, theClipRect);
    const FRect box = FRect(minX, minY, static_cast<double>(maxX) - minX, static_cast<double>(maxY) - minY)
                          .Intersection(FRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
    if (box.mWidth <= 0 || box.mHeight <= 0)
        return;
    // One destination column to the right moves the source point by (cos, sin), here in 16.16
    // steps.
    const int64_t du = static_cast<int64_t>(c * 65536.0f);
    const int64_t dv = static_cast<int64_t>(s * 65536.0f);
    const int left = static_cast<int>(box.mX);
    const int top = static_cast<int>(box.mY);
    const int64_t lastColumn = static_cast<int64_t>(box.mWidth - 1);
    const bool white = IsWhite(theColor);

    WithFormat(theSurface, [&](auto fmt) {
        using Fmt = decltype(fmt);
        using Pixel = typename Fmt::Pixel;
        WithArgbSource(theImage, [&](auto src) {
            const size_t stride = static_cast<size_t>(theImage->mWidth);
            auto rows = [&](const auto& op) {
                for (int i = 0; i < box.mHeight; ++i)
                {
                    const int Y = top + i;
                    // Inverse of the corner transform above: A and B place the row's first pixel
                    // relative to the centre in destination space, and U and V give its source
                    // point relative to srcRect's corner.
                    const float A = static_cast<float>(left) - cx - x;
                    const float B = static_cast<float>(Y) - cy - y;
                    const int64_t U = static_cast<int64_t>((A * c - B * s + cx) * 65536.0f);
                    const int64_t V = static_cast<int64_t>((A * s + B * c + cy) * 65536.0f);
                    // Both axes narrow the same span, so a column is drawn only when its u and its
                    // v sample both stay inside srcRect.
                    int64_t first = 0, last = lastColumn;
                    if (!NarrowSpan(U, du, srcRect.mWidth, first, last) ||
                        !NarrowSpan(V, dv, srcRect.mHeight, first, last))
                        continue;
                    Pixel* d = RowOf<Pixel>(theSurface, Y) + left;
                    for (int64_t k = first; k <= last; ++k)
                    {
                        // NarrowSpan keeps u and v nonnegative here, so the unsigned casts keep
                        // their value; index adds srcRect's corner and uses the full image width
                        // as stride.
                        const uint32_t u = static_cast<uint32_t>(U + k * du);
                        const uint32_t v = static_cast<uint32_t>(V + k * dv);
                        const size_t index = (static_cast<size_t>(srcRect.mY) + (v >> 16)) * stride +
                                             static_cast<size_t>(srcRect.mX) + (u >> 16);
                        d[k] = static_cast<Pixel>(op(d[k], src, index, stride, u, v));
                    }
                }
            };
            if (theDrawMode == DrawModeNormal)
            {
                auto normal = [&](auto tinted, auto ordered) {
                    RotatedNormal<Fmt, decltype(tinted)::value, decltype(ordered)::value> op{
                        fmt, static_cast<uint32_t>(theColor.mAlpha), {}};
                    // Each tint channel gets +1, as RotatedNormal's mTint expects.
                    ColorChannels(theColor, op.mTint);
                    for (uint32_t& t : op.mTint)
                        t += 1;
                    rows(op);
                };
                auto inOrder = [&](auto tinted) {
                    // The ordered member is used only when the layout isn't Generic16 and
                    // gRGBOrderedDisplay is set; a white colour picks the untinted member.
                    if constexpr (Fmt::kLayout != Layout::Generic16)
                    {
                        if (gRGBOrderedDisplay)
                        {
                            normal(tinted, std::true_type());
                            return;
                        }
                    }
                    normal(tinted, std::false_type());
                };
                if (white)
                    inOrder(std::false_type());
                else
                    inOrder(std::true_type());
            }
            else
            {
                // White adds the texels at full strength, 255 per channel; otherwise the
                // premultiplied tint replaces that.
                RotatedAdditive<Fmt> op{fmt, {255, 255, 255}};
                if (!white)
                    PremultipliedTint(theColor, op.mTint);
                rows(op);
            }
        });
    });
}
} // namespace Lumo

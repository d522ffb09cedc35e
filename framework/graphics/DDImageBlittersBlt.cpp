#include "framework/graphics/BlitSpans.h"
#include "framework/graphics/DDBlitSource.h"
#include "framework/graphics/DDImageBlitters.h"

#include <cstring>
#include <type_traits>

// Plain and mirrored blits onto surfaces: the direct path for volatile sources, the blend path
// over runs of alpha classes, the copy path, and the additive blits over runs of non-black.

namespace Lumo
{
using namespace DDBlit;

namespace
{
struct BlitGeometry
{
    int mDestX, mDestY, mSrcX, mSrcY, mWidth, mHeight;
};

// Cuts the source rectangle to the image and the destination to the surface. Mirrored, a cut on
// one side of the destination removes source columns from the other side.
bool ClipBlit(const Platform::LockedSurface& s, int imageWidth, int imageHeight, int x, int y, const Rect& src,
              bool mirror, BlitGeometry& g)
{
    int sx = src.mX, sy = src.mY, w = src.mWidth, h = src.mHeight;
    auto cutColumns = [&](int left, int right) {
        // left / right: destination columns dropped on that side.
        if (mirror)
            sx += right;
        else
            sx += left;
        x += left;
        w -= left + right;
    };
    auto cutSourceColumns = [&](int left, int right) {
        // left / right: source columns dropped on that side.
        sx += left;
        x += mirror ? right : left;
        w -= left + right;
    };
    if (sx < 0)
        cutSourceColumns(-sx, 0);
    if (sx + w > imageWidth)
        cutSourceColumns(0, sx + w - imageWidth);
    if (sy < 0)
    {
        y -= sy;
        h += sy;
        sy = 0;
    }
    if (sy + h > imageHeight)
        h = imageHeight - sy;
    if (x < 0)
        cutColumns(-x, 0);
    if (x + w > s.mWidth)
        cutColumns(0, x + w - s.mWidth);
    if (y < 0)
    {
        sy -= y;
        h += y;
        y = 0;
    }
    if (y + h > s.mHeight)
        h = s.mHeight - y;
    g = {x, y, sx, sy, w, h};
    return w > 0 && h > 0;
}

// n pixels of a run through op (a pixel op that also takes four pixels as one __m128i when
// Vector): four at a time on 32-bit rows written left to right, one at a time otherwise.
template <int Step, bool Vector, typename Pixel, typename Src, typename Op>
inline void ForRun(Pixel* d, const Src& src, size_t i, int n, const Op& op)
{
    int k = 0;
#ifdef __SSE2__
    if constexpr (Vector && Step == 1 && sizeof(Pixel) == 4)
    {
        for (; k + 4 <= n; k += 4)
            Vec::Store(d + k, op(Vec::Load(d + k), src.Load4(i + static_cast<size_t>(k))));
        // The last few one at a time, through the four-pixel form as well.
        for (; k < n; ++k)
        {
            const __m128i w = _mm_cvtsi32_si128(static_cast<int>(src[i + static_cast<size_t>(k)]));
            d[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(op(_mm_cvtsi32_si128(static_cast<int>(d[k])), w)));
        }
        return;
    }
#endif
    for (; k < n; ++k)
        d[k * Step] = static_cast<Pixel>(op(static_cast<uint32_t>(d[k * Step]), src[i + static_cast<size_t>(k)]));
}

// Blend-path tints. Opaque() serves runs of alpha 255 when OpaqueRuns(), Blend() every other
// pixel that is not fully transparent. kVector: both also take four 32-bit pixels.
template <typename Fmt>
struct WhiteTint
{
    static constexpr bool kVector = Fmt::kLayout == Layout::Bits32;
    const Fmt& mFmt;
    bool OpaqueRuns() const { return true; }
    template <typename P>
    P Opaque(P, P s) const { return s; }
    template <typename P>
    P Blend(P d, P s) const { return mFmt.Blend(d, s); }
};

template <typename Fmt>
struct GreyTint
{
    static constexpr bool kVector = false;
    const Fmt& mFmt;
    uint32_t mLevel;
    bool mOpaque;
    const TintAlpha& mAlpha;
    bool OpaqueRuns() const { return mOpaque; }
    uint32_t Opaque(uint32_t, uint32_t s) const { return mFmt.GreyOpaque(s, mLevel); }
    uint32_t Blend(uint32_t d, uint32_t s) const
    {
        return mFmt.GreyBlend(d, s, 256 - mAlpha.mScaled[s >> 24], mLevel);
    }
};

#ifdef __SSE2__
// The grey tint on 32 bits, four pixels at once (a level and alpha of at most 256 and 255).
template <typename Fmt>
struct GreyTintBytes : GreyTint<Fmt>
{
    static constexpr bool kVector = true;
    __m128i mTintAlpha; // A in every lane

    GreyTintBytes(const GreyTint<Fmt>& g, uint32_t alpha)
        : GreyTint<Fmt>(g), mTintAlpha(_mm_set1_epi16(static_cast<short>(alpha)))
    {
    }
    using GreyTint<Fmt>::Opaque;
    using GreyTint<Fmt>::Blend;
    __m128i Opaque(__m128i, __m128i s) const { return Fmt::GreyBlend(s, s, _mm_setzero_si128(), this->mLevel); }
    __m128i Blend(__m128i d, __m128i s) const { return Fmt::GreyBlend(d, s, Keep(s), this->mLevel); }
    // f = 256 - a × A / 255 in each pixel's low lane, as TintAlpha holds it.
    __m128i Keep(__m128i s) const
    {
        return _mm_sub_epi32(Vec::Splat(256), Vec::Div255(_mm_mullo_epi16(Vec::Alpha(s), mTintAlpha)));
    }
};

// Black (a grey of level 0): the destination kept in proportion, no source colour added, so each
// channel is one product with no carry to follow.
template <typename Fmt>
struct BlackTintBytes : GreyTintBytes<Fmt>
{
    using GreyTintBytes<Fmt>::GreyTintBytes;
    using GreyTint<Fmt>::Opaque;
    using GreyTint<Fmt>::Blend;
    __m128i Opaque(__m128i, __m128i) const { return _mm_setzero_si128(); }
    __m128i Blend(__m128i d, __m128i s) const
    {
        const __m128i f = this->Keep(s);
        const __m128i kept =
            Vec::Pack(Vec::MulShiftLow(d, Vec::SpreadLow(f)), Vec::MulShiftHigh(d, Vec::SpreadHigh(f)));
        return _mm_and_si128(kept, Vec::Splat(0xFFFFFFu));
    }
};
#endif

template <typename Fmt>
struct ColourTint
{
    static constexpr bool kVector = false;
    const Fmt& mFmt;
    uint32_t mTint[3];
    bool mOpaque;
    const TintAlpha& mAlpha;
    bool OpaqueRuns() const { return mOpaque; }
    uint32_t Opaque(uint32_t, uint32_t s) const { return MaskScale(mFmt.mCh, s, mTint); }
    uint32_t Blend(uint32_t d, uint32_t s) const
    {
        return MaskBlend(mFmt.mCh, d, 256 - mAlpha.mScaled[s >> 24], s, mTint);
    }
};

#ifdef __SSE2__
// The colour tint on 32 bits with byte channels, four pixels at once.
template <typename Fmt>
struct ColourTintBytes : ColourTint<Fmt>
{
    static constexpr bool kVector = true;
    __m128i mTintLanes;  // c'(m) in the 16-bit lanes of each channel's byte
    __m128i mTintAlpha;  // A in every lane

    explicit ColourTintBytes(const ColourTint<Fmt>& c, uint32_t alpha) : ColourTint<Fmt>(c)
    {
        uint16_t lanes[8] = {};
        for (int i = 0; i < 3; ++i)
            lanes[c.mFmt.mCh.mShift[i] / 8] = lanes[c.mFmt.mCh.mShift[i] / 8 + 4] = static_cast<uint16_t>(c.mTint[i]);
        mTintLanes = Vec::Load(lanes);
        mTintAlpha = _mm_set1_epi16(static_cast<short>(alpha));
    }
    using ColourTint<Fmt>::Opaque;
    using ColourTint<Fmt>::Blend;
    __m128i Opaque(__m128i, __m128i s) const { return ScaleBytes(s, mTintLanes); }
    __m128i Blend(__m128i d, __m128i s) const
    {
        // f = 256 - a × A / 255 in each pixel's low lane (the high lane's product is 0).
        const __m128i f = _mm_sub_epi32(Vec::Splat(256), Vec::Div255(_mm_mullo_epi16(Vec::Alpha(s), mTintAlpha)));
        return BlendBytes(d, f, s, mTintLanes);
    }
};
#endif

// Walks a row's runs: classOf(first word of a run) is 0 for a run left alone, or the class the
// run is drawn in, draw(offset, count, class). With Merge, neighbouring runs of one class are drawn
// together, so that the run-length bytes' limit of 255 does not cut four-pixel loops short (the
// one-pixel loops run faster without the look-ahead). Without run lengths every pixel is a run.
template <bool Merge, typename Src, typename ClassOf, typename Draw>
inline void WalkRuns(const Src& src, size_t i, const uint8_t* runs, int width, ClassOf classOf, Draw draw)
{
    int k = 0;
    while (k < width)
    {
        const int klass = classOf(src[i + static_cast<size_t>(k)]);
        int n = 0;
        do
        {
            const size_t at = i + static_cast<size_t>(k + n);
            n += runs ? std::max(1, std::min<int>(runs[at], width - k - n)) : 1;
        } while (Merge && k + n < width && classOf(src[i + static_cast<size_t>(k + n)]) == klass);
        if (klass != 0)
            draw(k, n, klass);
        k += n;
    }
}

// One row of the blend path; Step -1 writes the destination right to left.
template <int Step, typename Pixel, typename Src, typename Tint>
void BlendRow(Pixel* d, const Src& src, size_t i, const uint8_t* runs, int width, const Tint& tint)
{
    constexpr bool kVector = Tint::kVector;
    enum
    {
        kSkip,
        kBlend,
        kOpaque
    };
    const bool opaqueRuns = tint.OpaqueRuns();
    auto classOf = [opaqueRuns](uint32_t first) {
        const uint32_t a = first >> 24;
        return a == 255 && opaqueRuns ? kOpaque : a != 0 ? kBlend : kSkip;
    };
    WalkRuns<kVector>(src, i, runs, width, classOf, [&](int k, int n, int klass) {
        Pixel* at = d + k * Step;
        const size_t from = i + static_cast<size_t>(k);
        if (klass == kOpaque)
            ForRun<Step, kVector>(at, src, from, n, [&](auto d, auto s) { return tint.Opaque(d, s); });
        else
            ForRun<Step, kVector>(at, src, from, n, [&](auto d, auto s) { return tint.Blend(d, s); });
    });
}

// One row of a vector tint, each pixel drawn by its own alpha class as the runs class them, four
// at a time: glyph rows change class every pixel or two, where runs leave the four-pixel loops idle.
// A row of at least four pixels that does not end on a block takes its last four as one more
// block, drawn from the destination as it was before any store, so the pixels it shares with the
// block before it come out the same twice.
template <typename Pixel, typename Src, typename Tint>
void ClassedRow(Pixel* d, const Src& src, size_t i, int width, const Tint& tint)
{
    int k = 0;
#ifdef __SSE2__
    if constexpr (Tint::kVector && sizeof(Pixel) == 4)
    {
        const __m128i opaqueAlpha = Vec::Splat(tint.OpaqueRuns() ? 255 : 256); // 256: no pixel is
        auto block = [&](int at) {
            const __m128i s = src.Load4(i + static_cast<size_t>(at));
            const __m128i alpha = Vec::Alpha(s);
            const __m128i clear = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
            const int clearBits = _mm_movemask_epi8(clear);
            const __m128i dv = Vec::Load(d + at);
            if (clearBits == 0xFFFF)
                return dv;
            const __m128i opaque = _mm_cmpeq_epi32(alpha, opaqueAlpha);
            const int opaqueBits = _mm_movemask_epi8(opaque);
            __m128i drawn = opaqueBits == 0xFFFF ? tint.Opaque(dv, s)
                            : opaqueBits == 0    ? tint.Blend(dv, s)
                                                 : Vec::Select(opaque, tint.Opaque(dv, s), tint.Blend(dv, s));
            return clearBits != 0 ? Vec::Select(clear, dv, drawn) : drawn;
        };
        const int blocks = width & ~3;
        const bool lastBlock = blocks != width && width >= 4;
        const __m128i last = lastBlock ? block(width - 4) : _mm_setzero_si128();
        for (; k < blocks; k += 4)
            Vec::Store(d + k, block(k));
        if (lastBlock)
        {
            Vec::Store(d + width - 4, last);
            return;
        }
    }
#endif
    if (k < width)
        BlendRow<1>(d + k, src, i + static_cast<size_t>(k), nullptr, width - k, tint);
}

// One row of a mask blit: every pixel as BlendRow draws it by its own class (alpha 255 copied, 0
// left, the rest blended), four at a time on 32-bit rows, where blocks of four clear pixels are
// skipped whole. A row that does not end on a block takes its last four as ClassedRow does.
template <typename Pixel, typename Tint>
void MaskRow(Pixel* d, const PaletteSource& src, size_t i, int width, const Tint& tint)
{
    int k = 0;
#ifdef __SSE2__
    if constexpr (Tint::kVector && sizeof(Pixel) == 4)
    {
        const bool zeroIsClear = src.mWords[0] >> 24 == 0;
        const uint8_t* mask = src.mIndices + i;
        // False when the block is left as it is.
        auto block = [&](int at, __m128i& out) {
            if (zeroIsClear && (mask[at] | mask[at + 1] | mask[at + 2] | mask[at + 3]) == 0)
                return false;
            const __m128i s = src.Load4(i + static_cast<size_t>(at));
            const __m128i dv = Vec::Load(d + at);
            const __m128i alpha = Vec::Alpha(s);
            const __m128i opaque = _mm_cmpeq_epi32(alpha, Vec::Splat(255));
            const __m128i clear = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
            const __m128i blended = tint.Blend(dv, s);
            const __m128i drawn = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, blended));
            out = _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, drawn));
            return true;
        };
        const int blocks = width & ~3;
        __m128i last = _mm_setzero_si128();
        const bool lastBlock = blocks != width && width >= 4 && block(width - 4, last);
        for (; k < blocks; k += 4)
        {
            __m128i out;
            if (block(k, out))
                Vec::Store(d + k, out);
        }
        if (blocks != width && width >= 4)
        {
            if (lastBlock)
                Vec::Store(d + width - 4, last);
            return;
        }
    }
#endif
    if (k < width)
        BlendRow<1>(d + k, src, i + static_cast<size_t>(k), nullptr, width - k, tint);
}

// Additive runs: a run whose first word has no colour adds nothing and is skipped.
template <int Step, bool Vector, typename Pixel, typename Src, typename Add>
void AddRow(Pixel* d, const Src& src, size_t i, const uint8_t* runs, int width, const Add& add)
{
    WalkRuns<Vector>(
        src, i, runs, width, [](uint32_t first) { return (first & 0xFFFFFFu) != 0 ? 1 : 0; },
        [&](int k, int n, int) { ForRun<Step, Vector>(d + k * Step, src, i + static_cast<size_t>(k), n, add); });
}

template <int Step, typename Pixel, typename Src, typename RowFn>
void ForRows(const Platform::LockedSurface& s, const BlitGeometry& g, int imageWidth, RowFn rowFn)
{
    for (int j = 0; j < g.mHeight; ++j)
    {
        Pixel* d = RowOf<Pixel>(s, g.mDestY + j) + g.mDestX + (Step < 0 ? g.mWidth - 1 : 0);
        const size_t i = static_cast<size_t>(g.mSrcY + j) * static_cast<size_t>(imageWidth) +
                         static_cast<size_t>(g.mSrcX);
        rowFn(d, i);
    }
}

constexpr int kClassedRowWidth = 64;

#if defined(LUMO_WIDE_SPANS)
namespace Wide = BlitOps::Wide;

// The white and black tints on 32 bits, eight pixels at once (each step keeps to its 16-byte half,
// as the four-pixel forms lay out their lanes).
namespace WideTint
{
// (d × f) >> 8 in every colour byte, f per pixel at most 256; the unused byte cleared.
LUMO_WIDE inline __m256i Kept(__m256i d, __m256i f)
{
    f = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), _mm256_unpacklo_epi32(f, f));
    const __m256i high = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), _mm256_unpackhi_epi32(f, f));
    return _mm256_and_si256(_mm256_packus_epi16(low, high), Wide::Splat(0xFFFFFFu));
}

struct White
{
    LUMO_WIDE __m256i Opaque(__m256i, __m256i s) const { return s; }
    LUMO_WIDE __m256i Blend(__m256i d, __m256i s) const
    {
        return _mm256_add_epi32(Kept(d, _mm256_sub_epi32(Wide::Splat(256), _mm256_srli_epi32(s, 24))), s);
    }
};

struct Black
{
    uint32_t mTintAlpha;
    LUMO_WIDE __m256i Opaque(__m256i, __m256i) const { return _mm256_setzero_si256(); }
    LUMO_WIDE __m256i Blend(__m256i d, __m256i s) const
    {
        const __m256i share = Wide::Div255(
            _mm256_mullo_epi16(_mm256_srli_epi32(s, 24), _mm256_set1_epi16(static_cast<short>(mTintAlpha))));
        return Kept(d, _mm256_sub_epi32(Wide::Splat(256), share));
    }
};

inline White Of(const WhiteTint<Format<Layout::Bits32>>&) { return {}; }
template <typename Fmt>
Black Of(const BlackTintBytes<Fmt>& tint)
{
    return {static_cast<uint32_t>(_mm_extract_epi16(tint.mTintAlpha, 0))};
}
template <typename Tint>
constexpr bool kHas = std::is_same_v<Tint, WhiteTint<Format<Layout::Bits32>>> ||
                      std::is_same_v<Tint, BlackTintBytes<Format<Layout::Bits32>>>;
} // namespace WideTint

// ClassedRow over a short geometry's rows two at a time: each step draws a block of four of one
// row and the same block of the next in one 32-byte register, the last block of a row that does
// not end on one overlapping the block before as ClassedRow's does. An odd last row goes alone.
template <typename Src, typename Tint, typename Wider>
LUMO_WIDE void ClassedRowPairs(const Platform::LockedSurface& s, const BlitGeometry& g, int imageWidth,
                               const Src& src, const Tint& tint, const Wider& wide)
{
    const int width = g.mWidth;
    const __m256i opaqueAlpha = Wide::Splat(tint.OpaqueRuns() ? 255 : 256); // 256: no pixel is
    int j = 0;
    for (; j + 2 <= g.mHeight && width >= 4; j += 2)
    {
        uint32_t* d0 = RowOf<uint32_t>(s, g.mDestY + j) + g.mDestX;
        uint32_t* d1 = RowOf<uint32_t>(s, g.mDestY + j + 1) + g.mDestX;
        const size_t i0 = static_cast<size_t>(g.mSrcY + j) * static_cast<size_t>(imageWidth) +
                          static_cast<size_t>(g.mSrcX);
        const size_t i1 = i0 + static_cast<size_t>(imageWidth);
        auto block = [&](int at) LUMO_WIDE {
            const __m256i sv = _mm256_inserti128_si256(_mm256_castsi128_si256(src.Load4(i0 + static_cast<size_t>(at))),
                                                       src.Load4(i1 + static_cast<size_t>(at)), 1);
            const __m256i alpha = _mm256_srli_epi32(sv, 24);
            const __m256i clear = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
            const int clearBits = _mm256_movemask_epi8(clear);
            const __m256i dv = Wide::Join(d0 + at, d1 + at);
            if (clearBits == -1)
                return dv;
            const __m256i opaque = _mm256_cmpeq_epi32(alpha, opaqueAlpha);
            const int opaqueBits = _mm256_movemask_epi8(opaque);
            const __m256i drawn = opaqueBits == -1 ? wide.Opaque(dv, sv)
                                  : opaqueBits == 0 ? wide.Blend(dv, sv)
                                                    : _mm256_blendv_epi8(wide.Blend(dv, sv), wide.Opaque(dv, sv), opaque);
            return clearBits != 0 ? _mm256_blendv_epi8(drawn, dv, clear) : drawn;
        };
        const int blocks = width & ~3;
        const __m256i last = blocks != width ? block(width - 4) : _mm256_setzero_si256();
        for (int k = 0; k < blocks; k += 4)
            Wide::Split(block(k), d0 + k, d1 + k);
        if (blocks != width)
            Wide::Split(last, d0 + width - 4, d1 + width - 4);
    }
    for (; j < g.mHeight; ++j)
        ClassedRow(RowOf<uint32_t>(s, g.mDestY + j) + g.mDestX, src,
                   static_cast<size_t>(g.mSrcY + j) * static_cast<size_t>(imageWidth) + static_cast<size_t>(g.mSrcX),
                   width, tint);
}
#endif

// The blits set up once for a series of geometries: each(draw) calls draw(geometry) for each.
template <int Step, typename Each>
void BlendBlt(const Platform::LockedSurface& s, MemoryImage* image, const Color& color, Each each)
{
    NativeDisplay display = DisplayOf(s.mFormat);
    const uint8_t* runs = image->GetRLAlphaData();
    WithFormat(s, [&](auto fmt) {
        using Fmt = decltype(fmt);
        using Pixel = typename Fmt::Pixel;
        WithNativeSource(image, &display, [&](auto src) {
            auto run = [&](const auto& tint) {
#if defined(LUMO_WIDE_SPANS)
                if constexpr (Step == 1 && WideTint::kHas<std::decay_t<decltype(tint)>>)
                {
                    if (Platform::HasWideVectors())
                    {
                        const auto wide = WideTint::Of(tint);
                        each([&](const BlitGeometry& g) {
                            if (g.mWidth < kClassedRowWidth)
                                ClassedRowPairs(s, g, image->mWidth, src, tint, wide);
                            else
                                ForRows<1, Pixel, decltype(src)>(s, g, image->mWidth, [&](Pixel* d, size_t i) {
                                    BlendRow<1>(d, src, i, runs, g.mWidth, tint);
                                });
                        });
                        return;
                    }
                }
#endif
                each([&](const BlitGeometry& g) {
                    ForRows<Step, Pixel, decltype(src)>(s, g, image->mWidth, [&](Pixel* d, size_t i) {
                        // Short rows, as of glyphs, by pixel; long ones by their runs.
                        if (Step == 1 && g.mWidth < kClassedRowWidth)
                            ClassedRow(d, src, i, g.mWidth, tint);
                        else
                            BlendRow<Step>(d, src, i, runs, g.mWidth, tint);
                    });
                });
            };
            if (IsWhite(color))
            {
                run(WhiteTint<Fmt>{fmt});
                return;
            }
            const TintAlpha& alpha = TintAlpha::Of(static_cast<uint32_t>(color.mAlpha));
            ColourTint<Fmt> colour{fmt, {}, color.mAlpha == 255, alpha};
            PremultipliedTint(color, colour.mTint);
            const bool grey = colour.mTint[0] == colour.mTint[1] && colour.mTint[1] == colour.mTint[2];
            if constexpr (Fmt::kLayout != Layout::Generic16)
            {
                if (grey)
                {
                    const GreyTint<Fmt> greyTint{fmt, colour.mTint[0], color.mAlpha == 255, alpha};
#ifdef __SSE2__
                    if constexpr (Fmt::kLayout == Layout::Bits32)
                    {
                        if (greyTint.mLevel == 0 && color.mAlpha >= 0 && color.mAlpha <= 255)
                        {
                            run(BlackTintBytes<Fmt>(greyTint, static_cast<uint32_t>(color.mAlpha)));
                            return;
                        }
                        if (greyTint.mLevel <= 256 && color.mAlpha >= 0 && color.mAlpha <= 255)
                        {
                            run(GreyTintBytes<Fmt>(greyTint, static_cast<uint32_t>(color.mAlpha)));
                            return;
                        }
                    }
#endif
                    run(greyTint);
                    return;
                }
            }
#ifdef __SSE2__
            if constexpr (Fmt::kLayout == Layout::Bits32)
            {
                if (ByteChannels(fmt.mCh))
                {
                    run(ColourTintBytes<Fmt>(colour, static_cast<uint32_t>(color.mAlpha)));
                    return;
                }
            }
#endif
            run(colour);
        });
    });
}

template <int Step, typename Each>
void AdditiveRuns(const Platform::LockedSurface& s, MemoryImage* image, const Color& color, Each each)
{
    NativeDisplay display = DisplayOf(s.mFormat);
    const uint8_t* runs = image->GetRLAdditiveData(&display);
    const Channels ch(s.mFormat);
    uint32_t tint[3];
    PremultipliedTint(color, tint);
    const bool white = IsWhite(color);
    WithPixelSize(s, [&](auto pixel) {
        using Pixel = decltype(pixel);
        WithNativeSource(image, &display, [&](auto src) {
            auto rows = [&](auto vector, const auto& add) {
                each([&](const BlitGeometry& g) {
                    ForRows<Step, Pixel, decltype(src)>(s, g, image->mWidth, [&](Pixel* d, size_t i) {
                        AddRow<Step, decltype(vector)::value>(d, src, i, runs, g.mWidth, add);
                    });
                });
            };
            if (white && sizeof(Pixel) == 4 && ByteChannels(ch))
                rows(std::true_type(), [](auto d, auto w) { return AddBytes(d, w); });
            else if (white)
                rows(std::false_type(), [&ch](uint32_t d, uint32_t w) { return MaskAdd(ch, d, w); });
            else
                rows(std::false_type(), [&ch, &tint](uint32_t d, uint32_t w) { return MaskAddTinted(ch, d, w, tint); });
        });
    });
}

// Opaque or colour-keyed sources: the native words copied, the transparent ones left out.
template <typename Each>
void CopyBlt(const Platform::LockedSurface& s, MemoryImage* image, Each each)
{
    NativeDisplay display = DisplayOf(s.mFormat);
    const bool keyed = image->mHasTrans;
    WithPixelSize(s, [&](auto pixel) {
        using Pixel = decltype(pixel);
        WithNativeSource(image, &display, [&](auto src) {
            each([&](const BlitGeometry& g) {
                ForRows<1, Pixel, decltype(src)>(s, g, image->mWidth, [&](Pixel* d, size_t i) {
                    int k = 0;
                    if (keyed)
                    {
#ifdef __SSE2__
                        // Four at a time: all transparent leaves them, all drawn stores without a read.
                        if constexpr (sizeof(Pixel) == 4)
                            for (; k + 4 <= g.mWidth; k += 4)
                            {
                                const __m128i w = src.Load4(i + static_cast<size_t>(k));
                                const __m128i clear = _mm_cmpeq_epi32(Vec::Alpha(w), _mm_setzero_si128());
                                const int which = _mm_movemask_epi8(clear);
                                if (which == 0)
                                    Vec::Store(d + k, w);
                                else if (which != 0xFFFF)
                                    Vec::Store(d + k, Vec::Select(clear, Vec::Load(d + k), w));
                            }
#endif
                        // A select rather than a branch, so that the compiler vectorises 16-bit rows.
                        for (; k < g.mWidth; ++k)
                        {
                            const uint32_t w = src[i + static_cast<size_t>(k)];
                            d[k] = w > 0x00FFFFFFu ? static_cast<Pixel>(w) : d[k];
                        }
                    }
                    else if constexpr (sizeof(Pixel) == 4 && std::is_same_v<decltype(src), DirectSource>)
                        std::memcpy(d, &src.mWords[i], static_cast<size_t>(g.mWidth) * 4);
                    else
                    {
                        for (; k < g.mWidth; ++k)
                            d[k] = static_cast<Pixel>(src[i + static_cast<size_t>(k)]);
                    }
                });
            });
        });
    });
}

// Volatile sources: their own 0xAARRGGBB pixels blended by alpha, nothing cached.
template <typename Fmt>
struct DirectBlend
{
    const Fmt& mFmt;
    uint32_t operator()(uint32_t d, uint32_t p) const
    {
        if constexpr (Fmt::kLayout == Layout::Packed565 || Fmt::kLayout == Layout::Packed555)
        {
            using Fields = typename Fmt::Fields;
            const uint32_t t = Fields::Expand(d);
            return Fields::Fold((t + (((Fmt::PackArgb(p) - t) * (p >> 27)) >> 5)) & Fields::kMask);
        }
        else
        {
            const uint32_t a = p >> 24;
            const uint32_t rb = ((((p & 0xFF00FFu) - (d & 0xFF00FFu)) * a >> 8) + (d & 0xFF00FFu)) & 0xFF00FFu;
            const uint32_t g = ((((p & 0xFF00u) - (d & 0xFF00u)) * a >> 8) + (d & 0xFF00u)) & 0xFF00u;
            return rb | g;
        }
    }
};

// Per mask, for layouts without the packed order.
struct DirectBlendMasks
{
    Channels mCh;
    bool m16;
    uint32_t operator()(uint32_t d, uint32_t p) const
    {
        const uint64_t a = p >> 24;
        const int argbShift[3] = {16, 8, 0};
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i)
        {
            const uint64_t m = mCh.mMask[i];
            const uint64_t c = (p >> argbShift[i]) & 0xFF;
            const uint64_t source = m16 ? (c * a * m) >> 8 : ((c * a) >> 8) * m;
            v |= static_cast<uint32_t>(((d & m) * (256 - a) + source + (m >> 1)) >> 8) & mCh.mMask[i];
        }
        return v;
    }
};

template <typename Each>
void DirectBlt(const Platform::LockedSurface& s, MemoryImage* image, Each each)
{
    WithFormat(s, [&](auto fmt) {
        using Fmt = decltype(fmt);
        using Pixel = typename Fmt::Pixel;
        WithArgbSource(image, [&](auto src) {
            auto rows = [&](const auto& blend) {
                each([&](const BlitGeometry& g) {
                    ForRows<1, Pixel, decltype(src)>(s, g, image->mWidth, [&](Pixel* d, size_t i) {
                        for (int k = 0; k < g.mWidth; ++k)
                            d[k] = static_cast<Pixel>(blend(d[k], src[i + k]));
                    });
                });
            };
            if constexpr (Fmt::kLayout != Layout::Generic16)
            {
                if (gRGBOrderedDisplay)
                {
                    rows(DirectBlend<Fmt>{fmt});
                    return;
                }
            }
            rows(DirectBlendMasks{fmt.mCh, sizeof(Pixel) == 2});
        });
    });
}

// The source marked and its flags brought up to date; false when the surface is not drawn on.
bool PrepareSource(const Platform::LockedSurface& s, MemoryImage* image)
{
    if (!image)
        return false;
    image->mUsedAsSource = true;
    image->UpdateAlphaFlags();
    return s.mFormat.mBitCount == 16 || s.mFormat.mBitCount == 32;
}

bool Prepare(const Platform::LockedSurface& s, MemoryImage* image, int x, int y, const Rect& src, bool mirror,
             BlitGeometry& g)
{
    return PrepareSource(s, image) && ClipBlit(s, image->mWidth, image->mHeight, x, y, src, mirror, g);
}

// The normal blit's three paths over the geometries each gives.
template <typename Each>
void NormalBltOf(const Platform::LockedSurface& s, MemoryImage* image, const Color& color, bool directAllowed,
                 Each each)
{
    const bool white = IsWhite(color);
    if (image->mVolatile && directAllowed && white)
        DirectBlt(s, image, each);
    else if (image->mHasAlpha || !white)
        BlendBlt<1>(s, image, color, each);
    else
        CopyBlt(s, image, each);
}

// The places of a series, each clipped as a single blit clips it.
struct PlacesOf
{
    const Platform::LockedSurface& mSurface;
    const MemoryImage* mImage;
    const ImagePlace* mPlaces;
    int mCount;
    template <typename Draw>
    void operator()(Draw&& draw) const
    {
        for (int i = 0; i < mCount; ++i)
        {
            BlitGeometry g;
            const ImagePlace& p = mPlaces[i];
            if (ClipBlit(mSurface, mImage->mWidth, mImage->mHeight, p.mX, p.mY, p.mSrcRect, false, g))
                draw(g);
        }
    }
};

// A single geometry.
struct OneGeometry
{
    const BlitGeometry& mGeometry;
    template <typename Draw>
    void operator()(Draw&& draw) const
    {
        draw(mGeometry);
    }
};
} // namespace

void DDImageBlitters::NormalBlt(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                                const Rect& theSrcRect, const Color& theColor, bool theDirectAllowed)
{
    BlitGeometry g;
    if (Prepare(theSurface, theImage, theX, theY, theSrcRect, false, g))
        NormalBltOf(theSurface, theImage, theColor, theDirectAllowed, OneGeometry{g});
}

void DDImageBlitters::NormalBltPlaces(const Surface& theSurface, MemoryImage* theImage, const ImagePlace* thePlaces,
                                      int theCount, const Color& theColor, bool theDirectAllowed)
{
    if (PrepareSource(theSurface, theImage))
        NormalBltOf(theSurface, theImage, theColor, theDirectAllowed,
                    PlacesOf{theSurface, theImage, thePlaces, theCount});
}

void DDImageBlitters::AdditiveBltPlaces(const Surface& theSurface, MemoryImage* theImage,
                                        const ImagePlace* thePlaces, int theCount, const Color& theColor)
{
    if (PrepareSource(theSurface, theImage))
        AdditiveRuns<1>(theSurface, theImage, theColor, PlacesOf{theSurface, theImage, thePlaces, theCount});
}

void DDImageBlitters::NormalBltMaskColors(const Surface& theSurface, const uint8_t* theMask, int theMaskWidth,
                                          int theMaskHeight, int theX, int theY, const Rect& theSrcRect,
                                          const uint32_t* theColors)
{
    BlitGeometry g;
    if ((theSurface.mFormat.mBitCount != 16 && theSurface.mFormat.mBitCount != 32) ||
        !ClipBlit(theSurface, theMaskWidth, theMaskHeight, theX, theY, theSrcRect, false, g))
        return;
    // The colours as the image of them would hold them for this surface: text draws a line's glyphs
    // in one table, so the last one converted on this thread is kept.
    struct Converted
    {
        Platform::PixelFormat mFormat;
        uint32_t mColors[256] = {};
        uint32_t mWords[256] = {};
    };
    thread_local Converted tLast;
    const Platform::PixelFormat& f = theSurface.mFormat;
    if (tLast.mFormat.mBitCount != f.mBitCount || tLast.mFormat.mRedMask != f.mRedMask ||
        tLast.mFormat.mGreenMask != f.mGreenMask || tLast.mFormat.mBlueMask != f.mBlueMask ||
        std::memcmp(tLast.mColors, theColors, sizeof(tLast.mColors)) != 0)
    {
        const NativeDisplay display = DisplayOf(f);
        for (int i = 0; i < 256; ++i)
            tLast.mWords[i] = MemoryImage::NativeWord(theColors[i], display);
        std::memcpy(tLast.mColors, theColors, sizeof(tLast.mColors));
        tLast.mFormat = f;
    }
    // The mask's bytes index the words as a palette image's indices do.
    const PaletteSource src{tLast.mWords, theMask};
    WithFormat(theSurface, [&](auto fmt) {
        using Fmt = decltype(fmt);
        using Pixel = typename Fmt::Pixel;
        const WhiteTint<Fmt> tint{fmt};
        ForRows<1, Pixel, PaletteSource>(theSurface, g, theMaskWidth, [&](Pixel* d, size_t i) {
            MaskRow(d, src, i, g.mWidth, tint);
        });
    });
}

void DDImageBlitters::AdditiveBlt(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                                  const Rect& theSrcRect, const Color& theColor)
{
    BlitGeometry g;
    if (Prepare(theSurface, theImage, theX, theY, theSrcRect, false, g))
        AdditiveRuns<1>(theSurface, theImage, theColor, OneGeometry{g});
}

void DDImageBlitters::NormalBltMirror(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                                      const Rect& theSrcRect, const Color& theColor)
{
    BlitGeometry g;
    if (Prepare(theSurface, theImage, theX, theY, theSrcRect, true, g))
        BlendBlt<-1>(theSurface, theImage, theColor, OneGeometry{g});
}

void DDImageBlitters::AdditiveBltMirror(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                                        const Rect& theSrcRect, const Color& theColor)
{
    BlitGeometry g;
    if (Prepare(theSurface, theImage, theX, theY, theSrcRect, true, g))
        AdditiveRuns<-1>(theSurface, theImage, theColor, OneGeometry{g});
}
} // namespace Lumo

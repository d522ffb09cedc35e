#include "framework/graphics/DDBlitSource.h"
#include "framework/graphics/DDImageBlitters.h"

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
bool ClipBlit(const Platform::LockedSurface& s, const MemoryImage& image, int x, int y, const Rect& src,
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
    if (sx + w > image.mWidth)
        cutSourceColumns(0, sx + w - image.mWidth);
    if (sy < 0)
    {
        y -= sy;
        h += sy;
        sy = 0;
    }
    if (sy + h > image.mHeight)
        h = image.mHeight - sy;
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

// Blend-path tints. Opaque() serves runs of alpha 255 when OpaqueRuns(), Blend() every other
// pixel that is not fully transparent.
template <typename Fmt>
struct WhiteTint
{
    const Fmt& mFmt;
    bool OpaqueRuns() const { return true; }
    uint32_t Opaque(uint32_t, uint32_t s) const { return s; }
    uint32_t Blend(uint32_t d, uint32_t s) const { return mFmt.Blend(d, s); }
};

template <typename Fmt>
struct GreyTint
{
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

template <typename Fmt>
struct ColourTint
{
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

// One row of the blend path; Step -1 writes the destination right to left.
template <int Step, typename Pixel, typename Src, typename Tint>
void BlendRow(Pixel* d, const Src& src, size_t i, const uint8_t* runs, int width, const Tint& tint)
{
    int remaining = width;
    while (remaining > 0)
    {
        const uint32_t first = src[i];
        const int n = std::max(1, std::min<int>(runs[i], remaining));
        const uint32_t a = first >> 24;
        if (a == 255 && tint.OpaqueRuns())
        {
            for (int k = 0; k < n; ++k)
                d[k * Step] = static_cast<Pixel>(tint.Opaque(d[k * Step], src[i + k]));
        }
        else if (a != 0)
        {
            for (int k = 0; k < n; ++k)
                d[k * Step] = static_cast<Pixel>(tint.Blend(d[k * Step], src[i + k]));
        }
        d += n * Step;
        i += static_cast<size_t>(n);
        remaining -= n;
    }
}

// Additive runs: a run whose first word has no colour adds nothing and is skipped.
template <int Step, typename Pixel, typename Src, typename Add>
void AddRow(Pixel* d, const Src& src, size_t i, const uint8_t* runs, int width, const Add& add)
{
    int remaining = width;
    while (remaining > 0)
    {
        const int n = std::max(1, std::min<int>(runs[i], remaining));
        if ((src[i] & 0xFFFFFFu) != 0)
        {
            for (int k = 0; k < n; ++k)
                d[k * Step] = static_cast<Pixel>(add(d[k * Step], src[i + k]));
        }
        d += n * Step;
        i += static_cast<size_t>(n);
        remaining -= n;
    }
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

template <int Step>
void BlendBlt(const Platform::LockedSurface& s, MemoryImage* image, const BlitGeometry& g, const Color& color)
{
    NativeDisplay display = DisplayOf(s.mFormat);
    const uint8_t* runs = image->GetRLAlphaData();
    WithFormat(s, [&](auto fmt) {
        using Fmt = decltype(fmt);
        using Pixel = typename Fmt::Pixel;
        WithNativeSource(image, &display, [&](auto src) {
            auto run = [&](const auto& tint) {
                ForRows<Step, Pixel, decltype(src)>(s, g, image->mWidth, [&](Pixel* d, size_t i) {
                    BlendRow<Step>(d, src, i, runs, g.mWidth, tint);
                });
            };
            if (IsWhite(color))
            {
                run(WhiteTint<Fmt>{fmt});
                return;
            }
            const TintAlpha alpha(static_cast<uint32_t>(color.mAlpha));
            ColourTint<Fmt> colour{fmt, {}, color.mAlpha == 255, alpha};
            PremultipliedTint(color, colour.mTint);
            const bool grey = colour.mTint[0] == colour.mTint[1] && colour.mTint[1] == colour.mTint[2];
            if constexpr (Fmt::kLayout != Layout::Generic16)
            {
                if (grey)
                {
                    run(GreyTint<Fmt>{fmt, colour.mTint[0], color.mAlpha == 255, alpha});
                    return;
                }
            }
            run(colour);
        });
    });
}

template <int Step>
void AdditiveRuns(const Platform::LockedSurface& s, MemoryImage* image, const BlitGeometry& g, const Color& color)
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
            auto rows = [&](const auto& add) {
                ForRows<Step, Pixel, decltype(src)>(s, g, image->mWidth, [&](Pixel* d, size_t i) {
                    AddRow<Step>(d, src, i, runs, g.mWidth, add);
                });
            };
            if (white && sizeof(Pixel) == 4 && ByteChannels(ch))
                rows([](uint32_t d, uint32_t w) { return AddBytes(d, w); });
            else if (white)
                rows([&ch](uint32_t d, uint32_t w) { return MaskAdd(ch, d, w); });
            else
                rows([&ch, &tint](uint32_t d, uint32_t w) { return MaskAddTinted(ch, d, w, tint); });
        });
    });
}

// Opaque or colour-keyed sources: the native words copied, the transparent ones left out.
void CopyBlt(const Platform::LockedSurface& s, MemoryImage* image, const BlitGeometry& g)
{
    NativeDisplay display = DisplayOf(s.mFormat);
    const bool keyed = image->mHasTrans;
    WithPixelSize(s, [&](auto pixel) {
        using Pixel = decltype(pixel);
        WithNativeSource(image, &display, [&](auto src) {
            ForRows<1, Pixel, decltype(src)>(s, g, image->mWidth, [&](Pixel* d, size_t i) {
                if (keyed)
                {
                    // A select rather than a branch, so the loop vectorises.
                    for (int k = 0; k < g.mWidth; ++k)
                    {
                        const uint32_t w = src[i + k];
                        d[k] = w > 0x00FFFFFFu ? static_cast<Pixel>(w) : d[k];
                    }
                }
                else
                {
                    for (int k = 0; k < g.mWidth; ++k)
                        d[k] = static_cast<Pixel>(src[i + k]);
                }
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

void DirectBlt(const Platform::LockedSurface& s, MemoryImage* image, const BlitGeometry& g)
{
    WithFormat(s, [&](auto fmt) {
        using Fmt = decltype(fmt);
        using Pixel = typename Fmt::Pixel;
        WithArgbSource(image, [&](auto src) {
            auto rows = [&](const auto& blend) {
                ForRows<1, Pixel, decltype(src)>(s, g, image->mWidth, [&](Pixel* d, size_t i) {
                    for (int k = 0; k < g.mWidth; ++k)
                        d[k] = static_cast<Pixel>(blend(d[k], src[i + k]));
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

bool Prepare(const Platform::LockedSurface& s, MemoryImage* image, int x, int y, const Rect& src, bool mirror,
             BlitGeometry& g)
{
    if (!image)
        return false;
    image->mUsedAsSource = true;
    image->UpdateAlphaFlags();
    if (s.mFormat.mBitCount != 16 && s.mFormat.mBitCount != 32)
        return false;
    return ClipBlit(s, *image, x, y, src, mirror, g);
}
} // namespace

void DDImageBlitters::NormalBlt(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                                const Rect& theSrcRect, const Color& theColor, bool theDirectAllowed)
{
    BlitGeometry g;
    if (!Prepare(theSurface, theImage, theX, theY, theSrcRect, false, g))
        return;
    const bool white = IsWhite(theColor);
    if (theImage->mVolatile && theDirectAllowed && white)
        DirectBlt(theSurface, theImage, g);
    else if (theImage->mHasAlpha || !white)
        BlendBlt<1>(theSurface, theImage, g, theColor);
    else
        CopyBlt(theSurface, theImage, g);
}

void DDImageBlitters::AdditiveBlt(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                                  const Rect& theSrcRect, const Color& theColor)
{
    BlitGeometry g;
    if (Prepare(theSurface, theImage, theX, theY, theSrcRect, false, g))
        AdditiveRuns<1>(theSurface, theImage, g, theColor);
}

void DDImageBlitters::NormalBltMirror(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                                      const Rect& theSrcRect, const Color& theColor)
{
    BlitGeometry g;
    if (Prepare(theSurface, theImage, theX, theY, theSrcRect, true, g))
        BlendBlt<-1>(theSurface, theImage, g, theColor);
}

void DDImageBlitters::AdditiveBltMirror(const Surface& theSurface, MemoryImage* theImage, int theX, int theY,
                                        const Rect& theSrcRect, const Color& theColor)
{
    BlitGeometry g;
    if (Prepare(theSurface, theImage, theX, theY, theSrcRect, true, g))
        AdditiveRuns<-1>(theSurface, theImage, g, theColor);
}
} // namespace Lumo

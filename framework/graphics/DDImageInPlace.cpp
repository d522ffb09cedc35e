// The in-place drawing of DDImage: every operation that writes into the image's locked surface
// passes through the members here, and only here. Fills and the surface-to-surface copies are
// exact; the other members are general per-pixel versions (or a round trip through a 32-bit
// scratch image of the touched rectangle) that the generated blitter family replaces.
#include "framework/graphics/DDImage.h"

#include "framework/app/Color.h"
#include "framework/graphics/DDInterface.h"

#include <algorithm>
#include <cmath>

namespace Lumo
{
namespace
{
using Platform::LockedSurface;
using Platform::PixelFormat;

uint32_t ReadPixel(const LockedSurface& s, int x, int y)
{
    const uint8_t* row = s.mBits + static_cast<ptrdiff_t>(y) * s.mPitch;
    return s.mFormat.mBitCount == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                     : reinterpret_cast<const uint32_t*>(row)[x];
}

void WritePixel(const LockedSurface& s, int x, int y, uint32_t value)
{
    uint8_t* row = s.mBits + static_cast<ptrdiff_t>(y) * s.mPitch;
    if (s.mFormat.mBitCount == 16)
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
    else
        reinterpret_cast<uint32_t*>(row)[x] = value;
}

int ShiftOf(uint32_t mask)
{
    int shift = 0;
    while (shift < 32 && (mask & (1u << shift)) == 0)
        ++shift;
    return shift;
}

// One channel of the surface: its mask, shift, maximum and the display's clamp table.
struct Channel
{
    uint32_t mMask;
    int mShift;
    uint32_t mMax;
    const int* mTable;

    uint32_t Clamp(uint32_t sum) const { return mTable != nullptr ? static_cast<uint32_t>(mTable[sum]) : std::min(sum, mMax); }
};

void ChannelsOf(const LockedSurface& s, const DDInterface* display, Channel (&channels)[3])
{
    const uint32_t masks[3] = {s.mFormat.mRedMask, s.mFormat.mGreenMask, s.mFormat.mBlueMask};
    // The display's tables fit its own format, which every surface of it has.
    const bool tablesFit = display != nullptr && display->mRedAddTable && display->mRGBBits == s.mFormat.mBitCount &&
                           static_cast<uint32_t>(display->mRedMask) == masks[0] &&
                           static_cast<uint32_t>(display->mGreenMask) == masks[1] &&
                           static_cast<uint32_t>(display->mBlueMask) == masks[2];
    const int* tables[3] = {tablesFit ? display->mRedAddTable.get() : nullptr,
                            tablesFit ? display->mGreenAddTable.get() : nullptr,
                            tablesFit ? display->mBlueAddTable.get() : nullptr};
    for (int i = 0; i < 3; ++i)
    {
        const int shift = ShiftOf(masks[i]);
        channels[i] = Channel{masks[i], shift, masks[i] >> shift, tables[i]};
    }
}

// The clipped destination rectangle of a blit and the matching source origin.
bool ClipBlit(const DDImage& dest, const Image& source, int& x, int& y, Rect& src)
{
    src = src.Intersection(Rect(0, 0, source.mWidth, source.mHeight));
    Rect d = Rect(x, y, src.mWidth, src.mHeight).Intersection(Rect(0, 0, dest.mWidth, dest.mHeight));
    if (d.mWidth <= 0 || d.mHeight <= 0)
        return false;
    src = Rect(src.mX + d.mX - x, src.mY + d.mY - y, d.mWidth, d.mHeight);
    x = d.mX;
    y = d.mY;
    return true;
}

// The source's pixels as 0xAARRGGBB, from its palette form when it has one.
struct SourcePixels
{
    const uint32_t* mBits = nullptr;
    const uint32_t* mPalette = nullptr;
    const uint8_t* mIndices = nullptr;
    int mWidth = 0;

    uint32_t At(int x, int y) const
    {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x);
        return mPalette != nullptr ? mPalette[mIndices[i]] : mBits[i];
    }
};

bool SourceOf(MemoryImage& image, SourcePixels& pixels)
{
    pixels.mWidth = image.mWidth;
    if (image.HasPaletteForm() && !image.mBits)
    {
        pixels.mPalette = image.mPalette.get();
        pixels.mIndices = image.mPaletteIndices.get();
        return pixels.mIndices != nullptr;
    }
    pixels.mBits = image.GetBits();
    return pixels.mBits != nullptr;
}

// Source over destination (normal) or a saturating add (additive) of a tinted ARGB pixel.
uint32_t BlendPixel(uint32_t d, uint32_t p, const Color& tint, bool additive, const Channel (&ch)[3])
{
    const uint32_t a = ((p >> 24) * static_cast<uint32_t>(tint.mAlpha)) / 255;
    if (a == 0)
        return d;
    const uint32_t colour[3] = {((p >> 16) & 0xFF) * static_cast<uint32_t>(tint.mRed) / 255,
                                ((p >> 8) & 0xFF) * static_cast<uint32_t>(tint.mGreen) / 255,
                                (p & 0xFF) * static_cast<uint32_t>(tint.mBlue) / 255};
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i)
    {
        const Channel& c = ch[i];
        const uint32_t dv = (d & c.mMask) >> c.mShift;
        const uint32_t sv = (colour[i] * c.mMax + 127) / 255;
        uint32_t v;
        if (additive)
            v = c.Clamp(dv + sv * a / 255);
        else
            v = (sv * a + dv * (255 - a) + 127) / 255;
        out |= (v << c.mShift) & c.mMask;
    }
    return out;
}

// Reads the rectangle of the locked surface into a scratch image, lets the software operation
// draw there (told the rectangle's origin), and writes the result back.
template <class Operation> void RoundTrip(const LockedSurface& s, const Rect& theRegion, Operation operation)
{
    const Rect r = theRegion.Intersection(Rect(0, 0, s.mWidth, s.mHeight));
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    MemoryImage scratch(static_cast<ImageHost*>(nullptr));
    scratch.Create(r.mWidth, r.mHeight);
    uint32_t* bits = scratch.GetBits();
    for (int y = 0; y < r.mHeight; ++y)
        for (int x = 0; x < r.mWidth; ++x)
            bits[static_cast<size_t>(y) * static_cast<size_t>(r.mWidth) + static_cast<size_t>(x)] =
                s.mFormat.ToArgb(ReadPixel(s, r.mX + x, r.mY + y));
    scratch.BitsChanged();
    scratch.ForceAlphaFlags(false, false);
    operation(scratch, r.mX, r.mY);
    bits = scratch.GetBits();
    for (int y = 0; y < r.mHeight; ++y)
        for (int x = 0; x < r.mWidth; ++x)
            WritePixel(s, r.mX + x, r.mY + y,
                       s.mFormat.FromArgb(bits[static_cast<size_t>(y) * static_cast<size_t>(r.mWidth) +
                                               static_cast<size_t>(x)]));
}

Rect LineBounds(double x1, double y1, double x2, double y2)
{
    const int left = static_cast<int>(std::floor(std::min(x1, x2))) - 1;
    const int top = static_cast<int>(std::floor(std::min(y1, y2))) - 1;
    const int right = static_cast<int>(std::ceil(std::max(x1, x2))) + 2;
    const int bottom = static_cast<int>(std::ceil(std::max(y1, y2))) + 2;
    return Rect(left, top, right - left, bottom - top);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Fills

void DDImage::NormalFillRect(const Rect& theRect, const Color& theColor)
{
    if (mNoReadBack || !LockSurface())
        return;
    const LockedSurface& s = mLockedSurfaceDesc;
    const Rect r = theRect.Intersection(Rect(0, 0, s.mWidth, s.mHeight));
    const bool is16 = s.mFormat.mBitCount == 16;
    const uint64_t masks[3] = {s.mFormat.mRedMask, s.mFormat.mGreenMask, s.mFormat.mBlueMask};
    const uint64_t c[3] = {static_cast<uint64_t>(theColor.mRed), static_cast<uint64_t>(theColor.mGreen),
                           static_cast<uint64_t>(theColor.mBlue)};
    const uint64_t alpha = static_cast<uint64_t>(theColor.mAlpha);
    if (alpha >= 255)
    {
        uint64_t pixel = 0;
        for (int i = 0; i < 3; ++i)
            pixel += ((masks[i] * (is16 ? c[i] + 1 : c[i])) >> 8) & masks[i];
        for (int y = r.mY; y < r.mY + r.mHeight; ++y)
            for (int x = r.mX; x < r.mX + r.mWidth; ++x)
                WritePixel(s, x, y, static_cast<uint32_t>(pixel));
    }
    else
    {
        uint64_t t = 0;
        for (int i = 0; i < 3; ++i)
            t += ((masks[i] * (((alpha * c[i] + (is16 ? 128 : 127)) >> 8) + 1)) >> 8) & masks[i];
        for (int y = r.mY; y < r.mY + r.mHeight; ++y)
            for (int x = r.mX; x < r.mX + r.mWidth; ++x)
            {
                const uint64_t d = ReadPixel(s, x, y);
                uint64_t out = t;
                for (int i = 0; i < 3; ++i)
                    out += is16 ? (((masks[i] + (d & masks[i]) * (256 - alpha)) >> 8) & masks[i])
                                : ((((d & masks[i]) * (256 - alpha)) >> 8) & masks[i]);
                WritePixel(s, x, y, static_cast<uint32_t>(out));
            }
    }
    UnlockSurface();
}

void DDImage::AdditiveFillRect(const Rect& theRect, const Color& theColor)
{
    if (mNoReadBack || !LockSurface())
        return;
    const LockedSurface& s = mLockedSurfaceDesc;
    Channel ch[3];
    ChannelsOf(s, mDDInterface, ch);
    const int colour[3] = {theColor.mRed, theColor.mGreen, theColor.mBlue};
    uint32_t k[3];
    for (int i = 0; i < 3; ++i)
    {
        int bits = 0;
        while (bits < 32 && (ch[i].mMax >> bits) != 0)
            ++bits;
        const uint32_t scaled = static_cast<uint32_t>(colour[i] * theColor.mAlpha / 255);
        k[i] = bits >= 8 ? scaled << (bits - 8) : scaled >> (8 - bits);
    }
    const Rect r = theRect.Intersection(Rect(0, 0, s.mWidth, s.mHeight));
    for (int y = r.mY; y < r.mY + r.mHeight; ++y)
        for (int x = r.mX; x < r.mX + r.mWidth; ++x)
        {
            const uint32_t d = ReadPixel(s, x, y);
            uint32_t out = 0;
            for (int i = 0; i < 3; ++i)
                out |= ch[i].Clamp(k[i] + ((d & ch[i].mMask) >> ch[i].mShift)) << ch[i].mShift;
            WritePixel(s, x, y, out);
        }
    UnlockSurface();
}

// ---------------------------------------------------------------------------------------------
// Blits

void DDImage::NormalBlt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    source->UpdateAlphaFlags();
    const bool white = theColor == Color::White;
    DDImage* ddSource = dynamic_cast<DDImage*>(source);

    // Opaque or colour-keyed display images are copied surface to surface.
    if (white && !source->mHasAlpha && ddSource != nullptr && ddSource->mSurface && !source->mVolatile &&
        !(ddSource->mSurface->Memory() == Platform::SurfaceMemory::Video && !mVideoMemory))
    {
        Platform::Surface* dest = GetSurface();
        Platform::Surface* from = ddSource->mSurface.get();
        int x = theX, y = theY;
        Rect src = theSrcRect;
        if (dest == nullptr || !ClipBlit(*this, *source, x, y, src))
            return;
        const bool wasLocked = mLockCount > 0;
        const bool sourceLocked = ddSource->mLockCount > 0;
        if (wasLocked)
            dest->Unlock();
        if (sourceLocked && from != dest)
            from->Unlock();
        const Platform::PixelRect to{x, y, x + src.mWidth, y + src.mHeight};
        const Platform::PixelRect fromRect{src.mX, src.mY, src.mX + src.mWidth, src.mY + src.mHeight};
        dest->Blt(&to, from, &fromRect, source->mHasTrans ? Platform::BLT_KEYSRC : 0);
        if (sourceLocked && from != dest)
            from->Lock(ddSource->mLockedSurfaceDesc);
        if (wasLocked)
            dest->Lock(mLockedSurfaceDesc);
        return;
    }
    if (mNoReadBack || !LockSurface())
        return;
    int x = theX, y = theY;
    Rect src = theSrcRect;
    SourcePixels pixels;
    if (ClipBlit(*this, *source, x, y, src) && SourceOf(*source, pixels))
    {
        const LockedSurface& s = mLockedSurfaceDesc;
        Channel ch[3];
        ChannelsOf(s, mDDInterface, ch);
        for (int j = 0; j < src.mHeight; ++j)
            for (int i = 0; i < src.mWidth; ++i)
                WritePixel(s, x + i, y + j,
                           BlendPixel(ReadPixel(s, x + i, y + j), pixels.At(src.mX + i, src.mY + j), theColor, false, ch));
    }
    UnlockSurface();
}

namespace
{
template <bool Mirror, bool Additive>
void BlitPixels(DDImage& dest, Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    source->UpdateAlphaFlags();
    if (dest.mNoReadBack || !dest.LockSurface())
        return;
    int x = theX, y = theY;
    Rect src = theSrcRect;
    SourcePixels pixels;
    if (Mirror)
    {
        // The destination is written from its right edge leftwards: clip the destination and
        // take the source columns from the other side.
        Rect d = Rect(x, y, src.mWidth, src.mHeight).Intersection(Rect(0, 0, dest.mWidth, dest.mHeight));
        if (d.mWidth > 0 && d.mHeight > 0)
        {
            src = Rect(src.mX + (x + src.mWidth) - (d.mX + d.mWidth), src.mY + d.mY - y, d.mWidth, d.mHeight);
            x = d.mX;
            y = d.mY;
        }
        else
        {
            src = Rect();
        }
        src = src.Intersection(Rect(0, 0, source->mWidth, source->mHeight));
    }
    else if (!ClipBlit(dest, *source, x, y, src))
    {
        src = Rect();
    }
    if (src.mWidth > 0 && src.mHeight > 0 && SourceOf(*source, pixels))
    {
        const LockedSurface& s = dest.mLockedSurfaceDesc;
        Channel ch[3];
        ChannelsOf(s, dest.mDDInterface, ch);
        for (int j = 0; j < src.mHeight; ++j)
            for (int i = 0; i < src.mWidth; ++i)
            {
                const int dx = Mirror ? x + src.mWidth - 1 - i : x + i;
                WritePixel(s, dx, y + j,
                           BlendPixel(ReadPixel(s, dx, y + j), pixels.At(src.mX + i, src.mY + j), theColor, Additive,
                                      ch));
            }
    }
    dest.UnlockSurface();
}
} // namespace

void DDImage::AdditiveBlt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor)
{
    BlitPixels<false, true>(*this, theImage, theX, theY, theSrcRect, theColor);
}

void DDImage::NormalBltMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor)
{
    BlitPixels<true, false>(*this, theImage, theX, theY, theSrcRect, theColor);
}

void DDImage::AdditiveBltMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor)
{
    BlitPixels<true, true>(*this, theImage, theX, theY, theSrcRect, theColor);
}

// ---------------------------------------------------------------------------------------------
// Lines

void DDImage::NormalDrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                             const Color& theColor)
{
    if (mNoReadBack || !LockSurface())
        return;
    RoundTrip(mLockedSurfaceDesc, LineBounds(theStartX, theStartY, theEndX, theEndY),
              [&](MemoryImage& scratch, int ox, int oy) {
                  scratch.MemoryImage::DrawLine(theStartX - ox, theStartY - oy, theEndX - ox, theEndY - oy, theColor,
                                                DrawModeNormal);
              });
    UnlockSurface();
}

void DDImage::AdditiveDrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                               const Color& theColor)
{
    if (mNoReadBack || !LockSurface())
        return;
    RoundTrip(mLockedSurfaceDesc, LineBounds(theStartX, theStartY, theEndX, theEndY),
              [&](MemoryImage& scratch, int ox, int oy) {
                  scratch.MemoryImage::DrawLine(theStartX - ox, theStartY - oy, theEndX - ox, theEndY - oy, theColor,
                                                DrawModeAdditive);
              });
    UnlockSurface();
}

void DDImage::NormalDrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                               const Color& theColor)
{
    if (!LockSurface())
        return;
    RoundTrip(mLockedSurfaceDesc, LineBounds(theStartX, theStartY, theEndX, theEndY),
              [&](MemoryImage& scratch, int ox, int oy) {
                  scratch.MemoryImage::DrawLineAA(theStartX - ox, theStartY - oy, theEndX - ox, theEndY - oy,
                                                  theColor, DrawModeNormal);
              });
    UnlockSurface();
}

void DDImage::AdditiveDrawLineAA(double, double, double, double, const Color&)
{
    // An additive anti-aliased line draws nothing.
}

// ---------------------------------------------------------------------------------------------
// Rotated, stretched and coverage drawing

void DDImage::InPlaceBltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect,
                                const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode, double theRot,
                                float theRotCenterX, float theRotCenterY)
{
    if (mNoReadBack || !LockSurface())
        return;
    RoundTrip(mLockedSurfaceDesc, theClipRect, [&](MemoryImage& scratch, int ox, int oy) {
        const Rect clip(theClipRect.mX - ox, theClipRect.mY - oy, theClipRect.mWidth, theClipRect.mHeight);
        scratch.MemoryImage::BltRotated(theImage, theX - static_cast<float>(ox), theY - static_cast<float>(oy),
                                        theSrcRect, clip, theColor, theDrawMode, theRot, theRotCenterX,
                                        theRotCenterY);
    });
    UnlockSurface();
}

void DDImage::InPlaceStretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                                const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode,
                                bool fastStretch)
{
    const Rect dest = theDestRect.Intersection(theClipRect);
    if (dest.mWidth <= 0 || dest.mHeight <= 0 || theDestRect.mWidth <= 0 || theDestRect.mHeight <= 0)
        return;
    DDImage* ddSource = dynamic_cast<DDImage*>(theImage);
    if (fastStretch && ddSource != nullptr && theColor == Color::White && theDrawMode == DrawModeNormal)
    {
        ddSource->UpdateAlphaFlags();
        Platform::Surface* from = ddSource->mHasAlpha ? nullptr : ddSource->GetSurface();
        Platform::Surface* to = GetSurface();
        if (from != nullptr && to != nullptr && ddSource->mLockCount == 0)
        {
            // The source rectangle cut in proportion to the clipped destination.
            const double sx = static_cast<double>(theSrcRect.mWidth) / theDestRect.mWidth;
            const double sy = static_cast<double>(theSrcRect.mHeight) / theDestRect.mHeight;
            const double x = theSrcRect.mX + (dest.mX - theDestRect.mX) * sx;
            const double y = theSrcRect.mY + (dest.mY - theDestRect.mY) * sy;
            const Platform::PixelRect fromRect{static_cast<int>(x), static_cast<int>(y),
                                               static_cast<int>(x + dest.mWidth * sx),
                                               static_cast<int>(y + dest.mHeight * sy)};
            const Platform::PixelRect toRect{dest.mX, dest.mY, dest.mX + dest.mWidth, dest.mY + dest.mHeight};
            const bool wasLocked = mLockCount > 0;
            if (wasLocked)
                to->Unlock();
            to->Blt(&toRect, from, &fromRect, ddSource->mHasTrans ? Platform::BLT_KEYSRC : 0);
            if (wasLocked)
                to->Lock(mLockedSurfaceDesc);
            return;
        }
    }
    if (!LockSurface())
        return;
    RoundTrip(mLockedSurfaceDesc, dest, [&](MemoryImage& scratch, int ox, int oy) {
        const Rect destRect(theDestRect.mX - ox, theDestRect.mY - oy, theDestRect.mWidth, theDestRect.mHeight);
        const Rect clip(theClipRect.mX - ox, theClipRect.mY - oy, theClipRect.mWidth, theClipRect.mHeight);
        scratch.MemoryImage::StretchBlt(theImage, destRect, theSrcRect, clip, theColor, theDrawMode, fastStretch);
    });
    UnlockSurface();
}

void DDImage::InPlaceStretchBltMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                                      const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    Rect dest;
    FRect src;
    if (source == nullptr || !ClipStretchMirror(theDestRect, theSrcRect, theClipRect, dest, src))
        return;
    if (!LockSurface())
        return;
    const LockedSurface& s = mLockedSurfaceDesc;
    const Rect target = dest.Intersection(Rect(0, 0, s.mWidth, s.mHeight));
    SourcePixels pixels;
    if (target.mWidth > 0 && target.mHeight > 0 && SourceOf(*source, pixels))
    {
        Channel ch[3];
        ChannelsOf(s, mDDInterface, ch);
        // Nearest texels in 16.16 steps, columns written from the right edge leftwards.
        const int64_t du = static_cast<int64_t>(src.mWidth * 65536.0 / dest.mWidth);
        const int64_t dv = static_cast<int64_t>(src.mHeight * 65536.0 / dest.mHeight);
        const int64_t us = static_cast<int64_t>(src.mX * 65536.0);
        const int64_t vs = static_cast<int64_t>(src.mY * 65536.0);
        for (int j = 0; j < dest.mHeight; ++j)
        {
            const int y = dest.mY + j;
            const int v = static_cast<int>((vs + j * dv) >> 16);
            if (y < target.mY || y >= target.mY + target.mHeight || v < 0 || v >= source->mHeight)
                continue;
            for (int i = 0; i < dest.mWidth; ++i)
            {
                const int x = dest.mX + dest.mWidth - 1 - i;
                const int u = static_cast<int>((us + i * du) >> 16);
                if (x < target.mX || x >= target.mX + target.mWidth || u < 0 || u >= source->mWidth)
                    continue;
                WritePixel(s, x, y,
                           BlendPixel(ReadPixel(s, x, y), pixels.At(u, v), theColor, theDrawMode == DrawModeAdditive,
                                      ch));
            }
        }
    }
    UnlockSurface();
}

void DDImage::InPlaceFillScanLinesWithCoverage(const ScanLineSpan* theSpans, int theSpanCount, const Color& theColor,
                                               const uint8_t* theCoverage, int theCoverX, int theCoverY,
                                               int theCoverWidth, int theCoverHeight)
{
    if (!LockSurface())
        return;
    const LockedSurface& s = mLockedSurfaceDesc;
    Channel ch[3];
    ChannelsOf(s, mDDInterface, ch);
    const uint32_t colour[3] = {static_cast<uint32_t>(theColor.mRed), static_cast<uint32_t>(theColor.mGreen),
                                static_cast<uint32_t>(theColor.mBlue)};
    for (int n = 0; n < theSpanCount; ++n)
    {
        const ScanLineSpan& span = theSpans[n];
        if (span.mY < 0 || span.mY >= s.mHeight || span.mY < theCoverY || span.mY >= theCoverY + theCoverHeight)
            continue;
        for (int x = std::max(span.mX, 0); x < std::min(span.mX + span.mWidth, s.mWidth); ++x)
        {
            if (x < theCoverX || x >= theCoverX + theCoverWidth)
                continue;
            const uint32_t v = theCoverage[static_cast<size_t>(span.mY - theCoverY) * static_cast<size_t>(theCoverWidth) +
                                           static_cast<size_t>(x - theCoverX)];
            const uint32_t weight = ((v + 1) * static_cast<uint32_t>(theColor.mAlpha)) >> 8;
            const uint32_t d = ReadPixel(s, x, span.mY);
            uint32_t out = 0;
            for (int i = 0; i < 3; ++i)
            {
                const uint32_t sv = (colour[i] * ch[i].mMax + 127) / 255;
                const uint32_t dv = (d & ch[i].mMask) >> ch[i].mShift;
                out |= (((sv * weight + dv * (256 - weight)) >> 8) << ch[i].mShift) & ch[i].mMask;
            }
            WritePixel(s, x, span.mY, out);
        }
    }
    UnlockSurface();
}
} // namespace Lumo

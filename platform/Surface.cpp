/*
 * Software pixel surfaces in 16- or 32-bit masked RGB formats, reporting DirectDraw-style result
 * codes. Create allocates zeroed, 4-byte-aligned rows; Lock and Unlock lend out the pixel memory,
 * and Blt, Fill and flipping refuse while either surface involved is locked. Blt copies, or
 * stretches by nearest neighbour, with an optional source colour key that is either one value or a
 * per-channel range. When a surface blits onto an overlapping part of itself, it reads from a
 * copy. A flip chain swaps pixel storage between the primary surface and its back buffer.
 */
#include "platform/Surface.h"

#include <cstring>
#include <new>
#include <vector>

namespace Platform
{
namespace
{
// Per-side cap: a 32-bit surface at this size has a pitch of 65536 bytes, so width times bytes per
// pixel stays well inside int.
constexpr int kMaxSide = 16384;

// Index of the lowest set bit, for example 11 for 0xF800; a zero mask gives 32.
int LowestBit(uint32_t mask)
{
    int shift = 0;
    while (shift < 32 && ((mask >> shift) & 1u) == 0)
        ++shift;
    return shift;
}

// Each pass clears the lowest set bit, so the count is the number of ones, for example 6 for
// 0x07E0.
int BitCount(uint32_t mask)
{
    int count = 0;
    for (; mask != 0; mask &= mask - 1)
        ++count;
    return count;
}

// Shifted down, a single run of ones is 2^n-1, and adding one then shares no bits with it: 0x07E0
// gives 0x3F, true; 0x0500 gives 0x5, and 0x5 & 0x6 is nonzero, false.
bool IsContiguous(uint32_t mask)
{
    if (mask == 0)
        return false;
    const uint32_t shifted = mask >> LowestBit(mask);
    return (shifted & (shifted + 1)) == 0;
}

// Fits an 8-bit value to the mask's width by dropping low bits (or shifting up when wider), then
// moves it into place: 0xFF into 0xF800 gives 0x1F << 11 = 0xF800.
uint32_t PackChannel(uint32_t value8, uint32_t mask)
{
    const int shift = LowestBit(mask);
    const int bits = BitCount(mask);
    const uint32_t v = bits <= 8 ? value8 >> (8 - bits) : value8 << (bits - 8);
    return (v << shift) & mask;
}

// Channels narrower than 8 bits are widened by repeating their bit pattern, so full scale reaches
// 0xFF: 5-bit 0x1F builds 0x3FF over 10 bits, and 0x3FF >> 2 = 0xFF. The mask must be nonzero, as
// IsValid requires.
uint32_t UnpackChannel(uint32_t pixel, uint32_t mask)
{
    const int shift = LowestBit(mask);
    const int bits = BitCount(mask);
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8)
        return v >> (bits - 8);
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8)
    {
        out = (out << bits) | v;
        filled += bits;
    }
    return out >> (filled - 8);
}

// Which source pixels a keyed blit leaves out: one value (the usual key) or a range per channel.
struct ExactKey
{
    // Only the colour bits are compared, both narrowed to the pixel type so 16-bit pixels match
    // the key's low half.
    uint32_t mColorMask;
    uint32_t mKey;
    template <typename P>
    bool Skips(P pixel) const { return static_cast<P>(pixel & mColorMask) == static_cast<P>(mKey); }
};

// Skips a pixel only when every channel lies inside its low..high range; masked values compare in
// place, which keeps their order within one mask.
struct RangeKey
{
    uint32_t mLow;
    uint32_t mHigh;
    uint32_t mChannels[3];
    bool Skips(uint32_t pixel) const
    {
        for (uint32_t m : mChannels)
            if ((pixel & m) < (mLow & m) || (pixel & m) > (mHigh & m))
                return false;
        return true;
    }
};

// Lets unkeyed stretching share the keyed loop.
struct NoKey
{
    bool Skips(uint32_t) const { return false; }
};

// First row of the source rectangle and the bytes between rows; this is either the surface itself
// or the overlap copy.
struct Plane
{
    const uint8_t* mBits;
    int mPitch;
};

// Row by row because source and destination pitches differ; only width pixels are copied, so row
// padding is left alone.
template <typename P>
void CopyRows(Plane src, uint8_t* dst, int dstPitch, int width, int height)
{
    const size_t bytes = static_cast<size_t>(width) * sizeof(P);
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstPitch, src.mBits + static_cast<ptrdiff_t>(y) * src.mPitch, bytes);
}

// A skipped source pixel keeps the destination's existing value.
template <typename P, typename Key>
void CopyKeyed(Plane src, uint8_t* dst, int dstPitch, int width, int height, const Key& key)
{
    for (int y = 0; y < height; ++y)
    {
        // Source and destination never overlap here (overlapping blits read from a copy).
        const P* __restrict s = reinterpret_cast<const P*>(src.mBits + static_cast<ptrdiff_t>(y) * src.mPitch);
        P* __restrict d = reinterpret_cast<P*>(dst + static_cast<ptrdiff_t>(y) * dstPitch);
        for (int x = 0; x < width; ++x)
        {
            const P v = s[x];
            d[x] = key.Skips(v) ? d[x] : v;  // a select the compiler can vectorise
        }
    }
}

// Nearest neighbour with 16.16 steps. A source 3 wide stretched to 5 gives du = 196608 / 5 = 39321
// and columns 0, 0, 1, 1, 2. Because du rounds down, i*du stays below srcWidth << 16 for every i,
// so no index leaves the source.
template <typename P, typename Key>
void Stretch(Plane src, int srcWidth, int srcHeight, uint8_t* dst, int dstPitch, int dstWidth, int dstHeight,
             const Key& key)
{
    const uint64_t du = (static_cast<uint64_t>(srcWidth) << 16) / static_cast<uint64_t>(dstWidth);
    const uint64_t dv = (static_cast<uint64_t>(srcHeight) << 16) / static_cast<uint64_t>(dstHeight);
    // Source columns are worked out once per blit and reused for every row.
    std::vector<int> columns(static_cast<size_t>(dstWidth));
    for (int i = 0; i < dstWidth; ++i)
        columns[static_cast<size_t>(i)] = static_cast<int>((static_cast<uint64_t>(i) * du) >> 16);
    const int* column = columns.data();
    for (int j = 0; j < dstHeight; ++j)
    {
        const int sy = static_cast<int>((static_cast<uint64_t>(j) * dv) >> 16);
        const P* s = reinterpret_cast<const P*>(src.mBits + static_cast<ptrdiff_t>(sy) * src.mPitch);
        P* d = reinterpret_cast<P*>(dst + static_cast<ptrdiff_t>(j) * dstPitch);
        for (int i = 0; i < dstWidth; ++i)
        {
            const P v = s[column[i]];
            d[i] = key.Skips(v) ? d[i] : v;
        }
    }
}

// Equal sizes take the straight keyed copy; anything else stretches.
template <typename P, typename Key>
void BltWithKey(Plane src, int srcWidth, int srcHeight, uint8_t* dst, int dstPitch, int dstWidth, int dstHeight,
                const Key& key)
{
    if (srcWidth == dstWidth && srcHeight == dstHeight)
        CopyKeyed<P>(src, dst, dstPitch, dstWidth, dstHeight, key);
    else
        Stretch<P>(src, srcWidth, srcHeight, dst, dstPitch, dstWidth, dstHeight, key);
}

template <typename P>
void BltPixels(Plane src, int srcWidth, int srcHeight, uint8_t* dst, int dstPitch, int dstWidth, int dstHeight,
               const PixelFormat& format, bool keyed, uint32_t low, uint32_t high)
{
    // A range whose low and high agree on every colour bit is an exact key, for example low = high
    // = 0xF81F in RGB565; otherwise each channel is range-tested.
    const uint32_t cm = format.ColorMask();
    if (!keyed)
    {
        if (srcWidth == dstWidth && srcHeight == dstHeight)
            CopyRows<P>(src, dst, dstPitch, dstWidth, dstHeight);
        else
            Stretch<P>(src, srcWidth, srcHeight, dst, dstPitch, dstWidth, dstHeight, NoKey{});
    }
    else if ((low & cm) == (high & cm))
        BltWithKey<P>(src, srcWidth, srcHeight, dst, dstPitch, dstWidth, dstHeight, ExactKey{cm, low & cm});
    else
        BltWithKey<P>(src, srcWidth, srcHeight, dst, dstPitch, dstWidth, dstHeight,
                      RangeKey{low, high, {format.mRedMask, format.mGreenMask, format.mBlueMask}});
}

// Half-open rectangles: ones that only share an edge do not overlap.
bool Overlap(const PixelRect& a, const PixelRect& b)
{
    return a.mLeft < b.mRight && b.mLeft < a.mRight && a.mTop < b.mBottom && b.mTop < a.mBottom;
}
} // namespace

// Only R, G and B are checked: each must be a nonzero contiguous run inside the pixel width, and
// no two may share bits.
bool PixelFormat::IsValid() const
{
    if (mBitCount != 16 && mBitCount != 32)
        return false;
    const uint32_t limit = mBitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (uint32_t m : {mRedMask, mGreenMask, mBlueMask})
        if (!IsContiguous(m) || (m & ~limit) != 0)
            return false;
    return (mRedMask & mGreenMask) == 0 && (mRedMask & mBlueMask) == 0 && (mGreenMask & mBlueMask) == 0;
}

// Alpha in the input is ignored.
uint32_t PixelFormat::FromArgb(uint32_t argb) const
{
    return PackChannel((argb >> 16) & 0xFF, mRedMask) | PackChannel((argb >> 8) & 0xFF, mGreenMask) |
           PackChannel(argb & 0xFF, mBlueMask);
}

// The result is always opaque.
uint32_t PixelFormat::ToArgb(uint32_t pixel) const
{
    return 0xFF000000u | (UnpackChannel(pixel, mRedMask) << 16) | (UnpackChannel(pixel, mGreenMask) << 8) |
           UnpackChannel(pixel, mBlueMask);
}

Surface::~Surface() = default;

// The output is reset first so every failure leaves it empty. Checks run in order: size, format,
// then limits.
Result Surface::Create(int width, int height, const PixelFormat& format, SurfaceMemory memory, SurfacePtr& surface)
{
    surface.reset();
    if (width <= 0 || height <= 0)
        return DDERR_INVALIDPARAMS;
    if (!format.IsValid())
        return DDERR_INVALIDPIXELFORMAT;
    if (width > kMaxSide || height > kMaxSide)
        return DDERR_TOOBIGSIZE;
    // Rows start on 4-byte boundaries, as the original's surfaces do.
    const int pitch = (width * format.BytesPerPixel() + 3) & ~3;
    // For example, width 3 at 16 bits gives (6 + 3) & ~3 = 8 bytes per row.
    const size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]);
    if (!pixels)
        return DDERR_OUTOFMEMORY;
    // A new surface reads as pixel value 0 throughout.
    std::memset(pixels.get(), 0, bytes);
    // Both allocations are nothrow so running out of memory returns a code; the pixels are freed
    // by their owner if this one fails.
    SurfacePtr made(new (std::nothrow) Surface());
    if (!made)
        return DDERR_OUTOFMEMORY;
    made->mWidth = width;
    made->mHeight = height;
    made->mPitch = pitch;
    made->mFormat = format;
    made->mMemory = memory;
    made->mPixels = std::move(pixels);
    surface = std::move(made);
    return DD_OK;
}

// One lock at a time. Because SwapPixels refuses locked surfaces, the lent pointer stays on this
// surface's storage until Unlock.
Result Surface::Lock(LockedSurface& locked)
{
    if (IsLost())
        return DDERR_SURFACELOST;
    if (mLocked)
        return DDERR_SURFACEBUSY;
    mLocked = true;
    locked.mBits = mPixels.get();
    locked.mPitch = mPitch;
    locked.mWidth = mWidth;
    locked.mHeight = mHeight;
    locked.mFormat = mFormat;
    return DD_OK;
}

Result Surface::Unlock()
{
    if (!mLocked)
        return DDERR_NOTLOCKED;
    mLocked = false;
    return DD_OK;
}

// Right and bottom are exclusive; an empty rectangle never counts as contained.
bool Surface::Contains(const PixelRect& r) const
{
    return !r.IsEmpty() && r.mLeft >= 0 && r.mTop >= 0 && r.mRight <= mWidth && r.mBottom <= mHeight;
}

// A null rectangle means the whole surface. Formats must match exactly, since pixels are copied
// unconverted, and different rectangle sizes stretch.
Result Surface::Blt(const PixelRect* destRect, Surface* source, const PixelRect* sourceRect, uint32_t flags)
{
    if (source == nullptr)
        return DDERR_INVALIDPARAMS;
    if (IsLost() || source->IsLost())
        return DDERR_SURFACELOST;
    if (mLocked || source->mLocked)
        return DDERR_SURFACEBUSY;
    if (source->mFormat != mFormat)
        return DDERR_INVALIDPIXELFORMAT;
    const PixelRect d = destRect != nullptr ? *destRect : PixelRect{0, 0, mWidth, mHeight};
    const PixelRect s = sourceRect != nullptr ? *sourceRect : PixelRect{0, 0, source->mWidth, source->mHeight};
    if (!Contains(d) || !source->Contains(s))
        return DDERR_INVALIDRECT;

    // The key applies only when the flag asks for it and the source has one set.
    const bool keyed = (flags & BLT_KEYSRC) != 0 && source->mHasKey;

    const int bpp = mFormat.BytesPerPixel();
    Plane src{source->mPixels.get() + static_cast<ptrdiff_t>(s.mTop) * source->mPitch + s.mLeft * bpp, source->mPitch};
    // Overlapping rectangles of one surface: read from a copy of the source.
    std::vector<uint8_t> copy;
    // The copy is packed with rows of rowBytes, and that becomes the source pitch.
    if (source == this && Overlap(d, s))
    {
        const int rowBytes = s.Width() * bpp;
        copy.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(s.Height()));
        for (int y = 0; y < s.Height(); ++y)
            std::memcpy(copy.data() + static_cast<size_t>(y) * rowBytes, src.mBits + static_cast<ptrdiff_t>(y) * src.mPitch,
                        static_cast<size_t>(rowBytes));
        src = Plane{copy.data(), rowBytes};
    }
    uint8_t* dst = mPixels.get() + static_cast<ptrdiff_t>(d.mTop) * mPitch + d.mLeft * bpp;
    // IsValid allows only 16 or 32 bits, so 4 bytes is the only other case.
    if (bpp == 2)
        BltPixels<uint16_t>(src, s.Width(), s.Height(), dst, mPitch, d.Width(), d.Height(), mFormat, keyed,
                            source->mKeyLow, source->mKeyHigh);
    else
        BltPixels<uint32_t>(src, s.Width(), s.Height(), dst, mPitch, d.Width(), d.Height(), mFormat, keyed,
                            source->mKeyLow, source->mKeyHigh);
    return DD_OK;
}

// The pixel is written raw in the surface's format (FromArgb gives one from a colour), truncated
// to its low 16 bits on 16-bit surfaces.
Result Surface::Fill(const PixelRect* rect, uint32_t pixel)
{
    if (IsLost())
        return DDERR_SURFACELOST;
    if (mLocked)
        return DDERR_SURFACEBUSY;
    const PixelRect r = rect != nullptr ? *rect : PixelRect{0, 0, mWidth, mHeight};
    if (!Contains(r))
        return DDERR_INVALIDRECT;
    for (int y = r.mTop; y < r.mBottom; ++y)
    {
        uint8_t* row = mPixels.get() + static_cast<ptrdiff_t>(y) * mPitch;
        if (mFormat.mBitCount == 16)
        {
            uint16_t* p = reinterpret_cast<uint16_t*>(row);
            for (int x = r.mLeft; x < r.mRight; ++x)
                p[x] = static_cast<uint16_t>(pixel);
        }
        else
        {
            uint32_t* p = reinterpret_cast<uint32_t*>(row);
            for (int x = r.mLeft; x < r.mRight; ++x)
                p[x] = pixel;
        }
    }
    return DD_OK;
}

// The values are stored unconverted; Blt reads them against the format's masks.
void Surface::SetColorKey(uint32_t low, uint32_t high)
{
    mHasKey = true;
    mKeyLow = low;
    mKeyHigh = high;
}

void Surface::ClearColorKey()
{
    mHasKey = false;
    mKeyLow = mKeyHigh = 0;
}

// Returns whether a key is set; after ClearColorKey both values read 0.
bool Surface::GetColorKey(uint32_t& low, uint32_t& high) const
{
    low = mKeyLow;
    high = mKeyHigh;
    return mHasKey;
}

// Only the lost flag is cleared; the pixels keep whatever they held.
Result Surface::Restore()
{
    mLost.store(false);
    return DD_OK;
}

// Only storage and pitch move; colour keys, lost state and memory kind stay with each surface.
// Refused for different sizes or formats, or while either surface is locked.
bool Surface::SwapPixels(Surface& a, Surface& b)
{
    if (a.mWidth != b.mWidth || a.mHeight != b.mHeight || a.mFormat != b.mFormat || a.mLocked || b.mLocked)
        return false;
    std::swap(a.mPixels, b.mPixels);
    std::swap(a.mPitch, b.mPitch);
    return true;
}

// If the back buffer fails, the primary is released too so no half-made chain is left; a null
// backBuffer makes only the primary.
Result Surface::CreateFlipChain(const std::function<Result(SurfacePtr&)>& make, SurfacePtr& primary,
                                SurfacePtr* backBuffer)
{
    Result result = make(primary);
    if (Failed(result))
        return result;
    if (backBuffer != nullptr)
    {
        result = make(*backBuffer);
        if (Failed(result))
        {
            primary.reset();
            return result;
        }
    }
    return DD_OK;
}

// Any refusal from SwapPixels, including different sizes or formats, is reported as busy.
Result Surface::FlipChain(const SurfacePtr& primary, const SurfacePtr& backBuffer)
{
    if (!primary || !backBuffer)
        return DDERR_NOTFLIPPABLE;
    if (primary->IsLost() || backBuffer->IsLost())
        return DDERR_SURFACELOST;
    if (!SwapPixels(*primary, *backBuffer))
        return DDERR_SURFACEBUSY;
    return DD_OK;
}
} // namespace Platform

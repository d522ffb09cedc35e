/*
 * Keeps an image's pixels in the memory forms inherited from MemoryImage and, when a display
 * interface allows, in a platform surface laid out like the display. CreateDDSurface converts the
 * 0xAARRGGBB bits into the surface and marks non-opaque pixels with a colour key; GetBits and
 * RebuildBits convert the surface back with alpha 255. After an in-place draw the memory forms are
 * dropped, so the surface holds the only copy. BitsChanged drops the surface in turn, so the two
 * never disagree. Each draw goes to the 3D renderer for the 3D screen, to MemoryImage for a soft
 * destination, or onto the locked surface, and locks nest through a counter.
 */
#include "framework/graphics/DDImage.h"

#include "framework/base/types/Color.h"
#include "framework/base/util/CriticalSection.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImageBlitters.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplaySettings.h"
#include "framework/graphics/ImageHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Lumo
{
namespace
{
// Null when there is no host or when the host's native display is not a DDInterface, so images of
// other displays never get a surface.
DDInterface* DDInterfaceOf(ImageHost* theHost)
{
    return theHost != nullptr ? dynamic_cast<DDInterface*>(theHost->GetNativeDisplay()) : nullptr;
}

// The host that the interface's application draws display images for; null without an interface,
// which leaves the MemoryImage base without a host.
ImageHost* HostOf(DDInterface* theInterface)
{
    return theInterface != nullptr ? theInterface->mApp->GetDisplayImageHost() : nullptr;
}

// Where one colour channel sits in a pixel: mShift is its lowest bit and mBits the count of bits
// from there up to its highest.
struct ChannelLayout
{
    int mShift;
    int mBits;
};

// Scans up for the lowest set bit and down from bit 31 for the highest. The 565 red mask 0xF800
// gives shift 11 and 5 bits. A zero mask returns {0, 0} at once, because neither loop would find a
// set bit.
ChannelLayout LayoutOf(uint32_t mask)
{
    ChannelLayout layout{0, 0};
    if (mask == 0)
        return layout;
    while ((mask & (1u << layout.mShift)) == 0)
        ++layout.mShift;
    int high = 31;
    while ((mask & (1u << high)) == 0)
        --high;
    layout.mBits = high - layout.mShift + 1;
    return layout;
}

// Converts between 0xAARRGGBB and a surface format: each channel's top bits placed at its shift,
// and back with the low bits zero and alpha 255.
struct NativeConverter
{
    // The three layouts are worked out once here, so the per-pixel conversions only shift and
    // mask.
    explicit NativeConverter(const Platform::PixelFormat& format)
        : mFormat(format), mRed(LayoutOf(format.mRedMask)), mGreen(LayoutOf(format.mGreenMask)),
          mBlue(LayoutOf(format.mBlueMask))
    {
    }

    // Keeps the top mBits of an 8-bit value, or widens it when the channel has more than 8 bits.
    // Red 0xFF into the 5-bit 565 field gives 0xFF >> 3 = 31, placed at shift 11 as 0xF800.
    static uint32_t Place(uint32_t value8, const ChannelLayout& layout, uint32_t mask)
    {
        const uint32_t top = layout.mBits >= 8 ? value8 << (layout.mBits - 8) : value8 >> (8 - layout.mBits);
        return (top << layout.mShift) & mask;
    }
    // The inverse of Place: the field is moved down and rescaled to 8 bits. 31 from a 5-bit field
    // comes back as 31 << 3 = 0xF8, with its low three bits zero.
    static uint32_t Take(uint32_t native, const ChannelLayout& layout, uint32_t mask)
    {
        const uint32_t value = (native & mask) >> layout.mShift;
        return (layout.mBits >= 8 ? value >> (layout.mBits - 8) : value << (8 - layout.mBits)) & 0xFF;
    }
    // The alpha byte is dropped, since no field of the result holds it.
    uint32_t ToNative(uint32_t argb) const
    {
        return Place((argb >> 16) & 0xFF, mRed, mFormat.mRedMask) | Place((argb >> 8) & 0xFF, mGreen, mFormat.mGreenMask) |
               Place(argb & 0xFF, mBlue, mFormat.mBlueMask);
    }
    // Alpha is always 255 because the surface keeps none.
    uint32_t ToArgb(uint32_t native) const
    {
        return 0xFF000000u | (Take(native, mRed, mFormat.mRedMask) << 16) |
               (Take(native, mGreen, mFormat.mGreenMask) << 8) | Take(native, mBlue, mFormat.mBlueMask);
    }

    // Kept for its masks, which Place and Take apply alongside each layout.
    Platform::PixelFormat mFormat;
    ChannelLayout mRed, mGreen, mBlue;
};

// mPitch is the row length in bytes and may exceed the width times the pixel size. Any depth other
// than 16 is read as 32-bit words.
uint32_t ReadNative(const Platform::LockedSurface& s, int x, int y)
{
    const uint8_t* row = s.mBits + static_cast<ptrdiff_t>(y) * s.mPitch;
    if (s.mFormat.mBitCount == 16)
        return reinterpret_cast<const uint16_t*>(row)[x];
    return reinterpret_cast<const uint32_t*>(row)[x];
}

// Uses the same addressing as ReadNative; a 16-bit pixel keeps only the low half of value.
void WriteNative(const Platform::LockedSurface& s, int x, int y, uint32_t value)
{
    uint8_t* row = s.mBits + static_cast<ptrdiff_t>(y) * s.mPitch;
    if (s.mFormat.mBitCount == 16)
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
    else
        reinterpret_cast<uint32_t*>(row)[x] = value;
}

// Every pixel of the locked surface as 0xAARRGGBB with alpha 255.
void ReadSurface(const Platform::LockedSurface& s, uint32_t* theBits)
{
    // theBits is packed at the surface width, unlike the pitched surface rows, so it must hold
    // mWidth × mHeight words.
    const NativeConverter convert(s.mFormat);
    for (int y = 0; y < s.mHeight; ++y)
        for (int x = 0; x < s.mWidth; ++x)
            theBits[static_cast<size_t>(y) * static_cast<size_t>(s.mWidth) + static_cast<size_t>(x)] =
                convert.ToArgb(ReadNative(s, x, y));
}
} // namespace

// MemoryImage's default constructor supplies mApp, and that host's native display decides whether
// this image has a DDInterface.
DDImage::DDImage() : MemoryImage() { mDDInterface = DDInterfaceOf(mApp); Init(); }

DDImage::DDImage(DDInterface* theInterface) : MemoryImage(HostOf(theInterface))
{
    // Set before Init, because Init registers this image with the interface.
    mDDInterface = theInterface;
    Init();
}

DDImage::DDImage(ImageHost* theApp) : MemoryImage(theApp)
{
    mDDInterface = DDInterfaceOf(theApp);
    Init();
}

// Init clears the surface, so the copy starts without one. mVideoMemory is copied after Init
// because Init resets it.
DDImage::DDImage(const DDImage& other) : MemoryImage(other)
{
    mDDInterface = other.mDDInterface;
    Init();
    mVideoMemory = other.mVideoMemory;
}

// With a surface the bits are rebuilt from it. They stay all zero when read-back is off or the
// surface cannot be locked.
void DDImage::RebuildBits(uint32_t* theBits)
{
    if (!mSurface)
    {
        MemoryImage::RebuildBits(theBits);
        return;
    }
    // Zeroed first, so pixels that cannot be read back come out black with zero alpha.
    std::fill(theBits, theBits + GetPixelCount(), 0u);
    if (mNoReadBack)
        return;
    Platform::Surface& surface = *mSurface;
    // An image already locked through LockSurface is read through the held description instead of
    // being locked a second time.
    if (surface.IsLocked())
    {
        ReadSurface(mLockedSurfaceDesc, theBits);
        return;
    }
    Platform::LockedSurface locked;
    if (!Platform::Failed(surface.Lock(locked)))
    {
        ReadSurface(locked, theBits);
        surface.Unlock();
    }
}

// Registers this image with its interface, if it has one, and starts with no surface, no lock and
// no wish for a surface.
void DDImage::Init()
{
    mSurface.reset();
    if (mDDInterface)
        mDDInterface->AddDDImage(this);
    mSurfaceSet = false;
    mNoReadBack = false;
    mVideoMemory = false;
    mWantDDSurface = false;
    mLockCount = 0;
}

// Drops the surface, first undoing any lock still held on it.
void DDImage::ReleaseSurface()
{
    // LockSurface locks the platform surface only on the first of nested calls, so one Unlock
    // undoes any count.
    if (mSurface && mLockCount > 0)
        mSurface->Unlock();
    mLockCount = 0;
    mSurface.reset();
}

// Releases the surface together with any lock still held on it, then unregisters the image from
// its interface.
DDImage::~DDImage()
{
    ReleaseSurface();
    if (mDDInterface)
        mDDInterface->RemoveDDImage(this);
}

// The interface's mIs3D flag; false when there is no interface.
bool DDImage::DisplayIs3D() const { return mDDInterface != nullptr && mDDInterface->mIs3D; }

bool DDImage::Is3DScreen() const
{
    // Only the interface's draw surface counts. Other surfaces on a 3D display are still drawn in
    // software or in place.
    return DisplayIs3D() && mSurface && mSurface == mDDInterface->mDrawSurface;
}

bool DDImage::Is3DScreenImage(const Image* theImage)
{
    // False for null and for any image that is not a DDImage.
    const DDImage* image = dynamic_cast<const DDImage*>(theImage);
    return image != nullptr && image->Is3DScreen();
}

bool DDImage::IsCursorAreaImage() const
{
    // The interface keeps two images, one for the cursor's old area and one for its new area.
    return mDDInterface != nullptr &&
           (this == mDDInterface->mOldCursorAreaImage.get() || this == mDDInterface->mNewCursorAreaImage.get());
}

// In place means straight onto the surface. It needs a display or a surface, an image with no
// alpha and no transparency, and either a 2D display or one of the cursor-area images. The alpha
// flags are refreshed first because they decide the answer.
bool DDImage::BltsInPlace()
{
    if (Is3DScreen())
        return false;
    UpdateAlphaFlags();
    return !(mDDInterface == nullptr && !mSurface) && !mHasAlpha && !mHasTrans &&
           (!DisplayIs3D() || IsCursorAreaImage());
}

bool DDImage::IsSoftDestination() const
{
    // Without a display there is no surface to draw in: such an image is a plain MemoryImage.
    if (mDDInterface == nullptr && !mSurface)
        return true;
    // Otherwise alpha, transparency or any 3D display sends draws to MemoryImage. Unlike
    // BltsInPlace this also holds for the cursor-area images, so those take in-place Blts but
    // software fills.
    return mHasAlpha || mHasTrans || DisplayIs3D();
}

// ---------------------------------------------------------------------------------------------
// The surface

bool DDImage::CreateDDSurface()
{
    // An existing surface counts as success without being rewritten; BitsChanged drops it whenever
    // the pixels change, so it never falls behind them.
    if (mSurface)
        return true;
    UpdateAlphaFlags();
    // A surface holds at most a colour key, so images with alpha stay in memory.
    if (mHasAlpha)
        return false;
    // Recorded before the checks below, so ReInit and PurgeBits try again later even when this
    // attempt fails.
    mWantDDSurface = true;
    // A palette-only image is expanded into bits first, so its pixels can be written into the
    // surface.
    if (mPalette && !mBits)
        GetBits();
    if (mDDInterface == nullptr || mWidth <= 0 || mHeight <= 0)
        return false;

    // Surface creation runs under the interface's critical section.
    CriticalSectionLock lock(mDDInterface->mCritSect);
    Platform::SurfacePtr surface;
    const Platform::Result result = mDDInterface->CreateSurface(
        mWidth, mHeight, mVideoMemory ? Platform::SurfaceMemory::Video : Platform::SurfaceMemory::System, surface);
    if (Platform::Failed(result) || !surface)
        return false;
    mSurface = surface;
    // WritePixelsToSurface writes through mLockedSurfaceDesc, which only LockSurface fills.
    if (!LockSurface())
        return false;
    if (mBits)
        WritePixelsToSurface();
    UnlockSurface();
    return true;
}

// Precondition: the surface is locked into mLockedSurfaceDesc and mBits holds mWidth × mHeight
// pixels. Opaque pixels are converted to the surface layout. When the image has transparency,
// every pixel with alpha below 255 becomes one colour-key value that the surface is told to skip.
void DDImage::WritePixelsToSurface()
{
    const Platform::LockedSurface& s = mLockedSurfaceDesc;
    const NativeConverter convert(s.mFormat);
    const uint32_t* bits = mBits.get();
    const size_t count = GetPixelCount();

    if (s.mFormat.mBitCount == 16)
    {
        std::vector<uint16_t> native(count);
        // The key starts as the native value of the first non-opaque pixel and stays 0 when there
        // is none. A magenta first transparent pixel in 565 gives 0xF81F.
        uint32_t key = 0;
        bool keyFound = false;
        for (size_t i = 0; i < count; ++i)
        {
            native[i] = static_cast<uint16_t>(convert.ToNative(bits[i]));
            if (!keyFound && (bits[i] >> 24) < 255)
            {
                key = native[i];
                keyFound = true;
            }
        }
        // An opaque pixel with the key's native value would vanish when drawn, so a collision
        // picks another key.
        if (mHasTrans)
        {
            bool collides = false;
            for (size_t i = 0; i < count && !collides; ++i)
                collides = (bits[i] >> 24) == 255 && native[i] == key;
            if (collides)
            {
                // A key no visible pixel uses.
                std::vector<bool> used(65536, false);
                for (size_t i = 0; i < count; ++i)
                    if ((bits[i] >> 24) > 0)
                        used[native[i]] = true;
                // The key becomes the lowest value that no pixel with alpha above 0 maps to. The
                // scan stops at 65535 even if that value is in use.
                key = 0;
                while (key < 65535 && used[key])
                    ++key;
            }
            // Written pixel by pixel because the rows are pitched. Translucent pixels lose their
            // colour as well as their alpha.
            for (int y = 0; y < mHeight; ++y)
                for (int x = 0; x < mWidth; ++x)
                {
                    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x);
                    WriteNative(s, x, y, (bits[i] >> 24) < 255 ? key : native[i]);
                }
            mSurface->SetColorKey(key, key);
        }
        else
        {
            // Without transparency the converted rows are copied whole into each pitched row, and
            // alpha is ignored.
            for (int y = 0; y < mHeight; ++y)
                std::copy_n(native.data() + static_cast<size_t>(y) * static_cast<size_t>(mWidth), mWidth,
                            reinterpret_cast<uint16_t*>(s.mBits + static_cast<ptrdiff_t>(y) * s.mPitch));
        }
        return;
    }

    // Every depth other than 16 is written as 32-bit words.
    if (!mHasTrans)
    {
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                WriteNative(s, x, y,
                            convert.ToNative(bits[static_cast<size_t>(y) * static_cast<size_t>(mWidth) +
                                                  static_cast<size_t>(x)]));
        return;
    }
    // Here the key starts as the raw 0xAARRGGBB of the first non-opaque pixel, not as its
    // converted value.
    uint32_t key = 0;
    for (size_t i = 0; i < count; ++i)
        if ((bits[i] >> 24) < 255)
        {
            key = bits[i];
            break;
        }
    // Only the colour bits are compared, so the key's alpha byte cannot hide a collision.
    const uint32_t colorMask = s.mFormat.ColorMask();
    bool collides = false;
    for (size_t i = 0; i < count && !collides; ++i)
        collides = (bits[i] >> 24) == 255 && (convert.ToNative(bits[i]) & colorMask) == (key & colorMask);
    if (collides)
    {
        // A table of 2^24 flags over the low 24 bits of the converted values, scanned like the
        // 16-bit case up to 0xFFFFFF.
        std::vector<bool> used(size_t{1} << 24, false);
        for (size_t i = 0; i < count; ++i)
            if ((bits[i] >> 24) > 0)
                used[convert.ToNative(bits[i]) & 0xFFFFFF] = true;
        key = 0;
        while (key < 0xFFFFFF && used[key])
            ++key;
    }
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
        {
            const uint32_t p = bits[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
            WriteNative(s, x, y, (p >> 24) < 255 ? key : convert.ToNative(p));
        }
    mSurface->SetColorKey(key, key);
}

// Creates the surface on first use. Returns null when CreateDDSurface refuses, for example for an
// image with alpha or without a display.
Platform::Surface* DDImage::GetSurface()
{
    if (!mSurface)
        CreateDDSurface();
    return mSurface.get();
}

void DDImage::DeleteDDSurface()
{
    if (!mSurface)
        return;
    // If the surface is the only form of the pixels, they are read back into bits before it goes.
    if (!mBits && !mPalette && mTextureData == nullptr)
        GetBits();
    ReleaseSurface();
}

void DDImage::DeleteAllNonSurfaceData()
{
    // Only a surface that holds the pixels may be their one copy.
    if (!mSurface)
        return;
    // Runs after each in-place draw. Every memory form now predates the surface's pixels, and
    // GetBits reads them back on demand.
    mBits.reset();
    mNativeAlpha.reset();
    mRLAdditive.reset();
    mRLAlpha.reset();
    mPalette.reset();
    mPaletteIndices.reset();
}

bool DDImage::LockSurface()
{
    // The 3D screen is drawn by the renderer and is never locked here.
    if (Is3DScreen())
        return false;
    // Only the first of nested locks touches the platform surface, and the description is cleared
    // before it is filled.
    if (mLockCount == 0)
    {
        mLockedSurfaceDesc = Platform::LockedSurface();
        Platform::Surface* surface = GetSurface();
        // A failed lock leaves mLockCount unchanged, so the caller must not unlock.
        if (surface == nullptr || Platform::Failed(surface->Lock(mLockedSurfaceDesc)))
            return false;
    }
    ++mLockCount;
    return true;
}

bool DDImage::UnlockSurface()
{
    if (Is3DScreen())
        return false;
    // An unlock without a matching lock is ignored and still reports success.
    if (mLockCount <= 0)
        return true;
    --mLockCount;
    if (mLockCount == 0 && mSurface)
        mSurface->Unlock();
    return true;
}

void DDImage::SetSurface(const Platform::SurfacePtr& theSurface)
{
    // mSurfaceSet marks an adopted surface. Purging, deleting extra buffers and BitsChanged then
    // leave it in place.
    mSurfaceSet = true;
    mSurface = theSurface;
    if (mSurface)
    {
        // The image takes the adopted surface's size.
        mWidth = mSurface->Width();
        mHeight = mSurface->Height();
    }
    mNoReadBack = false;
}

// ---------------------------------------------------------------------------------------------
// Pixel forms

uint32_t* DDImage::GetBits()
{
    // Bits already held are returned even when a surface exists, since in-place draws drop them
    // once they fall out of step.
    if (mBits)
        return mBits.get();
    if (!mSurface)
        return MemoryImage::GetBits();
    // Null when read-back is off or the surface cannot be locked.
    if (mNoReadBack || !LockSurface())
        return nullptr;
    const size_t count = GetPixelCount();
    // One word past the pixels holds MemoryImageGuardWord.
    mBits.reset(new uint32_t[count + 1]);
    mBits[count] = MemoryImageGuardWord;
    ReadSurface(mLockedSurfaceDesc, mBits.get());
    UnlockSurface();
    return mBits.get();
}

void DDImage::PurgeBits()
{
    // An adopted surface is the image itself and is never purged.
    if (mSurfaceSet)
        return;
    mPurgeWanted = true;
    UpdateAlphaFlags();
    // With 3D acceleration the pixels leave the surface for memory before MemoryImage purges them.
    if (mApp != nullptr && mApp->Is3DAccelerated())
    {
        if (mSurface)
        {
            GetBits();
            DeleteDDSurface();
        }
        MemoryImage::PurgeBits();
        return;
    }
    // Otherwise a surface that was wanted becomes the only copy, and the bits and palette forms
    // go. CreateDDSurface returns at once for an existing surface, which is current because
    // BitsChanged drops stale ones.
    if (mWantDDSurface && CreateDDSurface())
    {
        mBits.reset();
        mPaletteIndices.reset();
        mPalette.reset();
        return;
    }
    MemoryImage::PurgeBits();
}

void DDImage::DeleteExtraBuffers()
{
    if (mSurfaceSet)
        return;
    // DeleteDDSurface runs after the base class and first reads the pixels back if no memory form
    // is left.
    MemoryImage::DeleteExtraBuffers();
    DeleteDDSurface();
}

void DDImage::ReInit()
{
    MemoryImage::ReInit();
    // Rebuilds the surface only if one was asked for before.
    if (mWantDDSurface)
        CreateDDSurface();
}

void DDImage::BitsChanged()
{
    MemoryImage::BitsChanged();
    // The surface's pixels are stale now; an adopted surface is the image itself.
    if (!mSurfaceSet && mSurface)
        ReleaseSurface();
}

void DDImage::UpdateAlphaFlags()
{
    // With a surface the flags stay as last computed: the memory forms may be gone, and
    // CreateDDSurface has already refused images with alpha.
    if (!mSurface)
        MemoryImage::UpdateAlphaFlags();
}

void DDImage::DeleteNativeData()
{
    // An adopted surface keeps its data. Otherwise the native forms and the surface go, with the
    // pixels read back first if needed.
    if (mSurfaceSet)
        return;
    MemoryImage::DeleteNativeData();
    DeleteDDSurface();
}

// The alpha flags stay as they were. The palette form goes with the bits: its indices are of the
// old size and would otherwise stand in for the new pixels.
void DDImage::Create(int theWidth, int theHeight)
{
    mBits.reset();
    mPalette.reset();
    mPaletteIndices.reset();
    mWidth = theWidth;
    mHeight = theHeight;
    // Also releases a non-adopted surface, which still has the old size.
    BitsChanged();
}

bool DDImage::Palettize()
{
    // Once a palette form exists the surface is dropped. The palette holds the pixels, so
    // DeleteDDSurface reads nothing back.
    const bool done = MemoryImage::Palettize();
    if (done)
        DeleteDDSurface();
    return done;
}

void DDImage::SetVideoMemory(bool videoMemory)
{
    // The memory kind is fixed when the surface is created. A change therefore reads the pixels
    // into bits and drops the surface, and the next CreateDDSurface uses the new kind.
    if (videoMemory == mVideoMemory)
        return;
    mVideoMemory = videoMemory;
    GetBits();
    DeleteDDSurface();
}

bool DDImage::GenerateDDSurface() { return CreateDDSurface(); }

// ---------------------------------------------------------------------------------------------
// Dispatch: the 3D screen goes to the 3D renderer, an
// opaque destination is drawn in place, anything else in software.

D3DInterface* DDImage::Renderer() const { return mDDInterface->mD3DInterface.get(); }

bool DDImage::FillPolygon3D(const Point* theVertices, int theNumVertices, const Rect& theClipRect,
                            const Color& theColor, DrawMode theDrawMode, int theTx, int theTy)
{
    // False tells the caller that the polygon was not drawn here.
    if (!Is3DScreen())
        return false;
    Renderer()->FillPoly(theVertices, theNumVertices, &theClipRect, theColor, theDrawMode, theTx, theTy);
    return true;
}

void DDImage::FillRect(const Rect& theRect, const Color& theColor, DrawMode theDrawMode)
{
    if (Is3DScreen())
    {
        Renderer()->FillRect(theRect, theColor, theDrawMode);
        return;
    }
    UpdateAlphaFlags();
    if (IsSoftDestination())
    {
        MemoryImage::FillRect(theRect, theColor, theDrawMode);
        return;
    }
    // Only normal and additive fills have in-place forms.
    if (theDrawMode == DrawModeNormal)
        NormalFillRect(theRect, theColor);
    else if (theDrawMode == DrawModeAdditive)
        AdditiveFillRect(theRect, theColor);
    // The drawing went to the surface, so the memory forms are now stale.
    DeleteAllNonSurfaceData();
}

// Horizontal and vertical lines are drawn as one-pixel-wide fills; true when the line was one.
bool DDImage::FillAxisAlignedLine(double theStartX, double theStartY, double theEndX, double theEndY,
                                  const Color& theColor, DrawMode theDrawMode)
{
    // Coordinates are truncated toward zero and the fill covers both end pixels. A line from (10,
    // 5) to (3, 5) gives a rect at x 3, y 5, width 8, height 1.
    if (theStartY == theEndY)
    {
        const int x1 = static_cast<int>(theStartX), x2 = static_cast<int>(theEndX);
        FillRect(Rect(std::min(x1, x2), static_cast<int>(theStartY), std::abs(x2 - x1) + 1, 1), theColor,
                 theDrawMode);
        return true;
    }
    if (theStartX == theEndX)
    {
        const int y1 = static_cast<int>(theStartY), y2 = static_cast<int>(theEndY);
        FillRect(Rect(static_cast<int>(theStartX), std::min(y1, y2), 1, std::abs(y2 - y1) + 1), theColor,
                 theDrawMode);
        return true;
    }
    // Lines that are neither horizontal nor vertical are left to the caller.
    return false;
}

void DDImage::DrawLine(double theStartX, double theStartY, double theEndX, double theEndY, const Color& theColor,
                       DrawMode theDrawMode)
{
    DrawAnyLine(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode, false);
}

void DDImage::DrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY, const Color& theColor,
                         DrawMode theDrawMode)
{
    DrawAnyLine(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode, true);
}

// Both line kinds share their dispatch: software, axis-aligned fills, or the in-place members.
void DDImage::DrawAnyLine(double theStartX, double theStartY, double theEndX, double theEndY, const Color& theColor,
                          DrawMode theDrawMode, bool antiAliased)
{
    if (Is3DScreen())
    {
        // The 3D renderer draws both kinds of line through the same DrawLine call.
        Renderer()->DrawLine(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode);
        return;
    }
    if (IsSoftDestination())
    {
        if (antiAliased)
            MemoryImage::DrawLineAA(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode);
        else
            MemoryImage::DrawLine(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode);
        return;
    }
    // Axis-aligned lines, anti-aliased or not, become FillRect calls, and FillRect dispatches
    // again.
    if (FillAxisAlignedLine(theStartX, theStartY, theEndX, theEndY, theColor, theDrawMode))
        return;
    UpdateAlphaFlags();
    if (theDrawMode == DrawModeNormal)
    {
        if (antiAliased)
            NormalDrawLineAA(theStartX, theStartY, theEndX, theEndY, theColor);
        else
            NormalDrawLine(theStartX, theStartY, theEndX, theEndY, theColor);
    }
    else if (theDrawMode == DrawModeAdditive)
    {
        if (antiAliased)
            AdditiveDrawLineAA(theStartX, theStartY, theEndX, theEndY, theColor);
        else
            AdditiveDrawLine(theStartX, theStartY, theEndX, theEndY, theColor);
    }
    DeleteAllNonSurfaceData();
}

void DDImage::FillScanLinesWithCoverage(const ScanLineSpan* theSpans, int theSpanCount, const Color& theColor,
                                        DrawMode theDrawMode, const uint8_t* theCoverage, int theCoverX,
                                        int theCoverY, int theCoverWidth, int theCoverHeight)
{
    if (Is3DScreen())
    {
        // Text goes onto the surface itself, as the system fonts drew through GDI: the scene ends
        // first, and the next 3D draw begins a new one over it.
        Renderer()->Flush();
        // The surface is locked directly because LockSurface refuses the 3D screen.
        Platform::LockedSurface locked;
        if (!mSurface || Platform::Failed(mSurface->Lock(locked)))
            return;
        DDImageBlitters::FillScanLinesWithCoverage(locked, theSpans, theSpanCount, theColor, theCoverage, theCoverX,
                                                   theCoverY, theCoverWidth, theCoverHeight);
        mSurface->Unlock();
        return;
    }
    if (mDDInterface == nullptr && !mSurface)
    {
        MemoryImage::FillScanLinesWithCoverage(theSpans, theSpanCount, theColor, theDrawMode, theCoverage,
                                               theCoverX, theCoverY, theCoverWidth, theCoverHeight);
        return;
    }
    // Every other destination, alpha or not, takes coverage fills in place, and the draw mode is
    // not passed on.
    InPlaceFillScanLinesWithCoverage(theSpans, theSpanCount, theColor, theCoverage, theCoverX, theCoverY,
                                     theCoverWidth, theCoverHeight);
    DeleteAllNonSurfaceData();
}

void DDImage::Blt(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor,
                  DrawMode theDrawMode)
{
    if (theImage == nullptr)
        return;
    // Marked before dispatch, so even a blit that draws nothing records that the source was used.
    theImage->mUsedAsSource = true;
    // Only MemoryImage sources reach the renderer; other sources draw nothing on the 3D screen.
    if (Is3DScreen())
    {
        // Surface copies into the render target would bypass the scene: the renderer draws them.
        if (MemoryImage* source = dynamic_cast<MemoryImage*>(theImage))
            Renderer()->Blt(source, static_cast<float>(theX), static_cast<float>(theY), theSrcRect, theColor,
                            theDrawMode, false);
        return;
    }
    // BltsInPlace refreshes the alpha flags itself.
    if (!BltsInPlace())
    {
        MemoryImage::Blt(theImage, theX, theY, theSrcRect, theColor, theDrawMode);
        return;
    }
    if (theDrawMode == DrawModeNormal)
        NormalBlt(theImage, theX, theY, theSrcRect, theColor);
    else if (theDrawMode == DrawModeAdditive)
        AdditiveBlt(theImage, theX, theY, theSrcRect, theColor);
    DeleteAllNonSurfaceData();
}

void DDImage::BltPlaces(Image* theImage, const ImagePlace* thePlaces, int theCount, const Color& theColor,
                        DrawMode theDrawMode)
{
    // Only the in-place draw of a plain software source is set up once: the others change the
    // image's forms between blits.
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    // DDImage sources, empty lists, the 3D screen, soft destinations and other draw modes all take
    // Image's generic per-place path.
    if (source == nullptr || theCount <= 0 || dynamic_cast<DDImage*>(source) != nullptr || Is3DScreen() ||
        !BltsInPlace() || (theDrawMode != DrawModeNormal && theDrawMode != DrawModeAdditive))
    {
        Image::BltPlaces(theImage, thePlaces, theCount, theColor, theDrawMode);
        return;
    }
    source->mUsedAsSource = true;
    // One lock covers all the places; nothing is drawn when read-back is off or the lock fails.
    if (!mNoReadBack && LockSurface())
    {
        if (theDrawMode == DrawModeNormal)
            DDImageBlitters::NormalBltPlaces(mLockedSurfaceDesc, source, thePlaces, theCount, theColor,
                                             theColor == Color::White);
        else
            DDImageBlitters::AdditiveBltPlaces(mLockedSurfaceDesc, source, thePlaces, theCount, theColor);
        UnlockSurface();
    }
    DeleteAllNonSurfaceData();
}

void DDImage::BltF(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                   const Color& theColor, DrawMode theDrawMode)
{
    if (theImage == nullptr)
        return;
    theImage->mUsedAsSource = true;
    if (Is3DScreen())
    {
        MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
        // The destination is the source rect's size at the float position, and it is clipped in
        // floats.
        const FRect dest(theX, theY, theSrcRect.mWidth, theSrcRect.mHeight);
        const FRect clipped =
            dest.Intersection(FRect(theClipRect.mX, theClipRect.mY, theClipRect.mWidth, theClipRect.mHeight));
        if (source == nullptr || clipped.mWidth <= 0 || clipped.mHeight <= 0)
            return;
        // An unclipped draw uses plain Blt with its last flag true; a partly clipped one goes
        // through BltClipF.
        if (clipped.mX == dest.mX && clipped.mY == dest.mY && clipped.mWidth == dest.mWidth &&
            clipped.mHeight == dest.mHeight)
            Renderer()->Blt(source, theX, theY, theSrcRect, theColor, theDrawMode, true);
        else
            Renderer()->BltClipF(source, theX, theY, theSrcRect, theClipRect, theColor, theDrawMode);
        return;
    }
    // Off the 3D screen a float blit becomes a rotated blit with rotation 0.
    BltRotated(theImage, theX, theY, theSrcRect, theClipRect, theColor, theDrawMode, 0.0, 0.0f, 0.0f);
}

void DDImage::BltRotated(Image* theImage, float theX, float theY, const Rect& theSrcRect, const Rect& theClipRect,
                         const Color& theColor, DrawMode theDrawMode, double theRot, float theRotCenterX,
                         float theRotCenterY)
{
    if (theImage == nullptr)
        return;
    theImage->mUsedAsSource = true;
    // Returns before the 3D check, so with read-back off nothing is drawn, not even on the 3D
    // screen.
    if (mNoReadBack)
        return;
    if (Is3DScreen())
    {
        if (MemoryImage* source = dynamic_cast<MemoryImage*>(theImage))
            Renderer()->BltRotated(source, theX, theY, &theClipRect, theColor, theDrawMode, theRot, theRotCenterX,
                                   theRotCenterY, theSrcRect);
        return;
    }
    UpdateAlphaFlags();
    if (IsSoftDestination())
    {
        MemoryImage::BltRotated(theImage, theX, theY, theSrcRect, theClipRect, theColor, theDrawMode, theRot,
                                theRotCenterX, theRotCenterY);
        return;
    }
    InPlaceBltRotated(theImage, theX, theY, theSrcRect, theClipRect, theColor, theDrawMode, theRot, theRotCenterX,
                      theRotCenterY);
    DeleteAllNonSurfaceData();
}

void DDImage::StretchBlt(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                         const Color& theColor, DrawMode theDrawMode, bool fastStretch)
{
    if (theImage == nullptr)
        return;
    theImage->mUsedAsSource = true;
    if (Is3DScreen())
    {
        if (MemoryImage* source = dynamic_cast<MemoryImage*>(theImage))
            Renderer()->StretchBlt(source, theDestRect, theSrcRect, &theClipRect, theColor, theDrawMode, fastStretch);
        return;
    }
    UpdateAlphaFlags();
    if (IsSoftDestination())
    {
        MemoryImage::StretchBlt(theImage, theDestRect, theSrcRect, theClipRect, theColor, theDrawMode, fastStretch);
        return;
    }
    InPlaceStretchBlt(theImage, theDestRect, theSrcRect, theClipRect, theColor, theDrawMode, fastStretch);
    DeleteAllNonSurfaceData();
}

void DDImage::StretchBltMirror(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                               const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode, bool fastStretch)
{
    if (theImage == nullptr)
        return;
    theImage->mUsedAsSource = true;
    if (Is3DScreen())
    {
        if (MemoryImage* source = dynamic_cast<MemoryImage*>(theImage))
            Renderer()->StretchBlt(source, theDestRect, theSrcRect, &theClipRect, theColor, theDrawMode, fastStretch,
                                   true);
        return;
    }
    UpdateAlphaFlags();
    // There is no soft-destination check: a mirrored stretch always goes to the in-place member,
    // which does not receive fastStretch.
    InPlaceStretchBltMirror(theImage, theDestRect, theSrcRect, theClipRect, theColor, theDrawMode);
    DeleteAllNonSurfaceData();
}

void DDImage::BltMirror(Image* theImage, int theX, int theY, const Rect& theSrcRect, const Color& theColor,
                        DrawMode theDrawMode)
{
    if (theImage == nullptr)
        return;
    if (Is3DScreen())
    {
        // mUsedAsSource is set only on this 3D path.
        theImage->mUsedAsSource = true;
        if (MemoryImage* source = dynamic_cast<MemoryImage*>(theImage))
            Renderer()->BltMirror(source, static_cast<float>(theX), static_cast<float>(theY), theSrcRect, theColor,
                                  theDrawMode);
        return;
    }
    UpdateAlphaFlags();
    // As in StretchBltMirror, there is no soft-destination branch.
    if (theDrawMode == DrawModeNormal)
        NormalBltMirror(theImage, theX, theY, theSrcRect, theColor);
    else if (theDrawMode == DrawModeAdditive)
        AdditiveBltMirror(theImage, theX, theY, theSrcRect, theColor);
    DeleteAllNonSurfaceData();
}

namespace
{
// The rasteriser's format of a locked surface; false for 16-bit layouts it has none for.
bool TriangleFormatOf(const Platform::PixelFormat& format, TrianglePixelFormat& theFormat)
{
    // Only exact matches count; any other layout, 16-bit or 32-bit, gets no rasteriser format.
    if (format == Platform::PixelFormat::Xrgb8888())
        theFormat = TrianglePixelFormat::Rgb888;
    else if (format == Platform::PixelFormat::Rgb565())
        theFormat = TrianglePixelFormat::Rgb565;
    else if (format == Platform::PixelFormat::Rgb555())
        theFormat = TrianglePixelFormat::Rgb555;
    else
        return false;
    return true;
}
} // namespace

// A 16-bit layout the rasteriser cannot write is left untouched.
template <typename Draw>
void DDImage::RasterizeOnSurface(const Rect& theClipRect, Draw draw)
{
    // A missing surface is created before locking.
    GetSurface();
    if (!LockSurface())
        return;
    TrianglePixelFormat format;
    // The clip is cut to the image bounds. An unsupported layout is locked and unlocked without
    // drawing.
    if (TriangleFormatOf(mLockedSurfaceDesc.mFormat, format))
        draw(mLockedSurfaceDesc.mBits, static_cast<uint32_t>(mLockedSurfaceDesc.mPitch), format,
             theClipRect.Intersection(Rect(0, 0, mWidth, mHeight)));
    UnlockSurface();
    // Reached only after a successful lock.
    DeleteAllNonSurfaceData();
}

void DDImage::BltMatrix(Image* theImage, float x, float y, const Matrix3& theMatrix, const Rect& theClipRect,
                        const Color& theColor, DrawMode theDrawMode, const Rect& theSrcRect, bool blend)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    if (source == nullptr)
        return;
    source->mUsedAsSource = true;
    if (Is3DScreen())
    {
        // On the 3D screen the renderer applies the matrix itself.
        Renderer()->BltTransformed(source, &theClipRect, theColor, theDrawMode, theSrcRect, theMatrix, blend, x, y,
                                   true);
        return;
    }
    // With no display and no surface this is plain MemoryImage drawing.
    if (mDDInterface == nullptr && !mSurface)
    {
        MemoryImage::BltMatrix(theImage, x, y, theMatrix, theClipRect, theColor, theDrawMode, theSrcRect, blend);
        return;
    }
    RasterizeOnSurface(theClipRect, [&](void* pixels, uint32_t pitch, TrianglePixelFormat format, const Rect& clip) {
        BltMatrixSoftware(source, x, y, theMatrix, clip, theColor, theDrawMode, theSrcRect, pixels, pitch, format,
                          blend);
    });
}

void DDImage::BltMatrices(Image* theImage, const MatrixQuad* theQuads, int theCount, float tx, float ty,
                          const Rect& theClipRect, bool theColorize, DrawMode theDrawMode, const Rect& theSrcRect,
                          bool blend)
{
    MemoryImage* source = dynamic_cast<MemoryImage*>(theImage);
    if (source == nullptr)
        return;
    if (Is3DScreen())
    {
        // On the 3D screen Image's generic path handles the quads, and mUsedAsSource is not set
        // here.
        Image::BltMatrices(theImage, theQuads, theCount, tx, ty, theClipRect, theColorize, theDrawMode, theSrcRect,
                           blend);
        return;
    }
    if (mDDInterface == nullptr && !mSurface)
    {
        MemoryImage::BltMatrices(theImage, theQuads, theCount, tx, ty, theClipRect, theColorize, theDrawMode,
                                 theSrcRect, blend);
        return;
    }
    source->mUsedAsSource = true;
    RasterizeOnSurface(theClipRect, [&](void* pixels, uint32_t pitch, TrianglePixelFormat format, const Rect& clip) {
        BltMatricesSoftware(source, theQuads, theCount, tx, ty, clip, theColorize, theSrcRect, pixels, pitch, format,
                            blend);
    });
}

void DDImage::BltTrianglesTex(Image* theTexture, const TriangleVertex (*theVertices)[3], int theNumTriangles,
                              const Rect& theClipRect, const Color& theColor, DrawMode theDrawMode, float tx, float ty,
                              bool blend)
{
    MemoryImage* texture = dynamic_cast<MemoryImage*>(theTexture);
    // A null texture is allowed and means untextured triangles; a texture that is not a
    // MemoryImage draws nothing.
    if (theTexture != nullptr && texture == nullptr)
        return;
    if (texture != nullptr)
        texture->mUsedAsSource = true;
    if (Is3DScreen())
    {
        // Untextured triangles draw nothing on the 3D screen.
        if (texture != nullptr)
            Renderer()->DrawTrianglesTex(theVertices, theNumTriangles, theColor, theDrawMode, texture, tx, ty, blend);
        return;
    }
    if (mDDInterface == nullptr && !mSurface)
    {
        MemoryImage::BltTrianglesTex(theTexture, theVertices, theNumTriangles, theClipRect, theColor, theDrawMode, tx,
                                     ty, blend);
        return;
    }
    RasterizeOnSurface(theClipRect, [&](void* pixels, uint32_t pitch, TrianglePixelFormat format, const Rect& clip) {
        BltTrianglesSoftware(texture, theVertices, theNumTriangles, clip, theColor, theDrawMode, tx, ty, pixels, pitch,
                             format, blend);
    });
}

// Clips a mirrored stretch. It yields the clipped destination and the source part that maps onto
// it, and returns false when either is empty. theClippedDest is set even when it returns false.
bool DDImage::ClipStretchMirror(const Rect& theDestRect, const Rect& theSrcRect, const Rect& theClipRect,
                                Rect& theClippedDest, FRect& theClippedSrc)
{
    theClippedDest = theDestRect.Intersection(theClipRect);
    if (theDestRect.mWidth <= 0 || theDestRect.mHeight <= 0)
        return false;
    // Source pixels per destination pixel on each axis.
    const double sx = static_cast<double>(theSrcRect.mWidth) / theDestRect.mWidth;
    const double sy = static_cast<double>(theSrcRect.mHeight) / theDestRect.mHeight;
    // The mirror flips x only, so cutting the right of the destination trims the left of the
    // source. Take dest x 0, width 100, from a source of width 50 (sx 0.5), clipped to width 80.
    // The source x is 0 + 0.5 × 20 = 10, and its width is 50 − 10 = 40.
    theClippedSrc = FRect(theSrcRect.mX + sx * (theDestRect.mX + theDestRect.mWidth - theClippedDest.mX -
                                                theClippedDest.mWidth),
                          theSrcRect.mY + sy * (theClippedDest.mY - theDestRect.mY),
                          theSrcRect.mWidth + sx * (theClippedDest.mWidth - theDestRect.mWidth),
                          theSrcRect.mHeight + sy * (theClippedDest.mHeight - theDestRect.mHeight));
    return theClippedSrc.mWidth > 0 && theClippedSrc.mHeight > 0;
}
} // namespace Lumo

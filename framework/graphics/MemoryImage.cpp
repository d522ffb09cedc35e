/*
 * Holds a MemoryImage's pixels. The primary form is either 32-bit ARGB mBits or an 8-bit palette
 * (mPalette with mPaletteIndices). The derived forms are native premultiplied words, run-length
 * alpha and additive classes, and additive terms, plus texture data the host keeps. BitsChanged
 * raises mChangeCount and drops the derived forms, which the getters then rebuild lazily, so every
 * change to the pixels must be followed by it. The constructors register with the host and the
 * destructor unregisters, so the host's walks (ReInit, DeleteNativeData) reach every image.
 * Palettize and PurgeBits shrink memory, and ReInit applies them again.
 */
#include "framework/graphics/MemoryImage.h"

#include "framework/graphics/BlitPixelOps.h"
#include "framework/graphics/ImageHost.h"
#include "framework/graphics/MemoryImageSource.h"
#include "framework/graphics/NativeDisplay.h"

#include <algorithm>
#include <cstring>

namespace Lumo
{
namespace
{
// A palette always has 256 entries, which is why the indices fit in uint8_t.
constexpr size_t PaletteSize = 256;
// Fills the colour-table entries no pixel refers to: opaque, so they add no alpha flag.
constexpr uint32_t UnusedPaletteColor = 0xFF000000;

std::unique_ptr<uint32_t[]> CopyArray(const std::unique_ptr<uint32_t[]>& theArray, size_t theCount)
{
    // A null array copies as null.
    if (!theArray)
        return nullptr;
    std::unique_ptr<uint32_t[]> copy(new uint32_t[theCount]);
    std::copy(theArray.get(), theArray.get() + theCount, copy.get());
    return copy;
}

std::unique_ptr<uint8_t[]> CopyArray(const std::unique_ptr<uint8_t[]>& theArray, size_t theCount)
{
    if (!theArray)
        return nullptr;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[theCount]);
    std::copy(theArray.get(), theArray.get() + theCount, copy.get());
    return copy;
}

// Each pixel gets the length of the rest of its run of equal class within its row, capped at
// 255, so the blitters can copy or skip a run without testing every pixel.
template <typename ClassOf>
void EncodeRuns(uint8_t* theOut, int theWidth, int theHeight, ClassOf classOf)
{
    for (int y = 0; y < theHeight; ++y)
    {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(theWidth);
        int run = 0;
        int nextClass = -1;
        // Walks right to left so each pixel learns how long its run is to the right. Classes 0 0 1
        // 1 1 give 2 1 3 2 1, and the leftmost of 300 equal pixels gets 255.
        for (int x = theWidth - 1; x >= 0; --x)
        {
            const int c = classOf(row + static_cast<size_t>(x));
            run = (c == nextClass) ? run + 1 : 1;
            nextClass = c;
            theOut[row + static_cast<size_t>(x)] = static_cast<uint8_t>(std::min(run, 255));
        }
    }
}

int AlphaClass(uint32_t theAlpha)
{
    // 0 is fully transparent, 1 fully opaque and 2 partly transparent.
    if (theAlpha == 0)
        return 0;
    return theAlpha == 255 ? 1 : 2;
}

// The colour premultiplied by (alpha + 1) / 256 and packed into the display's channels, with the
// alpha kept in bits 24 to 31.
uint32_t ToNative(uint32_t thePixel, const NativeDisplay& d)
{
    // On a display with 8-bit red at shift 16 and mask 0xFF0000, the pixel 0x80FF0000 gives red
    // (255 * 65536 * 129 / 256) >> 16 = 128, so the result is 0x80800000. The largest product, 255
    // * 65536 * 256, still fits in 32 bits.
    const uint32_t a = thePixel >> 24;
    const uint32_t r = (thePixel >> 16) & 0xFF;
    const uint32_t g = (thePixel >> 8) & 0xFF;
    const uint32_t b = thePixel & 0xFF;
    const uint32_t blue = ((((b * (a + 1)) / 256) >> (8 - d.mBlueBits)) << d.mBlueShift) &
                          static_cast<uint32_t>(d.mBlueMask);
    const uint32_t red = ((((r * 65536u * (a + 1)) / 256) >> (24 - d.mRedBits)) << d.mRedShift) &
                         static_cast<uint32_t>(d.mRedMask);
    const uint32_t green = ((((g * 256u * (a + 1)) / 256) >> (16 - d.mGreenBits)) << d.mGreenShift) &
                           static_cast<uint32_t>(d.mGreenMask);
    return blue | red | green | (a << 24);
}

uint32_t FromNativeChannel(uint32_t theWord, uint32_t theAlpha, uint32_t theMask, int theBits, int theShift)
{
    // Undoes the premultiplication. With alpha 0 every colour came out as 0, so a fully
    // transparent pixel comes back with no colour.
    uint32_t c = (((theWord & theMask) * 256u) / (theAlpha + 1)) & theMask;
    // Continuing the example, red 0x800000 at alpha 128 gives 0xFE0000 after the division, so the
    // channel is 0xFE: 255 comes back as 254.
    return (c * 256u) >> (theShift + theBits);
}

uint32_t FromNative(uint32_t theWord, const NativeDisplay& d)
{
    const uint32_t a = theWord >> 24;
    const uint32_t r = FromNativeChannel(theWord, a, static_cast<uint32_t>(d.mRedMask), d.mRedBits, d.mRedShift);
    const uint32_t g =
        FromNativeChannel(theWord, a, static_cast<uint32_t>(d.mGreenMask), d.mGreenBits, d.mGreenShift);
    const uint32_t b =
        FromNativeChannel(theWord, a, static_cast<uint32_t>(d.mBlueMask), d.mBlueBits, d.mBlueShift);
    return (a << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
} // namespace

// Takes the global host as it is at construction; with none set, the image stays unregistered.
MemoryImage::MemoryImage() : MemoryImage(gImageHost.load()) {}

MemoryImage::MemoryImage(ImageHost* theApp) : mApp(theApp)
{
    if (mApp)
        mApp->AddMemoryImage(this);
}

// The copy keeps the same host and registers itself there.
MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other), mChangeCount(other.mChangeCount), mTextureFlags(other.mTextureFlags),
      mForcedAlpha(other.mForcedAlpha), mHasTrans(other.mHasTrans), mHasAlpha(other.mHasAlpha),
      mVolatile(other.mVolatile), mPurgeWanted(other.mPurgeWanted), mRepalettize(other.mRepalettize),
      mAlphaFlagsStale(other.mAlphaFlagsStale), mApp(other.mApp)
{
    const size_t count = GetPixelCount();
    if (other.mBits)
    {
        // count + 1 words, so the guard word is copied as well.
        mBits = CopyArray(other.mBits, count + 1);
    }
    else if (!other.mPalette)
    {
        // The pixels live only in a derived form of the other (a display image's surface among
        // them): rebuild them for the copy without changing the other.
        mBits.reset(new uint32_t[count + 1]);
        // RebuildBits is not const, but here it only reads the other image and writes into the new
        // buffer.
        const_cast<MemoryImage&>(other).RebuildBits(mBits.get());
        mBits[count] = MemoryImageGuardWord;
    }
    mPalette = CopyArray(other.mPalette, PaletteSize);
    mPaletteIndices = CopyArray(other.mPaletteIndices, count);
    // A palette image's native form has one word per table entry; otherwise it has one word per
    // pixel.
    mNativeAlpha = CopyArray(other.mNativeAlpha, other.mPalette ? PaletteSize : count);
    mRLAlpha = CopyArray(other.mRLAlpha, count);
    mRLAdditive = CopyArray(other.mRLAdditive, count);
    if (mApp)
        mApp->AddMemoryImage(this);
}

MemoryImage::~MemoryImage()
{
    if (mApp)
        mApp->RemoveMemoryImage(this);
}

size_t MemoryImage::GetPixelCount() const
{
    // Zero for any non-positive size, so the product below is never taken on a negative number.
    if (mWidth <= 0 || mHeight <= 0)
        return 0;
    return static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight);
}

NativeDisplay* MemoryImage::GetHostDisplay() const { return mApp ? mApp->GetNativeDisplay() : nullptr; }

// theBits must hold GetPixelCount() words. Sources are tried in order: the palette, then the
// native form (which needs a display), then a readback of the renderer's texture. If none works
// the pixels become 0.
void MemoryImage::RebuildBits(uint32_t* theBits)
{
    const size_t count = GetPixelCount();
    NativeDisplay* display = GetHostDisplay();
    if (mPalette)
    {
        for (size_t i = 0; i < count; ++i)
            theBits[i] = mPalette[mPaletteIndices[i]];
    }
    else if (mNativeAlpha && display)
    {
        for (size_t i = 0; i < count; ++i)
            theBits[i] = FromNative(mNativeAlpha[i], *display);
    }
    else if (mTextureData && mApp && mApp->RecoverBits(this, theBits))
    {
    }
    else
    {
        std::fill(theBits, theBits + count, 0u);
    }
}

uint32_t* MemoryImage::GetBits()
{
    if (mBits)
        return mBits.get();
    const size_t count = GetPixelCount();
    mBits.reset(new uint32_t[count + 1]);
    // The guard word goes after the last pixel, past the count words RebuildBits writes.
    mBits[count] = MemoryImageGuardWord;
    RebuildBits(mBits.get());
    // Once the image is 32-bit, the palette forms go, native form included, because the per-pixel
    // code would read its 256 entries as one word per pixel.
    if (mPalette)
    {
        mPalette.reset();
        mPaletteIndices.reset();
        mNativeAlpha.reset();
    }
    return mBits.get();
}

void MemoryImage::SetBits(const uint32_t* theBits, int theWidth, int theHeight, bool commitBits)
{
    // Handing the image its own buffer changes nothing and does not call BitsChanged.
    if (theBits != nullptr && theBits == mBits.get())
        return;
    mPalette.reset();
    mPaletteIndices.reset();
    // A new buffer is needed only for a new size or when there is none.
    if (theWidth != mWidth || theHeight != mHeight || !mBits)
    {
        mWidth = theWidth;
        mHeight = theHeight;
        mBits.reset(new uint32_t[GetPixelCount() + 1]);
    }
    const size_t count = GetPixelCount();
    if (theBits)
        std::copy(theBits, theBits + count, mBits.get());
    else
        std::fill(mBits.get(), mBits.get() + count, 0u);
    mBits[count] = MemoryImageGuardWord;
    BitsChanged();
    // commitBits works the alpha flags out now; otherwise they stay stale until a getter calls
    // UpdateAlphaFlags.
    if (commitBits)
        UpdateAlphaFlags();
}

void MemoryImage::Create(int theWidth, int theHeight)
{
    // No pixel memory yet; GetBits later builds zeroed pixels, since no other form is left.
    mBits.reset();
    mPalette.reset();
    mPaletteIndices.reset();
    mWidth = theWidth;
    mHeight = theHeight;
    mHasTrans = true;
    mHasAlpha = true;
    BitsChanged();
}

void MemoryImage::Clear()
{
    uint32_t* bits = GetBits();
    std::fill(bits, bits + GetPixelCount(), 0u);
    BitsChanged();
}

void MemoryImage::BitsChanged()
{
    // The change count lets GetAdditiveTerms tell a cached result apart from a stale one, so those
    // terms need no reset here.
    ++mChangeCount;
    mAlphaFlagsStale = true;
    mNativeAlpha.reset();
    mRLAlpha.reset();
    mRLAdditive.reset();
}

void MemoryImage::UpdateAlphaFlags()
{
    // Flags set by ForceAlphaFlags are never overwritten by a scan.
    if (!mAlphaFlagsStale || mForcedAlpha)
        return;
    mHasAlpha = false;
    auto examine = [this](const uint32_t* theColors, size_t theCount) {
        mHasTrans = false;
        for (size_t i = 0; i < theCount; ++i)
        {
            const uint32_t a = theColors[i] >> 24;
            if (a == 0)
                mHasTrans = true;
            else if (a != 255)
                mHasAlpha = true;
        }
    };
    // For a palette image all 256 entries are scanned, so a colour listed in the table counts even
    // when no pixel uses it.
    if (mBits)
        examine(mBits.get(), GetPixelCount());
    else if (mPalette)
        examine(mPalette.get(), PaletteSize);
    else
        mHasTrans = true;
    mAlphaFlagsStale = false;
}

void MemoryImage::ForceAlphaFlags(bool hasTrans, bool hasAlpha)
{
    // From here on UpdateAlphaFlags leaves both flags alone.
    mForcedAlpha = true;
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
}

void MemoryImage::SetVolatile(bool isVolatile) { mVolatile = isVolatile; }

uint32_t MemoryImage::NativeWord(uint32_t thePixel, const NativeDisplay& theDisplay)
{
    return ToNative(thePixel, theDisplay);
}

uint32_t* MemoryImage::GetNativeAlphaData(NativeDisplay* theDisplay)
{
    UpdateAlphaFlags();
    if (mNativeAlpha)
        return mNativeAlpha.get();
    // With no display, a default-constructed NativeDisplay gives the channel layout.
    static const NativeDisplay noDisplay;
    const NativeDisplay& display = theDisplay ? *theDisplay : noDisplay;
    if (mPalette)
    {
        mNativeAlpha.reset(new uint32_t[PaletteSize]);
        for (size_t i = 0; i < PaletteSize; ++i)
            mNativeAlpha[i] = ToNative(mPalette[i], display);
    }
    else
    {
        const uint32_t* bits = GetBits();
        const size_t count = GetPixelCount();
        mNativeAlpha.reset(new uint32_t[count]);
        for (size_t i = 0; i < count; ++i)
            mNativeAlpha[i] = ToNative(bits[i], display);
    }
    return mNativeAlpha.get();
}

uint8_t* MemoryImage::GetRLAlphaData()
{
    UpdateAlphaFlags();
    if (mRLAlpha)
        return mRLAlpha.get();
    // One class byte per pixel, even for a palette image.
    mRLAlpha.reset(new uint8_t[GetPixelCount()]);
    if (mPalette)
    {
        const uint32_t* table = mPalette.get();
        const uint8_t* indices = mPaletteIndices.get();
        EncodeRuns(mRLAlpha.get(), mWidth, mHeight,
                   [table, indices](size_t i) { return AlphaClass(table[indices[i]] >> 24); });
    }
    else
    {
        // Native words keep alpha in bits 24 to 31, so either form gives the same classes.
        const uint32_t* colors = mNativeAlpha ? mNativeAlpha.get() : GetBits();
        EncodeRuns(mRLAlpha.get(), mWidth, mHeight, [colors](size_t i) { return AlphaClass(colors[i] >> 24); });
    }
    return mRLAlpha.get();
}

uint8_t* MemoryImage::GetRLAdditiveData(NativeDisplay* theDisplay)
{
    if (mRLAdditive)
        return mRLAdditive.get();
    const uint32_t* native = GetNativeAlphaData(theDisplay);
    mRLAdditive.reset(new uint8_t[GetPixelCount()]);
    if (mPalette)
    {
        const uint8_t* indices = mPaletteIndices.get();
        // Class 0 is a pixel whose premultiplied colour is all zero, which includes every fully
        // transparent pixel; class 1 is any other pixel.
        EncodeRuns(mRLAdditive.get(), mWidth, mHeight,
                   [native, indices](size_t i) { return (native[indices[i]] & 0xFFFFFF) == 0 ? 0 : 1; });
    }
    else
    {
        EncodeRuns(mRLAdditive.get(), mWidth, mHeight,
                   [native](size_t i) { return (native[i] & 0xFFFFFF) == 0 ? 0 : 1; });
    }
    return mRLAdditive.get();
}

// The terms are built only on the second request for the same change count, and the first request
// returns null. At count 5, the first call records 5 and returns null, the second builds and
// caches the terms, and later calls return the cache until the pixels change.
const uint32_t* MemoryImage::GetAdditiveTerms()
{
    if (mAdditiveTermsChange == mChangeCount && mAdditiveTerms)
        return mAdditiveTerms.get();
    const bool again = mAdditiveAskedChange == mChangeCount;
    mAdditiveAskedChange = mChangeCount;
    if (!again)
        return nullptr;
    const size_t count = GetPixelCount();
    // The buffer is reallocated only when the pixel count differs.
    if (!mAdditiveTerms || mAdditiveTermCount != count)
    {
        mAdditiveTerms.reset(new uint32_t[count]);
        mAdditiveTermCount = count;
    }
    uint32_t* terms = mAdditiveTerms.get();
    WithSourcePixels(this, [terms, count](const auto& src) {
        for (size_t i = 0; i < count; ++i)
            terms[i] = BlitOps::AdditiveTerm<true>(src[i]);
    });
    mAdditiveTermsChange = mChangeCount;
    return terms;
}

void MemoryImage::PurgeBits()
{
    // Recorded so that ReInit purges again later.
    mPurgeWanted = true;
    // Under 3D acceleration the software forms are dropped only once a texture exists to hold the
    // pixels.
    if (mApp && mApp->Is3DAccelerated())
    {
        if (mTextureData)
        {
            mBits.reset();
            mPalette.reset();
            mPaletteIndices.reset();
        }
        return;
    }
    // Without a display the native form cannot hold the pixels, so the 32-bit form stays.
    NativeDisplay* display = GetHostDisplay();
    if ((mBits || mPalette) && display)
    {
        // Builds the native form first so the pixels survive; any palette is kept.
        GetNativeAlphaData(display);
        mBits.reset();
    }
}

void MemoryImage::DeleteSoftwareBuffers()
{
    // Rebuilds the primary form before the derived forms go, or the pixels held only in them would
    // be lost.
    if (!mBits && !mPalette)
        GetBits();
    mNativeAlpha.reset();
    mRLAdditive.reset();
    mRLAlpha.reset();
    mAdditiveTerms.reset();
    // -1 matches no change count, so the terms are built again when next asked.
    mAdditiveTermsChange = -1;
}

void MemoryImage::DeleteNativeData()
{
    // Same guard as above; the run-length alpha is kept, since it does not depend on the native
    // form.
    if (!mBits && !mPalette)
        GetBits();
    mNativeAlpha.reset();
    mRLAdditive.reset();
}

void MemoryImage::DeleteTextureData()
{
    if (mApp)
        mApp->RemoveTextureData(this);
}

void MemoryImage::DeleteExtraBuffers()
{
    DeleteSoftwareBuffers();
    DeleteTextureData();
}

void MemoryImage::ReInit()
{
    // Runs after a display change through the registry, applying palettizing and purging again as
    // asked before.
    if (mRepalettize)
        Palettize();
    if (mPurgeWanted)
        PurgeBits();
}

bool MemoryImage::Palettize()
{
    // Returns true when the image already is or now becomes a palette image.
    UpdateAlphaFlags();
    if (mPalette)
        return true;
    const uint32_t* bits = GetBits();
    if (!bits)
        return false;
    const size_t count = GetPixelCount();
    std::unique_ptr<uint8_t[]> indices(new uint8_t[count]);
    std::unique_ptr<uint32_t[]> table(new uint32_t[PaletteSize]);
    if (!BuildPalette(bits, count, indices.get(), table.get()))
    {
        mRepalettize = false;
        return false;
    }
    mPalette = std::move(table);
    mPaletteIndices = std::move(indices);
    mBits.reset();
    // The per-pixel native form no longer fits a palette image.
    mNativeAlpha.reset();
    mRepalettize = true;
    return true;
}

// Table entries are handed out in order of each colour's first appearance, with a sorted copy kept
// for binary search. Pixels A, B, A, C with B < A < C give the table A, B, C and indices 0, 1, 0,
// 2, while sorted holds B, A, C with sortedIndex 1, 0, 2.
bool MemoryImage::BuildPalette(const uint32_t* theBits, size_t thePixelCount, uint8_t* theIndices,
                               uint32_t* theColorTable)
{
    std::fill(theColorTable, theColorTable + PaletteSize, UnusedPaletteColor);
    // With no pixels the table is all unused entries.
    if (thePixelCount == 0)
        return true;

    // Sorted colours and, parallel to them, each colour's table index.
    uint32_t sorted[PaletteSize];
    uint8_t sortedIndex[PaletteSize];
    int count = 1;
    sorted[0] = theBits[0];
    sortedIndex[0] = 0;
    theColorTable[0] = theBits[0];
    theIndices[0] = 0;

    for (size_t i = 1; i < thePixelCount; ++i)
    {
        const uint32_t color = theBits[i];
        int low = 0;
        int high = count - 1;
        int found = -1;
        while (low <= high)
        {
            const int middle = (low + high) / 2;
            if (sorted[middle] == color)
            {
                found = middle;
                break;
            }
            if (sorted[middle] < color)
                low = middle + 1;
            else
                high = middle - 1;
        }
        if (found >= 0)
        {
            theIndices[i] = sortedIndex[found];
            continue;
        }
        // A 257th distinct colour fails, leaving the outputs partly written.
        if (count == static_cast<int>(PaletteSize))
            return false;
        // low is the sorted place of the new colour.
        for (int k = count; k > low; --k)
        {
            // Entries from low upward move one place up to make room.
            sorted[k] = sorted[k - 1];
            sortedIndex[k] = sortedIndex[k - 1];
        }
        sorted[low] = color;
        sortedIndex[low] = static_cast<uint8_t>(count);
        theColorTable[count] = color;
        theIndices[i] = static_cast<uint8_t>(count);
        ++count;
    }
    return true;
}
} // namespace Lumo

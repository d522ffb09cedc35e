/*
 * Turns MemoryImages into device textures and keeps the process-wide texture limits used to cut
 * them up. InitD3D creates the device from the display and fills the g* limits and the
 * supported-format mask from its caps. GetBestTextureDimensions and TexturePieceSize read those
 * limits to choose piece sizes. CreateImageTexture gives each image a TextureSet registered in
 * mImageSet; the set's CreateTextures picks a pixel format, lays the image out in pieces through
 * CalcLayout and uploads each piece, and RecoverBits reads the pieces back. GotDXError records
 * failed calls in gD3DLastError and the settings store, and Cleanup flushes, then deletes every
 * registered set before dropping the device.
 */
#include "framework/graphics/D3DInterface.h"

#include "framework/base/util/CriticalSection.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DXErrorName.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/DisplaySettings.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <cstring>

namespace Lumo
{
// These are defaults until InitD3D reads the caps; they equal the fallback it uses when the device
// reports a zero maximum width.
int gMaxTextureWidth = 64;
int gMaxTextureHeight = 64;
int gMinTextureWidth = 64;
int gMinTextureHeight = 64;
int gMaxTextureAspectRatio = 1;
// A mask of TextureFormat bits; CreateTextures clears Palette8 here for the whole process when a
// palette fails to create.
int gSupportedTextureFormats = 0;
bool gLinearFilter = false;
bool gRenderTargetFailed = false;
// Holds the context and error name of the latest failed call; InitFromDDInterface clears it.
std::string gD3DLastError;

using Platform::Result;

namespace
{
// Gives the smallest power of two not below n, which is 1 for any n up to 1.
int NextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Zero and negative numbers count as no power of two.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The last text written as the run-time error, so that a failing call repeated every frame
// leaves the settings alone.
std::string& WrittenRuntimeError()
{
    static std::string text;
    return text;
}

// ARGB to the A4R4G4B4 and R5G6B5 texels: the top bits of each channel.
uint16_t To4444(uint32_t p)
{
    // Example: 0xFF804020 becomes 0xF842, with alpha F, red 8, green 4 and blue 2.
    return static_cast<uint16_t>((p >> 16 & 0xF000) | (p >> 12 & 0x0F00) | (p >> 8 & 0x00F0) | (p >> 4 & 0x000F));
}
// Keeps the top 5, 6 and 5 bits and drops alpha, which is why CreateTextures picks this format
// only for images without alpha or transparency. Example: 0xFF804020 becomes 0x8204.
uint16_t To565(uint32_t p) { return static_cast<uint16_t>((p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F)); }

// And back; a 4-bit alpha becomes its nibble times 17, so transparent texels stay transparent.
uint32_t From4444(uint32_t t)
{
    // Each nibble goes to the top of its byte with zero low bits, so 0xF842 returns 0xFF804020,
    // and an alpha of 0x8 comes back as 136.
    return ((t >> 12) * 17u) << 24 | (t & 0x0F00) << 12 | (t & 0x00F0) << 8 | (t & 0x000F) << 4;
}
// Alpha comes back opaque; the low 3, 2 and 3 bits of red, green and blue are zero.
uint32_t From565(uint32_t t) { return 0xFF000000u | (t & 0xF800) << 8 | (t & 0x07E0) << 5 | (t & 0x001F) << 3; }
} // namespace

// A size within 64 below a power of two maps to that power. Otherwise it maps to the largest
// smaller power of two whose remainder is under 64 or is itself a power of two. Example: 200 gives
// 256, and 300 gives 256 with 44 left over. 700 gives 128, because 700 mod 512 and 700 mod 256 are
// both 188, while 700 mod 128 is 60.
int TexturePieceSize(int theSize)
{
    static const std::vector<int> table = [] {
        std::vector<int> sizes(1024);
        for (int i = 0; i < 1024; ++i)
        {
            const int c = NextPowerOfTwo(std::max(i, 1));
            if (c - i <= 64)
            {
                sizes[i] = c;
                continue;
            }
            int d = c / 2;
            while (i % d >= 64 && !IsPowerOfTwo(i % d))
                d /= 2;
            sizes[i] = d;
        }
        return sizes;
    }();
    // Negative sizes read entry 0, and sizes from 1024 up read entry 1023, which is 1024.
    return table[std::min(std::max(theSize, 0), 1023)];
}

// Sides at or above the device maximum clamp to it. Smaller sides round up to a power of two for
// edge pieces or TextureFlagMinSubdivide images, and to TexturePieceSize otherwise. The minimum
// then applies, and the shorter side doubles until the aspect ratio holds.
void GetBestTextureDimensions(int& theWidth, int& theHeight, bool isEdge, int theTextureFlags)
{
    const bool powerOfTwo = isEdge || (theTextureFlags & TextureFlagMinSubdivide) != 0;
    auto side = [&](int size, int maximum, int minimum) {
        if (size >= maximum)
            size = maximum;
        else
            size = powerOfTwo ? NextPowerOfTwo(size) : TexturePieceSize(size);
        return std::max(size, minimum);
    };
    theWidth = side(theWidth, gMaxTextureWidth, gMinTextureWidth);
    theHeight = side(theHeight, gMaxTextureHeight, gMinTextureHeight);
    // Widened so that ratio times a side cannot overflow at the 65536 that InitD3D uses for no
    // limit. Example: 256 by 16 at ratio 8 doubles the height once, giving 256 by 32.
    const long long ratio = gMaxTextureAspectRatio;
    if (theHeight < theWidth)
        while (theWidth > ratio * theHeight)
            theHeight *= 2;
    else if (theWidth < theHeight)
        while (theHeight > ratio * theWidth)
            theWidth *= 2;
}

// ---------------------------------------------------------------------------------------------
// D3DVertexList

void D3DVertexList::Add(const Platform::TLVertex& v)
{
    // Growth doubles the capacity and moves from the inline array to the heap at 200; pointers
    // taken earlier from Data() or operator[] then no longer point into the list.
    if (mCount == mCapacity)
    {
        const int capacity = mCapacity * 2;
        std::unique_ptr<Platform::TLVertex[]> heap(new Platform::TLVertex[capacity]);
        std::copy(Data(), Data() + mCount, heap.get());
        mHeap = std::move(heap);
        mCapacity = capacity;
    }
    Data()[mCount++] = v;
}

// ---------------------------------------------------------------------------------------------
// TextureSet

TextureSet::~TextureSet() { ReleaseTextures(); }

void TextureSet::ReleaseTextures()
{
    // The memory count and palette are dropped along with the pieces, so CreateTextures counts
    // afresh.
    mPieces.clear();
    mTextureMemory = 0;
    mPalette.reset();
}

void TextureSet::Update(MemoryImage* theImage, Platform::Device3D* theDevice)
{
    // A zero pixel format marks a set without usable textures, so an empty or failed set is always
    // rebuilt; otherwise a matching size, change count and flags mean the uploaded pixels are
    // current.
    if (mPixelFormat != 0 && theImage->mWidth == mWidth && theImage->mHeight == mHeight &&
        theImage->mChangeCount == mChangeCount && theImage->mTextureFlags == mTextureFlags)
        return;
    CreateTextures(theImage, theDevice);
}

// Full pieces get the best size for the whole image, while the last column, the last row and the
// corner get power-of-two sizes fitted to the leftover. Example with 1024 limits: a 300 by 100
// image gets 256 by 128 pieces in 2 columns and 1 row, and the right-hand piece is 64 by 128.
void TextureSet::CalcLayout(MemoryImage* theImage)
{
    const int w = theImage->mWidth, h = theImage->mHeight;
    const int flags = theImage->mTextureFlags;
    mPieceWidth = w;
    mPieceHeight = h;
    GetBestTextureDimensions(mPieceWidth, mPieceHeight, false, flags);

    int columnWidth = mPieceWidth, columnHeight = mPieceHeight;
    if (w % mPieceWidth != 0)
    {
        columnWidth = w % mPieceWidth;
        GetBestTextureDimensions(columnWidth, columnHeight, true, flags);
    }
    int rowWidth = mPieceWidth, rowHeight = mPieceHeight;
    if (h % mPieceHeight != 0)
    {
        rowHeight = h % mPieceHeight;
        GetBestTextureDimensions(rowWidth, rowHeight, true, flags);
    }
    int cornerWidth = columnWidth, cornerHeight = rowHeight;
    GetBestTextureDimensions(cornerWidth, cornerHeight, true, flags);

    mColumns = (w + mPieceWidth - 1) / mPieceWidth;
    mRows = (h + mPieceHeight - 1) / mPieceHeight;
    mPieces.assign(static_cast<size_t>(mColumns) * mRows, TexturePiece{nullptr, mPieceWidth, mPieceHeight});
    for (size_t i = static_cast<size_t>(mColumns) - 1; i < mPieces.size(); i += mColumns)
    {
        mPieces[i].mWidth = columnWidth;
        mPieces[i].mHeight = columnHeight;
    }
    // This row pass overwrites the last column's bottom entry, so the corner has to be set last.
    for (size_t i = static_cast<size_t>(mRows - 1) * mColumns; i < mPieces.size(); ++i)
    {
        mPieces[i].mWidth = rowWidth;
        mPieces[i].mHeight = rowHeight;
    }
    if (!mPieces.empty())
    {
        mPieces.back().mWidth = cornerWidth;
        mPieces.back().mHeight = cornerHeight;
    }
    // Gives the image size in piece units, e.g. 300/256 and 100/128 for the example above.
    mUScale = static_cast<float>(w) / mPieceWidth;
    mVScale = static_cast<float>(h) / mPieceHeight;
}

void TextureSet::CreateTextures(MemoryImage* theImage, Platform::Device3D* theDevice)
{
    theImage->DeleteSoftwareBuffers();
    // Alpha flags are refreshed here because they decide the format just below.
    theImage->UpdateAlphaFlags();
    if (theImage->mWidth <= 0 || theImage->mHeight <= 0)
    {
        mPixelFormat = 0;
        return;
    }

    int format = TextureFormatA8R8G8B8;
    // 16-bit colour is used only for images with no alpha and no transparent pixels, when the
    // device supports it and the image does not ask for 32-bit.
    if (!theImage->mHasAlpha && !theImage->mHasTrans && (gSupportedTextureFormats & TextureFormatR5G6B5) != 0 &&
        (theImage->mTextureFlags & TextureFlagA8R8G8B8) == 0)
        format = TextureFormatR5G6B5;

    Platform::Palette3DPtr palette;
    if (theImage->mPalette && theImage->mPaletteIndices && (gSupportedTextureFormats & TextureFormatPalette8) != 0)
    {
        uint32_t entries[256];
        for (int i = 0; i < 256; ++i)
        {
            const uint32_t c = theImage->mPalette[i];
            // Swaps the red and blue bytes of each entry; RecoverBits undoes this with the same
            // swap.
            entries[i] = (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
        }
        // A failed palette turns Palette8 off for every later image in the process, and those
        // images then fall back to direct colour.
        if (Platform::Failed(theDevice->CreatePalette(entries, palette)))
            gSupportedTextureFormats &= ~TextureFormatPalette8;
        else
            format = TextureFormatPalette8;
    }

    const bool prefer4444 = (theImage->mTextureFlags & TextureFlagA4R4G4B4) != 0;
    if (format == TextureFormatA8R8G8B8)
    {
        const bool has8888 = (gSupportedTextureFormats & TextureFormatA8R8G8B8) != 0;
        const bool has4444 = (gSupportedTextureFormats & TextureFormatA4R4G4B4) != 0;
        // A4R4G4B4 is chosen when 32-bit is missing, or when the image prefers 4444 and the device
        // has it.
        if (!has8888 || (prefer4444 && has4444))
            format = TextureFormatA4R4G4B4;
    }

    // Without a rebuild, the existing pieces are kept and only refilled, as happens when just the
    // change count moved.
    const bool rebuild = theImage->mWidth != mWidth || theImage->mHeight != mHeight || format != mPixelFormat ||
                         theImage->mTextureFlags != mTextureFlags || mPieces.empty();
    if (rebuild)
    {
        ReleaseTextures();
        mPixelFormat = format;
        mTextureFlags = theImage->mTextureFlags;
        CalcLayout(theImage);
    }

    // A refilled palette image takes its new palette everywhere; the old one is released and the
    // memory counted once.
    if (mPalette)
        mTextureMemory -= 1024;
    // The 1024 bytes counted here are 256 entries of 4 bytes each.
    mPalette = palette;
    if (mPalette)
        mTextureMemory += 1024;

    const int bytes = Platform::TextureBytesPerTexel(format);
    const int w = theImage->mWidth, h = theImage->mHeight;
    for (int y = 0, row = 0; y < h; y += mPieceHeight, ++row)
    {
        for (int x = 0, column = 0; x < w; x += mPieceWidth, ++column)
        {
            TexturePiece& piece = mPieces[static_cast<size_t>(row) * mColumns + column];
            // Pieces created in an earlier pass are reused; only missing ones are created.
            if (!piece.mTexture)
            {
                piece.mTexture = D3DInterface::CreateTexture(theDevice, piece.mWidth, piece.mHeight, format);
                if (!piece.mTexture)
                {
                    // A failed texture leaves the set marked unusable, so the next Update retries,
                    // while the size and change count keep their old values.
                    mPixelFormat = 0;
                    return;
                }
                // Example: a 256 by 128 piece at 4 bytes per texel adds 131072.
                mTextureMemory += piece.mWidth * bytes * piece.mHeight;
            }
            if (mPalette)
                piece.mTexture->SetPalette(mPalette);
            UploadPiece(theImage, piece.mTexture.get(), x, y, piece.mWidth, piece.mHeight, format);
        }
    }
    // These are stored only after every piece has uploaded, and Update compares against them.
    mWidth = w;
    mHeight = h;
    mChangeCount = theImage->mChangeCount;
    mPixelFormat = format;
}

void TextureSet::UploadPiece(MemoryImage* theImage, Platform::Texture3D* theTexture, int x, int y, int theWidth,
                             int theHeight, int theFormat)
{
    Platform::LockedTexture locked;
    if (D3DInterface::GotDXError(theTexture->Lock(locked), "Lock Texture"))
        return;
    // A piece can extend past the image's right or bottom edge; only the overlap holds image
    // pixels.
    const int copyWidth = std::min(theWidth, theImage->mWidth - x);
    const int copyHeight = std::min(theHeight, theImage->mHeight - y);
    const bool rightPad = copyWidth < theWidth;
    const bool bottomPad = copyHeight < theHeight;
    const int bytes = Platform::TextureBytesPerTexel(theFormat);
    const bool fromPalette = theImage->mPalette && theImage->mPaletteIndices;
    const uint32_t* bits = fromPalette ? nullptr : theImage->mBits.get();
    // An image with neither bits nor a palette, or a piece outside the image, leaves the texture
    // unfilled but still unlocked.
    if (copyWidth > 0 && copyHeight > 0 && (fromPalette || bits != nullptr))
    {
        for (int row = 0; row < copyHeight; ++row)
        {
            const size_t source = static_cast<size_t>(y + row) * theImage->mWidth + x;
            uint8_t* dest = locked.mBits + static_cast<ptrdiff_t>(row) * locked.mPitch;
            // On the right edge, one extra texel repeats the last image column. Example: 44 image
            // columns in a 64-wide piece write 45 texels, and the 45th equals the 44th.
            const int count = copyWidth + (rightPad ? 1 : 0);
            for (int i = 0; i < count; ++i)
            {
                const size_t at = source + std::min(i, copyWidth - 1);
                if (theFormat == TextureFormatPalette8)
                {
                    // Palette8 stores the index itself; the device palette set in CreateTextures
                    // supplies the colour.
                    dest[i] = theImage->mPaletteIndices[at];
                    continue;
                }
                // A palette image stored in a direct format is expanded through its own palette.
                const uint32_t p = fromPalette ? theImage->mPalette[theImage->mPaletteIndices[at]] : bits[at];
                if (theFormat == TextureFormatA8R8G8B8)
                    reinterpret_cast<uint32_t*>(dest)[i] = p;
                else if (theFormat == TextureFormatA4R4G4B4)
                    reinterpret_cast<uint16_t*>(dest)[i] = To4444(p);
                else
                    reinterpret_cast<uint16_t*>(dest)[i] = To565(p);
            }
        }
        // The row below the last image row copies it whole, pitch bytes long, so the bottom edge
        // repeats as well.
        if (bottomPad)
            std::memcpy(locked.mBits + static_cast<ptrdiff_t>(copyHeight) * locked.mPitch,
                        locked.mBits + static_cast<ptrdiff_t>(copyHeight - 1) * locked.mPitch,
                        static_cast<size_t>(locked.mPitch));
    }
    (void)bytes;
    // Unlock runs whenever Lock succeeded, even if nothing was copied.
    D3DInterface::GotDXError(theTexture->Unlock(), "Texture Unlock");
}

// x and y must lie inside the image; the width and height are trimmed to the piece, so callers
// loop for the rest. Example: with 256 by 128 pieces, x 300, y 50 and width 100 land in column 1
// at offset 44 of a 64-wide piece, giving width 20, u1 0.6875 and u2 1.
Platform::Texture3DPtr TextureSet::GetPieceTexture(int x, int y, int& theWidth, int& theHeight, float& u1, float& v1,
                                                   float& u2, float& v2)
{
    const int column = x / mPieceWidth;
    const int row = y / mPieceHeight;
    const TexturePiece& piece = mPieces[static_cast<size_t>(row) * mColumns + column];
    const int px = x % mPieceWidth;
    const int py = y % mPieceHeight;
    theWidth = std::min(px + theWidth, piece.mWidth) - px;
    theHeight = std::min(py + theHeight, piece.mHeight) - py;
    u1 = static_cast<float>(px) / piece.mWidth;
    v1 = static_cast<float>(py) / piece.mHeight;
    u2 = static_cast<float>(px + theWidth) / piece.mWidth;
    v2 = static_cast<float>(py + theHeight) / piece.mHeight;
    return piece.mTexture;
}

// ---------------------------------------------------------------------------------------------
// D3DInterface: device and textures

D3DInterface::~D3DInterface() { Cleanup(); }

// Returns false on success; on failure it records the text and returns true, so callers can test
// it inside a condition.
bool D3DInterface::GotDXError(Result theResult, const char* theContext)
{
    if (!Platform::Failed(theResult))
        return false;
    gD3DLastError = std::string(theContext) + ": " + DXErrorName(theResult);
    // Straight to the store, not through the demo stream: a replay on another driver must not go
    // out of step, and a call failing every frame rewrites nothing.
    DisplaySettings* app = gDisplaySettings;
    // Nothing is written during demo playback, without a settings key, or when this exact text was
    // already written.
    if (app != nullptr && !app->IsPlayingDemo() && !app->GetSettingsKey().empty() && WrittenRuntimeError() != gD3DLastError)
    {
        const std::string file = Platform::SettingsStore::FileForKey(app->GetSettingsKey());
        // The text is remembered only after a successful write, so a failed write is tried again
        // on the next error.
        if (!file.empty() && Platform::SettingsStore(file).WriteString("Test3D\\RuntimeError", gD3DLastError))
            WrittenRuntimeError() = gD3DLastError;
    }
    return true;
}

bool D3DInterface::InitFromDDInterface(DDInterface* theInterface)
{
    gD3DLastError.clear();
    mDDInterface = theInterface;
    mDrawSurface = theInterface->mDrawSurface;
    // Without a draw surface, the error is recorded as not initialized.
    if (!mDrawSurface)
    {
        GotDXError(Platform::DDERR_NOTINITIALIZED, "Query DrawSurface");
        return false;
    }
    return InitD3D();
}

bool D3DInterface::InitD3D()
{
    DisplayDevice* display = mDDInterface != nullptr ? mDDInterface->GetDevice() : nullptr;
    // A missing display and a device that refuses the draw surface as render target both end
    // below, where the device is released.
    Result result = display != nullptr ? display->Create3DDevice(mDevice) : Platform::DDERR_NOTINITIALIZED;
    if (!Platform::Failed(result))
        result = mDevice->SetRenderTarget(mDrawSurface);
    if (GotDXError(result, "CreateDevice IID_IDirect3DHALDevice"))
    {
        mDevice.reset();
        return false;
    }
    Platform::Device3DCaps caps;
    if (GotDXError(mDevice->GetCaps(caps), ""))
        return false;

    gMinTextureWidth = caps.mMinTextureWidth;
    gMinTextureHeight = caps.mMinTextureHeight;
    gMaxTextureWidth = caps.mMaxTextureWidth;
    gMaxTextureHeight = caps.mMaxTextureHeight;
    gMaxTextureAspectRatio = caps.mMaxTextureAspectRatio;
    gLinearFilter = false;
    // A zero maximum width is treated as no size information, so the 64-square limits and ratio 1
    // apply.
    if (caps.mMaxTextureWidth == 0)
    {
        gMinTextureWidth = gMinTextureHeight = gMaxTextureWidth = gMaxTextureHeight = 64;
        gMaxTextureAspectRatio = 1;
    }
    else
    {
        // Limits are capped at 1024, the top of TexturePieceSize's table; a zero ratio means no
        // limit and becomes 65536.
        gMaxTextureWidth = std::min(gMaxTextureWidth, 1024);
        gMaxTextureHeight = std::min(gMaxTextureHeight, 1024);
        gMinTextureWidth = std::max(gMinTextureWidth, 1);
        gMinTextureHeight = std::max(gMinTextureHeight, 1);
        if (gMaxTextureAspectRatio == 0)
            gMaxTextureAspectRatio = 65536;
    }

    gSupportedTextureFormats = 0;
    std::vector<int> formats;
    mDevice->EnumTextureFormats(formats);
    // Format codes are bits, so OR-ing the enumerated list builds the mask.
    for (int format : formats)
        gSupportedTextureFormats |= format;
    // Palette8 stays only if the device reports alpha palette support.
    if ((caps.mTextureCaps & Platform::kTextureCapsAlphaPalette) == 0)
        gSupportedTextureFormats &= ~TextureFormatPalette8;

    SetupViewport();
    mDevice->Clear(0xFF000000u);
    return true;
}

void D3DInterface::SetupViewport()
{
    // The draw surface is the client area's picture; the display scales it into the window.
    if (mDevice && mDrawSurface)
        mDevice->SetViewport(0, 0, mDrawSurface->Width(), mDrawSurface->Height());
}

// Unbinds stage 0 first, and a failure there goes through GotDXError; a failed creation returns
// null without recording anything.
Platform::Texture3DPtr D3DInterface::CreateTexture(Platform::Device3D* theDevice, int theWidth, int theHeight,
                                                   int theFormat)
{
    if (GotDXError(theDevice->SetTexture(0, nullptr), "SetTexture NULL"))
        return nullptr;
    Platform::Texture3DPtr texture;
    if (Platform::Failed(theDevice->CreateTexture(theWidth, theHeight, theFormat, texture)))
        return nullptr;
    return texture;
}

bool D3DInterface::CreateImageTexture(MemoryImage* theImage)
{
    if (!mDevice)
        return false;
    bool created = false;
    bool purgeWanted = false;
    // The first call creates and registers the set, and the registry is guarded by the DD
    // interface's critical section when one exists.
    if (theImage->mTextureData == nullptr)
    {
        theImage->mTextureData = new TextureSet();
        // Read here so that bits are purged only right after a set is first created and filled;
        // later updates never purge.
        purgeWanted = theImage->mPurgeWanted;
        created = true;
        if (mDDInterface != nullptr)
        {
            CriticalSectionLock lock(mDDInterface->mCritSect);
            mImageSet.insert(theImage);
        }
        else
        {
            mImageSet.insert(theImage);
        }
    }
    TextureSet* set = theImage->mTextureData;
    set->Update(theImage, mDevice.get());
    if (created && purgeWanted)
        theImage->PurgeBits();
    // True while the set holds usable textures.
    return set->mPixelFormat != 0;
}

// Deletes the set and then unregisters the image under the same lock that the insert used.
void D3DInterface::RemoveTextureData(MemoryImage* theImage)
{
    if (theImage->mTextureData == nullptr)
        return;
    delete theImage->mTextureData;
    theImage->mTextureData = nullptr;
    if (mDDInterface != nullptr)
    {
        CriticalSectionLock lock(mDDInterface->mCritSect);
        mImageSet.erase(theImage);
    }
    else
    {
        mImageSet.erase(theImage);
    }
}

// Copies the textures back into theBits, whose row stride is the image width, but only while the
// set matches the image's change count. A lock failure returns false with earlier pieces already
// written.
bool D3DInterface::RecoverBits(MemoryImage* theImage, uint32_t* theBits)
{
    TextureSet* set = theImage->mTextureData;
    if (set == nullptr || set->mChangeCount != theImage->mChangeCount || set->mPixelFormat == 0)
        return false;
    const int w = theImage->mWidth, h = theImage->mHeight;
    for (int row = 0; row < set->mRows; ++row)
    {
        for (int column = 0; column < set->mColumns; ++column)
        {
            TexturePiece& piece = set->mPieces[static_cast<size_t>(row) * set->mColumns + column];
            Platform::LockedTexture locked;
            if (!piece.mTexture || GotDXError(piece.mTexture->Lock(locked), "Lock Texture"))
                return false;
            // The piece origin in the image; the clipped sizes skip the padding texels beyond the
            // image.
            const int x0 = column * set->mPieceWidth, y0 = row * set->mPieceHeight;
            const int copyWidth = std::min(piece.mWidth, w - x0);
            const int copyHeight = std::min(piece.mHeight, h - y0);
            uint32_t entries[256] = {};
            if (set->mPixelFormat == TextureFormatPalette8 && set->mPalette)
                set->mPalette->GetEntries(entries);
            for (int y = 0; y < copyHeight; ++y)
            {
                const uint8_t* source = locked.mBits + static_cast<ptrdiff_t>(y) * locked.mPitch;
                uint32_t* dest = theBits + static_cast<size_t>(y0 + y) * w + x0;
                for (int x = 0; x < copyWidth; ++x)
                {
                    switch (set->mPixelFormat)
                    {
                    case TextureFormatA8R8G8B8:
                        dest[x] = reinterpret_cast<const uint32_t*>(source)[x];
                        break;
                    case TextureFormatA4R4G4B4:
                        dest[x] = From4444(reinterpret_cast<const uint16_t*>(source)[x]);
                        break;
                    case TextureFormatR5G6B5:
                        dest[x] = From565(reinterpret_cast<const uint16_t*>(source)[x]);
                        break;
                    default: {
                        // Palette8 looks up the entry and swaps it back to ARGB with the same byte
                        // swap used on upload.
                        const uint32_t e = entries[source[x]];
                        dest[x] = (e & 0xFF00FF00u) | (e & 0xFF) << 16 | (e >> 16 & 0xFF);
                    }
                    }
                }
            }
            GotDXError(piece.mTexture->Unlock(), "Texture Unlock");
        }
    }
    return true;
}

void D3DInterface::Cleanup()
{
    // Flush runs before any texture set is deleted.
    Flush();
    {
        std::set<MemoryImage*> images;
        if (mDDInterface != nullptr)
        {
            CriticalSectionLock lock(mDDInterface->mCritSect);
            // Swapping under the lock empties the registry at once, and the sets are deleted
            // outside the lock.
            images.swap(mImageSet);
        }
        else
        {
            images.swap(mImageSet);
        }
        for (MemoryImage* image : images)
        {
            delete image->mTextureData;
            image->mTextureData = nullptr;
        }
    }
    // The device is released before the draw surface it renders to.
    mDevice.reset();
    mDrawSurface.reset();
}
} // namespace Lumo

/*
 * Checks whether the 3D device draws the blending and clipping the renderer depends on, and keeps
 * the verdict in a settings store. TestD3D drives the run: Init creates the device and checks
 * acceleration, video memory, a cached result and the driver lists, then creates a 100×100 render
 * target and 64×64 textures. RunTests then runs four blend tests and a clipping test, stopping at
 * the first failure. Each test draws a D3DTestImage through DrawTestTile, reads the target back
 * with CopyPrimary into mTestImage, and compares pixels by squared RGB distance. Device errors
 * become TestException and end up in mFailureReason through Fail, while softer problems go to
 * mWarning through Warn.
 */
#include "framework/graphics/D3DTester.h"

#include "framework/base/util/StringUtils.h"
#include "framework/graphics/DXErrorName.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/DisplaySettings.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Lumo
{
using Platform::RenderState;
using Platform::Result;
using Platform::StageState;

namespace
{
// Side of the render target and of the read-back image.
constexpr int kTargetSize = 100;
// Side of the test textures. Test images are drawn in tiles of this size.
constexpr int kTileSize = 64;
// The largest squared RGB distance still counted as a match. Example: a difference of 16 in each
// of three channels gives 768, which still matches.
constexpr int kFarDistance = 768;

// Case-insensitive substring test, true when FindNoCase finds a position.
bool Contains(const std::string& haystack, const std::string& needle) { return FindNoCase(haystack, needle) >= 0; }

// Moves a channel so that its mask's highest bit lands on the given bit.
uint32_t Channel(uint32_t pixel, uint32_t mask, int topBit)
{
    // A zero mask means the format has no such channel, so it contributes 0.
    if (mask == 0)
        return 0;
    int high = 31;
    while ((mask & (1u << high)) == 0)
        --high;
    const uint32_t value = pixel & mask;
    // Example: the 16-bit red mask 0xF800 has its top bit at 15. With topBit 23 the value shifts
    // left by 8, and the mask 0xFF0000 keeps only that byte. A 32-bit mask 0xFF0000 passes
    // unchanged.
    return (high > topBit ? value >> (high - topBit) : value << (topBit - high)) & (0xFFu << (topBit - 7));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// D3DTestImage

void D3DTestImage::Resize(int theWidth, int theHeight)
{
    // The old buffer is released first. The new one is zero-filled, and a non-positive size leaves
    // the image empty.
    mBits.reset();
    mWidth = mHeight = 0;
    if (theWidth > 0 && theHeight > 0)
    {
        mBits.reset(new uint32_t[static_cast<size_t>(theWidth) * theHeight]());
        mWidth = theWidth;
        mHeight = theHeight;
    }
}

void D3DTestImage::FillRect(int x, int y, int theWidth, int theHeight, uint32_t theValue)
{
    // Clamped to the image, so rectangles that lie partly or wholly outside are cut.
    for (int row = std::max(y, 0); row < std::min(y + theHeight, mHeight); ++row)
        for (int column = std::max(x, 0); column < std::min(x + theWidth, mWidth); ++column)
            mBits[static_cast<size_t>(row) * mWidth + column] = theValue;
}

void D3DTestImage::FillStripes()
{
    for (int row = 0; row < mHeight; ++row)
        for (int column = 0; column < mWidth; ++column)
            mBits[static_cast<size_t>(row) * mWidth + column] = column % 2 == 0 ? 0xFF000000u : 0xFFFFFFFFu;
}

// Compares only the red, green and blue bytes; alpha is ignored. The result ranges from 0 to 3 ×
// 255².
int ColorDistanceSquared(uint32_t a, uint32_t b)
{
    const int dr = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
    const int dg = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// Checks only the top-left theWidth × theHeight, clamped to the image. It returns whether every
// checked pixel equals the first one. An empty image gives a count of 0 and true, since the loops
// never run.
bool D3DTestImage::CountFarPixels(uint32_t theColor, int& theCount, int theWidth, int theHeight) const
{
    theCount = 0;
    bool uniform = true;
    for (int row = 0; row < std::min(theHeight, mHeight); ++row)
        for (int column = 0; column < std::min(theWidth, mWidth); ++column)
        {
            const uint32_t pixel = mBits[static_cast<size_t>(row) * mWidth + column];
            theCount += ColorDistanceSquared(pixel, theColor) > kFarDistance ? 1 : 0;
            uniform = uniform && pixel == mBits[0];
        }
    return uniform;
}

// The region must lie inside the image, since no clamping is done here. Odd columns of the region
// are expected to be white.
int D3DTestImage::CountStripeErrors(int theWidth, int theHeight, int x, int y) const
{
    int errors = 0;
    for (int row = 0; row < theHeight; ++row)
        for (int column = 0; column < theWidth; ++column)
        {
            const uint32_t expected = column % 2 == 1 ? 0xFFFFFFFFu : 0xFF000000u;
            const uint32_t pixel = mBits[static_cast<size_t>(y + row) * mWidth + x + column];
            errors += ColorDistanceSquared(pixel, expected) > kFarDistance ? 1 : 0;
        }
    return errors;
}

// ---------------------------------------------------------------------------------------------
// D3DTester

D3DTester::D3DTester(DisplaySettings* theApp) : mApp(theApp) {}

D3DTester::~D3DTester() { Cleanup(); }

void D3DTester::SetVidMemoryConstraints(unsigned theMinimum, unsigned theRecommended)
{
    mMinVidMemory = theMinimum;
    mRecVidMemory = theRecommended;
}

// Returns false, so a test can end with return Fail(...).
bool D3DTester::Fail(const std::string& theText)
{
    mFailureReason = theText;
    return false;
}

// Returns true: a warning records the problem without failing the test.
bool D3DTester::Warn(const std::string& theText)
{
    mWarning = theText;
    return true;
}

// The thrown message combines the context and the error name; Init and the tests catch it and turn
// it into a failure.
void D3DTester::ThrowOnDXError(Result theResult, const std::string& theContext)
{
    if (Platform::Failed(theResult))
        throw TestException("DXError - " + theContext + ": " + DXErrorName(theResult));
}

void D3DTester::TestD3D(DisplayDevice* theDisplay)
{
    // A replayed run takes the recorded verdict and leaves the settings alone.
    if (mApp == nullptr || !mApp->IsPlayingDemo())
    {
        // Cleared before Init, which sets it once it passes the cached-result check.
        mWriteResults = false;
        // Init returns false both on a failure and on a cached pass; in neither case do the tests
        // run.
        if (Init(theDisplay))
            RunTests();
        else if (!mWriteResults)
        {
            // Init stopped before reaching the cache. The result counts as fresh when no failure
            // reason is stored yet, and it is written either way.
            uint32_t type = 0, length = 0;
            mFresh = mRegistryFile.empty() ||
                     Platform::SettingsStore(mRegistryFile).Read("Test3D\\FailureReason", type, nullptr, length) ==
                         Platform::SettingsStatus::Missing;
            mWriteResults = true;
        }
        if (mWriteResults)
            WriteToRegistry();
        // Releases the device objects and forgets the settings file after any write.
        Cleanup();
    }
    // The three results pass through the DemoSync calls whether or not a replay is running.
    if (mApp != nullptr)
    {
        mApp->DemoSyncString(&mFailureReason);
        mApp->DemoSyncString(&mWarning);
        mApp->DemoSyncBool(&mFresh);
    }
}

bool D3DTester::Init(DisplayDevice* theDisplay)
{
    // Starts from released objects, then works out the settings file again from the application's
    // key.
    Cleanup();
    mDriverYear = 0;
    if (mApp != nullptr && !mApp->GetSettingsKey().empty())
        mRegistryFile = Platform::SettingsStore::FileForKey(mApp->GetSettingsKey());
    try
    {
        if (theDisplay == nullptr)
            return Fail("No DirectDrawCreateEx");
        ThrowOnDXError(theDisplay->Create3DDevice(mDevice), "DirectDrawCreateEx");

        Platform::AdapterIdentity identity;
        ThrowOnDXError(mDevice->GetAdapterIdentity(identity), "GetDeviceIdentifier");
        std::memcpy(mDisplayGuid, identity.mGuid, sizeof(mDisplayGuid));
        mDriver = identity.mDriver;
        mDescription = identity.mDescription;
        // A processor drawing the scenes is no acceleration, whatever the renderer calls itself:
        // the display would cost more than the software blitters.
        if (identity.mSoftware)
            return Fail("No 3D acceleration: " + mDescription + " rasterises in software.");

        Platform::DisplayMode desktop;
        if (Platform::Failed(theDisplay->GetDesktopMode(desktop)))
            desktop = Platform::DisplayMode{0, 0, 32, 0};
        uint32_t total = 0, free = 0;
        const Result memory = mDevice->GetAvailableVidMem(total, free);
        if (Platform::Failed(memory))
        {
            Warn("GetAvailableVidMem failed: " + DXErrorName(memory));
        }
        else
        {
            const uint32_t desktopBytes = static_cast<uint32_t>(desktop.mBitCount / 8) *
                                          static_cast<uint32_t>(desktop.mHeight) *
                                          static_cast<uint32_t>(desktop.mWidth);
            // Example: a 1024×768 desktop at 32 bits is 3,145,728 bytes; with 64 MiB total that
            // comes to 70,254,592 bytes, and shifting by 20 gives 67.
            const uint32_t megabytes = (desktopBytes + total) >> 20;
            if (megabytes < mMinVidMemory)
                return Fail("Not enough video memory.");
            if (megabytes < mRecVidMemory)
                Warn("Low video memory.");
        }

        // A matching cached pass ends Init with false, so the tests are skipped. A cached failure
        // or a mismatch falls through and tests again.
        if (ReadFromRegistry())
            return false;
        mWriteResults = true;
        mFailureReason.clear();
        mWarning.clear();

        mDriverYear = identity.mDriverYear;
        if (!IsSupportedDriver(mDescription))
            Warn("Unsupported video card: " + mDescription);

        // A 16-bit desktop gets a 565 target; any other depth gets 32-bit XRGB.
        const Platform::PixelFormat format =
            desktop.mBitCount == 16 ? Platform::PixelFormat::Rgb565() : Platform::PixelFormat::Xrgb8888();
        ThrowOnDXError(
            Platform::Surface::Create(kTargetSize, kTargetSize, format, Platform::SurfaceMemory::Video, mRenderTarget),
            "CreateSurface (Primary)");
        mTestImage.Resize(kTargetSize, kTargetSize);

        ThrowOnDXError(mDevice->SetRenderTarget(mRenderTarget), "CreateDevice");
        std::vector<int> offered;
        ThrowOnDXError(mDevice->EnumTextureFormats(offered), "EnumTextureFormats");
        int formats = 0;
        // The offered codes are OR-ed together as bit flags, so one test per format checks whether
        // it is offered.
        for (int code : offered)
            formats |= code;
        // A8R8G8B8 is preferred. A4R4G4B4 is accepted with a warning, and having neither fails the
        // run.
        if ((formats & Platform::kTextureA8R8G8B8) != 0)
        {
            mTextureFormat = Platform::kTextureA8R8G8B8;
        }
        else
        {
            Warn("A8R8G8B8 texture format not supported.");
            if ((formats & Platform::kTextureA4R4G4B4) == 0)
                return Fail("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
            mTextureFormat = Platform::kTextureA4R4G4B4;
        }
        ThrowOnDXError(mDevice->CreateTexture(kTileSize, kTileSize, mTextureFormat, mTexture1),
                       "CreateSurface (TextureSurface1)");
        ThrowOnDXError(mDevice->CreateTexture(kTileSize, kTileSize, mTextureFormat, mTexture2),
                       "CreateSurface (TextureSurfacd2)");
        return true;
    }
    catch (const TestException& e)
    {
        return Fail(e.mMessage);
    }
}

bool D3DTester::RunTests()
{
    // The && chain stops at the first test that returns false, so mFailureReason holds only that
    // test's reason.
    return TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulatedBlend() &&
           TestClipping();
}

bool D3DTester::ReadFromRegistry()
{
    // Set before any check, so a miss at any step leaves the result marked fresh.
    mFresh = true;
    if (mRegistryFile.empty())
        return false;
    const Platform::SettingsStore store(mRegistryFile);
    uint32_t value = 0;
    // Version, both memory limits and the display GUID must all match before the stored verdict is
    // used. Any read failure counts as a miss.
    if (!store.ReadDword("Test3D\\Version", value) || value != 2)
        return false;
    if (!store.ReadDword("Test3D\\MinVidMemory", value) || value != mMinVidMemory)
        return false;
    if (!store.ReadDword("Test3D\\RecVidMemory", value) || value != mRecVidMemory)
        return false;
    uint8_t guid[16];
    uint32_t type = 0, length = sizeof(guid);
    if (store.Read("Test3D\\DisplayGUID", type, guid, length) != Platform::SettingsStatus::Ok || length != 16 ||
        std::memcmp(guid, mDisplayGuid, 16) != 0)
        return false;
    std::string failure, warning;
    if (!store.ReadString("Test3D\\FailureReason", failure, 4096) ||
        !store.ReadString("Test3D\\Warning", warning, 4096))
        return false;
    mFailureReason = failure;
    mWarning = warning;
    mFresh = false;
    // True only for a cached pass. A cached failure loads its reasons but returns false.
    return mFailureReason.empty();
}

void D3DTester::WriteToRegistry()
{
    if (mRegistryFile.empty())
        return;
    Platform::SettingsStore store(mRegistryFile);
    // The version written here matches the value ReadFromRegistry checks.
    store.WriteDword("Test3D\\Version", 2);
    store.WriteDword("Test3D\\MinVidMemory", mMinVidMemory);
    store.WriteDword("Test3D\\RecVidMemory", mRecVidMemory);
    store.Write("Test3D\\DisplayGUID", Platform::kSettingsBinary, mDisplayGuid, 16);
    store.WriteString("Test3D\\FailureReason", mFailureReason);
    store.WriteString("Test3D\\Warning", mWarning);
}

bool D3DTester::FileMatchesDriver(const std::string& theFile, const std::string& theDescription)
{
    std::FILE* file = std::fopen(theFile.c_str(), "r");
    if (file == nullptr)
        return false;
    bool found = false;
    char line[4000];
    // Each trimmed, non-empty line is tested as a case-insensitive substring of the description.
    // Lines longer than the buffer are read in several pieces.
    while (!found && std::fgets(line, sizeof(line), file) != nullptr)
    {
        const std::string fragment = Trim(line);
        found = !fragment.empty() && Contains(theDescription, fragment);
    }
    std::fclose(file);
    return found;
}

bool D3DTester::IsSupportedDriver(const std::string& theDescription)
{
    const std::string blocked = mListFolder + "vhwb.dat";
    const std::string allowed = mListFolder + "vhw.dat";
    // A match in the block list always rejects the driver.
    if (FileMatchesDriver(blocked, theDescription))
        return false;
    // If an allow list exists, the description must match a line in it.
    if (std::FILE* file = std::fopen(allowed.c_str(), "r"))
    {
        std::fclose(file);
        return FileMatchesDriver(allowed, theDescription);
    }
    // Without an allow list, a driver from 2002 or later passes, as does one whose description has
    // either of the first two names. Any other passes only with the third name.
    if (mDriverYear < 2002 && !Contains(theDescription, "nvidia") && !Contains(theDescription, "radeon"))
        return Contains(theDescription, "ati ");
    return true;
}

void D3DTester::Cleanup()
{
    // Releases the textures, then the device, then the render target. mRegistryFile is cleared so
    // the next Init works it out again.
    mTexture1.reset();
    mTexture2.reset();
    mDevice.reset();
    mRenderTarget.reset();
    mRegistryFile.clear();
}

// ---------------------------------------------------------------------------------------------
// Drawing and reading back

void D3DTester::CopyPrimary()
{
    Platform::LockedSurface locked;
    ThrowOnDXError(mDevice->LockRenderTarget(locked), "CopyPrimary Lock");
    const int bits = locked.mFormat.mBitCount;
    // Only 16- and 32-bit targets can be decoded. The surface is unlocked before the throw so it
    // is not left locked.
    if (bits != 32 && bits != 16)
    {
        mDevice->UnlockRenderTarget();
        throw TestException(bits == 24 ? "Can't test 24-bit mode." : "Invalid Color Depth");
    }
    for (int y = 0; y < std::min(locked.mHeight, mTestImage.mHeight); ++y)
    {
        const uint8_t* row = locked.mBits + static_cast<ptrdiff_t>(y) * locked.mPitch;
        for (int x = 0; x < std::min(locked.mWidth, mTestImage.mWidth); ++x)
        {
            const uint32_t pixel =
                bits == 32 ? reinterpret_cast<const uint32_t*>(row)[x] : reinterpret_cast<const uint16_t*>(row)[x];
            // Red, green and blue each land at the top of their byte in 0x00RRGGBB, and alpha is
            // forced opaque.
            mTestImage.mBits[static_cast<size_t>(y) * mTestImage.mWidth + x] =
                0xFF000000u | Channel(pixel, locked.mFormat.mRedMask, 23) |
                Channel(pixel, locked.mFormat.mGreenMask, 15) | Channel(pixel, locked.mFormat.mBlueMask, 7);
        }
    }
    mDevice->UnlockRenderTarget();
}

void D3DTester::DrawTestImage(const D3DTestImage& theImage, int x, int y, uint32_t theColor)
{
    // Covers the image in 64-pixel tiles from left to right and top to bottom; a 64×64 image needs
    // a single tile.
    for (int tileY = 0; tileY < theImage.mHeight; tileY += kTileSize)
        for (int tileX = 0; tileX < theImage.mWidth; tileX += kTileSize)
            DrawTestTile(theImage, x + tileX, y + tileY, tileX, tileY, theColor);
}

void D3DTester::DrawTestTile(const D3DTestImage& theImage, int x, int y, int theTileX, int theTileY, uint32_t theColor)
{
    Platform::LockedTexture locked;
    ThrowOnDXError(mTexture1->Lock(locked), "Lock Texture");
    const int width = std::min(kTileSize, theImage.mWidth - theTileX);
    const int height = std::min(kTileSize, theImage.mHeight - theTileY);
    // For a partial tile the whole texture is zeroed first, so the unused texels are transparent
    // black.
    if (width < kTileSize || height < kTileSize)
        std::memset(locked.mBits, 0, static_cast<size_t>(locked.mPitch) * locked.mHeight);
    for (int row = 0; row < height; ++row)
    {
        const uint32_t* source =
            theImage.mBits.get() + static_cast<size_t>(theTileY + row) * theImage.mWidth + theTileX;
        uint8_t* dest = locked.mBits + static_cast<ptrdiff_t>(row) * locked.mPitch;
        for (int column = 0; column < width; ++column)
        {
            const uint32_t p = source[column];
            if (mTextureFormat == Platform::kTextureA8R8G8B8)
                reinterpret_cast<uint32_t*>(dest)[column] = p;
            else
                reinterpret_cast<uint16_t*>(dest)[column] = static_cast<uint16_t>(
                    (p >> 16 & 0xF000) | (p >> 12 & 0x0F00) | (p >> 8 & 0x00F0) | (p >> 4 & 0x000F));
        }
    }
    ThrowOnDXError(mTexture1->Unlock(), "Texture Unlock");

    // The half-pixel shift and texture coordinates 0 to 1 map each texel onto exactly one pixel.
    const float left = x - 0.5f, top = y - 0.5f;
    using Platform::MakeTLVertex;
    const Platform::TLVertex strip[4] = {MakeTLVertex(left, top, theColor, 0, 0),
                                         MakeTLVertex(left, top + kTileSize, theColor, 0, 1),
                                         MakeTLVertex(left + kTileSize, top, theColor, 1, 0),
                                         MakeTLVertex(left + kTileSize, top + kTileSize, theColor, 1, 1)};
    ThrowOnDXError(mDevice->SetTexture(0, mTexture1), "SetTexture theTexture");
    ThrowOnDXError(mDevice->DrawPrimitive(Platform::Primitive::TriangleStrip, strip, 4, 0), "DrawPrimitive");
    // The texture is unbound after the draw, so it is not left bound between tiles.
    ThrowOnDXError(mDevice->SetTexture(0, nullptr), "SetTexture NULL");
}

// ---------------------------------------------------------------------------------------------
// The five tests

struct D3DTester::BlendTest
{
    Platform::Blend mSource;
    Platform::Blend mDest;
    // When true, texture alpha is modulated by the diffuse alpha, so a translucent vertex colour
    // fades an opaque texel.
    bool mModulateAlpha;
    // Two texture fills, each drawn with its own diffuse colour, one on top of the other.
    // mExpected is compared on RGB only, within kFarDistance.
    uint32_t mFirstFill, mFirstDiffuse, mSecondFill, mSecondDiffuse, mExpected;
    // mFailure is used when any checked pixel is too far from mExpected. mNotUniform is a warning
    // for pixels that match but differ from one another.
    const char* mFailure;
    const char* mNotUniform;
};

namespace
{
const char* BlendName(Platform::Blend blend)
{
    // Only labels the error context; any value other than the two alpha blends is named
    // D3DBLEND_ONE.
    return blend == Platform::kBlendSrcAlpha      ? "D3DBLEND_SRCALPHA"
           : blend == Platform::kBlendInvSrcAlpha ? "D3DBLEND_INVSRCALPHA"
                                                  : "D3DBLEND_ONE";
}

void SetState(Platform::Device3D& device, RenderState state, uint32_t value, const std::string& context)
{
    D3DTester::ThrowOnDXError(device.SetRenderState(state, value), context);
}
} // namespace

bool D3DTester::RunBlendTest(const BlendTest& theTest)
{
    try
    {
        // The target is cleared to opaque black and the blend states set inside the scene. The
        // second draw is then blended over the first.
        ThrowOnDXError(mDevice->BeginScene(), "");
        ThrowOnDXError(mDevice->Clear(0xFF000000u), "Clear");
        SetState(*mDevice, RenderState::AlphaBlendEnable, 1, "D3DRENDERSTATE_ALPHABLENDENABLE, TRUE");
        SetState(*mDevice, RenderState::SrcBlend, theTest.mSource,
                 std::string("D3DRENDERSTATE_SRCBLEND, ") + BlendName(theTest.mSource));
        SetState(*mDevice, RenderState::DestBlend, theTest.mDest,
                 std::string("D3DRENDERSTATE_DESTBLEND, ") + BlendName(theTest.mDest));
        SetState(*mDevice, RenderState::CullMode, Platform::kCullNone, "D3DRENDERSTATE_CULLMODE, D3DCULL_NONE");
        if (theTest.mModulateAlpha)
            ThrowOnDXError(mDevice->SetTextureStageState(0, StageState::AlphaOp, Platform::kTopModulate),
                           "D3DTSS_ALPHAOP, D3DTOP_MODULATE");
        D3DTestImage image;
        image.Resize(kTileSize, kTileSize);
        image.FillRect(0, 0, kTileSize, kTileSize, theTest.mFirstFill);
        DrawTestImage(image, 0, 0, theTest.mFirstDiffuse);
        image.FillRect(0, 0, kTileSize, kTileSize, theTest.mSecondFill);
        DrawTestImage(image, 0, 0, theTest.mSecondDiffuse);
        mDevice->EndScene();
        CopyPrimary();
    }
    catch (const TestException& e)
    {
        // Ends the scene on the error path too, so it is not left open.
        mDevice->EndScene();
        return Fail(e.mMessage);
    }
    int far = 0;
    // Only the top-left 10×10 pixels are checked.
    const bool uniform = mTestImage.CountFarPixels(theTest.mExpected, far, 10, 10);
    if (far > 0)
        return Fail(theTest.mFailure);
    return uniform ? true : Warn(theTest.mNotUniform);
}

bool D3DTester::TestAlphaBlend()
{
    // Opaque blue first, then red at alpha 0x80 on top, giving about half red and half blue.
    return RunBlendTest({Platform::kBlendSrcAlpha, Platform::kBlendInvSrcAlpha, false, 0xFF0000FFu, 0xFFFFFFFFu,
                         0x80FF0000u, 0xFFFFFFFFu, 0x7F007Fu, "Alpha blend Not Supported",
                         "Alpha blend test not uniform."});
}

bool D3DTester::TestAdditiveBlend()
{
    // Two additive draws of 0x40 grey sum to 0x80 in each channel.
    return RunBlendTest({Platform::kBlendOne, Platform::kBlendOne, false, 0xFF404040u, 0xFFFFFFFFu, 0xFF404040u,
                         0xFFFFFFFFu, 0x808080u, "Additive blend not supported.", "Additive blend test not uniform."});
}

bool D3DTester::TestAlphaAddBlend()
{
    // Opaque 0x40 grey, then 0x80 grey weighted by alpha 0x80, which adds about 0x40 for a 0x80
    // total.
    return RunBlendTest({Platform::kBlendSrcAlpha, Platform::kBlendOne, false, 0xFF404040u, 0xFFFFFFFFu, 0x80808080u,
                         0xFFFFFFFFu, 0x808080u, "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform."});
}

bool D3DTester::TestAlphaModulatedBlend()
{
    // The red texture is opaque, but the diffuse alpha of 0x80 is modulated in, so the result
    // matches the plain alpha test.
    return RunBlendTest({Platform::kBlendSrcAlpha, Platform::kBlendInvSrcAlpha, true, 0xFF0000FFu, 0xFFFFFFFFu,
                         0xFFFF0000u, 0x80FFFFFFu, 0x7F007Fu, "AlphaModulated blend not supported.",
                         "AlphaModulated blend test not uniform."});
}

bool D3DTester::TestClipping()
{
    try
    {
        ThrowOnDXError(mDevice->BeginScene(), "");
        ThrowOnDXError(mDevice->Clear(0xFF000000u), "Clear");
        SetState(*mDevice, RenderState::AlphaBlendEnable, 1, "D3DRENDERSTATE_ALPHABLENDENABLE, TRUE");
        SetState(*mDevice, RenderState::SrcBlend, Platform::kBlendSrcAlpha,
                 "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA");
        SetState(*mDevice, RenderState::DestBlend, Platform::kBlendInvSrcAlpha,
                 "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA");
        SetState(*mDevice, RenderState::CullMode, Platform::kCullNone, "D3DRENDERSTATE_CULLMODE, D3DCULL_NONE");
        D3DTestImage image;
        image.Resize(kTileSize, kTileSize);
        image.FillStripes();
        // Drawing at (-2, -2) pushes two columns and two rows off the target, so the device has to
        // clip.
        DrawTestImage(image, -2, -2, 0xFFFFFFFFu);
        mDevice->EndScene();
        CopyPrimary();
    }
    catch (const TestException& e)
    {
        mDevice->EndScene();
        return Fail(e.mMessage);
    }
    // The 62×62 visible part is checked. Screen column 0 shows texture column 2, which is black,
    // so the expected stripes line up. A mismatch gives only a warning.
    if (mTestImage.CountStripeErrors(62, 62, 0, 0) == 0)
        return true;
    return Warn("Clip problem detected.");
}
} // namespace Lumo

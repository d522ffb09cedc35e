/*
 * Owns a display device and every surface drawn to it: the primary, the back buffer, the draw
 * buffer the application renders into and the two cursor save areas. Init takes the display lock,
 * calls Cleanup, opens the device and may run a one-time 3D test. It then sizes the draw, desktop
 * and display areas and takes the windowed or full-screen path, which may correct the aspect. It
 * finishes with InitCommonTail, which sets the refresh rate, cursor surfaces, pixel format, screen
 * image and 3D. Redraw copies the draw buffer to the screen and draws a software cursor. Between
 * presents, SetCursorPos moves that cursor directly on the primary, and ShowCursorMove presents
 * the result. State is shared under mCritSect, and the next cursor position passes through
 * atomics.
 */
#include "framework/graphics/DDInterface.h"

#include "framework/base/util/CriticalSection.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/D3DTester.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DXErrorName.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/DisplaySettings.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/RGBOrderedDisplay.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Lumo
{
namespace
{
using Platform::PixelRect;
using Platform::Result;
using Platform::SurfaceMemory;

// Turns an origin-and-size rect into an edge rect, e.g. Rect(10, 20, 30, 40) becomes {10, 20, 40,
// 60}.
PixelRect ToPixelRect(const Rect& r) { return PixelRect{r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight}; }

// The area of the cursor around a point, halves truncated toward zero.
Rect CursorArea(int x, int y, int width, int height) { return Rect(x - width / 2, y - height / 2, width, height); }

// Index of the lowest set bit, e.g. 0xF800 gives 11; a zero mask gives 32.
int LowestBit(uint32_t mask)
{
    int bit = 0;
    while (bit < 32 && (mask & (1u << bit)) == 0)
        ++bit;
    return bit;
}

// Index of the highest set bit, e.g. 0xF800 gives 15, so that channel has 15 - 11 + 1 = 5 bits;
// both a zero mask and a mask of 1 give 0.
int HighestBit(uint32_t mask)
{
    int bit = 31;
    while (bit > 0 && (mask & (1u << bit)) == 0)
        --bit;
    return bit;
}
} // namespace

// theApp must not be null; its display lock becomes mCritSect, so the settings object and this
// interface serialise on the same lock. The D3D interface exists from construction on, so Cleanup
// and RemoveTextureData can reach it before any Init.
DDInterface::DDInterface(DisplaySettings* theApp)
    : mApp(theApp), mD3DInterface(std::make_unique<D3DInterface>()), mCritSect(theApp->GetDisplayLock())
{
}

// Cleanup releases the surfaces and closes the device if it was opened; mDevice->Close is then
// called again whenever a device is still held. The image set is emptied last, under the lock that
// AddDDImage and RemoveDDImage also take.
DDInterface::~DDInterface()
{
    mRedAddTable.reset();
    mGreenAddTable.reset();
    mBlueAddTable.reset();
    Cleanup();
    mD3DInterface.reset();
    mD3DTester.reset();
    if (mDevice)
        mDevice->Close();
    mErrorText.clear();
    CriticalSectionLock lock(mCritSect);
    mDDImageSet.clear();
}

// Cleanup runs before the swap, so surfaces made by the old device are released and the device is
// closed while it is still held. Init then uses this device instead of creating one.
void DDInterface::SetDevice(std::unique_ptr<DisplayDevice> theDevice)
{
    CriticalSectionLock lock(mCritSect);
    Cleanup();
    mDevice = std::move(theDevice);
}

// Only a failed result is recorded, as the context followed by the error's name; success leaves
// mErrorText as it was, so an earlier message survives.
bool DDInterface::GotDXError(Result theResult, const std::string& theContext)
{
    if (!Platform::Failed(theResult))
        return false;
    mErrorText = theContext + ": " + DXErrorName(theResult);
    return true;
}

// Code i maps to the i-th name in the table; any code outside 0 to 6, negatives included, gives
// RESULT_UNKNOWN.
std::string DDInterface::ResultName(int theResult)
{
    static const char* const kNames[] = {"RESULT_OK",           "RESULT_FAIL",          "RESULT_DD_CREATE_FAIL",
                                         "RESULT_SURFACE_FAIL", "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL",
                                         "RESULT_INVALID_COLORDEPTH"};
    if (theResult >= 0 && theResult < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
        return kNames[theResult];
    return "RESULT_UNKNOWN";
}

// The tester is kept until destruction (Cleanup does not reset it), so the test runs at most once
// per DDInterface. It is skipped, returning false, when neither auto-enable nor the 3D test is
// requested. The device is passed only if it opened.
bool DDInterface::RunD3DTest(Platform::Window*)
{
    if (mD3DTester || !(mApp->GetAutoEnable3D() || mApp->GetTest3D()))
        return false;
    mD3DTester = std::make_unique<D3DTester>(mApp);
    mD3DTester->SetVidMemoryConstraints(static_cast<unsigned>(mApp->GetD3DTestMinMemory(0)),
                                        static_cast<unsigned>(mApp->GetD3DTestMinMemory(1)));
    mD3DTester->TestD3D(mOpened ? mDevice.get() : nullptr);
    const bool failed = !mD3DTester->mFailureReason.empty();
    const bool warned = !mD3DTester->mWarning.empty();
    // 3D is switched on only when the test was asked for and ended with no failure and no warning.
    // It is switched off on failure, or on a warning from a fresh test. Otherwise mIs3D keeps its
    // value, e.g. a warning from a stale test leaves 3D as it was.
    if (mApp->GetTest3D() && !failed && !warned)
        mIs3D = true;
    if (failed || (mD3DTester->mFresh && warned))
        mIs3D = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Initialisation

int DDInterface::Init(Platform::Window* theWindow, bool isWindowed)
{
    // The lock is held for the whole initialisation; mInitialized stays false until InitCommonTail
    // succeeds, so Redraw and SetCursorPos do nothing meanwhile.
    CriticalSectionLock lock(mCritSect);
    mInitialized = false;
    Cleanup();

    // A device installed by SetDevice is kept; otherwise a window gets a window device and no
    // window a headless one.
    if (!mDevice)
    {
        if (theWindow != nullptr)
            mDevice = std::make_unique<WindowDisplayDevice>();
        else
            mDevice = std::make_unique<HeadlessDisplayDevice>();
    }
    // An open failure is only recorded here: the 3D test and the size setup still run, and the
    // error is reported after the state is filled in.
    const Result openResult = mDevice->Open(theWindow);
    mOpened = !Platform::Failed(openResult);

    // The test hook fires only for a test that actually ran here and produced fresh results.
    if (RunD3DTest(theWindow) && mD3DTester->mFresh)
        mApp->D3DTestHook();
    if (mOpened)
        mDevice->Set3DPresent(mIs3D);

    mHWnd = theWindow;
    mDrawWidth = mApp->GetDrawWidth();
    mDrawHeight = mApp->GetDrawHeight();
    mDrawAspect = Ratio(mDrawWidth, mDrawHeight);
    Platform::DisplayMode desktop;
    // Without a usable device the desktop is taken to be the draw size at 32 bits.
    if (!mOpened || Platform::Failed(mDevice->GetDesktopMode(desktop)))
        desktop = Platform::DisplayMode{mDrawWidth, mDrawHeight, 32, 0};
    mDesktopWidth = desktop.mWidth;
    mDesktopHeight = desktop.mHeight;
    mDesktopAspect = Ratio(mDesktopWidth, mDesktopHeight);
    mDisplayWidth = mDrawWidth;
    mDisplayHeight = mDrawHeight;
    mDisplayAspect = mDrawAspect;
    // The presentation rect starts as the whole draw buffer, and that uncorrected rect is what the
    // settings receive; aspect correction may change it afterwards.
    mPresentationRect = Rect(0, 0, mDrawWidth, mDrawHeight);
    mApp->SetScreenBounds(mPresentationRect);
    mRequestedBits = mApp->GetRequestedColorDepth();
    mIsWindowed = isWindowed;
    mCursorDrawn = false;
    mAspectCorrected = false;
    mAspectCorrection = mApp->GetAspectCorrection();
    mAspectNoStretch = mApp->GetAspectNoStretch();

    DebugPrint("Application requests %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDrawWidth),
               static_cast<unsigned long>(mDrawHeight), mDrawAspect.mNumerator, mDrawAspect.mDenominator);

    // The device's own error text, when it has one, is appended in parentheses.
    if (GotDXError(openResult, "DirectDrawCreate"))
    {
        mErrorText += mDevice->Error().empty() ? "" : " (" + mDevice->Error() + ")";
        return RESULT_DD_CREATE_FAIL;
    }

    // The path follows the windowed flag, not the presence of a window.
    const int result = isWindowed ? InitWindowed() : InitFullScreen();
    if (result != RESULT_OK)
        return result;
    return InitCommonTail();
}

// In 3D the draw buffer is the renderer's target; in 2D the software blitters write it directly.
SurfaceMemory DDInterface::DrawBufferMemory() const { return mIs3D ? SurfaceMemory::Video : SurfaceMemory::System; }

// With correction enabled, the window is widened when the draw aspect is less than the window
// aspect. For example, 800x600 under a 16:9 window gives a display width of 16 * 600 / 9 = 1066 at
// height 600. The draw buffer is then centred at x = (1066 - 800) / 2 = 133, unless the
// desktop-size setting makes it 1066x600 itself.
int DDInterface::InitWindowed()
{
    const Ratio& windowAspect = mApp->GetWindowAspect();
    DebugPrint("Hack aspect is                   [%2d:%2d]\n", windowAspect.mNumerator, windowAspect.mDenominator);
    if (mApp->GetCorrectAspect() && mDrawAspect < windowAspect && windowAspect.mDenominator != 0)
    {
        mAspectCorrected = true;
        mDisplayWidth = windowAspect.mNumerator * mDrawHeight / windowAspect.mDenominator;
        mDisplayHeight = mDrawHeight;
        mDisplayAspect = windowAspect;
        if (mHWnd != nullptr)
        {
            // The client area grows around its centre; the window manager adds the frame.
            int x = 0, y = 0;
            mHWnd->GetPosition(x, y);
            // The window shifts left and up by half its growth, clamped at 0: x = 100 growing by
            // 266 gives 100 - 133 = -33, so 0.
            const int left = x - (mDisplayWidth - mDrawWidth) / 2;
            const int top = y - (mDisplayHeight - mDrawHeight) / 2;
            mHWnd->SetClientSize(mDisplayWidth, mDisplayHeight);
            mHWnd->SetPosition(std::max(left, 0), std::max(top, 0));
        }
        if (mApp->GetUseDesktopSize())
        {
            mDrawWidth = mDisplayWidth;
            mDrawHeight = mDisplayHeight;
            mDrawAspect = mDisplayAspect;
            mPresentationRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
        }
        else
        {
            mPresentationRect = Rect((mDisplayWidth - mDrawWidth) / 2, 0, mDrawWidth, mDrawHeight);
        }
    }
    DebugPrint("Window is            %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDisplayWidth),
               static_cast<unsigned long>(mDisplayHeight), mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);

    // The primary's size arguments are ignored. A primary that is neither 16 nor 32 bits comes
    // back as DDERR_INVALIDPIXELFORMAT and is reported as a colour-depth failure.
    Result result = mDevice->SetWindowedMode(mDisplayWidth, mDisplayHeight);
    if (!Platform::Failed(result))
        result = CreateSurface(0, 0, SurfaceMemory::Video, mPrimarySurface);
    if (GotDXError(result, "CreateSurface Windowed Primary"))
        return result == Platform::DDERR_INVALIDPIXELFORMAT ? RESULT_INVALID_COLORDEPTH : RESULT_SURFACE_FAIL;
    result = CreateSurface(mDrawWidth, mDrawHeight, DrawBufferMemory(), mDrawSurface);
    if (GotDXError(result, "CreateSurface Windowed DrawSurface"))
        return RESULT_SURFACE_FAIL;
    return RESULT_OK;
}

// Correction applies only in 3D, with correction enabled and a draw aspect less than the
// desktop's. With no-stretch and differing heights, the first listed mode with the requested depth
// and the draw height is taken. Its aspect must equal the desktop's or exceed the draw aspect, so
// the picture is not scaled vertically.
void DDInterface::CorrectFullScreenAspect()
{
    if (!(mIs3D && mDrawAspect < mDesktopAspect && mAspectCorrection))
        return;
    mAspectCorrected = true;
    if (mDesktopHeight != mDrawHeight && mAspectNoStretch && mDevice)
    {
        for (const Platform::DisplayMode& mode : mDevice->ListModes())
        {
            if (mode.mBitCount != mRequestedBits || mode.mHeight != mDrawHeight)
                continue;
            const Ratio aspect(mode.mWidth, mode.mHeight);
            if (aspect == mDesktopAspect || mDrawAspect < aspect)
            {
                mDesktopWidth = mode.mWidth;
                mDesktopHeight = mode.mHeight;
                break;
            }
        }
    }
    mDisplayWidth = mDesktopWidth;
    mDisplayHeight = mDesktopHeight;
    mDisplayAspect = mDesktopAspect;
    if (mApp->GetUseDesktopSize())
    {
        mDrawAspect = mDesktopAspect;
        // The draw buffer keeps its height and takes the desktop aspect, e.g. 16:9 at height 600
        // gives width 1066.
        mDrawWidth = mDrawAspect.mNumerator * mDrawHeight / mDrawAspect.mDenominator;
        mPresentationRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
    }
    else
    {
        // The picture is scaled to the display height and centred: 800x600 on 1920x1080 gives
        // width 800 * 1080 / 600 = 1440 at x = (1920 - 1440) / 2 = 240.
        const int width = mDrawWidth * mDisplayHeight / mDrawHeight;
        mPresentationRect = Rect((mDisplayWidth - width) / 2, 0, width, mDisplayHeight);
    }
}

int DDInterface::InitFullScreen()
{
    DebugPrint("Desktop is           %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDesktopWidth),
               static_cast<unsigned long>(mDesktopHeight), mDesktopAspect.mNumerator, mDesktopAspect.mDenominator);
    CorrectFullScreenAspect();
    DebugPrint("Display is           %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDisplayWidth),
               static_cast<unsigned long>(mDisplayHeight), mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);

    // Full screen is the desktop's own: the mode only sets the picture's size and depth.
    Result result = mDevice->SetDisplayMode(mDisplayWidth, mDisplayHeight, mRequestedBits);
    if (GotDXError(result, "SetDisplayMode FullScreen"))
        return RESULT_DISPCHANGE_FAIL;
    // Both pointers are emptied so the device fills them fresh. The following CreateSurface call
    // on the primary then only checks its format, since the primary is no longer null.
    mPrimarySurface.reset();
    mBackBuffer.reset();
    result = mDevice->CreatePrimary(mPrimarySurface, &mBackBuffer);
    if (!Platform::Failed(result))
        result = CreateSurface(0, 0, SurfaceMemory::Video, mPrimarySurface);
    if (GotDXError(result, "CreateSurface FullScreen Primary"))
        return RESULT_SURFACE_FAIL;
    // When the presentation rect does not cover the display, both buffers are zeroed so the
    // uncovered bars hold no stale pixels.
    if (mAspectCorrected)
    {
        ClearSurface(*mPrimarySurface);
        ClearSurface(*mBackBuffer);
    }
    result = CreateSurface(mDrawWidth, mDrawHeight, DrawBufferMemory(), mDrawSurface);
    if (GotDXError(result, "CreateSurface FullScreen DrawSurface"))
        return RESULT_SURFACE_FAIL;
    return RESULT_OK;
}

int DDInterface::InitCommonTail()
{
    DebugPrint("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDrawWidth),
               static_cast<unsigned long>(mDrawHeight), mDrawAspect.mNumerator, mDrawAspect.mDenominator);

    // The rate is clamped to 60..100 Hz, and anything outside flags vsync as broken. The frame
    // time is truncated: 60 gives 16 ms, 75 gives 13 and 100 gives 10.
    const int rate = mDevice->RefreshRate();
    mRefreshRate = rate;
    if (rate < 60)
    {
        mRefreshRate = 60;
        mApp->SetVSyncBroken();
    }
    else if (rate > 100)
    {
        mRefreshRate = 100;
        mApp->SetVSyncBroken();
    }
    mMillisecondsPerFrame = static_cast<int>(1000u / static_cast<unsigned>(mRefreshRate));

    // The two save areas live in system memory. They are wrapped in DDImages so Graphics can draw
    // the cursor into them, with alpha handling forced off.
    Result result = CreateSurface(mCursorAreaWidth, mCursorAreaHeight, SurfaceMemory::System, mOldCursorArea);
    if (GotDXError(result, "CreateSurface OldCursorArea"))
        return RESULT_SURFACE_FAIL;
    result = CreateSurface(mCursorAreaWidth, mCursorAreaHeight, SurfaceMemory::System, mNewCursorArea);
    if (GotDXError(result, "CreateSurface NewCursorArea"))
        return RESULT_SURFACE_FAIL;
    mOldCursorAreaImage = std::make_unique<DDImage>(this);
    mOldCursorAreaImage->SetSurface(mOldCursorArea);
    mOldCursorAreaImage->ForceAlphaFlags(false, false);
    mNewCursorAreaImage = std::make_unique<DDImage>(this);
    mNewCursorAreaImage->SetSurface(mNewCursorArea);
    mNewCursorAreaImage->ForceAlphaFlags(false, false);

    // This must follow the surface creation because it reads the primary's format.
    const int formatResult = InitPixelFormat();
    if (formatResult != RESULT_OK)
        return formatResult;

    // Rebuilds the screen image for the current flag; 3D init comes last, and mInitialized is set
    // only when every step has succeeded.
    SetVideoOnlyDraw(mVideoOnlyDraw);
    if (mIs3D && !mD3DInterface->InitFromDDInterface(this))
    {
        mErrorText = "3D init error: " + gD3DLastError;
        return RESULT_3D_FAIL;
    }
    mInitialized = true;
    return RESULT_OK;
}

// For each channel, the mask gives a shift and a bit count, plus a saturation table for sums of
// two values. With 565 red (0xF800), the shift is 11 and there are 5 bits, so max is 31. The table
// then has 63 entries, and entry 40 holds 31. With 32-bit red (0x00FF0000), the shift is 16, there
// are 8 bits and the table has 511 entries.
int DDInterface::InitPixelFormat()
{
    const Platform::PixelFormat& format = mPrimarySurface->Format();
    if (format.mBitCount != 16 && format.mBitCount != 32)
    {
        mErrorText = "the primary surface is neither 16 nor 32 bits per pixel";
        return RESULT_INVALID_COLORDEPTH;
    }
    mRGBBits = format.mBitCount;
    mRedMask = static_cast<int>(format.mRedMask);
    mGreenMask = static_cast<int>(format.mGreenMask);
    mBlueMask = static_cast<int>(format.mBlueMask);
    struct Channel
    {
        uint32_t mMask;
        int* mShift;
        int* mBits;
        std::unique_ptr<int[]>* mTable;
    };
    const Channel channels[] = {{format.mRedMask, &mRedShift, &mRedBits, &mRedAddTable},
                                {format.mGreenMask, &mGreenShift, &mGreenBits, &mGreenAddTable},
                                {format.mBlueMask, &mBlueShift, &mBlueBits, &mBlueAddTable}};
    for (const Channel& channel : channels)
    {
        *channel.mShift = LowestBit(channel.mMask);
        *channel.mBits = HighestBit(channel.mMask) - *channel.mShift + 1;
        // An additive blitter adds two channel values and looks the sum up here.
        const int max = (1 << *channel.mBits) - 1;
        channel.mTable->reset(new int[2 * max + 1]);
        for (int i = 0; i <= 2 * max; ++i)
            (*channel.mTable)[i] = std::min(i, max);
    }
    return RESULT_OK;
}

// Only each row's pixel bytes (width times bytes per pixel) are zeroed, not the pitch padding; if
// the lock fails the surface is left as it was, with no error.
void DDInterface::ClearSurface(Platform::Surface& theSurface)
{
    Platform::LockedSurface locked;
    if (Platform::Failed(theSurface.Lock(locked)))
        return;
    for (int y = 0; y < locked.mHeight; ++y)
        std::fill_n(locked.mBits + static_cast<ptrdiff_t>(y) * locked.mPitch,
                    locked.mFormat.BytesPerPixel() * locked.mWidth, uint8_t{0});
    theSurface.Unlock();
}

// The primary is recognised by the address of the reference passed in, not by its size; the device
// creates it only if it does not exist yet. Any other surface comes from the device.
Result DDInterface::CreateSurface(int theWidth, int theHeight, SurfaceMemory theMemory, Platform::SurfacePtr& theSurface)
{
    CriticalSectionLock lock(mCritSect);
    if (!mDevice)
        return Platform::DDERR_NOTINITIALIZED;
    // The primary comes from the device; asking for it here only checks its format.
    Result result = Platform::DD_OK;
    if (&theSurface == &mPrimarySurface)
    {
        if (!mPrimarySurface)
            result = mDevice->CreatePrimary(mPrimarySurface, nullptr);
    }
    else
    {
        result = mDevice->CreateSurface(theWidth, theHeight, theMemory, theSurface);
    }
    if (Platform::Failed(result))
        return result;
    // Before a primary exists, no format check is possible, so the new surface is returned
    // unchecked.
    if (!mPrimarySurface)
        return result;
    const Platform::PixelFormat& primary = mPrimarySurface->Format();
    // The global order flag is refreshed on every successful call, e.g. 565 masks 0x001F < 0x07E0
    // < 0xF800 give true.
    gRGBOrderedDisplay = primary.mBlueMask < primary.mGreenMask && primary.mGreenMask < primary.mRedMask;
    if (primary.mBitCount != 16 && primary.mBitCount != 32)
    {
        // It is the surface just requested that is released, which is the primary itself when the
        // primary was asked for.
        theSurface.reset();
        return Platform::DDERR_INVALIDPIXELFORMAT;
    }
    return result;
}

// Video-only draw sends drawing straight to the back buffer. A windowed setup has none, so a
// draw-sized video surface is made. If that fails, the flag falls back to false. The screen image
// is rebuilt on every call to wrap whichever buffer is in use, and its no-read-back and
// video-memory flags follow the flag.
void DDInterface::SetVideoOnlyDraw(bool videoOnly)
{
    CriticalSectionLock lock(mCritSect);
    mVideoOnlyDraw = videoOnly;
    if (!mBackBuffer && mVideoOnlyDraw)
    {
        if (Platform::Failed(CreateSurface(mDrawWidth, mDrawHeight, SurfaceMemory::Video, mBackBuffer)))
            mVideoOnlyDraw = false;
    }
    mScreenImage.reset();
    mScreenImage = std::make_unique<DDImage>(this);
    mScreenImage->SetSurface(mVideoOnlyDraw ? mBackBuffer : mDrawSurface);
    mScreenImage->mNoReadBack = mVideoOnlyDraw;
    mScreenImage->mVideoMemory = mVideoOnlyDraw;
    mScreenImage->ForceAlphaFlags(false, false);
}

// mInitialized is cleared first so presenting and cursor moves stop. Images are released before
// the surfaces they wrap, and the primary last. The device is closed only if it was opened. The
// add tables and the D3D tester remain.
void DDInterface::Cleanup()
{
    CriticalSectionLock lock(mCritSect);
    mInitialized = false;
    if (mD3DInterface)
        mD3DInterface->Cleanup();
    mOldCursorAreaImage.reset();
    mNewCursorAreaImage.reset();
    mOldCursorArea.reset();
    mNewCursorArea.reset();
    mScreenImage.reset();
    mDrawSurface.reset();
    mBackBuffer.reset();
    mPrimarySurface.reset();
    if (mDevice && mOpened)
        mDevice->Close();
    mOpened = false;
}

// ---------------------------------------------------------------------------------------------
// Presenting

bool DDInterface::Redraw(const Rect* theRect)
{
    // Returns false when uninitialised, after a 3D error, or when presenting fails. While
    // mInRedraw is set, SetCursorPos checks it before taking the lock and only records the
    // position.
    CriticalSectionLock lock(mCritSect);
    if (!mInitialized)
        return false;
    mInRedraw = true;
    if (mIs3D)
    {
        // A renderer error during the frame sends the display back to 2D.
        if (!gD3DLastError.empty())
        {
            // gD3DLastError is not cleared here, and nothing is presented for this frame.
            mInRedraw = false;
            mIs3D = false;
            return false;
        }
        mD3DInterface->Flush();
    }

    PixelRect source, dest;
    // A partial rect is copied one-to-one only when the picture is not aspect corrected; otherwise
    // the whole draw buffer is stretched into the presentation rect.
    if (theRect != nullptr && !mAspectCorrected)
    {
        source = dest = ToPixelRect(*theRect);
    }
    else
    {
        dest = ToPixelRect(mPresentationRect);
        source = PixelRect{0, 0, mDrawWidth, mDrawHeight};
    }

    Result result = Platform::DD_OK;
    std::string context;
    // Full screen flips only outside system popups and when IsNotTabletPC holds; otherwise it
    // falls back to a plain blit.
    const bool flipChain = !mIsWindowed && !mApp->IsInSystemPopup() && mApp->IsNotTabletPC();
    // Only a present that draws the cursor moves it: the position stays where it was last drawn.
    const bool drawsCursor = mIsWindowed || flipChain;
    if (drawsCursor)
    {
        // The plain full-screen blit draws no cursor, so the drawn position is left as it was.
        mCursorX = mNextCursorX.load();
        mCursorY = mNextCursorY.load();
    }
    if (mIsWindowed && !mVideoOnlyDraw)
    {
        context = "Redraw Windowed";
        DrawCursor(mDrawSurface.get());
        result = mPrimarySurface->Blt(&dest, mDrawSurface.get(), &source, 0);
        if (mCursorDrawn)
        {
            // Out of the draw buffer again; on the screen it stays.
            RestoreCursorArea(mDrawSurface.get());
            // RestoreCursorArea cleared the flag. Setting it again makes the next SetCursorPos use
            // MoveCursor on the primary. That works because the saved area holds the background
            // the blit copied to the screen.
            mCursorDrawn = true;
        }
        if (!Platform::Failed(result))
            result = mDevice->Present();
    }
    else if (mIsWindowed)
    {
        context = "Redraw Windowed";
        // With video-only draw the cursor is drawn into the back buffer and is not taken out
        // again.
        DrawCursor(mBackBuffer.get());
        result = mPrimarySurface->Blt(&dest, mBackBuffer.get(), &source, 0);
        if (!Platform::Failed(result))
            result = mDevice->Present();
    }
    else if (flipChain)
    {
        context = "Redraw FullScreen Flip";
        // With video-only draw the application already drew into the back buffer, so only the
        // cursor is added before the flip.
        if (!mVideoOnlyDraw)
            result = mBackBuffer->Blt(&dest, mDrawSurface.get(), &source, 0);
        if (!Platform::Failed(result))
        {
            DrawCursor(mBackBuffer.get());
            result = mDevice->Flip();
        }
    }
    else
    {
        context = "Redraw FullScreen Blt";
        result = mPrimarySurface->Blt(&dest, mDrawSurface.get(), &source, 0);
        if (!Platform::Failed(result))
            result = mDevice->Present();
    }
    // Any direct cursor moves since the last present are now on screen, so ShowCursorMove has
    // nothing to present.
    mCursorMoved = false;
    mInRedraw = false;
    return !GotDXError(result, context);
}

void DDInterface::WaitForVerticalBlank()
{
    if (mDevice)
        mDevice->WaitForVerticalBlank();
}

// ---------------------------------------------------------------------------------------------
// Images

void DDInterface::AddDDImage(DDImage* theImage)
{
    // The set holds pointers without owning them; the destructor only empties it.
    CriticalSectionLock lock(mCritSect);
    mDDImageSet.insert(theImage);
}

void DDInterface::RemoveDDImage(DDImage* theImage)
{
    CriticalSectionLock lock(mCritSect);
    mDDImageSet.erase(theImage);
}

void DDInterface::RemoveTextureData(MemoryImage* theImage)
{
    // Forwards to the 3D interface without taking the display lock.
    if (mD3DInterface)
        mD3DInterface->RemoveTextureData(theImage);
}

// ---------------------------------------------------------------------------------------------
// Software cursor

bool DDInterface::SetCursorImage(MemoryImage* theImage)
{
    // Returns whether the image changed; nothing is redrawn here, and the image is not owned.
    CriticalSectionLock lock(mCritSect);
    if (theImage == mCursorImage)
        return false;
    mCursorImage = theImage;
    return true;
}

// Only the screen image's own surface is recognised; any other surface gives null.
DDImage* DDInterface::SurfaceImage(Platform::Surface* theSurface)
{
    if (mScreenImage && theSurface == mScreenImage->mSurface.get())
        return mScreenImage.get();
    return nullptr;
}

void DDInterface::DrawCursorImage(DDImage* theTarget, int theX, int theY)
{
    // A null target or no cursor image draws nothing.
    if (theTarget == nullptr || mCursorImage == nullptr)
        return;
    Graphics g(theTarget);
    g.DrawImage(mCursorImage, theX, theY);
}

// Saves the background under the cursor area into mOldCursorArea, clipped to the presentation
// rect, then draws the cursor. With a 64x64 area at point (10, 10), the area is (-22, -22), the
// clip is (0, 0, 42, 42) and the save offset is {22, 22, 64, 64}. A 32-pixel image is centred at
// 16.
void DDInterface::DrawCursor(Platform::Surface* theSurface)
{
    if (!mOldCursorArea || mCursorImage == nullptr || !mPrimarySurface || theSurface == nullptr)
    {
        mCursorDrawn = false;
        return;
    }
    const Rect screen(0, 0, mPrimarySurface->Width(), mPrimarySurface->Height());
    const Rect area = CursorArea(mCursorX, mCursorY, mCursorAreaWidth, mCursorAreaHeight);
    const int centreX = (mCursorAreaWidth - mCursorImage->mWidth) / 2;
    const int centreY = (mCursorAreaHeight - mCursorImage->mHeight) / 2;

    Rect clipped = area.Intersection(mPresentationRect);
    PixelRect offset{clipped.mX - area.mX, clipped.mY - area.mY, clipped.mX - area.mX + clipped.mWidth,
                     clipped.mY - area.mY + clipped.mHeight};
    PixelRect onTarget = ToPixelRect(clipped);
    Result result = mOldCursorArea->Blt(&offset, theSurface, &onTarget, 0);
    // If that blit fails, it is retried with the clip also limited to the primary's bounds.
    if (Platform::Failed(result))
    {
        clipped = clipped.Intersection(screen);
        offset = PixelRect{clipped.mX - area.mX, clipped.mY - area.mY, clipped.mX - area.mX + clipped.mWidth,
                           clipped.mY - area.mY + clipped.mHeight};
        onTarget = ToPixelRect(clipped);
        result = mOldCursorArea->Blt(&offset, theSurface, &onTarget, 0);
    }
    mCursorDrawn = !Platform::Failed(result);
    // Nothing saved means nothing could be taken out again: the cursor is not drawn.
    if (!mCursorDrawn)
        return;

    // In 2D, drawing into the draw buffer goes straight through the screen image at screen
    // coordinates. Otherwise the cursor is composed in mNewCursorArea over the saved background
    // and blitted onto the target.
    if (theSurface == mDrawSurface.get() && !mIs3D && SurfaceImage(theSurface) != nullptr)
    {
        DrawCursorImage(mScreenImage.get(), area.mX + centreX, area.mY + centreY);
        return;
    }
    mNewCursorArea->Blt(&offset, mOldCursorArea.get(), &offset, 0);
    DrawCursorImage(mNewCursorAreaImage.get(), centreX, centreY);
    theSurface->Blt(&onTarget, mNewCursorArea.get(), &offset, 0);
}

// The clip here is the draw buffer's bounds, not the presentation rect; the flag is cleared so a
// second call does nothing.
void DDInterface::RestoreCursorArea(Platform::Surface* theSurface)
{
    if (!mCursorDrawn || !mPrimarySurface || theSurface == nullptr)
        return;
    const Rect area = CursorArea(mCursorX, mCursorY, mCursorAreaWidth, mCursorAreaHeight);
    const Rect clipped = area.Intersection(Rect(0, 0, mDrawWidth, mDrawHeight));
    const PixelRect offset{clipped.mX - area.mX, clipped.mY - area.mY, clipped.mX - area.mX + clipped.mWidth,
                           clipped.mY - area.mY + clipped.mHeight};
    const PixelRect onTarget = ToPixelRect(clipped);
    theSurface->Blt(&onTarget, mOldCursorArea.get(), &offset, 0);
    mCursorDrawn = false;
}

// Moves a cursor already on the target without redrawing the whole screen. It saves the new
// place's background, patches the overlap, and restores the old place from mOldCursorArea. It then
// stores the new background there, composes the cursor in mNewCursorArea and blits it.
void DDInterface::MoveCursor(Platform::Surface* theSurface, int theX, int theY)
{
    if (mCursorImage == nullptr || !mPrimarySurface || theSurface == nullptr)
    {
        mCursorDrawn = false;
        return;
    }
    const Rect screen(0, 0, mPrimarySurface->Width(), mPrimarySurface->Height());
    const int areaWidth = mCursorAreaWidth;
    const int areaHeight = mCursorAreaHeight;
    const int centreX = (areaWidth - mCursorImage->mWidth) / 2;
    const int centreY = (areaHeight - mCursorImage->mHeight) / 2;
    struct Placed
    {
        Rect mArea;
        PixelRect mOffset;
        PixelRect mOnTarget;
    };
    auto place = [&](int x, int y, const Rect& within) {
        Placed p;
        p.mArea = CursorArea(x, y, areaWidth, areaHeight);
        const Rect c = p.mArea.Intersection(within);
        p.mOffset = PixelRect{c.mX - p.mArea.mX, c.mY - p.mArea.mY, c.mX - p.mArea.mX + c.mWidth,
                              c.mY - p.mArea.mY + c.mHeight};
        p.mOnTarget = ToPixelRect(c);
        return p;
    };
    const Placed oldPlace = place(mCursorX, mCursorY, mPresentationRect);
    Placed newPlace = place(theX, theY, mPresentationRect);

    // The new place's background, tried once more clipped to the screen.
    if (Platform::Failed(mNewCursorArea->Blt(&newPlace.mOffset, theSurface, &newPlace.mOnTarget, 0)))
    {
        newPlace = place(theX, theY, mPresentationRect.Intersection(screen));
        mNewCursorArea->Blt(&newPlace.mOffset, theSurface, &newPlace.mOnTarget, 0);
    }

    // Where the areas overlap the screen shows the old cursor: the true background there is the
    // saved one, and the old place must be restored with the new cursor in it.
    const int dx = theX - mCursorX;
    const int dy = theY - mCursorY;
    // In old-area coordinates the new area starts at (dx, dy). Moving by (10, 5) with a 64x64 area
    // gives overlap (10, 5, 54, 59), copied from old {10, 5, 64, 64} to new {0, 0, 54, 59}.
    const Rect overlap = Rect(dx, dy, areaWidth, areaHeight).Intersection(Rect(0, 0, areaWidth, areaHeight));
    if (overlap.mWidth > 0 || overlap.mHeight > 0)
    {
        const PixelRect from{overlap.mX, overlap.mY, overlap.mX + overlap.mWidth, overlap.mY + overlap.mHeight};
        const PixelRect to{overlap.mX - dx, overlap.mY - dy, overlap.mX - dx + overlap.mWidth,
                           overlap.mY - dy + overlap.mHeight};
        mNewCursorArea->Blt(&to, mOldCursorArea.get(), &from, 0);
        DrawCursorImage(mOldCursorAreaImage.get(), centreX + dx, centreY + dy);
    }

    theSurface->Blt(&oldPlace.mOnTarget, mOldCursorArea.get(), &oldPlace.mOffset, 0);
    // At this point mNewCursorArea holds only background, so copying all of it makes it the saved
    // area for the next move, before the cursor is drawn over it.
    mOldCursorArea->Blt(nullptr, mNewCursorArea.get(), nullptr, 0);
    DrawCursorImage(mNewCursorAreaImage.get(), centreX, centreY);
    theSurface->Blt(&newPlace.mOnTarget, mNewCursorArea.get(), &newPlace.mOffset, 0);
    mCursorX = theX;
    mCursorY = theY;
}

// The next position is always recorded for Redraw to pick up. During a redraw nothing else
// happens, and the mInRedraw check comes before the lock. Otherwise a shown cursor is moved on the
// primary, and a hidden one is drawn at the new point.
void DDInterface::SetCursorPos(int theX, int theY)
{
    mNextCursorX = theX;
    mNextCursorY = theY;
    if (mInRedraw)
        return;
    CriticalSectionLock lock(mCritSect);
    if (!mInitialized)
        return;
    if (mCursorDrawn)
    {
        MoveCursor(mPrimarySurface.get(), theX, theY);
    }
    else
    {
        mCursorX = theX;
        mCursorY = theY;
        DrawCursor(mPrimarySurface.get());
    }
    mCursorMoved = true;
}

// The flag is checked without the lock first; the exchange under the lock lets exactly one caller
// present each move.
bool DDInterface::ShowCursorMove()
{
    if (!mCursorMoved)
        return false;
    CriticalSectionLock lock(mCritSect);
    if (!mInitialized || !mCursorMoved.exchange(false))
        return false;
    return !Platform::Failed(mDevice->Present());
}
// Copies the draw buffer row by row into width * height ARGB values, converting through the
// surface format: 4-byte pixels are read as 32 bits and any other size as 16. It needs exactly
// DD_OK from the lock. With no draw surface or a failed lock it returns false and leaves the
// outputs untouched.
bool DDInterface::ReadDrawSurface(std::vector<uint32_t>& argb, int& width, int& height)
{
    CriticalSectionLock lock(mCritSect);
    if (!mDrawSurface)
        return false;
    Platform::LockedSurface locked;
    if (mDrawSurface->Lock(locked) != Platform::DD_OK)
        return false;
    width = locked.mWidth;
    height = locked.mHeight;
    argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const int bytes = locked.mFormat.BytesPerPixel();
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = locked.mBits + static_cast<ptrdiff_t>(y) * locked.mPitch;
        for (int x = 0; x < width; ++x)
        {
            uint32_t pixel = 0;
            if (bytes == 4)
                pixel = reinterpret_cast<const uint32_t*>(row)[x];
            else
                pixel = reinterpret_cast<const uint16_t*>(row)[x];
            argb[static_cast<size_t>(y) * width + x] = locked.mFormat.ToArgb(pixel);
        }
    }
    mDrawSurface->Unlock();
    return true;
}
} // namespace Lumo

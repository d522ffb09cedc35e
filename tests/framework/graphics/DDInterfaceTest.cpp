/*
 * Checks the display interface on a headless display set up through HeadlessDisplayParams: name
 * lookups for result and error codes, aspect ratio ordering, and how Init picks refresh rate,
 * display size and presentation rectangle. It also checks which step and code a failed Init
 * reports. Further cases present frames windowed and full screen with a cursor drawn over them,
 * lose and rebuild the screen, switch to drawing only in video memory, and check that the
 * application hosts its images and the display. Each case builds its own DisplayFixture, so any
 * change to its params or mApp has to come before Init.
 */
#include "DisplayTestSupport.h"

#include "framework/base/types/Color.h"
#include "framework/graphics/DXErrorName.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageHost.h"
#include "framework/graphics/ImageRegistry.h"

#include <gtest/gtest.h>

namespace
{
using Lumo::DDInterface;
using Lumo::HeadlessDisplayParams;
using Lumo::Rect;
using LumoTest::DisplayFixture;
using LumoTest::PixelAt;

// Index 6 is the last named result checked here; both 7 and 9 fall back to RESULT_UNKNOWN.
TEST(DisplayNames, ResultAndErrorNames)
{
    EXPECT_EQ(DDInterface::ResultName(0), "RESULT_OK");
    EXPECT_EQ(DDInterface::ResultName(6), "RESULT_INVALID_COLORDEPTH");
    EXPECT_EQ(DDInterface::ResultName(7), "RESULT_UNKNOWN");
    EXPECT_EQ(DDInterface::ResultName(9), "RESULT_UNKNOWN");
    const struct
    {
        uint32_t mCode;
        const char* mName;
    } cases[] = {
        {0x887601C2u, "DDERR_SURFACELOST"},  {0x88760091u, "DDERR_INVALIDPIXELFORMAT"},
        {0x80004003u, "80004003"},           {0x80004005u, "DSERR_GENERIC"},
        {0x8007000Eu, "E_OUTOFMEMORY"},      {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x887602F8u, "D3DERR_SCENE_IN_SCENE"}, {0x88780096u, "DSERR_BUFFERLOST"},
    };
    // A code with no known name comes back as its eight hex digits, as the 0x80004003 row shows;
    // the hex printed on failure identifies the row.
    for (const auto& c : cases)
        EXPECT_EQ(Lumo::DXErrorName(static_cast<int32_t>(c.mCode)), c.mName) << std::hex << c.mCode;
}

// 4:3 is less than 16:9 because 4 * 9 = 36 is below 16 * 3 = 48; a ratio is not less than itself,
// so the ordering is strict.
TEST(DisplayRatio, ComparesByTruncatedCrossProducts)
{
    EXPECT_TRUE(Lumo::Ratio(4, 3) < Lumo::Ratio(16, 9));
    EXPECT_FALSE(Lumo::Ratio(16, 9) < Lumo::Ratio(4, 3));
    EXPECT_FALSE(Lumo::Ratio(4, 3) < Lumo::Ratio(4, 3));
}

TEST(DisplayInit, RefreshRatesAreClampedAndBreakPacing)
{
    // Rates above 100 are clamped to 100, and a reported 0 becomes 60; both cases mark vsync as
    // broken. Every row's frame time is 1000 / rate truncated, so 75 Hz gives 13 ms and 60 Hz
    // gives 16 ms.
    const struct
    {
        int mReported, mRate, mMs;
        bool mBroken;
    } cases[] = {{60, 60, 16, false}, {75, 75, 13, false}, {120, 100, 10, true}, {0, 60, 16, true}};
    for (const auto& c : cases)
    {
        HeadlessDisplayParams params;
        params.mDesktop.mRefreshRate = c.mReported;
        // Each row builds a fresh fixture, so a new Init reads the refresh rate that row's desktop
        // reports.
        DisplayFixture f(params);
        ASSERT_EQ(f.Init(0), Lumo::RESULT_OK) << f.Display().mErrorText;
        EXPECT_EQ(f.Display().mRefreshRate, c.mRate) << c.mReported;
        EXPECT_EQ(f.Display().mMillisecondsPerFrame, c.mMs) << c.mReported;
        EXPECT_EQ(f.mApp.mVSyncBroken, c.mBroken) << c.mReported;
    }
}

TEST(DisplayInit, WindowedAspectCorrectionWidensTheDisplay)
{
    for (bool desktopSize : {false, true})
    {
        DisplayFixture f;
        f.mApp.mWidth = 1024;
        f.mApp.mHeight = 768;
        f.mApp.mCorrectAspect = true;
        // With a 16:9 window the 768-line height needs 768 * 16 / 9 = 1365.33 columns, truncated
        // to 1365.
        f.mApp.mWindowAspect = Lumo::Ratio(16, 9);
        f.mApp.mUseDesktopSize = desktopSize;
        ASSERT_EQ(f.Init(0), Lumo::RESULT_OK);
        DDInterface& d = f.Display();
        EXPECT_TRUE(d.mAspectCorrected);
        EXPECT_EQ(d.mDisplayWidth, 1365);
        EXPECT_EQ(d.mDisplayHeight, 768);
        EXPECT_EQ(d.mPrimarySurface->Width(), 1365);
        // At desktop size the draw surface itself is widened; otherwise it stays 1024 wide and is
        // centred at (1365 - 1024) / 2 = 170.5, truncated to 170.
        if (desktopSize)
        {
            EXPECT_EQ(d.mPresentationRect, Rect(0, 0, 1365, 768));
            EXPECT_EQ(d.mDrawSurface->Width(), 1365);
        }
        else
        {
            EXPECT_EQ(d.mPresentationRect, Rect(170, 0, 1024, 768));
            EXPECT_EQ(d.mDrawSurface->Width(), 1024);
        }
        // The whole frame reaches its place on the primary.
        EXPECT_TRUE(d.Redraw());
    }
}

TEST(DisplayInit, FullScreenAspectCorrectionOnlyIn3D)
{
    HeadlessDisplayParams params;
    params.mDesktop = Platform::DisplayMode{1920, 1080, 32, 60};
    // The list holds a 16-bit 1366x768 mode and a 1360x768 mode, so the no-stretch row shows the
    // 1366 width being chosen over its neighbours.
    params.mModes = {{1024, 768, 32, 60}, {1366, 768, 16, 60}, {1366, 768, 32, 60}, {1360, 768, 32, 60}};
    // Without 3D there is no correction and the 1024x768 mode is used. In 3D the 1920x1080 desktop
    // mode is kept, and a 1080 * 4 / 3 = 1440 wide picture sits at (1920 - 1440) / 2 = 240. With
    // no stretch the 1366 mode is used, and the 1024 picture sits at (1366 - 1024) / 2 = 171.
    const struct
    {
        bool m3D, mNoStretch;
        int mWidth, mHeight;
        Rect mRect;
    } cases[] = {
        {false, false, 1024, 768, Rect(0, 0, 1024, 768)},
        {true, false, 1920, 1080, Rect(240, 0, 1440, 1080)},
        {true, true, 1366, 768, Rect(171, 0, 1024, 768)},
    };
    for (const auto& c : cases)
    {
        DisplayFixture f(params);
        f.mApp.mWidth = 1024;
        f.mApp.mHeight = 768;
        f.mApp.mAspectNoStretch = c.mNoStretch;
        f.mApp.mColorDepth = 32;
        // mIs3D has to be set before Init, since the rows differ only by it and by
        // mAspectNoStretch.
        f.Display().mIs3D = c.m3D;
        ASSERT_EQ(f.Init(32), Lumo::RESULT_OK) << f.Display().mErrorText;
        DDInterface& d = f.Display();
        EXPECT_EQ(d.mIs3D, c.m3D);
        EXPECT_EQ(d.mAspectCorrected, c.m3D);
        EXPECT_EQ(d.mDisplayWidth, c.mWidth);
        EXPECT_EQ(d.mDisplayHeight, c.mHeight);
        EXPECT_EQ(d.mPresentationRect, c.mRect);
    }
}

TEST(DisplayInit, FailuresReportTheirStepAndCode)
{
    struct Case
    {
        const char* mName;
        bool mWindowed;
        HeadlessDisplayParams mParams;
        int mResult;
        const char* mError;
    };
    // Each row injects one failure through its params. Only the start of the error text is
    // compared, so anything after the step and code is ignored.
    std::vector<Case> cases(5);
    cases[0] = {"open", true, {}, Lumo::RESULT_DD_CREATE_FAIL, "DirectDrawCreate: DSERR_GENERIC"};
    cases[0].mParams.mOpenResult = Platform::DDERR_GENERIC;
    cases[1] = {"24-bit desktop", true, {}, Lumo::RESULT_INVALID_COLORDEPTH,
                "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT"};
    cases[1].mParams.mDesktop.mBitCount = 24;
    cases[2] = {"mode", false, {}, Lumo::RESULT_DISPCHANGE_FAIL, "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE"};
    cases[2].mParams.mSetModeResult = Platform::DDERR_UNSUPPORTEDMODE;
    cases[3] = {"draw surface", true, {}, Lumo::RESULT_SURFACE_FAIL,
                "CreateSurface Windowed DrawSurface: E_OUTOFMEMORY"};
    // One surface is allowed before creation fails, so the windowed primary is made and the draw
    // surface is the one that fails.
    cases[3].mParams.mSurfacesBeforeFailure = 1;
    cases[4] = {"cursor area", false, {}, Lumo::RESULT_SURFACE_FAIL, "CreateSurface NewCursorArea: E_OUTOFMEMORY"};
    // In full screen four surfaces succeed, and the fifth, the new cursor area, fails.
    cases[4].mParams.mSurfacesBeforeFailure = 4;
    for (const Case& c : cases)
    {
        DisplayFixture f(c.mParams);
        EXPECT_EQ(f.Init(c.mWindowed ? 0 : 16), c.mResult) << c.mName;
        EXPECT_EQ(f.Display().mErrorText.substr(0, std::string(c.mError).size()), c.mError) << c.mName;
        // A failed Init leaves the display uninitialized, and Redraw then refuses to present.
        EXPECT_FALSE(f.Display().mInitialized) << c.mName;
        EXPECT_FALSE(f.Display().Redraw()) << c.mName;
    }
}

TEST(DisplayInit, PixelFormatAndClampTables)
{
    DisplayFixture f;
    ASSERT_EQ(f.Init(16), Lumo::RESULT_OK);
    DDInterface& d = f.Display();
    // On a 16-bit display the masks, shifts and bit counts are those of 5-6-5.
    EXPECT_EQ(d.mRGBBits, 16);
    EXPECT_EQ(d.mRedMask, 0xF800);
    EXPECT_EQ(d.mRedBits, 5);
    EXPECT_EQ(d.mGreenBits, 6);
    EXPECT_EQ(d.mBlueBits, 5);
    EXPECT_EQ(d.mRedShift, 11);
    EXPECT_EQ(d.mGreenShift, 5);
    EXPECT_EQ(d.mBlueShift, 0);
    // The add tables saturate: an index is the sum of two channel values. So the red table is the
    // identity up to 30 and clamps to 31 from 31 to 62, the largest sum of two 5-bit values; green
    // clamps to 63 at 126.
    EXPECT_EQ(d.mRedAddTable[30], 30);
    for (int i = 31; i <= 62; ++i)
        EXPECT_EQ(d.mRedAddTable[i], 31);
    EXPECT_EQ(d.mGreenAddTable[126], 63);
    EXPECT_TRUE(Lumo::gRGBOrderedDisplay);
    // The images take the display's format.
    EXPECT_EQ(f.mApp.GetNativeDisplay(), &d);
    ASSERT_NE(d.GetScreenImage(), nullptr);
    EXPECT_EQ(d.GetScreenImage()->mSurface, d.mDrawSurface);
    EXPECT_EQ(d.mDrawSurface->Format(), Platform::PixelFormat::Rgb565());
}

// Each present case runs once windowed (true) and once full screen (false).
class DisplayPresentTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(DisplayPresentTest, FramesReachTheScreenWithTheCursorOnTop)
{
    const bool windowed = GetParam();
    DisplayFixture f;
    // Init(0) gives a windowed display and a non-zero depth gives full screen, as the mIsWindowed
    // check confirms.
    ASSERT_EQ(f.Init(windowed ? 0 : 32), Lumo::RESULT_OK);
    DDInterface& d = f.Display();
    ASSERT_TRUE(d.mIsWindowed == windowed);

    Lumo::MemoryImage cursor(static_cast<Lumo::ImageHost*>(nullptr));
    cursor.Create(4, 4);
    std::fill_n(cursor.GetBits(), 16, 0xFFFF0000u);
    cursor.BitsChanged();
    EXPECT_TRUE(d.SetCursorImage(&cursor));
    // Setting the same image a second time reports no change.
    EXPECT_FALSE(d.SetCursorImage(&cursor));
    d.SetCursorPos(20, 20); // drawn on the screen at once, and into the next frame

    Lumo::Graphics g(d.GetScreenImage());
    g.SetColor(Lumo::Color(0, 0, 255));
    g.FillRect(0, 0, 64, 48);
    ASSERT_TRUE(d.Redraw());
    // Windowed frames land on the display's primary, and full-screen frames are flipped to the
    // device's primary, so the checks read whichever surface was shown.
    Platform::Surface& screen = windowed ? *d.mPrimarySurface : *f.mDevice->mPrimary;
    const Platform::PixelFormat& format = screen.Format();
    // The 4x4 cursor is centred in its area, the area on the position: pixels 18..21.
    EXPECT_EQ(PixelAt(screen, 18, 21), format.FromArgb(0xFF0000));
    // The blue 255 fill reads back as 0xFE; the pixels just outside the cursor on each side keep
    // that fill.
    EXPECT_EQ(PixelAt(screen, 17, 18), format.FromArgb(0x0000FE));
    EXPECT_EQ(PixelAt(screen, 22, 21), format.FromArgb(0x0000FE));
    // The draw buffer keeps the frame without the cursor.
    EXPECT_EQ(PixelAt(*d.mDrawSurface, 19, 19), format.FromArgb(0x0000FE));
    // One Redraw gives exactly one present when windowed or one flip in full screen.
    EXPECT_EQ(windowed ? f.mDevice->mPresentCount : f.mDevice->mFlipCount, 1);

    // A move between presents: the old place is restored, the new one shown, and overlapping
    // moves leave no trace.
    d.SetCursorPos(22, 21); // now 20..23 x 19..22
    EXPECT_EQ(PixelAt(*d.mPrimarySurface, 18, 18), format.FromArgb(0x0000FE));
    EXPECT_EQ(PixelAt(*d.mPrimarySurface, 23, 22), format.FromArgb(0xFF0000));
    EXPECT_EQ(PixelAt(*d.mPrimarySurface, 20, 19), format.FromArgb(0xFF0000));
    EXPECT_EQ(PixelAt(*d.mPrimarySurface, 21, 23), format.FromArgb(0x0000FE));
    // Moving to 40,40 puts the cursor on 38..41, so everything around both earlier places must be
    // back to the frame colour.
    d.SetCursorPos(40, 40);
    for (int y = 16; y < 28; ++y)
        for (int x = 16; x < 30; ++x)
            EXPECT_EQ(PixelAt(*d.mPrimarySurface, x, y), format.FromArgb(0x0000FE)) << x << "," << y;
    EXPECT_EQ(PixelAt(*d.mPrimarySurface, 38, 38), format.FromArgb(0xFF0000));
    const int presents = f.mDevice->mPresentCount;
    // ShowCursorMove presents once for the pending move, then returns false while nothing has
    // moved since.
    EXPECT_TRUE(d.ShowCursorMove());
    EXPECT_FALSE(d.ShowCursorMove());
    EXPECT_EQ(f.mDevice->mPresentCount, presents + 1);

    // Without a cursor image nothing is drawn over the frame.
    EXPECT_TRUE(d.SetCursorImage(nullptr));
    ASSERT_TRUE(d.Redraw());
    Platform::Surface& next = windowed ? *d.mPrimarySurface : *f.mDevice->mPrimary;
    EXPECT_EQ(PixelAt(next, 39, 39), format.FromArgb(0x0000FE));
    EXPECT_FALSE(d.mCursorDrawn);
}

TEST_P(DisplayPresentTest, CursorInTheCornerSavesOnlyItsVisibleQuarter)
{
    DisplayFixture f;
    ASSERT_EQ(f.Init(GetParam() ? 0 : 16), Lumo::RESULT_OK);
    DDInterface& d = f.Display();
    Lumo::MemoryImage cursor(static_cast<Lumo::ImageHost*>(nullptr));
    // A 64x64 cursor centred on 0,0 covers -32..31 each way, so only its lower-right quarter lies
    // on the 64x48 screen; 31,23 is inside that quarter.
    cursor.Create(64, 64);
    std::fill_n(cursor.GetBits(), 64 * 64, 0xFFFFFFFFu);
    cursor.BitsChanged();
    d.SetCursorImage(&cursor);
    d.SetCursorPos(0, 0);
    ASSERT_TRUE(d.Redraw());
    EXPECT_TRUE(d.mCursorDrawn);
    // Restored from the saved quarter: the draw buffer is black again under the cursor.
    EXPECT_EQ(PixelAt(*d.mDrawSurface, 0, 0), 0u);
    EXPECT_EQ(PixelAt(*d.mDrawSurface, 31, 23), 0u);
}

INSTANTIATE_TEST_SUITE_P(WindowedAndFullScreen, DisplayPresentTest, ::testing::Values(true, false));

TEST(DisplayRedraw, LostScreenFailsThePresentUntilRebuilt)
{
    DisplayFixture f;
    ASSERT_EQ(f.Init(0), Lumo::RESULT_OK);
    // Marking the primary lost makes the next Redraw fail with its step and code in the error
    // text; a second Init rebuilds the display.
    f.Display().mPrimarySurface->MarkLost();
    EXPECT_FALSE(f.Display().Redraw());
    EXPECT_EQ(f.Display().mErrorText, "Redraw Windowed: DDERR_SURFACELOST");
    ASSERT_EQ(f.Init(0), Lumo::RESULT_OK);
    EXPECT_TRUE(f.Display().Redraw());
}

TEST(DisplayRedraw, FullScreenBehindASystemPopupLeavesTheCursorWhereItWasDrawn)
{
    DisplayFixture f;
    ASSERT_EQ(f.Init(32), Lumo::RESULT_OK);
    DDInterface& d = f.Display();
    // The cursor was drawn at 5,6 with a move to 30,31 pending. Behind a system popup Redraw keeps
    // the drawn position, and the move takes effect only once the popup is gone.
    d.mCursorX = 5;
    d.mCursorY = 6;
    d.mNextCursorX = 30;
    d.mNextCursorY = 31;
    f.mApp.mInSystemPopup = true;
    ASSERT_TRUE(d.Redraw());
    EXPECT_EQ(d.mCursorX, 5);
    EXPECT_EQ(d.mCursorY, 6);
    f.mApp.mInSystemPopup = false;
    ASSERT_TRUE(d.Redraw());
    EXPECT_EQ(d.mCursorX, 30);
    EXPECT_EQ(d.mCursorY, 31);
}

TEST(DisplayRedraw, VideoOnlyDrawMakesANewScreenImageInTheBackBuffer)
{
    DisplayFixture f;
    ASSERT_EQ(f.Init(0), Lumo::RESULT_OK);
    DDInterface& d = f.Display();
    // The old image is deleted, so its address may come back: compare what it drew into instead.
    const Platform::SurfacePtr before = d.GetScreenImage()->mSurface;
    // Turning on video-only drawing makes a back buffer and a new screen image that draws into it.
    // That image is marked no-read-back and gives no bits.
    d.SetVideoOnlyDraw(true);
    ASSERT_TRUE(d.mBackBuffer);
    EXPECT_NE(d.GetScreenImage()->mSurface, before);
    EXPECT_EQ(d.GetScreenImage()->mSurface, d.mBackBuffer);
    EXPECT_TRUE(d.GetScreenImage()->mNoReadBack);
    EXPECT_EQ(d.GetScreenImage()->GetBits(), nullptr);
    EXPECT_TRUE(d.Redraw());
}

TEST(DisplayApplication, HostsItsImagesAndBuildsTheDisplay)
{
    {
        DisplayFixture f;
        // The fixture makes its application the global image host for its lifetime, and the host
        // is null again once the fixture is gone.
        EXPECT_EQ(Lumo::gImageHost.load(), &f.mApp);
        const size_t base = f.mApp.GetImageRegistry().GetMemoryImageCount();
        {
            // A default-constructed DDImage joins both the host's memory-image registry and the
            // display's image set, and leaves the registry when it goes out of scope.
            Lumo::DDImage image;
            EXPECT_EQ(f.mApp.GetImageRegistry().GetMemoryImageCount(), base + 1);
            EXPECT_EQ(image.mDDInterface, &f.Display());
            EXPECT_EQ(f.Display().mDDImageSet.count(&image), 1u);
        }
        EXPECT_EQ(f.mApp.GetImageRegistry().GetMemoryImageCount(), base);
        EXPECT_EQ(f.mApp.InitDisplay(), Lumo::RESULT_OK);
        // InitDisplay sets the screen bounds to the application's 64x48 size.
        EXPECT_EQ(f.mApp.mScreenBounds, Rect(0, 0, 64, 48));
    }
    EXPECT_EQ(Lumo::gImageHost.load(), nullptr);
}
} // namespace

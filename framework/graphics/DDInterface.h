#pragma once

#include "framework/base/types/Ratio.h"
#include "framework/base/types/Rect.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/RGBOrderedDisplay.h"
#include "platform/Surface.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Platform
{
class Window;
}

namespace Lumo
{
class CriticalSection;
class D3DInterface;
class D3DTester;
class DDImage;
class DisplayDevice;
class DisplaySettings;
class MemoryImage;

// What the display's initialisation reports; the application reacts to each.
enum DisplayInitResult
{
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7
};


// The display of the application: the surfaces a frame is drawn into and shown from, the screen
// image every drawing pass targets, the pixel format with the blitters' tables, the software
// cursor drawn over the screen, and the display lock (the application's, which outlives it).
// The screen itself is reached through a DisplayDevice: the program's window, or a headless one.
class DDInterface : public NativeDisplay
{
public:
    explicit DDInterface(DisplaySettings* theApp);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    // Builds everything for the window (null: a headless display) in windowed or full-screen form.
    int Init(Platform::Window* theWindow, bool isWindowed);
    void Cleanup();
    // Presents the frame (the whole screen when theRect is null); false when not initialised or
    // presenting failed.
    bool Redraw(const Rect* theRect = nullptr);
    // Returns at the screen's next refresh (at once without a device).
    void WaitForVerticalBlank();
    DDImage* GetScreenImage() const { return mScreenImage.get(); }
    void SetVideoOnlyDraw(bool videoOnly);
    // A surface in the display's format; the primary must exist (or be the one asked for).
    Platform::Result CreateSurface(int theWidth, int theHeight, Platform::SurfaceMemory theMemory,
                                   Platform::SurfacePtr& theSurface);
    // False when the image already is the cursor image.
    bool SetCursorImage(MemoryImage* theImage);
    // Moves the software cursor at once; the cursor thread calls it between presents. The screen
    // shows the move when the main thread next calls ShowCursorMove or presents.
    void SetCursorPos(int theX, int theY);
    // Main thread: shows a cursor move made since the last present. False when there was none.
    bool ShowCursorMove();
    void AddDDImage(DDImage* theImage);
    void RemoveDDImage(DDImage* theImage);
    void RemoveTextureData(MemoryImage* theImage);
    bool RunD3DTest(Platform::Window* theWindow);
    bool GotDXError(Platform::Result theResult, const std::string& theContext);
    static std::string ResultName(int theResult);
    // The draw surface's pixels as 0xAARRGGBB rows (screenshots); false when there is no draw
    // surface or it cannot be locked.
    virtual bool ReadDrawSurface(std::vector<uint32_t>& argb, int& width, int& height);

    // Replaces the screen device (tests script one); kept across initialisations. Without one,
    // Init makes a window device, or a headless one when there is no window.
    void SetDevice(std::unique_ptr<DisplayDevice> theDevice);
    DisplayDevice* GetDevice() const { return mDevice.get(); }

    // Full-screen aspect correction (3D only): widens the display to the desktop's aspect,
    // searching a mode of the draw height when asked not to stretch.
    void CorrectFullScreenAspect();

    DisplaySettings* mApp;
    std::unique_ptr<D3DInterface> mD3DInterface;
    std::unique_ptr<D3DTester> mD3DTester;
    bool mIs3D = false;
    CriticalSection& mCritSect;
    std::atomic<bool> mInRedraw{false};
    bool mOpened = false; // the device is open (in place of the DirectDraw object)
    Platform::SurfacePtr mPrimarySurface;
    Platform::SurfacePtr mBackBuffer;
    Platform::SurfacePtr mDrawSurface;
    int mDrawWidth = 0;
    int mDrawHeight = 0;
    Ratio mDrawAspect;
    int mDesktopWidth = 0;
    int mDesktopHeight = 0;
    Ratio mDesktopAspect;
    bool mAspectCorrected = false;
    int mDisplayWidth = 0;
    int mDisplayHeight = 0;
    Ratio mDisplayAspect;
    bool mAspectCorrection = true;
    bool mAspectNoStretch = false;
    Rect mPresentationRect;
    int mRequestedBits = 0;
    int mRefreshRate = 60;
    int mMillisecondsPerFrame = 16;
    std::unique_ptr<int[]> mRedAddTable;
    std::unique_ptr<int[]> mGreenAddTable;
    std::unique_ptr<int[]> mBlueAddTable;
    bool mInitialized = false;
    Platform::Window* mHWnd = nullptr;
    bool mIsWindowed = true;
    std::unique_ptr<DDImage> mScreenImage;
    std::set<DDImage*> mDDImageSet;
    bool mVideoOnlyDraw = false;
    int mCursorAreaWidth = 64;
    int mCursorAreaHeight = 64;
    std::atomic<int> mNextCursorX{0};
    std::atomic<int> mNextCursorY{0};
    std::atomic<int> mCursorX{0};
    std::atomic<int> mCursorY{0};
    MemoryImage* mCursorImage = nullptr;
    bool mCursorDrawn = false;
    Platform::SurfacePtr mOldCursorArea;
    Platform::SurfacePtr mNewCursorArea;
    std::unique_ptr<DDImage> mOldCursorAreaImage;
    std::unique_ptr<DDImage> mNewCursorAreaImage;
    std::string mErrorText;

private:
    Platform::SurfaceMemory DrawBufferMemory() const;
    int InitWindowed();
    int InitFullScreen();
    int InitCommonTail();
    int InitPixelFormat();
    void ClearSurface(Platform::Surface& theSurface);
    void DrawCursor(Platform::Surface* theSurface);
    void RestoreCursorArea(Platform::Surface* theSurface);
    void MoveCursor(Platform::Surface* theSurface, int theX, int theY);
    // The cursor image centred in the area image at the offset, blended over its pixels.
    void DrawCursorImage(DDImage* theTarget, int theX, int theY);
    DDImage* SurfaceImage(Platform::Surface* theSurface);

    std::unique_ptr<DisplayDevice> mDevice;
    std::atomic<bool> mCursorMoved{false};
};
} // namespace Lumo

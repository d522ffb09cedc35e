#pragma once

#include "framework/app/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform
{
class Window;
}

namespace Lumo
{
class LumoAppBase;
class DDImage;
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

// The display: the screen image the game draws into, presenting it, the software cursor and the
// refresh rate. Headless here: it presents nothing and reports success, at a 100 Hz refresh,
// until the surface-backed display replaces it.
class DDInterface
{
public:
    explicit DDInterface(LumoAppBase* app);
    virtual ~DDInterface();
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    virtual int Init(Platform::Window* window, bool windowed);
    virtual void Cleanup();
    // Presents the frame (the whole screen when rect is null); false when not initialised or
    // presenting failed.
    virtual bool Redraw(const Rect* rect = nullptr);
    virtual void SetVideoOnlyDraw(bool videoOnly);
    DDImage* GetScreenImage() const { return mScreenImage; }
    // False when the image already is the cursor image.
    virtual bool SetCursorImage(MemoryImage* image);
    virtual void SetCursorPos(int x, int y);
    // The draw surface's pixels as 0xAARRGGBB rows (screenshots); false when there is no draw
    // surface. The stand-in has none.
    virtual bool ReadDrawSurface(std::vector<uint32_t>& argb, int& width, int& height);
    static std::string ResultName(int result);

    LumoAppBase* mApp;
    Platform::Window* mHWnd = nullptr;
    bool mIsWindowed = true;
    bool mInitialized = false;
    bool mIs3D = false;
    bool mVideoOnlyDraw = false;
    int mWidth;
    int mHeight;
    int mDisplayWidth;
    int mDisplayHeight;
    Rect mPresentationRect;
    int mRefreshRate = 100;
    int mMillisecondsPerFrame = 10;
    std::string mErrorText;
    DDImage* mScreenImage = nullptr;
    MemoryImage* mCursorImage = nullptr;
    int mCursorX = 0;
    int mCursorY = 0;
};
} // namespace Lumo

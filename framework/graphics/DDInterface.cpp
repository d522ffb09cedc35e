#include "framework/graphics/DDInterface.h"

#include "framework/app/LumoAppBase.h"
#include "platform/Window.h"

namespace Lumo
{
DDInterface::DDInterface(LumoAppBase* app)
    : mApp(app), mWidth(app->mWidth), mHeight(app->mHeight), mDisplayWidth(app->mWidth), mDisplayHeight(app->mHeight)
{
}

DDInterface::~DDInterface() = default;

int DDInterface::Init(Platform::Window* window, bool windowed)
{
    mHWnd = window;
    mIsWindowed = windowed;
    mWidth = mApp->mWidth;
    mHeight = mApp->mHeight;
    mDisplayWidth = mWidth;
    mDisplayHeight = mHeight;
    mPresentationRect = Rect(0, 0, mWidth, mHeight);
    if (!windowed && window && window->IsOpen())
    {
        // Full screen is the desktop's: the picture is scaled into it with its shape kept.
        const Platform::PixelRect desktop = window->DesktopBounds();
        const int dw = desktop.Width();
        const int dh = desktop.Height();
        if (dw > 0 && dh > 0)
        {
            int w = dw;
            int h = static_cast<int>(static_cast<long long>(dw) * mHeight / mWidth);
            if (h > dh)
            {
                h = dh;
                w = static_cast<int>(static_cast<long long>(dh) * mWidth / mHeight);
            }
            mPresentationRect = Rect((dw - w) / 2, (dh - h) / 2, w, h);
        }
    }
    mMillisecondsPerFrame = 1000 / mRefreshRate;
    mInitialized = true;
    return RESULT_OK;
}

void DDInterface::Cleanup()
{
    mInitialized = false;
}

bool DDInterface::Redraw(const Rect* rect)
{
    return mInitialized;
}

void DDInterface::SetVideoOnlyDraw(bool videoOnly)
{
    mVideoOnlyDraw = videoOnly;
}

bool DDInterface::SetCursorImage(MemoryImage* image)
{
    if (image == mCursorImage)
        return false;
    mCursorImage = image;
    return true;
}

void DDInterface::SetCursorPos(int x, int y)
{
    mCursorX = x;
    mCursorY = y;
}

bool DDInterface::ReadDrawSurface(std::vector<uint32_t>& argb, int& width, int& height)
{
    return false;
}

std::string DDInterface::ResultName(int result)
{
    static const char* const kNames[] = {"RESULT_OK",           "RESULT_FAIL",          "RESULT_DD_CREATE_FAIL",
                                         "RESULT_SURFACE_FAIL", "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL",
                                         "RESULT_INVALID_COLORDEPTH"};
    if (result >= 0 && result < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
        return kNames[result];
    return "RESULT_UNKNOWN";
}
} // namespace Lumo

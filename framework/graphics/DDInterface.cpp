#include "framework/graphics/DDInterface.h"

#include "framework/app/LumoAppBase.h"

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

#include "framework/widgets/WidgetManager.h"

#include "framework/widgets/Widget.h"

#include <algorithm>

namespace Lumo
{
namespace
{
int ButtonBit(int code)
{
    switch (code)
    {
    case 1:
    case 2:
        return 1;
    case -1:
    case -2:
        return 2;
    case 3:
        return 4;
    default:
        return 0;
    }
}
} // namespace

WidgetManager::WidgetManager(LumoAppBase* app) : mApp(app) {}

WidgetManager::~WidgetManager() = default;

void WidgetManager::SetDisplayRects(const Rect& bounds, const Rect& display)
{
    mWidth = bounds.mWidth + 2 * bounds.mX;
    mHeight = bounds.mHeight + 2 * bounds.mY;
    mMouseDestRect = bounds;
    mMouseSourceRect = display;
}

void WidgetManager::WindowToAppCoords(int& x, int& y) const
{
    if (mMouseSourceRect.mWidth > 0 && mMouseSourceRect.mHeight > 0)
    {
        x = mMouseDestRect.mX + (x - mMouseSourceRect.mX) * mMouseDestRect.mWidth / mMouseSourceRect.mWidth;
        y = mMouseDestRect.mY + (y - mMouseSourceRect.mY) * mMouseDestRect.mHeight / mMouseSourceRect.mHeight;
    }
}

bool WidgetManager::UpdateFrame()
{
    bool dirty = false;
    // A widget may leave the tree while it updates, so walk a copy.
    std::list<Widget*> widgets = mWidgets;
    for (Widget* widget : widgets)
    {
        widget->Update();
        dirty = dirty || widget->mDirty;
    }
    return dirty;
}

void WidgetManager::UpdateFrameFraction(float fraction)
{
    std::list<Widget*> widgets = mWidgets;
    for (Widget* widget : widgets)
        widget->UpdateF(fraction);
}

bool WidgetManager::DrawScreen()
{
    bool drawn = false;
    for (Widget* widget : mWidgets)
    {
        if (!widget->mVisible || !widget->mDirty)
            continue;
        widget->Draw(nullptr);
        widget->mDirty = false;
        drawn = true;
    }
    return drawn;
}

void WidgetManager::MouseMove(int x, int y)
{
    mLastMouseX = x;
    mLastMouseY = y;
}

void WidgetManager::MouseDown(int x, int y, int code)
{
    mLastMouseX = x;
    mLastMouseY = y;
    mDownButtons |= ButtonBit(code);
}

void WidgetManager::MouseUp(int x, int y, int code)
{
    mLastMouseX = x;
    mLastMouseY = y;
    mDownButtons &= ~ButtonBit(code);
}

void WidgetManager::MouseExit(int x, int y)
{
    mLastMouseX = x;
    mLastMouseY = y;
}

void WidgetManager::MouseWheel(int notches) {}

void WidgetManager::KeyDown(int key)
{
    if (key >= 0 && key < kKeyCount)
        mKeyDown[key] = true;
}

void WidgetManager::KeyUp(int key)
{
    if (key >= 0 && key < kKeyCount)
        mKeyDown[key] = false;
}

void WidgetManager::KeyChar(char ch) {}

void WidgetManager::AppGotFocus()
{
    mHasFocus = true;
}

void WidgetManager::AppLostFocus()
{
    mHasFocus = false;
    for (int key = 0; key < kKeyCount; ++key)
        if (mKeyDown[key])
            KeyUp(key);
}

void WidgetManager::CancelMouseDown()
{
    static const int kCodes[] = {1, -1, 3};
    for (int code : kCodes)
        if (mDownButtons & ButtonBit(code))
            MouseUp(mLastMouseX, mLastMouseY, code);
    mDownButtons = 0;
}

void WidgetManager::AddModalWidget(Widget* widget)
{
    mModalStack.push_back(widget);
}

void WidgetManager::RemoveModalWidget(Widget* widget)
{
    mModalStack.erase(std::remove(mModalStack.begin(), mModalStack.end(), widget), mModalStack.end());
}

void WidgetManager::RemoveWidget(Widget* widget)
{
    RemoveModalWidget(widget);
    WidgetContainer::RemoveWidget(widget);
}
} // namespace Lumo

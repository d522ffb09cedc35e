#pragma once

#include "framework/app/types/Rect.h"
#include "framework/widgets/WidgetContainer.h"

#include <vector>

namespace Lumo
{
class LumoAppBase;
class DDImage;
class Widget;

// Root of the widget tree: the application feeds it the queued input, updates and draws it from
// the main loop and shows its dialogs in it. The application owns it.
class WidgetManager : public WidgetContainer
{
public:
    explicit WidgetManager(LumoAppBase* app);
    ~WidgetManager() override;

    // The manager's size becomes bounds' width plus twice its x by height plus twice its y; both
    // rectangles are kept for scaling window mouse points to application points.
    void SetDisplayRects(const Rect& bounds, const Rect& display);
    void WindowToAppCoords(int& x, int& y) const;

    bool UpdateFrame();  // one tick of the whole tree; true when anything became dirty
    void UpdateFrameFraction(float fraction);
    bool DrawScreen();   // draws the visible dirty top-level widgets; true when anything was drawn

    virtual void MouseMove(int x, int y);
    virtual void MouseDown(int x, int y, int code);  // 1 left, 2 left double, -1 right, -2 right double, 3 middle
    virtual void MouseUp(int x, int y, int code);
    virtual void MouseExit(int x, int y);
    virtual void MouseWheel(int notches);
    virtual void KeyDown(int key);
    virtual void KeyUp(int key);
    virtual void KeyChar(char ch);
    virtual void AppGotFocus();
    virtual void AppLostFocus();
    void CancelMouseDown();

    void AddModalWidget(Widget* widget);
    void RemoveModalWidget(Widget* widget);
    void RemoveWidget(Widget* widget) override;

    static constexpr int kKeyCount = 255;

    LumoAppBase* mApp;
    DDImage* mImage = nullptr;            // the screen image drawn into; not owned
    bool mKeyDown[kKeyCount] = {};
    int mDownButtons = 0;                 // bit 0 left, 1 right, 2 middle
    int mLastMouseX = -1;
    int mLastMouseY = -1;
    int mWidth = 0;
    int mHeight = 0;
    Rect mMouseDestRect;                  // the screen bounds
    Rect mMouseSourceRect;                // the presentation rectangle in the window
    bool mHasFocus = true;
    std::vector<Widget*> mModalStack;
};
} // namespace Lumo

#pragma once

// May include: framework/widgets, framework/media and the floors below it.

#include "framework/base/types/Rect.h"
#include "framework/widgets/WidgetContainer.h"

#include <climits>
#include <list>
#include <vector>

namespace Lumo
{
class Graphics;
class Image;
class Widget;
class WidgetHost;

// A saved modal state, restored when its widget is removed as modal.
struct ModalStackEntry
{
    Widget* mWidget = nullptr;
    Widget* mPrevBaseModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    int mPrevBelowModalAddMask = 0;
    int mPrevBelowModalRemoveMask = 0;
};

// An overlay asked for during a draw; the widget is cleared once drawn.
struct DeferredOverlay
{
    Widget* mWidget = nullptr;
    int mPriority = 0;
};

// The root of the one widget tree: it routes mouse and keyboard input with focus, capture, hover,
// popup and modal state, runs the per-tick update walk and draws the dirty top-level widgets into
// the screen image. The application owns it and feeds it queued input in application coordinates.
class WidgetManager : public WidgetContainer
{
public:
    explicit WidgetManager(WidgetHost* app);
    ~WidgetManager() override;

    static constexpr int kKeyCount = 255;

    // The update count moves only with UpdateFrame: one per tick.
    void Update() override {}
    void ForgetWidget(Widget* widget) override;
    void SetFocus(Widget* widget) override;

    int GetWidgetFlags();
    void BuildFlagState(WidgetFlagState& state);
    bool UpdateFrame();  // true when the manager itself is left dirty
    bool UpdateFrameFraction(float fraction);
    bool DrawScreen();   // true when anything was drawn

    // The topmost widget that takes the mouse at the point; local coordinates are written only on
    // a hit. The enabled form answers null when the widget hit is disabled.
    Widget* GetWidgetAt(int x, int y, int* localX = nullptr, int* localY = nullptr);
    Widget* GetEnabledWidgetAt(int x, int y, int* localX = nullptr, int* localY = nullptr);

    virtual bool AppGotFocus();
    virtual bool AppLostFocus();
    virtual bool KeyChar(char ch);
    virtual bool KeyDown(int key);
    virtual bool KeyUp(int key);
    virtual bool MouseWheel(int delta);
    // Mouse codes: 1 left, 2 left double, -1 right, -2 right double, 3 middle.
    virtual bool MouseMove(int x, int y);
    virtual bool MouseDown(int x, int y, int code);
    virtual bool MouseUp(int x, int y, int code);
    virtual bool MouseExit(int x, int y);
    void MousePosition(int x, int y);
    void MouseDrag(int x, int y);
    void RefreshMouseOver();
    // Replays mouse-ups for the buttons held on the capturing widget; returns the set it found.
    int CancelMouseDown();
    bool IsLeftButtonDown();
    void ReplayMouseUps(Widget* widget, int heldButtons);
    void MouseEnterWidget(Widget* widget);
    void MouseLeaveWidget(Widget* widget);

    void SetModalWidget(Widget* widget, int belowAddMask, int belowRemoveMask);
    void PushModal(Widget* widget, int belowAddMask, int belowRemoveMask);
    void AddModalWidget(Widget* widget);
    void RemoveModalWidget(Widget* widget);
    void DropPopupWidget();

    // The manager's size becomes dest's width plus twice its x by its height plus twice its y;
    // both rectangles are kept for scaling window mouse points to application points.
    void SetDisplayRects(const Rect& dest, const Rect& source);
    void WindowToAppCoords(int& x, int& y) const;

    void DeferOverlayDraw(Widget* widget, int priority);
    void FlushDeferredOverlays(int limit);

    Widget* mDefaultTabWidget = nullptr;
    Graphics* mCurrentGraphics = nullptr;
    WidgetHost* mApp;
    Image* mScreenImage = nullptr;  // not owned
    Widget* mPopupWidget = nullptr;
    std::vector<DeferredOverlay> mDeferredOverlays;
    int mLowestPendingPriority = INT_MAX;
    bool mAppHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mLastDownWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    int mUnfocusedAddMask = 0;
    int mUnfocusedRemoveMask = 0;
    int mBelowModalAddMask = 0;
    int mBelowModalRemoveMask = 0;
    int mDefaultBelowModalAddMask = 0;
    int mDefaultBelowModalRemoveMask = WIDGETFLAGS_ALLOW_MOUSE | WIDGETFLAGS_ALLOW_FOCUS;
    std::list<ModalStackEntry> mModalStack;  // newest last
    Rect mDestRect;    // the application's drawing area
    Rect mSourceRect;  // the window area it is shown in
    bool mMouseInWindow = false;
    int mMouseX = 0;
    int mMouseY = 0;
    int mHeldButtons = 0;  // held on the last-down widget: 1 left, 2 right, 4 middle
    int mDownButtons = 0;  // held anywhere
    int mLastInputTick = 0;
    bool mKeyDown[kKeyCount] = {};
    int mLastButtonCode = 0;  // 1 left, -1 right, 2 middle
    int mBaseFlags = WIDGETFLAGS_UPDATE | WIDGETFLAGS_DRAW | WIDGETFLAGS_CLIP | WIDGETFLAGS_ALLOW_MOUSE |
                     WIDGETFLAGS_ALLOW_FOCUS;

private:
    Widget* HitTest(WidgetContainer* container, int flags, int x, int y, int* localX, int* localY);
    Point LocalPoint(Widget* widget, int x, int y);
    // Clears the over widget, which then hears MouseLeave.
    void LeaveOverWidget();
    bool Is3D();

    // Counts the mouse input taken in, so that a handler that ran the main loop can be told.
    int mMouseInputs = 0;
};
} // namespace Lumo

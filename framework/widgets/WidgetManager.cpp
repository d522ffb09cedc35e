/*
 * Routes the application's input into the widget tree and drives the update and draw walks from
 * the root. It keeps pointers to the hovered, pressed, focused, base-modal, popup and default-tab
 * widgets, and ForgetWidget clears these when a widget leaves the tree. A mouse press captures the
 * pressed widget until every held button is released. The modal stack saves and restores the
 * base-modal widget, its below-modal masks and the focus. Drawing repaints only the dirty
 * top-level widgets, and overlays deferred by priority are drawn during the pass or after it.
 */
#include "framework/widgets/WidgetManager.h"

#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetHost.h"

namespace Lumo
{
namespace
{
constexpr int kTabKey = 9;
constexpr int kKeyControl = 17;
constexpr int kLeftBit = 1;
constexpr int kRightBit = 2;
constexpr int kMiddleBit = 4;

// Maps the signed click code to a held-button bit: any negative code is right, 3 is middle and
// anything else is left, so -2 gives the right bit and 2 the left.
int ButtonBit(int code)
{
    return code < 0 ? kRightBit : code == 3 ? kMiddleBit : kLeftBit;
}

bool InKeyTable(int key)
{
    // Keys outside the table are still delivered to the focus widget; they are just not recorded.
    return key >= 0 && key < WidgetManager::kKeyCount;
}

void ClearManagers(WidgetContainer* container)
{
    for (Widget* child : container->mWidgets)
    {
        child->mWidgetManager = nullptr;
        ClearManagers(child);
    }
}
} // namespace

WidgetManager::WidgetManager(WidgetHost* app) : mApp(app)
{
    // The root is its own manager, so AddWidget on it takes the in-tree path and the walks run,
    // since they stop without a manager.
    mWidgetManager = this;
}

WidgetManager::~WidgetManager()
{
    // Widgets still in the tree live on, detached.
    ClearManagers(this);
}

bool WidgetManager::Is3D()
{
    return mApp && mApp->Is3DAccelerated();
}

Point WidgetManager::LocalPoint(Widget* widget, int x, int y)
{
    const Point origin = widget->GetAbsolutePosition();
    return Point(x - origin.mX, y - origin.mY);
}

// ---------------------------------------------------------------------------------------------
// Flags, update and hit test

int WidgetManager::GetWidgetFlags()
{
    // While the application is unfocused, the unfocused masks are applied on top of the base
    // flags.
    return mAppHasFocus ? mBaseFlags : ApplyWidgetMasks(mBaseFlags, mUnfocusedAddMask, mUnfocusedRemoveMask);
}

void WidgetManager::BuildFlagState(WidgetFlagState& state)
{
    state.mNormal = GetWidgetFlags();
    state.mBelowModal = ApplyWidgetMasks(state.mNormal, mBelowModalAddMask, mBelowModalRemoveMask);
    // With a base modal widget, the walk starts with the below-modal word and switches to the
    // normal word when it reaches that widget.
    state.mNormalApplies = mBaseModalWidget == nullptr;
}

bool WidgetManager::UpdateFrame()
{
    WidgetFlagState state;
    BuildFlagState(state);
    // Counted before the walk; UpdateAll compares each container's last count with this to run
    // Update once per frame.
    ++mUpdateCount;
    UpdateAll(state);
    return mDirty;
}

bool WidgetManager::UpdateFrameFraction(float fraction)
{
    WidgetFlagState state;
    BuildFlagState(state);
    UpdateFractionAll(state, fraction);
    return mDirty;
}

Widget* WidgetManager::HitTest(WidgetContainer* container, int flags, int x, int y, int* localX, int* localY)
{
    flags = ApplyWidgetMasks(flags, container->mFlagAddMask, container->mFlagRemoveMask);
    bool below = false;
    // Goes front to back, since later children are in front. A child's subtree is searched before
    // the child itself, so the deepest hit wins. A hidden child, or one without mouse access,
    // hides its whole subtree.
    for (auto it = container->mWidgets.rbegin(); it != container->mWidgets.rend(); ++it)
    {
        Widget* child = *it;
        int childFlags = ApplyWidgetMasks(flags, child->mFlagAddMask, child->mFlagRemoveMask);
        // Once the base modal widget has been passed, every sibling behind it gets the below-modal
        // masks, and these carry into its subtree through the flags passed down.
        if (below)
            childFlags = ApplyWidgetMasks(childFlags, mBelowModalAddMask, mBelowModalRemoveMask);
        if ((childFlags & WIDGETFLAGS_ALLOW_MOUSE) && child->mVisible)
        {
            if (Widget* hit = HitTest(child, childFlags, x - child->mX, y - child->mY, localX, localY))
                return hit;
            if (child->mMouseVisible && child->GetInsetRect().Contains(x, y) &&
                child->IsPointVisible(x - child->mX, y - child->mY))
            {
                if (localX)
                    *localX = x - child->mX;
                if (localY)
                    *localY = y - child->mY;
                return child;
            }
        }
        if (child == mBaseModalWidget)
            below = true;
    }
    return nullptr;
}

Widget* WidgetManager::GetWidgetAt(int x, int y, int* localX, int* localY)
{
    return HitTest(this, GetWidgetFlags(), x, y, localX, localY);
}

Widget* WidgetManager::GetEnabledWidgetAt(int x, int y, int* localX, int* localY)
{
    int hitX = 0;
    int hitY = 0;
    Widget* widget = GetWidgetAt(x, y, &hitX, &hitY);
    // A disabled widget still catches the hit, so nothing behind it is returned either.
    if (!widget || widget->mDisabled)
        return nullptr;
    if (localX)
        *localX = hitX;
    if (localY)
        *localY = hitY;
    return widget;
}

// ---------------------------------------------------------------------------------------------
// References and focus

void WidgetManager::ForgetWidget(Widget* widget)
{
    if (mOverWidget == widget)
        LeaveOverWidget();
    // A pressed widget that leaves is sent releases for its held buttons, so it is never left
    // pressed.
    if (mLastDownWidget == widget)
    {
        mLastDownWidget = nullptr;
        ReplayMouseUps(widget, mHeldButtons);
        mHeldButtons = 0;
    }
    if (mFocusWidget == widget)
    {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    if (mBaseModalWidget == widget)
        mBaseModalWidget = nullptr;
    // Not in the hand-over list, but a leaving widget must leave nothing that points at it.
    if (mPopupWidget == widget)
        mPopupWidget = nullptr;
    if (mDefaultTabWidget == widget)
        mDefaultTabWidget = nullptr;
    // Overlay entries are nulled rather than erased, since FlushDeferredOverlays walks the list by
    // index.
    for (DeferredOverlay& overlay : mDeferredOverlays)
        if (overlay.mWidget == widget)
            overlay.mWidget = nullptr;
}

void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == mFocusWidget)
        return;
    if (mFocusWidget)
        mFocusWidget->LostFocus();
    // A widget outside this tree, or null, leaves no focus widget; while the application is
    // unfocused, GotFocus waits for AppGotFocus.
    if (widget && widget->mWidgetManager == this)
    {
        mFocusWidget = widget;
        if (mAppHasFocus)
            widget->GotFocus();
    }
    else
    {
        mFocusWidget = nullptr;
    }
}

bool WidgetManager::AppGotFocus()
{
    if (mAppHasFocus)
        return true;
    mAppHasFocus = true;
    if (mFocusWidget)
        mFocusWidget->GotFocus();
    return true;
}

bool WidgetManager::AppLostFocus()
{
    if (!mAppHasFocus)
        return true;
    mDownButtons = 0;
    // Each held key gets a KeyUp, so the focus widget sees every release; held mouse buttons keep
    // their capture, and only the physical button state is cleared.
    for (int key = 0; key < kKeyCount; ++key)
        if (mKeyDown[key])
            KeyUp(key);
    mAppHasFocus = false;
    if (mFocusWidget)
        mFocusWidget->LostFocus();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool WidgetManager::KeyDown(int key)
{
    mLastInputTick = mUpdateCount;
    if (InKeyTable(key))
        mKeyDown[key] = true;
    if (mFocusWidget)
        mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int key)
{
    mLastInputTick = mUpdateCount;
    if (InKeyTable(key))
        mKeyDown[key] = false;
    // A Tab release while Control is held goes nowhere; its character goes to the default tab
    // widget in KeyChar.
    if (key == kTabKey && mKeyDown[kKeyControl])
        return true;
    if (mFocusWidget)
        mFocusWidget->KeyUp(key);
    return true;
}

bool WidgetManager::KeyChar(char ch)
{
    mLastInputTick = mUpdateCount;
    // Control+Tab goes to the default tab widget instead of the focused one, and is dropped when
    // there is none.
    if (ch == kTabKey && mKeyDown[kKeyControl])
    {
        if (mDefaultTabWidget)
            mDefaultTabWidget->KeyChar(static_cast<char>(kTabKey));
        return true;
    }
    if (mFocusWidget)
        mFocusWidget->KeyChar(ch);
    return true;
}

bool WidgetManager::MouseWheel(int delta)
{
    mLastInputTick = mUpdateCount;
    if (mFocusWidget)
        mFocusWidget->MouseWheel(delta);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void WidgetManager::MouseEnterWidget(Widget* widget)
{
    widget->mIsOver = true;
    widget->MouseEnter();
    if (widget->mHandCursor)
        widget->ShowHandCursor(true);
}

void WidgetManager::MouseLeaveWidget(Widget* widget)
{
    widget->mIsOver = false;
    widget->MouseLeave();
    if (widget->mHandCursor)
        widget->ShowHandCursor(false);
}

void WidgetManager::LeaveOverWidget()
{
    if (Widget* old = mOverWidget)
    {
        // Cleared before the callback, so a nested call from MouseLeave does not send a second
        // leave.
        mOverWidget = nullptr;
        MouseLeaveWidget(old);
    }
}

void WidgetManager::MousePosition(int x, int y)
{
    const bool moved = x != mMouseX || y != mMouseY;
    mMouseX = x;
    mMouseY = y;
    int localX = 0;
    int localY = 0;
    Widget* hit = GetEnabledWidgetAt(x, y, &localX, &localY);
    // A newly entered widget gets MouseMove even when the pointer did not move; the same widget
    // gets it only after a move.
    if (hit != mOverWidget)
    {
        LeaveOverWidget();
        mOverWidget = hit;
        if (hit)
        {
            MouseEnterWidget(hit);
            hit->MouseMove(localX, localY);
        }
    }
    else if (hit && moved)
    {
        hit->MouseMove(localX, localY);
    }
}

void WidgetManager::RefreshMouseOver()
{
    // During a press, the hover only follows the pressed widget and is dropped once the pointer no
    // longer lies over it; otherwise the hit test runs again at the last position.
    if (mLastDownWidget)
    {
        if (mOverWidget && GetEnabledWidgetAt(mMouseX, mMouseY) != mLastDownWidget)
            LeaveOverWidget();
        return;
    }
    if (mMouseInWindow)
        MousePosition(mMouseX, mMouseY);
}

bool WidgetManager::MouseMove(int x, int y)
{
    mLastInputTick = mUpdateCount;
    ++mMouseInputs;
    if (mHeldButtons)
    {
        MouseDrag(x, y);
    }
    else
    {
        mMouseInWindow = true;
        MousePosition(x, y);
    }
    return true;
}

bool WidgetManager::MouseExit(int x, int y)
{
    mLastInputTick = mUpdateCount;
    ++mMouseInputs;
    mMouseInWindow = false;
    LeaveOverWidget();
    return true;
}

bool WidgetManager::MouseDown(int x, int y, int code)
{
    mLastInputTick = mUpdateCount;
    ++mMouseInputs;
    const int bit = ButtonBit(code);
    mDownButtons |= bit;
    MousePosition(x, y);
    if (mPopupWidget && !mPopupWidget->Contains(x, y))
        DropPopupWidget();
    // A press while another button is held goes to the widget that already has the capture.
    Widget* widget = mLastDownWidget ? mLastDownWidget : GetEnabledWidgetAt(x, y);
    mHeldButtons |= bit;
    // The click count is dropped: -2 becomes -1, 3 becomes 2 and 2 becomes 1.
    mLastButtonCode = code < 0 ? -1 : code == 3 ? 2 : 1;
    mLastDownWidget = widget;
    // A press on no widget still adds to the held set; the release or CancelMouseDown clears it.
    if (!widget)
        return true;
    if (widget->WantsFocus())
        SetFocus(widget);
    widget->mIsDown = true;
    const Point local = LocalPoint(widget, x, y);
    widget->MouseDown(local.mX, local.mY, code);
    return true;
}

bool WidgetManager::MouseUp(int x, int y, int code)
{
    mLastInputTick = mUpdateCount;
    const int input = ++mMouseInputs;
    const int bit = ButtonBit(code);
    mDownButtons &= ~bit;
    if (Widget* widget = mLastDownWidget; widget && (mHeldButtons & bit))
    {
        mHeldButtons &= ~bit;
        // The capture ends only when the last held button is released.
        if (mHeldButtons == 0)
            mLastDownWidget = nullptr;
        widget->mIsDown = false;
        const Point local = LocalPoint(widget, x, y);
        widget->MouseUp(local.mX, local.mY, code);
    }
    else
    {
        // Releasing a button the captured widget never saw only clears its bit.
        mHeldButtons &= ~bit;
    }
    // A click whose handler waited for a dialog ran the main loop, which took in later mouse
    // input: where that left the mouse stands, not where this release was.
    if (input != mMouseInputs)
    {
        if (mMouseInWindow)
            MousePosition(mMouseX, mMouseY);
        return true;
    }
    MousePosition(x, y);
    return true;
}

void WidgetManager::MouseDrag(int x, int y)
{
    mLastInputTick = mUpdateCount;
    mMouseInWindow = true;
    mMouseX = x;
    mMouseY = y;
    if (mOverWidget != mLastDownWidget)
        LeaveOverWidget();
    Widget* capture = mLastDownWidget;
    if (!capture)
        return;
    const Point local = LocalPoint(capture, x, y);
    capture->MouseDrag(local.mX, local.mY);
    // The drag may have ended the capture.
    if (capture != mLastDownWidget)
        return;
    // The hover follows the capture alone: the pressed widget is entered again when the pointer
    // returns over it and left when the pointer is elsewhere.
    Widget* hit = GetEnabledWidgetAt(x, y);
    if (hit == capture)
    {
        if (!mOverWidget)
        {
            mOverWidget = capture;
            MouseEnterWidget(capture);
        }
    }
    else
    {
        LeaveOverWidget();
    }
}

void WidgetManager::ReplayMouseUps(Widget* widget, int heldButtons)
{
    // Left, right and middle in that order, for the buttons in the held set, each at the last
    // known pointer position.
    static const int kCodes[] = {1, -1, 3};
    const Point local = LocalPoint(widget, mMouseX, mMouseY);
    for (int code : kCodes)
    {
        if (heldButtons & ButtonBit(code))
        {
            widget->mIsDown = false;
            widget->MouseUp(local.mX, local.mY, code);
        }
    }
}

int WidgetManager::CancelMouseDown()
{
    const int held = mHeldButtons;
    if (Widget* widget = mLastDownWidget; widget && held)
    {
        mLastDownWidget = nullptr;
        ReplayMouseUps(widget, held);
    }
    // Also a press that landed on no widget: its release may never come, and a held set left
    // behind would turn every later move into a drag.
    mHeldButtons = 0;
    return held;
}

bool WidgetManager::IsLeftButtonDown()
{
    // The physical button state, kept apart from the capture; losing application focus clears it.
    return (mDownButtons & kLeftBit) != 0;
}

// ---------------------------------------------------------------------------------------------
// Modal stack and popup

void WidgetManager::SetModalWidget(Widget* widget, int belowAddMask, int belowRemoveMask)
{
    mBaseModalWidget = widget;
    mBelowModalAddMask = belowAddMask;
    mBelowModalRemoveMask = belowRemoveMask;
    // IsBelow holds when a widget comes before the modal one in pre-order, that is, behind it.
    // Hover and capture behind the modal widget are dropped when it takes mouse access away from
    // them.
    if (belowRemoveMask & WIDGETFLAGS_ALLOW_MOUSE)
    {
        if (mOverWidget && IsBelow(mOverWidget, widget))
            LeaveOverWidget();
        if (Widget* down = mLastDownWidget; down && IsBelow(down, widget))
        {
            mLastDownWidget = nullptr;
            const int held = mHeldButtons;
            mHeldButtons = 0;
            ReplayMouseUps(down, held);
        }
    }
    if (belowRemoveMask & WIDGETFLAGS_ALLOW_FOCUS)
    {
        if (Widget* focus = mFocusWidget; focus && IsBelow(focus, widget))
        {
            mFocusWidget = nullptr;
            focus->LostFocus();
        }
    }
}

void WidgetManager::PushModal(Widget* widget, int belowAddMask, int belowRemoveMask)
{
    ModalStackEntry entry;
    entry.mWidget = widget;
    entry.mPrevBaseModalWidget = mBaseModalWidget;
    // The entry keeps what restoring needs; RemoveWidgetReferences nulls its previous modal and
    // focus pointers when those widgets leave the tree.
    entry.mPrevFocusWidget = mFocusWidget;
    entry.mPrevBelowModalAddMask = mBelowModalAddMask;
    entry.mPrevBelowModalRemoveMask = mBelowModalRemoveMask;
    mModalStack.push_back(entry);
    SetModalWidget(widget, belowAddMask, belowRemoveMask);
}

void WidgetManager::AddModalWidget(Widget* widget)
{
    PushModal(widget, mDefaultBelowModalAddMask, mDefaultBelowModalRemoveMask);
}

void WidgetManager::RemoveModalWidget(Widget* widget)
{
    // Only the top of the stack can be removed; any other call does nothing.
    if (mModalStack.empty() || mModalStack.back().mWidget != widget)
        return;
    while (!mModalStack.empty())
    {
        // With entries A, B (previous A) and C (previous B), and B gone from the tree, removing C
        // restores null and goes on, then restores A from B's entry.
        const ModalStackEntry entry = mModalStack.back();
        SetModalWidget(entry.mPrevBaseModalWidget, entry.mPrevBelowModalAddMask, entry.mPrevBelowModalRemoveMask);
        // Focus comes back only when nothing else has taken it in the meantime.
        if (!mFocusWidget && entry.mPrevFocusWidget)
        {
            mFocusWidget = entry.mPrevFocusWidget;
            mFocusWidget->GotFocus();
        }
        mModalStack.pop_back();
        // A null previous modal is either the bottom of the stack or a modal that left the tree,
        // whose entry goes with this one.
        if (mBaseModalWidget || mModalStack.empty())
            break;
    }
}

void WidgetManager::DropPopupWidget()
{
    if (Widget* popup = mPopupWidget)
    {
        // Cleared before removal, so ForgetWidget finds nothing during RemoveWidget; only a direct
        // child of the root is removed.
        mPopupWidget = nullptr;
        RemoveWidget(popup);
    }
}

// ---------------------------------------------------------------------------------------------
// Display rectangles

void WidgetManager::SetDisplayRects(const Rect& dest, const Rect& source)
{
    mDestRect = dest;
    mSourceRect = source;
    // The destination origin is taken as a margin on both sides: dest (80, 0, 640, 480) gives a
    // width of 800 and a height of 480.
    mWidth = dest.mWidth + 2 * dest.mX;
    mHeight = dest.mHeight + 2 * dest.mY;
}

void WidgetManager::WindowToAppCoords(int& x, int& y) const
{
    // Before the display is set up there is nothing to scale by.
    if (mSourceRect.mWidth == 0 || mSourceRect.mHeight == 0)
        return;
    // Scales from the source rectangle to the destination rectangle, multiplying before the
    // integer division. With source (0, 0, 400, 300), dest (80, 0, 640, 480) and x 200, the result
    // is 200 * 640 / 400 + 80 = 400.
    x = (x - mSourceRect.mX) * mDestRect.mWidth / mSourceRect.mWidth + mDestRect.mX;
    y = (y - mSourceRect.mY) * mDestRect.mHeight / mSourceRect.mHeight + mDestRect.mY;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void WidgetManager::DeferOverlayDraw(Widget* widget, int priority)
{
    mDeferredOverlays.push_back(DeferredOverlay{widget, priority});
    if (priority < mLowestPendingPriority)
        mLowestPendingPriority = priority;
}

void WidgetManager::FlushDeferredOverlays(int limit)
{
    const bool is3D = Is3D();
    // Each round draws, in queue order, the entries at the lowest pending priority and finds the
    // next lowest; drawn entries are nulled so later rounds skip them.
    for (;;)
    {
        const int current = mLowestPendingPriority;
        int next = INT_MAX;
        // By index: an overlay may queue another while it draws.
        for (size_t i = 0; i < mDeferredOverlays.size(); ++i)
        {
            Widget* widget = mDeferredOverlays[i].mWidget;
            const int priority = mDeferredOverlays[i].mPriority;
            if (!widget)
                continue;
            if (priority != current)
            {
                if (priority < next)
                    next = priority;
                continue;
            }
            mDeferredOverlays[i].mWidget = nullptr;
            // Outside a draw pass there is no screen Graphics, and the entry is dropped.
            if (!mCurrentGraphics)
                continue;
            Graphics g(*mCurrentGraphics);
            // Screen coordinates are shifted by the destination origin, as in DrawScreen, then
            // moved to the widget's position.
            g.Translate(-mDestRect.mX, -mDestRect.mY);
            const Point origin = widget->GetAbsolutePosition();
            g.Translate(origin.mX, origin.mY);
            g.SetFastStretch(!is3D);
            g.SetLinearBlend(is3D);
            widget->DrawOverlayAt(&g, priority);
        }
        mLowestPendingPriority = next;
        if (next == INT_MAX)
        {
            mDeferredOverlays.clear();
            return;
        }
        // Priorities at or above the limit wait for the container with that priority, or for the
        // final flush.
        if (next >= limit)
            return;
    }
}

bool WidgetManager::DrawScreen()
{
    WidgetFlagState state;
    BuildFlagState(state);
    // Anything queued outside a draw pass is dropped here.
    mLowestPendingPriority = INT_MAX;
    mDeferredOverlays.clear();

    bool anyDirty = false;
    for (Widget* child : mWidgets)
        anyDirty = anyDirty || child->mDirty;
    // An idle frame: overlays are queued only by widgets that draw, so there is nothing at all.
    if (!anyDirty)
        return false;

    Graphics screen(mScreenImage);
    mCurrentGraphics = &screen;
    DDImage* ddImage = dynamic_cast<DDImage*>(mScreenImage);
    // A DDImage screen stays locked for the whole pass; other images are drawn without locking.
    const bool locked = ddImage && ddImage->LockSurface();

    bool drawn = false;
    Graphics shifted(screen);
    shifted.Translate(-mDestRect.mX, -mDestRect.mY);
    const bool is3D = Is3D();
    for (Widget* child : mWidgets)
    {
        // The switch comes before the dirty test, so a clean base modal widget still switches the
        // word for the widgets in front of it.
        if (child == mBaseModalWidget)
            state.mNormalApplies = true;
        if (!child->mDirty || !child->mVisible)
            continue;
        Graphics g(shifted);
        g.SetFastStretch(!is3D);
        g.SetLinearBlend(is3D);
        g.Translate(child->mX, child->mY);
        child->DrawAll(state, &g);
        drawn = true;
        child->mDirty = false;
    }
    // All remaining priorities are drawn on top of everything.
    FlushDeferredOverlays(INT_MAX);

    if (locked)
        ddImage->UnlockSurface();
    mCurrentGraphics = nullptr;
    return drawn;
}
} // namespace Lumo

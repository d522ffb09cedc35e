#pragma once

#include "framework/base/types/Rect.h"

#include <list>

namespace Lumo
{
class Graphics;
class Widget;
class WidgetManager;

// The bits that walks pass down the tree.
enum WidgetFlags
{
    WIDGETFLAGS_UPDATE = 0x01,
    WIDGETFLAGS_MARK_DIRTY = 0x02,
    WIDGETFLAGS_DRAW = 0x04,
    WIDGETFLAGS_CLIP = 0x08,
    WIDGETFLAGS_ALLOW_MOUSE = 0x10,
    WIDGETFLAGS_ALLOW_FOCUS = 0x20,
};

// Carried down one walk. Widgets drawn before the base-modal widget go by the below-modal word;
// the walk switches to the normal word when it reaches that widget and stays there.
struct WidgetFlagState
{
    int mNormal = 0;
    int mBelowModal = 0;
    bool mNormalApplies = true;

    int InForce() const { return mNormalApplies ? mNormal : mBelowModal; }
};

// A rectangle with ordered children. It implements the update, draw and dirty-marking walks of
// the tree; children are not owned (RemoveAllWidgets with delete is the one exception).
class WidgetContainer
{
public:
    WidgetContainer();
    virtual ~WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual Rect GetRect();
    virtual bool Intersects(WidgetContainer* other);
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(Widget* widget);
    virtual void ForgetWidget(Widget* widget) {}
    virtual void RemoveAllWidgets(bool doDelete = false, bool recursive = false);
    virtual void SetFocus(Widget* widget) {}
    // Pre-order over the descendants: whether a is met before b; false when neither is found.
    virtual bool IsBelow(Widget* a, Widget* b);
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* child);
    virtual void BringToBack(Widget* child);
    virtual void PutBehind(Widget* child, Widget* reference);
    virtual void PutInFront(Widget* child, Widget* reference);
    virtual Point GetAbsolutePosition();
    virtual void MarkChildDirty(Widget* child);
    virtual void MarkDirty();
    virtual void MarkChildDirtyFull(Widget* child);
    virtual void MarkDirtyFull();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateAll(WidgetFlagState& state);
    virtual void UpdateFraction(float fraction) {}
    virtual void UpdateFractionAll(WidgetFlagState& state, float fraction);
    virtual void Draw(Graphics* g) {}
    virtual void DrawAll(WidgetFlagState& state, Graphics* g);
    virtual void SystemColorsChangedAll();
    virtual void SystemColorsChanged() {}

    // Keeps the children sorted by ascending z-order, as close to the hint as that allows.
    void InsertByZOrder(std::list<Widget*>::iterator hint, Widget* widget);
    // Run on a widget leaving the manager's tree: afterwards no manager state points at it or at
    // anything below it.
    void RemoveWidgetReferences();

    std::list<Widget*> mWidgets;
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    // Removal-safe cursor of the update walks: a removal or move of the child under it steps it on
    // and sets the skip flag, so the walk neither skips nor repeats a sibling.
    bool mSkipStep = false;
    std::list<Widget*>::iterator mCursor;
    int mLastUpdateCount = 0;
    int mUpdateCount = 0;
    bool mDirty = false;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mHasAlpha = false;
    bool mClip = true;
    int mFlagAddMask = 0;
    int mFlagRemoveMask = 0;
    int mPriority = 0;
    int mZOrder = 0;

protected:
    Widget* AsWidget();

private:
    // Takes the child out of the list, stepping the walk's cursor on when it points at it.
    std::list<Widget*>::iterator Unlink(std::list<Widget*>::iterator it);
    std::list<Widget*>::iterator Find(Widget* widget);
    void Reorder(Widget* child, std::list<Widget*>::iterator hint);
    // MarkChildDirty on every visible child from there on that overlaps the given one.
    void MarkOverlapping(std::list<Widget*>::iterator from, Widget* child);
    bool FindBelow(Widget* a, Widget* b, bool& found);
    template <typename Visit>
    void WalkChildren(WidgetFlagState& state, Visit visit);
};

inline int ApplyWidgetMasks(int flags, int addMask, int removeMask)
{
    return (flags | addMask) & ~removeMask;
}

// Applies a level's masks to both words for the life of the level.
class ScopedWidgetFlags
{
public:
    ScopedWidgetFlags(WidgetFlagState& state, int addMask, int removeMask)
        : mState(state), mNormal(state.mNormal), mBelowModal(state.mBelowModal)
    {
        state.mNormal = ApplyWidgetMasks(state.mNormal, addMask, removeMask);
        state.mBelowModal = ApplyWidgetMasks(state.mBelowModal, addMask, removeMask);
    }
    ~ScopedWidgetFlags()
    {
        mState.mNormal = mNormal;
        mState.mBelowModal = mBelowModal;
    }
    ScopedWidgetFlags(const ScopedWidgetFlags&) = delete;
    ScopedWidgetFlags& operator=(const ScopedWidgetFlags&) = delete;

private:
    WidgetFlagState& mState;
    int mNormal;
    int mBelowModal;
};
} // namespace Lumo

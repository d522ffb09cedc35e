/*
 * Keeps each container's children in a list sorted by z-order, later entries in front, and runs
 * the walks that update, draw and mark the tree dirty. A widget joins the manager's tree through
 * AddWidget, which hands the manager pointer down the subtree and calls AddedToManager.
 * RemoveWidget first runs RemoveWidgetReferences, so that no manager state or modal entry still
 * points into the subtree, and only then unlinks the widget. Update walks step through the
 * children with a cursor stored on the container, so a child may be removed while it is being
 * visited. Dirty marks climb to the root, and there they spread to the overlapping top-level
 * siblings.
 */
#include "framework/widgets/WidgetContainer.h"

#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

#include <algorithm>

namespace Lumo
{
WidgetContainer::WidgetContainer() : mCursor(mWidgets.end()) {}

WidgetContainer::~WidgetContainer()
{
    // Children outlive a container destroyed under them: they are detached, not deleted.
    for (Widget* child : mWidgets)
        child->mParent = nullptr;
}

Widget* WidgetContainer::AsWidget()
{
    // Only the manager is a container without being a widget, and it never has a parent.
    return static_cast<Widget*>(this);
}

Rect WidgetContainer::GetRect()
{
    return Rect(mX, mY, mWidth, mHeight);
}

bool WidgetContainer::Intersects(WidgetContainer* other)
{
    return GetRect().Intersects(other->GetRect());
}

std::list<Widget*>::iterator WidgetContainer::Find(Widget* widget)
{
    return std::find(mWidgets.begin(), mWidgets.end(), widget);
}

// Erasing the child under the cursor moves the cursor to the next sibling and sets the skip flag,
// so WalkChildren visits that sibling next instead of stepping past it. For example, with A, B, C
// and the cursor on B, removing B leaves the cursor on C.
std::list<Widget*>::iterator WidgetContainer::Unlink(std::list<Widget*>::iterator it)
{
    if (it == mCursor)
    {
        mCursor = mWidgets.erase(it);
        mSkipStep = true;
        return mCursor;
    }
    return mWidgets.erase(it);
}

// Steps forward from the hint past lower z-orders, then, if it stopped at the end or at a higher
// z-order, back past any higher ones. With z-orders 0, 1, 1, 2 and a new z of 1, an end hint
// inserts before the 2 (after the equal ones) and a begin hint inserts before the first 1.
void WidgetContainer::InsertByZOrder(std::list<Widget*>::iterator hint, Widget* widget)
{
    const int z = widget->mZOrder;
    auto it = hint;
    while (it != mWidgets.end() && (*it)->mZOrder < z)
        ++it;
    if (it == mWidgets.end() || ((*it)->mZOrder > z && it != mWidgets.begin()))
    {
        while (it != mWidgets.begin() && (*std::prev(it))->mZOrder > z)
            --it;
    }
    mWidgets.insert(it, widget);
}

void WidgetContainer::AddWidget(Widget* widget)
{
    if (!widget || HasWidget(widget))
        return;
    InsertByZOrder(mWidgets.end(), widget);
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    // Only inside a tree: the subtree learns its manager, its whole area is repainted and the
    // hovered widget is found again for the new layout.
    if (mWidgetManager)
    {
        widget->AddedToManager(mWidgetManager);
        widget->MarkDirtyFull();
        mWidgetManager->RefreshMouseOver();
    }
    MarkDirty();
}

void WidgetContainer::RemoveWidget(Widget* widget)
{
    auto it = Find(widget);
    if (it == mWidgets.end())
        return;
    // Runs while the parent link is still set, so the area marking done in RemoveWidgetReferences
    // still reaches this container and its siblings.
    widget->RemoveWidgetReferences();
    widget->mParent = nullptr;
    // The clean-up may have called out and changed the list; look again.
    it = Find(widget);
    if (it != mWidgets.end())
        Unlink(it);
}

bool WidgetContainer::HasWidget(Widget* widget)
{
    return Find(widget) != mWidgets.end();
}

void WidgetContainer::RemoveWidgetReferences()
{
    WidgetManager* manager = mWidgetManager;
    if (!manager)
        return;
    for (Widget* child : mWidgets)
        child->RemoveWidgetReferences();
    Widget* self = AsWidget();
    manager->ForgetWidget(self);
    // Modal entries keep null in place of the widget; RemoveModalWidget treats a null previous
    // modal as an entry to pop through.
    for (ModalStackEntry& entry : manager->mModalStack)
    {
        if (entry.mPrevBaseModalWidget == self)
            entry.mPrevBaseModalWidget = nullptr;
        if (entry.mPrevFocusWidget == self)
            entry.mPrevFocusWidget = nullptr;
    }
    RemovedFromManager(manager);
    // Called on the widget itself, this climbs through its parent, which repaints what the widget
    // covered among its siblings.
    MarkChildDirtyFull(self);
    mWidgetManager = nullptr;
}

void WidgetContainer::RemoveAllWidgets(bool doDelete, bool recursive)
{
    while (!mWidgets.empty())
    {
        Widget* child = mWidgets.front();
        RemoveWidget(child);
        if (recursive)
            child->RemoveAllWidgets(doDelete, recursive);
        if (doDelete)
            delete child;
    }
}

// The pre-order search behind IsBelow: found turns true at the first of a or b that is met, and
// the result is whether that one was a. A subtree that holds neither leaves found false, and the
// search goes on with the next sibling.
bool WidgetContainer::FindBelow(Widget* a, Widget* b, bool& found)
{
    for (Widget* child : mWidgets)
    {
        if (child == a || child == b)
        {
            found = true;
            return child == a;
        }
        const bool below = child->FindBelow(a, b, found);
        if (found)
            return below;
    }
    return false;
}

bool WidgetContainer::IsBelow(Widget* a, Widget* b)
{
    bool found = false;
    return FindBelow(a, b, found);
}

void WidgetContainer::MarkAllDirty()
{
    MarkDirty();
    for (Widget* child : mWidgets)
    {
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

void WidgetContainer::Reorder(Widget* child, std::list<Widget*>::iterator hint)
{
    InsertByZOrder(hint, child);
    child->OrderChanged();
}

void WidgetContainer::BringToFront(Widget* child)
{
    auto it = Find(child);
    if (it == mWidgets.end())
        return;
    Unlink(it);
    // Z-order still wins over the move: the child goes only to the front of the siblings with its
    // own z-order, and BringToBack puts it at their back.
    Reorder(child, mWidgets.end());
}

void WidgetContainer::BringToBack(Widget* child)
{
    auto it = Find(child);
    if (it == mWidgets.end())
        return;
    Unlink(it);
    Reorder(child, mWidgets.begin());
}

void WidgetContainer::PutBehind(Widget* child, Widget* reference)
{
    auto it = Find(child);
    if (it == mWidgets.end() || child == reference)
        return;
    Unlink(it);
    // A reference not in this list gives an end hint, which makes this act like BringToFront.
    Reorder(child, Find(reference));
}

void WidgetContainer::PutInFront(Widget* child, Widget* reference)
{
    auto it = Find(child);
    if (it == mWidgets.end() || child == reference)
        return;
    Unlink(it);
    auto hint = Find(reference);
    if (hint != mWidgets.end())
        ++hint;
    Reorder(child, hint);
}

Point WidgetContainer::GetAbsolutePosition()
{
    Point position(mX, mY);
    for (WidgetContainer* up = mParent; up; up = up->mParent)
    {
        position.mX += up->mX;
        position.mY += up->mY;
    }
    return position;
}

void WidgetContainer::MarkChildDirty(Widget* child)
{
    // An already dirty child stops here, which also ends the back-and-forth marking between
    // overlapping siblings.
    if (child->mDirty)
        return;
    MarkDirty();
    child->mDirty = true;
    // Only a container without a parent, the root of a tree, spreads a mark to overlapping
    // siblings; nested levels just climb.
    if (mParent)
        return;
    // A translucent child shows what lies beneath it, so the siblings below it are marked as well.
    if (child->mHasAlpha)
    {
        MarkChildDirtyFull(child);
        return;
    }
    auto it = Find(child);
    if (it != mWidgets.end())
        MarkOverlapping(std::next(it), child);
}

void WidgetContainer::MarkOverlapping(std::list<Widget*>::iterator from, Widget* child)
{
    for (auto it = from; it != mWidgets.end(); ++it)
    {
        Widget* above = *it;
        if (above->mVisible && above->Intersects(child))
            MarkChildDirty(above);
    }
}

void WidgetContainer::MarkDirty()
{
    if (mParent)
        mParent->MarkChildDirty(AsWidget());
    else
        mDirty = true;
}

void WidgetContainer::MarkChildDirtyFull(Widget* child)
{
    MarkDirtyFull();
    child->mDirty = true;
    if (mParent)
        return;
    auto at = Find(child);
    if (at == mWidgets.end())
        return;

    // Below: down to the first opaque sibling that covers the whole area, which alone repaints it.
    const Rect area = child->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
    for (auto it = std::make_reverse_iterator(at); it != mWidgets.rend(); ++it)
    {
        Widget* below = *it;
        if (!below->mVisible)
            continue;
        const Rect cover = below->GetRect();
        if (!below->mHasTransparencies && !below->mHasAlpha && cover.Contains(area.mX, area.mY) &&
            cover.Contains(area.mX + area.mWidth - 1, area.mY + area.mHeight - 1))
        {
            below->MarkDirty();
            break;
        }
        if (below->Intersects(child))
            MarkChildDirty(below);
    }
    // Starting at the child itself does no harm: it is already dirty, so its own MarkChildDirty
    // returns at once.
    MarkOverlapping(at, child);
}

void WidgetContainer::MarkDirtyFull()
{
    if (mParent)
        mParent->MarkChildDirtyFull(AsWidget());
    else
        mDirty = true;
}

void WidgetContainer::AddedToManager(WidgetManager* manager)
{
    for (Widget* child : mWidgets)
    {
        child->mWidgetManager = manager;
        child->AddedToManager(manager);
    }
    MarkDirty();
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager)
{
    for (Widget* child : mWidgets)
    {
        manager->ForgetWidget(child);
        child->RemovedFromManager(manager);
        child->mWidgetManager = nullptr;
    }
    if (manager->mPopupWidget == this)
        manager->mPopupWidget = nullptr;
}

void WidgetContainer::Update()
{
    ++mUpdateCount;
}

template <typename Visit>
void WidgetContainer::WalkChildren(WidgetFlagState& state, Visit visit)
{
    mCursor = mWidgets.begin();
    // A child's update may take this container out of the tree; the walk ends there.
    while (mWidgetManager && mCursor != mWidgets.end())
    {
        mSkipStep = false;
        Widget* child = *mCursor;
        // ScopedWidgetFlags does not undo this switch, so it holds for the rest of the whole walk,
        // deeper levels included.
        if (child == mWidgetManager->mBaseModalWidget)
            state.mNormalApplies = true;
        visit(child);
        if (!mSkipStep)
            ++mCursor;
    }
    mSkipStep = true;
}

void WidgetContainer::UpdateAll(WidgetFlagState& state)
{
    ScopedWidgetFlags scope(state, mFlagAddMask, mFlagRemoveMask);
    const int flags = state.InForce();
    if (flags & WIDGETFLAGS_MARK_DIRTY)
        MarkDirty();
    if (!mWidgetManager)
        return;
    // The counter check runs Update at most once per manager frame, however often the walk reaches
    // the container.
    if ((flags & WIDGETFLAGS_UPDATE) && mLastUpdateCount != mWidgetManager->mUpdateCount)
    {
        mLastUpdateCount = mWidgetManager->mUpdateCount;
        Update();
    }
    WalkChildren(state, [&state](Widget* child) { child->UpdateAll(state); });
}

void WidgetContainer::UpdateFractionAll(WidgetFlagState& state, float fraction)
{
    ScopedWidgetFlags scope(state, mFlagAddMask, mFlagRemoveMask);
    if (state.InForce() & WIDGETFLAGS_UPDATE)
        UpdateFraction(fraction);
    WalkChildren(state, [&state, fraction](Widget* child) { child->UpdateFractionAll(state, fraction); });
}

void WidgetContainer::DrawAll(WidgetFlagState& state, Graphics* g)
{
    // Overlays deferred with a priority below this container's are drawn first, so they end up
    // beneath it.
    if (mWidgetManager && mWidgetManager->mLowestPendingPriority < mPriority)
        mWidgetManager->FlushDeferredOverlays(mPriority);

    ScopedWidgetFlags scope(state, mFlagAddMask, mFlagRemoveMask);
    const int flags = state.InForce();
    if (mClip && (flags & WIDGETFLAGS_CLIP))
        g->ClipRect(0, 0, mWidth, mHeight);

    if (mWidgets.empty())
    {
        if (flags & WIDGETFLAGS_DRAW)
            Draw(g);
        return;
    }

    if (flags & WIDGETFLAGS_DRAW)
    {
        // The saved state keeps whatever Draw changes in the Graphics out of the copies the
        // children get.
        GraphicsStateScope saved(g);
        Draw(g);
    }
    Widget* baseModal = mWidgetManager ? mWidgetManager->mBaseModalWidget : nullptr;
    for (Widget* child : mWidgets)
    {
        if (!child->mVisible)
            continue;
        if (child == baseModal)
            state.mNormalApplies = true;
        Graphics childGraphics(*g);
        childGraphics.Translate(child->mX, child->mY);
        child->DrawAll(state, &childGraphics);
        // Below the root, every visible child is drawn whatever its dirty flag; only DrawScreen
        // skips clean top-level ones.
        child->mDirty = false;
    }
}

void WidgetContainer::SystemColorsChangedAll()
{
    SystemColorsChanged();
    for (Widget* child : mWidgets)
        child->SystemColorsChangedAll();
}
} // namespace Lumo

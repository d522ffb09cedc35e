/*
 * Lays out, scrolls and draws the editor's inspector rows. PropertiesPane keeps a flat vector of
 * row records; each record holds a handle to its row and its children's indices, and top rows are
 * listed separately. Relayout drives everything. GetNameColumnWidth places the expanded rows
 * depth-first into PaneContent, stamping each placed widget with the current layout pass.
 * RemoveUnplaced then drops whatever that pass did not reach, and the scrollbar, content and pane
 * are sized from the total height. Scrolling only moves PaneContent, and PaneContent skips drawing
 * the rows outside the clip.
 */
#include "editor/PropertiesPane.h"

#include "editor/EditorShell.h"
#include "editor/ToolDock.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/ScrollbarWidget.h"

#include <algorithm>

namespace KorvoEdit
{
namespace
{
// Horizontal step per nesting level, and the x of every top row.
constexpr int kIndent = 15;
constexpr int kMinRowWidth = 175;
// The pane is this much wider than its rows, to leave room for the scrollbar.
constexpr int kScrollbarWidth = 15;
} // namespace

CollapseButton::CollapseButton(int row, Lumo::ButtonListener* listener) : ButtonWidget(row, listener) {}

void CollapseButton::Draw(Lumo::Graphics* g)
{
    g->SetColor(Lumo::Color(0, 0, 0));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    // The horizontal bar is always drawn. When the row is collapsed, the vertical bar below turns
    // it into a plus.
    g->DrawLine(2, mHeight / 2, mWidth - 3, mHeight / 2);
    if (!mExpanded)
        g->DrawLine(mWidth / 2, 2, mWidth / 2, mHeight - 3);
}

void PaneContent::DrawAll(Lumo::WidgetFlagState& state, Lumo::Graphics* g)
{
    // The rows outside the shown band sit out this pass only.
    const int top = g->mClipRect.mY - static_cast<int>(g->mTransY);
    // The band in content coordinates. For example, a clip at y 0 with height 400 and a
    // translation of -300 gives top 300 and bottom 700, so a row at y 250 with height 20 is
    // skipped.
    const int bottom = top + g->mClipRect.mHeight;
    mSkipped.clear();
    for (Lumo::Widget* child : mWidgets)
    {
        if (child->mVisible && (child->mY >= bottom || child->mY + child->mHeight <= top))
        {
            child->mVisible = false;
            // Only rows hidden here are recorded, so rows that were already invisible stay that
            // way after the pass.
            mSkipped.push_back(child);
        }
    }
    Widget::DrawAll(state, g);
    // Restores the flag, so layout and input still see the skipped rows as visible.
    for (Lumo::Widget* child : mSkipped)
        child->mVisible = true;
}

PropertiesPane::PropertiesPane()
    : mContent(std::make_unique<PaneContent>()), mScrollbar(std::make_unique<Lumo::ScrollbarWidget>(0, this))
{
    // Starting size before any layout. Relayout below replaces it with the computed width and the
    // screen-based height.
    Resize(0, 0, 150, 480);
    mContent->Resize(0, 0, 150, 480 - mFont.Height());
    mScrollbar->SetHideWhenUnneeded(true);
    AddWidget(mContent.get());
    AddWidget(mScrollbar.get());
    Relayout();
    Relayout();
}

PropertiesPane::~PropertiesPane()
{
    // Takes the rows out of the content first, so destroying the content does not touch the rows
    // still held by other handles.
    mContent->RemoveAllWidgets(false, false);
    // Rows held elsewhere outlive the pane and its font.
    for (Row& row : mRows)
    {
        if (Property* property = row.mProperty.Get())
            property->ForgetFont(mFont.Get());
    }
}

void PropertiesPane::SetFont(Lumo::Font* font)
{
    Lumo::Font* old = mFont.Get();
    mFont.Set(font);
    for (Row& row : mRows)
    {
        if (Property* property = row.mProperty.Get())
        {
            // The old font is forgotten before the new one is given, so no row keeps the pointer.
            // Each row gets the pane's font, not the argument, which covers the default made for a
            // null font.
            property->ForgetFont(old);
            property->SetFont(mFont.Get());
        }
    }
}

Lumo::Font* PropertiesPane::GetFont()
{
    return mFont.Get();
}

Property* PropertiesPane::GetRow(int row)
{
    return row >= 0 && row < static_cast<int>(mRows.size()) ? mRows[row].mProperty.Get() : nullptr;
}

CollapseButton* PropertiesPane::FindCollapseButton(int row)
{
    auto it = mCollapseButtons.find(row);
    return it == mCollapseButtons.end() ? nullptr : it->second.get();
}

int PropertiesPane::AddProperty(const SharedPropertyRef& property, int parent)
{
    Property* added = property.Get();
    // Rejects an empty handle, a parent below -1, and a parent index not yet added. Parents
    // therefore always come before their children.
    if (!added || parent < -1 || parent >= static_cast<int>(mRows.size()))
        return -1;
    // Indices are never reused. For example, with three rows, adding a child of row 1 returns 3,
    // appends 3 to row 1's children, and creates row 1's button only on this first child.
    const int index = static_cast<int>(mRows.size());
    mRows.push_back(Row{{}, false, property});
    added->SetFont(mFont.Get());
    if (parent == -1)
    {
        mTopRows.push_back(index);
        return index;
    }
    mRows[parent].mChildren.push_back(index);
    // One button per parent row, keyed by the parent's index, which also serves as the button's id
    // in ButtonPress.
    if (!FindCollapseButton(parent))
        mCollapseButtons[parent] = std::make_unique<CollapseButton>(parent, this);
    return index;
}

void PropertiesPane::Clear()
{
    mContent->RemoveAllWidgets(false, false);
    mCollapseButtons.clear();
    mTopRows.clear();
    // Moved out first: a row deleted with its last handle may call back into the pane.
    std::vector<Row> rows;
    rows.swap(mRows);
    rows.clear();
    // Lays out the empty pane, so the content, scrollbar and dock shrink to fit no rows.
    Relayout();
    Relayout();
}

int PropertiesPane::LayoutRow(int row, int x, int y)
{
    Property* property = GetRow(row);
    if (!property)
        return y;
    property->Move(x, y);
    // Marks the row as placed in this pass, so RemoveUnplaced keeps it.
    property->mLayoutPass = mLayoutPass;
    if (property->mParent != mContent.get())
        mContent->AddWidget(property);
    if (CollapseButton* button = FindCollapseButton(row))
    {
        // Always at the content's left edge, whatever the depth.
        button->Resize(0, y + 2, 11, 11);
        button->mLayoutPass = mLayoutPass;
        if (button->mParent != mContent.get())
            mContent->AddWidget(button);
    }
    // Children start below the row's own height. For example, a row at y 0 with height 20 and two
    // expanded children of height 20 returns 60.
    y += property->GetHeight();
    if (mRows[row].mExpanded)
    {
        // By index: a child's own layout never adds rows.
        for (size_t i = 0; i < mRows[row].mChildren.size(); ++i)
            y = LayoutRow(mRows[row].mChildren[i], x + kIndent, y);
    }
    return y;
}

void PropertiesPane::RemoveUnplaced()
{
    Lumo::Widget* content = mContent.get();
    for (Row& row : mRows)
    {
        Property* property = row.mProperty.Get();
        // Rows under a collapsed parent keep an older stamp and are taken out here. They stay in
        // the records and come back on expansion.
        if (property && property->mParent == content && property->mLayoutPass != mLayoutPass)
            content->RemoveWidget(property);
    }
    for (auto& [index, button] : mCollapseButtons)
    {
        if (button->mParent == content && button->mLayoutPass != mLayoutPass)
            content->RemoveWidget(button.get());
    }
}

int PropertiesPane::GetNameColumnWidth()
{
    // Rows that stay laid out stay in the content (their open fields and lists with them); the
    // content ends up holding exactly the rows placed, as if emptied and filled again.
    ++mLayoutPass;
    int y = 0;
    for (size_t i = 0; i < mTopRows.size(); ++i)
        y = LayoutRow(mTopRows[i], kIndent, y);
    RemoveUnplaced();

    int rowWidth = kMinRowWidth;
    int split = 0;
    for (Row& row : mRows)
    {
        if (Property* property = row.mProperty.Get())
        {
            // Every record counts, laid out or not, so collapsing a row never narrows the column.
            // GetNeededWidth includes the row's x, so deeper rows need more.
            rowWidth = std::max(rowWidth, property->GetNeededWidth());
            split = std::max(split, property->GetNameWidth());
        }
    }
    for (Row& row : mRows)
    {
        if (Property* property = row.mProperty.Get())
        {
            property->Resize(property->mX, property->mY, rowWidth, property->mHeight);
            // One divider for all rows: the widest name plus its x.
            property->SetSplit(split);
        }
    }
    return rowWidth;
}

int PropertiesPane::GetRowHeight(int row)
{
    Property* property = GetRow(row);
    if (!property)
        return 0;
    // Follows the same expansion rule as LayoutRow, so the sum matches the y that layout reaches.
    int height = property->GetHeight();
    if (mRows[row].mExpanded)
    {
        for (int child : mRows[row].mChildren)
            height += GetRowHeight(child);
    }
    return height;
}

int PropertiesPane::GetTotalHeight()
{
    int total = 0;
    for (int row : mTopRows)
        total += GetRowHeight(row);
    return total;
}

void PropertiesPane::Relayout()
{
    // Returns at least 175. For example, rows needing 220 make the pane 235 wide, including the
    // 15-pixel scrollbar.
    int width = std::max(GetNameColumnWidth(), kMinRowWidth);
    const int total = GetTotalHeight();
    const int visible = ScreenHeight() - mFont.Height();
    // The scroll range is never shorter than the view. For example, with 400 visible and 1000 of
    // rows, the range is 1000 with a page of 400; with 300 of rows, it is 400.
    const int contentHeight = std::max(visible, total);
    width += kScrollbarWidth;
    mScrollbar->SetMaxValue(contentHeight);
    mScrollbar->SetPageSize(visible);
    mScrollbar->ResizeScrollbar(width - kScrollbarWidth, 0, kScrollbarWidth, visible);
    // Keeps the current scroll offset, so a relayout does not jump back to the top.
    mContent->Resize(0, -static_cast<int>(mScrollbar->mValue), width - kScrollbarWidth, contentHeight);
    Resize(mX, mY, width, visible);
    if (EditorShell* shell = EditorShell::Instance())
    {
        if (ToolDock* dock = shell->GetToolDock())
            dock->Relayout();
    }
}

void PropertiesPane::ExpandAll()
{
    for (Row& row : mRows)
    {
        // Only rows with children are expanded. These are exactly the rows given a button in
        // AddProperty, so the buttons below stay in step.
        if (!row.mChildren.empty())
            row.mExpanded = true;
    }
    for (auto& [index, button] : mCollapseButtons)
        button->mExpanded = true;
    Relayout();
}

void PropertiesPane::ButtonPress(int id)
{
    CollapseButton* button = FindCollapseButton(id);
    if (!button)
        return;
    // The id is the row index the button was keyed by, so the record exists.
    mRows[id].mExpanded = !mRows[id].mExpanded;
    button->mExpanded = mRows[id].mExpanded;
    button->MarkDirty();
    Relayout();
}

void PropertiesPane::ScrollPositionChanged(int id, double value)
{
    // Moves the content up by the scroll value; which scrollbar sent it is not checked.
    mContent->Move(0, -static_cast<int>(value));
}

void PropertiesPane::DrawGradient(Lumo::Graphics* g, int x, int y, int width, int height, const Lumo::Color& bottom,
                                  const Lumo::Color& top)
{
    KorvoEdit::DrawGradient(g, x, y, width, height, bottom, top);
}

void PropertiesPane::Draw(Lumo::Graphics* g)
{
    // Fills the whole pane behind the content.
    DrawGradient(g, 0, 0, mWidth, mHeight, Lumo::Color(182, 182, 182), Lumo::Color(204, 204, 204));
}
} // namespace KorvoEdit

/*
 * Keeps a table of text lines whose columns are ListWidgets chained through mPrev and mNext. Every
 * change to lines, colours, hilite or selection walks the chain from its first column through
 * ForEachColumn. This keeps each column's line and colour vectors aligned by index, with "-"
 * placeholders in columns the caller did not write. Scroll positions travel down the chain through
 * ScrollPositionChanged, and the scroll bar's maximum follows the line count of the column that
 * was changed. Drawing and hit testing share the same 4-pixel inset and row pitch, so the row
 * under the mouse is the row drawn there.
 */
#include "framework/widgets/ListWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/media/Font.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/WidgetManager.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

namespace Lumo
{
namespace
{
// Byte order, as C strings compare.
int CompareBytes(const std::string& a, const std::string& b)
{
    return std::strcmp(a.c_str(), b.c_str());
}
} // namespace

ListWidget::ListWidget(int id, Font* font, ListListener* listener)
    : mId(id), mFont(font), mListener(listener), mItemHeight(font ? font->GetHeight() : -1)
{
    // Six RGB triples, given to SetColorsRGB as a count of six.
    const int colors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 192, 0}, {0, 0, 128}, {255, 255, 255}};
    SetColorsRGB(colors, 6);
}

ListWidget::~ListWidget() = default;

ListWidget* ListWidget::FirstColumn()
{
    ListWidget* first = this;
    while (first->mPrev)
        first = first->mPrev;
    return first;
}

template <typename Visit>
void ListWidget::ForEachColumn(Visit visit)
{
    for (ListWidget* column = FirstColumn(); column; column = column->mNext)
        visit(column);
}

int ListWidget::RowPitch()
{
    // An explicit item height wins. Otherwise the font's height is used, or 0 with no font.
    if (mItemHeight != -1)
        return mItemHeight;
    return mFont ? mFont->GetHeight() : 0;
}

void ListWidget::SetHilite(int index, bool notify)
{
    const int old = mHiliteIdx;
    mHiliteIdx = index;
    // Listeners hear only of real changes, and only when the caller asks for notification.
    if (old != index && notify && mListener)
        mListener->ListHiliteChanged(mId, old, index);
}

void ListWidget::SetSelect(int index)
{
    // The selection is set in every column without a range check or a listener call; -1 clears it.
    ForEachColumn([index](ListWidget* column) {
        column->mSelectIdx = index;
        column->MarkDirty();
    });
}

std::string ListWidget::GetLine(int index)
{
    return IsLine(index) ? mLines[index] : std::string();
}

int ListWidget::GetLineCount()
{
    return static_cast<int>(mLines.size());
}

void ListWidget::SetLine(int index, const std::string& line)
{
    if (!IsLine(index))
        return;
    mLines[index] = line;
    MarkDirty();
}

int ListWidget::FindLine(const std::string& line)
{
    auto it = std::find(mLines.begin(), mLines.end(), line);
    // The index of the first exact match, or -1 if there is none.
    return it == mLines.end() ? -1 : static_cast<int>(it - mLines.begin());
}

void ListWidget::SetLineColor(int index, const Color& color)
{
    // The index is checked against this column; each other column is coloured only if it has that
    // line, but all are repainted.
    if (!IsLine(index))
        return;
    ForEachColumn([index, &color](ListWidget* column) {
        if (column->IsLine(index))
            column->mLineColors[index] = color;
        column->MarkDirty();
    });
}

void ListWidget::SetLineColorByText(const std::string& line, const Color& color)
{
    // When no line matches, FindLine's -1 is ignored by SetLineColor.
    SetLineColor(FindLine(line), color);
}

int ListWidget::AddLine(const std::string& line, bool alphabetical)
{
    int index = GetLineCount();
    if (alphabetical)
    {
        // The line goes before the first line that compares greater, so it lands after equal
        // lines. For example, adding "b" to "a","c" gives index 1, and adding "a" to "a","c" also
        // gives 1.
        for (int i = 0; i < GetLineCount(); ++i)
        {
            if (CompareBytes(mLines[i], line) > 0)
            {
                index = i;
                break;
            }
        }
    }
    const Color color = GetColor(COLOR_TEXT);
    ForEachColumn([&](ListWidget* column) {
        // Each column clamps the index to its own length, so a shorter column appends. Only this
        // column gets the text; the others get "-" as a placeholder, and all get the current text
        // colour.
        const int at = std::min(index, column->GetLineCount());
        column->mLines.insert(column->mLines.begin() + at, column == this ? line : std::string("-"));
        column->mLineColors.insert(column->mLineColors.begin() + at, color);
        column->MarkDirty();
    });
    // The bar's maximum is this column's line count, measured after the insert.
    if (mScrollbar)
        mScrollbar->SetMaxValue(GetLineCount());
    return index;
}

void ListWidget::RemoveLine(int index)
{
    if (!IsLine(index))
        return;
    // The line is removed from every column long enough to have it. Hilite and selection indices
    // are left as they are.
    ForEachColumn([index](ListWidget* column) {
        if (column->IsLine(index))
        {
            column->mLines.erase(column->mLines.begin() + index);
            column->mLineColors.erase(column->mLineColors.begin() + index);
        }
        column->MarkDirty();
    });
    if (mScrollbar)
        mScrollbar->SetMaxValue(GetLineCount());
}

void ListWidget::RemoveAll()
{
    ForEachColumn([](ListWidget* column) {
        column->mLines.clear();
        column->mLineColors.clear();
        // Clearing also drops the hilite and selection of every column, without telling the
        // listener.
        column->mHiliteIdx = -1;
        column->mSelectIdx = -1;
        column->MarkDirty();
    });
    if (mScrollbar)
        mScrollbar->SetMaxValue(0);
}

std::string ListWidget::GetSortKey(int index)
{
    std::string key = GetLine(index);
    // Short keys are left-padded with zeros so numbers sort by value in byte order. With 3 places,
    // "7" and "12" become "007" and "012", and "007" sorts first.
    if (static_cast<int>(key.size()) < mMaxNumericPlaces)
        key.insert(0, mMaxNumericPlaces - key.size(), '0');
    if (!mNext)
        return key;
    // The key includes this column and those after it, never earlier ones. mSortFromChild puts the
    // later columns' key first, so they decide the order and this column breaks ties.
    const std::string nextKey = mNext->GetSortKey(index);
    return mSortFromChild ? nextKey + key : key + nextKey;
}

void ListWidget::Sort(bool ascending)
{
    const int count = GetLineCount();
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(GetSortKey(i));
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // A bubble sort over the keys that moves `order` with them. It swaps only strictly misordered
    // neighbours, so equal keys keep their relative order, and count - 1 passes are enough.
    for (int pass = 0; pass + 1 < count; ++pass)
    {
        for (int i = 0; i + 1 < count; ++i)
        {
            const int compared = CompareBytes(keys[i], keys[i + 1]);
            if (ascending ? compared > 0 : compared < 0)
            {
                std::swap(keys[i], keys[i + 1]);
                std::swap(order[i], order[i + 1]);
            }
        }
    }
    // Every column is rebuilt in the same order and ends with this column's count of lines.
    // Indices a column lacks become empty lines in the text colour.
    ForEachColumn([&order](ListWidget* column) {
        std::vector<std::string> lines;
        std::vector<Color> colors;
        for (int from : order)
        {
            lines.push_back(column->GetLine(from));
            colors.push_back(column->IsLine(from) ? column->mLineColors[from] : column->GetColor(COLOR_TEXT));
        }
        column->mLines = std::move(lines);
        column->mLineColors = std::move(colors);
        column->MarkDirty();
    });
}

int ListWidget::GetOptimalWidth()
{
    int widest = 0;
    for (const std::string& line : mLines)
        widest = std::max(widest, mFont ? mFont->StringWidth(line) : 0);
    // The 16 pixels add side margins to the widest line; without a font every width counts as 0.
    return widest + 16;
}

int ListWidget::GetContentHeight()
{
    // The 8 pixels are the 4-pixel inset above and below the rows that Draw uses.
    return RowPitch() * GetLineCount() + 8;
}

void ListWidget::ScrollPositionChanged(int id, double value)
{
    // The position goes down the chain first, so this column and every later one scroll to the
    // same value.
    if (mNext)
        mNext->ScrollPositionChanged(id, value);
    mPosition = value;
    MarkDirty();
}

void ListWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // Without a positive item height there is no pitch to page by.
    mPageSize = mItemHeight > 0 && mItemHeight + 8 < mHeight ? (mHeight - 8) / static_cast<double>(mItemHeight) : 1.0;
    if (mScrollbar)
        mScrollbar->SetPageSize(mPageSize);
}

void ListWidget::MouseWheel(int delta)
{
    if (!mScrollbar)
        return;
    // Each wheel notch moves five lines, up for positive deltas and down for negative ones;
    // SetValue clamps the result.
    if (delta > 0)
        mScrollbar->SetValue(mScrollbar->mValue - 5);
    else if (delta < 0)
        mScrollbar->SetValue(mScrollbar->mValue + 5);
}

void ListWidget::OrderChanged()
{
    if (!mWidgetManager)
        return;
    // The next column and the scroll bar are kept in front of this list whenever the stacking
    // order changes.
    if (mNext)
        mWidgetManager->PutInFront(mNext, this);
    if (mScrollbar)
        mWidgetManager->PutInFront(mScrollbar, this);
}

void ListWidget::MouseMove(int x, int y)
{
    int line = -1;
    if (mItemHeight > 0)
    {
        line = static_cast<int>((y - 4) / static_cast<double>(mItemHeight) + mPosition);
        if (!IsLine(line))
            line = -1;
    }
    if (line != mHiliteIdx)
    {
        // The new hilite is set in every column, and each column with a listener reports the
        // change.
        ForEachColumn([line](ListWidget* column) {
            column->SetHilite(line, true);
            column->MarkDirty();
        });
    }
    // The hand shows only over a line, and only when mDoFingerWhenHilited is set.
    SetAppCursor(mHiliteIdx != -1 && mDoFingerWhenHilited ? CURSOR_HAND : CURSOR_POINTER);
}

void ListWidget::MouseLeave()
{
    ForEachColumn([](ListWidget* column) {
        column->SetHilite(-1, true);
        column->MarkDirty();
    });
    SetAppCursor(CURSOR_POINTER);
}

void ListWidget::MouseDownButton(int x, int y, int button, int clickCount)
{
    // Any button reports the hilited line; clicking where no line is hilited reports nothing.
    if (mHiliteIdx != -1 && mListener)
        mListener->ListClicked(mId, mHiliteIdx, clickCount);
}

void ListWidget::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (mListener)
        mListener->ListClosed(mId);
}

void ListWidget::DrawSelectedRow(Graphics* g, const Rect& row)
{
    g->SetColor(GetColorRef(COLOR_SELECT));
    g->FillRect(row);
}

void ListWidget::Draw(Graphics* g)
{
    g->SetColor(GetColorRef(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);

    if (mFont && !mLines.empty())
    {
        // Two clipped copies of the context are used. Text stays inside the 4-pixel inset on all
        // sides, while row backgrounds are clipped only vertically and so span the full width.
        Graphics text(*g);
        text.ClipRect(4, 4, mWidth - 8, mHeight - 8);
        text.SetFont(mFont);
        Graphics rows(*g);
        rows.ClipRect(0, 4, mWidth, mHeight - 8);

        // One row past the page is drawn for a partly visible last row, capped at the last line.
        const int first = std::max(static_cast<int>(mPosition), 0);
        const int last = std::min(first + static_cast<int>(mPageSize) + 1, GetLineCount() - 1);
        const int pitch = RowPitch();
        // With an explicit item height the text is centred vertically in the row; with the font's
        // own pitch there is no offset.
        const int textOffset = mItemHeight != -1 ? (mItemHeight - mFont->GetHeight()) / 2 : 0;
        const bool selectColor = mColors.size() >= 6;
        for (int i = first; i <= last; ++i)
        {
            // Rows move with the fractional position. With position 2.5 and pitch 20, row 3 starts
            // at 0.5 * 20 + 4 = 14.
            const int y = static_cast<int>((i - mPosition) * pitch) + 4;
            if (i == mSelectIdx || (i == mHiliteIdx && mDrawSelectWhenHilited))
                DrawSelectedRow(&rows, Rect(0, y, mWidth, pitch));
            // The hilite colour wins over the selection text colour, which is used only when at
            // least six colours are set. Otherwise the line's own colour is used.
            if (i == mHiliteIdx)
                text.SetColor(GetColorRef(COLOR_HILITE));
            else if (i == mSelectIdx && selectColor)
                text.SetColor(GetColorRef(COLOR_SELECT_TEXT));
            else
                text.SetColor(i < static_cast<int>(mLineColors.size()) ? mLineColors[i] : GetColorRef(COLOR_TEXT));
            const int width = mFont->StringWidth(mLines[i]);
            // Left and right justification keep a 4-pixel margin; centred text uses the full
            // width.
            const int x = mJustify == JUSTIFY_LEFT ? 4 : mJustify == JUSTIFY_CENTER ? (mWidth - width) / 2
                                                                                   : mWidth - width - 4;
            text.DrawString(mLines[i], x, y + mFont->GetAscent() + textOffset);
        }
    }

    if (mDrawOutline)
    {
        // The outline is drawn last, on top of the rows.
        g->SetColor(GetColorRef(COLOR_OUTLINE));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}
} // namespace Lumo

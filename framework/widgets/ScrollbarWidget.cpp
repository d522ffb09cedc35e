/*
 * Implements a scroll bar that owns two arrow buttons as children and a track in which a thumb
 * shows the value. Every change to the value, maximum or page size goes through ClampValue, which
 * holds the value in [0, max - page] and enables the bar, or also hides it, only when the maximum
 * exceeds the page size. The thumb's size and position map that value onto the pixels between the
 * two arrows, and SetThumbPosition maps back. Pressing the track pages once and starts a repeat
 * that Update counts in ticks, and pressing the thumb starts a drag measured from the press point.
 */
#include "framework/widgets/ScrollbarWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/widgets/ScrollListener.h"

#include <algorithm>

namespace Lumo
{
namespace
{
// A hold repeats after 25 ticks; the arrows then step every tick, the track pages every 5.
constexpr int kRepeatDelay = 25;
// After each track repeat the counter restarts at 20, so 25 - 20 = 5 ticks pass before the next
// page.
constexpr int kPagingRestart = 20;
// The smallest thumb length in pixels, however large the range.
constexpr int kMinThumbSize = 8;

Color Grey(int level)
{
    return Color(level, level, level);
}

// A raised grey box: light top-left edges, dark bottom-right edges with a shadow inside.
void DrawRaisedBox(Graphics* g, int x, int y, int w, int h)
{
    g->SetColor(Grey(212));
    g->FillRect(x, y, w, h);
    g->SetColor(Grey(255));
    g->FillRect(x + 1, y + 1, w - 2, 1);
    g->FillRect(x + 1, y + 1, 1, h - 2);
    g->SetColor(Grey(0));
    g->FillRect(x, y + h - 1, w, 1);
    g->FillRect(x + w - 1, y, 1, h);
    g->SetColor(Grey(132));
    g->FillRect(x + 1, y + h - 2, w - 2, 1);
    g->FillRect(x + w - 2, y + 1, 1, h - 2);
}
} // namespace

ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener, int arrowStyle)
    : ButtonWidget(id, listener), mArrowStyle(arrowStyle)
{
}

void ScrollbuttonWidget::Draw(Graphics* g)
{
    // The button looks pressed only while it is held with the mouse over it and it is enabled. A
    // pressed button shifts its arrow one pixel right and down.
    const bool pressed = mIsDown && mIsOver && !mDisabled;
    int shift = 0;
    if (pressed)
    {
        g->SetColor(Grey(212));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Grey(132));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
        shift = 1;
    }
    else
    {
        DrawRaisedBox(g, 0, 0, mWidth, mHeight);
    }

    g->SetColor(mDisabled ? Grey(132) : Grey(0));
    const bool vertical = !mHorizontal && mArrowStyle != 3 && mArrowStyle != 4;
    for (int k = 0; k < 4; ++k)
    {
        if (vertical)
        {
            // Button 0 or arrow style 1 points up or left; any other button points down or right.
            const bool up = mId == 0 || mArrowStyle == 1;
            const int y = up ? (mHeight - 4) / 2 + shift + k : (mHeight - 4) / 2 + shift - k + 3;
            g->FillRect(mWidth / 2 - k - (1 - shift), y, 2 * k + 1, 1);
        }
        else
        {
            const bool left = mId == 0 || mArrowStyle == 3;
            const int x = left ? (mWidth - 4) / 2 + shift + k : (mWidth - 4) / 2 + shift - k + 3;
            g->FillRect(x, mHeight / 2 - k - (1 - shift), 1, 2 * k + 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------

ScrollbarWidget::ScrollbarWidget(int id, ScrollListener* listener)
    : mUpButton(std::make_unique<ScrollbuttonWidget>(0, this)),
      mDownButton(std::make_unique<ScrollbuttonWidget>(1, this)),
      mId(id),
      mScrollListener(listener)
{
    // The bar starts disabled with no range, until SetMaxValue or SetPageSize gives it one.
    mDisabled = true;
    mUpButton->SetDisabled(true);
    mDownButton->SetDisabled(true);
    AddWidget(mUpButton.get());
    AddWidget(mDownButton.get());
}

ScrollbarWidget::~ScrollbarWidget()
{
    RemoveWidget(mUpButton.get());
    RemoveWidget(mDownButton.get());
}

void ScrollbarWidget::SetHideWhenUnneeded(bool hide)
{
    mInvisIfNoScroll = hide;
    if (!hide)
        return;
    // Hiding takes effect at once; later clamps show the bar again only when there is something to
    // scroll.
    SetVisible(false);
    mUpButton->SetVisible(false);
    mDownButton->SetVisible(false);
}

void ScrollbarWidget::SetMaxValue(double maxValue)
{
    mMaxValue = maxValue;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetPageSize(double pageSize)
{
    mPageSize = pageSize;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetValue(double value)
{
    mValue = value;
    ClampValue();
    if (mScrollListener)
        mScrollListener->ScrollPositionChanged(mId, mValue);
    MarkDirty();
}

void ScrollbarWidget::SetHorizontal(bool horizontal)
{
    mHorizontal = horizontal;
    mUpButton->mHorizontal = horizontal;
    mDownButton->mHorizontal = horizontal;
}

void ScrollbarWidget::ResizeScrollbar(int x, int y, int width, int height)
{
    Resize(x, y, width, height);
    if (mHorizontal)
    {
        // The arrows are square, sized by the bar's thickness, one at each end.
        mUpButton->Resize(0, 0, height, height);
        mDownButton->Resize(width - height, 0, height, height);
    }
    else
    {
        mUpButton->Resize(0, 0, width, width);
        mDownButton->Resize(0, height - width, width, width);
    }
}

bool ScrollbarWidget::IsAtBottom()
{
    // Counts as at the bottom within one unit. With max 20 and page 5, any value of 14 or more
    // qualifies.
    return mMaxValue - mPageSize - mValue <= 1.0;
}

void ScrollbarWidget::GoToBottom()
{
    mValue = mMaxValue - mPageSize;
    ClampValue();
    SetValue(mValue);
}

void ScrollbarWidget::SetArrowsAndBar(bool disabled)
{
    for (Widget* widget : {static_cast<Widget*>(this), static_cast<Widget*>(mUpButton.get()),
                           static_cast<Widget*>(mDownButton.get())})
    {
        widget->SetDisabled(disabled);
        if (mInvisIfNoScroll)
            widget->SetVisible(!disabled);
    }
}

void ScrollbarWidget::ClampValue()
{
    const double old = mValue;
    if (mValue > mMaxValue - mPageSize)
        mValue = mMaxValue - mPageSize;
    if (mValue < 0.0)
        mValue = 0.0;
    // The bar and both arrows are disabled when the page covers the whole range. With
    // mInvisIfNoScroll set they are hidden too.
    SetArrowsAndBar(!(mMaxValue > mPageSize));
    // ClampValue reports to the listener only when clamping actually moved the value.
    if (mValue != old && mScrollListener)
        mScrollListener->ScrollPositionChanged(mId, mValue);
}

int ScrollbarWidget::GetTrackSize()
{
    // The track is the bar's length minus both arrows. The up button's width serves as the arrow
    // size in either direction, since the arrows are square.
    return (mHorizontal ? mWidth : mHeight) - 2 * mUpButton->mWidth;
}

int ScrollbarWidget::GetThumbSize()
{
    // There is no thumb when the page is larger than the range or the range is empty.
    if (mMaxValue < mPageSize || mMaxValue == 0.0)
        return 0;
    // The thumb is the page's share of the track, rounded. With a 68-pixel track, page 5 and max
    // 20, it is 17 pixels.
    return std::max(kMinThumbSize, static_cast<int>(GetTrackSize() * mPageSize / mMaxValue + 0.5));
}

int ScrollbarWidget::GetThumbPosition()
{
    const int arrow = mUpButton->mWidth;
    if (mMaxValue <= mPageSize)
        return arrow;
    // The thumb's travel is shared out in proportion to the value and offset past the first arrow.
    // With that example, value 15 gives (68 - 17) * 15 / 15 + 16 = 67.
    return static_cast<int>((GetTrackSize() - GetThumbSize()) * mValue / (mMaxValue - mPageSize) + 0.5) + arrow;
}

void ScrollbarWidget::SetThumbPosition(int position)
{
    // A thumb that fills the track has nowhere to go.
    const int travel = GetTrackSize() - GetThumbSize();
    if (travel <= 0)
        return;
    // This is the inverse of GetThumbPosition without rounding: position 67 gives 15 * (67 - 16) /
    // 51 = 15, and SetValue clamps anything outside the range.
    SetValue((mMaxValue - mPageSize) * (position - mUpButton->mWidth) / travel);
}

int ScrollbarWidget::ThumbHitTest(int x, int y)
{
    const int along = mHorizontal ? x : y;
    const int position = GetThumbPosition();
    // Returns -1 before the thumb, 0 on it and 1 after it, measured along the bar.
    if (along < position)
        return -1;
    return along < position + GetThumbSize() ? 0 : 1;
}

void ScrollbarWidget::MouseDownButton(int x, int y, int button, int clickCount)
{
    if (!mDisabled)
    {
        switch (ThumbHitTest(x, y))
        {
        // A press before the thumb pages back by one page size and starts the repeat that Update
        // drives.
        case -1:
            SetValue(mValue - mPageSize);
            mUpdateMode = 1;
            mUpdateAcc = 0;
            break;
        case 1:
            SetValue(mValue + mPageSize);
            mUpdateMode = 2;
            mUpdateAcc = 0;
            break;
        default:
            // On the thumb, the thumb position and point at press time are kept so that drags move
            // by the offset from them.
            mPressedOnThumb = true;
            mMouseDownThumbPos = GetThumbPosition();
            mMouseDownX = x;
            mMouseDownY = y;
            break;
        }
    }
    // The last point is recorded even when the bar is disabled; UpdatePaging uses it to see
    // whether the pointer is still beside the thumb.
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::MouseDrag(int x, int y)
{
    if (mPressedOnThumb)
        SetThumbPosition(mMouseDownThumbPos + (mHorizontal ? x - mMouseDownX : y - mMouseDownY));
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::MouseUpButton(int x, int y, int button, int clickCount)
{
    mUpdateMode = 0;
    mPressedOnThumb = false;
    MarkDirty();
}

void ScrollbarWidget::UpdatePaging(int side, double step)
{
    // Paging stops once the thumb reaches the pointer or the pointer is no longer on that side of
    // it.
    if (ThumbHitTest(mLastMouseX, mLastMouseY) != side)
    {
        mUpdateMode = 0;
        MarkDirty();
        return;
    }
    // The first repeat comes 25 ticks after the press; the counter then restarts at 20, giving one
    // page every 5 ticks.
    if (++mUpdateAcc >= kRepeatDelay)
    {
        SetValue(mValue + step);
        mUpdateAcc = kPagingRestart;
    }
}

void ScrollbarWidget::Update()
{
    Widget::Update();
    if (mUpdateMode == 1)
        UpdatePaging(-1, -mPageSize);
    else if (mUpdateMode == 2)
        UpdatePaging(1, mPageSize);
}

void ScrollbarWidget::ArrowPress(int id)
{
    // Id 0 is the up button and 1 the down, as created in the constructor; each press steps by one
    // unit.
    if (id == 0)
        SetValue(mValue - 1);
    else if (id == 1)
        SetValue(mValue + 1);
    mButtonAcc = 0;
}

void ScrollbarWidget::ArrowDownTick(int id)
{
    // After the delay each held tick steps once, because the counter is left one below the
    // threshold.
    if (++mButtonAcc < kRepeatDelay)
        return;
    SetValue(id == 0 ? mValue - 1 : mValue + 1);
    mButtonAcc = kRepeatDelay - 1;
}

void ScrollbarWidget::DrawTrackBox(Graphics* g, int x, int y, int width, int height)
{
    DrawRaisedBox(g, x, y, width, height);
}

void ScrollbarWidget::Draw(Graphics* g)
{
    const int position = GetThumbPosition();
    const int size = GetThumbSize();
    const int length = mHorizontal ? mWidth : mHeight;
    const int across = mHorizontal ? mHeight : mWidth;
    // Along the bar: from, length; the rectangle is swapped for a horizontal bar.
    auto fill = [&](int from, int count) {
        if (mHorizontal)
            g->FillRect(from, 0, count, across);
        else
            g->FillRect(0, from, across, count);
    };

    // The part of the track before the thumb turns dark while paging backward; the part after it
    // turns dark while paging forward.
    g->SetColor(Grey(mUpdateMode == 1 ? 48 : 232));
    fill(0, position);
    // No thumb box is drawn when the thumb size is 0, and the track below is filled as one piece.
    if (size > 0)
    {
        if (mHorizontal)
            DrawTrackBox(g, position, 0, size, across);
        else
            DrawTrackBox(g, 0, position, across, size);
    }
    g->SetColor(Grey(mUpdateMode == 2 ? 48 : 232));
    fill(position + size, length - position - size);
}
} // namespace Lumo

/*
 * Keeps a value in [0, 1] and maps it onto the thumb's travel, which is the slider's length minus
 * the thumb's. Dragging the thumb updates the value and tells the listener on every change. A
 * click on the track sets the value through SetValue, which does not notify, so the listener hears
 * of it only when MouseUpAt reports at release. Draw tiles the track image's middle cell between
 * its two end cells and then draws the thumb at ThumbRect.
 */
#include "framework/widgets/Slider.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/SliderListener.h"

#include <algorithm>

namespace Lumo
{
Slider::Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener)
    : mListener(listener), mId(id), mTrackImage(trackImage), mThumbImage(thumbImage)
{
}

void Slider::SetValue(double value)
{
    // Only clamps and repaints; the listener is not told.
    mVal = std::clamp(value, 0.0, 1.0);
    MarkDirtyFull();
}

Rect Slider::ThumbRect()
{
    if (!mThumbImage)
        return Rect();
    const int w = mThumbImage->GetWidth();
    const int h = mThumbImage->GetHeight();
    if (mHorizontal)
        return Rect(static_cast<int>((mWidth - w) * mVal), (mHeight - h) / 2, w, h);
    return Rect((mWidth - w) / 2, static_cast<int>((mHeight - h) * mVal), w, h);
}

void Slider::Draw(Graphics* g)
{
    if (mTrackImage)
    {
        const int imageW = mTrackImage->GetWidth();
        const int imageH = mTrackImage->GetHeight();
        // A track under three cells wide or high has no cells to draw.
        if (mHorizontal && imageW >= 3)
        {
            const int cell = imageW / 3;
            const int y = (mHeight - imageH) / 2;
            g->DrawImage(mTrackImage, 0, y, Rect(0, 0, cell, imageH));
            // A copy takes the clip, so the right end cap drawn through g afterwards is not
            // clipped away.
            Graphics middle(*g);
            middle.ClipRect(cell, y, mWidth - 2 * cell, imageH);
            // Enough whole tiles to reach the right cap, with the clip trimming any overhang:
            // image 30 wide gives cells of 10, and width 100 gives 89 / 10 = 8 tiles from x 10 to
            // 90.
            const int count = (mWidth - cell - 1) / cell;
            for (int i = 0; i < count; ++i)
                middle.DrawImage(mTrackImage, cell + i * cell, y, Rect(cell, 0, cell, imageH));
            g->DrawImage(mTrackImage, mWidth - cell, y, Rect(2 * cell, 0, cell, imageH));
        }
        else if (!mHorizontal && imageH >= 3)
        {
            const int cell = imageH / 3;
            const int x = (mWidth - imageW) / 2;
            g->DrawImage(mTrackImage, x, 0, Rect(0, 0, imageW, cell));
            Graphics middle(*g);
            middle.ClipRect(x, cell, imageW, mHeight - 2 * cell);
            const int count = (mHeight - cell - 1) / cell;
            for (int i = 0; i < count; ++i)
                middle.DrawImage(mTrackImage, x, cell + i * cell, Rect(0, cell, imageW, cell));
            g->DrawImage(mTrackImage, x, mHeight - cell, Rect(0, 2 * cell, imageW, cell));
        }
    }
    if (mThumbImage)
    {
        const Rect thumb = ThumbRect();
        g->DrawImage(mThumbImage, thumb.mX, thumb.mY);
    }
}

void Slider::MouseMove(int x, int y)
{
    SetAppCursor(ThumbRect().Contains(x, y) ? CURSOR_DRAGGING : CURSOR_POINTER);
}

void Slider::MouseDown(int x, int y, int code)
{
    const Rect thumb = ThumbRect();
    if (thumb.Contains(x, y))
    {
        SetAppCursor(CURSOR_DRAGGING);
        // The grab offset keeps the same point of the thumb under the cursor while dragging.
        mRelX = x - thumb.mX;
        mRelY = y - thumb.mY;
        mDragging = true;
    }
    else if (mHorizontal ? mWidth > 0 : mHeight > 0)
    {
        // The click's fraction of the full length becomes the value: x 50 of 200 gives 0.25.
        SetValue(mHorizontal ? static_cast<double>(x) / mWidth : static_cast<double>(y) / mHeight);
    }
}

void Slider::MouseDrag(int x, int y)
{
    if (!mDragging)
        return;
    const Rect thumb = ThumbRect();
    const int travel = mHorizontal ? mWidth - thumb.mWidth : mHeight - thumb.mHeight;
    // A thumb that fills the slider cannot move.
    if (travel <= 0)
        return;
    // The thumb's new leading edge, as a fraction of the travel below.
    const double moved = mHorizontal ? x - mRelX : y - mRelY;
    const double value = std::clamp(moved / travel, 0.0, 1.0);
    // An unchanged value sends no notification and no repaint.
    if (value == mVal)
        return;
    mVal = value;
    if (mListener)
        mListener->SliderValueChanged(mId, mVal);
    MarkDirtyFull();
}

void Slider::MouseUpAt(int x, int y)
{
    // Every release reports the current value, even with no drag, which is how a track click
    // reaches the listener.
    mDragging = false;
    SetAppCursor(CURSOR_POINTER);
    if (mListener)
        mListener->SliderValueChanged(mId, mVal);
}

void Slider::MouseLeave()
{
    if (!mDragging)
        SetAppCursor(CURSOR_POINTER);
}
} // namespace Lumo

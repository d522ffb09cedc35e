#pragma once

// A rectangle of pixels as the original system's display calls take it: left and top inclusive,
// right and bottom exclusive.
namespace Platform
{
struct PixelRect
{
    int mLeft = 0;
    int mTop = 0;
    int mRight = 0;
    int mBottom = 0;

    int Width() const { return mRight - mLeft; }
    int Height() const { return mBottom - mTop; }
    bool IsEmpty() const { return mRight <= mLeft || mBottom <= mTop; }
    bool operator==(const PixelRect& other) const
    {
        return mLeft == other.mLeft && mTop == other.mTop && mRight == other.mRight && mBottom == other.mBottom;
    }
};
} // namespace Platform

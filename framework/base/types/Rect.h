#pragma once

namespace Lumo
{
// A point; Lua knows the int form as "Point" and the double form as "FPoint".
template <typename T>
class TPoint
{
public:
    T mX = T();
    T mY = T();

    TPoint() = default;
    TPoint(T x, T y) : mX(x), mY(y) {}

    TPoint operator+(const TPoint& o) const { return TPoint(mX + o.mX, mY + o.mY); }
    TPoint operator-(const TPoint& o) const { return TPoint(mX - o.mX, mY - o.mY); }
    TPoint operator*(const TPoint& o) const { return TPoint(mX * o.mX, mY * o.mY); }
    TPoint operator/(const TPoint& o) const { return TPoint(mX / o.mX, mY / o.mY); }
    TPoint operator*(T s) const { return TPoint(mX * s, mY * s); }
    TPoint operator/(T s) const { return TPoint(mX / s, mY / s); }
    bool operator==(const TPoint& o) const { return mX == o.mX && mY == o.mY; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
};

// A rectangle covering x <= px < x + width and y <= py < y + height; Lua knows the int form as
// "Rect".
template <typename T>
class TRect
{
public:
    T mX = T();
    T mY = T();
    T mWidth = T();
    T mHeight = T();

    TRect() = default;
    TRect(T x, T y, T width, T height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    bool Contains(T x, T y) const { return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight; }
    bool ContainsPoint(const TPoint<T>& p) const { return Contains(p.mX, p.mY); }

    // Strict: rectangles that only touch do not intersect.
    bool Intersects(const TRect& o) const
    {
        return o.mX < mX + mWidth && mX < o.mX + o.mWidth && o.mY < mY + mHeight && mY < o.mY + o.mHeight;
    }

    // A touching edge gives a zero-width or zero-height rectangle on that edge; a gap gives
    // (0, 0, 0, 0).
    TRect Intersection(const TRect& o) const
    {
        T left = mX > o.mX ? mX : o.mX;
        T right = (mX + mWidth) < (o.mX + o.mWidth) ? (mX + mWidth) : (o.mX + o.mWidth);
        T width = right - left;
        if (width < T())
            return TRect();
        T top = mY > o.mY ? mY : o.mY;
        T bottom = (mY + mHeight) < (o.mY + o.mHeight) ? (mY + mHeight) : (o.mY + o.mHeight);
        T height = bottom - top;
        if (height < T())
            return TRect();
        return TRect(left, top, width, height);
    }

    // Empty rectangles take part like any other.
    TRect Union(const TRect& o) const
    {
        T left = mX < o.mX ? mX : o.mX;
        T top = mY < o.mY ? mY : o.mY;
        T right = (mX + mWidth) > (o.mX + o.mWidth) ? (mX + mWidth) : (o.mX + o.mWidth);
        T bottom = (mY + mHeight) > (o.mY + o.mHeight) ? (mY + mHeight) : (o.mY + o.mHeight);
        return TRect(left, top, right - left, bottom - top);
    }

    bool operator==(const TRect& o) const
    {
        return mX == o.mX && mY == o.mY && mWidth == o.mWidth && mHeight == o.mHeight;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};

using Rect = TRect<int>;
using FRect = TRect<double>;
using Point = TPoint<int>;
using FPoint = TPoint<double>;

// Two ints whose default is (-1, 0); the inventory drawer keeps tables of them.
struct IntPair
{
    int mFirst = -1;
    int mSecond = 0;

    IntPair() = default;
    IntPair(int first, int second) : mFirst(first), mSecond(second) {}
};
} // namespace Lumo

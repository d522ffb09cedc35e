#include "game/rooms/nav/HotSpot.h"

#include "framework/base/util/StringUtils.h"

#include <cstdint>

namespace GameState
{
namespace
{
const char* const kCursorWords[HotSpot::kCursorCount] = {"none", "left", "right", "up", "down",
                                                        "back", "forward", "pickup", "interact", "disabled"};
} // namespace

bool HotSpot::HitTestForward(const Lumo::TPoint<int>& point)
{
    return ContainsPoint(point.mX, point.mY);
}

bool HotSpot::ContainsPoint(int x, int y)
{
    if (!mEnabled || mPolygon.size() < 3)
        return false;
    return WindingNumber(x, y);
}

bool HotSpot::WindingNumber(int x, int y)
{
    // Differences of ints take 33 bits and their products 66: 128-bit products hold any points.
    const size_t count = mPolygon.size();
    if (count < 2)
        return false;
    int winding = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Lumo::TPoint<int>& a = mPolygon[i];
        const Lumo::TPoint<int>& b = mPolygon[(i + 1) % count];  // the closing edge last
        using Wide = __int128;
        const Wide isLeft = Wide(int64_t(b.mX) - a.mX) * (int64_t(y) - a.mY) -
                            Wide(int64_t(x) - a.mX) * (int64_t(b.mY) - a.mY);
        if (a.mY <= y)
        {
            if (b.mY > y && isLeft > 0)
                ++winding;
        }
        else if (b.mY <= y && isLeft < 0)
        {
            --winding;
        }
    }
    return winding != 0;
}

std::string HotSpot::CursorWord(int code)
{
    return code >= 0 && code < kCursorCount ? kCursorWords[code] : std::string();
}

int HotSpot::CursorCode(const std::string& word)
{
    const std::string lower = Lumo::ToLowerCase(word);
    for (int code = 0; code < kCursorCount; ++code)
        if (lower == kCursorWords[code])
            return code;
    return kNone;
}
} // namespace GameState

/*
 * Hit-tests a hot spot's polygon by the non-zero winding rule and maps cursor codes to and from
 * the words a file uses, through one table indexed by code.
 */
#include "game/rooms/nav/HotSpot.h"

#include "framework/base/types/Winding.h"
#include "framework/base/util/StringUtils.h"

namespace GameState
{
namespace
{
// The words follow the order of the Cursor enum, so kCursorWords[code] is the word of that code.
const char* const kCursorWords[HotSpot::kCursorCount] = {"none", "left", "right", "up", "down",
                                                        "back", "forward", "pickup", "interact", "disabled"};
} // namespace

bool HotSpot::HitTestForward(const Lumo::TPoint<int>& point)
{
    return ContainsPoint(point.mX, point.mY);
}

bool HotSpot::ContainsPoint(int x, int y)
{
    // A disabled spot, or one of fewer than three points, is never hit.
    if (!mEnabled || mPolygon.size() < 3)
        return false;
    return WindingNumber(x, y);
}

bool HotSpot::WindingNumber(int x, int y)
{
    return Lumo::WindingContains(mPolygon, x, y);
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
    // An unknown word yields kNone, the same code as "none".
    return kNone;
}
} // namespace GameState

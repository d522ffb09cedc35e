#pragma once

#include <climits>
#include <cmath>

#include "framework/base/util/NumberText.h"

namespace LumoAnimation
{
// Screen coordinates handed to the drawing context stay within this many pixels of the origin,
// so that its sums of positions and sizes fit an int whatever a damaged layout says.
constexpr int kCoordinateLimit = 1 << 28;

// Every float-to-int conversion in sprite code goes through here: toward zero, saturating at the
// limit (the int range unless given), NaN giving 0, so that damaged numbers in a layout never
// make a conversion undefined.
inline int SaturateToInt(double value, int limit = INT_MAX)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(limit))
        return limit;
    if (value <= -static_cast<double>(limit))
        return limit == INT_MAX ? INT_MIN : -limit;
    return static_cast<int>(value);
}

// Doubles narrowed to float saturate at float's range instead of leaving it.
using Lumo::NarrowToFloat;
} // namespace LumoAnimation

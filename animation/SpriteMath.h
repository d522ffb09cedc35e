#pragma once

#include <cfloat>
#include <climits>
#include <cmath>

namespace LumoAnimation
{
// Every float-to-int conversion in sprite code goes through here: toward zero, saturating at the
// int range, NaN giving 0, so that damaged numbers in a layout never make a conversion undefined.
inline int SaturateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Doubles narrowed to float saturate at float's range instead of leaving it.
inline float NarrowToFloat(double value)
{
    if (value > static_cast<double>(FLT_MAX))
        return FLT_MAX;
    if (value < -static_cast<double>(FLT_MAX))
        return -FLT_MAX;
    return static_cast<float>(value);
}
} // namespace LumoAnimation

/*
 * Converts text to int or float, clamping values outside the target type's range to its ends so
 * that narrowing never goes undefined.
 */
#include "framework/base/util/NumberText.h"

#include <cfloat>
#include <climits>
#include <cstdlib>

namespace Lumo
{
int ParseIntSaturated(const char* text, int base)
{
    // strtoll saturates at its own range, which holds int's.
    const long long value = std::strtoll(text, nullptr, base);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int ParseIntSaturated(const std::string& text, int base)
{
    return ParseIntSaturated(text.c_str(), base);
}

float ParseFloatSaturated(const std::string& text)
{
    return NarrowToFloat(std::strtod(text.c_str(), nullptr));
}

float NarrowToFloat(double value)
{
    if (value > FLT_MAX)
        return FLT_MAX;
    // NaN fails both comparisons and passes through the cast unchanged, while infinities clamp to
    // plus or minus FLT_MAX.
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}
} // namespace Lumo

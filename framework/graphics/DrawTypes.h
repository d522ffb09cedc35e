#pragma once

#include "framework/rasteriser/TriangleVertex.h"

namespace Lumo
{
// 0 blends normally by alpha, 1 adds; image operations draw nothing for any other value.
using DrawMode = int;
constexpr DrawMode DrawModeNormal = 0;
constexpr DrawMode DrawModeAdditive = 1;

// The pixels mX .. mX + mWidth - 1 of row mY.
struct ScanLineSpan
{
    int mY;
    int mX;
    int mWidth;
};
} // namespace Lumo

#pragma once

#include "framework/base/types/Rect.h"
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

// One blit of a series from the same source: mSrcRect drawn with its top-left at (mX, mY).
struct ImagePlace
{
    int mX;
    int mY;
    Rect mSrcRect;
};
} // namespace Lumo

#pragma once

#include "framework/base/types/Rect.h"

#include <vector>

namespace Lumo
{
// The non-zero winding rule: whether the point lies inside the polygon closed by its first point.
// Exact over the whole int range; points on an edge may fall either way.
bool WindingContains(const std::vector<Point>& polygon, int x, int y);
} // namespace Lumo

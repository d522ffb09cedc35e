/*
 * Counts signed crossings of the horizontal ray from (x, y): an upward edge with the point on its
 * left adds one, a downward edge with the point on its right takes one away. A non-zero total
 * means inside; an empty polygon gives false.
 */
#include "framework/base/types/Winding.h"

#include <cstddef>
#include <cstdint>

namespace Lumo
{
bool WindingContains(const std::vector<Point>& polygon, int x, int y)
{
    // Differences of ints take 33 bits and their products 66.
    using Wide = __int128;
    const size_t count = polygon.size();
    int winding = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Point& a = polygon[i];
        const Point& b = polygon[i + 1 < count ? i + 1 : 0];
        // The cross product of a→b with a→point: above zero means the point lies left of the edge,
        // zero means on its line.
        const Wide side = Wide(int64_t(b.mX) - a.mX) * (int64_t(y) - a.mY) - Wide(int64_t(x) - a.mX) * (int64_t(b.mY) - a.mY);
        if (a.mY <= y)
        {
            if (b.mY > y && side > 0)
                ++winding;
        }
        else if (b.mY <= y && side < 0)
        {
            --winding;
        }
    }
    return winding != 0;
}
} // namespace Lumo

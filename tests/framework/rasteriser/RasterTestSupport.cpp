/*
 * Draws a triangle with every corner's colour forced to 255 over a zero-filled surface. Each pixel
 * is then marked '#' if written non-zero, else '.', one string per row. The test fails if the
 * guard band changes.
 */
#include "RasterTestSupport.h"

namespace RasterTest
{
std::vector<std::string> Coverage(Lumo::TriangleDrawRoutine routine, const Lumo::RasterVertex (&corners)[3], int width,
                                  int height)
{
    Surface<uint32_t> surface(width, height, 0);
    Lumo::RasterVertex opaque[3] = {corners[0], corners[1], corners[2]};
    for (auto& c : opaque)
        c.mA = c.mR = c.mG = c.mB = 255 << 16;
    Lumo::RasterTexture none;
    Lumo::RasterColor global{255, 255, 255, 255};
    routine(opaque, surface.Origin(), surface.Pitch(), &none, &global);
    EXPECT_TRUE(surface.GuardIntact());
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y)
    {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += surface.At(x, y) != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}
} // namespace RasterTest

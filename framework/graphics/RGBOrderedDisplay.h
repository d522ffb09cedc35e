#pragma once

namespace Lumo
{
// Set when the primary surface's masks put red highest and blue lowest: the blitters may then
// pack 0xAARRGGBB colours into surface pixels with fixed shifts.
extern bool gRGBOrderedDisplay;
} // namespace Lumo

/*
 * Holds the single definition of the RGB-order flag, which starts false.
 */
#include "framework/graphics/RGBOrderedDisplay.h"

namespace Lumo
{
bool gRGBOrderedDisplay = false;
} // namespace Lumo

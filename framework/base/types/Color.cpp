/*
 * Defines Color's static constants; both are opaque, since alpha keeps its default of 255.
 */
#include "framework/base/types/Color.h"

namespace Lumo
{
const Color Color::Black(0, 0, 0);
const Color Color::White(255, 255, 255);
} // namespace Lumo

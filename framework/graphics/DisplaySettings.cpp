/*
 * Defines the global pointer to the application's display settings, initially null.
 */
#include "framework/graphics/DisplaySettings.h"

namespace Lumo
{
std::atomic<DisplaySettings*> gDisplaySettings{nullptr};
} // namespace Lumo

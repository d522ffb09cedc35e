/*
 * Defines the process-wide host pointer, null until the application stores one.
 */
#include "framework/graphics/ImageHost.h"

namespace Lumo
{
std::atomic<ImageHost*> gImageHost{nullptr};
} // namespace Lumo

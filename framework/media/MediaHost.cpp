/*
 * Defines the single process-wide application host pointer, initially null.
 */
#include "framework/media/MediaHost.h"

namespace Lumo
{
std::atomic<MediaHost*> gMediaHost{nullptr};
} // namespace Lumo

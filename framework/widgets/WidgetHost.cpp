/*
 * Defines the process-wide application host pointer, which starts out null.
 */
#include "framework/widgets/WidgetHost.h"

namespace Lumo
{
std::atomic<WidgetHost*> gWidgetHost{nullptr};
} // namespace Lumo

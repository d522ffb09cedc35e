#pragma once

#include <string>

namespace Lumo
{
// Whether a window can be shown at all: false, with the reason, when no display is reachable and
// no headless driver was asked for by name. Asked before anything else starts.
bool CanOpenDisplay(std::string& problem);
} // namespace Lumo

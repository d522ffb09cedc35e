/*
 * Hands the display check to the platform layer.
 */
#include "framework/app/DisplayCheck.h"

#include "platform/Window.h"

namespace Lumo
{
bool CanOpenDisplay(std::string& problem)
{
    return Platform::CanOpenDisplay(problem);
}
} // namespace Lumo

/*
 * Reads the application's debug-key switch; without an application it answers false.
 */
#include "game/base/DeveloperMode.h"

#include "framework/app/LumoAppBase.h"

namespace Lumo
{
bool DeveloperMode()
{
    return gLumoApp && gLumoApp->mDebugKeysEnabled;
}
} // namespace Lumo

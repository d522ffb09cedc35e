/*
 * Holds the one installed GameServices pointer behind a getter and a setter.
 */
#include "game/base/GameServices.h"

namespace Lumo
{
namespace
{
GameServices* gGameServices = nullptr;
}

GameServices* GetGameServices()
{
    return gGameServices;
}

void SetGameServices(GameServices* services)
{
    gGameServices = services;
}
} // namespace Lumo

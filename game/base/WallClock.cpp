/*
 * Reads the time in seconds from the application's clock, falling back to the system clock when
 * there is none.
 */
#include "game/base/WallClock.h"

#include "framework/app/LumoAppBase.h"

#include <ctime>

namespace GameState
{
int64_t WallClockNow()
{
    if (Lumo::gLumoApp != nullptr)
        return Lumo::gLumoApp->GetWallClockTime();
    return static_cast<int64_t>(std::time(nullptr));
}
} // namespace GameState

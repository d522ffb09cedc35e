#pragma once

#include <cstdint>

namespace GameState
{
// Seconds since 1970 as the application's demo-recorded clock reads them (the system's clock
// when there is no application), so that seeds and time stamps taken from it replay alike.
int64_t WallClockNow();
} // namespace GameState

#pragma once

namespace GameScreens
{
// Registers every mini-game room with the room factory under its type key; the one place that
// knows them all. The games not built yet are stand-ins on the real frame.
void RegisterMiniGameRooms();
} // namespace GameScreens

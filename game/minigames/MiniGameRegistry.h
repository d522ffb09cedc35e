#pragma once

namespace GameScreens
{
// Registers every mini-game room with the room factory under its type key; the one place that
// knows them all.
void RegisterMiniGameRooms();
} // namespace GameScreens

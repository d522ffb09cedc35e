#pragma once

namespace GameScreens
{
// Registers the room kinds that stand in for the hidden-object room, the REP room and the
// navigation level until they are built: captioned full-window rooms that complete on a click.
void RegisterStandInRooms();
} // namespace GameScreens

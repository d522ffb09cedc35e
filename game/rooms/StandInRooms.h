#pragma once

namespace GameScreens
{
// Registers the hidden-object and REP rooms, and the room kind that stands in for the
// navigation level until it is built: a captioned full-window room that completes on a click.
void RegisterStandInRooms();
} // namespace GameScreens

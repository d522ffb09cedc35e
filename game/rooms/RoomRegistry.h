#pragma once

namespace GameScreens
{
// Registers the script-driven room kinds with the room factory by their keys: "HORoom",
// "REPRoom" and "NavLevel". Done explicitly: creators left in a static library are never linked.
void RegisterScriptRooms();
} // namespace GameScreens

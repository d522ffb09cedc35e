/*
 * Registers each script-driven room class with the room factory under its key; the creators are
 * function-local statics, built on the first call only.
 */
#include "game/rooms/RoomRegistry.h"

#include "game/rooms/GameRoomFactory.h"
#include "game/rooms/ho/HOGameRoom.h"
#include "game/rooms/nav/NavGameRoom.h"
#include "game/rooms/rep/REPRoom.h"

namespace GameScreens
{
void RegisterScriptRooms()
{
    static GameRoomConcreteCreator<HOGameRoom> hiddenObject("HORoom");
    static GameRoomConcreteCreator<REPGameRoom> rep("REPRoom");
    static GameRoomConcreteCreator<NavGameRoom> navigation("NavLevel");
}
} // namespace GameScreens

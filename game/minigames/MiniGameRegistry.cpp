/*
 * Registers each mini-game room type with the room factory under its key string. It does this by
 * building one function-local static creator per type, since constructing the creator is what
 * makes the registration. Because the creators are statics, they are built on the first call only,
 * and later calls add nothing.
 */
#include "game/minigames/MiniGameRegistry.h"

#include "game/minigames/alchemy/AlchemyGameRoom.h"
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"
#include "game/minigames/cups/CNBGameRoom.h"
#include "game/minigames/fusebox/FuzeBoxGameRoom.h"
#include "game/minigames/lineup/LineUpGameRoom.h"
#include "game/minigames/lockpicking/LockPickingGameRoom.h"
#include "game/minigames/movie/MovieRoom.h"
#include "game/minigames/puzzle/PuzzleGameRoom.h"
#include "game/minigames/shootout/ShootOutGameRoom.h"
#include "game/minigames/wordcross/WordCrossGameRoom.h"
#include "game/rooms/GameRoomFactory.h"

namespace GameScreens
{
void RegisterMiniGameRooms()
{
    static GameRoomConcreteCreator<AlchemyGameRoom> alchemy("AlchemyGameRoom");
    static GameRoomConcreteCreator<CNBGameRoom> cups("CNBGameRoom");
    static GameRoomConcreteCreator<CodeBreakerGameRoom> codeBreaker("CodeBreakerGameRoom");
    static GameRoomConcreteCreator<FuzeBoxGameRoom> fuseBox("FuzeBoxGameRoom");
    static GameRoomConcreteCreator<MovieRoom> movie("MovieRoom");
    // This key differs from the class name: a request for "SilhouetteGameRoom" yields a
    // LineUpGameRoom.
    static GameRoomConcreteCreator<LineUpGameRoom> lineUp("SilhouetteGameRoom");
    static GameRoomConcreteCreator<LockPickingGameRoom> lockPicking("LockPickingGameRoom");
    static GameRoomConcreteCreator<PuzzleGameRoom> puzzle("PuzzleGameRoom");
    static GameRoomConcreteCreator<ShootOutGameRoom> shootOut("ShootOutGameRoom");
    static GameRoomConcreteCreator<WordCrossGameRoom> wordCross("WordCrossGameRoom");
}
} // namespace GameScreens

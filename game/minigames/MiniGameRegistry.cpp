#include "game/minigames/MiniGameRegistry.h"

#include "game/minigames/StandInMiniGame.h"
#include "game/minigames/alchemy/AlchemyGameRoom.h"
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"
#include "game/minigames/cups/CNBGameRoom.h"
#include "game/minigames/fusebox/FuzeBoxGameRoom.h"
#include "game/minigames/lineup/LineUpGameRoom.h"
#include "game/minigames/lockpicking/LockPickingGameRoom.h"
#include "game/minigames/movie/MovieRoom.h"
#include "game/rooms/GameRoomFactory.h"

namespace GameScreens
{
namespace
{
// The games of later work: each stand-in carries its game's frame values.
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus
constexpr MiniGameFrame kPuzzleFrame{"data/layouts/puzzle_picture_layout.xml", "music/Minigame1.ogg",
                                     "IDS_PUZZLE_GAME_HINT", "Puzzle", true, false, false, true, true};
constexpr MiniGameFrame kShootOutFrame{"data/layouts/shootout_layout.xml", "music/Minigame2.ogg",
                                       "IDS_SHOOTOUT_GAME_HINT", nullptr, false, true, false, false, true};
constexpr MiniGameFrame kWordCrossFrame{"data/layouts/wordcross_layout.xml", "music/Minigame1.ogg",
                                        "IDS_WORDCROSS_GAME_HINT", "WordCrossGameRoom", false, true, false, true, true};

constexpr char kPuzzle[] = "Picture puzzle";
constexpr char kShootOut[] = "Shoot-out";
constexpr char kWordCross[] = "Word cross";
} // namespace

void RegisterMiniGameRooms()
{
    static GameRoomConcreteCreator<AlchemyGameRoom> alchemy("AlchemyGameRoom");
    static GameRoomConcreteCreator<CNBGameRoom> cups("CNBGameRoom");
    static GameRoomConcreteCreator<CodeBreakerGameRoom> codeBreaker("CodeBreakerGameRoom");
    static GameRoomConcreteCreator<FuzeBoxGameRoom> fuseBox("FuzeBoxGameRoom");
    static GameRoomConcreteCreator<MovieRoom> movie("MovieRoom");
    static GameRoomConcreteCreator<LineUpGameRoom> lineUp("SilhouetteGameRoom");
    static GameRoomConcreteCreator<LockPickingGameRoom> lockPicking("LockPickingGameRoom");
    static GameRoomConcreteCreator<StandInMiniGameOf<kPuzzleFrame, kPuzzle>> puzzle("PuzzleGameRoom");
    static GameRoomConcreteCreator<StandInMiniGameOf<kShootOutFrame, kShootOut>> shootOut("ShootOutGameRoom");
    static GameRoomConcreteCreator<StandInMiniGameOf<kWordCrossFrame, kWordCross>> wordCross("WordCrossGameRoom");
}
} // namespace GameScreens

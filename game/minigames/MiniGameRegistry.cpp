#include "game/minigames/MiniGameRegistry.h"

#include "game/minigames/StandInMiniGame.h"
#include "game/minigames/alchemy/AlchemyGameRoom.h"
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"
#include "game/minigames/movie/MovieRoom.h"
#include "game/minigames/puzzle/PuzzleGameRoom.h"
#include "game/minigames/shootout/ShootOutGameRoom.h"
#include "game/minigames/wordcross/WordCrossGameRoom.h"
#include "game/rooms/GameRoomFactory.h"

namespace GameScreens
{
namespace
{
// The games of later work: each stand-in carries its game's frame values.
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus
constexpr MiniGameFrame kCupsFrame{"data/layouts/cupsnballs_layout.xml", "music/Minigame2.ogg",
                                   "IDS_CUPSNBALLS_GAME_HINT", "CupsNBalls", true, true, false, true, false};
constexpr MiniGameFrame kFuseBoxFrame{"data/layouts/connect_fuse_box_layout.xml", "music/Minigame1.ogg",
                                      "IDS_FUSEBOX_GAME_HINT", "FuzeBox", true, true, false, true, false};
constexpr MiniGameFrame kLineUpFrame{"data/layouts/silhouette_layout.xml", "music/Minigame1.ogg",
                                     "IDS_SILHOUETTE_GAME_HINT", "LineUpGameRoom", false, true, false, true, true};
constexpr MiniGameFrame kLockPickingFrame{"data/layouts/lockpicking_layout.xml", "music/Minigame2.ogg",
                                          "IDS_LOCKPICKING_GAME_HINT", "LockPickingGameRoom", false, false, false, true,
                                          false};

constexpr char kCups[] = "Cups and balls";
constexpr char kFuseBox[] = "Fuse box";
constexpr char kLineUp[] = "Line-up";
constexpr char kLockPicking[] = "Lock picking";
} // namespace

void RegisterMiniGameRooms()
{
    static GameRoomConcreteCreator<AlchemyGameRoom> alchemy("AlchemyGameRoom");
    static GameRoomConcreteCreator<StandInMiniGameOf<kCupsFrame, kCups>> cups("CNBGameRoom");
    static GameRoomConcreteCreator<CodeBreakerGameRoom> codeBreaker("CodeBreakerGameRoom");
    static GameRoomConcreteCreator<StandInMiniGameOf<kFuseBoxFrame, kFuseBox>> fuseBox("FuzeBoxGameRoom");
    static GameRoomConcreteCreator<MovieRoom> movie("MovieRoom");
    static GameRoomConcreteCreator<StandInMiniGameOf<kLineUpFrame, kLineUp>> lineUp("SilhouetteGameRoom");
    static GameRoomConcreteCreator<StandInMiniGameOf<kLockPickingFrame, kLockPicking>> lockPicking(
        "LockPickingGameRoom");
    static GameRoomConcreteCreator<PuzzleGameRoom> puzzle("PuzzleGameRoom");
    static GameRoomConcreteCreator<ShootOutGameRoom> shootOut("ShootOutGameRoom");
    static GameRoomConcreteCreator<WordCrossGameRoom> wordCross("WordCrossGameRoom");
}
} // namespace GameScreens

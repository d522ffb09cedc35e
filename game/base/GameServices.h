#pragma once

#include <string>

namespace DaskLib
{
class SoundPlayer;
}

namespace GameState
{
class InventoryDB;
class MasterGameState;
} // namespace GameState

namespace GameScreens
{
class GameView;
}

namespace Lumo
{
// What the floors below the game flow ask of the master logic and the game application. The
// flow implements it and the application installs it; no file below the flow includes a flow
// header. The names are the master logic's own; each call that needs a game view does nothing
// without one.
class GameServices
{
public:
    virtual ~GameServices() = default;

    // The application's rate-limited sound player.
    virtual DaskLib::SoundPlayer* GetSoundPlayer() = 0;

    // A game: started from the menu; its state, view and inventory while it runs.
    virtual void StartGame() = 0;
    virtual GameState::MasterGameState* GetGameState() = 0;
    virtual GameScreens::GameView* GetGameView() = 0;
    virtual GameState::InventoryDB& GetInventory() = 0;

    // Rooms: the current one is done (the room below takes over, or the next level starts), a
    // story page closed the level, the game saved now, the pause of the current room.
    virtual void RoomComplete() = 0;
    virtual void StartNextLevel() = 0;
    virtual void SaveGameState() = 0;
    virtual void SetGamePaused(bool paused) = 0;
    virtual bool IsGamePaused() = 0;

    // The HUD and its drawer.
    virtual void UseHint() = 0;
    virtual void ClearHUDHOList() = 0;
    virtual void HideHUD() = 0;
    virtual void SetHUD_HOListMode() = 0;
    virtual void SetHUD_InvMode() = 0;
    virtual void OpenInventory() = 0;
    virtual void OpenJournal() = 0;

    // The inventory's selection.
    virtual bool AnySelected() = 0;
    virtual std::string GetSelectedItemName() = 0;

    // The game view's jukebox.
    virtual void NextSong() = 0;
    virtual void ClearPlayList() = 0;
    virtual void AddMusicToPlayList(const std::string& file) = 0;
};

// The installed services; null before the application has installed them and after it has gone.
GameServices* GetGameServices();
void SetGameServices(GameServices* services);
} // namespace Lumo

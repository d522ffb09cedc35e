#pragma once

#include "game/base/GameServices.h"
#include "game/base/InventoryDB.h"

#include <string>

namespace LumoTest
{
// The master logic as a test finds it unless it watches something: every call does nothing and
// every query answers that no game runs. A test overrides what it watches.
class QuietGameServices : public Lumo::GameServices
{
public:
    DaskLib::SoundPlayer* GetSoundPlayer() override { return nullptr; }
    void StartGame() override {}
    GameState::MasterGameState* GetGameState() override { return nullptr; }
    GameScreens::GameView* GetGameView() override { return nullptr; }
    GameState::InventoryDB& GetInventory() override { return mInventory; }
    void RoomComplete() override {}
    void StartNextLevel() override {}
    void SaveGameState() override {}
    void SetGamePaused(bool) override {}
    bool IsGamePaused() override { return false; }
    void UseHint() override {}
    void ClearHUDHOList() override {}
    void HideHUD() override {}
    void SetHUD_HOListMode() override {}
    void SetHUD_InvMode() override {}
    void OpenInventory() override {}
    void OpenJournal() override {}
    bool AnySelected() override { return false; }
    std::string GetSelectedItemName() override { return {}; }
    void NextSong() override {}
    void ClearPlayList() override {}
    void AddMusicToPlayList(const std::string&) override {}

    GameState::InventoryDB mInventory;
};
} // namespace LumoTest

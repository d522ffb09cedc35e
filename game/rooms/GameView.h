#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"
#include "game/base/JukeBox.h"

namespace GamePlay
{
class HOList;
class HOListListener;
}

namespace GameState
{
class MasterGameState;
}

namespace GameScreens
{
// The in-game screen: the current room of the game state behind a black fade, the in-game music
// and the hint entry point. It drives the game state's update.
class GameView : public Lumo::Widget, public Lumo::ButtonListener
{
public:
    // The state is not owned. A new view fades out and in, showing the current room at the dark.
    explicit GameView(GameState::MasterGameState* state);
    ~GameView() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    // The room stays its owner's.
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;

    virtual void ShowHUDHOListMode();
    virtual void ShowHUDInventoryMode();
    virtual void HideHUD();
    // Shows the game state's current room, or nothing when there is none.
    virtual void SwitchRoom();
    virtual void SetGameState(GameState::MasterGameState* state);
    // Null: there is no HUD to hold the list.
    virtual GamePlay::HOListListener* SetHUDHOList(GamePlay::HOList* list);
    virtual GameState::JukeBox& GetJukeBox();
    // A charged hint goes to the current room; otherwise only the no-hint sound plays.
    virtual void UseHint();
    // Darkens (always first from rest), switches the room at the dark and brightens again.
    virtual bool StartFade(int target, bool fadeOutFirst);

private:
    int mFadeTarget = -1;
    bool mFading = false;
    bool mFadeOutFirst = true;
    int mFadeValue = 0;  // darkness 0..270; the overlay's alpha is it clamped to 255
    GameState::MasterGameState* mGameState = nullptr;
    GameState::JukeBox mJukeBox;
};
} // namespace GameScreens

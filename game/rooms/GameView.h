#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"
#include "game/base/JukeBox.h"

#include <memory>

namespace GamePlay
{
class HOList;
class HOListListener;
} // namespace GamePlay

namespace GameState
{
class MasterGameState;
}

namespace GameScreens
{
class GameHUD;

// The in-game screen: the current room with the HUD above it, the in-game music, the master game
// state's update, the black fade that switches rooms at its darkest, and the way in for hints.
class GameView : public Lumo::Widget, public Lumo::ButtonListener
{
public:
    explicit GameView(GameState::MasterGameState* state);
    ~GameView() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    // The room stays its owner's: only the HUD stays a child.
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    // While the room's pause screen stands drawn it is all the view shows (but a fade over it):
    // the room, the HUD and what lies in them go on asking to be drawn every frame, and would
    // have the same screen drawn and presented again and again. Their marks are dropped then.
    // What must show anyway still does: the pause's end (the room marks itself as it plays), the
    // view's own fade, and everything being marked dirty (focus, window restored, mode switch).
    void MarkChildDirty(Lumo::Widget* child) override;
    void MarkChildDirtyFull(Lumo::Widget* child) override;

    virtual void ShowHUDHOListMode();
    virtual void ShowHUDInventoryMode();
    virtual void HideHUD();
    // The current room, then the HUD above it, become the children.
    virtual void SwitchRoom();
    virtual void SetGameState(GameState::MasterGameState* state);
    // The HUD's list listener; null while there is no HUD.
    virtual GamePlay::HOListListener* SetHUDHOList(GamePlay::HOList* list);
    virtual GameState::JukeBox& GetJukeBox();
    // A charged hint is spent on the current room; otherwise only a sound plays.
    virtual void UseHint();
    // A fade asked while one brightens darkens again and switches to the current room.
    virtual bool StartFade(int target, bool fadeOutFirst);
    virtual void CreateHUD();

    GameHUD* GetHUD() const { return mHUD.get(); }
    bool IsFading() const { return mFading; }
    bool IsFadingOut() const { return mFadeOutFirst; }
    int GetFadeValue() const { return mFadeValue; }
    int GetFadeTarget() const { return mFadeTarget; }

private:
    void HandInventoryListener();
    bool PauseScreenShown();

    int mFadeTarget = -1;
    bool mFading = false;
    bool mFadeOutFirst = true;
    int mFadeValue = 0;  // darkness 0..270
    std::unique_ptr<GameHUD> mHUD;
    GameState::MasterGameState* mGameState = nullptr;  // not owned
    GameState::JukeBox mJukeBox;
};
} // namespace GameScreens

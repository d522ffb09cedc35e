#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

#include <memory>
#include <string>
#include <vector>

namespace GamePlay
{
class RoomController;
}

namespace GameState
{
class RoomModel;
}

namespace GameScreens
{
class RoomView;

// A playable scene: a full-window widget owning up to three parts, its model (the scene), its
// view (a child widget that draws it) and its controller (the room's Lua state and rules), with
// its name and its pause screen. Mini-game rooms have none of the parts.
//
// A room loaded again (the master logic's "Reload", even asked from the room's own script)
// retires its old parts: they leave the widget tree at once and are deleted at the room's next
// update, when whatever event asked for the load has unwound.
class GameRoom : public Lumo::Widget, public Lumo::ButtonListener
{
public:
    GameRoom();
    ~GameRoom() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    // Without vertical-sync pacing the toolkit sends no per-frame update: each tick then does the
    // frame's work too (one tick's worth).
    void Update() override;
    void UpdateFraction(float fraction) override;
    // The room draws nothing itself; paused or minimised it asks for the pause screen.
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    // The mouse coming onto the room (its view, for the script-driven rooms) shows the game's
    // pointer: a control or a box it comes from left the system's behind.
    void MouseEnter() override;
    // The game's pointer, unless paused (the pause screen keeps the system's).
    void ShowGamePointer();

    // A plain model, view and controller; room types replace it.
    virtual void LoadRoom(std::string name);
    // Requires a model.
    virtual void ResetModel();
    // The parts. A setter puts the part in place and retires the one it replaces; a view is not
    // added to the widget tree here.
    virtual GameState::RoomModel* GetModel();
    virtual void SetModel(GameState::RoomModel* model);
    virtual RoomView* GetView();
    virtual void SetView(RoomView* view);
    virtual GamePlay::RoomController* GetController();
    virtual void SetController(GamePlay::RoomController* controller);
    // The room's own save file; nothing in the base.
    virtual void SaveRoomState();
    virtual void LoadRoomState();
    virtual void ShowHint();
    virtual bool IsPaused();
    virtual void SetPaused(bool paused);
    virtual bool TogglePause();
    virtual void CreateMenuButton();
    // The pause screen stands drawn on the screen: paused, and drawn since the pause began (a room
    // that draws no pause screen never has it). Nothing of the room or beside it shows then.
    bool PauseScreenShown() const { return mPaused && mPauseScreenDrawn; }

    // The name given to LoadRoom.
    const std::string& GetName() const { return mName; }

protected:
    // Loading a script-driven room: the new parts take the old ones' place, then under the
    // controller's load mutex the controller loads (and runs the script), the view joins the
    // room (at the back when asked), and with a saved game the room's save file is read.
    void LoadScriptRoom(const std::string& name, std::unique_ptr<GameState::RoomModel> model,
                        std::unique_ptr<RoomView> view, std::unique_ptr<GamePlay::RoomController> controller,
                        bool viewToBack);
    // The script-driven rooms' save file, "<file name>_SaveState.sav" in the current player's
    // folder: the controller's state. Without a current player nothing is written or read.
    void SaveScriptRoomState();
    void LoadScriptRoomState();
    std::string GetSaveFilePath() const;

    std::string mName;
    bool mPaused = false;
    std::unique_ptr<GameState::RoomModel> mModel;
    RoomView* mView = nullptr;  // owned, as a child widget once loaded
    std::unique_ptr<GamePlay::RoomController> mController;

private:
    // The work of a drawn frame: redrawn, and the controller's frame step unless paused.
    void FrameStep(float delta);
    // The parts of a load: a load asked from inside another (a script reloading its room while
    // it is first run) is refused rather than recursing without end; false then.
    bool InstallParts(std::unique_ptr<GameState::RoomModel> model, std::unique_ptr<RoomView> view,
                      std::unique_ptr<GamePlay::RoomController> controller);
    void RetireView(RoomView* view);
    void FreeRetiredParts();

    bool mInLoad = false;
    bool mPauseScreenDrawn = false;
    std::vector<std::unique_ptr<RoomView>> mRetiredViews;
    std::vector<std::unique_ptr<GameState::RoomModel>> mRetiredModels;
    std::vector<std::unique_ptr<GamePlay::RoomController>> mRetiredControllers;
};
} // namespace GameScreens

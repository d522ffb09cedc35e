#pragma once

#include "game/rooms/ScriptRoom.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/RoomView.h"

#include <memory>

namespace KorvoEdit
{
class LuaEditor;
}

namespace GameState
{
// The scene of a REP room: the room model as it is; its type tells the view to draw the banner.
class REPRoomModel : public RoomModel
{
};
} // namespace GameState

namespace GameScreens
{
// Draws the scene, then the banner and the queued messages, which only REP rooms show.
class REPRoomView : public RoomView
{
public:
    using RoomView::RoomView;
    void Draw(Lumo::Graphics* g) override;
    // The room's own pointer, over everything: while the room plays the system pointer is hidden.
    void DrawOverlay(Lumo::Graphics* g) override;
};

// A room whose whole behaviour is its script: clicks go to the script's "ClickTable".
class REPGameRoom : public ScriptRoom
{
public:
    REPGameRoom();

    // Entering the widget tree also puts the HUD into inventory mode.
    void AddedToManager(Lumo::WidgetManager* manager) override;
    void LoadRoom(std::string name) override;
};
} // namespace GameScreens

namespace GamePlay
{
class REPRoomController : public RoomController
{
public:
    // Made with a Lua console on the room's own state, for developers under F2.
    REPRoomController(GameScreens::RoomView* view, GameState::RoomModel* model);
    ~REPRoomController() override;

    // The console is reachable while the room's view is in the widget tree.
    void OnViewAttached() override;
    void OnViewDetached() override;
    KorvoEdit::LuaEditor* GetConsole() const { return mConsole.get(); }

    // The topmost visible object under the point that "ClickTable" has a handler for runs it.
    void OnMouseUp(int x, int y, int button, int clicks) override;
    void LoadRoom(std::string name) override;
    void UpdateFraction(float delta) override;
    // A REP room keeps no state of its own.
    void SaveState(Lumo::Buffer* buffer) override {}
    void LoadState(Lumo::Buffer* buffer) override {}

private:
    // Runs the handler "ClickTable" holds for the object; false when it holds none.
    bool RunClickHandler(const std::string& name, const std::string& path);

    std::unique_ptr<KorvoEdit::LuaEditor> mConsole;
};
} // namespace GamePlay

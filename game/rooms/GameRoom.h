#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

#include <string>

namespace GamePlay
{
class RoomController;
}

namespace GameScreens
{
// A playable scene: a full-window widget that the game view shows, made by the room factory and
// loaded by name. This base keeps only the name and the pause flag; the kinds draw and play.
class GameRoom : public Lumo::Widget, public Lumo::ButtonListener
{
public:
    GameRoom();
    ~GameRoom() override;

    virtual void LoadRoom(std::string name);
    virtual void SaveRoomState();
    virtual void LoadRoomState();
    // Null: a room without a script has no controller.
    virtual GamePlay::RoomController* GetController();
    virtual void ShowHint();
    virtual bool IsPaused();
    virtual void SetPaused(bool paused);
    virtual bool TogglePause();

    // The name given to LoadRoom.
    const std::string& GetName() const;

private:
    std::string mName;
    bool mPaused = false;
};
} // namespace GameScreens

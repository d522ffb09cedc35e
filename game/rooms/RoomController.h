#pragma once

#include <string>

namespace GameScreens
{
class RoomView;
}

namespace GameState
{
class RoomModel;
}

namespace GamePlay
{
// What a room's view tells its listener.
class RoomViewEventListener
{
public:
    virtual ~RoomViewEventListener() = default;
};

// The logic half of a script-driven room; the game state tells it when its room closes and when
// the room becomes the current one again.
class RoomController : public RoomViewEventListener
{
public:
    // Neither is owned.
    RoomController(GameScreens::RoomView* view, GameState::RoomModel* model);
    ~RoomController() override;

    virtual void OnRoomClosed();
    // With the return message of the room above that completed, or "" when the room is opened.
    virtual void OnRoomActivated(std::string message);

private:
    GameScreens::RoomView* mView;
    GameState::RoomModel* mModel;
};
} // namespace GamePlay

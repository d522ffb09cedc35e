#include "game/rooms/RoomController.h"

namespace GamePlay
{
RoomController::RoomController(GameScreens::RoomView* view, GameState::RoomModel* model) : mView(view), mModel(model)
{
}

RoomController::~RoomController() = default;

void RoomController::OnRoomClosed()
{
}

void RoomController::OnRoomActivated(std::string message)
{
}
} // namespace GamePlay

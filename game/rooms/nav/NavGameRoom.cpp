/*
 * Loads a navigation room by pairing a NavRoomView with a NavRoomController that drives it and
 * handing both to the script-room loader with a null model. Entering the widget tree also switches
 * the HUD to inventory mode when game services exist.
 */
#include "game/rooms/nav/NavGameRoom.h"

#include "game/base/GameServices.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/nav/NavRoomController.h"
#include "game/rooms/nav/NavRoomView.h"

namespace GameScreens
{
NavGameRoom::~NavGameRoom() = default;

void NavGameRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    ScriptRoom::AddedToManager(manager);
    if (Lumo::GameServices* services = Lumo::GetGameServices())
        services->SetHUD_InvMode();
}

void NavGameRoom::LoadRoom(std::string name)
{
    auto view = std::make_unique<NavRoomView>(nullptr);
    auto controller = std::make_unique<GamePlay::NavRoomController>(view.get());
    LoadScriptRoom(name, nullptr, std::move(view), std::move(controller), false);
}
} // namespace GameScreens

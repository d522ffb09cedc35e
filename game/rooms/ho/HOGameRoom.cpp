/*
 * Makes the hidden-object room. On entering the widget tree it puts the HUD into list mode.
 * Loading builds a model, a view over it and the hidden-object controller over both, then hands
 * all three to the script-room loader.
 */
#include "game/rooms/ho/HOGameRoom.h"

#include "game/base/GameServices.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/ho/HORoomController.h"
#include "game/rooms/ho/HORoomView.h"

namespace GameScreens
{
HOGameRoom::~HOGameRoom() = default;

void HOGameRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    ScriptRoom::AddedToManager(manager);
    if (Lumo::GameServices* services = Lumo::GetGameServices())
        services->SetHUD_HOListMode();
}

void HOGameRoom::LoadRoom(std::string name)
{
    // The model is created first because the view and controller keep raw pointers to it;
    // ownership of all three then moves into LoadScriptRoom.
    auto model = std::make_unique<GameState::RoomModel>();
    auto view = std::make_unique<HORoomView>(model.get());
    auto controller = std::make_unique<GamePlay::HORoomController>(view.get(), model.get());
    LoadScriptRoom(name, std::move(model), std::move(view), std::move(controller), true);
}
} // namespace GameScreens

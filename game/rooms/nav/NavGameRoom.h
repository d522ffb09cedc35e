#pragma once

#include "game/rooms/ScriptRoom.h"

namespace GameScreens
{
// The navigation room: scenes the player walks between, run by the navigation controller, which
// owns every scene's model (the room's own model stays null).
class NavGameRoom : public ScriptRoom
{
public:
    NavGameRoom() = default;
    ~NavGameRoom() override;

    // Entering the widget tree also puts the HUD into inventory mode.
    void AddedToManager(Lumo::WidgetManager* manager) override;
    void LoadRoom(std::string name) override;
};
} // namespace GameScreens

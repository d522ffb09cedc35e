#pragma once

#include "game/rooms/ScriptRoom.h"

namespace GameScreens
{
// The hidden-object room: a scene, the list of items to find in the drawer, and the rules of
// the hidden-object controller.
class HOGameRoom : public ScriptRoom
{
public:
    HOGameRoom() = default;
    ~HOGameRoom() override;

    // Entering the widget tree also puts the HUD into list mode.
    void AddedToManager(Lumo::WidgetManager* manager) override;
    void LoadRoom(std::string name) override;
};
} // namespace GameScreens

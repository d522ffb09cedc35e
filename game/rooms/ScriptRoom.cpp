/*
 * Runs both drawing passes of the script-driven rooms, the scene and the overlay, inside a
 * graphics-state scope.
 */
#include "game/rooms/ScriptRoom.h"

#include "framework/graphics/Graphics.h"

namespace GameScreens
{
void ScriptRoom::Draw(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    GameRoom::Draw(g);
}

void ScriptRoom::DrawOverlay(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    GameRoom::DrawOverlay(g);
}
} // namespace GameScreens

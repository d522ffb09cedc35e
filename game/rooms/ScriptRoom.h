#pragma once

#include "game/rooms/GameRoom.h"

namespace GameScreens
{
// What the script-driven room kinds share: drawing bracketed by the graphics state, and the
// room save file carrying the controller's state.
class ScriptRoom : public GameRoom
{
public:
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    void SaveRoomState() override { SaveScriptRoomState(); }
    void LoadRoomState() override { LoadScriptRoomState(); }
};
} // namespace GameScreens

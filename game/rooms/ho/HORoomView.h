#pragma once

#include "game/rooms/RoomView.h"

namespace GameScreens
{
// The hidden-object room's view: it draws the room's own pointer where the controller puts it.
class HORoomView : public RoomView
{
public:
    using RoomView::RoomView;

    void DrawOverlay(Lumo::Graphics* g) override;

    int mCursorX = 0;
    int mCursorY = 0;
};
} // namespace GameScreens

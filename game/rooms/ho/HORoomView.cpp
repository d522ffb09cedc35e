#include "game/rooms/ho/HORoomView.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "game/base/GameResources.h"

namespace GameScreens
{
void HORoomView::DrawOverlay(Lumo::Graphics* g)
{
    RoomView::DrawOverlay(g);
    Lumo::Image* pointer = IMAGE_CURSOR_POINTER;
    if (!pointer || !Lumo::gLumoApp || Lumo::gLumoApp->GetCursor() != 11)
        return;
    Lumo::GraphicsStateScope scope(g);
    g->DrawImage(pointer, mCursorX - pointer->GetWidth() / 2, mCursorY - pointer->GetHeight() / 2);
}
} // namespace GameScreens

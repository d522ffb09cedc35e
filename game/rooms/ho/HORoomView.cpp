#include "game/rooms/ho/HORoomView.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "game/base/GamePointer.h"
#include "game/base/GameResources.h"

namespace GameScreens
{
void HORoomView::DrawOverlay(Lumo::Graphics* g)
{
    RoomView::DrawOverlay(g);
    Lumo::Image* pointer = IMAGE_CURSOR_POINTER;
    // Shown as the game's pointer is, at the view's own place for it, which follows the mouse but
    // drops during a penalty.
    Lumo::Point mouse;
    if (!pointer || !GameTheater::GamePointerShown(mouse))
        return;
    Lumo::GraphicsStateScope scope(g);
    g->DrawImage(pointer, mCursorX - pointer->GetWidth() / 2, mCursorY - pointer->GetHeight() / 2);
}
} // namespace GameScreens

/*
 * Reads the mouse from the application's widget manager and uses it for two kinds of drawing: a
 * pointer image the game draws itself, and an animation layer that follows the mouse.
 * MousePosition is the single source of the position, and GamePointerShown adds the cursor check
 * on top of it. Both drawers turn the screen position into the target's own coordinates by
 * subtracting `origin`.
 */
#include "game/base/GamePointer.h"

#include "animation/AnimationDisplay.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/WidgetManager.h"

namespace GameTheater
{
bool MousePosition(Lumo::Point& at)
{
    const Lumo::WidgetManager* manager = Lumo::gLumoApp ? Lumo::gLumoApp->mWidgetManager.get() : nullptr;
    // False when there is no application, no widget manager, or the mouse is outside the window.
    if (!manager || !manager->mMouseInWindow)
        return false;
    at = Lumo::Point(manager->mMouseX, manager->mMouseY);
    return true;
}

bool GamePointerShown(Lumo::Point& at)
{
    return Lumo::gLumoApp && Lumo::gLumoApp->GetCursor() == kCursorDrawnByGame && MousePosition(at);
}

void DrawGamePointer(Lumo::Graphics* g, Lumo::Image* image, Lumo::Point origin, bool translucent)
{
    Lumo::Point mouse;
    if (!image || !GamePointerShown(mouse))
        return;
    Lumo::GraphicsStateScope scope(g);
    if (translucent)
    {
        g->SetColorizeImages(true);
        g->SetColor(Lumo::Color(255, 255, 255, 128));
    }
    // The mouse minus origin, minus half the image. For example, mouse (100, 80), origin (20, 10)
    // and a 33×16 image give (64, 62), because 33 / 2 is 16.
    g->DrawImage(image, mouse.mX - origin.mX - image->GetWidth() / 2, mouse.mY - origin.mY - image->GetHeight() / 2);
}

void CentreMouseLayer(LumoAnimation::CAnimationDisplay& display, Lumo::Point origin)
{
    Lumo::Point mouse;
    if (!MousePosition(mouse))
        return;
    // Without the mouse, or without a layer named "Mouse", nothing is moved.
    if (LumoAnimation::CSpriteLayer* layer = display.GetLayer("Mouse"))
        layer->SetCameraCenter(static_cast<float>(mouse.mX - origin.mX), static_cast<float>(mouse.mY - origin.mY));
}
} // namespace GameTheater

#pragma once

#include "framework/base/types/Rect.h"

namespace Lumo
{
class Graphics;
class Image;
} // namespace Lumo

namespace LumoAnimation
{
class CAnimationDisplay;
}

// Where the mouse is, for every screen that draws the game's own pointer or follows the mouse. One
// place knows it: the application's widget manager, which every mouse message moves and the
// application seeds from the desktop when a window is made, moved or rescaled, so a screen shows
// the mouse where it is from its first frame, not only once the mouse moves.
namespace GameTheater
{
// The cursor id under which the application shows no system pointer and the game draws its own.
constexpr int kCursorDrawnByGame = 11;

// The mouse in application coordinates; false while it is outside the window or its place is not
// known yet.
bool MousePosition(Lumo::Point& at);

// The game draws its own pointer while the application shows no system one (cursor 11) and the
// mouse is in the window: then true, with the mouse in `at`.
bool GamePointerShown(Lumo::Point& at);

// The game's pointer, the image centred on the mouse (integer halves), half transparent when
// translucent; `origin` is where the graphics' (0, 0) lies on the screen. Nothing while
// GamePointerShown says no.
void DrawGamePointer(Lumo::Graphics* g, Lumo::Image* image, Lumo::Point origin = {}, bool translucent = false);

// The display's layer "Mouse" (a glow under the pointer) centred on the mouse, for a display drawn
// at `origin`; it stays where it was while the mouse is outside. Nothing without the layer.
void CentreMouseLayer(LumoAnimation::CAnimationDisplay& display, Lumo::Point origin = {});
} // namespace GameTheater

#pragma once

namespace Lumo
{
class Widget;
}

namespace GameScreens
{
// Plays one of the game's sounds through the application; nothing without one.
void PlayScreenSound(int id);

// The stage performs nothing a screen asked of it: no transitioned request waits for its
// midpoint and no actor lies above the widget (a widget that is no actor counts as on top). A
// screen that ends itself, or starts something over itself, acts on its buttons only then, so a
// double click never asks the stage twice.
bool StageSettledFor(const Lumo::Widget* widget);
} // namespace GameScreens

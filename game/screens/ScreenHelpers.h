#pragma once

#include <vector>

namespace LumoAnimation
{
class CAnimationDisplay;
}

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

// What a display shows, as numbers a screen compares between ticks to draw itself again only
// when it changed: each layer's visibility and each shown sprite's picture, place, look and
// children. False when a kind of sprite whose look this does not know (decorated, text,
// particles) is shown: the screen is then always drawn.
bool AddDisplayLook(LumoAnimation::CAnimationDisplay& display, std::vector<double>& look);

// Takes the look a screen shows now in place of the one it showed last; true when the screen must
// be drawn again: the look changed, or it could not be read (empty).
bool TakeNewLook(std::vector<double> look, std::vector<double>& shown);

// Asks the stage to take the top actor off (code 0) the first time only: a screen that ends
// itself calls it from every way out, and a second pop would take off the screen beneath.
void PopActorOnce(bool& asked, int transition);

// A screen that left the widget tree is deleted once the update has unwound, unless it is an
// actor that a newer actor covers: the stage puts it back when that one leaves.
void ReleaseScreen(Lumo::Widget* widget);
} // namespace GameScreens

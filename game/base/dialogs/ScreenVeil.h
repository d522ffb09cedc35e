#pragma once

namespace Lumo
{
class Color;
class Graphics;
class Widget;
}

namespace Dialogs
{
// Fills the whole application area (1024 x 768 without an application) in the colour, whatever
// the widget's place and clip, leaving the drawing state as it was.
void FillScreenBehind(Lumo::Widget& widget, Lumo::Graphics* g, const Lumo::Color& color);
} // namespace Dialogs

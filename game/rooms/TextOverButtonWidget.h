#pragma once

#include "framework/widgets/ButtonWidget.h"

#include <string>

namespace Lumo
{
class Color;
class Graphics;
class Image;
} // namespace Lumo

namespace GameScreens
{
// The alpha of cel 0's pixel at (x, y), or -1 outside the picture or without one.
int PixelAlpha(Lumo::Image* image, int x, int y);

// Text in the list font centred in a rectangle, with a dark halo of the given alpha.
void WriteHaloText(Lumo::Graphics* g, const std::string& text, const Lumo::Rect& rect, int haloAlpha,
                   const Lumo::Color& color);

// A picture button whose caption shows only while the mouse is over it; clicks on transparent
// parts of the picture reach what lies below.
class TextOverButtonWidget : public Lumo::ButtonWidget
{
public:
    TextOverButtonWidget(int id, Lumo::ButtonListener* listener) : ButtonWidget(id, listener) {}

    void Draw(Lumo::Graphics* g) override;
    bool IsPointVisible(int x, int y) override;

    std::string mCaption;
};

// The Hint button: only its charged share is drawn, over a greyed full picture and the charge
// in per cent.
class HintButtonWidget : public Lumo::ButtonWidget
{
public:
    HintButtonWidget(int id, Lumo::ButtonListener* listener) : ButtonWidget(id, listener) {}

    void Draw(Lumo::Graphics* g) override;

    int mFullY = 0;
    std::string mCaption;
};
} // namespace GameScreens

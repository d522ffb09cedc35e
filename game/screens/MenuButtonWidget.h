#pragma once

#include "framework/widgets/ButtonWidget.h"

#include <memory>
#include <string>

namespace LumoAnimation
{
class CAnimationDisplay;
}

namespace Lumo
{
// The menu screens' button: drawn as a ButtonWidget with the label's baseline 16 pixels higher.
// The menus' buttons carry no label: their screen's picture shows the caption.
class MenuButtonWidget : public ButtonWidget
{
public:
    MenuButtonWidget(int id, ButtonListener* listener);

    void Draw(Graphics* g) override;

    // A button over the display's sprite of that name, clear until the mouse is over it or it is
    // pressed, then showing the sprite's image; centred on the sprite's screen position, placed
    // in the coordinates of a parent standing at (originX, originY). Null when the sprite is
    // missing or has no image.
    static std::unique_ptr<MenuButtonWidget> OverSprite(LumoAnimation::CAnimationDisplay& display,
                                                        const std::string& sprite, int id, ButtonListener* listener,
                                                        int originX = 0, int originY = 0);
};
} // namespace Lumo

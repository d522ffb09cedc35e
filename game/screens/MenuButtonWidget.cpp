/*
 * Menu button drawn as a ButtonWidget with its label raised, plus a factory that lays a button
 * over a named sprite of an animation display, so that hovering and pressing show that sprite's
 * picture while the normal state stays clear.
 */
#include "game/screens/MenuButtonWidget.h"

#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "framework/graphics/Image.h"
#include "game/base/GameResources.h"

namespace Lumo
{
namespace
{
constexpr int kLabelRaise = 16;
}

MenuButtonWidget::MenuButtonWidget(int id, ButtonListener* listener) : ButtonWidget(id, listener)
{
}

void MenuButtonWidget::Draw(Graphics* g)
{
    DrawLabelRaisedBy(g, kLabelRaise);
}

std::unique_ptr<MenuButtonWidget> MenuButtonWidget::OverSprite(LumoAnimation::CAnimationDisplay& display,
                                                               const std::string& sprite, int id,
                                                               ButtonListener* listener, int originX, int originY)
{
    LumoAnimation::CSprite* found = display.FindSprite(sprite);
    Image* image = found ? found->GetImage().GetImage() : nullptr;
    if (!image)
        return nullptr;
    const int width = image->GetCelWidth();
    const int height = image->GetCelHeight();
    const FPoint centre = found->GetPosition(true);
    auto button = std::make_unique<MenuButtonWidget>(id, listener);
    button->mNormalImage = IMAGE_MENU_BUTTON_NONE;
    button->mOverImage = image;
    button->mDownImage = image;
    // The top-left corner is the sprite's centre less half the cel, shifted into the parent's
    // frame. For example, centre (500,300), a 100x40 cel and origin (200,100) give (250,180).
    button->Resize(static_cast<int>(centre.mX - width / 2) - originX, static_cast<int>(centre.mY - height / 2) - originY,
                   width, height);
    return button;
}
} // namespace Lumo

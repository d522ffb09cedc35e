#pragma once

#include "animation/Sprite.h"

namespace LumoAnimation
{
// A sprite that draws its text instead of an image: one line at its screen position, or
// word-wrapped into its clip rectangle. anim_cel (0..255) hides the tail of the text.
class CTextSprite : public CSprite
{
public:
    CTextSprite() = default;
    CTextSprite(const CTextSprite& other) = default;

    void Draw(Lumo::Graphics* g, bool outline) override;
    void SetAnimCel(int cel) override;
    // Clones stay text sprites and write "TextSprite" elements, so that prototypes and saved
    // layers keep drawing their text.
    CSprite* Clone(bool deep) override;
    void WriteElement(Lumo::XMLWriter* writer) override;

private:
    void DrawText(Lumo::Graphics* g, const std::string& text, const Lumo::FPoint& position);
};
} // namespace LumoAnimation

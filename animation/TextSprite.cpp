#include "animation/TextSprite.h"

#include "animation/SpriteMath.h"
#include "framework/graphics/Graphics.h"

#include <algorithm>

namespace LumoAnimation
{
void CTextSprite::SetAnimCel(int cel) { mAnimCel = std::min(255, std::max(0, cel)); }

CSprite* CTextSprite::Clone(bool deep)
{
    CTextSprite* clone = new CTextSprite(*this);
    CloneChildrenInto(clone, deep);
    return clone;
}

void CTextSprite::WriteElement(Lumo::XMLWriter* writer) { WriteSpriteElement(writer, "TextSprite"); }

// Rotation, scale and mirroring leave the text upright: only the origin's screen position (or,
// wrapped, the clip rectangle in screen pixels) places it.
void CTextSprite::DrawText(Lumo::Graphics* g, const std::string& text, const Lumo::FPoint& position)
{
    if (mClipRect.mX == 0 && mClipRect.mY == 0 && mClipRect.mWidth == 0 && mClipRect.mHeight == 0)
        g->DrawColorCodedString(text, SaturateToInt(position.mX, kCoordinateLimit),
                                SaturateToInt(position.mY, kCoordinateLimit), -1);
    else
        g->WriteWordWrapped(mClipRect, text, -1, mTextAlign, nullptr, -1, nullptr);
}

void CTextSprite::Draw(Lumo::Graphics* g, bool outline)
{
    if (mAlpha == 0 || !mVisible || g->GetFont() == nullptr)
        return;
    PushDrawState(g);
    std::string text = mText;
    const Lumo::FPoint position = GetPosition(true);
    // The anim_cel share of the text is hidden from its end; the stored value may come unclamped
    // from a file.
    if (mAnimCel != 0 && !text.empty())
    {
        const double shown = (255.0 - mAnimCel) / 255.0 * static_cast<double>(text.size());
        text.resize(static_cast<size_t>(std::min(std::max(SaturateToInt(shown), 0), static_cast<int>(text.size()))));
    }
    g->mWriteColoredString = true;
    DrawText(g, text, position);
    if (PushHighlightState(g))
    {
        DrawText(g, text, position);
        g->PopState();
    }
    g->mWriteColoredString = false;
    DrawChildren(g, outline);
    g->PopState();
}
} // namespace LumoAnimation

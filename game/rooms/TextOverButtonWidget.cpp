/*
 * Provides the drawing helpers and two picture buttons used in rooms. PixelAlpha reads alpha
 * straight from a memory image, and the caption button uses it for hit testing. WriteHaloText
 * draws a dark halo under light text, and both buttons use it for their captions. The Hint button
 * draws, in absolute screen coordinates, a greyed copy of its picture and the charge in per cent.
 * Over these it draws the normal button and, while the mouse is over it, the caption.
 */
#include "game/rooms/TextOverButtonWidget.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/rooms/MasterGameState.h"

#include <cstdio>

namespace GameScreens
{
int PixelAlpha(Lumo::Image* image, int x, int y)
{
    // Only memory images expose their pixels; any other image, or an out-of-range point, gives -1.
    auto* memory = dynamic_cast<Lumo::MemoryImage*>(image);
    if (!memory || x < 0 || y < 0 || x >= memory->GetWidth() || y >= memory->GetHeight())
        return -1;
    const uint32_t* bits = memory->GetBits();
    // Pixels are row-major 32-bit values with alpha in the top byte; in a 100-pixel-wide image,
    // (3, 2) is word 2 * 100 + 3 = 203.
    return bits ? static_cast<int>(bits[static_cast<size_t>(y) * memory->GetWidth() + x] >> 24) : -1;
}

void WriteHaloText(Lumo::Graphics* g, const std::string& text, const Lumo::Rect& rect, int haloAlpha,
                   const Lumo::Color& color)
{
    Lumo::Font* font = g->GetFont();
    if (!font)
        return;
    // The rectangle's top is turned into a baseline by adding the font's ascent.
    const int baseline = rect.mY + font->GetAscent();
    g->SetColor(Lumo::Color(0, 0, 0, haloAlpha));
    // Nine copies at every offset from -1 to 1, centre included, form the halo under the final
    // coloured text.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            g->WriteString(text, rect.mX + dx, baseline + dy, rect.mWidth, 0);
    g->SetColor(color);
    g->WriteString(text, rect.mX, baseline, rect.mWidth, 0);
}

namespace
{
void DrawCaption(Lumo::Graphics* g, const std::string& caption, int width, int height)
{
    if (!FONT_ROOM_GUI_LIST)
        return;
    Lumo::GraphicsStateScope scope(g);
    g->SetFont(FONT_ROOM_GUI_LIST);
    const int h = FONT_ROOM_GUI_LIST->GetHeight();
    WriteHaloText(g, caption, Lumo::Rect(0, (height - h) / 2, width, h), 164, Lumo::Color::White);
}
} // namespace

void TextOverButtonWidget::Draw(Lumo::Graphics* g)
{
    ButtonWidget::Draw(g);
    if (mIsOver)
        DrawCaption(g, mCaption, mWidth, mHeight);
}

bool TextOverButtonWidget::IsPointVisible(int x, int y)
{
    // Where no alpha can be read (-1), the point counts as visible, so the click is kept;
    // otherwise only alpha above 128 is hit, and alpha 128 passes through.
    const int alpha = PixelAlpha(mNormalImage, x, y);
    return alpha < 0 || alpha > 128;
}

void HintButtonWidget::Draw(Lumo::Graphics* g)
{
    {
        Lumo::GraphicsStateScope scope(g);
        // Undoes the current translation so that mX and mFullY are used as screen coordinates,
        // with the clip widened to the whole window (1024 by 768 without an app).
        g->Translate(-static_cast<int>(g->mTransX), -static_cast<int>(g->mTransY));
        const int width = Lumo::gLumoApp ? Lumo::gLumoApp->mWidth : 1024;
        const int height = Lumo::gLumoApp ? Lumo::gLumoApp->mHeight : 768;
        g->SetClipRect(0, 0, width, height);
        Lumo::GameServices* services = Lumo::GetGameServices();
        GameState::MasterGameState* state = services ? services->GetGameState() : nullptr;
        // Without a game state the charge reads as full, so the greyed layer is skipped.
        const int charge = state ? state->GetHintCharge() : 100;
        if (state && charge < 100 && mNormalImage)
        {
            g->SetColorizeImages(true);
            g->SetColor(Lumo::Color(164, 164, 164, 164));
            const Lumo::Rect cel = mNormalImage->GetCelRect(0);
            g->DrawImage(mNormalImage, mX, mFullY, cel);
            g->SetColorizeImages(false);
            if (FONT_WORDCROSS && FONT_ROOM_GUI_LIST)
            {
                char text[16];
                // Negative charge shows as 0; a charge of 7 prints as "07%".
                std::snprintf(text, sizeof text, "%02d%%", charge < 0 ? 0 : charge);
                g->SetFont(FONT_WORDCROSS);
                // The text is drawn in the word-cross font but placed using the list font's
                // height.
                const int h = FONT_ROOM_GUI_LIST->GetHeight();
                const Lumo::Rect rect(mX - 14, (cel.mHeight - h) / 2 + mFullY - 6, mWidth, h);
                WriteHaloText(g, text, rect, 64, Lumo::Color(255, 255, 255, 200));
            }
        }
    }
    // The scope has closed, so the normal button draws with the caller's translation and clip.
    ButtonWidget::Draw(g);
    if (mIsOver && !mDisabled)
        DrawCaption(g, mCaption, mWidth, mHeight);
}
} // namespace GameScreens

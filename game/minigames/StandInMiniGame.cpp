/*
 * Fills a room for a mini-game with no play of its own: a dark field with the caption centred on
 * it, and the first click that gets past the pause and intro rules wins the room.
 */
#include "game/minigames/StandInMiniGame.h"

#include "animation/AnimationDisplay.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "game/base/GameResources.h"

#include <string>

namespace GameScreens
{
StandInMiniGame::StandInMiniGame(const MiniGameFrame& frame, const char* caption)
    : MiniGameRoom(frame), mCaption(caption)
{
    if (mFrame.mLayout)
        LoadLayout(mFrame.mLayout);
}

void StandInMiniGame::Draw(Lumo::Graphics* g)
{
    {
        // The scope ends before MiniGameRoom::Draw is called, so the fill colour and font set here
        // do not carry into the base class's drawing.
        Lumo::GraphicsStateScope scope(g);
        g->SetColor(Lumo::Color(30, 40, 52, 255));
        g->FillRect(0, 0, mWidth, mHeight);
        if (FONT_ARIAL_24)
        {
            const std::string caption = std::string(mCaption) + ": click to win";
            g->SetFont(FONT_ARIAL_24);
            g->SetColor(Lumo::Color(230, 200, 120, 255));
            // The caption is centred across the width using the font's measured string width, and
            // drawn at half the height.
            g->DrawString(caption, (mWidth - FONT_ARIAL_24->StringWidth(caption)) / 2, mHeight / 2);
        }
    }
    MiniGameRoom::Draw(g);
}

void StandInMiniGame::MouseUpButton(int x, int y, int button, int clickCount)
{
    // When PauseAndIntroRules returns true, the click is ignored.
    if (!PauseAndIntroRules())
        CompleteRoom();
}
} // namespace GameScreens

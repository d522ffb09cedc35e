/*
 * A full-window placeholder screen. It fills the window with a dark colour and writes two captions
 * centred across it, the first just above the middle and the second just below. On the first mouse
 * press it asks the stage to pop it, and when the manager removes it, it deletes itself.
 */
#include "game/screens/BonusStandInScreen.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "game/base/GameResources.h"
#include "game/base/Stage.h"

namespace GameScreens
{
BonusStandInScreen::BonusStandInScreen()
{
    if (Lumo::gLumoApp)
        Resize(0, 0, Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight);
}

void BonusStandInScreen::RemovedFromManager(Lumo::WidgetManager* manager)
{
    RemovedFromManagerDeleting(manager);
}

void BonusStandInScreen::Draw(Lumo::Graphics* g)
{
    g->SetColor(Lumo::Color(40, 20, 30));
    g->FillRect(0, 0, mWidth, mHeight);
    if (!FONT_ARIAL_24)
        return;
    g->SetFont(FONT_ARIAL_24);
    g->SetColor(Lumo::Color(230, 200, 120));
    g->WriteWordWrapped(Lumo::Rect(0, mHeight / 2 - 40, mWidth, 40), "Bonus Game", -1, 0);
    g->WriteWordWrapped(Lumo::Rect(0, mHeight / 2 + 10, mWidth, 40), "Click to return to the menu", -1, 0);
}

void BonusStandInScreen::MouseDown(int x, int y, int code)
{
    Widget::MouseDown(x, y, code);
    // mLeaving makes the pop happen only once; later presses before removal reach only the base
    // class.
    if (mLeaving)
        return;
    mLeaving = true;
    GameTheater::Stage::Instance().PopActor(0, 1);
}
} // namespace GameScreens

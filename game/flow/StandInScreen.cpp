#include "game/flow/StandInScreen.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Font.h"
#include "game/base/GameResources.h"
#include "game/base/Stage.h"

namespace Lumo
{
StandInScreen::StandInScreen(const std::string& caption, bool deleteWhenRemoved)
    : mCaption(caption), mDeleteWhenRemoved(deleteWhenRemoved)
{
}

void StandInScreen::RemovedFromManager(WidgetManager* manager)
{
    if (mDeleteWhenRemoved)
        RemovedFromManagerDeleting(manager);
    else
        Widget::RemovedFromManager(manager);
}

void StandInScreen::Draw(Graphics* g)
{
    g->SetColor(Color(24, 30, 48, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    if (!FONT_ARIAL_24)
        return;
    g->SetFont(FONT_ARIAL_24);
    g->SetColor(Color(230, 200, 120, 255));
    g->DrawString(mCaption, (mWidth - FONT_ARIAL_24->StringWidth(mCaption)) / 2, mHeight / 2);
}

void StandInScreen::MouseDown(int x, int y, int code)
{
    Widget::MouseDown(x, y, code);
    if (mPopped)
        return;
    mPopped = true;
    GameTheater::Stage::Instance().PopActor(0, 0);
}
} // namespace Lumo

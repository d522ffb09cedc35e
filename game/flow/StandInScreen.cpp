/*
 * Draws a placeholder screen with a centred caption, and pops the stage's top actor with code 0 on
 * the first click only. The actor variant sizes itself to the application window and forwards each
 * stage notification to an optional listener. When its own actor is removed, it asks the
 * application to delete it, but being covered does not.
 */
#include "game/flow/StandInScreen.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Font.h"
#include "game/base/GameResources.h"
#include "framework/app/LumoAppBase.h"
#include "game/base/Stage.h"

namespace Lumo
{
StandInScreen::StandInScreen(const std::string& caption) : mCaption(caption) {}

void StandInScreen::Draw(Graphics* g)
{
    g->SetColor(Color(24, 30, 48, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    // Without the font, only the background is drawn.
    if (!FONT_ARIAL_24)
        return;
    g->SetFont(FONT_ARIAL_24);
    g->SetColor(Color(230, 200, 120, 255));
    // The caption is centred across the width. For example, a width of 1024 and a caption 200 wide
    // give x = 412.
    g->DrawString(mCaption, (mWidth - FONT_ARIAL_24->StringWidth(mCaption)) / 2, mHeight / 2);
}

void StandInScreen::MouseDown(int x, int y, int code)
{
    Widget::MouseDown(x, y, code);
    // Later clicks do nothing, so a double click pops one actor, not two.
    if (mPopped)
        return;
    mPopped = true;
    GameTheater::Stage::Instance().PopActor(0, 0);
}

StandInActorScreen::StandInActorScreen(const std::string& caption, GameTheater::StageListener* listener)
    : StandInScreen(caption), mListener(listener)
{
    // Without an application object, the widget keeps its default size.
    if (gLumoApp)
        Resize(0, 0, gLumoApp->mWidth, gLumoApp->mHeight);
}

void StandInActorScreen::OnActorAdded(std::string name)
{
    if (mListener)
        mListener->OnActorAdded(name);
}

void StandInActorScreen::OnActorRemoved(std::string name, int code)
{
    if (mListener)
        mListener->OnActorRemoved(name, code);
    // The listener hears about the removal first; only then does the widget ask to be deleted.
    if (gLumoApp)
        gLumoApp->SafeDeleteWidget(this);
}

void StandInActorScreen::OnActorUncovered(std::string name, int code)
{
    if (mListener)
        mListener->OnActorUncovered(name, code);
}

void StandInActorScreen::OnActorCovered(std::string name)
{
    if (mListener)
        mListener->OnActorCovered(name);
}
} // namespace Lumo

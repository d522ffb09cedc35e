#include "game/screens/ScreenHelpers.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/base/Stage.h"

namespace GameScreens
{
void PlayScreenSound(int id)
{
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->PlaySample(id);
}

bool StageSettledFor(const Lumo::Widget* widget)
{
    const GameTheater::Stage& stage = GameTheater::Stage::Instance();
    if (stage.HasWaitingRequests())
        return false;
    const auto& actors = stage.GetActors();
    for (auto it = actors.rbegin(); it != actors.rend(); ++it)
        if (it->GetWidget() == widget)
            return it == actors.rbegin();
    return true;
}

void DrawOwnPointer(const Lumo::Widget& widget, Lumo::Graphics* g)
{
    constexpr int kOwnPointer = 11;
    Lumo::LumoAppBase* app = Lumo::gLumoApp;
    Lumo::WidgetManager* manager = widget.mWidgetManager;
    if (!app || app->GetCursor() != kOwnPointer || !app->mMouseIn || !IMAGE_CURSOR_POINTER || !manager)
        return;
    Lumo::GraphicsStateScope state(g);
    g->DrawImage(IMAGE_CURSOR_POINTER, manager->mMouseX - IMAGE_CURSOR_POINTER->GetWidth() / 2,
                 manager->mMouseY - IMAGE_CURSOR_POINTER->GetHeight() / 2);
}

void PopActorOnce(bool& asked, int transition)
{
    if (asked)
        return;
    asked = true;
    GameTheater::Stage::Instance().PopActor(0, transition);
}

void ReleaseScreen(Lumo::Widget* widget)
{
    const auto& actors = GameTheater::Stage::Instance().GetActors();
    for (auto it = actors.rbegin(); it != actors.rend(); ++it)
        if (it->GetWidget() == widget && it != actors.rbegin())
            return;
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->SafeDeleteWidget(widget);
}
} // namespace GameScreens

/*
 * Paints one colour over the whole application area behind a widget.
 */
#include "game/base/dialogs/ScreenVeil.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "game/base/WidgetApp.h"

namespace Dialogs
{
void FillScreenBehind(Lumo::Widget& widget, Lumo::Graphics* g, const Lumo::Color& color)
{
    Lumo::LumoAppBase* app = widget.GetApp() ? GameTheater::WidgetApp(widget) : Lumo::gLumoApp;
    g->PushState();
    // Shifts back by the widget's position so (0, 0) is the screen's corner; the clip is cleared
    // for the same reason.
    g->Translate(-widget.mX, -widget.mY);
    g->ClearClipRect();
    g->SetColor(color);
    g->FillRect(0, 0, app ? app->mWidth : 1024, app ? app->mHeight : 768);
    g->PopState();
}
} // namespace Dialogs

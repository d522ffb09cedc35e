#pragma once

#include "framework/app/LumoAppBase.h"
#include "framework/widgets/Widget.h"

namespace GameTheater
{
// The application whose widget manager holds the widget; null while it is held by none. The
// widget floor knows only the host's narrow face; the game stands above the shell and may see it.
inline Lumo::LumoAppBase* WidgetApp(Lumo::Widget& widget)
{
    return dynamic_cast<Lumo::LumoAppBase*>(widget.GetApp());
}
} // namespace GameTheater

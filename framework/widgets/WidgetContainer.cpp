#include "framework/widgets/WidgetContainer.h"

#include "framework/widgets/Widget.h"

#include <algorithm>

namespace Lumo
{
void WidgetContainer::AddWidget(Widget* widget)
{
    if (widget && !HasWidget(widget))
        mWidgets.push_back(widget);
}

void WidgetContainer::RemoveWidget(Widget* widget)
{
    mWidgets.remove(widget);
}

bool WidgetContainer::HasWidget(const Widget* widget) const
{
    return std::find(mWidgets.begin(), mWidgets.end(), widget) != mWidgets.end();
}

void WidgetContainer::MarkAllDirty()
{
    for (Widget* widget : mWidgets)
        widget->MarkDirty();
}

void WidgetContainer::SystemColorsChangedAll()
{
    for (Widget* widget : mWidgets)
        widget->SystemColorsChanged();
}
} // namespace Lumo

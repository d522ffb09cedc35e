#pragma once

#include <list>

namespace Lumo
{
class Widget;

// Holds child widgets in drawing order; does not own them (owners delete them, through
// LumoAppBase::SafeDeleteWidget when the loop may still be inside them).
class WidgetContainer
{
public:
    virtual ~WidgetContainer() = default;

    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    bool HasWidget(const Widget* widget) const;
    virtual void MarkAllDirty();
    virtual void SystemColorsChangedAll();

    std::list<Widget*> mWidgets;
};
} // namespace Lumo

#pragma once

namespace Lumo
{
// Reports of a list widget, by the list's id.
class ListListener
{
public:
    virtual ~ListListener() = default;

    virtual void ListClicked(int id, int lineIndex, int clickCount) {}
    // The list left the widget tree.
    virtual void ListClosed(int id) {}
    virtual void ListHiliteChanged(int id, int oldIndex, int newIndex) {}
};
} // namespace Lumo

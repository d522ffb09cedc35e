/*
 * Receives a scroll bar's new position, tagged with the bar's id.
 */
#pragma once

namespace Lumo
{
class ScrollListener
{
public:
    virtual ~ScrollListener() = default;

    virtual void ScrollPositionChanged(int id, double value) {}
};
} // namespace Lumo

#pragma once

namespace Lumo
{
// Callbacks of a button. Every body is empty except the click-count form, which reports the
// press without the count, so listeners that do not care about double clicks need one override.
class ButtonListener
{
public:
    virtual ~ButtonListener() = default;

    virtual void ButtonPressCount(int id, int count) { ButtonPress(id); }
    virtual void ButtonPress(int id) {}
    virtual void ButtonClick(int id) {}
    virtual void ButtonDownTick(int id) {}
    virtual void ButtonMouseEnter(int id) {}
    virtual void ButtonMouseLeave(int id) {}
    virtual void ButtonMouseMove(int id, int x, int y) {}
};
} // namespace Lumo

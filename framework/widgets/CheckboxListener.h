/*
 * Callback interface told a checkbox's id and its new checked state.
 */
#pragma once

namespace Lumo
{
class CheckboxListener
{
public:
    virtual ~CheckboxListener() = default;

    virtual void CheckboxChecked(int id, bool checked) {}
};
} // namespace Lumo

#pragma once

#include <string>

namespace Lumo
{
// Reports and filters of an edit field, by the field's id. The filters allow everything unless
// overridden.
class EditListener
{
public:
    virtual ~EditListener() = default;

    // Enter was pressed in the field.
    virtual void EditTextChanged(int id, const std::string& text) {}
    virtual bool AllowKey(int id, int key) { return true; }
    virtual bool AllowChar(int id, char ch) { return true; }
    virtual bool AllowText(int id, const std::string& text) { return true; }
};
} // namespace Lumo

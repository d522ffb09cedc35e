#pragma once

namespace Lumo
{
// Receives the buttons of a dialog: the dialog's id and the button's id inside the dialog.
class DialogListener
{
public:
    virtual ~DialogListener() = default;

    virtual void DialogButtonPress(int dialogId, int buttonId) {}
    virtual void DialogButtonClick(int dialogId, int buttonId) {}
};
} // namespace Lumo

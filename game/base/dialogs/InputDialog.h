#pragma once

#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditListener.h"

#include <memory>
#include <string>

namespace Lumo
{
class EditWidget;
class LumoAppBase;
}

namespace Dialogs
{
namespace OptionPane
{
// Asks for one line of text: a 300 x 150 box with OK and Cancel and an edit field above them,
// centred on the parent (or on 1024 x 768). Enter in the field answers OK, Esc Cancel.
class InputDialog : public Lumo::Dialog, public Lumo::EditListener
{
public:
    enum { DIALOG_ID = 987, EDIT_ID = 988 };

    InputDialog(Lumo::Widget* parent, const std::string& prompt);
    ~InputDialog() override;

    // Shows the dialog, waits for its answer and kills it (it is deleted later): the typed text
    // after OK, "" otherwise. The dialog must have been made with new.
    std::string Run(Lumo::LumoAppBase* app);

    void Resize(int x, int y, int width, int height) override;
    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void EditTextChanged(int id, const std::string& text) override;
    bool AllowKey(int id, int key) override;

    std::unique_ptr<Lumo::EditWidget> mEdit;
};
} // namespace OptionPane
} // namespace Dialogs

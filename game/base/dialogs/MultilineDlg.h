#pragma once

#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditListener.h"

#include <memory>
#include <string>

namespace Lumo
{
class Font;
}

namespace KorvoEdit
{
class MultiLineEdit;

// "Multiline Edit": a half-screen box whose multi-line field fills it down to OK and Cancel.
// Esc in the field answers Cancel. Made on the caller's stack and only removed after its answer.
class MultilineDlg : public Lumo::Dialog, public Lumo::EditListener
{
public:
    enum { DIALOG_ID = 346765 };

    MultilineDlg();
    ~MultilineDlg() override;

    void Resize(int x, int y, int width, int height) override;
    void AddedToManager(Lumo::WidgetManager* manager) override;
    bool AllowKey(int id, int key) override;

    std::unique_ptr<MultiLineEdit> mEdit;
};

// Lets the text be edited in a multi-line dialog (in the font when one is given): the edited text
// after OK, the text given otherwise and without an application.
std::string EditMultilineText(const std::string& text, Lumo::Font* font);
} // namespace KorvoEdit

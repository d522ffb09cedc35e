/*
 * Builds a modal one-line text prompt from the shared dialog pictures. Its edit field is owned by
 * the dialog but added to the widget manager beside it. The field follows the dialog into and out
 * of the manager and is placed above the OK button whenever the dialog is resized. Run shows the
 * dialog, blocks until it is answered and returns the field's text only for OK.
 */
#include "game/base/dialogs/InputDialog.h"

#include "framework/app/LumoAppBase.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/dialogs/DialogResources.h"

namespace Dialogs
{
namespace OptionPane
{
InputDialog::InputDialog(Lumo::Widget* parent, const std::string& prompt)
    : Dialog(GetDialogResources().mDialogBox, GetDialogResources().mDialogButton, DIALOG_ID, true, prompt, "", "",
             BUTTONS_OK_CANCEL),
      mEdit(std::make_unique<Lumo::EditWidget>(EDIT_ID, this))
{
    mEdit->SetFont(GetDialogResources().mDialogFont);
    UseDialogFrame(*this);
    SetColor(COLOR_BUTTON_TEXT, Lumo::Color(255, 255, 255));
    SetColor(COLOR_BUTTON_TEXT_HILITE, Lumo::Color(0, 0, 0));
    SetColor(COLOR_HEADER, Lumo::Color(255, 255, 255));
    // Centring example: on 1024 x 768 the box lands at (362, 309).
    const int width = parent ? parent->mWidth : 1024;
    const int height = parent ? parent->mHeight : 768;
    // This calls the override below, which can already place mEdit because members are built
    // before the body runs.
    Resize(width / 2 - 150, height / 2 - 75, 300, 150);
}

InputDialog::~InputDialog()
{
    // The field may still be held by a manager, so it is taken out before unique_ptr deletes it.
    if (mEdit->mWidgetManager)
        mEdit->mWidgetManager->RemoveWidget(mEdit.get());
}

std::string InputDialog::Run(Lumo::LumoAppBase* app)
{
    if (!app)
        return std::string();
    app->AddDialog(DIALOG_ID, this);
    const int result = WaitForResult(false);
    // The text is copied before KillDialogObject hands the dialog over to be deleted.
    std::string text = result == ID_OK ? mEdit->mString : std::string();
    app->KillDialogObject(this);
    return text;
}

void InputDialog::Resize(int x, int y, int width, int height)
{
    Dialog::Resize(x, y, width, height);
    // The field's bottom lies 18 pixels above the buttons, its left edge on OK's.
    mEdit->Resize(mYesButton->mX, mYesButton->mY - 18 - 25, mWidth - 46, 25);
}

void InputDialog::AddedToManager(Lumo::WidgetManager* manager)
{
    Dialog::AddedToManager(manager);
    manager->AddWidget(mEdit.get());
    // Focus goes to the field so that typing reaches it at once.
    manager->SetFocus(mEdit.get());
}

void InputDialog::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Dialog::RemovedFromManager(manager);
    manager->RemoveWidget(mEdit.get());
}

void InputDialog::EditTextChanged(int id, const std::string& text)
{
    // Any change the field reports sets the answer to OK.
    mResult = ID_OK;
}

bool InputDialog::AllowKey(int id, int key)
{
    // 27 is Esc: it sets Cancel, and the field never receives the key.
    if (key != 27)
        return true;
    mResult = ID_CANCEL;
    return false;
}
} // namespace OptionPane
} // namespace Dialogs

/*
 * Provides a modal dialog holding a multi-line edit field, and an entry point that edits a string
 * in it. EditMultilineText builds the dialog on the stack, adds it to the application and waits
 * for the answer. It then removes the dialog without deleting it and returns the edited text only
 * after OK.
 */
#include "game/base/dialogs/MultilineDlg.h"

#include "framework/app/LumoAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/dialogs/MultiLineEdit.h"

namespace KorvoEdit
{
MultilineDlg::MultilineDlg()
    : Dialog(nullptr, nullptr, DIALOG_ID, true, "Multiline Edit", "", "", BUTTONS_OK_CANCEL),
      mEdit(std::make_unique<MultiLineEdit>(0, this))
{
    // The field is a child of the dialog itself, and the destructor removes it before unique_ptr
    // frees it.
    AddWidget(mEdit.get());
    const int width = Lumo::gLumoApp ? Lumo::gLumoApp->mWidth : 1024;
    const int height = Lumo::gLumoApp ? Lumo::gLumoApp->mHeight : 768;
    // On 1024 x 768 the dialog sits at (122, 192) and is 512 x 384.
    Resize(static_cast<int>(0.12 * width), static_cast<int>(0.25 * height), width / 2, height / 2);
}

MultilineDlg::~MultilineDlg()
{
    RemoveWidget(mEdit.get());
}

void MultilineDlg::Resize(int x, int y, int width, int height)
{
    Dialog::Resize(x, y, width, height);
    const Lumo::WidgetInsets& c = mContentInsets;
    // The field fills the content area above the row of buttons.
    mEdit->Resize(c.mLeft, c.mTop, mWidth - c.mRight - c.mLeft, mHeight - mButtonHeight - c.mBottom - c.mTop);
}

void MultilineDlg::AddedToManager(Lumo::WidgetManager* manager)
{
    Dialog::AddedToManager(manager);
    manager->SetFocus(mEdit.get());
}

bool MultilineDlg::AllowKey(int id, int key)
{
    if (key != 27)
        return true;
    mResult = ID_CANCEL;
    return false;
}

std::string EditMultilineText(const std::string& text, Lumo::Font* font)
{
    if (!Lumo::gLumoApp)
        return text;
    MultilineDlg dialog;
    if (font)
        dialog.mEdit->SetFont(font);
    dialog.mEdit->SetText(text, false);
    Lumo::gLumoApp->AddDialog(MultilineDlg::DIALOG_ID, &dialog);
    const int result = dialog.WaitForResult(false);
    // Removed, not deleted: the dialog lives here.
    Lumo::gLumoApp->KillDialog(MultilineDlg::DIALOG_ID, true, false);
    // Cancel, or any other answer, gives back the original text.
    return result == Lumo::Dialog::ID_OK ? dialog.mEdit->mString : text;
}
} // namespace KorvoEdit

#include "framework/widgets/Dialog.h"

#include "framework/widgets/DialogListener.h"

namespace Lumo
{
std::string DIALOG_YES_STRING = "YES";
std::string DIALOG_NO_STRING = "NO";
std::string DIALOG_OK_STRING = "OK";
std::string DIALOG_CANCEL_STRING = "CANCEL";

Dialog::Dialog(Image* componentImage, Image* buttonImage, int id, bool modal, const std::string& header,
               const std::string& lines, const std::string& footer, int buttonMode)
    : mComponentImage(componentImage),
      mButtonImage(buttonImage),
      mId(id),
      mIsModal(modal),
      mButtonMode(buttonMode),
      mDialogHeader(header),
      mDialogLines(lines),
      mDialogFooter(footer)
{
    const bool yesNo = buttonMode == BUTTONS_YES_NO;
    mYesCaption = yesNo ? DIALOG_YES_STRING : DIALOG_OK_STRING;
    mNoCaption = yesNo ? DIALOG_NO_STRING : DIALOG_CANCEL_STRING;
}

Dialog::~Dialog() = default;

int Dialog::GetPreferredHeight(int width)
{
    // Without fonts the text cannot be measured; a fixed frame keeps placement sensible.
    return 120;
}

void Dialog::ButtonPress(int buttonId)
{
    mResult = buttonId;
    if (mDialogListener)
        mDialogListener->DialogButtonPress(mId, buttonId);
}
} // namespace Lumo

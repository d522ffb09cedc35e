#pragma once

#include "framework/widgets/Widget.h"

#include <string>

namespace Lumo
{
class DialogListener;
class Image;

// The default captions of the dialog buttons, set at start-up and read by the constructor.
extern std::string DIALOG_YES_STRING;
extern std::string DIALOG_NO_STRING;
extern std::string DIALOG_OK_STRING;
extern std::string DIALOG_CANCEL_STRING;

// A message dialog: header, body lines, footer and one or two buttons (ids 1000 and 1001),
// which it reports to its listener.
class Dialog : public Widget
{
public:
    enum { ID_YES = 1000, ID_NO = 1001, ID_OK = 1000, ID_CANCEL = 1001 };
    enum { BUTTONS_NONE, BUTTONS_YES_NO, BUTTONS_OK_CANCEL, BUTTONS_FOOTER };

    Dialog(Image* componentImage, Image* buttonImage, int id, bool modal, const std::string& header,
           const std::string& lines, const std::string& footer, int buttonMode);
    ~Dialog() override;

    virtual int GetPreferredHeight(int width);
    virtual bool IsModal() const { return mIsModal; }
    // Reports a press of one of its buttons to the listener.
    void ButtonPress(int buttonId);

    DialogListener* mDialogListener = nullptr;
    Image* mComponentImage;
    Image* mButtonImage;
    int mId;
    bool mIsModal;
    int mResult = -1;
    int mButtonMode;
    std::string mDialogHeader;
    std::string mDialogLines;
    std::string mDialogFooter;
    std::string mYesCaption;
    std::string mNoCaption;
};
} // namespace Lumo

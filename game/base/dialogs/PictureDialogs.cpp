/*
 * Builds the main menu's and the bonus game's picture dialogs from one PictureDialog, which sizes
 * itself to its picture, places Yes and No by a Layout and answers Enter and Esc through
 * DialogKeys. The menu family shows itself from its constructor. Through SelfClosingDialog it
 * reports its first click to the listener, then leaves the manager and is queued for deletion. The
 * bonus family is added by its opener and takes the focus at its first update. All of them darken
 * the screen before drawing.
 */
#include "game/base/dialogs/PictureDialogs.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/dialogs/DialogResources.h"
#include "game/base/dialogs/ScreenVeil.h"

namespace GameScreens
{
using Lumo::Dialog;

namespace
{
// The menu buttons' size when their pictures are missing.
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 34;

// The main menu's dialogs sit centred on (849, 295) of the 1024 x 768 screen.
const PictureDialog::Layout kMenuLayout = {
    350, 470, [](int width) { return 849 - width / 2; }, [](int height) { return 295 - height / 2; },
    {0, 0}, {0, 0}};

PictureDialog::Layout WithButtons(PictureDialog::Layout layout, int x0, int y0, int x1, int y1)
{
    layout.mButtonX[0] = x0;
    layout.mButtonY[0] = y0;
    layout.mButtonX[1] = x1;
    layout.mButtonY[1] = y1;
    return layout;
}

const PictureDialog::Layout kOkLayout = WithButtons(kMenuLayout, 149, 429, 0, 0);
const PictureDialog::Layout kYesNoLayout = WithButtons(kMenuLayout, 37, 418, 249, 418);
const PictureDialog::Layout kBonusLayout = {
    466, 330, [](int width) { return width / 2; }, [](int height) { return height / 2; }, {183, 0}, {269, 0}};

// Every button gets the menu-button pictures. Over a picture the caption is dropped and the frame
// hidden. Without a picture, an unlabelled button gets the app's OK text, or the built-in text
// when there is no app.
void DressButton(Lumo::DialogButton* button, bool onPicture)
{
    const Dialogs::DialogResources& r = Dialogs::GetDialogResources();
    button->mNormalImage = r.mMenuButtonNone;
    button->mOverImage = r.mMenuButtonOver;
    button->mDownImage = r.mMenuButtonDown;
    if (onPicture)
    {
        // The picture carries the caption; a button without images is only its hot area.
        button->mLabel.clear();
        button->mFrameless = true;
    }
    else if (button->mLabel.empty())
    {
        button->mLabel = Lumo::gLumoApp ? Lumo::gLumoApp->GetString("ID_OK", Lumo::DIALOG_OK_STRING) : Lumo::DIALOG_OK_STRING;
    }
}

// Shows a dialog as the top modal widget with the keyboard focus, which the modal stack gives
// back to its previous owner when the dialog leaves.
void Show(Dialog* dialog)
{
    // Without an application or its widget manager nothing is added and the dialog stays off
    // screen.
    if (!Lumo::gLumoApp || !Lumo::gLumoApp->mWidgetManager)
        return;
    Lumo::WidgetManager* manager = Lumo::gLumoApp->mWidgetManager.get();
    manager->AddWidget(dialog);
    manager->AddModalWidget(dialog);
    manager->SetFocus(dialog);
}
} // namespace

void DimScreenThenDrawDialog(Dialog& dialog, Lumo::Graphics* g)
{
    Dialogs::FillScreenBehind(dialog, g, Lumo::Color(0, 0, 0, 164));
    // Called qualified so it draws the plain dialog rather than dispatching back to
    // PictureDialog::Draw, which calls this function again.
    dialog.Dialog::Draw(g);
}

PictureDialog::PictureDialog(Lumo::DialogListener* listener, int id, Lumo::Image* picture, int buttonMode,
                             const Layout& layout)
    : Dialog(picture, nullptr, id, true, "", "", "", buttonMode)
{
    mDialogListener = listener;
    const int width = picture ? picture->GetWidth() : layout.mFallbackWidth;
    const int height = picture ? picture->GetHeight() : layout.mFallbackHeight;
    // For example, no picture with kMenuLayout gives 350 x 470 at (849 - 175, 295 - 235) = (674,
    // 60); kBonusLayout's 466 x 330 gives (233, 165).
    const int x = layout.mLeft(width);
    const int y = layout.mTop(height);
    Resize(x, y, width, height);

    // Buttons take the size of the menu-button highlight picture, or 100 x 34 without it.
    const Lumo::Image* over = Dialogs::GetDialogResources().mMenuButtonOver;
    const int buttonWidth = over ? over->GetWidth() : kButtonWidth;
    const int buttonHeight = over ? over->GetHeight() : kButtonHeight;
    Lumo::DialogButton* buttons[] = {mYesButton.get(), mNoButton.get()};
    for (int i = 0; i < 2; ++i)
    {
        if (!buttons[i])
            continue;
        // Offsets count from the dialog's corner: YesNo's No button sits at (x + 249, y + 418).
        buttons[i]->Resize(x + layout.mButtonX[i], y + layout.mButtonY[i], buttonWidth, buttonHeight);
        DressButton(buttons[i], picture != nullptr);
    }
}

void PictureDialog::Draw(Lumo::Graphics* g)
{
    DimScreenThenDrawDialog(*this, g);
}

void PictureDialog::KeyDown(int key)
{
    // Recorded in mKeys before the base sees the press; KeyUp then asks mKeys what the release
    // answers.
    mKeys.KeyDown(key);
    Dialog::KeyDown(key);
}

void PictureDialog::KeyUp(int key)
{
    // The release goes only to mKeys, not to Dialog. Esc answers No, or Yes where there is no No
    // button, so a one-button dialog can be dismissed with it.
    const int answered = mKeys.KeyUp(key);
    if (answered == Dialogs::DialogKeys::KEY_ENTER)
        ButtonClick(ID_YES);
    else if (answered == Dialogs::DialogKeys::KEY_ESCAPE)
        ButtonClick(mNoButton ? ID_NO : ID_YES);
}

SelfClosingDialog::SelfClosingDialog(Lumo::DialogListener* listener, int id, Lumo::Image* picture, int buttonMode)
    : PictureDialog(listener, id, picture, buttonMode, buttonMode == BUTTONS_YES_NO ? kYesNoLayout : kOkLayout)
{
    // Shown from the constructor, so the dialog is on screen and focused as soon as it is made.
    Show(this);
}

void SelfClosingDialog::ButtonClick(int id)
{
    // Only the first click counts; a later Enter or click on a closing dialog would otherwise tell
    // the listener twice and remove the dialog again.
    if (mClosed)
        return;
    mClosed = true;
    Dialog::ButtonClick(id);
    if (Lumo::WidgetManager* manager = mWidgetManager)
    {
        // Without the focus the modal stack hands it back to whoever had it before.
        if (manager->mFocusWidget == this)
            manager->SetFocus(nullptr);
        manager->RemoveModalWidget(this);
        manager->RemoveWidget(this);
    }
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->SafeDeleteWidget(this);
}

OkDlg::OkDlg(Lumo::DialogListener* listener, int id, Lumo::Image* picture)
    : SelfClosingDialog(listener, id, picture, BUTTONS_FOOTER)
{
}

YesNoDlg::YesNoDlg(Lumo::DialogListener* listener, int id, Lumo::Image* picture)
    : SelfClosingDialog(listener, id, picture, BUTTONS_YES_NO)
{
}

ConfirmNewGameDlg::ConfirmNewGameDlg(Lumo::DialogListener* listener)
    : YesNoDlg(listener, 0, Dialogs::GetDialogResources().mNewGameDlg)
{
}

ConfirmExitGameDlg::ConfirmExitGameDlg(Lumo::DialogListener* listener)
    : YesNoDlg(listener, 1, Dialogs::GetDialogResources().mExitGameDlg)
{
}

NoProfileSelectedDlg::NoProfileSelectedDlg(Lumo::DialogListener* listener)
    : OkDlg(listener, 2, Dialogs::GetDialogResources().mNoProfileDlg)
{
}

ProfileExistsDlg::ProfileExistsDlg(Lumo::DialogListener* listener)
    : OkDlg(listener, 3, Dialogs::GetDialogResources().mProfileExistsDlg)
{
}

BonusScreenDlg::BonusScreenDlg(Lumo::DialogListener* listener)
    : OkDlg(listener, 4, Dialogs::GetDialogResources().mBonusScreenDlg)
{
}

AboutDlg::AboutDlg(Lumo::DialogListener* listener) : OkDlg(listener, 5, Dialogs::GetDialogResources().mAboutDlg)
{
}

RestartGameDlg::RestartGameDlg(Lumo::DialogListener* listener)
    : YesNoDlg(listener, 6, Dialogs::GetDialogResources().mRestartDlg)
{
}

BonusPictureDialog::BonusPictureDialog(Lumo::Image* picture)
    : PictureDialog(Lumo::gLumoApp, 0, picture, BUTTONS_FOOTER, kBonusLayout)
{
}

void BonusPictureDialog::Update()
{
    PictureDialog::Update();
    // Taken once it is shown: the modal stack has recorded whose focus to give back.
    if (!mFocusTaken && mWidgetManager)
    {
        mFocusTaken = true;
        mWidgetManager->SetFocus(this);
    }
}

BonusDlg::BonusDlg() : BonusPictureDialog(Dialogs::GetDialogResources().mBonusDialogBg)
{
}

BonusUnlockedDlg::BonusUnlockedDlg() : BonusPictureDialog(Dialogs::GetDialogResources().mBonusUnlockedBg)
{
}
} // namespace GameScreens

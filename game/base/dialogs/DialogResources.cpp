/*
 * Holds one shared set of dialog pictures and the dialog font, and applies the shared frame to a
 * dialog. BindDialogResources fills these by looking up manifest ids through callbacks the
 * application supplies. It writes into the single static instance that GetDialogResources returns,
 * so every dialog sees a rebinding at once.
 */
#include "game/base/dialogs/DialogResources.h"

#include "framework/widgets/Dialog.h"

namespace Dialogs
{
const char* const kSelectActionPicture = "images/User_Dialog/select_action_bg";
const char* const kSelectedRowPicture = "images/User_Dialog/selected_user_bg";

DialogResources& GetDialogResources()
{
    // A function-local static, built on the first call and shared by every caller.
    static DialogResources resources;
    return resources;
}

void BindDialogResources(const std::function<Lumo::Image*(const std::string&)>& image,
                         const std::function<Lumo::Font*(const std::string&)>& font)
{
    DialogResources& r = GetDialogResources();
    // Pairs each manifest id with a pointer to the member it fills, so one loop binds them all.
    const struct
    {
        const char* mId;
        Lumo::Image* DialogResources::*mField;
    } images[] = {
        {"IMAGE_DIALOG_BOX", &DialogResources::mDialogBox},
        {"IMAGE_DIALOG_BUTTON", &DialogResources::mDialogButton},
        {"IMAGE_MENU_BUTTON_NONE", &DialogResources::mMenuButtonNone},
        {"IMAGE_MENU_BUTTON_OVER", &DialogResources::mMenuButtonOver},
        {"IMAGE_MENU_BUTTON_DOWN", &DialogResources::mMenuButtonDown},
        {"IMAGE_MENU_NEW_GAME_DLG", &DialogResources::mNewGameDlg},
        {"IMAGE_MENU_EXIT_GAME_DLG", &DialogResources::mExitGameDlg},
        {"IMAGE_MENU_NO_PROFILE_DLG", &DialogResources::mNoProfileDlg},
        {"IMAGE_MENU_PROFILE_EXISTS_DLG", &DialogResources::mProfileExistsDlg},
        {"IMAGE_MENU_BONUS_DLG", &DialogResources::mBonusScreenDlg},
        {"IMAGE_MENU_ABOUT_DLG", &DialogResources::mAboutDlg},
        {"IMAGE_MENU_RESTART_DLG", &DialogResources::mRestartDlg},
        {"IMAGE_ROOM_GUI_BONUS_DIALOG_BG", &DialogResources::mBonusDialogBg},
        {"IMAGE_ROOM_GUI_BONUS_UNLOCKED_BG", &DialogResources::mBonusUnlockedBg},
    };
    // Every field is reassigned on each call, so a picture whose group was released takes whatever
    // the lookup now returns.
    for (const auto& entry : images)
        r.*entry.mField = image(entry.mId);
    r.mDialogFont = font("FONT_ARIAL_14");
}

void UseDialogFrame(Lumo::Dialog& dialog)
{
    dialog.mContentInsets = {23, 20, 23, 20};
    // The font is read at the time of the call, so a dialog framed before binding gets null.
    dialog.SetHeaderFont(GetDialogResources().mDialogFont);
    dialog.SetButtonFont(GetDialogResources().mDialogFont);
}
} // namespace Dialogs

#pragma once

#include <functional>
#include <string>

namespace Lumo
{
class Dialog;
class Font;
class Image;
}

namespace Dialogs
{
// What the game's dialogs draw with: pictures and the dialog font of the resource groups, by the
// manifest ids named beside them. Null until the application binds them after loading, and again
// after it releases their group; a dialog whose picture is null takes its fallback size.
struct DialogResources
{
    Lumo::Font* mDialogFont = nullptr;          // FONT_ARIAL_14
    Lumo::Image* mDialogBox = nullptr;          // IMAGE_DIALOG_BOX: the text boxes and the input dialog
    Lumo::Image* mDialogButton = nullptr;       // IMAGE_DIALOG_BUTTON
    Lumo::Image* mMenuButtonNone = nullptr;     // IMAGE_MENU_BUTTON_NONE: the picture dialogs' buttons
    Lumo::Image* mMenuButtonOver = nullptr;     // IMAGE_MENU_BUTTON_OVER
    Lumo::Image* mMenuButtonDown = nullptr;     // IMAGE_MENU_BUTTON_DOWN
    Lumo::Image* mNewGameDlg = nullptr;         // IMAGE_MENU_NEW_GAME_DLG
    Lumo::Image* mExitGameDlg = nullptr;        // IMAGE_MENU_EXIT_GAME_DLG
    Lumo::Image* mNoProfileDlg = nullptr;       // IMAGE_MENU_NO_PROFILE_DLG
    Lumo::Image* mProfileExistsDlg = nullptr;   // IMAGE_MENU_PROFILE_EXISTS_DLG
    Lumo::Image* mBonusScreenDlg = nullptr;     // IMAGE_MENU_BONUS_DLG
    Lumo::Image* mAboutDlg = nullptr;           // IMAGE_MENU_ABOUT_DLG
    Lumo::Image* mRestartDlg = nullptr;         // IMAGE_MENU_RESTART_DLG
    Lumo::Image* mBonusDialogBg = nullptr;      // IMAGE_ROOM_GUI_BONUS_DIALOG_BG
    Lumo::Image* mBonusUnlockedBg = nullptr;    // IMAGE_ROOM_GUI_BONUS_UNLOCKED_BG
};

// The process-wide set every dialog reads.
DialogResources& GetDialogResources();

// Points every entry at what the lookups give for its manifest id (null for an id not loaded).
// The application calls it once its groups are loaded and again after it releases one.
void BindDialogResources(const std::function<Lumo::Image*(const std::string&)>& image,
                         const std::function<Lumo::Font*(const std::string&)>& font);

// The frame the text boxes and the editor's dialogs share: content insets (23, 20, 23, 20) and the
// dialog font for the header and the buttons.
void UseDialogFrame(Lumo::Dialog& dialog);

// The "Select Action" chooser's own picture and the selected-row image of its list, read from
// files when a chooser opens: the options dialog's picture is a full-screen one that places its
// panel where the chooser's fixed offsets do not fall.
extern const char* const kSelectActionPicture;
extern const char* const kSelectedRowPicture;
} // namespace Dialogs

#pragma once

#include <string>
#include <vector>

// The two small modal dialogs of demo playback: a choice from a list of lines and a one-line
// text edit. With no desktop to show them on (SDL's dummy or offscreen video), or when the
// environment variable LUMO_DIALOG_ANSWERS is set, the dialog is printed to standard error and
// answered from that variable: answers separated by '|', one per dialog in turn. For a list, the
// chosen line's number counted from 1 (anything else closes the list); for an edit, "ok" keeps
// the text, "ok=TEXT" replaces it and anything else cancels. A missing answer closes the dialog.
// On a desktop, until the system font draws them, both are plain message boxes: the list offers
// its first lines as buttons, the edit shows its text and offers Ok and Cancel.
namespace Platform
{
class Window;

// The index of the chosen line, or -1 when the dialog was closed.
int ChooseFromList(Window* owner, const std::string& caption, const std::vector<std::string>& lines);
// True on Ok, with the edited text in text; false on Cancel or close, with text unchanged.
bool EditLine(Window* owner, const std::string& caption, std::string& text);
} // namespace Platform

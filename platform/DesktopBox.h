#pragma once

#include <SDL_messagebox.h>

#include <string>

// Layer-internal: SDL shows a desktop box from a process forked for it, a copy of the program
// that would otherwise keep everything the program holds. Every box of the program is shown
// through here, so that its process ends when the program ends (also when the program is
// killed), holds none of the descriptors the program must hold alone (the single-instance lock
// and socket), ends on the quit signals, and its text fits the usable area of the screen.
namespace Platform
{
// As SDL_ShowMessageBox: 0 when the box was shown, with the pressed button's id in pressed.
int ShowDesktopBox(const SDL_MessageBoxData& box, int* pressed);

// Whether the process of a box closes the descriptor at once. A descriptor stays closed in the
// boxes until told otherwise, so undo this before closing it in the program.
void SetClosedInBoxProcesses(int fd, bool closed);

// The box's text (UTF-8) in at most the given columns (characters) and lines: longer lines are
// wrapped, at a blank where one lies in the latter half, and lines past the room are replaced by
// one that counts them. "\r\n" counts as one line end. A text that fits comes back unchanged.
std::string FitBoxText(const std::string& text, int columns, int lines);
} // namespace Platform

#pragma once

#include <functional>
#include <string>
#include <vector>

// System message boxes with the original system's flags and answers. Shown through SDL; with no
// desktop to show them on (SDL's dummy or offscreen video, no X11 or Wayland display), or when the
// environment variable LUMO_MESSAGEBOX_ANSWERS is set, the box is printed to standard error and
// answered from that variable: a comma-separated list of answers (numbers such as 6, or names
// such as "yes"), one per box in turn. A box whose scripted answer is missing or not one of its
// buttons gets its default button.
namespace Platform
{
class Window;

// Button sets (the low four bits).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
// Icons.
constexpr unsigned MB_ICONERROR = 0x10;  // also called hand or stop
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;  // also called exclamation
constexpr unsigned MB_ICONINFORMATION = 0x40;  // also called asterisk
// Default button.
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
// Accepted and without effect here: every box is modal to the program and in front.
constexpr unsigned MB_SYSTEMMODAL = 0x1000;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_SETFOREGROUND = 0x10000;
constexpr unsigned MB_TOPMOST = 0x40000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the box (text and caption in Windows-1252) over the owner (may be null) and returns the
// answer. Closing the box without a button answers Cancel where the box has one, else its default.
int ShowMessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned flags);
// A box with buttons of its own: the index of the pressed one, or -1 when it was closed. Labels
// are plain ASCII. A scripted answer names a button by its label (any case) or by its number
// counted from 1; anything else presses the default button.
int ShowMessageBoxButtons(Window* owner, const std::string& text, const std::string& caption,
                          const std::vector<std::string>& labels, int defaultIndex, unsigned iconFlags);

// The program is ending: open boxes close (from any thread), answered as closed, and later boxes
// answer so at once, unshown. A box on the desktop runs in a process of its own, forked for it
// by the thread that shows it; closing ends that process, and so does the program's end, however
// it ends. A box's text is fitted to the usable area of the screen: long lines are wrapped, and
// lines past the room are left out and counted.
void CloseMessageBoxes();
// Tests: stands in for the desktop's box, on the thread that shows it, returning the pressed
// answer (-1 closed); an empty function gives the desktop back. Either forgets a closing.
void SetMessageBoxStandIn(std::function<int()> standIn);
} // namespace Platform

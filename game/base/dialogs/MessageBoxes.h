#pragma once

#include <string>

namespace Lumo
{
class Widget;
}

namespace GameScreens
{
// Modal text boxes of the framework's dialog in the dialog box picture, 300 wide, one text line
// higher for every 254 pixels of the text, centred on the parent (or on 1024 x 768). Both return
// when the box is closed; Enter answers Yes or OK, Esc No or OK.

// True only when Yes was chosen; false without an application.
bool ShowConfirmBox(const std::string& text, Lumo::Widget* parent);
// Nothing without an application.
void ShowMessageBox(const std::string& text, Lumo::Widget* parent);
} // namespace GameScreens

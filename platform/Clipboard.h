#pragma once

#include <string>

// The desktop's clipboard as Windows-1252 text: converted from and to UTF-8 on the way.
namespace Platform
{
// Puts the text (up to its first zero byte) on the clipboard; false when the desktop refuses.
bool SetClipboardText(const std::string& text);
// The clipboard's text up to its first zero byte, without characters that have no
// Windows-1252 byte; empty when it holds no text.
std::string GetClipboardText();
} // namespace Platform

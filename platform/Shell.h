#pragma once

#include <string>

// Opening a web page in the desktop's browser. Only http and https addresses are opened, and the
// opener is started with an argument vector, never through a shell, so an address can neither
// run commands nor open local files or programs.
namespace Platform
{
// True for "http://" or "https://" (any case) followed by a host, with no spaces or control
// characters anywhere.
bool IsWebAddress(const std::string& url);

// Starts xdg-open with the address (Windows-1252, passed on as UTF-8) and does not wait for the
// browser. False when the address is refused or the opener could not be started.
bool OpenWebPage(const std::string& url);

// The program started in place of xdg-open (found through PATH); for tests.
void SetWebPageOpener(const std::string& program);
} // namespace Platform

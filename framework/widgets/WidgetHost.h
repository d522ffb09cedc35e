#pragma once

#include <atomic>
#include <string>

namespace Lumo
{
class DialogListener;
class Widget;

// What widgets need of the application: its clipboard and cursor, its texts by id, deferred
// deletion, the dialog machinery and the state a few widgets follow. The application implements it.
class WidgetHost
{
public:
    virtual ~WidgetHost() = default;

    virtual bool Is3DAccelerated() const = 0;
    virtual void CopyToClipboard(const std::string& text) = 0;
    virtual std::string GetClipboard() = 0;
    virtual void SetCursor(int num) = 0;
    // A system cursor shown instead of every built-in one; 0 none.
    virtual void SetOverrideCursor(int cursor) = 0;
    // Edit fields take typed characters 128-255 as well as 32-127.
    virtual bool AllowHighChars() const = 0;
    // The application is the active one on the desktop.
    virtual bool IsActive() const = 0;
    virtual std::string GetString(const std::string& id, const std::string& defaultValue) = 0;
    // Deletes the widget once the current update is over.
    virtual void SafeDeleteWidget(Widget* widget) = 0;

    // Dialogs: where their buttons report, one step of the main loop while one waits for its
    // result, and closing one by id.
    virtual DialogListener* GetDialogListener() = 0;
    virtual bool UpdateAppStep(bool* updated = nullptr) = 0;
    virtual bool KillDialogById(int id) = 0;
};

// The host of the process's application while it lives; null in tools and tests without one.
extern std::atomic<WidgetHost*> gWidgetHost;
} // namespace Lumo

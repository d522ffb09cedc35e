/*
 * Implements the two dialogs along two paths. The scripted path is taken when LUMO_DIALOG_ANSWERS
 * exists or there is no interactive display; otherwise an SDL message box is shown. On the
 * scripted path, NextScriptedAnswer hands out answers in order, keeping its position across calls.
 * The dialog is echoed to standard error and the answer is turned into the result. On the box
 * path, ShowButtons converts all Windows-1252 text to UTF-8 and builds the buttons, and the
 * pressed id is mapped back to a line index or to Ok.
 */
#include "platform/SimpleDialogs.h"

#include "platform/DesktopBox.h"
#include "platform/SdlVideo.h"
#include "platform/Window.h"
#include "platform/Windows1252.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Platform
{
namespace
{
constexpr const char* kScriptVariable = "LUMO_DIALOG_ANSWERS";
// A desktop message box holds only so many buttons.
constexpr size_t kMaxListButtons = 12;
constexpr int kCancelButton = -1;

// The next answer of the script; empty when the script is absent or used up. A changed script
// starts again from its first answer.
std::string NextScriptedAnswer()
{
    // These statics persist between calls, and the mutex serialises concurrent callers.
    static std::mutex lock;
    static std::string script;
    static size_t next = 0;
    std::lock_guard<std::mutex> guard(lock);
    const char* value = std::getenv(kScriptVariable);
    const std::string current = value != nullptr ? value : "";
    if (current != script)
    {
        script = current;
        next = 0;
    }
    size_t start = 0;
    // Walks the '|'-separated fields to the one at index next. For "2|ok=abc", calls return "2",
    // then "ok=abc", then empty once start passes the end. A trailing '|' adds one empty answer.
    for (size_t index = 0; start <= script.size() && !script.empty(); ++index)
    {
        size_t end = script.find('|', start);
        if (end == std::string::npos)
            end = script.size();
        if (index == next)
        {
            ++next;
            return script.substr(start, end - start);
        }
        start = end + 1;
    }
    return std::string();
}

bool Scripted()
{
    return std::getenv(kScriptVariable) != nullptr || !HasInteractiveDisplay();
}

// Shows a message box with the buttons (id, label); the pressed id, or kCancelButton when closed.
int ShowButtons(Window* owner, const std::string& caption, const std::string& text,
                const std::vector<std::pair<int, std::string>>& buttons)
{
    // The UTF-8 labels live in their own vector so the c_str pointers stored in data stay valid
    // until the box closes.
    std::vector<std::string> labels;
    for (const auto& button : buttons)
        labels.push_back(Windows1252ToUtf8(button.second));
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // The cancel button becomes the default for the Escape key.
        const Uint32 flags = buttons[i].first == kCancelButton ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0;
        data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].first, labels[i].c_str()});
    }
    const std::string utf8Caption = Windows1252ToUtf8(caption);
    const std::string utf8Text = Windows1252ToUtf8(text);
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = owner != nullptr ? owner->Handle() : nullptr;
    box.title = utf8Caption.c_str();
    box.message = utf8Text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = kCancelButton;
    // A box that cannot be shown counts as cancelled.
    if (ShowDesktopBox(box, &pressed) != 0)
        return kCancelButton;
    return pressed;
}
} // namespace

int ChooseFromList(Window* owner, const std::string& caption, const std::vector<std::string>& lines)
{
    if (Scripted())
    {
        const std::string answer = NextScriptedAnswer();
        // atoi gives 0 for text that is not a number, which falls outside 1..size and closes the
        // list. "3" with five lines returns index 2.
        const int number = std::atoi(answer.c_str());
        const int chosen = number >= 1 && number <= static_cast<int>(lines.size()) ? number - 1 : -1;
        std::fprintf(stderr, "[list] %s\n", Windows1252ToUtf8(caption).c_str());
        for (size_t i = 0; i < lines.size(); ++i)
            std::fprintf(stderr, "  %zu. %s\n", i + 1, Windows1252ToUtf8(lines[i]).c_str());
        std::fprintf(stderr, "-> %d\n", chosen + 1);
        std::fflush(stderr);
        return chosen;
    }

    std::vector<std::pair<int, std::string>> buttons;
    // Only the first kMaxListButtons lines get buttons, and each button id is its line index.
    for (size_t i = 0; i < lines.size() && i < kMaxListButtons; ++i)
        buttons.emplace_back(static_cast<int>(i), lines[i]);
    buttons.emplace_back(kCancelButton, "Cancel");
    const int pressed = ShowButtons(owner, caption, lines.empty() ? "(empty)" : "", buttons);
    // Any id outside the lines, kCancelButton included, gives -1.
    return pressed >= 0 && pressed < static_cast<int>(lines.size()) ? pressed : -1;
}

bool EditLine(Window* owner, const std::string& caption, std::string& text)
{
    if (Scripted())
    {
        const std::string answer = NextScriptedAnswer();
        // Only an exact "ok" or the prefix "ok=" counts as Ok, so "okay" cancels.
        const bool ok = answer == "ok" || answer.compare(0, 3, "ok=") == 0;
        std::fprintf(stderr, "[edit] %s: \"%s\" -> %s\n", Windows1252ToUtf8(caption).c_str(),
                     Windows1252ToUtf8(text).c_str(), ok ? answer.c_str() : "cancel");
        std::fflush(stderr);
        // Only "ok=..." is longer than two characters. "ok=" alone empties the text, while "ok"
        // keeps it.
        if (ok && answer.size() > 2)
            text = answer.substr(3);
        return ok;
    }

    constexpr int kOkButton = 1;
    // The text is shown but cannot be edited here, so Ok returns it unchanged.
    return ShowButtons(owner, caption, text, {{kOkButton, "Ok"}, {kCancelButton, "Cancel"}}) == kOkButton;
}
} // namespace Platform

/*
 * Shows message boxes with SDL when a desktop is available; otherwise it prints them to standard
 * error and answers them from the comma-separated LUMO_MESSAGEBOX_ANSWERS script, whose position
 * is kept between calls. Both public show functions pick the path with ShowsOnTheDesktop, build
 * SDL button data and run the box inside ShowClosable, which registers the showing thread in the
 * shared OpenBoxes record. CloseMessageBoxes reads that record under its lock, kills the processes
 * those threads started while showing, and makes every later box answer as closed.
 */
#include "platform/MessageBox.h"

#include "platform/DesktopBox.h"
#include "platform/SdlVideo.h"
#include "platform/Window.h"
#include "platform/Windows1252.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace Platform
{
namespace
{
struct ButtonInfo
{
    int mAnswer;
    const char* mLabel;
};

constexpr ButtonInfo kOk{IDOK, "OK"}, kCancel{IDCANCEL, "Cancel"}, kAbort{IDABORT, "Abort"},
    kRetry{IDRETRY, "Retry"}, kIgnore{IDIGNORE, "Ignore"}, kYes{IDYES, "Yes"}, kNo{IDNO, "No"};

// Picks the buttons from the low four bits; MB_OK and any value above MB_RETRYCANCEL give a lone
// OK.
std::vector<ButtonInfo> ButtonsOf(unsigned flags)
{
    switch (flags & 0xF)
    {
    case MB_OKCANCEL: return {kOk, kCancel};
    case MB_ABORTRETRYIGNORE: return {kAbort, kRetry, kIgnore};
    case MB_YESNOCANCEL: return {kYes, kNo, kCancel};
    case MB_YESNO: return {kYes, kNo};
    case MB_RETRYCANCEL: return {kRetry, kCancel};
    default: return {kOk};
    }
}

// Reads the default from bits 8-11, so MB_DEFBUTTON2 (0x100) gives index 1; an index past the
// buttons falls back to the first, e.g. MB_YESNO|MB_DEFBUTTON3 gives 0.
size_t DefaultIndex(unsigned flags, size_t count)
{
    const size_t index = (flags >> 8) & 0xF;
    return index < count ? index : 0;
}

// Answer for a box closed without a button: Cancel whenever the set has one, else the default
// button's answer.
int ClosedAnswer(const std::vector<ButtonInfo>& buttons, size_t defaultIndex)
{
    for (const ButtonInfo& b : buttons)
        if (b.mAnswer == IDCANCEL)
            return IDCANCEL;
    return buttons[defaultIndex].mAnswer;
}

// One answer of the script: a number or a button's name; 0 when it is neither.
int ParseAnswer(const std::string& word)
{
    // Whitespace is dropped and case folded first, so " Yes " matches and "1 2" reads as 12.
    std::string w;
    for (char c : word)
        if (!std::isspace(static_cast<unsigned char>(c)))
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (w.empty())
        return 0;
    // A leading digit makes it a number; atoi stops at the first non-digit, so "6x" gives 6.
    if (std::isdigit(static_cast<unsigned char>(w[0])))
        return std::atoi(w.c_str());
    for (const ButtonInfo& b : {kOk, kCancel, kAbort, kRetry, kIgnore, kYes, kNo})
    {
        std::string label = b.mLabel;
        for (char& c : label)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (w == label)
            return b.mAnswer;
    }
    return 0;
}

// The next scripted answer as written, or "" when the script is absent or used up. A changed
// script starts again from its first answer.
std::string NextScriptedWord()
{
    // The script and position persist across calls and threads; the mutex keeps two boxes from
    // taking the same answer.
    static std::mutex lock;
    static std::string script;
    static size_t next = 0;
    std::lock_guard<std::mutex> guard(lock);
    const char* value = std::getenv("LUMO_MESSAGEBOX_ANSWERS");
    const std::string current = value != nullptr ? value : "";
    if (current != script)
    {
        script = current;
        next = 0;
    }
    // Walks the fields up to the one at position next: with "yes,no" the first call gives "yes",
    // the second "no", and the third finds start 7 past size 6 and gives "". An empty field, as
    // after a trailing comma, comes back as "".
    size_t index = 0, start = 0;
    while (start <= script.size() && !script.empty())
    {
        size_t end = script.find(',', start);
        if (end == std::string::npos)
            end = script.size();
        if (index == next)
        {
            ++next;
            return script.substr(start, end - start);
        }
        ++index;
        start = end + 1;
    }
    return std::string();
}

int NextScriptedAnswer()
{
    return ParseAnswer(NextScriptedWord());
}

// Keeps the scripted answer only when one of these buttons has it, else takes the default;
// MB_YESNO with script "7" prints "[Yes No] -> No (7)".
int AnswerWithoutDesktop(const std::string& text, const std::string& caption,
                         const std::vector<ButtonInfo>& buttons, size_t defaultIndex)
{
    int answer = NextScriptedAnswer();
    bool valid = false;
    for (const ButtonInfo& b : buttons)
        valid = valid || b.mAnswer == answer;
    if (!valid)
        answer = buttons[defaultIndex].mAnswer;
    std::string labels;
    const char* chosen = "";
    for (const ButtonInfo& b : buttons)
    {
        labels += labels.empty() ? "" : " ";
        labels += b.mLabel;
        if (b.mAnswer == answer)
            chosen = b.mLabel;
    }
    std::fprintf(stderr, "[message box] %s\n%s\n[%s] -> %s (%d)\n", Windows1252ToUtf8(caption).c_str(),
                 Windows1252ToUtf8(text).c_str(), labels.c_str(), chosen, answer);
    std::fflush(stderr);
    return answer;
}
// The boxes open on the desktop, each with the thread that shows it and the processes that
// thread had started before; never destroyed, as a box may outlive the program's statics.
struct OpenBoxes
{
    std::mutex mLock;
    bool mClosing = false;
    struct Box
    {
        long mThread;
        std::vector<long> mOlderChildren;
    };
    // Points at Box values on ShowClosable's stack; each is removed under mLock before that frame
    // ends.
    std::vector<Box*> mBoxes;
    std::function<int()> mStandIn;
};

OpenBoxes& Boxes()
{
    static OpenBoxes* boxes = new OpenBoxes;
    return *boxes;
}

// Reads the thread's child process ids from procfs as whitespace-separated numbers; an unreadable
// file gives an empty list.
std::vector<long> ChildrenOf(long thread)
{
    std::vector<long> children;
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/children");
    for (long pid = 0; file >> pid;)
        children.push_back(pid);
    return children;
}

// Shows a box through show() unless the program is ending; false when it ended meanwhile, which
// answers the box as closed.
bool ShowClosable(const std::function<void()>& show)
{
    OpenBoxes& boxes = Boxes();
    // The children are listed before registering, so only processes show() starts afterwards can
    // be killed by CloseMessageBoxes.
    OpenBoxes::Box box{static_cast<long>(::gettid()), {}};
    box.mOlderChildren = ChildrenOf(box.mThread);
    {
        std::lock_guard<std::mutex> lock(boxes.mLock);
        if (boxes.mClosing)
            return false;
        boxes.mBoxes.push_back(&box);
    }
    show();
    std::lock_guard<std::mutex> lock(boxes.mLock);
    // Unregisters before the stack Box goes away, under the lock, so CloseMessageBoxes never reads
    // a dead entry; mClosing is checked again to catch a close during show().
    boxes.mBoxes.erase(std::remove(boxes.mBoxes.begin(), boxes.mBoxes.end(), &box), boxes.mBoxes.end());
    return !boxes.mClosing;
}

// The stand-in of the tests when there is one, else the desktop's box.
int RunBox(const SDL_MessageBoxData& box, int* pressed)
{
    std::function<int()> standIn;
    {
        std::lock_guard<std::mutex> lock(Boxes().mLock);
        standIn = Boxes().mStandIn;
    }
    if (!standIn)
        return ShowDesktopBox(box, pressed);
    *pressed = standIn();
    return 0;
}

bool HasStandIn()
{
    std::lock_guard<std::mutex> lock(Boxes().mLock);
    return static_cast<bool>(Boxes().mStandIn);
}

bool ShowsOnTheDesktop()
{
    return HasStandIn() || (std::getenv("LUMO_MESSAGEBOX_ANSWERS") == nullptr && HasInteractiveDisplay());
}
} // namespace

void CloseMessageBoxes()
{
    OpenBoxes& boxes = Boxes();
    std::lock_guard<std::mutex> lock(boxes.mLock);
    // The flag is set and the kills done while holding the lock, so a box being registered either
    // sees the flag or is already in the list.
    boxes.mClosing = true;
    for (const OpenBoxes::Box* box : boxes.mBoxes)
        for (long child : ChildrenOf(box->mThread))
            if (std::find(box->mOlderChildren.begin(), box->mOlderChildren.end(), child) == box->mOlderChildren.end())
                ::kill(static_cast<pid_t>(child), SIGKILL);  // the box's own process asks nothing of it
}

void SetMessageBoxStandIn(std::function<int()> standIn)
{
    std::lock_guard<std::mutex> lock(Boxes().mLock);
    Boxes().mStandIn = std::move(standIn);
    // Clears an earlier close, so tests can show boxes again after CloseMessageBoxes.
    Boxes().mClosing = false;
}

int ShowMessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned flags)
{
    const std::vector<ButtonInfo> buttons = ButtonsOf(flags);
    const size_t defaultIndex = DefaultIndex(flags, buttons.size());
    if (!ShowsOnTheDesktop())
        return AnswerWithoutDesktop(text, caption, buttons, defaultIndex);

    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        Uint32 buttonFlags = 0;
        if (i == defaultIndex)
            buttonFlags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Return presses the default; Escape goes to Cancel, or to the only button of a one-button
        // box.
        if (buttons[i].mAnswer == IDCANCEL || (buttons.size() == 1))
            buttonFlags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(SDL_MessageBoxButtonData{buttonFlags, buttons[i].mAnswer, buttons[i].mLabel});
    }
    Uint32 boxFlags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // Only bits 4-7 pick the icon; question shows as information and unknown values get none.
    switch (flags & 0xF0)
    {
    case MB_ICONERROR: boxFlags |= SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONWARNING: boxFlags |= SDL_MESSAGEBOX_WARNING; break;
    case MB_ICONQUESTION:
    case MB_ICONINFORMATION: boxFlags |= SDL_MESSAGEBOX_INFORMATION; break;
    default: break;
    }
    // These UTF-8 copies must outlive the box, which holds only their c_str pointers.
    const std::string utf8Text = Windows1252ToUtf8(text);
    const std::string utf8Caption = Windows1252ToUtf8(caption);
    SDL_MessageBoxData box{};
    box.flags = boxFlags;
    box.window = owner != nullptr ? owner->Handle() : nullptr;
    box.title = utf8Caption.c_str();
    box.message = utf8Text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    int shown = -1;
    if (!ShowClosable([&]() { shown = RunBox(box, &pressed); }))
        return ClosedAnswer(buttons, defaultIndex);
    if (shown != 0)
        return AnswerWithoutDesktop(text, caption, buttons, defaultIndex);
    return pressed > 0 ? pressed : ClosedAnswer(buttons, defaultIndex);
}

int ShowMessageBoxButtons(Window* owner, const std::string& text, const std::string& caption,
                          const std::vector<std::string>& labels, int defaultIndex, unsigned iconFlags)
{
    if (labels.empty())
        return -1;
    const int count = static_cast<int>(labels.size());
    defaultIndex = defaultIndex >= 0 && defaultIndex < count ? defaultIndex : 0;
    if (!ShowsOnTheDesktop())
    {
        // Unlike ParseAnswer, spaces are kept and only case is folded; the word matches a label or
        // its 1-based number, and the last match wins.
        std::string word = NextScriptedWord();
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        int chosen = -1;
        for (int i = 0; i < count; ++i)
        {
            std::string label = labels[i];
            for (char& c : label)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (word == label || word == std::to_string(i + 1))
                chosen = i;
        }
        if (chosen < 0)
            chosen = defaultIndex;
        std::string shown;
        for (const std::string& label : labels)
            shown += (shown.empty() ? "" : " ") + label;
        // Prints the 1-based number while returning the 0-based index.
        std::fprintf(stderr, "[message box] %s\n%s\n[%s] -> %s (%d)\n", Windows1252ToUtf8(caption).c_str(),
                     Windows1252ToUtf8(text).c_str(), shown.c_str(), labels[chosen].c_str(), chosen + 1);
        std::fflush(stderr);
        return chosen;
    }

    std::vector<SDL_MessageBoxButtonData> data;
    // Button ids are the label indexes, so the pressed value is returned as it is; no button is
    // the Escape default here.
    for (int i = 0; i < count; ++i)
        data.push_back(SDL_MessageBoxButtonData{i == defaultIndex ? static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u, i,
                                                labels[i].c_str()});
    const std::string utf8Text = Windows1252ToUtf8(text);
    const std::string utf8Caption = Windows1252ToUtf8(caption);
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT |
                ((iconFlags & 0xF0) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION);
    box.window = owner != nullptr ? owner->Handle() : nullptr;
    box.title = utf8Caption.c_str();
    box.message = utf8Text.c_str();
    box.numbuttons = count;
    box.buttons = data.data();
    int pressed = -1;
    int shown = -1;
    if (!ShowClosable([&]() { shown = RunBox(box, &pressed); }))
        return -1;
    if (shown != 0)
        return defaultIndex;
    return pressed;
}
} // namespace Platform

#include "platform/DesktopBox.h"

#include "platform/SdlVideo.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace Platform
{
namespace
{
// Descriptors the boxes' processes close, each stored plus one so that an empty slot is 0.
constexpr int kClosedSlots = 8;
std::atomic<int> gClosed[kClosedSlots];

// The program, seen from the thread that is showing a box; 0 on every other thread.
thread_local pid_t tBoxOwner = 0;

// Runs in every process forked by the program, first thing: only in a box's process (forked by
// a thread inside ShowDesktopBox) does it do anything, and only what is safe after a fork.
void SetUpBoxProcess()
{
    const pid_t owner = tBoxOwner;
    if (owner == 0)
        return;
    tBoxOwner = 0;
    // The kernel ends the box when the program ends, however it ends; a program that ended
    // before the request was made has already made this process an orphan.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != owner)
        ::_exit(1);
    // A lock taken with flock belongs to the open file, which the fork shared: the program
    // keeps it as long as its own descriptor is open.
    for (std::atomic<int>& slot : gClosed)
    {
        const int fd = slot.load() - 1;
        if (fd >= 0)
            ::close(fd);
    }
    // The program's own handlers of the quit signals only pass them to a thread this process
    // does not have; a thread of the program may also have had them blocked.
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    ::sigemptyset(&plain.sa_mask);
    sigset_t quit;
    ::sigemptyset(&quit);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    {
        ::sigaction(signal, &plain, nullptr);
        ::sigaddset(&quit, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

// The face and size SDL draws its X11 boxes with, in the Latin-1 form that draws plain text:
// a character's width at most and a line's height as SDL spaces the lines.
constexpr const char* kBoxFont = "-*-*-medium-r-normal--*-120-*-*-*-*-iso8859-1";

struct BoxFont
{
    bool mKnown = false;
    int mCharWidth = 0;
    int mLineHeight = 0;
};

// Xlib is taken from the library, loaded if SDL has not loaded it yet; only the metrics are
// asked, over a connection of their own that is closed again before the box's fork.
BoxFont MeasureBoxFont()
{
    BoxFont font;
    void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return font;
    using OpenDisplay = Display* (*)(const char*);
    using CloseDisplay = int (*)(Display*);
    using LoadQueryFont = XFontStruct* (*)(Display*, const char*);
    using FreeFont = int (*)(Display*, XFontStruct*);
    const auto open = reinterpret_cast<OpenDisplay>(::dlsym(library, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay>(::dlsym(library, "XCloseDisplay"));
    const auto load = reinterpret_cast<LoadQueryFont>(::dlsym(library, "XLoadQueryFont"));
    const auto free = reinterpret_cast<FreeFont>(::dlsym(library, "XFreeFont"));
    Display* x = open != nullptr && close != nullptr && load != nullptr && free != nullptr ? open(nullptr) : nullptr;
    if (x == nullptr)
        return font;
    if (XFontStruct* metrics = load(x, kBoxFont))
    {
        font.mCharWidth = metrics->max_bounds.width;
        font.mLineHeight = metrics->ascent + metrics->descent + 2;
        font.mKnown = font.mCharWidth > 0 && font.mLineHeight > 2;
        free(x, metrics);
    }
    close(x);
    return font;
}

// What SDL's box adds around its text, counted in line heights: a margin of one on each side,
// and above, between and below the text and the buttons, about six. Then what a window manager
// puts around a window: a border and a title bar.
constexpr int kSideLines = 2;
constexpr int kChromeLines = 6;
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;
constexpr int kLeastColumns = 24;
constexpr int kLeastLines = 3;

// The room for the text of a box that SDL's X11 driver shows; false when the box is shown some
// other way (another driver lays out its own) or nothing can be measured.
bool MeasureRoom(const SDL_MessageBoxData& box, int* columns, int* lines)
{
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    if ((asked != nullptr && *asked != '\0' && std::strcmp(asked, "x11") != 0) || x11 == nullptr || *x11 == '\0')
        return false;
    // With video open SDL places a box on the first display, or over its owner; the usable
    // area leaves out the desktop's panels.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        static SdlVideo video;
        if (!video.IsOpen())
            return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return false;
    const int display = box.window != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(box.window)) : 0;
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(display, &area) != 0 || area.w <= 0 || area.h <= 0)
        return false;

    static std::mutex lock;
    static BoxFont font;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!font.mKnown)
            font = MeasureBoxFont();
        if (!font.mKnown)
            return false;
    }
    *columns = std::max(kLeastColumns, (area.w - kFrameWidth - kSideLines * font.mLineHeight) / font.mCharWidth);
    *lines = std::max(kLeastLines, (area.h - kFrameHeight - kChromeLines * font.mLineHeight) / font.mLineHeight);
    return true;
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Appends the line, wrapped to the columns.
void WrapLine(const std::string& line, size_t columns, std::vector<std::string>& out)
{
    size_t start = 0;
    for (;;)
    {
        // The byte after the columns-th character from start, and the last blank before it.
        size_t end = start, count = 0, blank = std::string::npos;
        while (end < line.size() && count < columns)
        {
            if (line[end] == ' ' && count >= columns / 2)
                blank = end;
            ++end;
            while (end < line.size() && IsContinuationByte(line[end]))
                ++end;
            ++count;
        }
        if (end >= line.size())
        {
            out.push_back(line.substr(start));
            return;
        }
        if (blank != std::string::npos)
            end = blank + 1;
        out.push_back(line.substr(start, end - start));
        start = end;
    }
}
} // namespace

void SetClosedInBoxProcesses(int fd, bool closed)
{
    if (fd < 0)
        return;
    for (std::atomic<int>& slot : gClosed)
    {
        int expected = closed ? 0 : fd + 1;
        if (slot.compare_exchange_strong(expected, closed ? fd + 1 : 0))
            return;
    }
}

std::string FitBoxText(const std::string& text, int columns, int lines)
{
    const size_t most = static_cast<size_t>(std::max(columns, 1));
    std::vector<std::string> out;
    bool wrapped = false;
    for (size_t start = 0;;)
    {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        const size_t stop = !last && end > start && text[end - 1] == '\r' ? end - 1 : end;
        const size_t before = out.size();
        WrapLine(text.substr(start, stop - start), most, out);
        wrapped = wrapped || out.size() > before + 1;
        if (last)
            break;
        start = end + 1;
    }
    const size_t room = static_cast<size_t>(std::max(lines, 1));
    if (!wrapped && out.size() <= room)
        return text;
    if (out.size() > room)
    {
        const size_t hidden = out.size() - (room - 1);
        out.resize(room - 1);
        out.push_back("... (" + std::to_string(hidden) + " more lines)");
    }
    std::string fitted = out.front();
    for (size_t i = 1; i < out.size(); ++i)
        fitted += "\n" + out[i];
    return fitted;
}

int ShowDesktopBox(const SDL_MessageBoxData& box, int* pressed)
{
    static std::once_flag registered;
    std::call_once(registered, []() { ::pthread_atfork(nullptr, nullptr, SetUpBoxProcess); });

    SDL_MessageBoxData shown = box;
    std::string fitted;
    int columns = 0, lines = 0;
    if (box.message != nullptr && MeasureRoom(box, &columns, &lines))
    {
        fitted = FitBoxText(box.message, columns, lines);
        shown.message = fitted.c_str();
    }
    tBoxOwner = ::getpid();
    const int result = SDL_ShowMessageBox(&shown, pressed);
    tBoxOwner = 0;
    return result;
}
} // namespace Platform

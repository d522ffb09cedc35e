// A message box really shows on the X server: SDL draws it with the server's core fonts, and
// without them it fails at once and the box is answered unseen. Only a box that stands on the
// server can be closed by the window manager's request, which answers -1. A box's process, and
// the crash window's, go with the program that showed them.
#include "framework/app/crash/CrashCatcher.h"
#include "platform/MessageBox.h"
#include "platform/QuitSignals.h"
#include "platform/SingleInstance.h"
#include "support/TempFolder.h"
#include "XVideo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
const char* const kCaption = "Message box test";
const char* const kHolderCaption = "Box of a program to be killed";
const char* const kCrashCaption = "Fatal Error!";
constexpr const char* kInstanceName = "BoxTestMutex";

// What this program does when a test below starts it again: the role's name, then its folder.
constexpr const char* kRoleVariable = "LUMO_TEST_BOX_ROLE";

__attribute__((noinline)) void Fault()
{
    std::raise(SIGSEGV);
}

// Runs before the tests, and ends the program, when it was started for a role: "holder" claims
// the instance and shows a box until it is killed; "crash" faults, "crash-blocked" faults on a
// thread that blocks the quit signals, as SDL's own threads do, and "crash-asked" faults with the
// game's quit handling installed.
const bool gPlayedRole = []() {
    const char* value = std::getenv(kRoleVariable);
    if (value == nullptr)
        return false;
    const std::string role(value, std::strcspn(value, ":"));
    const std::string folder = value[role.size()] == ':' ? value + role.size() + 1 : "";
    ::unsetenv(kRoleVariable);  // not for the crash window's process, this program run again
    if (role == "holder")
    {
        Platform::SingleInstance instance;
        if (!instance.Claim(folder, kInstanceName))
            std::_Exit(2);
        Platform::ShowMessageBoxButtons(nullptr, "Waits for its program to be killed", kHolderCaption, {"OK"}, 0,
                                        Platform::MB_ICONINFORMATION);
        std::_Exit(3);
    }
    Lumo::CrashCatcher::Install();
    if (role == "crash-asked")
    {
        // The game's own quit handling: the first signal only asks the main loop to end.
        static Platform::QuitSignals quit([](int) {});
        Fault();
    }
    if (role == "crash-blocked")
    {
        std::thread([]() {
            sigset_t quit;
            sigemptyset(&quit);
            for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                sigaddset(&quit, signal);
            pthread_sigmask(SIG_BLOCK, &quit, nullptr);
            Fault();
        }).join();
    }
    Fault();
    std::_Exit(4);
}();

// The window with the caption among the top-level ones (or inside a window manager's frames),
// or 0.
::Window FindByCaption(::Display* x, const char* caption = kCaption, ::Window under = 0, int depth = 2)
{
    ::Window root, parent, found = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, under != 0 ? under : DefaultRootWindow(x), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        // The name's bytes whatever its encoding (SDL may store it as UTF-8).
        XTextProperty name{};
        if (XGetWMName(x, children[i], &name) != 0 && name.value != nullptr)
        {
            const size_t length = std::strlen(caption);
            if (name.nitems == length && std::memcmp(name.value, caption, length) == 0)
                found = children[i];
            XFree(name.value);
        }
    }
    for (unsigned i = 0; i < count && found == 0 && depth > 1; ++i)
        found = FindByCaption(x, caption, children[i], depth - 1);
    if (children != nullptr)
        XFree(children);
    return found;
}

// The run answers boxes from a script so that none can wait for a hand; these must show.
struct ShownBoxes
{
    const char* mScript = std::getenv("LUMO_MESSAGEBOX_ANSWERS");
    const bool mHad = mScript != nullptr;
    const std::string mSaved = mHad ? mScript : "";
    ShownBoxes() { unsetenv("LUMO_MESSAGEBOX_ANSWERS"); }
    ~ShownBoxes()
    {
        if (mHad)
            setenv("LUMO_MESSAGEBOX_ANSWERS", mSaved.c_str(), 1);
    }
};

// The processes the thread started.
std::vector<long> ChildrenOfThread(long thread)
{
    std::vector<long> children;
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/children");
    for (long child = 0; file >> child;)
        children.push_back(child);
    return children;
}

// The calling thread, which is to show a box, and the processes it had started before.
struct BoxShower
{
    const long mThread = static_cast<long>(::gettid());
    const std::vector<long> mOlderChildren = ChildrenOfThread(mThread);

    bool HasForkedTheBox() const { return ChildrenOfThread(mThread) != mOlderChildren; }
};

// Waits for the box and asks it to close, as a window manager's close button does. The box is
// shown by a process the showing thread forks, and a fork taken while this thread held one of
// Xlib's locks would leave the box's process waiting on it for ever: the display and atoms are
// made before the box, and the search starts once the fork, the box's first step, is done.
// seen is called with the box before it is closed.
void CloseBoxWhenShown(::Display* x, Atom protocols, Atom deleteWindow, const std::atomic<bool>& answered,
                       const char* caption, const std::function<void(::Window)>& seen, const BoxShower& shower)
{
    while (!answered && !shower.HasForkedTheBox())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    while (!answered)
    {
        const ::Window box = FindByCaption(x, caption);
        if (box != 0)
        {
            if (seen)
                seen(box);
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = box;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(x, box, False, NoEventMask, &event);
            XFlush(x);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Windows may go while they are searched: Xlib's default answer to that error ends the program.
struct TolerateXErrors
{
    const XErrorHandler mPrevious = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    ~TolerateXErrors() { XSetErrorHandler(mPrevious); }
};

// Polls for up to the time until the window with the caption is there (or gone).
bool AwaitWindow(::Display* x, const char* caption, bool there, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 20)
    {
        if ((FindByCaption(x, caption) != 0) == there)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// This program started again for a role, and the processes it leaves behind: orphans come back
// to this process, and whatever is left is ended and reaped at the end of the test.
class RoleProcesses
{
public:
    RoleProcesses() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~RoleProcesses()
    {
        // Ending a child may leave an orphan of its own, which comes back here in turn.
        for (std::vector<pid_t> left = Children(getpid()); !left.empty(); left = Children(getpid()))
            for (const pid_t child : left)
            {
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
            }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    RoleProcesses(const RoleProcesses&) = delete;
    RoleProcesses& operator=(const RoleProcesses&) = delete;

    // Started in the folder, with standard error in a file there, and boxes shown.
    pid_t Start(const std::string& role, const std::string& folder)
    {
        std::vector<std::string> variables{std::string(kRoleVariable) + "=" + role + ":" + folder};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "LUMO_MESSAGEBOX_ANSWERS=", 24) != 0 && std::strncmp(*e, "LUMO_CRASH_REPORT_HOST=", 23) != 0)
                variables.push_back(*e);
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(&variable[0]);
        environment.push_back(nullptr);
        char program[] = "/proc/self/exe";
        char* arguments[] = {program, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 2, (folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t child = -1;
        if (posix_spawn(&child, program, &actions, nullptr, arguments, environment.data()) != 0)
            child = -1;
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

    // Waits up to the time for the child to end; its status, or -1 when it did not.
    static int AwaitEnd(pid_t child, int timeoutMs)
    {
        int status = 0;
        for (int waited = 0; waited <= timeoutMs; waited += 20)
        {
            if (waitpid(child, &status, WNOHANG) == child)
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    static std::vector<pid_t> Children(pid_t process)
    {
        std::vector<pid_t> children;
        const std::string tasks = "/proc/" + std::to_string(process) + "/task";
        DIR* folder = opendir(tasks.c_str());
        while (const dirent* task = folder != nullptr ? readdir(folder) : nullptr)
        {
            std::ifstream file(tasks + "/" + task->d_name + "/children");
            for (pid_t child = 0; file >> child;)
                children.push_back(child);
        }
        if (folder != nullptr)
            closedir(folder);
        return children;
    }
};

TEST(MessageBox, ShowsOnTheXServer)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    ShownBoxes shown;

    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, x);
    std::atomic<bool> answered{false};
    const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
    const BoxShower shower;
    std::thread closer(CloseBoxWhenShown, x, protocols, deleteWindow, std::cref(answered), kCaption, nullptr,
                       std::cref(shower));
    const int pressed = Platform::ShowMessageBoxButtons(nullptr, "Shown on the server", kCaption,
                                                        {"Left", "Right"}, 1, Platform::MB_ICONINFORMATION);
    answered = true;
    closer.join();
    XCloseDisplay(x);
    EXPECT_EQ(-1, pressed) << "the box was answered without being shown (X core fonts missing?)";
}
// A box's process is a fork of the program: it must neither outlive it nor keep the lock and the
// socket of the program's single instance, which would turn every later start away.
TEST(MessageBox, EndsWithItsKilledProgramAndLeavesTheInstanceFree)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    TestSupport::TempFolder folder;
    RoleProcesses processes;
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, x);
    TolerateXErrors tolerate;
    const pid_t program = processes.Start("holder", folder.Path());
    ASSERT_GT(program, 0);
    ASSERT_TRUE(AwaitWindow(x, kHolderCaption, true, 20000)) << TestSupport::TempFolder::ReadFile(folder / "stderr.txt");

    ASSERT_EQ(0, kill(program, SIGKILL));
    EXPECT_NE(-1, RoleProcesses::AwaitEnd(program, 5000));
    Platform::SingleInstance next;
    EXPECT_TRUE(next.Claim(folder.Path(), kInstanceName)) << "the box holds the instance";
    EXPECT_TRUE(AwaitWindow(x, kHolderCaption, false, 5000)) << "the box outlived its program";
    XCloseDisplay(x);
}

TEST(MessageBox, FitsTheUsableAreaOfTheScreen)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    ShownBoxes shown;
    // Lines far wider than the screen, and far more of them than it holds.
    std::string text;
    for (int line = 0; line < 150; ++line)
        text += "Line " + std::to_string(line) + std::string(300, line % 2 == 0 ? 'W' : '0') + "\r\n";

    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, x);
    const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
    const int screenWidth = DisplayWidth(x, DefaultScreen(x));
    const int screenHeight = DisplayHeight(x, DefaultScreen(x));
    int left = 0, top = 0;
    unsigned width = 0, height = 0;
    std::atomic<bool> answered{false};
    const BoxShower shower;
    std::thread closer(CloseBoxWhenShown, x, protocols, deleteWindow, std::cref(answered), kCaption,
                       [&](::Window box) {
                           ::Window root = 0, child = 0;
                           unsigned border = 0, depth = 0;
                           XGetGeometry(x, box, &root, &left, &top, &width, &height, &border, &depth);
                           XTranslateCoordinates(x, box, root, 0, 0, &left, &top, &child);
                       },
                       std::cref(shower));
    const int pressed = Platform::ShowMessageBoxButtons(nullptr, text, kCaption, {"Close Now"}, 0, Platform::MB_ICONERROR);
    answered = true;
    closer.join();
    XCloseDisplay(x);
    ASSERT_EQ(-1, pressed) << "the box was answered without being shown";
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(left + static_cast<int>(width), screenWidth);
    EXPECT_LE(top + static_cast<int>(height), screenHeight);
}

// The crash window runs in a process of its own, this program run again: it ends on SIGTERM
// whatever the faulting thread had blocked, the crashed process then ends as after its window,
// and a crashed process that is killed takes its window along.
TEST(CrashWindow, EndsOnTermAndWithTheCrashedProgram)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    enum Ended
    {
        kWindowTerminated,
        kCrashedKilled,
        kCrashedTerminated
    };
    struct Case
    {
        const char* mRole;
        Ended mEnded;
    };
    for (const Case& c : {Case{"crash-blocked", kWindowTerminated}, Case{"crash", kWindowTerminated},
                          Case{"crash", kCrashedKilled}, Case{"crash-asked", kCrashedTerminated}})
    {
        SCOPED_TRACE(std::string(c.mRole) + (c.mEnded == kWindowTerminated ? ", window ended" : ", crashed process ended"));
        TestSupport::TempFolder folder;
        RoleProcesses processes;
        ::Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(nullptr, x);
        TolerateXErrors tolerate;
        const pid_t crashed = processes.Start(c.mRole, folder.Path());
        ASSERT_GT(crashed, 0);
        ASSERT_TRUE(AwaitWindow(x, kCrashCaption, true, 20000)) << TestSupport::TempFolder::ReadFile(folder / "stderr.txt");
        const std::vector<pid_t> window = RoleProcesses::Children(crashed);
        ASSERT_EQ(1u, window.size());

        ASSERT_EQ(0, kill(c.mEnded == kWindowTerminated ? window[0] : crashed,
                          c.mEnded == kCrashedKilled ? SIGKILL : SIGTERM));
        const int status = RoleProcesses::AwaitEnd(crashed, 5000);
        EXPECT_NE(-1, status) << "the crashed process still waits for its window";
        if (c.mEnded == kWindowTerminated && status != -1)
        {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGSEGV) << status;
        }
        EXPECT_TRUE(AwaitWindow(x, kCrashCaption, false, 5000)) << "the crash window stays";
        XCloseDisplay(x);
    }
}
} // namespace

// A message box really shows on the X server: SDL draws it with the server's core fonts, and
// without them it fails at once and the box is answered unseen. Only a box that stands on the
// server can be closed by the window manager's request, which answers -1.
#include "platform/MessageBox.h"
#include "XVideo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
const char* const kCaption = "Message box test";

// The top-level window with the caption, or 0.
::Window FindByCaption(::Display* x)
{
    ::Window root, parent, found = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        // The name's bytes whatever its encoding (SDL may store it as UTF-8).
        XTextProperty name{};
        if (XGetWMName(x, children[i], &name) != 0 && name.value != nullptr)
        {
            const size_t length = std::strlen(kCaption);
            if (name.nitems == length && std::memcmp(name.value, kCaption, length) == 0)
                found = children[i];
            XFree(name.value);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Waits for the box and asks it to close, as a window manager's close button does. The box is
// shown by a forked process, and a fork taken while this thread held one of Xlib's locks would
// leave the box's process waiting on it for ever: the display and atoms are made before the box,
// and the search starts once the fork, the box's first step, is long done.
void CloseBoxWhenShown(::Display* x, Atom protocols, Atom deleteWindow, const std::atomic<bool>& answered)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    while (!answered)
    {
        const ::Window box = FindByCaption(x);
        if (box != 0)
        {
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

TEST(MessageBox, ShowsOnTheXServer)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    // The run answers boxes from a script so that none can wait for a hand; this one must show.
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
    } shown;

    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, x);
    std::atomic<bool> answered{false};
    const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
    std::thread closer(CloseBoxWhenShown, x, protocols, deleteWindow, std::cref(answered));
    const int pressed = Platform::ShowMessageBoxButtons(nullptr, "Shown on the server", kCaption,
                                                        {"Left", "Right"}, 1, Platform::MB_ICONINFORMATION);
    answered = true;
    closer.join();
    XCloseDisplay(x);
    EXPECT_EQ(-1, pressed) << "the box was answered without being shown (X core fonts missing?)";
}
} // namespace

// The window manager goes away while the program runs: it ends (and puts each window back where it
// was first asked for) or it crashes. The program then stands as on a screen that never had one:
// its window takes the keyboard focus, a full-screen window covers the screen again, and a button
// and Esc answer. A window manager that comes back and goes again is followed as well. With no
// manager, every window the program shows takes the focus, and a click on it takes back a focus
// another program took.
#include "framework/app/TestApp.h"

#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Window.h"
#include "FreshProcess.h"
#include "PushEvents.h"
#include "XVideo.h"

#include <SDL.h>
#include <gtest/gtest.h>  // before the X headers, whose macros (None) it would trip over

#include "WindowManagers.h"

#include <SDL_syswm.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kEscape = 27;

// Counts the Esc presses it is given as the focused widget.
class EscapeWidget : public Lumo::Widget
{
public:
    void KeyDown(int key) override
    {
        if (key == kEscape)
            ++mEscapes;
    }
    int mEscapes = 0;
};

// Plays a script of steps, one a update: each does something to the program, its window, the
// window manager or another client, then waits for the state it should lead to.
class AloneApp : public LumoTest::TestApp
{
public:
    struct Step
    {
        const char* mName;
        std::function<void()> mDo;
        std::function<bool()> mUntil;
    };

    AloneApp(std::unique_ptr<LumoTest::WindowManager> manager, ::Display* x)
        : TestApp(Platform::SystemClock()), mX(x), mManager(std::move(manager))
    {
    }
    ~AloneApp() override
    {
        if (mOther != 0)
            XDestroyWindow(mX, mOther);
        XSync(mX, False);
    }

    void ButtonClick(int) override { ++mClicks; }

    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        if (mHWnd == nullptr || mUpdateCount > 6000)
        {
            Shutdown();  // never hang the test run
            return;
        }
        if (!mButton)
        {
            mButton = std::make_unique<Lumo::ButtonWidget>(1, this);
            mButton->Resize(0, 0, mWidth, mHeight);
            mWidgetManager->AddWidget(mButton.get());
            mWidgetManager->AddWidget(&mEscape);
            mWidgetManager->SetFocus(&mEscape);
        }
        if (mStep >= mSteps.size())
        {
            Shutdown();
            return;
        }
        const Step& step = mSteps[mStep];
        if (!mStepBegun)
        {
            if (step.mDo)
                step.mDo();
            mStepBegun = true;
        }
        mLastState = std::string("step ") + std::to_string(mStep) + " (" + step.mName + "): " + State();
        if (!step.mUntil || step.mUntil())
        {
            ++mStep;
            mStepBegun = false;
        }
    }

    bool Done() const { return mStep == mSteps.size(); }

    // The steps a case is made of.
    void Managed()
    {
        mSteps.push_back({"managed", nullptr, [this] { return Framed() && Focused() && CoversScreen(); }});
    }
    void Iconified()
    {
        mSteps.push_back({"minimised", [this] { mHWnd->Minimize(); }, [this] { return Framed() && !Viewable(); }});
    }
    void ManagerAgain()
    {
        mSteps.push_back({"manager again", [this] { mManager = std::make_unique<LumoTest::WindowManager>(); },
                          [this] { return mManager->Managing() && Framed(); }});
    }
    void EndManager(int signal)
    {
        mSteps.push_back({signal == SIGKILL ? "manager killed" : "manager ended",
                          [this, signal] { mManager->End(signal); }, nullptr});
    }
    // The window stands alone as it should, has the focus, and answers a click and Esc.
    void AloneAndAnswering()
    {
        mSteps.push_back({"alone", nullptr, [this] { return !Framed() && Focused() && CoversScreen(); }});
        mSteps.push_back({"input",
                          [this] {
                              mClicksBefore = mClicks;
                              mEscapesBefore = mEscape.mEscapes;
                              const uint32_t id = mHWnd->Id();
                              int width = 0, height = 0;
                              mHWnd->GetClientSize(width, height);
                              LumoTest::PushMotion(id, width / 2, height / 2);
                              LumoTest::PushButton(id, SDL_MOUSEBUTTONDOWN, width / 2, height / 2);
                              LumoTest::PushButton(id, SDL_MOUSEBUTTONUP, width / 2, height / 2);
                              LumoTest::PushKey(id, SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0);
                              LumoTest::PushKey(id, SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0);
                          },
                          [this] { return mClicks > mClicksBefore && mEscape.mEscapes > mEscapesBefore; }});
    }
    // Drawing in 3D puts a renderer on the window, which may make the X window anew.
    void Draw3D()
    {
        mSteps.push_back({"3D", [this] { Set3DAcceleration(true, true); }, [this] { return Is3DAccelerated(); }});
    }
    // Alt+Enter makes the window again in the other screen mode.
    void SwitchScreenMode()
    {
        mSteps.push_back({"Alt+Enter",
                          [this] {
                              const uint32_t id = mSwitchedFrom = mHWnd->Id();
                              mMadeAlone = true;
                              LumoTest::PushKey(id, SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
                              LumoTest::PushKey(id, SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
                          },
                          [this] { return mHWnd->Id() != mSwitchedFrom; }});
    }
    // Another client's window takes the focus; then a click on the program's window, as the
    // server delivers it, takes it back.
    void FocusTakenThenClicked()
    {
        mSteps.push_back({"focus taken",
                          [this] {
                              if (mOther == 0)
                              {
                                  mOther = XCreateSimpleWindow(mX, DefaultRootWindow(mX), 0, 0, 64, 64, 0, 0, 0);
                                  XSelectInput(mX, mOther, PropertyChangeMask);
                                  XMapWindow(mX, mOther);
                                  XSync(mX, False);
                              }
                              XSetInputFocus(mX, mOther, RevertToParent, CurrentTime);
                              XSync(mX, False);
                          },
                          [this] { return !mHasFocus && Focus() == mOther; }});
        mSteps.push_back({"clicked", [this] { ClickFromTheServer(); }, nullptr});
        AloneAndAnswering();
    }

    ::Window Xid() const
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(mHWnd->Handle(), &info) || info.subsystem != SDL_SYSWM_X11)
            return 0;
        return info.info.x11.window;
    }
    bool Framed() const { return LumoTest::ParentOf(mX, Xid()) != DefaultRootWindow(mX); }
    bool Viewable() const
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(mX, Xid(), &attributes) != 0 && attributes.map_state == IsViewable;
    }
    ::Window Focus() const
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(mX, &focus, &revert);
        return focus;
    }
    // The server gives the window the focus, and the program knows it has it.
    bool Focused() const { return mHasFocus && Focus() == Xid(); }
    // A full-screen window made while a window manager ran covers the whole screen, as the server
    // has it. Windowed, or made where no window manager runs: anywhere.
    bool CoversScreen() const
    {
        if (mWindowed || mMadeAlone)
            return true;
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        ::Window child = 0;
        if (XGetWindowAttributes(mX, Xid(), &attributes) == 0 ||
            !XTranslateCoordinates(mX, Xid(), DefaultRootWindow(mX), 0, 0, &x, &y, &child))
            return false;
        return x == 0 && y == 0 && attributes.width == WidthOfScreen(attributes.screen) &&
               attributes.height == HeightOfScreen(attributes.screen);
    }
    // The server's time now: the time of a change it reports.
    Time ServerTime() const
    {
        XChangeProperty(mX, mOther, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XIfEvent(mX, &event,
                 [](::Display*, XEvent* e, XPointer) -> Bool { return e->type == PropertyNotify; }, nullptr);
        return event.xproperty.time;
    }
    // A left click in the middle of the window as the server delivers one (sent, since no
    // extension to fake input is assumed), timed now.
    void ClickFromTheServer() const
    {
        const ::Window xid = Xid();
        int width = 0, height = 0;
        mHWnd->GetClientSize(width, height);
        XEvent event{};
        event.xbutton.type = ButtonPress;
        event.xbutton.display = mX;
        event.xbutton.window = xid;
        event.xbutton.root = DefaultRootWindow(mX);
        event.xbutton.time = ServerTime();
        event.xbutton.x = width / 2;
        event.xbutton.y = height / 2;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent(mX, xid, False, ButtonPressMask, &event);
        event.xbutton.type = ButtonRelease;
        event.xbutton.state = Button1Mask;
        XSendEvent(mX, xid, False, ButtonReleaseMask, &event);
        XSync(mX, False);
    }
    std::string State() const
    {
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        ::Window child = 0;
        XGetWindowAttributes(mX, Xid(), &attributes);
        XTranslateCoordinates(mX, Xid(), DefaultRootWindow(mX), 0, 0, &x, &y, &child);
        const ::Window focus = Focus();
        const std::string focusName = focus == Xid()     ? "ours"
                                      : focus == mOther  ? "the other client's"
                                      : focus == PointerRoot ? "PointerRoot"
                                      : focus == DefaultRootWindow(mX) ? "the root"
                                                                       : "elsewhere";
        return std::string(Framed() ? "framed" : "alone") + (Viewable() ? ", shows" : ", hidden") + ", focus " +
               focusName + (mHasFocus ? ", active" : ", inactive") + ", at " + std::to_string(x) + "," +
               std::to_string(y) + " " + std::to_string(attributes.width) + "x" + std::to_string(attributes.height) +
               ", clicks " + std::to_string(mClicks) + ", escapes " + std::to_string(mEscape.mEscapes);
    }

    ::Display* mX;
    std::unique_ptr<LumoTest::WindowManager> mManager;
    std::vector<Step> mSteps;
    size_t mStep = 0;
    bool mStepBegun = false;
    bool mMadeAlone = false;  // the window was made while no window manager ran
    ::Window mOther = 0;
    uint32_t mSwitchedFrom = 0;
    std::unique_ptr<Lumo::ButtonWidget> mButton;
    EscapeWidget mEscape;
    int mClicks = 0;
    int mClicksBefore = 0;
    int mEscapesBefore = 0;
    std::string mLastState;
};

struct Case
{
    const char* mName;
    bool mWindowed;
    bool mManaged;  // a window manager runs when the program starts
    void (*mScript)(AloneApp&);
};

// Runs a case in this process, whose video must not have been opened yet: the program's video
// starts under the case's window manager, or with none, as it does for a player. 0 when it ran
// through; otherwise the step it stopped at is told on the error output.
int RunCase(const Case& c)
{
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        return 2;
    std::unique_ptr<LumoTest::WindowManager> manager;
    if (c.mManaged)
    {
        manager = std::make_unique<LumoTest::WindowManager>();
        if (!manager->Managing())
        {
            std::fprintf(stderr, "openbox did not take over the screen\n");
            return 3;
        }
    }
    LumoTest::XVideo video;
    LumoTest::ScopedUserFolders folders;
    bool done = false;
    std::string state;
    {
        AloneApp app(std::move(manager), x);
        app.mMadeAlone = !c.mManaged;
        app.mWidth = 640;
        app.mHeight = 480;
        app.mWindowed = c.mWindowed;
        app.mProductName = "WindowManagerGone";
        app.mAutoStartLoadingThread = false;
        c.mScript(app);
        app.Init();
        if (!app.mHWnd || !app.mHWnd->IsOpen())
            return 4;
        app.Start();
        done = app.Done();
        state = app.mLastState;
        app.mWidgetManager->RemoveWidget(app.mButton.get());
        app.mWidgetManager->RemoveWidget(&app.mEscape);
    }
    XCloseDisplay(x);
    if (!done)
        std::fprintf(stderr, "stopped at %s\n", state.c_str());
    return done ? 0 : 1;
}

TEST(WindowManagerGone, TheProgramTakesTheFocusAndTheScreenAndAnswersInput)
{
    // Asked without opening video here: in the fresh process a case's video must start after its
    // window manager. The connection also keeps the server from resetting between the cases.
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        GTEST_SKIP() << "no X display";
    // Ended cleanly, the manager puts a full-screen window back where it was first asked for, at
    // the size of the screen, and shows a minimised one; crashed, it leaves a full-screen window
    // where it was, and the server shows a minimised one (which SDL takes no note of). Started
    // again, it manages anew.
    const Case cases[] = {
        {"full screen, ended, started again and killed", false, true,
         [](AloneApp& app) {
             app.Managed();
             app.EndManager(SIGTERM);
             app.AloneAndAnswering();
             app.ManagerAgain();
             app.EndManager(SIGKILL);
             app.AloneAndAnswering();
         }},
        {"windowed, ended, then 3D and Alt+Enter twice", true, true,
         [](AloneApp& app) {
             app.Managed();
             app.EndManager(SIGTERM);
             app.AloneAndAnswering();
             app.Draw3D();
             app.AloneAndAnswering();
             app.SwitchScreenMode();
             app.AloneAndAnswering();
             app.SwitchScreenMode();
             app.AloneAndAnswering();
         }},
        {"full screen, killed, then Alt+Enter", false, true,
         [](AloneApp& app) {
             app.Managed();
             app.EndManager(SIGKILL);
             app.AloneAndAnswering();
             app.SwitchScreenMode();
             app.AloneAndAnswering();
         }},
        {"windowed and minimised, ended, started again and killed, then the focus taken", true, true,
         [](AloneApp& app) {
             app.Managed();
             app.Iconified();
             app.EndManager(SIGTERM);
             app.AloneAndAnswering();
             app.ManagerAgain();
             app.Iconified();
             app.EndManager(SIGKILL);
             app.AloneAndAnswering();
             app.FocusTakenThenClicked();
         }},
        {"no window manager at all, the focus taken twice", true, false,
         [](AloneApp& app) {
             app.AloneAndAnswering();
             app.FocusTakenThenClicked();
             app.FocusTakenThenClicked();
         }},
    };
    // Each case in a process of its own: SDL looks for a window manager once, when its video
    // starts, and gives a shown window the focus itself only when it found none.
    LumoTest::FreshProcessDeathTests inAFreshProcess;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EXIT(std::exit(RunCase(c)), testing::ExitedWithCode(0), "");
    }
    XCloseDisplay(x);
}
} // namespace

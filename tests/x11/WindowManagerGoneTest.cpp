// The window manager goes away while the program runs: it ends (and puts each window back where it
// was first asked for) or it crashes. The program then stands as on a screen that never had one:
// its window takes the keyboard focus, a full-screen window covers the screen again, and a button
// and Esc answer. A window manager that comes back and goes again is followed as well.
#include "framework/app/TestApp.h"

#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Window.h"
#include "PushEvents.h"
#include "XVideo.h"

#include <SDL.h>
#include <gtest/gtest.h>  // before the X headers, whose macros (None) it would trip over

#include "WindowManagers.h"

#include <SDL_syswm.h>

#include <csignal>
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

// Under openbox, ends it with each signal in turn (starting it again in between) once the window
// is managed; after each end waits for the window to stand alone as it should, then clicks the
// button and presses Esc and waits for both to be answered. Then, if asked, Alt+Enter makes the
// window again with nobody to give it the focus, and the same follows.
class AloneApp : public LumoTest::TestApp
{
public:
    AloneApp(std::vector<int> signals, bool thenSwitch, ::Display* x)
        : TestApp(Platform::SystemClock()), mSignals(std::move(signals)), mThenSwitch(thenSwitch), mX(x),
          mManager(std::make_unique<LumoTest::WindowManager>())
    {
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
        const uint32_t id = mHWnd->Id();
        const std::string state = State();
        switch (mPhase)
        {
        case Phase::Managed:
            if (mManager->Managing() && Framed() && mHasFocus && FocusIsOurs() && CoversScreen())
            {
                mManager->End(mSignals[mRound]);
                mPhase = Phase::Alone;
            }
            break;
        case Phase::Alone:
            if (!Framed() && mHasFocus && FocusIsOurs() && CoversScreen())
            {
                int width = 0, height = 0;
                mHWnd->GetClientSize(width, height);
                LumoTest::PushMotion(id, width / 2, height / 2);
                LumoTest::PushButton(id, SDL_MOUSEBUTTONDOWN, width / 2, height / 2);
                LumoTest::PushButton(id, SDL_MOUSEBUTTONUP, width / 2, height / 2);
                LumoTest::PushKey(id, SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0);
                LumoTest::PushKey(id, SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0);
                mPhase = Phase::Input;
            }
            break;
        case Phase::Input:
            if (mClicks > mRound && mEscape.mEscapes > mRound)
            {
                ++mRound;
                if (mRound < static_cast<int>(mSignals.size()))
                {
                    mManager = std::make_unique<LumoTest::WindowManager>();
                    mPhase = Phase::Managed;
                }
                else if (mThenSwitch && !mSwitched)
                {
                    LumoTest::PushKey(id, SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
                    LumoTest::PushKey(id, SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
                    mSwitched = true;
                    mPhase = Phase::Alone;
                }
                else
                {
                    Shutdown();
                    return;
                }
            }
            break;
        }
        static const char* const kPhases[] = {"managed", "alone", "input"};
        mLastState = "round " + std::to_string(mRound) + " " + kPhases[static_cast<int>(mPhase)] + ": " + state;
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
    bool FocusIsOurs() const
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(mX, &focus, &revert);
        return focus == Xid();
    }
    // Full screen: the window covers the whole screen, as the server has it. Windowed, or made
    // where no window manager runs: anywhere.
    bool CoversScreen() const
    {
        if (mWindowed || mSwitched)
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
    std::string State() const
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(mX, &focus, &revert);
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        ::Window child = 0;
        XGetWindowAttributes(mX, Xid(), &attributes);
        XTranslateCoordinates(mX, Xid(), DefaultRootWindow(mX), 0, 0, &x, &y, &child);
        return std::string(Framed() ? "framed" : "alone") + ", focus " + (focus == Xid() ? "ours" : "elsewhere") +
               (mHasFocus ? ", active" : ", inactive") + ", at " + std::to_string(x) + "," + std::to_string(y) + " " +
               std::to_string(attributes.width) + "x" + std::to_string(attributes.height) + ", clicks " +
               std::to_string(mClicks) + ", escapes " + std::to_string(mEscape.mEscapes);
    }

    enum class Phase
    {
        Managed,
        Alone,
        Input
    };
    std::vector<int> mSignals;
    bool mThenSwitch;
    bool mSwitched = false;
    ::Display* mX;
    std::unique_ptr<LumoTest::WindowManager> mManager;
    std::unique_ptr<Lumo::ButtonWidget> mButton;
    EscapeWidget mEscape;
    Phase mPhase = Phase::Managed;
    int mRound = 0;
    int mClicks = 0;
    std::string mLastState;
};

TEST(WindowManagerGone, TheProgramTakesTheFocusAndTheScreenAndAnswersInput)
{
    LumoTest::XVideo video;
    if (!video.IsX11())
        GTEST_SKIP() << "no X display";
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    struct Case
    {
        bool mWindowed;
        std::vector<int> mSignals;
        bool mThenSwitch;
    };
    // Ended cleanly, the manager puts a full-screen window back where it was first asked for, at
    // the size of the screen; crashed, it leaves it where it was. Started again, it manages anew.
    for (const Case& c : {Case{false, {SIGTERM, SIGKILL}, false}, Case{true, {SIGTERM}, true}})
    {
        SCOPED_TRACE(c.mWindowed ? "windowed" : "full screen");
        LumoTest::ScopedUserFolders folders;
        AloneApp app(c.mSignals, c.mThenSwitch, x);
        ASSERT_TRUE(app.mManager->Managing()) << "openbox did not take over the screen";
        app.mWidth = 640;
        app.mHeight = 480;
        app.mWindowed = c.mWindowed;
        app.mProductName = "WindowManagerGone";
        app.mAutoStartLoadingThread = false;
        app.Init();
        ASSERT_TRUE(app.mHWnd && app.mHWnd->IsOpen());
        app.Start();

        EXPECT_EQ(app.mRound, static_cast<int>(c.mSignals.size()) + (c.mThenSwitch ? 1 : 0)) << app.mLastState;
        EXPECT_EQ(app.mSwitched, c.mThenSwitch);
        app.mWidgetManager->RemoveWidget(app.mButton.get());
        app.mWidgetManager->RemoveWidget(&app.mEscape);
    }
    XCloseDisplay(x);
}
} // namespace

// The window procedure's queue and how the main loop hands queued input to the widget manager.
#include "TestApp.h"

#include "framework/graphics/DisplayDevice.h"
#include "platform/Events.h"

#include <SDL.h>

#include "framework/graphics/DDInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Window.h"
#include "platform/Keyboard.h"
#include "platform/Messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace
{
using LumoTest::TestApp;
using ::testing::ElementsAre;

// Records every input call that reaches the widget manager.
struct RecordingWidgetManager : Lumo::WidgetManager
{
    using WidgetManager::WidgetManager;
    bool MouseMove(int x, int y) override
    {
        mLog.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        return WidgetManager::MouseMove(x, y);
    }
    bool MouseDown(int x, int y, int code) override
    {
        mLog.push_back("down " + std::to_string(code));
        return WidgetManager::MouseDown(x, y, code);
    }
    bool MouseUp(int x, int y, int code) override
    {
        mLog.push_back("up " + std::to_string(code));
        return WidgetManager::MouseUp(x, y, code);
    }
    bool MouseExit(int x, int y) override { mLog.push_back("exit"); return true; }
    bool MouseWheel(int notches) override { mLog.push_back("wheel " + std::to_string(notches)); return true; }
    bool KeyDown(int key) override
    {
        mLog.push_back("keydown " + std::to_string(key));
        return WidgetManager::KeyDown(key);
    }
    bool KeyUp(int key) override
    {
        mLog.push_back("keyup " + std::to_string(key));
        return WidgetManager::KeyUp(key);
    }
    bool KeyChar(char ch) override { mLog.push_back(std::string("char ") + ch); return true; }
    bool AppGotFocus() override
    {
        mLog.push_back("gotfocus");
        return WidgetManager::AppGotFocus();
    }
    bool AppLostFocus() override
    {
        mLog.push_back("lostfocus");
        return WidgetManager::AppLostFocus();
    }
    std::vector<std::string> mLog;
};

class QueueApp : public TestApp
{
public:
    using TestApp::TestApp;
    void GotFocus() override { Record("GotFocus"); }
    void LostFocus() override { Record("LostFocus"); }
    void CloseRequest() override { Record("CloseRequest"); }
    void MakeWindow() override
    {
        Record(mWindowed ? "MakeWindow windowed" : "MakeWindow full");
        LumoAppBase::MakeWindow();
    }
    bool DebugKeyDown(int key) override
    {
        Record("DebugKeyDown " + std::to_string(key));
        return LumoAppBase::DebugKeyDown(key);
    }
    // The desktop's mouse in client pixels, when the test gives one.
    bool QueryMousePosition(int& x, int& y) override
    {
        if (!mDesktopMouse)
            return false;
        x = mDesktopMouse->mX;
        y = mDesktopMouse->mY;
        return true;
    }
    std::optional<Lumo::Point> mDesktopMouse;
};

class InputQueueTest : public ::testing::Test
{
protected:
    InputQueueTest() : mClock(5000), mApp(mClock)
    {
        auto manager = std::make_unique<RecordingWidgetManager>(&mApp);
        mManager = manager.get();
        mApp.mWidgetManager = std::move(manager);
    }

    void Send(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        Lumo::AppMessage message;
        message.mMessage = id;
        message.mWParam = wParam;
        message.mLParam = lParam;
        mApp.WindowProc(message);
    }
    std::vector<uint32_t> Queued() const
    {
        std::vector<uint32_t> ids;
        for (const Lumo::AppMessage& m : mApp.mDeferredMessages)
            ids.push_back(m.mMessage);
        return ids;
    }
    void HandleAll() { mApp.ProcessDeferredMessages(false); }

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    QueueApp mApp;
    RecordingWidgetManager* mManager;
};

TEST_F(InputQueueTest, QueueingCoalescesAsTheLoopExpects)
{
    // Two timers in a row are queued once; a timer after other input is queued again.
    Send(Lumo::WM_TIMER);
    Send(Lumo::WM_TIMER);
    Send(Lumo::WM_MOUSEMOVE, 0, Platform::MakeLParam(1, 1));
    Send(Lumo::WM_TIMER);
    // One colour or display change at a time, wherever it waits in the queue.
    Send(Lumo::WM_SYSCOLORCHANGE);
    Send(Lumo::WM_KEYDOWN, 'A');
    Send(Lumo::WM_DISPLAYCHANGE);
    // The middle button's double click counts as a press.
    Send(Lumo::WM_MBUTTONDBLCLK, 0, Platform::MakeLParam(3, 4));
    // Messages the queue does not take.
    Send(Lumo::WM_SYSCHAR, 'r');
    Send(Platform::WM_SETCURSOR);
    Send(Lumo::WM_CLOSE);
    // Nothing follows a close.
    Send(Lumo::WM_KEYDOWN, 'B');
    Send(Lumo::WM_CLOSE);

    EXPECT_THAT(Queued(), ElementsAre(Lumo::WM_TIMER, Lumo::WM_MOUSEMOVE, Lumo::WM_TIMER, Lumo::WM_SYSCOLORCHANGE,
                                      Lumo::WM_KEYDOWN, Lumo::WM_MBUTTONDOWN, Lumo::WM_CLOSE));
    EXPECT_THAT(mApp.mCalls, ElementsAre("CloseRequest", "CloseRequest"));
}

TEST_F(InputQueueTest, WindowMessagesHandledOnTheSpot)
{
    const struct
    {
        uint32_t mId;
        intptr_t mResult;
    } cases[] = {{Lumo::WM_ERASEBKGND, 1}, {Lumo::WM_SETCURSOR, 1}, {Lumo::WM_NCLBUTTONDOWN, 0}};
    for (const auto& c : cases)
    {
        Lumo::AppMessage message;
        message.mMessage = c.mId;
        EXPECT_EQ(mApp.WindowProc(message), c.mResult) << c.mId;
    }
    EXPECT_TRUE(mApp.mDeferredMessages.empty());

    // Time spent in a move loop on the frame is not caught up.
    mApp.ClearUpdateBacklog();
    mClock.Advance(150);
    mApp.AccumulateFrameTime();
    ASSERT_EQ(mApp.mUpdateTimeAcc, 150.0);
    Send(Lumo::WM_NCLBUTTONDOWN);
    EXPECT_EQ(mApp.mUpdateTimeAcc, 0.0);
}

TEST_F(InputQueueTest, NothingIsQueuedWhileASystemBoxIsUp)
{
    mApp.mInSystemPopup = true;
    Send(Lumo::WM_KEYDOWN, 'A');
    Send(Lumo::WM_LBUTTONDOWN);
    EXPECT_TRUE(mApp.mDeferredMessages.empty());
}

TEST_F(InputQueueTest, TheLoopHandlesOneQueuedMessagePerStep)
{
    mApp.PostAppMessage({nullptr, Lumo::WM_KEYDOWN, 'A', 0});
    mApp.PostAppMessage({nullptr, Lumo::WM_CHAR, 'a', 0});
    mApp.PostAppMessage({nullptr, Lumo::WM_KEYUP, 'A', 0});

    mApp.UpdateAppStep();
    EXPECT_THAT(mManager->mLog, ElementsAre("keydown 65"));
    EXPECT_EQ(mApp.mUpdateAppState, 0);
    mApp.UpdateAppStep();
    mApp.UpdateAppStep();
    EXPECT_THAT(mManager->mLog, ElementsAre("keydown 65", "char a", "keyup 65"));
    EXPECT_EQ(mApp.mUpdateAppState, 1);  // queue empty: on to the frame pass
}

TEST_F(InputQueueTest, MouseInputReachesTheWidgetsInApplicationCoordinates)
{
    // The picture is shown at twice its size, 10 pixels in.
    mApp.mWidgetManager->SetDisplayRects(Lumo::Rect(0, 0, 640, 480), Lumo::Rect(10, 10, 1280, 960));
    Send(Lumo::WM_LBUTTONDOWN, Platform::MK_LBUTTON, Platform::MakeLParam(210, 110));
    Send(Lumo::WM_LBUTTONDBLCLK, Platform::MK_LBUTTON, Platform::MakeLParam(210, 110));
    Send(Lumo::WM_RBUTTONDOWN, 0, Platform::MakeLParam(10, 10));
    Send(Lumo::WM_RBUTTONUP, 0, Platform::MakeLParam(10, 10));
    Send(Lumo::WM_MBUTTONDOWN, 0, Platform::MakeLParam(10, 10));
    Send(Lumo::WM_MBUTTONUP, 0, Platform::MakeLParam(10, 10));
    Send(Lumo::WM_LBUTTONUP, 0, Platform::MakeLParam(-30, 10));  // captured outside the window
    Send(Lumo::WM_MOUSEWHEEL, Platform::MakeWParam(0, -240), 0);
    Send(Lumo::WM_MOUSEWHEEL, Platform::MakeWParam(0, 120), 0);
    HandleAll();

    EXPECT_THAT(mManager->mLog,
                ElementsAre("move 100,50", "down 1", "move 100,50", "down 2", "move 0,0", "down -1", "move 0,0",
                            "up -1", "move 0,0", "down 3", "move 0,0", "up 3", "move -20,0", "up 1", "wheel -2",
                            "wheel 1"));
    EXPECT_TRUE(mApp.mMouseIn);
    EXPECT_EQ(mApp.mWidgetManager->mDownButtons, 0);
}

// Full screen scales the 1024x768 picture into the desktop: clicks in window pixels, from the
// desktop's queue, reach the widgets in game pixels, and so does the mouse-inside test.
TEST_F(InputQueueTest, FullScreenMouseReachesTheWidgetsInGamePixelsOnAnyDesktop)
{
    struct Case
    {
        int desktopWidth, desktopHeight;
        int windowX, windowY;  // where game pixel (512, 384) is shown
        int leftBar, topBar;   // where game pixel (0, 0) is shown
    } cases[] = {{1280, 1024, 640, 512, 0, 32}, {1920, 1080, 960, 540, 240, 0}};
    mApp.mWidth = 1024;
    mApp.mHeight = 768;
    mApp.Init();
    Platform::Events* events = mApp.GetEvents();
    ASSERT_TRUE(events && mApp.mHWnd);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.desktopWidth);
        Lumo::HeadlessDisplayParams params;
        params.mDesktop = Platform::DisplayMode{c.desktopWidth, c.desktopHeight, 32, 60};
        mApp.mWindowedNow = false;
        mApp.mDDInterface->SetDevice(std::make_unique<Lumo::HeadlessDisplayDevice>(params));
        ASSERT_EQ(mApp.InitDisplay(), Lumo::RESULT_OK);

        auto click = [&](int x, int y) {
            SDL_Event event{};
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.windowID = mApp.mHWnd->Id();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = SDL_PRESSED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            events->Translate(event);
            event.type = SDL_MOUSEBUTTONUP;
            event.button.state = SDL_RELEASED;
            events->Translate(event);
        };
        mManager->mLog.clear();
        click(c.windowX, c.windowY);
        click(c.leftBar, c.topBar);
        for (int step = 0; step < 12; ++step)
            mApp.UpdateAppStep();
        std::vector<std::string> clicks;
        for (const std::string& entry : mManager->mLog)
            if (entry.rfind("move", 0) == 0 || entry.rfind("down", 0) == 0 || entry.rfind("up", 0) == 0)
                clicks.push_back(entry);
        EXPECT_THAT(clicks, ElementsAre("move 512,384", "down 1", "move 512,384", "up 1", "move 0,0", "down 1",
                                        "move 0,0", "up 1"));
        int x = c.windowX, y = c.windowY;
        events->MapMouse(x, y);
        EXPECT_EQ(x, 512);
        EXPECT_EQ(y, 384);
    }
}

// A mouse standing still is placed for the widgets, ahead of the next frame, when the window's
// display is made (a mode switch) or the window moves under it: through the scaling the picture is
// shown with (full screen shows 1024x768 on a 1280x1024 desktop as 1280x960, 32 pixels down), as
// the desktop's moves are. Over the bars beside the picture it is not on the picture.
TEST_F(InputQueueTest, AStillMouseIsPlacedThroughThePicturesScalingWhenTheWindowChanges)
{
    mApp.mWidth = 1024;
    mApp.mHeight = 768;
    mApp.Init();
    ASSERT_TRUE(mApp.mHWnd);
    Lumo::HeadlessDisplayParams params;
    params.mDesktop = Platform::DisplayMode{1280, 1024, 32, 60};
    mApp.mWindowedNow = false;
    mApp.mDDInterface->SetDevice(std::make_unique<Lumo::HeadlessDisplayDevice>(params));
    auto mouse = [&] {
        const Lumo::WidgetManager& manager = *mApp.mWidgetManager;
        return manager.mMouseInWindow ? std::to_string(manager.mMouseX) + "," + std::to_string(manager.mMouseY)
                                      : std::string("outside");
    };

    mApp.mDesktopMouse = Lumo::Point(640, 10);
    ASSERT_EQ(mApp.InitDisplay(), Lumo::RESULT_OK);
    HandleAll();
    EXPECT_EQ(mouse(), "outside") << "on the bar above the picture";

    mApp.mDesktopMouse = Lumo::Point(640, 512);
    ASSERT_EQ(mApp.InitDisplay(), Lumo::RESULT_OK);
    HandleAll();
    EXPECT_EQ(mouse(), "512,384");

    mApp.mDesktopMouse = Lumo::Point(960, 800);
    Send(Lumo::WM_MOVE);
    HandleAll();
    EXPECT_EQ(mouse(), "768,614");
    const size_t heard = mManager->mLog.size();
    Send(Lumo::WM_MOVE);
    HandleAll();
    EXPECT_EQ(mManager->mLog.size(), heard) << "where the widgets have it, no move is queued";
}

TEST_F(InputQueueTest, FocusChangesMuteAndUnmuteOnce)
{
    struct Step
    {
        uint32_t mMessage;
        uintptr_t mWParam;
        int mMuteCount;
        bool mHasFocus;
    };
    // Losing activation and minimising each mute; every change of focus is announced once.
    const Step steps[] = {
        {Lumo::WM_ACTIVATEAPP, 0, 1, false},
        {Lumo::WM_ACTIVATEAPP, 0, 1, false},
        {Lumo::WM_ACTIVATEAPP, 1, 0, true},
        {Lumo::WM_SIZE, Platform::SIZE_MINIMIZED, 2, false},
        {Lumo::WM_SIZE, Platform::SIZE_RESTORED, 0, true},
    };
    mApp.mMuteCount = 0;
    for (const Step& step : steps)
    {
        Send(step.mMessage, step.mWParam);
        HandleAll();
        EXPECT_EQ(mApp.mMuteCount, step.mMuteCount) << step.mMessage << " " << step.mWParam;
        EXPECT_EQ(mApp.mAutoMuteCount, step.mMuteCount);
        EXPECT_EQ(mApp.mHasFocus, step.mHasFocus);
    }
    EXPECT_THAT(mApp.mCalls, ElementsAre("LostFocus", "GotFocus", "LostFocus", "GotFocus"));
    EXPECT_THAT(mManager->mLog, ElementsAre("lostfocus", "gotfocus", "lostfocus", "gotfocus"));

    // Without muting on focus loss the counts stay.
    mApp.mMuteOnLostFocus = false;
    Send(Lumo::WM_ACTIVATEAPP, 0);
    HandleAll();
    EXPECT_EQ(mApp.mMuteCount, 0);
    EXPECT_FALSE(mApp.mHasFocus);
}

TEST_F(InputQueueTest, ClosingShutsDownAndDropsLaterInput)
{
    mApp.PostAppMessage({nullptr, Lumo::WM_CLOSE, 0, 0});
    mApp.PostAppMessage({nullptr, Lumo::WM_KEYDOWN, 'A', 0});
    mApp.UpdateAppStep();
    EXPECT_TRUE(mApp.mShutdown);
    EXPECT_TRUE(mApp.mDemoClosing);
    EXPECT_TRUE(mManager->mLog.empty());
}

TEST_F(InputQueueTest, KeysFollowCtrlAndAltAndReachTheDeveloperKeysOnlyWhenEnabled)
{
    Send(Lumo::WM_KEYDOWN, Platform::VK_F1 + 9);  // F10 as a plain key
    HandleAll();
    EXPECT_THAT(mManager->mLog, ElementsAre("keydown 121"));

    // Ctrl+Alt+D switches the developer keys on; from then on they come first.
    Send(Lumo::WM_KEYDOWN, Platform::VK_CONTROL);
    Send(Lumo::WM_KEYDOWN, Platform::VK_MENU);
    EXPECT_TRUE(mApp.mCtrlDown);
    EXPECT_TRUE(mApp.mAltDown);
    Send(Lumo::WM_KEYDOWN, 'D');
    Send(Lumo::WM_KEYUP, Platform::VK_MENU);
    Send(Lumo::WM_KEYUP, Platform::VK_CONTROL);
    EXPECT_FALSE(mApp.mCtrlDown);
    Send(Lumo::WM_KEYDOWN, Platform::VK_F10);  // used up by the developer keys
    Send(Lumo::WM_KEYDOWN, 'X');
    HandleAll();
    EXPECT_TRUE(mApp.mDebugKeysEnabled);
    EXPECT_THAT(mApp.mCalls, ElementsAre("DebugKeyDown 68", "DebugKeyDown 121", "DebugKeyDown 88"));
    EXPECT_THAT(mManager->mLog, ElementsAre("keydown 121", "keydown 17", "keydown 18", "keydown 68", "keyup 18",
                                            "keyup 17", "keydown 88"));
}

TEST_F(InputQueueTest, PreKeyDownCanTakeAKeyBeforeItIsQueued)
{
    struct Taker : QueueApp
    {
        using QueueApp::QueueApp;
        bool PreKeyDown(int key, bool ctrl, bool alt) override { return key == 'Q' && ctrl; }
    } app(mClock);
    Lumo::AppMessage m{nullptr, Lumo::WM_KEYDOWN, Platform::VK_CONTROL, 0};
    app.WindowProc(m);
    m.mWParam = 'Q';
    app.WindowProc(m);
    m.mWParam = 'W';
    app.WindowProc(m);
    ASSERT_EQ(app.mDeferredMessages.size(), 2u);
    EXPECT_EQ(app.mDeferredMessages.back().mWParam, static_cast<uintptr_t>('W'));
}

TEST_F(InputQueueTest, AltEnterSwitchesTheScreenModeUnlessForced)
{
    mApp.Init();
    ASSERT_TRUE(mApp.mHWnd);
    EXPECT_TRUE(mApp.mWindowedNow);
    mApp.mCalls.clear();

    Send(Lumo::WM_SYSKEYDOWN, Platform::VK_RETURN);
    HandleAll();
    EXPECT_FALSE(mApp.mWindowed);
    EXPECT_FALSE(mApp.mWindowedNow);
    EXPECT_TRUE(mApp.mHWnd->IsFullScreen());
    // The picture keeps its shape inside the desktop.
    const Lumo::Rect shown = mApp.mDDInterface->mPresentationRect;
    EXPECT_EQ(shown.mWidth * 480, shown.mHeight * 640);

    Send(Lumo::WM_SYSKEYDOWN, Platform::VK_RETURN);
    HandleAll();
    EXPECT_TRUE(mApp.mWindowedNow);
    EXPECT_THAT(mApp.mCalls, ElementsAre("MakeWindow full", "PreDisplayHook", "PostDisplayHook",
                                         "MakeWindow windowed", "PreDisplayHook", "PostDisplayHook"));
    EXPECT_TRUE(mManager->mLog.empty() || mManager->mLog.back() != "keydown 13");

    // Where windowed mode is impossible the key reaches the game instead.
    mApp.mCalls.clear();
    mApp.mForceFullscreen = true;
    Send(Lumo::WM_SYSKEYDOWN, Platform::VK_RETURN);
    HandleAll();
    EXPECT_TRUE(mApp.mCalls.empty());
    EXPECT_EQ(mManager->mLog.back(), "keydown 13");

    // Maximising asks for full screen.
    Send(Lumo::WM_SIZE, Platform::SIZE_MAXIMIZED);
    HandleAll();
    EXPECT_FALSE(mApp.mWindowedNow);
}

TEST_F(InputQueueTest, AWindowAsLargeAsTheDesktopStartsFullScreen)
{
    // SDL's dummy desktop is 1024x768.
    mApp.mWidth = 1024;
    mApp.mHeight = 768;
    mApp.Init();
    EXPECT_FALSE(mApp.mWindowed);
    EXPECT_TRUE(mApp.mForceFullscreen);
    EXPECT_FALSE(mApp.mWindowedNow);
    Send(Lumo::WM_SYSKEYDOWN, Platform::VK_RETURN);
    HandleAll();
    EXPECT_FALSE(mApp.mWindowedNow);
}

TEST_F(InputQueueTest, TheTimerTracksActivityAndTheMouseLeaving)
{
    mApp.mRunning = true;
    Send(Lumo::WM_MOUSEMOVE, 0, Platform::MakeLParam(5, 5));
    HandleAll();
    ASSERT_TRUE(mApp.mMouseIn);
    // No window has the cursor over it, so the timer finds the mouse gone.
    Send(Lumo::WM_TIMER);
    HandleAll();
    EXPECT_FALSE(mApp.mMouseIn);
    EXPECT_EQ(mManager->mLog.back(), "exit");

    // Input is stamped with the last timer tick.
    mClock.Advance(700);
    Send(Lumo::WM_TIMER);
    Send(Lumo::WM_KEYDOWN, 'A');
    HandleAll();
    EXPECT_EQ(mApp.mLastUserInputTick, 5700u);
}
} // namespace

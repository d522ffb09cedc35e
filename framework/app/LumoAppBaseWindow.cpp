// The window side of the application: making the main window and the display, switching screen
// modes, the window procedure and the input queue that the main loop empties one message per step,
// focus and muting, the cursor thread and the single-instance wake.
#include "framework/app/LumoAppBase.h"

#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/media/DSoundManager.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/ClockSource.h"
#include "platform/Events.h"
#include "platform/Keyboard.h"
#include "platform/SingleInstance.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace Lumo
{
namespace
{
constexpr int kDemoMouseEnter = 7;
constexpr int kDemoMouseLeave = 8;

bool IsMouseMessage(uint32_t id)
{
    return id >= WM_MOUSEMOVE && id <= WM_MBUTTONUP;
}

bool IsKeyMessage(uint32_t id)
{
    return id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_SYSKEYUP;
}

int MouseButtonBit(uint32_t id)
{
    switch (id)
    {
    case WM_LBUTTONUP: return 1;
    case WM_RBUTTONUP: return 2;
    case WM_MBUTTONUP: return 4;
    default: return 0;
    }
}

int SignedLow(intptr_t lParam)
{
    return static_cast<int16_t>(static_cast<uintptr_t>(lParam) & 0xFFFF);
}

int SignedHigh(intptr_t lParam)
{
    return static_cast<int16_t>((static_cast<uintptr_t>(lParam) >> 16) & 0xFFFF);
}

// The screen-saver filter's state: the process has one saver.
struct ScreenSaverState
{
    bool mClosing = false;
    bool mHavePosition = false;
    int mLastX = 0;
    int mLastY = 0;
    int mMoveCount = 0;
};
ScreenSaverState gSaver;
} // namespace

// ---------------------------------------------------------------------------------------------
// Window and display

void LumoAppBase::SetWindowIcon(MemoryImage* picture)
{
    if (mMainWindow && picture)
        mMainWindow->SetIcon(picture->GetBits(), picture->mWidth, picture->mHeight);
}

void LumoAppBase::MakeWindow()
{
    if (!mEvents)
        mEvents = std::make_unique<Platform::Events>();

    if (mMainWindow)
    {
        mEvents->KillTimer(mMainWindow.get(), kWindowTimerId);
        // The display lets go of the window's renderer and surface (and its 3D device of the
        // textures on them) before the window goes.
        mWidgetManager->mScreenImage = nullptr;
        if (mDDInterface)
            mDDInterface->Cleanup();
        mHWnd = nullptr;
        mMainWindow.reset();
    }

    auto window = std::make_unique<Platform::Window>();
    bool created;
    if (mPlayingDemo || mWindowed)
    {
        // The window manager puts its frame at the asked position, the client area inside it.
        const Platform::PixelRect work = window->WorkArea();
        int x = 64;
        int y = 64;
        if (mPreferredX != -1 && !work.IsEmpty())
        {
            x = std::max(mPreferredX, work.mLeft + 4);
            y = std::max(mPreferredY, work.mTop + 4);
            if (x + mWidth >= work.mRight - 4)
                x = work.mRight - 4 - mWidth;
            if (y + mHeight >= work.mBottom - 4)
                y = work.mBottom - mHeight;
        }
        created = window->Create(mTitle, mWidth, mHeight, false, x, y);
        if (created && mPreferredX == -1 && !work.IsEmpty())
            window->SetPosition(work.mLeft + (work.Width() - mWidth) / 2,
                                work.mTop + static_cast<int>(0.382 * (work.Height() - mHeight)));
        mWindowedNow = true;
    }
    else
    {
        created = window->Create(mTitle, mWidth, mHeight, true);
        mWindowedNow = false;
    }
    if (!created)
    {
        Popup(GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
              DDInterface::ResultName(RESULT_FAIL) + " " + window->Error());
        ExitNow(1);
    }
    mMainWindow = std::move(window);
    mHWnd = mMainWindow.get();

    const int result = CreateDisplay();
    if (mWindowed && result == RESULT_INVALID_COLORDEPTH)
    {
        if (mForceWindowed)
        {
            Popup(GetString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            ExitNow(1);
        }
        mForceFullscreen = true;
        SwitchScreenMode(false);
        return;
    }
    if (!mWindowed && (result == RESULT_EXCLUSIVE_FAIL || result == RESULT_DISPCHANGE_FAIL))
    {
        mForceWindowed = true;
        SwitchScreenMode(true);
    }
    else if (result == RESULT_3D_FAIL)
    {
        Set3DAcceleration(false, true);
        return;
    }
    else if (result != RESULT_OK)
    {
        if (Is3DAccelerated())
        {
            Set3DAcceleration(false, true);
            return;
        }
        Popup(GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
              DDInterface::ResultName(result) + " " + mDDInterface->mErrorText);
        ExitNow(1);
    }

    // Where the window system cannot tell focus (no desktop behind it), the program counts as
    // active, as it would on a desktop that gave it the focus. A played demo has the focus the
    // recording had: a change found here is queued as an activation, recorded as window input is.
    const bool wasActive = mActive;
    if (Platform::Window::ReportsFocus() && mHWnd && !mPlayingDemo)
        mActive = mHWnd->HasFocus();
    if (mRecordingDemo && mActive != wasActive)
    {
        AppMessage activation;
        activation.mWindow = mHWnd;
        activation.mMessage = WM_ACTIVATEAPP;
        activation.mWParam = mActive ? 1 : 0;
        mDeferredMessages.push_back(activation);
    }
    mSizeMinimized = false;
    if (mMinimized)
    {
        if (mMuteOnLostFocus)
            Unmute(true);
        mMinimized = false;
        SetActiveState();
    }
    if (mActive != wasActive)
        SetActiveState();
    ReInitImages();
    mWidgetManager->mScreenImage = mDDInterface->GetScreenImage();
    mWidgetManager->MarkAllDirty();
    if (mHWnd)
        mEvents->SetTimer(mHWnd, kWindowTimerId, static_cast<uint32_t>(mFrameTime));
}

int LumoAppBase::InitDisplay()
{
    PreDisplayHook();
    DeleteNativeImageData();
    const int result = mDDInterface->Init(mHWnd, mWindowedNow);
    if (result == RESULT_OK)
    {
        DemoSyncDisplay();
        mCursorThreadFramePeriod = mDDInterface->mMillisecondsPerFrame;
        const int width = mDDInterface->mDisplayWidth;
        const int height = mDDInterface->mDisplayHeight;
        mScreenBounds = Rect((mWidth - width) / 2, (mHeight - height) / 2, width, height);
        mWidgetManager->SetDisplayRects(mScreenBounds, mDDInterface->mPresentationRect);
        MapMouseToDisplay();
        SeedMousePosition();
        PostDisplayHook();
    }
    return result;
}

bool LumoAppBase::MapMouseToDisplay()
{
    // Mouse positions arrive in window pixels; the scaled picture's pixels are what the widgets,
    // the cursor and the mouse-inside test work in.
    if (!mEvents || !mDDInterface || !mDDInterface->GetDevice())
        return false;
    return mEvents->SetMouseMapping(mDDInterface->GetDevice()->ShownRect(), mDDInterface->mDisplayWidth,
                                    mDDInterface->mDisplayHeight);
}

void LumoAppBase::SwitchScreenModeFull(bool windowed, bool use3D, bool force)
{
    if (mForceFullscreen)
        windowed = false;
    if (windowed == mWindowed && !force)
    {
        Set3DAcceleration(use3D, true);
        return;
    }
    Set3DAcceleration(use3D, false);
    mWindowed = windowed;
    MakeWindow();
    if (mHWnd)
    {
        mHWnd->Show(!mOpeningURL);
        mWindowVisible = true;
    }
    if (mSoundManager)
        mSoundManager->SetCooperativeWindow(mHWnd, mWindowedNow);
}

void LumoAppBase::SwitchScreenMode(bool windowed)
{
    SwitchScreenModeFull(windowed, Is3DAccelerated(), false);
}

void LumoAppBase::ReapplyScreenMode()
{
    SwitchScreenModeFull(mWindowed, Is3DAccelerated(), true);
}

void LumoAppBase::Set3DAcceleration(bool on, bool rebuild)
{
    if (!mDDInterface || mDDInterface->mIs3D == on)
        return;
    mD3DSwitchedThisRun = true;
    mDDInterface->mIs3D = on;
    if (!rebuild)
        return;

    const int result = InitDisplay();
    if (result != RESULT_OK)
    {
        if (on)
        {
            Set3DAcceleration(false, true);
            return;
        }
        Popup(GetString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
              DDInterface::ResultName(result) + " " + mDDInterface->mErrorText);
        ExitNow(1);
    }
    ReInitImages();
    mWidgetManager->mScreenImage = mDDInterface->GetScreenImage();
    mWidgetManager->MarkAllDirty();
}

void LumoAppBase::SetVideoOnlyDraw(bool videoOnly)
{
    if (videoOnly == mVideoOnlyDraw)
        return;
    mVideoOnlyDraw = videoOnly;
    if (!mDDInterface)
        return;
    mDDInterface->SetVideoOnlyDraw(videoOnly);
    mWidgetManager->mScreenImage = mDDInterface->GetScreenImage();
    mWidgetManager->MarkAllDirty();
}

// ---------------------------------------------------------------------------------------------
// Focus, popups and the single instance

void LumoAppBase::SetActiveState()
{
    const bool focus = mActive && !mMinimized;
    if (focus == mHasFocus)
        return;
    mHasFocus = focus;
    if (focus)
    {
        if (mMuteOnLostFocus)
            Unmute(true);
        mWidgetManager->AppGotFocus();
        GotFocus();
    }
    else
    {
        if (mMuteOnLostFocus)
            Mute(true);
        mWidgetManager->AppLostFocus();
        LostFocus();
        ReleaseCapture();
        mWidgetManager->CancelMouseDown();
    }
}

void LumoAppBase::ChangeMinimized(bool minimized)
{
    mMinimized = minimized;
    if (minimized)
    {
        if (mMuteOnLostFocus)
            Mute(true);
    }
    else
    {
        if (mMuteOnLostFocus)
            Unmute(true);
        mWidgetManager->MarkAllDirty();
    }
}

void LumoAppBase::ReleaseCapture()
{
    if (mHWnd)
        Platform::Window::ReleaseMouse();
}

void LumoAppBase::ClearKeyStates()
{
    for (int key = 0; key < WidgetManager::kKeyCount; ++key)
        mWidgetManager->mKeyDown[key] = false;
    std::fill(std::begin(mDebugConsumedKeys), std::end(mDebugConsumedKeys), false);
    mCtrlDown = false;
    mAltDown = false;
}

void LumoAppBase::BeginPopup()
{
    // Full screen is the desktop's, so the box shows over the game without a surface flip.
    if (!mWindowedNow && mDDInterface)
        mInSystemPopup = true;
}

void LumoAppBase::EndPopup()
{
    if (!mWindowedNow)
        mInSystemPopup = false;
    ClearUpdateBacklog();
    ClearKeyStates();
    if (mWidgetManager->mHeldButtons)
    {
        mWidgetManager->CancelMouseDown();
        ReleaseCapture();
    }
}

void LumoAppBase::HandleNotifyMessage(uintptr_t wParam, intptr_t lParam)
{
    if (wParam != 0 || !mHWnd)
        return;
    if (mHWnd->IsMinimized() && AllowWindowRestore())
        mHWnd->Restore();
    mHWnd->Show(true);
}

bool LumoAppBase::IsAltKeyUsed(char ch)
{
    return ch == '\r' || ch == 'r' || ch == 'R';
}

// ---------------------------------------------------------------------------------------------
// Window procedure and input queue

void LumoAppBase::PostAppMessage(const AppMessage& message)
{
    std::lock_guard<std::mutex> lock(mPostedLock);
    mPostedMessages.push_back(message);
}

void LumoAppBase::PumpMessages()
{
    // The socket is read only once something arrived there: an idle loop makes no system call for it.
    if (mMutex && mMutex->IsFirst() && mMutex->WakePending() && mMutex->PollWoken())
        HandleNotifyMessage(0, 0);

    // A message taken after the shutdown flag is set would be dropped, so none is taken.
    while (!mShutdown)
    {
        AppMessage message;
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(mPostedLock);
            if (!mPostedMessages.empty())
            {
                message = mPostedMessages.front();
                mPostedMessages.pop_front();
                have = true;
            }
        }
        if (!have && mEvents)
            have = mEvents->Poll(message);
        if (!have)
            break;
        WindowProc(message);
    }
}

bool LumoAppBase::ScreenSaverFilter(const AppMessage& message, intptr_t* result)
{
    if (gSaver.mClosing)
        return false;
    *result = 0;
    switch (message.mMessage)
    {
    case WM_ACTIVATEAPP:
    case Platform::WM_ACTIVATE:
    case Platform::WM_NCACTIVATE:
        if (message.mWParam == 0)
            CloseScreenSaver(message.mWindow);
        return false;
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        CloseScreenSaver(message.mWindow);
        return false;
    case WM_MOUSEMOVE:
    {
        const int x = SignedLow(message.mLParam);
        const int y = SignedHigh(message.mLParam);
        // The first position stands for where the cursor was when the saver started.
        if (!gSaver.mHavePosition)
        {
            gSaver.mHavePosition = true;
            gSaver.mLastX = x;
            gSaver.mLastY = y;
            return true;
        }
        if (x == gSaver.mLastX && y == gSaver.mLastY)
            return true;
        gSaver.mLastX = x;
        gSaver.mLastY = y;
        if (++gSaver.mMoveCount < 4)
            return true;
        CloseScreenSaver(message.mWindow);
        return false;
    }
    default:
        return false;
    }
}

void LumoAppBase::CloseScreenSaver(Platform::Window* window)
{
    // Only the main window's messages close the saver; no password prompt exists here.
    if (window != nullptr && window != mHWnd)
        return;
    gSaver.mClosing = true;
    AppMessage close;
    close.mWindow = mHWnd;
    close.mMessage = WM_CLOSE;
    PostAppMessage(close);
}

intptr_t LumoAppBase::WindowProc(const AppMessage& input)
{
    AppMessage message = input;
    if (mIsScreenSaver)
    {
        intptr_t result = 0;
        if (ScreenSaverFilter(message, &result))
            return result;
    }

    const bool isMain = message.mWindow == nullptr || message.mWindow == mHWnd;
    switch (message.mMessage)
    {
    case WM_DESTROY:
        std::fprintf(stderr, "DESTROYED HWND: %p\r\n", static_cast<void*>(message.mWindow));
        return 0;
    case WM_ENABLE:
        mWindowDisabled = message.mWParam == 0;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        if (!mCrashed)
            UpdateCursor();
        return 1;
    case WM_NCLBUTTONDOWN:
        // A move or size loop on the frame may have run: its time is not caught up.
        ClearUpdateBacklog();
        return 0;
    case WM_PAINT:
        if (mInitialized && !mCrashed && mRunning)
            PresentScreen();
        return 0;
    case WM_QUERYOPEN:
        return AllowWindowRestore() ? 1 : 0;
    case WM_ENDSESSION:
        Shutdown();
        return 0;
    case WM_SYSCHAR:
        return 0;  // Alt combinations reach the game as keys, never the system menu
    case WM_ACTIVATEAPP:
        if (isMain && !mPlayingDemo)
            mActive = message.mWParam != 0;
        break;
    case WM_MBUTTONDBLCLK:
        // The middle button has no double-click code: the second click counts as a press.
        message.mMessage = WM_MBUTTONDOWN;
        break;
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
        break;
    default:
        if (!IsMouseMessage(message.mMessage))
            return 0;
        break;
    }

    // Input that arrives while a system box is up belongs to the box.
    if (mInSystemPopup)
        return 0;

    if (IsKeyMessage(message.mMessage))
    {
        const bool down = message.mMessage == WM_KEYDOWN || message.mMessage == WM_SYSKEYDOWN;
        if (message.mWParam == static_cast<uintptr_t>(Platform::VK_CONTROL))
            mCtrlDown = down;
        else if (message.mWParam == static_cast<uintptr_t>(Platform::VK_MENU))
            mAltDown = down;
        if (down && PreKeyDown(static_cast<int>(message.mWParam), mCtrlDown, mAltDown))
            return 0;
    }

    if (mPlayingDemo)
    {
        if (message.mMessage == WM_CHAR)
            DemoPlaybackKeyChar(static_cast<char>(message.mWParam));
        else if (message.mMessage == WM_KEYDOWN)
            DebugKeyDown(static_cast<int>(message.mWParam));
    }

    // Nothing follows a close; one timer message is enough; one colour or display change too.
    const uint32_t id = message.mMessage;
    const uint32_t last = mDeferredMessages.empty() ? 0 : mDeferredMessages.back().mMessage;
    bool append = last != WM_CLOSE;
    if (id == WM_TIMER && last == WM_TIMER)
        append = false;
    if (id == WM_SYSCOLORCHANGE || id == WM_DISPLAYCHANGE)
    {
        for (const AppMessage& queued : mDeferredMessages)
            if (queued.mMessage == WM_SYSCOLORCHANGE || queued.mMessage == WM_DISPLAYCHANGE)
                append = false;
    }
    if (append)
        mDeferredMessages.push_back(message);

    switch (id)
    {
    case WM_SIZE:
        mSizeMinimized = message.mWParam == Platform::SIZE_MINIMIZED;
        break;
    case WM_CLOSE:
        CloseRequest();
        break;
    default:
        break;
    }
    // Alt+F4 is followed by the desktop's close; other system keys never open the system menu.
    return 0;
}

bool LumoAppBase::ProcessDeferredMessages(bool singleMessage)
{
    while (!mDeferredMessages.empty())
    {
        const AppMessage message = mDeferredMessages.front();
        mDeferredMessages.pop_front();
        if (mRecordingDemo && !mShutdown)
            DemoRecordMessage(message);
        // While a demo plays, the recorded input replaces the live input; only a close counts.
        if (!mPlayingDemo || message.mMessage == WM_CLOSE)
            HandleDeferredMessage(message);
        if (singleMessage)
            break;
    }
    return !mDeferredMessages.empty();
}

void LumoAppBase::HandleDeferredMessage(const AppMessage& message)
{
    const bool isMain = message.mWindow == nullptr || message.mWindow == mHWnd;
    switch (message.mMessage)
    {
    case WM_MOVE:
        // Kept as the window is made at it, so a window made again stands where this one stands.
        if (isMain && mWindowed && mHWnd && mHWnd->IsOpen() && !mHWnd->IsMinimized() && !mHWnd->IsFullScreen())
            mHWnd->GetCreatePosition(mPreferredX, mPreferredY);
        // The window moved under a mouse that stood still (placed by the window manager).
        if (isMain)
            SeedMousePosition();
        return;
    case WM_SIZE:
    {
        const bool minimized = message.mWParam == Platform::SIZE_MINIMIZED;
        if (isMain && !mShutdown && minimized != mMinimized)
            ChangeMinimized(minimized);
        SetActiveState();
        if (message.mWParam == Platform::SIZE_MAXIMIZED)
            SwitchScreenMode(false);
        return;
    }
    case WM_ACTIVATEAPP:
        if (isMain && !mCrashed && !mShutdown)
        {
            SetActiveState();
            if (mActive && !mWindowedNow)
                mWidgetManager->MarkAllDirty();
            if (mOpeningURL && !mActive)
                URLOpenSucceeded(mOpeningURLText);
        }
        return;
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
        mWidgetManager->SystemColorsChangedAll();
        mWidgetManager->MarkAllDirty();
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    {
        mLastUserInputTick = mLastTimerTick;
        const int key = static_cast<int>(message.mWParam);
        if (message.mMessage == WM_SYSKEYDOWN && key == Platform::VK_RETURN && !mForceFullscreen &&
            !mForceWindowed)
        {
            SwitchScreenMode(!mWindowed);
            ClearKeyStates();
            return;
        }
        if (key == 'D' && mWidgetManager->mKeyDown[Platform::VK_CONTROL] &&
            mWidgetManager->mKeyDown[Platform::VK_MENU])
        {
            // The original chimes here; the toggle is reported on the log instead.
            mDebugKeysEnabled = !mDebugKeysEnabled;
            std::fprintf(stderr, "Developer keys %s\n", mDebugKeysEnabled ? "on" : "off");
        }
        if (mDebugKeysEnabled)
        {
            const bool consumed = DebugKeyDown(key);
            if (!consumed)
                mWidgetManager->KeyDown(key);
            // Its release is the hook's too: a screen acting on the release never sees half a key.
            if (key >= 0 && key < int(std::size(mDebugConsumedKeys)))
                mDebugConsumedKeys[key] = consumed;
        }
        else
        {
            mWidgetManager->KeyDown(key);
        }
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
    {
        mLastUserInputTick = mLastTimerTick;
        const int key = static_cast<int>(message.mWParam);
        if (key >= 0 && key < int(std::size(mDebugConsumedKeys)) && mDebugConsumedKeys[key])
        {
            mDebugConsumedKeys[key] = false;
            return;
        }
        mWidgetManager->KeyUp(key);
        return;
    }
    case WM_CHAR:
        mLastUserInputTick = mLastTimerTick;
        mWidgetManager->KeyChar(static_cast<char>(message.mWParam));
        return;
    case WM_TIMER:
        if (!mCrashed && mRunning)
            HandleTimer();
        return;
    case WM_MOUSEWHEEL:
        mWidgetManager->MouseWheel(static_cast<int16_t>((message.mWParam >> 16) & 0xFFFF) / 120);
        return;
    case WM_CLOSE:
        mDemoClosing = true;
        Shutdown();
        return;
    default:
        if (!mCrashed && IsMouseMessage(message.mMessage))
            HandleMouseMessage(message);
        return;
    }
}

void LumoAppBase::HandleMouseMessage(const AppMessage& message)
{
    const int windowX = SignedLow(message.mLParam);
    const int windowY = SignedHigh(message.mLParam);
    mCursorThreadX = windowX;
    mCursorThreadY = windowY;
    WakeCursorThread();
    int x = windowX;
    int y = windowY;
    mWidgetManager->WindowToAppCoords(x, y);
    mLastUserInputTick = mLastTimerTick;
    mWidgetManager->MouseMove(x, y);
    if (!mMouseIn)
    {
        mMouseIn = true;
        if (mRecordingDemo)
            DemoWriteCommand(kDemoMouseEnter);
        UpdateCursor();
    }

    auto capture = [this]() {
        if (mHWnd)
            mHWnd->CaptureMouse();
    };
    switch (message.mMessage)
    {
    case WM_LBUTTONDOWN: capture(); mWidgetManager->MouseDown(x, y, 1); break;
    case WM_LBUTTONDBLCLK: capture(); mWidgetManager->MouseDown(x, y, 2); break;
    case WM_RBUTTONDOWN: capture(); mWidgetManager->MouseDown(x, y, -1); break;
    case WM_RBUTTONDBLCLK: capture(); mWidgetManager->MouseDown(x, y, -2); break;
    case WM_MBUTTONDOWN: capture(); mWidgetManager->MouseDown(x, y, 3); break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    {
        if ((mWidgetManager->mHeldButtons & ~MouseButtonBit(message.mMessage)) == 0)
            ReleaseCapture();
        const int code = message.mMessage == WM_LBUTTONUP ? 1 : message.mMessage == WM_RBUTTONUP ? -1 : 3;
        mWidgetManager->MouseUp(x, y, code);
        break;
    }
    default:
        break;
    }
}

void LumoAppBase::HandleTimer()
{
    const uint32_t now = mClock->TickCount();
    if (now - mLastTimerTick > 500)
        mActivityStartTick = now;
    mLastTimerTick = now;

    // A page counts as opened once the browser took the focus; staying active too long means not.
    if (mOpeningURL && now - mActivityStartTick > 5000)
    {
        const uint32_t waited = now - mURLOpenTick;
        if (waited > 8000 && !mActive)
            URLOpenSucceeded(mOpeningURLText);
        else if (waited > 12000 && mActive)
            URLOpenFailed(mOpeningURLText);
    }

    int x = 0;
    int y = 0;
    bool inside = false;
    if (mHWnd && mHWnd->IsOpen() && mHWnd->GetCursorPosition(x, y))
    {
        // In the display's pixels, as mouse messages are (full screen scales the picture). The
        // window's own size is asked only without a display: full screen, asking it is a round
        // trip to the X server, a hundred times a second.
        int width = 0;
        int height = 0;
        if (mDDInterface)
        {
            mEvents->MapMouse(x, y);
            width = mDDInterface->mDisplayWidth;
            height = mDDInterface->mDisplayHeight;
        }
        else
        {
            mHWnd->GetClientSize(width, height);
        }
        inside = x >= 0 && y >= 0 && x < width && y < height;
    }
    MouseInsideChanged(inside, x, y);
}

void LumoAppBase::MouseInsideChanged(bool inside, int x, int y)
{
    if (inside == mMouseIn)
        return;
    if (mRecordingDemo)
        DemoWriteCommand(inside ? kDemoMouseEnter : kDemoMouseLeave);
    if (!inside)
    {
        mWidgetManager->WindowToAppCoords(x, y);
        mWidgetManager->MouseExit(x, y);
    }
    mMouseIn = inside;
    UpdateCursor();
    // Come in without a move (the window appeared under it): the widgets learn where.
    if (inside)
        SeedMousePosition();
}

bool LumoAppBase::QueryMousePosition(int& x, int& y)
{
    return mHWnd && mHWnd->IsOpen() && mHWnd->QueryCursorPosition(x, y);
}

void LumoAppBase::SeedMousePosition()
{
    // A played demo has its recorded mouse; nothing follows a close.
    if (mPlayingDemo || mCrashed || mInSystemPopup || !mEvents || !mDDInterface ||
        (!mDeferredMessages.empty() && mDeferredMessages.back().mMessage == WM_CLOSE))
        return;
    int x = 0;
    int y = 0;
    if (!QueryMousePosition(x, y))
        return;
    // Through the scaling the presented frame uses, as the desktop's mouse messages are.
    mEvents->MapMouse(x, y);
    if (x < 0 || y < 0 || x >= mDDInterface->mDisplayWidth || y >= mDDInterface->mDisplayHeight)
        return;
    int appX = x;
    int appY = y;
    mWidgetManager->WindowToAppCoords(appX, appY);
    if (mWidgetManager->mMouseInWindow && appX == mWidgetManager->mMouseX && appY == mWidgetManager->mMouseY)
        return;
    AppMessage move;
    move.mWindow = mHWnd;
    move.mMessage = WM_MOUSEMOVE;
    move.mLParam = Platform::MakeLParam(x, y);
    mDeferredMessages.push_back(move);
}

// ---------------------------------------------------------------------------------------------
// Cursor thread

void LumoAppBase::StartCursorThread()
{
    if (mCursorThreadRunning)
        return;
    mCursorThreadRunning = true;
    Platform::Thread::SetCurrentPriority(Platform::ThreadPriority::AboveNormal);
    mCursorThread = std::make_unique<Platform::Thread>();
    if (!mCursorThread->Start([this]() { CursorThreadProc(); }, Platform::ThreadPriority::AboveNormal))
        mCursorThreadRunning = false;
}

void LumoAppBase::CursorThreadProc()
{
    // Moves the display's own cursor between presents when the next present is far off. The
    // position comes from the main thread (the desktop's calls belong to it). While the drawn
    // cursor is where the mouse is, it sleeps until something changes instead of looking every 10 ms.
    Platform::ClockSource& clock = Platform::SystemClock();
    while (!mShutdown)
    {
        uint64_t changes;
        {
            std::lock_guard<std::mutex> lock(mCursorThreadLock);
            changes = mCursorThreadChanges;
        }
        ++mCursorThreadPasses;
        const int x = mCursorThreadX;
        const int y = mCursorThreadY;
        const bool behind = mFramesPresented && (x != mLastDrawnCursorX || y != mLastDrawnCursorY);
        if (behind)
        {
            const uint32_t now = clock.TickCount();
            const int period = mCursorThreadFramePeriod;
            if (Platform::TickDiff(mCursorThreadNextDrawTick, now) > period + 5 && mDDInterface)
            {
                mDDInterface->SetCursorPos(x, y);
                mLastDrawnCursorX = x;
                mLastDrawnCursorY = y;
            }
        }
        const bool caughtUp = mLastDrawnCursorX == x && mLastDrawnCursorY == y;
        if (!behind || caughtUp)
        {
            std::unique_lock<std::mutex> lock(mCursorThreadLock);
            mCursorThreadWake.wait(lock, [&]() { return mShutdown || mCursorThreadChanges != changes; });
        }
        else
        {
            clock.SleepMs(10);
        }
    }
    mCursorThreadRunning = false;
}

void LumoAppBase::WakeCursorThread()
{
    {
        std::lock_guard<std::mutex> lock(mCursorThreadLock);
        ++mCursorThreadChanges;
    }
    mCursorThreadWake.notify_one();
}
} // namespace Lumo

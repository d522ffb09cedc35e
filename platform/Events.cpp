/*
 * Turns SDL events into Windows-numbered messages on one FIFO queue and hands them out one per
 * Poll. Poll drains SDL and translates each event through Translate and its key, text, mouse and
 * window helpers, which append messages with Push. It then returns the oldest queued message, and
 * only when none waits does it return a due timer. Key events leave modifier, button and key-flag
 * state behind for the text and mouse translations that follow. Mouse coordinates pass through
 * MapMouse when a mapping is set, and some messages are coalesced against the newest queued one.
 */
#include "platform/Events.h"

#include "platform/Keyboard.h"
#include "platform/SdlVideo.h"
#include "platform/Window.h"
#include "platform/Windows1252.h"

#include <SDL.h>

#include <algorithm>

namespace Platform
{
namespace
{
// Builds the MK_ button flags from an SDL button mask; buttons beyond left, right and middle add
// nothing.
uintptr_t ButtonKeys(uint32_t sdlButtons)
{
    uintptr_t keys = 0;
    if (sdlButtons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
    if (sdlButtons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
    if (sdlButtons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
    return keys;
}

// Events whose window id is not found, including id 0, go to the main window.
Window* TargetWindow(uint32_t windowId)
{
    if (Window* window = Window::FromId(windowId))
        return window;
    return Window::Main();
}

// Packs the window's client size as width and height; a null window gives 0, 0.
intptr_t ClientSizeParam(Window* window)
{
    int w = 0, h = 0;
    if (window != nullptr)
        window->GetClientSize(w, h);
    return MakeLParam(w, h);
}

// Returns the desktop size packed into lParam and sets bits to the colour depth, e.g. 4 bytes per
// pixel gives 32. When SDL cannot report the mode, it reports 32 bits and a size of 0.
intptr_t DesktopModeParam(uintptr_t& bits)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
    {
        bits = 32;
        return 0;
    }
    bits = SDL_BYTESPERPIXEL(mode.format) * 8;
    return MakeLParam(mode.w, mode.h);
}
} // namespace

// The timer clock is SDL's millisecond tick count cut to 32 bits; TakeTimer's unsigned subtraction
// copes with it wrapping.
Events::Events()
    : mVideo(std::make_unique<SdlVideo>()), mClock([] { return static_cast<uint32_t>(SDL_GetTicks()); })
{
}

Events::~Events() = default;

// Messages already queued come out before timers. Events read here land behind anything posted
// earlier, so order across Post and SDL input is arrival order at this call.
bool Events::Poll(Message& message)
{
    // A queue made while the display could not be reached (a busy or restarting X server) takes
    // up video once a window has opened it; otherwise it would stay deaf for the whole run.
    if (!mVideo->IsOpen() && SDL_WasInit(SDL_INIT_VIDEO) != 0)
        mVideo = std::make_unique<SdlVideo>();
    if (mVideo->IsOpen())
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            Translate(event);
        Window::FollowWindowManager();
        // A window taken away from outside closes as if its close box had been clicked, once.
        for (Window* window : Window::OpenWindows())
            if (window->GoneFromOutside() &&
                std::find(mGoneReported.begin(), mGoneReported.end(), window->Id()) == mGoneReported.end())
            {
                mGoneReported.push_back(window->Id());
                Push(window, WM_CLOSE, 0, 0);
            }
    }
    {
        // The lock covers only the queue, because Post may run on other threads; timers are
        // touched outside it, on the polling thread only.
        std::lock_guard<std::mutex> lock(mQueueLock);
        if (!mQueue.empty())
        {
            message = mQueue.front();
            mQueue.pop_front();
            return true;
        }
    }
    // A timer is offered only when the queue is empty, so a steady stream of input delays
    // WM_TIMER.
    return TakeTimer(message);
}

void Events::Post(const Message& message)
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    mQueue.push_back(message);
}

size_t Events::Pending() const
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    return mQueue.size();
}

void Events::Push(Window* window, uint32_t id, uintptr_t wParam, intptr_t lParam)
{
    Message message;
    message.mWindow = window;
    message.mMessage = id;
    message.mWParam = wParam;
    message.mLParam = lParam;
    Post(message);
}

// Coalescing looks only at the newest queued message, e.g. two exposes in a row give one WM_PAINT,
// but an expose, a mouse move and another expose give two.
bool Events::LastQueuedIs(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(mQueueLock);
    return !mQueue.empty() && mQueue.back().mMessage == id;
}

// Removing the same window and id pair first keeps at most one entry per pair, and its period
// starts counting from now.
void Events::SetTimer(Window* window, uintptr_t id, uint32_t periodMs)
{
    KillTimer(window, id);
    mTimers.push_back(Timer{window, id, periodMs, mClock()});
}

void Events::KillTimer(Window* window, uintptr_t id)
{
    mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(),
                                 [&](const Timer& t) { return t.mWindow == window && t.mId == id; }),
                  mTimers.end());
}

// Every timer restarts from the new clock's current value, because times read from the old clock
// mean nothing on the new one.
void Events::SetClock(std::function<uint32_t()> clock)
{
    mClock = std::move(clock);
    const uint32_t now = mClock();
    for (Timer& timer : mTimers)
        timer.mLast = now;
}

// Timers are checked in the order they were set and the first due one wins; the others wait for
// later polls. The fired timer's period restarts at now, not at its due time, so late polls
// stretch the period rather than bunching ticks.
bool Events::TakeTimer(Message& message)
{
    if (mTimers.empty())
        return false;
    const uint32_t now = mClock();
    for (Timer& timer : mTimers)
    {
        // Unsigned subtraction keeps the elapsed time right across a wrap, e.g. last 0xFFFFFFF0
        // and now 0x10 give 32 ms.
        if (now - timer.mLast >= timer.mPeriod)
        {
            timer.mLast = now;
            message = Message{timer.mWindow, WM_TIMER, timer.mId, 0};
            return true;
        }
    }
    return false;
}

// A mapping needs a non-empty rectangle and a positive picture size. While it stays unmapped,
// changed values do not count as a change, but they are stored either way.
bool Events::SetMouseMapping(const PixelRect& shown, int width, int height)
{
    const bool mapped = !shown.IsEmpty() && width > 0 && height > 0;
    const bool changed = mapped != mMapped ||
                         (mapped && !(shown == mShown && width == mPictureWidth && height == mPictureHeight));
    mMapped = mapped;
    mShown = shown;
    mPictureWidth = width;
    mPictureHeight = height;
    return changed;
}

// Only the flag drops, so a later SetMouseMapping with the same values still reports a change.
void Events::ClearMouseMapping()
{
    mMapped = false;
}

void Events::MapMouse(int& x, int& y) const
{
    if (!mMapped)
        return;
    // Floor division keeps positions left of or above the picture negative.
    auto map = [](int v, int origin, int shown, int picture) {
        // The product goes through long long so large pictures cannot overflow int. Example: left
        // 100, shown width 200, picture 640: x 150 gives 50*640/200 = 160. x 99 gives -640/200,
        // which truncates to -3, and the negative remainder moves it to -4.
        const long long scaled = static_cast<long long>(v - origin) * picture;
        long long q = scaled / shown;
        if (scaled % shown != 0 && scaled < 0)
            --q;
        return static_cast<int>(q);
    };
    x = map(x, mShown.mLeft, mShown.Width(), mPictureWidth);
    y = map(y, mShown.mTop, mShown.Height(), mPictureHeight);
}

// Shift and Ctrl come from the last key event's modifiers, not from a fresh query.
uintptr_t Events::MouseKeys() const
{
    uintptr_t keys = ButtonKeys(mButtons);
    if (mModifiers & KMOD_SHIFT) keys |= MK_SHIFT;
    if (mModifiers & KMOD_CTRL) keys |= MK_CONTROL;
    return keys;
}

void Events::Translate(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        TranslateMouse(event);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindow(event);
        break;
    case SDL_DISPLAYEVENT:
    {
        uintptr_t bits = 0;
        const intptr_t size = DesktopModeParam(bits);
        // Several display events in a row queue one WM_DISPLAYCHANGE, carrying the mode read for
        // the first.
        if (!LastQueuedIs(WM_DISPLAYCHANGE))
            Push(Window::Main(), WM_DISPLAYCHANGE, bits, size);
        break;
    }
    case SDL_QUIT:
        // Follows the close of the last window, or comes from a termination signal.
        if (!LastQueuedIs(WM_CLOSE))
            Push(Window::Main(), WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void Events::TranslateKey(const SDL_Event& event)
{
    const SDL_KeyboardEvent& key = event.key;
    const bool down = event.type == SDL_KEYDOWN;
    const KeyCode code = Platform::TranslateKey(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
    // The modifiers are stored even for keys that map to no virtual key, so text and mouse flags
    // follow every modifier press.
    mModifiers = key.keysym.mod;
    if (code.mVirtualKey == 0)
        return;

    // The Alt key counts as held for its own press and release, as on the original system.
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || code.mVirtualKey == VK_MENU;
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // Ctrl cancels the system form, so Ctrl+Alt combinations arrive as plain key messages.
    const bool system = !ctrl && (alt || code.mVirtualKey == VK_F10);

    // A repeat count of 1 sits in the low bits, and the low byte of the scan code sits in bits 16
    // to 23.
    uint32_t flags = 1u | (static_cast<uint32_t>(code.mScanCode & 0xFF) << 16);
    if (code.mExtended) flags |= KF_EXTENDED;
    if (system && alt) flags |= KF_ALTDOWN;
    // A release always carries both the previous-state and transition flags; a press carries the
    // repeat flag only for auto-repeat.
    if (!down) flags |= KF_REPEAT | KF_UP;
    else if (key.repeat) flags |= KF_REPEAT;
    const intptr_t lParam = static_cast<intptr_t>(flags);

    Window* window = TargetWindow(key.windowID);
    const uint32_t id = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Push(window, id, static_cast<uintptr_t>(code.mVirtualKey), lParam);
    if (!down)
        return;

    // Only presses update the flags that later text input carries, so characters look as if they
    // came from the last key pressed.
    mLastKeyLParam = lParam;
    if (const int c = ControlCharacterForKey(code.mVirtualKey, ctrl, alt))
        Push(window, system && alt ? WM_SYSCHAR : WM_CHAR, static_cast<uintptr_t>(c), lParam);
    // WM_CLOSE follows the key-down and any character, once per press; auto-repeats of Alt+F4 add
    // no more closes.
    if (system && alt && code.mVirtualKey == VK_F4 && !key.repeat)
        Push(window, WM_CLOSE, 0, 0);
}

void Events::TranslateText(const SDL_Event& event)
{
    const bool alt = (mModifiers & KMOD_ALT) != 0;
    const bool ctrl = (mModifiers & KMOD_CTRL) != 0;
    if (ctrl && !alt)
        return;  // Ctrl combinations make control characters from the key, not text
    const std::string bytes = Utf8ToWindows1252(event.text.text);
    Window* window = TargetWindow(event.text.windowID);
    // Ctrl with Alt passes the early return and yields plain WM_CHAR, while Alt alone yields
    // WM_SYSCHAR.
    const uint32_t id = alt && !ctrl ? WM_SYSCHAR : WM_CHAR;
    // Each Windows-1252 byte becomes its own message, widened as unsigned so bytes above 127 stay
    // positive.
    for (char c : bytes)
        Push(window, id, static_cast<uintptr_t>(static_cast<unsigned char>(c)), mLastKeyLParam);
}

void Events::TranslateMouse(const SDL_Event& event)
{
    if (event.type == SDL_MOUSEWHEEL)
    {
        const SDL_MouseWheelEvent& wheel = event.wheel;
        // Flipped wheels report reversed motion, so the sign is undone to keep a forward notch
        // positive.
        int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
        if (notches == 0)
            return;
        // With 120 per notch, 273 notches give 32760, which fits in 32767; 274 would give 32880.
        notches = std::clamp(notches, -273, 273);  // keeps the delta inside a signed word
        Window* window = TargetWindow(wheel.windowID);
        int wx = 0, wy = 0;
        if (window != nullptr)
            window->GetPosition(wx, wy);
        // The original reports the wheel's point in desktop coordinates.
        Push(window, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(MouseKeys()), notches * WHEEL_DELTA),
             MakeLParam(wheel.mouseX + wx, wheel.mouseY + wy));
        return;
    }

    if (event.type == SDL_MOUSEMOTION)
    {
        const SDL_MouseMotionEvent& motion = event.motion;
        // The button mask is taken from the motion event, which corrects any press or release
        // missed while outside the window.
        mButtons = motion.state;
        int x = motion.x, y = motion.y;
        Window* window = TargetWindow(motion.windowID);
        // The motion that comes with the mouse into a window is where the mouse met the window as
        // it stood then: a window shown under a still mouse and then moved and enlarged by the
        // window manager (full screen) has it somewhere else by now, and no motion follows until
        // the mouse moves. The desktop knows where it is.
        if (motion.windowID != 0 && motion.windowID == mEnteredWindow && window != nullptr &&
            !window->QueryCursorPosition(x, y))
        {
            // A failed query may have overwritten x and y, so the event's own position is
            // restored.
            x = motion.x;
            y = motion.y;
        }
        // Only the first motion after entering asks the desktop; later motions use the event's
        // position.
        mEnteredWindow = 0;
        MapMouse(x, y);
        Push(window, WM_MOUSEMOVE, MouseKeys(), MakeLParam(x, y));
        return;
    }

    const SDL_MouseButtonEvent& button = event.button;
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    uint32_t downId, upId, doubleId;
    switch (button.button)
    {
    case SDL_BUTTON_LEFT: downId = WM_LBUTTONDOWN; upId = WM_LBUTTONUP; doubleId = WM_LBUTTONDBLCLK; break;
    case SDL_BUTTON_RIGHT: downId = WM_RBUTTONDOWN; upId = WM_RBUTTONUP; doubleId = WM_RBUTTONDBLCLK; break;
    case SDL_BUTTON_MIDDLE: downId = WM_MBUTTONDOWN; upId = WM_MBUTTONUP; doubleId = WM_MBUTTONDBLCLK; break;
    default: return;
    }
    // The mask changes before MouseKeys runs, so a press reports its own button as held and a
    // release no longer does.
    if (down)
        mButtons |= SDL_BUTTON(button.button);
    else
        mButtons &= ~SDL_BUTTON(button.button);
    int x = button.x, y = button.y;
    MapMouse(x, y);
    // Every second click of a run is a double click, as the original counts them.
    const uint32_t id = !down ? upId : (button.clicks >= 2 && button.clicks % 2 == 0 ? doubleId : downId);
    Push(TargetWindow(button.windowID), id, MouseKeys(), MakeLParam(x, y));
}

void Events::TranslateWindow(const SDL_Event& event)
{
    const SDL_WindowEvent& we = event.window;
    Window* window = TargetWindow(we.windowID);
    switch (we.event)
    {
    // Gaining focus reports the application before the window; losing it reports in the reverse
    // order.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Push(window, WM_ACTIVATEAPP, 1, 0);
        Push(window, WM_ACTIVATE, WA_ACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Keys released elsewhere never reach us.
        mModifiers = 0;
        Push(window, WM_ACTIVATE, WA_INACTIVE, 0);
        Push(window, WM_ACTIVATEAPP, 0, 0);
        break;
    case SDL_WINDOWEVENT_ENTER:
        // Only noted here; the next motion event consumes it.
        mEnteredWindow = we.windowID;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        Push(window, WM_MOUSELEAVE, 0, 0);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        // Destroying a window from outside first unmaps it.
        if (window != nullptr)
            window->CheckStillThere();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // A close already queued last, e.g. from SDL_QUIT, is not doubled.
        if (!LastQueuedIs(WM_CLOSE))
            Push(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        if (!LastQueuedIs(WM_PAINT))
            Push(window, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        Push(window, WM_MOVE, 0, MakeLParam(we.data1, we.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Push(window, WM_SIZE, SIZE_RESTORED, MakeLParam(we.data1, we.data2));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        Push(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        // Maximize and restore read the client size from the window, since these events carry no
        // size.
        Push(window, WM_SIZE, SIZE_MAXIMIZED, ClientSizeParam(window));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        Push(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(window));
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
    {
        uintptr_t bits = 0;
        const intptr_t size = DesktopModeParam(bits);
        Push(window, WM_DISPLAYCHANGE, bits, size);
        break;
    }
    default:
        break;
    }
}
} // namespace Platform

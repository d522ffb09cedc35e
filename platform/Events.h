#pragma once

#include "platform/Messages.h"
#include "platform/PixelRect.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

union SDL_Event;

// The message queue of the program: desktop input and window changes arrive as Windows-numbered
// messages (Messages.h, Keyboard.h) in the order they happened, with the original packing:
// - keys: WM_KEYDOWN/UP with virtual keys; WM_SYSKEYDOWN/UP while Alt is held without Ctrl and for
//   F10; auto-repeat as further key-downs with KF_REPEAT; Alt+F4 is followed by WM_CLOSE;
// - characters: WM_CHAR (WM_SYSCHAR with Alt) carrying Windows-1252 bytes, from text input and
//   from the keys that make control characters (Keyboard.h);
// - mouse: client coordinates in lParam, MK_ flags in wParam; a second click in quick succession
//   arrives as the button's double-click message instead of a button-down; the wheel as
//   WM_MOUSEWHEEL with WHEEL_DELTA per notch in the high word of wParam;
// - window: WM_ACTIVATEAPP and WM_ACTIVATE on focus changes, WM_SIZE, WM_MOVE, WM_PAINT, WM_CLOSE,
//   WM_MOUSELEAVE, WM_DISPLAYCHANGE;
// - WM_TIMER for the timers set here, only when nothing else waits (at most one per poll).
// One queue per program, used on the main thread; Post may be called from any thread.
namespace Platform
{
class SdlVideo;

class Events
{
public:
    Events();
    ~Events();
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    // Takes in what the desktop has sent, then hands out the oldest message; false when none waits.
    bool Poll(Message& message);
    // Appends a message, as if the system had posted it.
    void Post(const Message& message);
    size_t Pending() const;

    // Translates one SDL event into messages at the end of the queue. Poll calls it for every
    // event; tests feed scripted events through it.
    void Translate(const SDL_Event& event);

    // WM_TIMER with wParam = id to the window every periodMs; setting an existing id restarts it.
    void SetTimer(Window* window, uintptr_t id, uint32_t periodMs);
    void KillTimer(Window* window, uintptr_t id);
    // The millisecond clock of the timers (SDL's tick count unless a test gives its own).
    void SetClock(std::function<uint32_t()> clock);

    // Where the window shows a picture of another size (full screen scaling): mouse positions in
    // `shown` (client pixels) are reported in the picture's width x height pixels instead. True
    // when the mapping changed.
    bool SetMouseMapping(const PixelRect& shown, int width, int height);
    void ClearMouseMapping();
    void MapMouse(int& x, int& y) const;

private:
    struct Timer
    {
        Window* mWindow;
        uintptr_t mId;
        uint32_t mPeriod;
        uint32_t mLast;
    };

    void Push(Window* window, uint32_t id, uintptr_t wParam, intptr_t lParam);
    bool LastQueuedIs(uint32_t id) const;
    bool TakeTimer(Message& message);
    uintptr_t MouseKeys() const;
    void TranslateKey(const SDL_Event& event);
    void TranslateText(const SDL_Event& event);
    void TranslateMouse(const SDL_Event& event);
    void TranslateWindow(const SDL_Event& event);

    std::unique_ptr<SdlVideo> mVideo;
    mutable std::mutex mQueueLock;
    std::deque<Message> mQueue;
    std::vector<Timer> mTimers;
    std::function<uint32_t()> mClock;
    std::vector<uint32_t> mGoneReported;  // windows taken away from outside, closed once

    uint16_t mModifiers = 0;        // SDL modifier state of the last key event
    uint32_t mButtons = 0;          // SDL button mask
    intptr_t mLastKeyLParam = 1;    // key flags that characters carry
    uint32_t mEnteredWindow = 0;    // the window the mouse came into, until its first motion
    bool mMapped = false;
    PixelRect mShown;
    int mPictureWidth = 0;
    int mPictureHeight = 0;
};
} // namespace Platform

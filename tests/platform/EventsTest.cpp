/*
 * Feeds hand-built SDL events into Events::Translate and drains the resulting window messages with
 * Poll. Each test checks message kinds, the packing of wParam and lParam, and the window each
 * message is addressed to. The fixture creates a real window and flushes SDL's queue so that
 * events from creating the window do not show up in drained messages. Other tests cover timers on
 * a substituted clock and mouse mapping into a scaled picture. They also cover events read from
 * SDL's own queue, a queue made before video could start, and window creation.
 */
#include "platform/Events.h"

#include "platform/Keyboard.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using namespace Platform;

// Scripted SDL events fed straight into the translation, with a real (dummy-driver) window.
class EventsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The last two arguments give the window's position, which the wheel test adds back to its
        // expected coordinates.
        ASSERT_TRUE(mWindow.Create("Events", 320, 240, false, 10, 20)) << mWindow.Error();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Builds a key event for this window. The state follows down, and repeat marks an
    // auto-repeated press.
    SDL_Event Key(bool down, SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = mWindow.Id();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        return e;
    }

    // strncpy stops one byte short of the buffer, and the zero-initialised event supplies the
    // terminator, so text that is too long is cut.
    SDL_Event Text(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = mWindow.Id();
        std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
        return e;
    }

    SDL_Event Button(bool down, uint8_t button, int clicks, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = mWindow.Id();
        e.button.button = button;
        e.button.clicks = static_cast<Uint8>(clicks);
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    SDL_Event Motion(int x, int y, uint32_t state)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = mWindow.Id();
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = state;
        return e;
    }

    SDL_Event WindowEvent(uint8_t id, int data1 = 0, int data2 = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = mWindow.Id();
        e.window.event = id;
        e.window.data1 = data1;
        e.window.data2 = data2;
        return e;
    }

    // Polls until nothing is left. Poll also takes pending SDL events, so a drain can hold
    // messages the test did not translate itself.
    std::vector<Message> Drain()
    {
        std::vector<Message> out;
        Message m;
        while (mEvents.Poll(m))
            out.push_back(m);
        return out;
    }

    Window mWindow;
    Events mEvents;
};

TEST_F(EventsTest, KeyMessagesAndTheirFlags)
{
    // Each case gives one SDL key event together with the message, virtual key and lParam expected
    // for it. Left and right Shift both come out as the generic VK_SHIFT.
    struct Case
    {
        const char* mName;
        bool mDown;
        bool mRepeat;
        SDL_Keycode mSym;
        SDL_Scancode mScancode;
        uint16_t mMod;
        uint32_t mMessage;
        uintptr_t mKey;
        uint32_t mLParam;
    };
    // lParam holds a repeat count of 1 in the low word and the scancode in bits 16-23. Bit 24
    // marks an extended key, bit 29 marks Alt held, bit 30 marks a previous down state (repeat or
    // release), and bit 31 marks release. So Alt+X up is 0xE02D0001. Alt makes system messages
    // unless Ctrl is also held, and F10 alone is a system key without bit 29.
    const Case cases[] = {
        {"plain down", true, false, SDLK_a, SDL_SCANCODE_A, 0, WM_KEYDOWN, 'A', 0x001E0001},
        {"auto-repeat sets the previous-state bit", true, true, SDLK_a, SDL_SCANCODE_A, 0, WM_KEYDOWN, 'A', 0x401E0001},
        {"up sets previous state and transition", false, false, SDLK_a, SDL_SCANCODE_A, 0, WM_KEYUP, 'A', 0xC01E0001},
        {"extended key", true, false, SDLK_LEFT, SDL_SCANCODE_LEFT, 0, WM_KEYDOWN, VK_LEFT, 0x014B0001},
        {"Alt+key is a system key with context bit", true, false, SDLK_x, SDL_SCANCODE_X, KMOD_LALT, WM_SYSKEYDOWN, 'X', 0x202D0001},
        {"Alt+key up", false, false, SDLK_x, SDL_SCANCODE_X, KMOD_LALT, WM_SYSKEYUP, 'X', 0xE02D0001},
        {"Alt itself", true, false, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {"Alt released", false, false, SDLK_LALT, SDL_SCANCODE_LALT, 0, WM_SYSKEYUP, VK_MENU, 0xE0380001},
        {"Ctrl+Alt is not a system key", true, false, SDLK_x, SDL_SCANCODE_X, KMOD_LALT | KMOD_LCTRL, WM_KEYDOWN, 'X', 0x002D0001},
        {"F10 alone is a system key without context bit", true, false, SDLK_F10, SDL_SCANCODE_F10, 0, WM_SYSKEYDOWN, VK_F10, 0x00440001},
        {"F10 up", false, false, SDLK_F10, SDL_SCANCODE_F10, 0, WM_SYSKEYUP, VK_F10, 0xC0440001},
        {"Ctrl+F10 is not", true, false, SDLK_F10, SDL_SCANCODE_F10, KMOD_LCTRL, WM_KEYDOWN, VK_F10, 0x00440001},
        {"Shift is generic", true, false, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, WM_KEYDOWN, VK_SHIFT, 0x00360001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mEvents.Translate(Key(c.mDown, c.mSym, c.mScancode, c.mMod, c.mRepeat));
        const std::vector<Message> messages = Drain();
        ASSERT_GE(messages.size(), 1u);
        EXPECT_EQ(messages[0].mMessage, c.mMessage);
        EXPECT_EQ(messages[0].mWParam, c.mKey);
        EXPECT_EQ(static_cast<uint32_t>(messages[0].mLParam), c.mLParam);
        EXPECT_GE(messages[0].mLParam, 0);  // packed as a zero-extended 32-bit value
        EXPECT_EQ(messages[0].mWindow, &mWindow);
    }
}

TEST_F(EventsTest, CharactersFromKeysAndText)
{
    struct Case
    {
        const char* mName;
        std::vector<SDL_Event> mEvents;
        std::vector<std::pair<uint32_t, uintptr_t>> mChars;  // WM_CHAR / WM_SYSCHAR only
    };
    // Ctrl with a letter gives its control code (C gives 3), and the text that follows is dropped.
    // Enter, Backspace and Escape give characters from the key alone. Alt turns characters into
    // WM_SYSCHAR, but right Alt with Ctrl keeps WM_CHAR. UTF-8 text is converted to single bytes,
    // one message per character, and a character with no single-byte form gives no message.
    const Case cases[] = {
        {"typed letter", {Key(true, SDLK_a, SDL_SCANCODE_A, 0), Text("a")}, {{WM_CHAR, 'a'}}},
        {"Ctrl+C gives 3 and no text", {Key(true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL), Text("c")}, {{WM_CHAR, 3}}},
        {"Enter", {Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, 0)}, {{WM_CHAR, 13}}},
        {"Backspace repeats", {Key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0),
                               Key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, true)},
         {{WM_CHAR, 8}, {WM_CHAR, 8}}},
        {"Escape", {Key(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0)}, {{WM_CHAR, 27}}},
        {"Alt+Enter", {Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT)}, {{WM_SYSCHAR, 13}}},
        {"Alt+R text", {Key(true, SDLK_r, SDL_SCANCODE_R, KMOD_LALT), Text("r")}, {{WM_SYSCHAR, 'r'}}},
        {"AltGr text", {Key(true, SDLK_e, SDL_SCANCODE_E, KMOD_RALT | KMOD_LCTRL), Text("\xE2\x82\xAC")},
         {{WM_CHAR, 0x80}}},
        {"UTF-8 text to Windows-1252", {Text("\xC3\xA9\xE2\x80\x9C")}, {{WM_CHAR, 0xE9}, {WM_CHAR, 0x93}}},
        {"text without a byte is dropped", {Text("\xE4\xB8\xAD")}, {}},
        {"arrows make no character", {Key(true, SDLK_LEFT, SDL_SCANCODE_LEFT, 0)}, {}},
        {"key up makes no character", {Key(false, SDLK_RETURN, SDL_SCANCODE_RETURN, 0)}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        for (const SDL_Event& e : c.mEvents)
            mEvents.Translate(e);
        std::vector<std::pair<uint32_t, uintptr_t>> chars;
        for (const Message& m : Drain())
            if (m.mMessage == WM_CHAR || m.mMessage == WM_SYSCHAR)
                chars.emplace_back(m.mMessage, m.mWParam);
        EXPECT_EQ(chars, c.mChars);
        // Release everything so the next case starts clean.
        mEvents.Translate(Key(false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0));
        Drain();
    }
}

// The character comes right after its key down and carries the same lParam, including the repeat
// bit.
TEST_F(EventsTest, CharacterFollowsItsKeyDownWithTheKeyFlags)
{
    mEvents.Translate(Key(true, SDLK_q, SDL_SCANCODE_Q, 0, true));
    mEvents.Translate(Text("q"));
    const std::vector<Message> m = Drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].mMessage, WM_KEYDOWN);
    EXPECT_EQ(m[1].mMessage, WM_CHAR);
    EXPECT_EQ(m[1].mLParam, m[0].mLParam);
}

// The first Alt+F4 down gives the system key message followed by a close addressed to the window.
TEST_F(EventsTest, AltF4ClosesOtherAltKeysDoNot)
{
    mEvents.Translate(Key(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT));
    std::vector<Message> m = Drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].mMessage, WM_SYSKEYDOWN);
    EXPECT_EQ(m[0].mWParam, static_cast<uintptr_t>(VK_F4));
    EXPECT_EQ(m[1].mMessage, WM_CLOSE);
    EXPECT_EQ(m[1].mWindow, &mWindow);

    // Held down: repeats do not close again; F4 without Alt and Alt+F5 never close.
    mEvents.Translate(Key(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, true));
    mEvents.Translate(Key(true, SDLK_F4, SDL_SCANCODE_F4, 0));
    mEvents.Translate(Key(true, SDLK_F5, SDL_SCANCODE_F5, KMOD_LALT));
    // With Ctrl also held, the key is not a system key, as in the key table, and no close follows.
    mEvents.Translate(Key(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT | KMOD_LCTRL));
    for (const Message& message : Drain())
        EXPECT_NE(message.mMessage, WM_CLOSE);
}

// Motion outside the window keeps its sign because XFromLParam reads the low word as signed, so -5
// survives. The Shift key down is message 1, which is not checked; it adds MK_SHIFT to later
// button messages. The side button gives nothing, which leaves eight messages.
TEST_F(EventsTest, MousePackingAndButtons)
{
    mEvents.Translate(Motion(-5, 700, 0));
    mEvents.Translate(Key(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
    mEvents.Translate(Button(true, SDL_BUTTON_LEFT, 1, 30, 40));
    mEvents.Translate(Motion(31, 41, SDL_BUTTON_LMASK));
    mEvents.Translate(Button(true, SDL_BUTTON_RIGHT, 1, 31, 41));
    mEvents.Translate(Button(false, SDL_BUTTON_LEFT, 1, 32, 42));
    mEvents.Translate(Button(false, SDL_BUTTON_RIGHT, 1, 32, 42));
    mEvents.Translate(Button(true, SDL_BUTTON_MIDDLE, 1, 1, 2));
    mEvents.Translate(Button(true, SDL_BUTTON_X1, 1, 1, 2));  // no message for side buttons
    std::vector<Message> m = Drain();
    ASSERT_EQ(m.size(), 8u);
    EXPECT_EQ(m[0].mMessage, WM_MOUSEMOVE);
    EXPECT_EQ(XFromLParam(m[0].mLParam), -5);
    EXPECT_EQ(YFromLParam(m[0].mLParam), 700);
    EXPECT_EQ(m[0].mWParam, 0u);
    EXPECT_EQ(m[2].mMessage, WM_LBUTTONDOWN);
    EXPECT_EQ(m[2].mWParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(m[2].mLParam, MakeLParam(30, 40));
    // MakeLParam puts x in the low word and y in the high word: 30 is 0x1E and 40 is 0x28.
    EXPECT_EQ(static_cast<uint32_t>(m[2].mLParam), 0x0028001Eu);
    EXPECT_EQ(m[3].mMessage, WM_MOUSEMOVE);
    EXPECT_EQ(m[4].mMessage, WM_RBUTTONDOWN);
    EXPECT_EQ(m[4].mWParam, MK_LBUTTON | MK_RBUTTON | MK_SHIFT);
    EXPECT_EQ(m[5].mMessage, WM_LBUTTONUP);
    EXPECT_EQ(m[5].mWParam, MK_RBUTTON | MK_SHIFT);  // the released button is no longer held
    EXPECT_EQ(m[6].mMessage, WM_RBUTTONUP);
    EXPECT_EQ(m[7].mMessage, WM_MBUTTONDOWN);
    EXPECT_EQ(m[7].mWParam, MK_MBUTTON | MK_SHIFT);
}

// SDL's click count decides the message: even counts (2, 4) give the double-click message and odd
// counts give a plain down. So a third click reads as a down again, and a release is never the
// double-click kind.
TEST_F(EventsTest, DoubleClicksReplaceTheSecondButtonDown)
{
    struct Case { uint8_t mButton; int mClicks; uint32_t mMessage; };
    const Case cases[] = {
        {SDL_BUTTON_LEFT, 1, WM_LBUTTONDOWN}, {SDL_BUTTON_LEFT, 2, WM_LBUTTONDBLCLK},
        {SDL_BUTTON_LEFT, 3, WM_LBUTTONDOWN}, {SDL_BUTTON_LEFT, 4, WM_LBUTTONDBLCLK},
        {SDL_BUTTON_RIGHT, 2, WM_RBUTTONDBLCLK}, {SDL_BUTTON_MIDDLE, 2, WM_MBUTTONDBLCLK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "button " << int(c.mButton) << " clicks " << c.mClicks);
        mEvents.Translate(Button(true, c.mButton, c.mClicks, 3, 4));
        mEvents.Translate(Button(false, c.mButton, c.mClicks, 3, 4));
        const std::vector<Message> m = Drain();
        ASSERT_EQ(m.size(), 2u);
        EXPECT_EQ(m[0].mMessage, c.mMessage);
        EXPECT_EQ(m[0].mLParam, MakeLParam(3, 4));
        EXPECT_NE(m[1].mMessage, c.mMessage);
    }
}

// The high word of wParam holds the delta in steps of WHEEL_DELTA (120), so y = -2 becomes -240. A
// flipped direction negates the delta, and a zero vertical amount gives no message.
TEST_F(EventsTest, WheelStepsOf120)
{
    struct Case { int mY; uint32_t mDirection; int mDelta; };
    const Case cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, 120}, {-2, SDL_MOUSEWHEEL_NORMAL, -240},
                          {1, SDL_MOUSEWHEEL_FLIPPED, -120}, {0, SDL_MOUSEWHEEL_NORMAL, 0}};
    int wx = 0, wy = 0;
    mWindow.GetPosition(wx, wy);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mY);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = mWindow.Id();
        e.wheel.y = c.mY;
        e.wheel.direction = c.mDirection;
        e.wheel.mouseX = 7;
        e.wheel.mouseY = 9;
        mEvents.Translate(e);
        const std::vector<Message> m = Drain();
        if (c.mDelta == 0)
        {
            EXPECT_TRUE(m.empty());  // horizontal scrolling has no message
            continue;
        }
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].mMessage, WM_MOUSEWHEEL);
        EXPECT_EQ(WheelDeltaFromWParam(m[0].mWParam), c.mDelta);
        EXPECT_EQ(WheelDeltaFromWParam(m[0].mWParam) / WHEEL_DELTA, c.mDelta / 120);
        // No button or modifier is held, so the low word of wParam is zero.
        EXPECT_EQ(LoWord(m[0].mWParam), 0);
        // The wheel's point is in desktop coordinates.
        EXPECT_EQ(XFromLParam(m[0].mLParam), 7 + wx);
        EXPECT_EQ(YFromLParam(m[0].mLParam), 9 + wy);
    }
}

// Focus gain gives the application activation first and the window activation second; focus loss
// gives them in the reverse order. A move or a size change packs the new position or size into
// lParam, while minimising reports SIZE_MINIMIZED with no size. Leaving the window gives
// WM_MOUSELEAVE.
TEST_F(EventsTest, WindowChanges)
{
    mEvents.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    mEvents.Translate(WindowEvent(SDL_WINDOWEVENT_MOVED, 64, 80));
    mEvents.Translate(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    mEvents.Translate(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    mEvents.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    mEvents.Translate(WindowEvent(SDL_WINDOWEVENT_LEAVE));
    mEvents.Translate(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    mEvents.Translate(quit);  // follows the close of the last window: no second close
    const std::vector<Message> m = Drain();
    const std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> expected = {
        {WM_ACTIVATEAPP, 1, 0}, {WM_ACTIVATE, WA_ACTIVE, 0},
        {WM_MOVE, 0, MakeLParam(64, 80)}, {WM_SIZE, SIZE_RESTORED, MakeLParam(800, 600)},
        {WM_SIZE, SIZE_MINIMIZED, 0},
        {WM_ACTIVATE, WA_INACTIVE, 0}, {WM_ACTIVATEAPP, 0, 0},
        {WM_MOUSELEAVE, 0, 0}, {WM_CLOSE, 0, 0},
    };
    ASSERT_EQ(m.size(), expected.size());
    for (size_t i = 0; i < m.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::make_tuple(m[i].mMessage, m[i].mWParam, m[i].mLParam), expected[i]);
        EXPECT_EQ(m[i].mWindow, &mWindow);
    }

    // A termination request on its own closes the main window.
    mEvents.Translate(quit);
    const std::vector<Message> q = Drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].mMessage, WM_CLOSE);
}

// Alt is held when focus goes and its release never arrives. The text that follows still comes out
// as plain WM_CHAR, so losing focus must have dropped the held modifier.
TEST_F(EventsTest, FocusLossForgetsHeldModifiers)
{
    mEvents.Translate(Key(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT));
    mEvents.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Drain();
    mEvents.Translate(Text("r"));
    const std::vector<Message> m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].mMessage, WM_CHAR);
}

TEST_F(EventsTest, TimersFireOnlyWhenIdleAndDoNotPileUp)
{
    // The substituted clock makes the timing exact: a 10 ms timer set at 1000 is due at 1010, not
    // at 1009. The message posted then is returned first, and the timer message only once nothing
    // else is queued. After KillTimer no timer message comes.
    uint32_t now = 1000;
    mEvents.SetClock([&] { return now; });
    mEvents.SetTimer(&mWindow, 100, 10);
    Message m;
    EXPECT_FALSE(mEvents.Poll(m));
    now += 9;
    EXPECT_FALSE(mEvents.Poll(m));
    now += 1;
    mEvents.Post(Message{&mWindow, WM_USER, 1, 2});
    ASSERT_TRUE(mEvents.Poll(m));
    EXPECT_EQ(m.mMessage, WM_USER);  // queued input goes first
    ASSERT_TRUE(mEvents.Poll(m));
    EXPECT_EQ(m.mMessage, WM_TIMER);
    EXPECT_EQ(m.mWParam, 100u);
    EXPECT_EQ(m.mWindow, &mWindow);
    EXPECT_FALSE(mEvents.Poll(m));
    now += 55;  // several periods late: still one message
    EXPECT_TRUE(mEvents.Poll(m));
    EXPECT_FALSE(mEvents.Poll(m));
    mEvents.KillTimer(&mWindow, 100);
    now += 100;
    EXPECT_FALSE(mEvents.Poll(m));
}

TEST_F(EventsTest, MouseMappingIntoAScaledPicture)
{
    // A 1024x768 picture shown at (240, 0) 1440x1080 on a 1920x1080 desktop.
    mEvents.SetMouseMapping(PixelRect{240, 0, 1680, 1080}, 1024, 768);
    struct Case { int mX, mY, mPictureX, mPictureY; };
    // The picture scales by 1440 / 1024 = 1.40625. Window x = 960 is 720 into the picture, and 720
    // / 1.40625 gives 512. Points outside are not clamped: x = 0 is 240 left of the picture,
    // -170.67, which comes out as -171, and y = 1080 gives 768.
    const Case cases[] = {{240, 0, 0, 0}, {1679, 1079, 1023, 767}, {960, 540, 512, 384}, {0, 0, -171, 0},
                          {239, 1080, -1, 768}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mX << "," << c.mY);
        mEvents.Translate(Motion(c.mX, c.mY, 0));
        const std::vector<Message> m = Drain();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(XFromLParam(m[0].mLParam), c.mPictureX);
        EXPECT_EQ(YFromLParam(m[0].mLParam), c.mPictureY);
    }
    // With the mapping cleared, window coordinates pass through unchanged.
    mEvents.ClearMouseMapping();
    mEvents.Translate(Motion(960, 540, 0));
    EXPECT_EQ(Drain().at(0).mLParam, MakeLParam(960, 540));
}

// A key event pushed into SDL's queue reaches Poll without Translate. Other SDL events may come
// along with it, so the test searches every drained message for it.
TEST_F(EventsTest, PollTakesEventsFromSdl)
{
    SDL_Event e = Key(true, SDLK_b, SDL_SCANCODE_B, 0);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    bool seen = false;
    for (const Message& m : Drain())
        seen = seen || (m.mMessage == WM_KEYDOWN && m.mWParam == 'B');
    EXPECT_TRUE(seen);
}

// A queue made while the display cannot be reached (an X server that is busy or restarting)
// must still hear the window's input once a window has opened video after it.
TEST(EventsVideoTest, QueueMadeBeforeVideoCouldOpenHearsTheWindowOpenedLater)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "video was opened earlier in this process";
    // The unreachable driver name keeps video from starting while the queue is constructed. The
    // hint then switches to dummy, and the assertion confirms video is still closed until the
    // window opens it.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "unreachable", SDL_HINT_OVERRIDE);
    Events events;
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    Window window;
    ASSERT_TRUE(window.Create("Late", 160, 120, false, 0, 0)) << window.Error();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window.Id();
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_c;
    e.key.keysym.scancode = SDL_SCANCODE_C;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    bool seen = false;
    Message m;
    while (events.Poll(m))
        seen = seen || (m.mMessage == WM_KEYDOWN && m.mWParam == 'C');
    EXPECT_TRUE(seen);
}

// The title's 0xE9 byte reaches SDL as the two bytes 0xC3 0xA9. The window is found as Main and
// under its id, and leaving full screen gives back the 640x480 client size. After Destroy, Main is
// null, and a zero width makes Create fail.
TEST(WindowTest, CreatesWindowedAndFullScreenOnTheDummyDriver)
{
    Window window;
    ASSERT_TRUE(window.Create("Caf\xE9", 640, 480, false, 64, 64)) << window.Error();
    EXPECT_EQ(Window::Main(), &window);
    EXPECT_EQ(Window::FromId(window.Id()), &window);
    EXPECT_STREQ(SDL_GetWindowTitle(window.Handle()), "Caf\xC3\xA9");
    int w = 0, h = 0;
    window.GetClientSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_FALSE(window.IsFullScreen());
    EXPECT_TRUE(window.SetFullScreen(true));
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_TRUE(window.SetFullScreen(false));
    window.GetClientSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    const PixelRect desktop = window.DesktopBounds();
    const PixelRect work = window.WorkArea();
    EXPECT_GT(desktop.Width(), 0);
    EXPECT_GE(work.mLeft, desktop.mLeft);
    EXPECT_LE(work.mRight, desktop.mRight);
    EXPECT_NE(window.Renderer(), nullptr) << window.Error();
    window.Destroy();
    EXPECT_EQ(Window::Main(), nullptr);
    EXPECT_FALSE(window.Create("bad", 0, 10, false));
}
} // namespace

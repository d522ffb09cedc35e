/*
 * Checks how SDL key events are turned into Windows-style key codes and into the control
 * characters a key produces. TranslateKey takes an SDL keycode, scancode and modifier mask and
 * returns a virtual key, a scan code and an extended flag; ControlCharacterForKey takes a virtual
 * key with the Ctrl and Alt states. Each test walks a table of cases and labels failures with the
 * case.
 */
#include "platform/Keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
using namespace Platform;

// One row of the translation table: the SDL inputs (keycode, scancode, modifier mask) and the
// virtual key, scan code and extended flag expected from them.
struct KeyCase
{
    const char* mName;
    SDL_Keycode mSym;
    SDL_Scancode mScancode;
    uint16_t mMod;
    int mVirtualKey;
    int mScanCode;
    bool mExtended;
};

TEST(Keyboard, TranslatesKeysToVirtualKeys)
{
    // The rows show the rules: letters follow the layout's keycode but fall back to the key's
    // position when the keycode is not Latin; digit keys go by position; left and right modifiers
    // share one virtual key, and right Ctrl and Alt differ only by the extended flag; the keypad
    // keys depend on num lock and are not extended, except keypad enter and divide; unknown keys
    // give all zeros.
    const KeyCase cases[] = {
        {"letter", SDLK_a, SDL_SCANCODE_A, 0, 'A', 0x1E, false},
        {"letter with shift", SDLK_z, SDL_SCANCODE_Z, KMOD_LSHIFT, 'Z', 0x2C, false},
        // A French layout: the key labelled A sits where Q does.
        {"letter follows the layout", SDLK_a, SDL_SCANCODE_Q, 0, 'A', 0x10, false},
        // A Cyrillic layout: no Latin keycode, the position decides.
        {"non-Latin letter by position", 0x0444, SDL_SCANCODE_A, 0, 'A', 0x1E, false},
        {"digit", SDLK_0, SDL_SCANCODE_0, 0, '0', 0x0B, false},
        {"digit on a layout with symbols", SDLK_AMPERSAND, SDL_SCANCODE_1, 0, '1', 0x02, false},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, 112, 0x3B, false},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, 0, 123, 0x58, false},
        {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0, 16, 0x2A, false},
        {"right shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0, 16, 0x36, false},
        {"left ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0, 17, 0x1D, false},
        {"right ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0, 17, 0x1D, true},
        {"left alt", SDLK_LALT, SDL_SCANCODE_LALT, 0, 18, 0x38, false},
        {"right alt", SDLK_RALT, SDL_SCANCODE_RALT, 0, 18, 0x38, true},
        {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8, 0x0E, false},
        {"tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, 9, 0x0F, false},
        {"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13, 0x1C, false},
        {"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 13, 0x1C, true},
        {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27, 0x01, false},
        {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, 32, 0x39, false},
        {"page up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, 33, 0x49, true},
        {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, 34, 0x51, true},
        {"end", SDLK_END, SDL_SCANCODE_END, 0, 35, 0x4F, true},
        {"home", SDLK_HOME, SDL_SCANCODE_HOME, 0, 36, 0x47, true},
        {"left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 37, 0x4B, true},
        {"up", SDLK_UP, SDL_SCANCODE_UP, 0, 38, 0x48, true},
        {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 39, 0x4D, true},
        {"down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 40, 0x50, true},
        {"insert", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, 45, 0x52, true},
        {"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 46, 0x53, true},
        {"keypad 0 with num lock", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, 96, 0x52, false},
        {"keypad 9 with num lock", SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NUM, 105, 0x49, false},
        {"keypad 7 without num lock is home", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, 36, 0x47, false},
        {"keypad 5 without num lock is clear", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, 12, 0x4C, false},
        {"keypad period without num lock is delete", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, 46, 0x53, false},
        {"keypad multiply", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, 106, 0x37, false},
        {"keypad add", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, 107, 0x4E, false},
        {"keypad subtract", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0, 109, 0x4A, false},
        {"keypad decimal", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 110, 0x53, false},
        {"keypad divide", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, 111, 0x35, true},
        {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, 0xBA, 0x27, false},
        {"equals", SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0, 0xBB, 0x0D, false},
        {"comma", SDLK_COMMA, SDL_SCANCODE_COMMA, 0, 0xBC, 0x33, false},
        {"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, 0, 0xBD, 0x0C, false},
        {"period", SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0, 0xBE, 0x34, false},
        {"slash", SDLK_SLASH, SDL_SCANCODE_SLASH, 0, 0xBF, 0x35, false},
        {"grave", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, 0xC0, 0x29, false},
        {"left bracket", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0, 0xDB, 0x1A, false},
        {"backslash", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0, 0xDC, 0x2B, false},
        {"right bracket", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0, 0xDD, 0x1B, false},
        {"apostrophe", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0, 0xDE, 0x28, false},
        {"102nd key", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 0, 0xE2, 0x56, false},
        {"pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, 19, 0x45, false},
        {"unknown key", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, 0, 0, false},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Shift does not change a letter's virtual key, since the "letter with shift" row expects
        // 'Z'.
        const KeyCode key = TranslateKey(c.mSym, c.mScancode, c.mMod);
        EXPECT_EQ(key.mVirtualKey, c.mVirtualKey);
        EXPECT_EQ(key.mScanCode, c.mScanCode);
        EXPECT_EQ(key.mExtended, c.mExtended);
    }
}

TEST(Keyboard, ControlCharactersFromKeys)
{
    struct Case { int mKey; bool mCtrl; bool mAlt; int mChar; };
    // Ctrl with a letter gives its position in the alphabet (A is 1, M is 13, Z is 26); Ctrl with
    // Enter gives 10 and with Backspace 127; Ctrl with the bracket and backslash keys gives 27 to
    // 29; Ctrl with Space gives 32, while Space, Ctrl+Tab, Ctrl with a digit and F1 give 0, and
    // Alt does not stop Enter giving 13.
    const Case cases[] = {
        {'A', true, false, 1},   {'Z', true, false, 26},  {'M', true, false, 13},
        {'A', false, false, 0},  {'A', true, true, 0},    // Ctrl+Alt is AltGr: text input decides
        {VK_BACK, false, false, 8}, {VK_TAB, false, false, 9}, {VK_RETURN, false, false, 13},
        {VK_ESCAPE, false, false, 27}, {VK_RETURN, true, false, 10}, {VK_BACK, true, false, 127},
        {VK_OEM_4, true, false, 27}, {VK_OEM_5, true, false, 28}, {VK_OEM_6, true, false, 29},
        {VK_SPACE, true, false, 32}, {VK_SPACE, false, false, 0}, {VK_TAB, true, false, 0},
        {VK_RETURN, false, true, 13}, {'1', true, false, 0}, {VK_F1, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "key " << c.mKey << " ctrl " << c.mCtrl << " alt " << c.mAlt);
        EXPECT_EQ(ControlCharacterForKey(c.mKey, c.mCtrl, c.mAlt), c.mChar);
    }
}
} // namespace

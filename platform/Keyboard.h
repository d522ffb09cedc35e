#pragma once

#include <cstdint>

// Virtual-key codes in the numbering the game's key bindings and demos use, and the translation
// of SDL's keys into them. Letters are their upper-case ASCII codes ('A'..'Z' = 65..90) and the
// main-row digits '0'..'9' (48..57).
namespace Platform
{
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;  // Print Screen
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;  // .. VK_F24 = 0x87
constexpr int VK_F4 = 0x73;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_OEM_1 = 0xBA;       // ;:
constexpr int VK_OEM_PLUS = 0xBB;    // =+
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;       // /?
constexpr int VK_OEM_3 = 0xC0;       // `~
constexpr int VK_OEM_4 = 0xDB;       // [{
constexpr int VK_OEM_5 = 0xDC;       // \|
constexpr int VK_OEM_6 = 0xDD;       // ]}
constexpr int VK_OEM_7 = 0xDE;       // '"
constexpr int VK_OEM_102 = 0xE2;     // the extra key beside left Shift on 102-key boards

// One key as the original system reports it: the virtual-key code (0 when the key has none), its
// set-1 scan code and whether it is one of the extended keys (right Ctrl/Alt, the navigation block,
// keypad Enter and divide).
struct KeyCode
{
    int mVirtualKey = 0;
    int mScanCode = 0;
    bool mExtended = false;
};

// Translates an SDL key (keycode, scancode and modifier state as in SDL's key event). Letters and
// digits follow the keyboard layout (the keycode); everything else the key's position. Keypad keys
// give the navigation keys while Num Lock is off, as on the original system.
KeyCode TranslateKey(int32_t sdlKeycode, int sdlScancode, uint16_t sdlModifiers);

// The character the original system makes from a key press by itself (not from text input), or 0:
// Backspace 8, Tab 9, Enter 13 (Ctrl+Enter 10), Escape 27, and with Ctrl (without Alt) the control
// characters Ctrl+A..Z = 1..26, Ctrl+[ 27, Ctrl+\ 28, Ctrl+] 29, Ctrl+Backspace 127, Ctrl+Space 32
// (SDL gives no text input while Ctrl is held).
int ControlCharacterForKey(int virtualKey, bool ctrl, bool alt);
} // namespace Platform

/*
 * Builds zeroed SDL events aimed at the window with the given id and puts them on SDL's queue, so
 * the application's loop reads them like real input. Covers left-button clicks, mouse motion, keys
 * with modifiers and typed text.
 */
#pragma once

#include <SDL.h>

#include <cstdint>

namespace LumoTest
{
// Input for a window of the application under test, queued as the X server would deliver it.
inline void PushButton(uint32_t id, uint32_t type, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    event.button.windowID = id;
    event.button.button = SDL_BUTTON_LEFT;
    // Any type other than SDL_MOUSEBUTTONDOWN is sent as a release.
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

inline void PushMotion(uint32_t id, int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = id;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

inline void PushKey(uint32_t id, uint32_t type, SDL_Keycode key, SDL_Scancode scan, uint16_t mod)
{
    SDL_Event event{};
    event.type = type;
    event.key.windowID = id;
    // Any type other than SDL_KEYDOWN is sent as a key release.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scan;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

inline void PushText(uint32_t id, const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = id;
    // Text longer than the event's fixed buffer is cut short, keeping the terminating zero.
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    SDL_PushEvent(&event);
}
} // namespace LumoTest

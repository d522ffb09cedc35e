/*
 * Shows either a desktop cursor, made once per kind and cached, or a cursor built from AND/XOR bit
 * planes translated into SDL's data and mask planes. A cursor is shown until the next ShowCursor
 * call, and destroying the one on screen first switches back to the arrow.
 */
#include "platform/Cursor.h"

#include <SDL.h>

#include <vector>

namespace Platform
{
namespace
{
SDL_Cursor* SystemCursorHandle(SystemCursor cursor)
{
    // Made once and kept: SDL does not copy a cursor it shows.
    static SDL_Cursor* cursors[static_cast<int>(SystemCursor::Hidden)] = {};
    static const SDL_SystemCursor ids[] = {
        SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_NO, SDL_SYSTEM_CURSOR_SIZEALL,
        SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE,
        SDL_SYSTEM_CURSOR_SIZEWE,
    };
    const int index = static_cast<int>(cursor);
    // A creation that fails leaves the slot null, so the next call tries again.
    if (cursors[index] == nullptr)
        cursors[index] = SDL_CreateSystemCursor(ids[index]);
    return cursors[index];
}
} // namespace

Cursor::~Cursor()
{
    // Switching away first keeps SDL from holding a freed cursor as its current one.
    if (SDL_GetCursor() == mCursor)
        ShowCursor(SystemCursor::Arrow);
    SDL_FreeCursor(mCursor);
}

std::unique_ptr<Cursor> Cursor::FromBitPlanes(const uint8_t* andPlane, const uint8_t* xorPlane,
                                              int width, int height, int hotX, int hotY)
{
    if (andPlane == nullptr || xorPlane == nullptr || width <= 0 || height <= 0 || width % 8 != 0)
        return nullptr;
    // Width must be a multiple of 8: 32x32 gives 4 bytes a row, 128 per plane.
    const size_t count = static_cast<size_t>(width / 8) * height;
    // SDL's planes: data 1 + mask 1 black, 0 + 1 white, 0 + 0 transparent, 1 + 0 inverted.
    std::vector<Uint8> data(count), mask(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Trace: AND 1/XOR 0 gives data 0 and mask 0, which is transparent; AND 0/XOR 0 gives data
        // 1 and mask 1, which is black.
        data[i] = static_cast<Uint8>(~(andPlane[i] ^ xorPlane[i]));
        mask[i] = static_cast<Uint8>(~andPlane[i]);
    }
    SDL_Cursor* cursor = SDL_CreateCursor(data.data(), mask.data(), width, height, hotX, hotY);
    if (cursor == nullptr)
        return nullptr;
    return std::unique_ptr<Cursor>(new Cursor(cursor));
}

void ShowCursor(SystemCursor cursor)
{
    if (cursor == SystemCursor::Hidden)
    {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // When no handle can be made, the previous cursor stays but is made visible.
    if (SDL_Cursor* handle = SystemCursorHandle(cursor))
        SDL_SetCursor(handle);
    SDL_ShowCursor(SDL_ENABLE);
}

void ShowCursor(const Cursor& cursor)
{
    SDL_SetCursor(cursor.mCursor);
    SDL_ShowCursor(SDL_ENABLE);
}
} // namespace Platform

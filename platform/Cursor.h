#pragma once

#include <cstdint>
#include <memory>

struct SDL_Cursor;

// The mouse cursor shown over the program's windows: the desktop's own cursors, cursors made from
// the program's monochrome bit planes, or none (the display then draws its own cursor image).
namespace Platform
{
enum class SystemCursor
{
    Arrow,
    Hand,      // pointing hand
    IBeam,     // text beam
    Wait,
    No,        // not allowed
    SizeAll,   // four-way move
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    Hidden,
};

// A cursor of the program's own, in the original system's monochrome form: an AND plane and an
// XOR plane of one bit per pixel, rows of (width + 7) / 8 bytes, most significant bit leftmost.
// AND 1 / XOR 0 is transparent, 0/0 black, 0/1 white, 1/1 inverts the screen where supported.
class Cursor
{
public:
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Null when the cursor cannot be made (no video, bad size).
    static std::unique_ptr<Cursor> FromBitPlanes(const uint8_t* andPlane, const uint8_t* xorPlane,
                                                 int width, int height, int hotX, int hotY);

private:
    explicit Cursor(SDL_Cursor* cursor) : mCursor(cursor) {}
    SDL_Cursor* mCursor;
    friend void ShowCursor(const Cursor& cursor);
};

// Both set the cursor of every window of the program until the next call.
void ShowCursor(SystemCursor cursor);
void ShowCursor(const Cursor& cursor);
} // namespace Platform
